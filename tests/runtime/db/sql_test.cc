/*
 * Tests the SQL helpers layered on a database connection. The text helpers are checked first,
 * without a database. SqlRunnerTest then runs on each database kind, with a fresh table T and
 * trace level 1. The tests check the helpers' return codes, the values they return, and the lines
 * they write to the log. Log checks note the log's size before a call and read only what was
 * written after it. CountRowsElsewhere counts through a second connection, so it sees only what
 * the tested connection has committed.
 */
#include "runtime/db/sql.h"

#include <string>
#include <vector>

#include "gtest/gtest.h"

#include "runtime/log.h"
#include "runtime/text.h"
#include "runtime/vb_date.h"
#include "testing/db_support.h"

namespace remuvax {
namespace {

using testing::DbTest;

TEST(SqlTextTest, QuotingAndConversions) {
  // SqlChaine wraps text in apostrophes and doubles each apostrophe inside it. An empty string
  // gives just the two quotes.
  EXPECT_EQ(SqlChaine("O'Neil"), "'O''Neil'");
  EXPECT_EQ(SqlChaine(""), "''");
  EXPECT_EQ(DoubleApostrophe("''"), "''''");
  // Only the comma becomes a point; the space used as a thousands separator is kept.
  EXPECT_EQ(PointDecimal("1 234,56"), "1 234.56");
  // Only the CR LF pairs become ¤; the lone LF between b and c is kept.
  EXPECT_EQ(RemplaceCrLf("a\r\nb\nc\r\n"), "a¤b\nc¤");
}

class SqlRunnerTest : public DbTest {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    // Trace level 1 applies to every test of the fixture; the log checks below expect what is
    // written at this level.
    SetNiveauTrace(1);
    Exec(
        "CREATE TABLE T (ID INTEGER, LIB VARCHAR(60), D DATE, M DECIMAL(15,4), DT DATETIME, "
        "P DECIMAL(7,2))");
  }
  // The log written since `from` (a size of the log taken earlier).
  std::string LogSince(size_t from) const { return ReadLog().substr(from); }
  // A second connection shows whether a change has been committed, not just made on the tested
  // connection.
  int CountRowsElsewhere() {
    auto other = testing::OpenConnection(database());
    return Command(other.get(), "SELECT COUNT(*) FROM T").Query().At(0, 0).ToLong();
  }
};

TEST_P(SqlRunnerTest, SelectLigneGivesTextsAndItsNullDefaults) {
  Exec("INSERT INTO T VALUES (1, NULL, NULL, NULL, NULL, NULL)");
  Exec("INSERT INTO T VALUES (2, 'L''été ¤ a\r\nb', '2024-02-29', 98765432.1234, NULL, 12.5)");
  std::vector<std::string> ligne;
  // Returns the column count, 6, but the array gets 7 entries, the last one "". A NULL text or
  // date reads "NULL", while a NULL decimal or datetime reads "0".
  ASSERT_EQ(SelectLigne(db(), "SELECT ID, LIB, D, M, DT, P FROM T WHERE ID = 1", ligne, "Un"), 6);
  EXPECT_EQ(ligne, (std::vector<std::string>{"1", "NULL", "NULL", "0", "0", "0", ""}));

  // The 7 previous entries are replaced by 6. The date reads 29/02/2024, the decimals use a comma,
  // and CR LF in the text becomes ¤.
  ASSERT_EQ(SelectLigne(db(), "SELECT ID, LIB, D, M, P FROM T WHERE ID = 2", ligne, "Deux"), 5);
  EXPECT_EQ(ligne, (std::vector<std::string>{"2", "L'été ¤ a¤b", "29/02/2024", "98765432,1234",
                                             "12,5", ""}));

  // No row: -1, the array untouched, nothing logged.
  const size_t before = ReadLog().size();
  // -1 means no row: the array keeps its 6 entries from the previous call.
  EXPECT_EQ(SelectLigne(db(), "SELECT ID FROM T WHERE ID = 99", ligne, "Rien"), -1);
  EXPECT_EQ(ligne.size(), 6u);
  EXPECT_EQ(LogSince(before), "");
}

TEST_P(SqlRunnerTest, SelectLigneVGivesExactValues) {
  Exec("INSERT INTO T VALUES (1, NULL, NULL, NULL, NULL, NULL)");
  Exec("INSERT INTO T VALUES (2, 'é', '2024-02-29', -21474836.4799, '2024-02-29 08:30:00', 0.01)");
  std::vector<Variant> ligne;
  // With SelectLigneV, a NULL text becomes an empty string and a NULL date, decimal or datetime
  // becomes 0. The extra last entry is Empty rather than "".
  ASSERT_EQ(SelectLigneV(db(), "SELECT LIB, D, M, DT FROM T WHERE ID = 1", ligne, "Un"), 4);
  ASSERT_EQ(ligne.size(), 5u);
  EXPECT_TRUE(ligne[0].SameAs(Variant("")));
  for (size_t i = 1; i < 4; ++i) EXPECT_EQ(ligne[i].ToLong(), 0) << i;
  EXPECT_TRUE(ligne[4].IsEmpty());

  ASSERT_EQ(SelectLigneV(db(), "SELECT LIB, D, M, DT, P FROM T WHERE ID = 2", ligne, "Deux"), 5);
  EXPECT_EQ(ligne[0].string_value(), "é");
  EXPECT_EQ(ligne[1].ToDate(), *TryMakeDate(2024, 2, 29));
  // -21474836.4799 in ten-thousandths is -214748364799; P's 0.01 below is raw 100.
  EXPECT_EQ(ligne[2].ToCurrency().raw(), -214748364799);
  EXPECT_EQ(ligne[3].ToDate(), WithTime(*TryMakeDate(2024, 2, 29), 8, 30, 0));
  EXPECT_EQ(ligne[4].ToCurrency().raw(), 100);
}

TEST_P(SqlRunnerTest, SelectFailuresLogTheLineAndTheStatement) {
  std::vector<std::string> ligne{"x"};
  std::vector<Variant> values;
  const size_t before = ReadLog().size();
  // A failure is never "no row" (kSelectAucuneLigne).
  EXPECT_EQ(SelectLigne(db(), "SELECT A FROM NOPE", ligne, "Lire"), kSelectEchec);
  EXPECT_EQ(SelectLigneV(db(), "SELECT B FROM NOPE", values, "LireV"), kSelectEchec);
  EXPECT_EQ(EchecInstruction(db()).number(), kErrDatabase);
  EXPECT_NE(UpperCase(EchecInstruction(db()).description()).find("NOPE"), std::string::npos);
  EXPECT_EQ(ligne, std::vector<std::string>{"x"});
  std::string log = LogSince(before);
  EXPECT_NE(log.find("Exécution requête Lire : "), std::string::npos) << log;
  EXPECT_NE(log.find("Lire->SELECT A FROM NOPE\r\n"), std::string::npos) << log;
  EXPECT_NE(log.find("Exécution requête LireV : "), std::string::npos) << log;
  EXPECT_NE(log.find("LireV->SELECT B FROM NOPE\r\n"), std::string::npos) << log;
}

TEST_P(SqlRunnerTest, ExecuteRequeteCountsRowsAndLogs) {
  Exec("INSERT INTO T (ID) VALUES (1)");
  Exec("INSERT INTO T (ID) VALUES (2)");
  size_t before = ReadLog().size();
  // The arguments after the name are: log on success, then run in its own transaction. An update
  // that matches no row returns 0, which is not a failure.
  EXPECT_EQ(ExecuteRequete(db(), "UPDATE T SET LIB = 'x' WHERE ID > 5", "Maj", true, false), 0);
  EXPECT_NE(LogSince(before).find("Exécution requête Maj : 0 enregistrements\r\n"),
            std::string::npos);
  EXPECT_EQ(ExecuteRequete(db(), "UPDATE T SET LIB = 'y'", "Tout", true, true), 2);
  EXPECT_NE(LogSince(before).find("Exécution requête Tout : 2 enregistrements\r\n"),
            std::string::npos);
  EXPECT_EQ(CountRowsElsewhere(), 2);
  // Without the log flag, nothing on success.
  before = ReadLog().size();
  EXPECT_EQ(ExecuteRequete(db(), "UPDATE T SET LIB = 'z'", "Muet", false, false), 2);
  EXPECT_EQ(LogSince(before), "");

  // A failure returns -1. It is logged even with the log flag on, with the name line and then
  // "name->statement".
  EXPECT_EQ(ExecuteRequete(db(), "UPDATE NOPE SET A = 1", "Faux", true, false), -1);
  std::string log = LogSince(before);
  EXPECT_NE(log.find("Exécution requête Faux : "), std::string::npos) << log;
  EXPECT_NE(log.find("Faux->UPDATE NOPE SET A = 1\r\n"), std::string::npos) << log;
}

TEST_P(SqlRunnerTest, FailedRunnerRollsBackItsOwnTransactionOnly) {
  // Its own transaction: the row it inserted before failing is gone, the connection back in
  // auto-commit.
  Exec("CREATE TABLE U (ID INTEGER NOT NULL)");
  // Inserting NULL into a NOT NULL column fails. The runner's own transaction is rolled back,
  // leaving depth 0 and auto-commit on.
  EXPECT_EQ(ExecuteRequete(db(), "INSERT INTO U VALUES (NULL)", "Nul", false, true), -1);
  EXPECT_EQ(db().TransactionDepth(), 0);
  EXPECT_FALSE(db().mCnx()->in_transaction());
  EXPECT_FALSE(SqlDelete(db(), "NOPE", "", false, true));
  EXPECT_EQ(db().TransactionDepth(), 0);
  EXPECT_FALSE(db().mCnx()->in_transaction());

  // Inside the caller's transaction: left open for the caller to decide.
  ASSERT_TRUE(db().BeginTransaction());
  // Inside the caller's transaction, the runner opens none of its own. Its failure leaves depth 1,
  // and the earlier insert is kept until the caller commits.
  EXPECT_EQ(ExecuteRequete(db(), "INSERT INTO T (ID) VALUES (1)", "Un", false, true), 1);
  EXPECT_EQ(ExecuteRequete(db(), "INSERT INTO NOPE VALUES (1)", "Faux", false, true), -1);
  EXPECT_EQ(db().TransactionDepth(), 1);
  EXPECT_TRUE(db().mCnx()->in_transaction());
  EXPECT_TRUE(db().CommitTransaction());
  EXPECT_EQ(CountRowsElsewhere(), 1);
}

TEST_P(SqlRunnerTest, SqlDeleteAndSqlCount) {
  for (int id : {1, 2, 3}) Exec("INSERT INTO T (ID) VALUES (" + std::to_string(id) + ")");
  Exec("UPDATE T SET LIB = 'a' WHERE ID = 3");
  EXPECT_EQ(SqlCount(db(), "T", "", "Tout"), 3);
  // 2 counts the two rows whose LIB is NULL (IDs 1 and 2), so "= NULL", even written "=NULL", is
  // read as a null test. No row has a NULL ID, so the count of both conditions is 0.
  EXPECT_EQ(SqlCount(db(), "T", "LIB = NULL", "Nul"), 2);
  EXPECT_EQ(SqlCount(db(), "T", "LIB =NULL AND ID =NULL", "Nuls"), 0);

  const size_t before = ReadLog().size();
  // The arguments after the condition are: log, then own transaction. The log line counts the 2
  // rows deleted, and the other connection sees the 1 row left.
  EXPECT_TRUE(SqlDelete(db(), "T", "LIB is NULL", true, true));
  EXPECT_NE(LogSince(before).find("Suppression T : 2 enregistrements\r\n"), std::string::npos);
  EXPECT_EQ(CountRowsElsewhere(), 1);
  // An empty condition deletes every row.
  EXPECT_TRUE(SqlDelete(db(), "T", "", false, false));
  EXPECT_EQ(SqlCount(db(), "T", "", "Vide"), 0);

  EXPECT_FALSE(SqlDelete(db(), "NOPE", "ID = 1", true, false));
  EXPECT_EQ(SqlCount(db(), "NOPE", "", "Compte"), -1);
  std::string log = LogSince(before);
  // A failed delete logs "Erreur delete" with the table. The statement line is prefixed with the
  // table name rather than a step name.
  EXPECT_NE(log.find("Erreur delete : NOPE : "), std::string::npos) << log;
  EXPECT_NE(log.find("NOPE->DELETE FROM NOPE WHERE ID = 1\r\n"), std::string::npos) << log;
  EXPECT_NE(log.find("Exécution requête Compte : "), std::string::npos) << log;
}

TEST_P(SqlRunnerTest, MaxIdOfNoRowIsZero) {
  // -5 shows the value is overwritten: MAX over an empty table is NULL, and it reads as 0.
  int64_t max_id = -5;
  ASSERT_TRUE(SelectMaxId(db(), "SELECT MAX(ID) FROM T", "MaxId", max_id));
  EXPECT_EQ(max_id, 0);
  ASSERT_TRUE(SelectMaxId(db(), "SELECT MAX(M) FROM T", "MaxM", max_id));
  EXPECT_EQ(max_id, 0);
  Exec("INSERT INTO T (ID, M) VALUES (2147483, 30000000.0000)");
  Exec("INSERT INTO T (ID) VALUES (7)");
  ASSERT_TRUE(SelectMaxId(db(), "SELECT MAX(ID) FROM T", "MaxId", max_id));
  EXPECT_EQ(max_id, 2147483);
  ASSERT_TRUE(SelectMaxId(db(), "SELECT MAX(M) FROM T", "MaxM", max_id));
  // The decimal maximum 30000000.0000 comes back as the whole number 30000000.
  EXPECT_EQ(max_id, 30000000);
  EXPECT_FALSE(SelectMaxId(db(), "SELECT MAX(ID) FROM NOPE", "Faux", max_id));
}

TEST_P(SqlRunnerTest, ColumnReaders) {
  Exec("INSERT INTO T (ID, LIB, M) VALUES (1, 'deux\r\nlignes', NULL)");
  RowSet rs = Query("SELECT ID, LIB AS Libelle, M FROM T");
  // Columns are matched by their name in the result, case ignored. Once LIB is aliased, only
  // Libelle is found.
  EXPECT_TRUE(RsColExiste(rs, "LIBELLE"));
  EXPECT_TRUE(RsColExiste(rs, "id"));
  EXPECT_FALSE(RsColExiste(rs, "LIB"));
  // Read by name, the CR LF becomes ¤; read by index with getRsColV, the text comes back as
  // stored. The NULL M gives back the default.
  EXPECT_EQ(getRsCol(rs, "libelle", Variant("")).string_value(), "deux¤lignes");
  EXPECT_EQ(getRsColV(rs, 1, Variant("")).string_value(), "deux\r\nlignes");
  EXPECT_TRUE(getRsCol(rs, "M", Variant(int16_t{0})).SameAs(Variant(int16_t{0})));

  const size_t before = ReadLog().size();
  // A missing column, an index past the last column, and a read after the last row each return the
  // default. Each is also logged with the column asked for.
  EXPECT_EQ(getRsCol(rs, "NOPE", Variant("d")).string_value(), "d");
  EXPECT_EQ(getRsColV(rs, 9, Variant("e")).string_value(), "e");
  rs.Next();
  EXPECT_EQ(getRsCol(rs, "ID", Variant("f")).string_value(), "f");
  std::string log = LogSince(before);
  EXPECT_NE(log.find("getRsCol : Colonne = NOPE : "), std::string::npos) << log;
  EXPECT_NE(log.find("getRsColV : Colonne = 9 : "), std::string::npos) << log;
  EXPECT_NE(log.find("getRsCol : Colonne = ID : "), std::string::npos) << log;
}

TEST_P(SqlRunnerTest, ScriptVersionAndSessionSetUp) {
  const size_t before = ReadLog().size();
  // Succeeds on these databases and writes nothing to the log.
  EXPECT_TRUE(InitSessionOracle(db()));
  EXPECT_EQ(LogSince(before), "");

  db().VersionScripts(9);
  // A missing table is a failure: the version stays 9 instead of becoming 0.
  EXPECT_FALSE(LireVersionScript(db()));  // no table: logged, and never read as version 0
  EXPECT_EQ(db().VersionScripts(), 9);
  Exec("CREATE TABLE QIRSCRIPTVERSION (SCRIPT VARCHAR(10), VERSION INTEGER)");
  EXPECT_TRUE(LireVersionScript(db()));  // an empty table: version 0
  EXPECT_EQ(db().VersionScripts(), 0);
  Exec("INSERT INTO QIRSCRIPTVERSION VALUES ('ZUROD', 3)");
  Exec("INSERT INTO QIRSCRIPTVERSION VALUES ('ZUROD', 12)");
  Exec("INSERT INTO QIRSCRIPTVERSION VALUES ('AUTRE', 40)");
  EXPECT_TRUE(LireVersionScript(db()));
  // 12 rather than 3 or 40: only ZUROD rows are taken, and the AUTRE row is ignored.
  EXPECT_EQ(db().VersionScripts(), 12);
}

REMUVAX_DB_TEST_SUITE(SqlRunnerTest);

}  // namespace
}  // namespace remuvax
