/*
 * Tests Periode. LoadPeriod reads a QIRGPERIOD row by id, then GetPeriodPrec finds the latest
 * earlier period of the same establishment with a month above 0 and, by default, rows in
 * QIRGPCUMUL. GetPeriodMois0 then finds the month-0 period of the same establishment and year,
 * inserting one with the next id when none exists. In the tests, a failed load returns false,
 * leaves IdPeriode at -1 and logs under ++ERREUR++ PERIODE with the routine name. PeriodeTest
 * reads the employer fixture on SQLite, and PeriodeMois0Test covers the insert.
 */
#include "reference/periode.h"

#include <string>

#include "gtest/gtest.h"

#include "fixtures/employer.h"
#include "fixtures/fixture.h"
#include "runtime/log.h"
#include "runtime/vb_date.h"
#include "testing/db_support.h"

namespace remuvax {
namespace {

namespace employer = fixtures::employer;
using fixtures::Fixture;
using testing::DbKind;
using testing::DbTest;

// Dereferences TryMakeDate, so only valid dates are passed.
double Day(int y, int m, int d) { return *TryMakeDate(y, m, d); }

void AddPeriod(Fixture& f, int id, int etab, const char* start, const char* end, int aa, int mm) {
  f.Add("QIRGPERIOD", {{"ID", id},
                       {"IDETABLISSEMENT", etab},
                       {"DATEDEBUT", start},
                       {"DATEFIN", end},
                       {"AA", aa},
                       {"MM", mm},
                       {"FERME", "1"}});
}

// A single QIRGPCUMUL row gives a period totals, which the previous-period search requires by
// default.
void AddTotals(Fixture& f, int period) {
  f.Add("QIRGPCUMUL",
        {{"IDPERIODE", period}, {"ID", 1}, {"IDSITU", employer::kFullTimeCivilServant}});
}

// Reading periods: the employer's 2026 periods, changed per test.
class PeriodeTest : public DbTest {
 protected:
  Fixture fixture_ = Fixture::Employer();
  Periode periode_;
};

TEST_P(PeriodeTest, LoadsThePeriodItsPreviousPeriodAndItsMonth0) {
  LoadFixture(fixture_);
  periode_.IDENTREPRISE = 7;
  ASSERT_TRUE(periode_.LoadPeriod(db(), employer::kOpenPeriod)) << ReadLog();
  EXPECT_EQ(periode_.IdPeriode, employer::kOpenPeriod);
  // LoadPeriod resets IDENTREPRISE, which was set to 7 before the call, to 0.
  EXPECT_EQ(periode_.IDENTREPRISE, 0);
  EXPECT_EQ(periode_.IdEtablissement, employer::kEstablishment);
  EXPECT_EQ(periode_.DateDebut, Day(2026, 6, 1));
  EXPECT_EQ(periode_.DateFin, Day(2026, 6, 30));
  EXPECT_EQ(periode_.AA, 2026);
  EXPECT_EQ(periode_.MM, 6);
  EXPECT_EQ(periode_.FERME, "0");
  EXPECT_EQ(periode_.IdPeriodePrec, employer::kLastPaidPeriod);
  EXPECT_FALSE(periode_.FirstPeriode);
  EXPECT_EQ(periode_.IdPeriodeMois0, employer::kMonth0Period);
}

TEST_P(PeriodeTest, PreviousPeriodIsTheLatestEarlierMonthWithTotals) {
  // December 2025 with totals, a later period of another establishment, and May without totals.
  AddPeriod(fixture_, 2512, employer::kEstablishment, "2025-12-01", "2025-12-31", 2025, 12);
  AddPeriod(fixture_, 2511, employer::kEstablishment, "2025-11-01", "2025-11-30", 2025, 11);
  // Establishment 4's later period has totals, yet it is never chosen, because the search stays
  // within the loaded period's establishment.
  AddPeriod(fixture_, 9001, 4, "2026-05-15", "2026-05-31", 2026, 5);
  AddTotals(fixture_, 2512);
  AddTotals(fixture_, 9001);
  // Removing May's totals hides that period from the default search.
  fixture_.Remove("QIRGPCUMUL", {{"IDPERIODE", employer::kLastPaidPeriod}});
  LoadFixture(fixture_);
  struct Case {
    int period;
    int previous;
    bool first;
  } cases[] = {
      {employer::PeriodOfMonth(1), 2512, true},   // January after December of the year before
      {employer::PeriodOfMonth(3), 2602, false},  // March after February
      {employer::kOpenPeriod, 2604, false},       // May has no totals: April
      {2511, -1, false},                          // the first period of the establishment
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.period);
    Periode p;
    // FirstPeriode starts true, so the case expecting false shows that the load sets it.
    p.FirstPeriode = true;
    ASSERT_TRUE(p.LoadPeriod(db(), static_cast<int16_t>(c.period))) << ReadLog();
    EXPECT_EQ(p.IdPeriodePrec, c.previous);
    EXPECT_EQ(p.FirstPeriode, c.first);
  }
  // Without the totals test, May counts.
  Periode p;
  ASSERT_TRUE(p.LoadPeriod(db(), employer::kOpenPeriod));
  // Passing false drops the totals condition, so May is found again.
  ASSERT_TRUE(p.GetPeriodPrec(db(), false));
  EXPECT_EQ(p.IdPeriodePrec, employer::kLastPaidPeriod);
}

TEST_P(PeriodeTest, MissingPeriodFailsAndLeavesNoLoadedId) {
  LoadFixture(fixture_);
  ASSERT_TRUE(periode_.LoadPeriod(db(), employer::kOpenPeriod));
  EXPECT_FALSE(periode_.LoadPeriod(db(), 9999));
  // The failed load clears the id left by the earlier successful one.
  EXPECT_EQ(periode_.IdPeriode, -1);
  EXPECT_NE(ReadLog().find("++ERREUR++ PERIODE Erreur au chargement de la période : 9999, période "
                           "inexistante"),
            std::string::npos)
      << ReadLog();
}

TEST_P(PeriodeTest, FailedQueryIsLoggedUnderItsRoutine) {
  LoadFixture(fixture_);
  // The previous-period query reads QIRGPCUMUL through its EXISTS clause, so dropping that table
  // makes the load fail at that step.
  Exec("DROP TABLE QIRGPCUMUL");
  EXPECT_FALSE(periode_.LoadPeriod(db(), employer::kOpenPeriod));
  EXPECT_EQ(periode_.IdPeriode, -1);
  EXPECT_NE(ReadLog().find("++ERREUR++ PERIODE GetPeriodPrec : "), std::string::npos) << ReadLog();
}

// A failed month-0 search leaves no month-0 id from an earlier load.
TEST_P(PeriodeTest, FailedMonth0SearchLeavesNoMonth0Id) {
  LoadFixture(fixture_);
  ASSERT_TRUE(periode_.LoadPeriod(db(), employer::kOpenPeriod));
  Exec("DROP TABLE QIRGPERIOD");
  EXPECT_FALSE(periode_.GetPeriodMois0(db()));
  EXPECT_EQ(periode_.IdPeriodeMois0, -1);
  EXPECT_NE(ReadLog().find("++ERREUR++ PERIODE GetPeriodMois0 : "), std::string::npos) << ReadLog();
}

// A month-0 period has no month to look back from: its load stops at the previous-period step.
TEST_P(PeriodeTest, Month0PeriodCannotBeLoadedAsAPayPeriod) {
  LoadFixture(fixture_);
  EXPECT_FALSE(periode_.LoadPeriod(db(), employer::kMonth0Period));
  EXPECT_NE(ReadLog().find("++ERREUR++ PERIODE GetPeriodPrec : Incompatibilité de type"),
            std::string::npos)
      << ReadLog();
}

TEST_P(PeriodeTest, GetPeriodHistoTakesTheLatestStartWithOrWithoutTotals) {
  AddPeriod(fixture_, 2700, employer::kEstablishment, "2026-04-15", "2026-04-30", 2026, 4);
  AddPeriod(fixture_, 2701, 4, "2026-04-20", "2026-04-30", 2026, 4);
  LoadFixture(fixture_);
  ASSERT_TRUE(periode_.LoadPeriod(db(), employer::kOpenPeriod));
  // The search matches establishment, year and month and takes the latest DATEDEBUT: 2700 starts
  // on April 15, and 2701 belongs to establishment 4.
  EXPECT_EQ(periode_.GetPeriodHisto(db(), 2026, 4), 2700);
  EXPECT_EQ(periode_.GetPeriodHisto(db(), 2026, 7), employer::PeriodOfMonth(7));  // no totals
  EXPECT_EQ(periode_.GetPeriodHisto(db(), 2025, 4), -1);
  // A failed read is never "no period": logged, then raised.
  Exec("DROP TABLE QIRGPERIOD");
  EXPECT_THROW((void)periode_.GetPeriodHisto(db(), 2026, 4), VbError);
  EXPECT_NE(ReadLog().find("++ERREUR++ PERIODE GetPeriodHisto : "), std::string::npos);
}

TEST_P(PeriodeTest, QueriesAreTracedUnderTheirLabels) {
  LoadFixture(fixture_);
  SetNiveauTrace(2);
  ASSERT_TRUE(periode_.LoadPeriod(db(), employer::kOpenPeriod));
  (void)periode_.GetPeriodHisto(db(), 2026, 4);  // only its trace is looked at
  const std::string log = ReadLog();
  // The traced SQL shows the values written into it: the open period 2606 of establishment 3, its
  // start on 2026-06-01, and, for the month-0 search, its year 2026 with its own id excluded.
  for (
      const char* line : {
          "GetPeriod :->SELECT ID, IDETABLISSEMENT, DATEDEBUT, DATEFIN, AA, MM, FERME  FROM "
          "QIRGPERIOD  WHERE ID = 2606",
          "GetPeriodPrec :->SELECT P.ID, DATEDEBUT, DATEFIN, AA, MM, FERME  FROM QIRGPERIOD P  WHERE "
          "P.ID <> 2606 AND IDETABLISSEMENT = 3 AND DATEDEBUT < '2026-06-01' AND MM > 0  AND EXISTS "
          "(SELECT 1 FROM QIRGPCUMUL C WHERE C.IDPERIODE = P.ID)  ORDER by DATEDEBUT DESC LIMIT 1",
          "GetPeriodMois0 :->SELECT ID, DATEDEBUT, DATEFIN, AA, MM, FERME  FROM QIRGPERIOD  WHERE "
          "ID <> 2606 AND IDETABLISSEMENT = 3 AND AA = 2026 AND MM = 0 ",
          "GetPeriodPrec :->SELECT ID, DATEDEBUT, DATEFIN, AA, MM, FERME  FROM QIRGPERIOD  WHERE  "
          "IDETABLISSEMENT = 3 AND AA = 2026 AND MM = 4 ORDER by DATEDEBUT DESC",
      }) {
    EXPECT_NE(log.find(line), std::string::npos) << line;
  }
}

INSTANTIATE_TEST_SUITE_P(Sqlite, PeriodeTest, ::testing::Values(DbKind::kSqlite),
                         testing::DbKindName);

// Creating the month-0 period writes: these run on both databases.
class PeriodeMois0Test : public DbTest {
 protected:
  // Returns -1 when the count query yields no row.
  int64_t CountRows(const std::string& where) {
    RowSet rs = Query("SELECT COUNT(*) FROM QIRGPERIOD WHERE " + where);
    return rs.AtEnd() ? -1 : rs.Get(0).ToLong();
  }
};

TEST_P(PeriodeMois0Test, MissingMonth0IsCreatedOnceWithTheNextId) {
  Fixture f;
  AddPeriod(f, 57, 3, "2021-03-01", "2021-03-31", 2021, 3);
  // Establishment 5's month 0 does not count for establishment 3, so a new one is created.
  AddPeriod(f, 12, 5, "2021-01-01", "2021-12-31", 2021, 0);  // another establishment's month 0
  LoadFixture(f);
  Periode p;
  ASSERT_TRUE(p.LoadPeriod(db(), 57)) << ReadLog();
  // The new id is the largest ID in the table plus one: 57 + 1 = 58.
  EXPECT_EQ(p.IdPeriodeMois0, 58);
  // No transaction is left open after the creation.
  EXPECT_EQ(db().TransactionDepth(), 0);
  RowSet rs = Query(
      "SELECT ID, IDETABLISSEMENT, DATEDEBUT, DATEFIN, AA, MM, FERME FROM QIRGPERIOD "
      "WHERE ID = 58");
  ASSERT_FALSE(rs.AtEnd());
  EXPECT_EQ(rs.Get("IDETABLISSEMENT").ToLong(), 3);
  EXPECT_EQ(rs.Get("DATEDEBUT").ToDate(), Day(2021, 1, 1));
  // The created row spans the whole year of the period and is closed.
  EXPECT_EQ(rs.Get("DATEFIN").ToDate(), Day(2021, 12, 31));
  EXPECT_EQ(rs.Get("AA").ToLong(), 2021);
  EXPECT_EQ(rs.Get("MM").ToLong(), 0);
  EXPECT_EQ(rs.Get("FERME").ToText(), "1");

  Periode again;
  ASSERT_TRUE(again.LoadPeriod(db(), 57));
  // A second load finds the existing row instead of inserting another.
  EXPECT_EQ(again.IdPeriodeMois0, 58);
  EXPECT_EQ(CountRows("IDETABLISSEMENT = 3 AND MM = 0"), 1);
}

TEST_P(PeriodeMois0Test, EmptyTableGivesTheFirstId) {
  LoadFixture(Fixture());
  Periode p;
  p.IdPeriode = 5;
  p.IdEtablissement = 3;
  p.AA = 2024;
  // GetPeriodMois0 needs only IdPeriode, IdEtablissement and AA to be set, not a prior LoadPeriod.
  ASSERT_TRUE(p.GetPeriodMois0(db())) << ReadLog();
  // With no rows in the table, the next id is 1.
  EXPECT_EQ(p.IdPeriodeMois0, 1);
  EXPECT_EQ(CountRows("ID = 1 AND AA = 2024 AND MM = 0"), 1);
}

TEST_P(PeriodeMois0Test, FailedInsertLeavesNothingBehind) {
  LoadFixture(Fixture::Employer());
  Exec("CREATE UNIQUE INDEX UX_TEST_MOIS ON QIRGPERIOD (IDETABLISSEMENT, AA, MM)");
  // Looking for the month 0 of the month-0 period itself skips its own row, so the insert collides.
  Periode p;
  p.IdPeriode = employer::kMonth0Period;
  p.IdEtablissement = employer::kEstablishment;
  p.AA = employer::kYear;
  // The collision fails the call and resets the month-0 id to -1, leaving no open transaction and
  // no extra row. The logged error text starts with a bracket.
  EXPECT_FALSE(p.GetPeriodMois0(db()));
  EXPECT_EQ(p.IdPeriodeMois0, -1);
  EXPECT_EQ(db().TransactionDepth(), 0);
  EXPECT_EQ(CountRows("MM = 0"), 1);
  EXPECT_NE(ReadLog().find("++ERREUR++ PERIODE GetPeriodMois0 : ["), std::string::npos)
      << ReadLog();
}

TEST_P(PeriodeMois0Test, IdBeyondTheLargest16BitValueIsRefused) {
  Fixture f;
  AddPeriod(f, 57, 3, "2021-03-01", "2021-03-31", 2021, 3);
  AddPeriod(f, 32767, 5, "2021-01-01", "2021-01-31", 2021, 1);
  LoadFixture(f);
  Periode p;
  // The next id would be 32767 + 1 = 32768, which is past the 16-bit range, so nothing is inserted
  // and the load fails.
  EXPECT_FALSE(p.LoadPeriod(db(), 57));
  EXPECT_EQ(p.IdPeriode, -1);
  EXPECT_EQ(CountRows("MM = 0"), 0);
  EXPECT_NE(ReadLog().find("++ERREUR++ PERIODE GetPeriodMois0 : Dépassement de capacité"),
            std::string::npos)
      << ReadLog();
}

TEST_P(PeriodeMois0Test, CreationJoinsTheCallersTransaction) {
  Fixture f;
  AddPeriod(f, 57, 3, "2021-03-01", "2021-03-31", 2021, 3);
  LoadFixture(f);
  ASSERT_TRUE(db().BeginTransaction());
  Periode p;
  ASSERT_TRUE(p.LoadPeriod(db(), 57)) << ReadLog();
  // Inside a caller's transaction the depth stays at 1, and the rollback below removes the created
  // row, so the insert was not committed on its own.
  EXPECT_EQ(db().TransactionDepth(), 1);
  ASSERT_TRUE(db().RollbackTransaction());
  EXPECT_EQ(CountRows("MM = 0"), 0);
}

REMUVAX_DB_TEST_SUITE(PeriodeMois0Test);

}  // namespace
}  // namespace remuvax
