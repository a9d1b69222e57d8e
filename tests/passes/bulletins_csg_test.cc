// Whole payslips of the small employer through the driver (SQLite and MariaDB): the CSG and CRDS of
// the titular with a monthly bonus and of the contract agent, from the base the contributions pass
// prepares to the lines of the lower pass. The upper pass is stood in for by the test: it writes
// the index-salary line and the bonus line through the kernel's writers, as the upper pass does.
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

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

// The two employees at majored index 400: the civil servant with a monthly bonus (IFSE) of 300.00,
// the contract agent without.
Fixture Employeur() {
  Fixture f = Fixture::Employer();
  f.Add("QIRGPBRUTMAJ", {{"ID", kIndice400}, {"MAJORE", 400}});
  for (int situ : {employer::kFullTimeCivilServant, employer::kContractAgent}) {
    f.Row("QIRGPSITU", {{"ID", situ}}).Set("IDBRUT", kIndice400);
  }
  f.Row("QIRGPRUBAGENT", {{"IDSITU", employer::kFullTimeCivilServant}, {"RUB", "4500"}})
      .Set("VALEUR", "300");
  f.Remove("QIRGPRUBAGENT", {{"IDSITU", employer::kContractAgent}, {"RUB", "4500"}});
  return f;
}

class BulletinCSGTest : public testing::DbTest, public Calc {
 protected:
  void Prepare() {
    LoadFixture(Employeur());
    mBaseDonnees = std::make_shared<BaseDonnees>();
    database().Configure(*mBaseDonnees);
    SetPeriod(employer::kOpenPeriod);
  }

  // The upper pass's base salary: the options of the fixed pay items, the month's ceiling, the
  // index-salary line of item 10 into cell 11 and the standing bonus 4500 as a pay line.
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
    return 0;
  }

  struct Ligne {
    std::string cle;
    std::string libelle;
    Currency base;
    Currency montant;
    friend bool operator==(const Ligne&, const Ligne&) = default;
    friend std::ostream& operator<<(std::ostream& os, const Ligne& l) {
      return os << l.cle << " \"" << l.libelle << "\" " << l.base.ToString() << " "
                << l.montant.ToString();
    }
  };
  // The payslip's lines of the CSG and CRDS items.
  std::vector<Ligne> LignesCSG() const {
    std::vector<Ligne> v;
    for (int16_t n = 1; n <= mNbLignes; ++n) {
      const std::string cle = mLigRub[n].ToText();
      if (cle != "400" && cle != "401") continue;
      v.push_back({cle, mLigLibelle[n], mLigBaseOuv[n], mLigMontOuv[n]});
    }
    return v;
  }
};

TEST_P(BulletinCSGTest, CSGAndCRDSOfTheTitularAndTheContractAgent) {
  struct Case {
    const char* nom;
    int situ;
    const char* brut;
    std::vector<Ligne> lignes;
    std::vector<std::pair<int, const char*>> cellules;
  };
  const Case cases[] = {
      // Gross 2,269.11 (index salary 1,969.11 + IFSE 300.00). CSG base R(2,269.11 x 0.9825) =
      // R(2,229.400575) = 2,229.40. Non-deductible 9.20 - 6.80 = 2.40 %: 53.5056, 53.51; deductible
      // 6.80 %: 151.5992, 151.60; cell 8 = 53.51 + 151.60 = 205.11. CRDS base R(2,269.11 x 98.25
      // / 100) = 2,229.40; 0.50 %: 11.147, 11.15.
      {"titular",
       employer::kFullTimeCivilServant,
       "2269.11",
       {{"400", "CSG non déductible", Cur("2229.40"), Cur("53.51")},
        {"400", "CSG déductible", Cur("2229.40"), Cur("151.60")},
        {"401", "CRDS", Cur("2229.40"), Cur("11.15")}},
       {{4, "2229.40"},
        {7, "151.60"},
        {8, "205.11"},
        {76, "2229.40"},
        {77, "11.15"},
        {95, "0"},
        {96, "0"}}},
      // Gross 1,969.11. CSG base R(1,969.11 x 0.9825) = R(1,934.650575) = 1,934.65. 2.40 %:
      // 46.4316, 46.43; 6.80 %: 131.5562, 131.56; cell 8 = 177.99. CRDS 0.50 % of 1,934.65:
      // 9.67325, 9.67.
      {"contract agent",
       employer::kContractAgent,
       "1969.11",
       {{"400", "CSG non déductible", Cur("1934.65"), Cur("46.43")},
        {"400", "CSG déductible", Cur("1934.65"), Cur("131.56")},
        {"401", "CRDS", Cur("1934.65"), Cur("9.67")}},
       {{4, "1934.65"},
        {7, "131.56"},
        {8, "177.99"},
        {76, "1934.65"},
        {77, "9.67"},
        {95, "0"},
        {96, "0"}}},
  };
  Prepare();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.nom);
    SetSitu(c.situ);
    ASSERT_EQ(Calcul(false), 0) << GetMessageErreur();
    EXPECT_EQ(mCumul[10], Cur(c.brut));
    EXPECT_EQ(LignesCSG(), c.lignes);
    for (const auto& [k, v] : c.cellules) EXPECT_EQ(mCumul[k], Cur(v)) << "cell " << k;
  }
}

REMUVAX_DB_TEST_SUITE(BulletinCSGTest);

}  // namespace
}  // namespace remuvax
