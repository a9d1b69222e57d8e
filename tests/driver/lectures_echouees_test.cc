// A read that fails while a payslip is computed fails the payslip: the code of the step that was
// running, the database's answer in the text, the trap's line in the log and nothing of the payslip
// stored. Each read is made to fail for real: its table is renamed just before the payslip, and
// named back before a clean payslip on the same Calc, which must store what a fresh Calc stores
// (reference data whose load failed is not kept).
#include <functional>
#include <string>

#include "gtest/gtest.h"

#include "driver/bulletins_stockes.h"
#include "driver/calc.h"
#include "driver/codes_calc.h"
#include "fixtures/employer.h"
#include "fixtures/fixture.h"
#include "runtime/db/base_donnees.h"
#include "runtime/log.h"
#include "runtime/text.h"
#include "testing/calc_sur_base.h"
#include "testing/db_support.h"
#include "testing/test_env.h"

namespace remuvax {
namespace {

namespace employer = fixtures::employer;
using testing::CalcSurBase;

class LecturesEchoueesTest : public testing::DbTest {
 protected:
  Connection& Cnx() { return *db().mCnx(); }

  // What the engine stores of the situation's June payslip, but its pay state: a failed payslip
  // may record its state "failed".
  std::string Stocke(int situ) {
    const std::string s = "IDSITU = " + std::to_string(situ);
    const std::string juin = std::to_string(employer::kOpenPeriod);
    const std::string mois0 = std::to_string(employer::kMonth0Period);
    return testing::Lignes(Cnx(), "QIRGPLIGNES", s + " AND IDPERIODE = " + juin, {"ID"}) +
           testing::Lignes(Cnx(), "QIRGPCUMUL",
                           s + " AND IDPERIODE IN (" + juin + ", " + mois0 + ")", {"ID"},
                           {"IDPERIODE", "IDSITU"}, true) +
           testing::Lignes(Cnx(), "QIRXETATSUIVI", s + " AND IDPERIODE = " + juin, {"ID"}) +
           testing::Lignes(Cnx(), "QIRGPPACOM", s + " AND MOTEUR = '1'", {"ID"});
  }
};

TEST_P(LecturesEchoueesTest, AFailedReadFailsThePayslipAndIsNotKept) {
  struct Case {
    const char* table;    // renamed for the failed payslip
    int situ;             // a situation whose payslip reads it
    int16_t code;         // the code of the step that reads it
    const char* texte;    // the step's text, followed by the database's answer
    const char* journal;  // the line of the trap that reads it
  };
  const Case cases[] = {
      // The situation's loading: the majored index, the budget's nomenclature, the grade.
      {"QIRGPBRUTMAJ", employer::kFamilyCivilServant, -100,
       "Erreur au chargement de l'agent dans QIRGPSITU", "++ERREUR++ AGENT LoadIndMaj( "},
      {"QIRGPBUDGET", employer::kFullTimeCivilServant, -100,
       "Erreur au chargement de l'agent dans QIRGPSITU", "++ERREUR++ AGENT LoadSituation( 101) : "},
      {"QIRGPGRADE", employer::kFullTimeCivilServant, -100,
       "Erreur au chargement de l'agent dans QIRGPSITU", "++ERREUR++ AGENT LoadSituation( 101) : "},
      // The catalogue's methods; the statements' fund period types and declaration links.
      {"QIRGPRUBMETH", employer::kFullTimeCivilServant, -40, "Erreur au chargement des rubriques ",
       "++ERREUR++ PARUB GetMethode : "},
      {"QIRGPRFOUR", employer::kFullTimeCivilServant, -40,
       "Erreur au chargement des rubriques de bordereaux ",
       "++ERREUR++ Exécution requête QIRGPRFOUR : "},
      {"QIRGPBORDDUCS", employer::kFullTimeCivilServant, -40,
       "Erreur au chargement des rubriques de bordereaux ",
       "++ERREUR++ LoadBordereauRubEntreprise : "},
      // The establishment's neutral withholding scale.
      {"QIRGPPASTAUXNEUTRE", employer::kContractAgent, -30,
       "Erreur au chargement de l'établissement ", "++ERREUR++ LoadPasTauxNeutre : "},
      // The employee's withholding rate: a rate that could not be read is not a missing rate.
      {"QIRGPPASPERS", employer::kFullTimeCivilServant, -7,
       "Erreur au chargement du taux de prélèvement à la source\r\n",
       "++ERREUR++ LoadPAS( 101) : "},
      // The CSG allowance's earlier months, read by the contributions pass (population 43).
      {"QIRGPLIGNES", employer::kFullTimeCivilServant, -4000, "Erreur Calcule_Charges ",
       "++ERREUR++ get_continuite_ICCSG: 101 : "},
      // The script version, read when the connection opens: never a version 0 that would skip
      // the sickness allowances.
      {"QIRSCRIPTVERSION", employer::kContractAgent, -1001,
       "Erreur à la récupération de la version de la base ",
       "++ERREUR++ Exécution requête VERSION FROM QIRSCRIPTVERSION : "},
  };
  LoadFixture(fixtures::Fixture::DemoEmployer());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.table);
    const std::string avant = Stocke(c.situ);
    CalcSurBase calc(database());
    InitLog(log_path());  // a new Calc logs where the host's environment says
    calc.SetPeriod(employer::kOpenPeriod);
    calc.SetSitu(c.situ);
    const std::string table = c.table;
    Exec("ALTER TABLE " + table + " RENAME TO " + table + "_X");
    EXPECT_EQ(calc.Calcul(true), c.code);
    const std::string texte = calc.GetMessageErreur();
    EXPECT_EQ(texte.rfind(c.texte, 0), 0u) << texte;
    // The database's answer names the table (in lower case on a server).
    EXPECT_NE(UpperCase(texte).find(table), std::string::npos) << texte;
    EXPECT_NE(ReadLog().find(c.journal), std::string::npos) << ReadLog();
    Exec("ALTER TABLE " + table + "_X RENAME TO " + table);
    EXPECT_EQ(testing::Ecarts(Stocke(c.situ), avant), "");

