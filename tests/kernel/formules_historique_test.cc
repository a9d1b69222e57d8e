// Formulas that name the stored lines of the year's earlier payslips (R_AN_, R_PR_, B_AN_, B_PR_,
// P_AN_, P_PR_), on SQLite and MariaDB.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "driver/calc.h"
#include "fixtures/employer.h"
#include "fixtures/fixture.h"
#include "reference/periode.h"
#include "reference/variables_col.h"
#include "runtime/db/odbc.h"
#include "runtime/script/ms_script.h"
#include "runtime/script/script_engine.h"
#include "runtime/vb_date.h"
#include "testing/db_support.h"

namespace remuvax {
namespace {

namespace emp = fixtures::employer;

// Lets fixture rows and expected amounts be written as plain numbers.
Currency C(double v) { return Currency::FromDouble(v); }

// Seeds three months of stored lines and March's absence entries, then points the Calc at the test
// database and at March, with February as the previous period.
class FormulesHistoriqueTest : public testing::DbTest, public Calc {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    fixtures::Fixture f = fixtures::Fixture::Employer();
    int id = 9000;
    // Each call stores one line with a fresh ID from 9001, order 1 and zero rates, so only the
    // base and amount columns vary between rows.
    auto ligne = [&](int periode, int situ, const char* rubrique, double base, double basePat,
                     double montant, double patronal) {
      f.Add("QIRGPLIGNES", {{"IDPERIODE", periode},
                            {"ID", ++id},
                            {"IDSITU", situ},
                            {"NORDRE", 1},
                            {"NRUBRIQUE", rubrique},
                            {"LIBELLE", "Ligne"},
                            {"BASEOUV", C(base)},
                            {"TAUXOUV", C(0)},
                            {"MONTOUV", C(montant)},
                            {"BASEPAT", C(basePat)},
                            {"TAUXPAT", C(0)},
                            {"MONTPAT", C(patronal)}});
    };
    const int situ = emp::kPartTimeCivilServant;
    ligne(emp::PeriodOfMonth(1), situ, "1210", 1000, 0, 100, 40);
    ligne(emp::PeriodOfMonth(2), situ, "1210", 0, 1100, 110, 44);
    // The year totals must leave this row out: R_AN_1210 is 100 + 110 = 210, not 1209.
    ligne(emp::PeriodOfMonth(3), situ, "1210", 9000, 0, 999, 999);  // the payslip being calculated
    // Same month and item but another situation: mIdSitu is the part-time one, so its 5000 must
    // never appear in a total.
    ligne(emp::PeriodOfMonth(2), emp::kFullTimeCivilServant, "1210", 5000, 0, 5000, 5000);
    // Its item name holds a quote; the quoting test finds it under the key A'B with 77.
    ligne(emp::PeriodOfMonth(1), situ, "A'B", 0, 0, 77, 0);
    // Days of absence entered in March under the items the formulas count.
    const struct {
      const char* rubrique;
      const char* jours;
    } absences[] = {{"15", "2"}, {"12", "1"}, {"11", "3"}, {"1205", "4"}};
    int idVar = 900;
    // Adds a catalogue entry only where the employer fixture has none for the common enterprise,
    // so each key exists once.
    for (const auto& a : absences) {
      if (f.Rows("QIRGPRUB", {{"IDENTREPRISE", emp::kCommonEnterprise}, {"CLERUB", a.rubrique}})
              .empty()) {
        f.Add("QIRGPRUB", {{"IDENTREPRISE", emp::kCommonEnterprise},
                           {"CLERUB", a.rubrique},
                           {"LIBELLE", "Absence"}});
      }
      f.Add("QIRGPVARIABLES", {{"ID", ++idVar},
                               {"IDSITU", situ},
                               {"IDENTREPRISE", emp::kEnterprise},
                               {"NRUBRIQUE", a.rubrique},
                               {"NORDRE", 1},
                               {"PDEBUT", "2026-03-01"},
                               {"PFIN", "2026-03-31"},
                               {"BASE_E", a.jours}});
    }
    // Row counts are taken after loading so that later tests can show no formula changed a table.
    LoadFixture(f);
    lignes_ = Count();
    periodes_ = Count("QIRGPERIOD");

