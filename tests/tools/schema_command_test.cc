// `remuvax schema`: the script a site runs to create an empty database, on which the engine then
// computes (here: finds no period).
#include <string>
#include <vector>

#include "gtest/gtest.h"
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

  // The script's statements, run one by one as a client program would, on the empty database.
  int statements = 0;
  for (const std::string& statement : Statements(script.out)) {
    Exec(statement);
    ++statements;
  }
  EXPECT_GT(statements, 0);
  EXPECT_EQ(Query("SELECT COUNT(*) FROM QIRGPSITU").Get(size_t{0}).ToLong(), 0);

  std::vector<std::string> args = {"calc", "--situation", "1", "--period", "1",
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
                           "de la période! -- period not found (period 1)",
                           0),
            0u)
      << calc.err;
}

REMUVAX_DB_TEST_SUITE(SchemaCommandTest);

}  // namespace
}  // namespace remuvax