    ASSERT_EQ(calc.Calcul(true), 0) << calc.GetMessageErreur();
    const std::string propre = Stocke(c.situ);
    CalcSurBase neuf(database());
    neuf.SetPeriod(employer::kOpenPeriod);
    neuf.SetSitu(c.situ);
    ASSERT_EQ(neuf.Calcul(true), 0) << neuf.GetMessageErreur();
    EXPECT_EQ(testing::Ecarts(propre, Stocke(c.situ)), "");
  }
}

// The texts that state a fact of the data (a period or a batch that does not exist) are kept for
// the read that ran and found no row: a read that failed is told as the step, then the database's
// answer.
TEST_P(LecturesEchoueesTest, AFailedReadIsNotToldAsMissingData) {
  struct Case {
    const char* table;
    const char* texte;   // the step's text, followed by the database's answer
    const char* donnee;  // the text of the data's own case, which must not appear
    std::function<void(CalcSurBase&)> appel;
  };
  const Case cases[] = {
      {"QIRGPERIOD", "Erreur au chargement des périodes \r\n", "période inexistante",
       [](CalcSurBase& calc) { EXPECT_FALSE(calc.ChargeGlobal(employer::kOpenPeriod)); }},
      {"QIRGPBATCH", "Erreur à la lecture du batch\r\n", "n'existe pas",
       [](CalcSurBase& calc) {
         EXPECT_EQ(calc.CalcIdBatch(employer::kDemoBatch), kCodeBatchErreurLecture);
       }},
  };
  LoadFixture(fixtures::Fixture::DemoEmployer());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.table);
    CalcSurBase calc(database());
    const std::string table = c.table;
    Exec("ALTER TABLE " + table + " RENAME TO " + table + "_X");
    c.appel(calc);
    Exec("ALTER TABLE " + table + "_X RENAME TO " + table);
    const std::string texte = calc.GetMessageErreur();
    EXPECT_EQ(texte.rfind(c.texte, 0), 0u) << texte;
    EXPECT_NE(UpperCase(texte).find(table), std::string::npos) << texte;
    EXPECT_EQ(texte.find(c.donnee), std::string::npos) << texte;
  }
}

REMUVAX_DB_TEST_SUITE(LecturesEchoueesTest);

}  // namespace
}  // namespace remuvax
