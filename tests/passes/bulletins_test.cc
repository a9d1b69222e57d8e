// Whole payslips of the small employer through the driver (SQLite and MariaDB): the gross salary
// line and the contribution bases the contributions pass builds from the base salary and a monthly
// bonus, with the year to date of the earlier months. The upper pass is stood in for by the test:
// it writes the index-salary line and the bonus line through the kernel's writers, as the upper
// pass does.
#include <functional>
#include <memory>
#include <ostream>
#include <string>

#include "gtest/gtest.h"

#include "driver/calc.h"
#include "fixtures/employer.h"
#include "fixtures/fixture.h"
#include "runtime/db/base_donnees.h"
#include "runtime/engine_context.h"
#include "testing/db_support.h"
#include "testing/test_env.h"

namespace remuvax {

inline void PrintTo(const Currency& c, std::ostream* os) {
  *os << c.ToString();
}

namespace {

using fixtures::Fixture;
using testing::Cur;
namespace employer = fixtures::employer;

constexpr int kIndice400 = 491;  // gross index whose majored index is 400

// The small employer with the two employees of the tests at majored index 400: the full-time civil
// servant with a monthly bonus (IFSE) of 300.00, and the contract agent with no bonus.
Fixture Employeur() {
  Fixture f = Fixture::Employer();
  f.Add("QIRGPBRUTMAJ", {{"ID", kIndice400}, {"MAJORE", 400}});
  for (int situ : {employer::kFullTimeCivilServant, employer::kContractAgent}) {
    f.Row("QIRGPSITU", {{"ID", situ}}).Set("IDBRUT", kIndice400);
  }
  f.Row("QIRGPRUBAGENT", {{"IDSITU", employer::kFullTimeCivilServant}, {"RUB", "4500"}})
      .Set("VALEUR", "300");
  f.Remove("QIRGPRUBAGENT", {{"IDSITU", employer::kContractAgent}, {"RUB", "4500"}});
  // The civil servant was paid the same from January to May: gross 2,269.11, index salary and
  // CNRACL base 1,969.11, titular social-security bases 2,269.11; the year-to-date row holds five
  // such months.
  const std::pair<const char*, const char*> mois[] = {{"C410", "2269.11"},
                                                      {"C411", "1969.11"},
                                                      {"C413", "2269.11"},
                                                      {"C415", "2269.11"},
                                                      {"C420", "1969.11"}};
  for (fixtures::FixtureRow* r :
       f.Rows("QIRGPCUMUL", {{"IDSITU", employer::kFullTimeCivilServant}})) {
    const bool annee = r->Get("IDPERIODE")->text() == std::to_string(employer::kMonth0Period);
    for (const auto& [colonne, montant] : mois) {
      r->Set(colonne, annee ? Cur(montant) * Currency::FromInt(5) : Cur(montant));
    }
  }
  return f;
}

class BulletinCompletTest : public testing::DbTest, public Calc {
 protected:
  void Prepare(int situ, const Fixture& f = Employeur()) {
    LoadFixture(f);
    mBaseDonnees = std::make_shared<BaseDonnees>();
    database().Configure(*mBaseDonnees);
    SetPeriod(employer::kOpenPeriod);
    SetSitu(situ);
  }

  // The upper pass's base salary: the options of the fixed pay items, the ceiling of the month
  // (item 4), the index-salary line of item 10 into cell 11 and the employee's standing bonus 4500
  // as a pay line.
  int16_t Calcule_Haut() override {
    LireOptionsRubriques();
    mCumul[9] = getRUB_VAL(Variant(int32_t{4}), 1);
    mNoRubrique = Variant(int32_t{10});
    LireRUBTab(mNoRubrique);
    mMontant = SalaireIndiciaire(mTabAgent[6], Currency());
    mCumul[11] = mMontant;
    EcritLigne();
    for (int16_t i = 1; i <= kDernierElement; ++i) {
      if (mElemRub[i].ToText() != "4500") continue;
      mNoRubrique = mElemRub[i];
      LireRUBTab(mNoRubrique);
      mMontant = mElemMontant[i];
      EcritLigne();
    }
    for (int i = 0; i < lignes_en_plus_; ++i) {
      mNoRubrique = Variant(int32_t{10});
      LireRUBTab(mNoRubrique);
      mMontant = Currency::FromInt(1);
      EcritLigne();
    }
    return 0;
  }
  int16_t Calcule_Bas() override {
    bas_lance_ = true;
    return Calc::Calcule_Bas();
  }

