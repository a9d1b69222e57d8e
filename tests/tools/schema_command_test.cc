// `remuvax schema`: the script a site runs to create an empty database, on which the engine then
// computes (here: finds no period).
#include <string>
#include <vector>

#include "gtest/gtest.h"

#include "driver/calc.h"
#include "fixtures/employer.h"
#include "fixtures/fixture.h"
#include "runtime/db/schema.h"
#include "testing/db_support.h"
#include "testing/test_env.h"
#include "tools/run_host.h"

namespace remuvax {
namespace {

using testing::RunRemuvax;

TEST(SchemaCommand, WrongUsageIsStatusTwo) {
  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{{"schema"},
                                             {"schema", "--dialect"},
                                             {"schema", "--dialect", "oracle"},
                                             {"schema", "--dialect", "sqlite", "--demo"}}) {
    SCOPED_TRACE(args.back());
    testing::HostOutput run = RunRemuvax(args);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err.rfind("remuvax schema: ", 0), 0u) << run.err;
  }
  testing::HostOutput unknown = RunRemuvax({"schema", "--dialect", "oracle"});
  EXPECT_EQ(unknown.err.rfind("remuvax schema: unknown dialect 'oracle': give sqlite or mariadb "
                              "(or mysql)\n",
                              0),
            0u)
      << unknown.err;
  // The dialect in any case, and the engine's driver keyword for the server.
  const std::string mariadb = RunRemuvax({"schema", "--dialect", "mariadb"}).out;
  ASSERT_FALSE(mariadb.empty());
  EXPECT_EQ(RunRemuvax({"schema", "--dialect", "MySQL"}).out, mariadb);
  EXPECT_EQ(RunRemuvax({"schema", "--dialect", "MariaDB"}).out, mariadb);
  EXPECT_EQ(RunRemuvax({"schema", "--dialect", "SQLite"}).out,
            RunRemuvax({"schema", "--dialect", "sqlite"}).out);
  testing::HostOutput help = RunRemuvax({"schema", "--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.out.rfind("usage: remuvax schema --dialect sqlite|mariadb\n", 0), 0u);
}

// The statements of a script: its text cut at each ";" that ends a line, comment lines left out.
std::vector<std::string> Statements(const std::string& script) {
  std::vector<std::string> statements;
  std::string current;
  size_t at = 0;
  while (at < script.size()) {
    size_t end = script.find('\n', at);
    if (end == std::string::npos) end = script.size();
    const std::string line = script.substr(at, end - at);
    at = end + 1;
    if (line.empty() || line.starts_with("--")) continue;
    if (line.ends_with(";")) {
      statements.push_back(current + line.substr(0, line.size() - 1));
      current.clear();
    } else {
      current += line + "\n";
    }
  }
  EXPECT_EQ(current, "") << "a statement without its end";
  return statements;
}

class SchemaCommandTest : public testing::DbTest {};

TEST_P(SchemaCommandTest, ScriptCreatesADatabaseTheEngineReads) {
  const SqlDialect dialect = IsSqlite() ? SqlDialect::kSqlite : SqlDialect::kMariaDb;
  testing::HostOutput script =
      RunRemuvax({"schema", "--dialect", IsSqlite() ? "sqlite" : "mariadb"});
  ASSERT_EQ(script.status, 0) << script.err;
  EXPECT_EQ(script.err, "");
  EXPECT_EQ(script.out, SchemaScript(dialect));
  // The engine sets write-ahead mode on its own database only: the SQLite script sets it last,
  // once the tables are there.
  if (IsSqlite()) {
    EXPECT_TRUE(script.out.ends_with("\nPRAGMA journal_mode = WAL;\n"));
  }

  // The script's statements, run one by one as a client program would, on the empty database.
  int statements = 0;
  for (const std::string& statement : Statements(script.out)) {
    Exec(statement);
    ++statements;
  }
  EXPECT_GT(statements, 0);
  EXPECT_EQ(Query("SELECT COUNT(*) FROM QIRGPSITU").Get(size_t{0}).ToLong(), 0);

  std::vector<std::string> args = {"calc",   "--situation",    "1", "--period", "1",
                                   "--base", database().name()};
  if (IsSqlite()) {
    args.insert(args.end(), {"--driver", "sqlite"});
  } else {
    testing::MariaDbServer s;
    ASSERT_TRUE(testing::GetMariaDbServer(s));
    args.insert(args.end(), {"--driver", "mysql", "--host", s.host, "--port", s.port, "--user",
                             s.user, "--password", s.password});
  }
  testing::HostOutput calc = RunRemuvax(args);
  EXPECT_EQ(calc.status, 1);
  EXPECT_EQ(calc.err.rfind("remuvax calc: payslip not computed (code -20): Erreur au chargement "
                           "de la période! -- period not found, or its read failed (period 1)",
                           0),
            0u)
      << calc.err;
}

REMUVAX_DB_TEST_SUITE(SchemaCommandTest);

// The server that compares table names with their case (lower_case_table_names = 0, the stock
// setting on Linux).
class StockServerTest : public testing::DbTest {
 protected:
  // A payslip of June with update, through the engine's connection text; its return code.
  int Payslip(int situation, std::string& message) {
    testing::MariaDbServer s;
    if (!testing::GetMariaDbServer(s, true)) return -1;
    const std::string sep = "\xC2\xA4";
    remuvax::Calc calc;
    calc.SetBaseDonnes(database().name() + sep + s.user + sep + s.password + sep + "mysql" + sep +
                       s.host + sep + s.port);
    calc.SetSitu(situation);
    calc.SetPeriod(fixtures::employer::kOpenPeriod);
    const int code = calc.Calcul(true);
    message = calc.GetMessageErreur();
    return code;
  }
};

// A database made by the schema's script on a stock server: every statement of the engine names
// its tables as the script does, so the employer's June payslips (the allowance of 103, the grades,
// the situation's snapshot) are computed and stored. A table found there only in another case
// refuses the connection at once, naming it and the server's setting.
TEST_P(StockServerTest, SchemaScriptDatabaseStoresPayslipsAndATableInAnotherCaseIsNamed) {
  ASSERT_EQ(Query("SELECT @@lower_case_table_names").Get(size_t{0}).ToLong(), 0);
  testing::HostOutput script = RunRemuvax({"schema", "--dialect", "mariadb"});
  ASSERT_EQ(script.status, 0) << script.err;
  ExecAll(Statements(script.out));
  ExecAll(fixtures::Fixture::Employer().DataStatements(SqlDialect::kMariaDb));

  const std::string periode = std::to_string(fixtures::employer::kOpenPeriod);
  for (int situation : {101, 102, 103, 104}) {
    SCOPED_TRACE(situation);
    std::string message;
    ASSERT_EQ(Payslip(situation, message), 0) << message;
    const std::string cle =
        " WHERE IDSITU = " + std::to_string(situation) + " AND IDPERIODE = " + periode;
    EXPECT_EQ(Query("SELECT ETAT FROM QIRXETATPAIE" + cle).Get(size_t{0}).ToLong(), 2);
    EXPECT_GT(Query("SELECT COUNT(*) FROM QIRGPLIGNES" + cle).Get(size_t{0}).ToLong(), 0);
  }

  Exec("RENAME TABLE QIRGPIJ TO qirgpij");
  std::string message;
  EXPECT_EQ(Payslip(101, message), -1000);
  EXPECT_EQ(message,
            "Erreur de connexion à la base " + database().name() +
                "\r\nLe serveur distingue la casse des noms de tables "
                "(lower_case_table_names = 0) et ces tables ne sont pas nommées en majuscules "
                "comme le schéma les nomme : qirgpij (attendue QIRGPIJ). Renommez-les en "
                "majuscules, ou démarrez le serveur avec lower_case_table_names = 1.");
}

INSTANTIATE_TEST_SUITE_P(StockServer, StockServerTest,
                         ::testing::Values(testing::DbKind::kStockMariaDb), testing::DbKindName);

}  // namespace
}  // namespace remuvax
