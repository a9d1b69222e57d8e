#include "runtime/db/odbc.h"

#include <sqlite3.h>

#include <iterator>
#include <optional>
#include <string>

#include "gtest/gtest.h"

#include "runtime/db/bibliotheque_sqlite.h"
#include "runtime/db/odbc_test_seam.h"
#include "runtime/text.h"
#include "runtime/vb_date.h"
#include "runtime/vb_error.h"
#include "testing/db_support.h"

namespace remuvax {
namespace {

using testing::DbTest;

class OdbcTest : public DbTest {
 protected:
  void CreateAmounts() {
    Exec(
        "CREATE TABLE T (ID INTEGER, MONTANT DECIMAL(15,4), TAUX DECIMAL(7,3), LIB VARCHAR(60), "
        "D DATE, DT DATETIME, X DOUBLE PRECISION, N SMALLINT)");
  }
};

TEST_P(OdbcTest, ColumnsCarryTheLayerTypeCodes) {
  CreateAmounts();
  Exec("INSERT INTO T VALUES (1, 12.5, 1.25, 'a', '2024-01-31', '2024-01-31 10:11:12', 1.5, 3)");
  RowSet rs = Query(
      "SELECT ID, MONTANT, TAUX, LIB, D, DT, X, N, COUNT(*) AS C FROM T GROUP BY "
      "ID, MONTANT, TAUX, LIB, D, DT, X, N");
  ASSERT_EQ(rs.column_count(), 9u);
  const int expected[] = {kTypeInteger, kTypeNumeric,  kTypeNumeric, kTypeVarChar,
                          kTypeDate,    kTypeDateTime, kTypeDouble,  kTypeSmallInt};
  for (size_t i = 0; i < 8; ++i) {
    SCOPED_TRACE(rs.column(i).name);
    EXPECT_EQ(rs.column(i).type, expected[i]);
  }
  EXPECT_TRUE(rs.column(8).type == kTypeInteger || rs.column(8).type == kTypeBigInt);
  ASSERT_FALSE(rs.AtEnd());
  EXPECT_TRUE(rs.Get("id").SameAs(Variant(int32_t{1})));
  EXPECT_TRUE(rs.Get("montant").SameAs(Variant(Currency::FromRaw(125000))));
  EXPECT_TRUE(rs.Get("Taux").SameAs(Variant(Currency::FromRaw(12500))));
  EXPECT_TRUE(rs.Get("LIB").SameAs(Variant("a")));
  EXPECT_TRUE(rs.Get("D").SameAs(Variant::Date(*TryMakeDate(2024, 1, 31))));
  EXPECT_TRUE(rs.Get("DT").SameAs(Variant::Date(WithTime(*TryMakeDate(2024, 1, 31), 10, 11, 12))));
  EXPECT_TRUE(rs.Get("X").SameAs(Variant(1.5)));
  EXPECT_TRUE(rs.Get("N").SameAs(Variant(int16_t{3})));
  EXPECT_EQ(rs.Get(8).ToLong(), 1);
  rs.Next();
  EXPECT_TRUE(rs.AtEnd());
  EXPECT_THROW(rs.Get(0), VbError);
  EXPECT_THROW(rs.Get("NOPE"), VbError);
}

TEST_P(OdbcTest, ParametersRoundTripExactly) {
  CreateAmounts();
  Command ins(db().mCnx(),
              "INSERT INTO T (ID, MONTANT, TAUX, LIB, D, DT, X, N) "
              "VALUES (?, ?, ?, ?, ?, ?, ?, ?)");
  const double day = *TryMakeDate(2023, 12, 31);
  ins.AddInteger("ID", 1);
  ins.AddAmount("MONTANT", Currency::FromRaw(214748364799), 15, 4);  // 21,474,836.4799
  ins.AddAmount("TAUX", Currency::FromRaw(123456), 7, 3);            // 12.3456 -> 12.346
  ins.AddText("LIB", std::string("L'été ¤ \\ fin"));
  ins.AddDate("D", day);
  ins.AddDateTime("DT", WithTime(day, 23, 59, 58));
  ins.AddDouble("X", 0.1);
  ins.AddInteger("N", -7);
  EXPECT_EQ(ins.Execute(), 1);
  // The same prepared command again, with other values and NULLs.
  ins.param(0).value = Variant(int32_t{2});
  ins.param(1).value = Variant(Currency::FromRaw(-999999999999999));  // -99,999,999,999.9999
  for (size_t i = 2; i < 8; ++i) ins.param(i).value = Variant::Null();
  EXPECT_EQ(ins.Execute(), 1);

  RowSet rs = Query("SELECT ID, MONTANT, TAUX, LIB, D, DT, X, N FROM T ORDER BY ID");
  ASSERT_EQ(rs.row_count(), 2u);
  EXPECT_EQ(rs.At(0, 1).ToCurrency().raw(), 214748364799);
  EXPECT_EQ(rs.At(0, 2).ToCurrency().raw(), 123460);
  EXPECT_EQ(rs.At(0, 3).string_value(), "L'été ¤ \\ fin");
  EXPECT_EQ(rs.At(0, 4).ToDate(), day);
  EXPECT_EQ(rs.At(0, 5).ToDate(), WithTime(day, 23, 59, 58));
  EXPECT_EQ(rs.At(0, 6).ToDouble(), 0.1);
  EXPECT_EQ(rs.At(0, 7).ToLong(), -7);
  EXPECT_EQ(rs.At(1, 1).ToCurrency().raw(), -999999999999999);
  for (size_t i = 2; i < 8; ++i) EXPECT_TRUE(rs.At(1, i).IsNull()) << i;
}

TEST_P(OdbcTest, AccentsInSqlTextRoundTrip) {
  Exec("CREATE TABLE T (LIB VARCHAR(20))");
  Exec("INSERT INTO T VALUES ('Août é ¤ €')");
  RowSet rs = Query("SELECT LIB, 'Février' AS F FROM T WHERE LIB = 'Août é ¤ €'");
  ASSERT_EQ(rs.row_count(), 1u);
  EXPECT_EQ(rs.Get(0).string_value(), "Août é ¤ €");
  EXPECT_EQ(rs.Get("f").string_value(), "Février");
}

TEST_P(OdbcTest, LongTextIsReadWhole) {
  Exec("CREATE TABLE T (LOGB TEXT)");
  std::string big;
  for (int i = 0; i < 3000; ++i) big += "ligne é " + std::to_string(i) + "\r\n";
  Command ins(db().mCnx(), "INSERT INTO T VALUES (?)");
  ins.AddParam(Param{"LOGB", ParamKind::kLongText, Variant(big)});
  ins.Execute();
  RowSet rs = Query("SELECT LOGB FROM T");
  ASSERT_EQ(rs.row_count(), 1u);
  EXPECT_EQ(rs.Get(0).string_value(), big);
  EXPECT_EQ(rs.column(0).type, kTypeLongVarChar);
}

// A prepared command keeps its parameters' buffers from one run to the next: a longer text needs
// a larger buffer, a shorter one must not carry the end of the previous value, and a NULL between
// two values must not stick.
TEST_P(OdbcTest, PreparedCommandTakesNewValuesAtEveryRun) {
  Exec("CREATE TABLE T (ID INTEGER, LIB VARCHAR(400), MONTANT DECIMAL(15,4))");
  std::string long_text;
  for (int i = 0; i < 150; ++i)
    long_text += "é" + std::to_string(i % 10);  // 450 bytes, 300 characters
  struct Row {
    int32_t id;
    std::optional<std::string> lib;
    std::optional<int64_t> raw;  // ten-thousandths
  } rows[] = {
      {1, "court", 15000},      {2, long_text, -22500},
      {3, "abc", std::nullopt}, {4, "", 0},
      {5, std::nullopt, 1},     {6, std::string(40, 'x'), 999999999999},
      {7, "fin", std::nullopt},
  };
  Command& ins = db().mCnx()->Prepared("INSERT INTO T (ID, LIB, MONTANT) VALUES (?, ?, ?)");
  ins.AddInteger("ID", 0);
  ins.AddText("LIB", std::nullopt);
  ins.AddAmount("MONTANT", std::nullopt, 15, 4);
  for (const Row& r : rows) {
    ins.param(0).value = Variant(r.id);
    ins.param(1).value = r.lib ? Variant(*r.lib) : Variant::Null();
    ins.param(2).value = r.raw ? Variant(Currency::FromRaw(*r.raw)) : Variant::Null();
    EXPECT_EQ(ins.Execute(), 1);
  }
  RowSet rs = Query("SELECT ID, LIB, MONTANT FROM T ORDER BY ID");
  ASSERT_EQ(rs.row_count(), std::size(rows));
  for (size_t i = 0; i < std::size(rows); ++i) {
    SCOPED_TRACE(rows[i].id);
    EXPECT_EQ(rs.At(i, 0).ToLong(), rows[i].id);
    if (rows[i].lib) {
      EXPECT_EQ(rs.At(i, 1).string_value(), *rows[i].lib);
    } else {
      EXPECT_TRUE(rs.At(i, 1).IsNull());
    }
    if (rows[i].raw) {
      EXPECT_EQ(rs.At(i, 2).ToCurrency().raw(), *rows[i].raw);
    } else {
      EXPECT_TRUE(rs.At(i, 2).IsNull());
    }
  }
}

// A prepared query run again reads its rows into the buffers of its first run. A long text, read
// apart, sits between them; SQLite keeps a text longer than its column's declared size, which is
// then read again whole.
TEST_P(OdbcTest, PreparedQueryReadsEveryRunWhole) {
  const char* lib_type = IsSqlite() ? "VARCHAR(8)" : "VARCHAR(300)";
  Exec(std::string("CREATE TABLE T (ID INTEGER, LIB ") + lib_type +
       ", LOGB TEXT, MONTANT DECIMAL(15,4), D DATE, X DOUBLE PRECISION)");
  std::string wide;
  for (int i = 0; i < 100; ++i) wide += "aé";  // 300 bytes
  std::string big(20000, 'z');
  Exec("INSERT INTO T VALUES (1, '" + wide + "', '" + big + "', 12.5, '2024-01-31', 0.5)");
  Exec("INSERT INTO T VALUES (2, 'deux', NULL, NULL, NULL, NULL)");
  Exec("INSERT INTO T VALUES (3, NULL, 'trois', -0.0001, '2024-02-29', -1.25)");
  const std::string sql = "SELECT ID, LIB, LOGB, MONTANT, D, X FROM T WHERE ID >= ? ORDER BY ID";
  for (int from : {1, 2, 1, 4, 3}) {
    SCOPED_TRACE(from);
    Command& q = db().mCnx()->Prepared(sql);
    if (q.param_count() == 0) q.AddInteger("FROM", 0);
    q.param(0).value = Variant(int32_t{from});
    RowSet rs = q.Query();
    ASSERT_EQ(rs.column_count(), 6u);
    EXPECT_EQ(rs.column(3).type, kTypeNumeric);
    ASSERT_EQ(rs.row_count(), from > 3 ? 0u : static_cast<size_t>(4 - from));
    for (; !rs.AtEnd(); rs.Next()) {
      switch (rs.Get(0).ToLong()) {
        case 1:
          EXPECT_EQ(rs.Get(1).string_value(), wide);
          EXPECT_EQ(rs.Get(2).string_value(), big);
          EXPECT_TRUE(rs.Get(3).SameAs(Variant(Currency::FromRaw(125000))));
          EXPECT_TRUE(rs.Get(4).SameAs(Variant::Date(*TryMakeDate(2024, 1, 31))));
          EXPECT_EQ(rs.Get(5).ToDouble(), 0.5);
          break;
        case 2:
          EXPECT_EQ(rs.Get(1).string_value(), "deux");
          for (size_t c = 2; c < 6; ++c) EXPECT_TRUE(rs.Get(c).IsNull()) << c;
          break;
        case 3:
          EXPECT_TRUE(rs.Get(1).IsNull());
          EXPECT_EQ(rs.Get(2).string_value(), "trois");
          EXPECT_TRUE(rs.Get(3).SameAs(Variant(Currency::FromRaw(-1))));
          EXPECT_TRUE(rs.Get(4).SameAs(Variant::Date(*TryMakeDate(2024, 2, 29))));
          EXPECT_EQ(rs.Get(5).ToDouble(), -1.25);
          break;
        default:
          ADD_FAILURE() << "unexpected row";
      }
    }
  }
}

TEST_P(OdbcTest, FailureRaisesAndFillsTheErrorList) {
  Connection& c = *db().mCnx();
  try {
    Command(&c, "SELECT * FROM NO_SUCH_TABLE").Query();
    FAIL() << "no error";
  } catch (const VbError& e) {
    EXPECT_EQ(e.number(), kErrDatabase);
    ASSERT_FALSE(c.errors().empty());
    EXPECT_EQ(e.description(), c.errors().front().Description());
    EXPECT_EQ(e.description().substr(0, 1), "[");
    EXPECT_NE(UpperCase(e.description()).find("NO_SUCH_TABLE"), std::string::npos)
        << e.description();
  }
  // A successful statement leaves the list as it was; ClearErrors empties it.
  Command(&c, "SELECT 1").Query();
  EXPECT_FALSE(c.errors().empty());
  c.ClearErrors();
  EXPECT_TRUE(c.errors().empty());
}

#ifdef REMUVAX_TEST_SEAMS
// Every kind of call that fails raises with its diagnostic, and the connection remembers the first
// failure (with the statement) until it forgets; a prepared query whose column count or column
// description failed is described again at its next run and reads its rows, never a result of no
// column for the rest of the session. Failures inside an EchecsAttendus scope are not remembered.
TEST_P(OdbcTest, AFailedCallRaisesIsRememberedAndLeavesNoEmptyShape) {
  namespace seam = odbc_test_seam;
  using seam::Appel;
  Exec("CREATE TABLE T (ID INTEGER)");
  Exec("INSERT INTO T VALUES (1)");
  Exec("INSERT INTO T VALUES (2)");
  Connection& c = *db().mCnx();
  for (Appel appel : {Appel::kStatementAttr, Appel::kPrepare, Appel::kBind, Appel::kExecute,
                      Appel::kColumnCount, Appel::kDescribe, Appel::kFetch}) {
    SCOPED_TRACE(seam::Nom(appel));
    c.OublieEchecs();
    const std::string marque = std::string("'") + seam::Nom(appel) + "'";
    Command& q = c.Prepared("SELECT ID FROM T WHERE ID >= ? AND " + marque + " = " + marque);
    q.AddInteger("ID", 1);
    seam::EchoueRequete(marque, appel);
    EXPECT_THROW(q.Query(), VbError);
    seam::Arrete();
    EXPECT_TRUE(seam::Declenche());
    EXPECT_EQ(c.NombreEchecs(), 1u);
    EXPECT_NE(c.PremierEchec().find("[HY000] Échec injecté"), std::string::npos)
        << c.PremierEchec();
    EXPECT_NE(c.PremierEchec().find(marque), std::string::npos) << c.PremierEchec();
    RowSet rs = q.Query();
    EXPECT_EQ(rs.column_count(), 1u);
    EXPECT_EQ(rs.row_count(), 2u);
  }
  // A row count the driver cannot give reads as unknown, and is remembered.
  c.OublieEchecs();
  seam::EchoueRequete("UPDATE T", Appel::kRowCount);
  EXPECT_EQ(Command(&c, "UPDATE T SET ID = ID").Execute(), -1);
  seam::Arrete();
  EXPECT_EQ(c.NombreEchecs(), 1u);
  c.OublieEchecs();
  {
    EchecsAttendus attendus(c);
    EXPECT_THROW(Command(&c, "SELECT * FROM NO_SUCH_TABLE").Query(), VbError);
  }
  EXPECT_EQ(c.PremierEchec(), "");
  EXPECT_THROW(Command(&c, "SELECT * FROM NO_SUCH_TABLE").Query(), VbError);
  EXPECT_NE(c.PremierEchec().find("NO_SUCH_TABLE"), std::string::npos) << c.PremierEchec();
  // A step whose failure is tolerated forgets its own failures, never those before it.
  const uint64_t avant = c.NombreEchecs();
  EXPECT_THROW(Command(&c, "SELECT * FROM NO_OTHER_TABLE").Query(), VbError);
  EXPECT_EQ(c.NombreEchecs(), avant + 1);
  c.OublieEchecsDepuis(avant);
  EXPECT_EQ(c.NombreEchecs(), avant);
  EXPECT_NE(c.PremierEchec().find("NO_SUCH_TABLE"), std::string::npos) << c.PremierEchec();
  c.OublieEchecsDepuis(0);
  EXPECT_EQ(c.PremierEchec(), "");
}
#endif

TEST_P(OdbcTest, CommandsNeedAnOpenConnection) {
  EXPECT_THROW(Command(nullptr, "SELECT 1"), VbError);
  Connection closed;
  EXPECT_THROW(Command(&closed, "SELECT 1").Execute(), VbError);
}

TEST_P(OdbcTest, UpdateTouchingNoRowCountsZero) {
  Exec("CREATE TABLE T (ID INTEGER)");
  EXPECT_EQ(Command(db().mCnx(), "UPDATE T SET ID = 2 WHERE ID = 1").Execute(), 0);
}

TEST_P(OdbcTest, PropertiesNameTheDriver) {
  auto props = db().mCnx()->Properties();
  bool has_driver = false;
  for (const auto& p : props) has_driver |= p.name == "Driver Name" && !p.value.empty();
  EXPECT_TRUE(has_driver);
}

REMUVAX_DB_TEST_SUITE(OdbcTest);

// Engines in several threads of one process: once the engine has connected, SQLite keeps no count
// of its memory, whose lock they would all wait on at every allocation (the one storing a payslip
// included). With the count on, an open connection counts hundreds of kilobytes.
TEST(BibliothequeSqliteTest, SqliteKeepsNoMemoryCountOnceTheEngineConnected) {
  std::unique_ptr<testing::TestDatabase> base =
      testing::TestDatabase::Create(testing::DbKind::kSqlite);
  Connection cnx;
  cnx.Open(base->ConnectionString());
  Command(&cnx, "CREATE TABLE T (X INTEGER)").Execute();
  Command(&cnx, "INSERT INTO T VALUES (1)").Execute();
  EXPECT_TRUE(PrepareBibliothequeSqlite());
  EXPECT_EQ(sqlite3_memory_used(), 0);
}

TEST(RoundToScaleTest, HalfAwayFromZero) {
  struct Case {
    int64_t raw;
    int scale;
    int64_t expected;
  } cases[] = {
      {123456, 2, 123500},   {123449, 2, 123400}, {-123450, 2, -123500}, {125000, 0, 130000},
      {-125000, 0, -130000}, {123456, 4, 123456}, {123456, 3, 123460},   {5, 3, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.raw);
    EXPECT_EQ(RoundToScale(Currency::FromRaw(c.raw), c.scale).raw(), c.expected);
  }
}

}  // namespace
}  // namespace remuvax