  // The amount of the line of `cle`; 0 when the payslip has none.
  Currency Montant(const std::string& cle, std::string* libelle = nullptr) const {
    for (int16_t n = 1; n <= mNbLignes; ++n) {
      if (mLigRub[n].ToText() != cle) continue;
      if (libelle) *libelle = mLigLibelle[n];
      return mLigMontOuv[n];
    }
    return Currency();
  }

  int lignes_en_plus_ = 0;
  bool bas_lance_ = false;
};

TEST_P(BulletinCompletTest, TitularWithAMonthlyBonus) {
  Prepare(employer::kFullTimeCivilServant);
  ASSERT_EQ(Calcul(false), 0) << GetMessageErreur();
  // Index salary: 400 x 5,907.34 / 100 / 12 = 1,969.1133, cut to 1,969.11.
  EXPECT_EQ(Montant("10"), Cur("1969.11"));
  EXPECT_EQ(Montant("4500"), Cur("300"));
  // Gross: 1,969.11 + 300.00.
  std::string libelle;
  EXPECT_EQ(Montant("99", &libelle), Cur("2269.11"));
  EXPECT_EQ(libelle, "Salaire Brut");
  EXPECT_EQ(mCumul[10], Cur("2269.11"));
  // CNRACL base: the index salary (cell 11 + absences of cell 17, none).
  EXPECT_EQ(mCumul[20], Cur("1969.11"));
  // Titular social-security base: the CNRACL base + the bonus, which counts in working total 1.
  EXPECT_EQ(mCumul[13], Cur("2269.11"));
  // Capped base: ceiling to date 4,005 + 5 x 4,005 = 24,030; already counted 5 x 2,269.11 =
  // 11,345.55; min(24,030, 2,269.11 + 11,345.55) - 11,345.55 = 2,269.11.
  EXPECT_EQ(mMtTravailChargesBas3, Cur("24030"));
  EXPECT_EQ(mCumul[15], Cur("2269.11"));
  EXPECT_EQ(mCumul[12], Currency());
  EXPECT_EQ(mCumul[16], Currency());
  EXPECT_TRUE(bas_lance_);
}

TEST_P(BulletinCompletTest, ContractAgent) {
  Prepare(employer::kContractAgent);
  ASSERT_EQ(Calcul(false), 0) << GetMessageErreur();
  EXPECT_EQ(Montant("99"), Cur("1969.11"));
  EXPECT_EQ(mCumul[10], Cur("1969.11"));
  // General-scheme base: the gross. Capped base: 24,030 to date, 5 x 1,954.02 = 9,770.10 already
  // counted: min(24,030, 1,969.11 + 9,770.10) - 9,770.10 = 1,969.11. IRCANTEC bracket A: the same
  // on cells 21 (9,770.10 to date) and 22 (none): 1,969.11, leaving 0 in bracket B.
  EXPECT_EQ(mCumul[12], Cur("1969.11"));
  EXPECT_EQ(mCumul[16], Cur("1969.11"));
  EXPECT_EQ(mCumul[21], Cur("1969.11"));
  EXPECT_EQ(mCumul[22], Currency());
  EXPECT_EQ(mCumul[13], Currency());
  EXPECT_EQ(mCumul[20], Currency());
}

// The contributions pass stopping ends the payslip: its code and text, and no lower pass.
TEST_P(BulletinCompletTest, ContributionsPassErrorEndsThePayslip) {
  Prepare(employer::kContractAgent);
  lignes_en_plus_ = kDerniereLigne - 1;
  EXPECT_EQ(Calcul(false), kCodeErreurPasseCharges);
  EXPECT_EQ(GetMessageErreur().rfind("Erreur Calcule_Charges \r\nRubrique 99\r\n", 0), 0u)
      << GetMessageErreur();
  EXPECT_FALSE(bas_lance_);
}

REMUVAX_DB_TEST_SUITE(BulletinCompletTest);

}  // namespace
}  // namespace remuvax