    // The no-op deleter borrows the test database without owning it; TearDown drops it before the
    // connection goes.
    mBaseDonnees = std::shared_ptr<BaseDonnees>(&db(), [](BaseDonnees*) {});
    mIdSitu = situ;
    mPeriode = std::make_shared<Periode>();
    mPeriode->AA = emp::kYear;
    mPeriode->MM = 3;
    mPeriode->IdPeriode = emp::PeriodOfMonth(3);
    mPeriode->IdPeriodePrec = emp::PeriodOfMonth(2);
    mPeriode->DateDebut = DateSerial(emp::kYear, 3, 1);
    mPeriode->DateFin = DateSerial(emp::kYear, 3, 31);
    InitVariablesGlobalesCalc();
    // Set after InitVariablesGlobalesCalc, as the query-count test does again after its own reset.
    mCleMois = "202603";
  }
  void TearDown() override {
    mBaseDonnees.reset();
    DbTest::TearDown();
  }
  int64_t Count(const std::string& table = "QIRGPLIGNES") {
    RowSet rs = Query("SELECT COUNT(*) FROM " + table);
    // -1 stands for an empty result, which a real count of 0 cannot be confused with.
    return rs.empty() ? -1 : static_cast<int64_t>(rs.Get(size_t{0}).ToDouble());
  }
  // Runs method R on item 1234 with the formula as its MONTANT code and returns the amount it
  // leaves.
  Currency Montant(const std::string& formule) {
    mNoRubrique = Variant(int32_t{1234});
    mRubCodes = "MONTANT=" + formule;
    mRubMETHODE = mRubCodes;
    Methode_R(Currency(), Currency(), Currency());
    return mMontant;
  }
  int64_t lignes_ = 0;
  int64_t periodes_ = 0;
};

TEST_P(FormulesHistoriqueTest, YearAndPreviousPeriodOfStoredLines) {
  struct Cas {
    const char* formule;
    double attendu;
  } const cas[] = {
      {"R_AN_1210", 210},  // January and February, not March's own lines nor another situation's
      {"R_PR_1210", 110},
      {"B_AN_1210", 2100},  // the employer base where the worker base is 0
      {"B_PR_01210", 1100},
      {"P_AN_1210", 84},
      {"P_PR_1210", 44},
      {"R_AN_1210+R_PR_1210", 320},
      {"R_AN_1999+R_PR_1999+B_AN_1999+P_PR_1999", 0},  // an item never paid this year
  };
  // B_AN_1210 adds January's worker base 1000 to February's employer base 1100, taken because
  // February's worker base is 0; P_AN_1210 is 40 + 44.
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.formule);
    EXPECT_EQ(Montant(c.formule), C(c.attendu));
  }
  // An item never paid is defined as 0 rather than left empty, unlike the failed read below.
  EXPECT_EQ(MoteurScript().GetVariable("P_PR_1999").ToDouble(), 0);
  EXPECT_FALSE(MoteurScript().GetVariable("P_PR_1999").IsEmpty());
  EXPECT_EQ(ReadLog().find("PLoadPALIGNE"), std::string::npos);
}

// 210 + 110 + 2100 + 44 = 2464 costs one statement for item 1210; the second formula adds only
// item 1999's statement, so 1210's lines are reused within the payslip.
TEST_P(FormulesHistoriqueTest, OneQueryPerItemAndPayslip) {
  uint64_t avant = StatementsRun();
  EXPECT_EQ(Montant("R_AN_1210+R_PR_1210+B_AN_1210+P_PR_1210"), C(2464));
  EXPECT_EQ(StatementsRun() - avant, 1u);
  EXPECT_EQ(Montant("R_AN_1210*2+R_AN_1999"), C(420));
  EXPECT_EQ(StatementsRun() - avant, 2u);
  // A new payslip reads the lines again.
  InitVariablesGlobalesCalc();
  mCleMois = "202603";
  EXPECT_EQ(Montant("R_AN_1210"), C(210));
  EXPECT_EQ(StatementsRun() - avant, 3u);
}

TEST_P(FormulesHistoriqueTest, ItemNamesFromAFormulaReachTheQueryAsValues) {
  // As the keys checked below show, the name ends at an operator or bracket: P_PR_1'-- looks up 1'
  // and R_AN_X'); looks up X'.
  for (const char* formule : {"R_AN_A'B", "R_AN_1';DE", "B_AN_'OR'1", "P_PR_1'--", "R_AN_X');"}) {
    SCOPED_TRACE(formule);
    Montant(formule);
  }
  // The key with a quote is looked up as it is written, and finds its line.
  ASSERT_EQ(mHistoriqueFormules.count("A'B"), 1u);
  EXPECT_TRUE(mHistoriqueFormules["A'B"].lu);
  EXPECT_EQ(mHistoriqueFormules["A'B"].montantOuvAnnee, C(77));
  for (const char* cle : {"1';DE", "'OR'1", "1'", "X'"}) {
    ASSERT_EQ(mHistoriqueFormules.count(cle), 1u) << cle;
    EXPECT_TRUE(mHistoriqueFormules[cle].lu) << cle;
    EXPECT_EQ(mHistoriqueFormules[cle].montantOuvAnnee, Currency()) << cle;
  }
  // Unchanged counts show that no item name altered the tables.
  EXPECT_EQ(Count(), lignes_);
  EXPECT_EQ(Count("QIRGPERIOD"), periodes_);
  EXPECT_EQ(ReadLog().find("PLoadPALIGNE"), std::string::npos);
}

TEST_P(FormulesHistoriqueTest, AFailedReadIsLoggedAndDefinesNothing) {
  // With the table gone the read fails and is logged, and R_AN_1210 stays empty, so the formula
  // yields 0 + 1.
  Exec("DROP TABLE QIRGPLIGNES");
  EXPECT_EQ(Montant("R_AN_1210+1"), C(1));
  EXPECT_TRUE(MoteurScript().GetVariable("R_AN_1210").IsEmpty());
  EXPECT_NE(ReadLog().find("++ERREUR++ PLoadPALIGNE_RUB : "), std::string::npos);
}

// Items 15, 12 and 11 give 2 + 1 + 3 = 6 days; with 1205's 4 days the total is 10, so 6 * 100 + 10
// = 610.
TEST_P(FormulesHistoriqueTest, DaysOfAbsenceEnteredThisMonth) {
  mVariables = std::make_shared<Variablescol>();
  ASSERT_TRUE(mVariables->LoadVariables(db(), emp::kEnterprise, mIdSitu, *mPeriode));
  // Without waiting days: items 15, 12 and 11; with them, item 1205 too.
  EXPECT_EQ(Montant("NBJ_ABS_HORS_CARENCE*100+NBJ_ABS_AVEC_CARENCE"), C(610));
}

// Runs every parameterised test against each database the suite macro provides.
REMUVAX_DB_TEST_SUITE(FormulesHistoriqueTest);

}  // namespace
}  // namespace remuvax
