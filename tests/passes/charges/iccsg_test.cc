// The CSG compensation allowance through the whole payslip, on SQLite and MariaDB: its line in the
// contributions pass, and its entered-variable row stored with the payslip only.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "driver/calc.h"
#include "fixtures/employer.h"
#include "fixtures/fixture.h"
#include "runtime/db/base_donnees.h"
#include "runtime/db/odbc.h"
#include "testing/db_support.h"

namespace remuvax {
namespace {

namespace emp = fixtures::employer;
using fixtures::Fixture;

constexpr int kSitu = emp::kFullTimeCivilServant;  // population "43"

Currency C(const char* texte) { return *Currency::Parse(texte); }

class ChargesICCSGTest : public testing::DbTest, public Calc {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    Fixture f = Fixture::Employer();
    // Paid in April and May, so the series reaches the month before June; May's variable.
    int id = 9000;
    for (int mois : {4, 5}) {
      f.Add("QIRGPLIGNES", {{"IDPERIODE", emp::PeriodOfMonth(mois)},
                            {"ID", ++id},
                            {"IDSITU", kSitu},
                            {"NORDRE", 1},
                            {"NRUBRIQUE", "ICCSG"},
                            {"LIBELLE", "ICCSG"},
                            {"MONTOUV", "42.50"}});
    }
    f.Add("QIRGPVARIABLES", {{"ID", 9100},
                             {"IDSITU", kSitu},
                             {"IDENTREPRISE", 0},
                             {"NRUBRIQUE", "ICCSG"},
                             {"NORDRE", 1},
                             {"LIBELLE", "ICCSG de mai"},
                             {"PDEBUT", "2026-05-01"},
                             {"PFIN", "2026-05-31"},
                             {"BASE_E", "20000"},
                             {"TAUX_E", "0.76"},
                             {"MONT_E", "42.50"}});
    LoadFixture(f);
    mBaseDonnees = std::make_shared<BaseDonnees>();
    database().Configure(*mBaseDonnees);
    SetPeriod(emp::kOpenPeriod);
    SetSitu(kSitu);
  }
  void TearDown() override {
    mBaseDonnees.reset();
    DbTest::TearDown();
  }

  // June's "ICCSG" rows of the situation.
  RowSet Juin() {
    return Query(
        "SELECT BASE_E, TAUX_E, MONT_E, LIBELLE, IDENTREPRISE, NORDRE, ADDUSER FROM "
        "QIRGPVARIABLES WHERE IDSITU = " +
        std::to_string(kSitu) +
        " AND NRUBRIQUE = 'ICCSG' AND PDEBUT = '2026-06-01' AND PFIN = '2026-06-30'");
  }
  Currency Ligne(const std::string& cle) const {
    for (int16_t n = 1; n <= mNbLignes; ++n) {
      if (mLigRub[n].ToText() == cle) return mLigMontOuv[n];
    }
    return Currency();
  }
};

TEST_P(ChargesICCSGTest, PaidFromMaysVariableAndStoredOnceWithThePayslip) {
  // A preview pays the allowance and stores nothing.
  ASSERT_EQ(Calcul(false), 0) << GetMessageErreur();
  // Full time, nothing unpaid: May's 42.50 as it stands; its base in cells 195 and 196, its 2018
  // rate in cell 198.
  EXPECT_EQ(Ligne("ICCSG"), C("42.50"));
  EXPECT_EQ(mCumul[193], C("42.50"));
  EXPECT_EQ(mCumul[195], C("20000"));
  EXPECT_EQ(mCumul[196], C("20000"));
  EXPECT_EQ(mCumul[198], C("0.76"));
  EXPECT_TRUE(Juin().empty());

  ASSERT_EQ(Calcul(true), 0) << GetMessageErreur();
  RowSet rs = Juin();
  ASSERT_EQ(rs.row_count(), 1u);
  EXPECT_EQ(rs.Get(size_t{0}).ToCurrency(), C("20000"));
  EXPECT_EQ(rs.Get(size_t{1}).ToCurrency(), C("0.76"));
  EXPECT_EQ(rs.Get(size_t{2}).ToCurrency(), C("42.50"));
  EXPECT_EQ(rs.Get(size_t{3}).ToText(), "ICCSG de mai");
  EXPECT_EQ(rs.Get(size_t{4}).ToLong(), 0);
  EXPECT_EQ(rs.Get(size_t{5}).ToLong(), 1);
  EXPECT_EQ(rs.Get(size_t{6}).ToText(), "qir");

  // Computed again, June pays from its own row and writes no second one.
  ASSERT_EQ(Calcul(true), 0) << GetMessageErreur();
  EXPECT_EQ(Ligne("ICCSG"), C("42.50"));
  EXPECT_EQ(Juin().row_count(), 1u);
}

TEST_P(ChargesICCSGTest, APayslipRolledBackTakesItsRowWithIt) {
  // The pay state is written after the rows: refusing it rolls the whole payslip back.
  for (const char* evenement : {"INSERT", "UPDATE"}) {
    const std::string nom = std::string("refus_") + evenement;
    if (IsSqlite()) {
      Exec("CREATE TRIGGER " + nom + " BEFORE " + evenement +
           " ON QIRXETATPAIE BEGIN SELECT RAISE(ABORT, 'refus'); END");
    } else {
      Exec("CREATE TRIGGER " + nom + " BEFORE " + evenement +
           " ON QIRXETATPAIE FOR EACH ROW SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'refus'");
    }
  }
  EXPECT_LT(Calcul(true), 0);
  EXPECT_TRUE(Juin().empty());
}

TEST_P(ChargesICCSGTest, ARowRefusedFailsThePayslip) {
  if (IsSqlite()) {
    Exec(
        "CREATE TRIGGER refus BEFORE INSERT ON QIRGPVARIABLES BEGIN SELECT RAISE(ABORT, 'refus'); "
        "END");
  } else {
    Exec(
        "CREATE TRIGGER refus BEFORE INSERT ON QIRGPVARIABLES FOR EACH ROW SIGNAL SQLSTATE '45000' "
        "SET MESSAGE_TEXT = 'refus'");
  }
  EXPECT_EQ(Calcul(true), kCodeMajAgentErreurInsertionLignes);
  EXPECT_NE(GetMessageErreur().find(
                "Erreur à l'insertion des variables de l'indemnité compensatrice CSG"),
            std::string::npos)
      << GetMessageErreur();
  // Nothing of the payslip stays.
  EXPECT_TRUE(Query("SELECT ID FROM QIRGPLIGNES WHERE IDSITU = " + std::to_string(kSitu) +
                    " AND IDPERIODE = " + std::to_string(emp::kOpenPeriod))
                  .empty());
}

REMUVAX_DB_TEST_SUITE(ChargesICCSGTest);

}  // namespace
}  // namespace remuvax
