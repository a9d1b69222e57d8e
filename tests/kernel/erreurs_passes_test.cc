// The passes' two error modes: the upper pass records, logs and goes on; the later passes stop with
// their code and text.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "driver/calc.h"
#include "kernel/nom_procedure.h"
#include "runtime/engine_context.h"
#include "runtime/log.h"
#include "runtime/vb_error.h"
#include "testing/test_env.h"

namespace remuvax {
namespace {

class PassErrorTest : public ::testing::Test, public Calc {
 protected:
  void SetUp() override {
    dir_ = testing::MakeTempDir("passerr");
    InitLog(dir_ + "/pass.log");
    InitVariablesGlobalesCalc();
    Context().last_error.clear();
  }
  std::string Log() const { return testing::ReadFile(dir_ + "/pass.log"); }
  std::string dir_;
};

TEST_F(PassErrorTest, UpperPassRecordsLogsAndGoesOn) {
  mNoRubrique = Variant(int32_t{10});
  mNomProcedure = "SALAIRE_BASE";
  int suite = 0;
  EXPECT_FALSE(ReprendSurErreur("F", [] { throw VbError(kErrDivisionByZero); }));
  EXPECT_TRUE(ReprendSurErreur("G", [&suite] { ++suite; }));
  EXPECT_EQ(suite, 1);
  const std::string texte =
      "Erreur Calcule_Haut \r\nRubrique 10\r\n Fonction SALAIRE_BASE\r\nDivision par zéro";
  EXPECT_EQ(GetMessageErreur(), texte);
  EXPECT_NE(Log().find("++ERREUR++ Calcule_Haut étape F : " + texte), std::string::npos);

  // A named procedure that returned leaves no trace: the error after it names the step. One that
  // fails is named, and the pass goes on under the step's name.
  EXPECT_FALSE(ReprendSurErreur("H", [this] {
    { const NomProcedure helper(mNomProcedure, "getgroupeArt"); }
    throw VbError(kErrDivisionByZero);
  }));
  EXPECT_EQ(GetMessageErreur(), texte);
  EXPECT_FALSE(ReprendSurErreur("H", [this] {
    const NomProcedure conversion(mNomProcedure, "ConvHoraireMensuel");
    { const NomProcedure helper(mNomProcedure, "LireRUBTab"); }
    throw VbError(kErrDivisionByZero);
  }));
  EXPECT_EQ(
      GetMessageErreur(),
      "Erreur Calcule_Haut \r\nRubrique 10\r\n Fonction ConvHoraireMensuel\r\nDivision par zéro");
  EXPECT_EQ(mNomProcedure, "SALAIRE_BASE");
}

// A failed database statement (the December index of the purchasing-power guarantee, a history
// read) is recorded and logged as any error of a group, then fails the payslip: what it did not
// read would stand for 0.
TEST_F(PassErrorTest, UpperPassRaisesAFailedStatementOnceRecorded) {
  mNoRubrique = Variant(int32_t{7911});
  mNomProcedure = "FamilleS";
  EXPECT_THROW(ReprendSurErreur("S", [] { throw VbError(kErrDatabase, "[42S02] QIRGPERIOD"); }),
               VbError);
  const std::string texte =
      "Erreur Calcule_Haut \r\nRubrique 7911\r\n Fonction FamilleS\r\n[42S02] QIRGPERIOD";
  EXPECT_EQ(GetMessageErreur(), texte);
  EXPECT_NE(Log().find("++ERREUR++ Calcule_Haut étape S : " + texte), std::string::npos);
}

TEST_F(PassErrorTest, LaterPassesStopWithTheirCodeAndText) {
  struct Case {
    const char* passe;
    int16_t code;
    Variant rubrique;
    std::string ligne;
  };
  const Case cases[] = {
      {"Calcule_Charges", kCodeErreurPasseCharges, Variant(int32_t{99}), "Rubrique 99"},
      {"Calcule_Bas", kCodeErreurPasseBas, Variant("1210"), "Rubrique 1210"},
      {"Calcule_Bas", kCodeErreurPasseBas, Variant("115A"), "Rubrique115A"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.passe + std::string(" ") + c.ligne);
    mNoRubrique = c.rubrique;
    mNomProcedure = "SALAIRE_BASE";  // what the upper pass left
    int apres = 0;
    EXPECT_EQ(ArreteSurErreur(c.passe, c.code,
                              [this, &apres] {
                                const NomProcedure lecture(mNomProcedure, "LireRUBTab");
                                throw VbError(kErrOverflow);
                                ++apres;
                              }),
              c.code);
    EXPECT_EQ(apres, 0);
    const std::string texte = std::string("Erreur ") + c.passe + " \r\n" + c.ligne +
                              "\r\n Fonction LireRUBTab\r\nDépassement de capacité";
    EXPECT_EQ(GetMessageErreur(), texte);
    EXPECT_NE(Log().find("++ERREUR++ " + texte), std::string::npos);
  }
  EXPECT_EQ(ArreteSurErreur("Calcule_Bas", kCodeErreurPasseBas, [] {}), 0);
  // An error outside every named procedure names the pass, not the upper pass's last phase.
  mNomProcedure = "SALAIRE_BASE";
  mNoRubrique = Variant(int32_t{99});
  EXPECT_EQ(ArreteSurErreur("Calcule_Charges", kCodeErreurPasseCharges,
                            [] { throw VbError(kErrOverflow); }),
            kCodeErreurPasseCharges);
  EXPECT_EQ(GetMessageErreur(),
            "Erreur Calcule_Charges \r\nRubrique 99\r\n Fonction Calcule_Charges\r\n"
            "Dépassement de capacité");
}

// Only the language's run-time errors are trapped: anything else is a programming error for the
// driver's own guard.
TEST_F(PassErrorTest, OtherExceptionsAreNotTrapped) {
  EXPECT_THROW(ReprendSurErreur("A", [] { throw std::logic_error("bug"); }), std::logic_error);
  EXPECT_THROW(
      ArreteSurErreur("Calcule_Bas", kCodeErreurPasseBas, [] { throw std::logic_error("bug"); }),
      std::logic_error);
}

}  // namespace
}  // namespace remuvax
