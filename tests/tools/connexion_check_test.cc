// The command line refuses a connection without one of the four driver keywords before anything
// connects, where the engine would fall back on Oracle's driver and fail on it.
#include "connexion_check.h"

#include <string>
#include <vector>

#include "gtest/gtest.h"

#include "testing/db_support.h"
#include "testing/test_env.h"
#include "tools/run_host.h"

namespace remuvax {
namespace {

using testing::RunRemuvax;
using tools::DriverKeywordProblem;

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

TEST(DriverKeywordCheck, OnlyTheFourKeywordsPass) {
  struct Case {
    std::vector<std::string> fields;
    std::string problem;  // "" when accepted
  } cases[] = {
      {{"w.sqlite", "u", "p", "sqlite"}, ""},
      {{"w.sqlite", "u", "p", "SQLite"}, ""},
      {{"paie", "u", "p", "MySQL", "h", "3306"}, ""},
      {{"paie", "u", "p", "oracle"}, ""},
      {{"paie", "u", "p", "SqlBase"}, ""},
      // "ä" ends with the byte A4 too: it is not a Latin-1 separator.
      {{"/srv/pä\xC3\xA4ie.sqlite", "u", "p\xC3\xA4", "sqlite"}, ""},
      {{"w.sqlite"},
       "no driver keyword: give --driver or --sqlite FILE, or the fourth field of "
       "--connexion (sqlite, mysql, oracle or sqlbase)"},
      {{"w.sqlite", "u", "p", ""}, "no driver keyword"},
      {{"w.sqlite", "u", "p", "sqlitee"},
       "unknown driver keyword 'sqlitee': give sqlite, mysql, oracle or sqlbase"},
      {{"w.sqlite", "u", "p", " sqlite"}, "unknown driver keyword ' sqlite'"},
      {{"w.sqlite\xA4u\xA4p\xA4sqlite"},
       "the connection text holds a Latin-1 \"\xC2\xA4\" (byte A4), which separates nothing: "
       "separate its fields with \"\xC2\xA4\" in UTF-8 (bytes C2 A4)"},
      {{"w.sqlite", "u", "p\xA4", "sqlite"}, "Latin-1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fields[0] + " " + (c.fields.size() > 3 ? c.fields[3] : "(none)"));
    const std::string problem = DriverKeywordProblem(c.fields);
    if (c.problem.empty()) {
      EXPECT_EQ(problem, "");
    } else {
      EXPECT_TRUE(Contains(problem, c.problem)) << problem;
    }
  }
}

// What a user typing each of these reads: one line naming the fault, status 2, nothing connected.
TEST(DriverKeywordCheck, CalcAndBatchRefuseWithStatusTwo) {
  testing::InstallOdbcDrivers();
  testing::ScopedEnv root("REMUVAX_ROOT", testing::MakeTempDir("root"));
  const std::string sep = "\xC2\xA4";
  const std::vector<std::string> payslip = {"--situation", "101", "--period", "2606"};
  auto calc = [&](std::vector<std::string> connection) {
    connection.insert(connection.begin(), "calc");
    connection.insert(connection.end(), payslip.begin(), payslip.end());
    return connection;
  };
  struct Case {
    std::vector<std::string> args;
    std::string error;
  } cases[] = {
      {calc({"--base", "w.sqlite"}), "remuvax calc: no driver keyword: give --driver"},
      {calc({"--connexion", "w.sqlite"}), "remuvax calc: no driver keyword"},
      {calc({"--base", "w.sqlite", "--host", "db.example"}), "remuvax calc: no driver keyword"},
      {calc({"--base", "w.sqlite", "--driver", "sqlitee"}),
       "remuvax calc: unknown driver keyword 'sqlitee'"},
      {calc({"--connexion", "w.sqlite" + sep + "u" + sep + "p" + sep + "sqlitee"}),
       "remuvax calc: unknown driver keyword 'sqlitee'"},
      {calc({"--connexion", "w.sqlite\xA4u\xA4p\xA4sqlite"}),
       "remuvax calc: the connection text holds a Latin-1"},
      {{"batch", "--connexion", "w.sqlite"}, "remuvax batch: no driver keyword"},
      {{"batch", "--connexion", "w.sqlite" + sep + "u" + sep + "p" + sep + "Sqlitee"},
       "remuvax batch: unknown driver keyword 'Sqlitee'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    testing::HostOutput run = RunRemuvax(c.args);
    EXPECT_EQ(run.status, 2) << run.out << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err.rfind(c.error, 0), 0u) << run.err;
    EXPECT_FALSE(Contains(run.err, "Can't open lib")) << run.err;
  }
  // An accepted keyword, in any case, reaches the engine (which then finds no such file).
  testing::HostOutput run = RunRemuvax(calc(
      {"--connexion", "/nonexistent-folder/w.sqlite" + sep + "u" + sep + "p" + sep + "SQLite"}));
  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_TRUE(Contains(run.err, "(code -1000)")) << run.err;
}

// A driver the driver manager cannot load: the error names the template and the configuration
// file behind it, and points at the README.
TEST(DriverKeywordCheck, UnloadableDriverNamesItsTemplate) {
  testing::InstallOdbcDrivers();
  const std::string root = testing::MakeTempDir("root");
  testing::ScopedEnv root_env("REMUVAX_ROOT", root);
  const std::string sep = "\xC2\xA4";
  testing::HostOutput run =
      RunRemuvax({"calc", "--connexion", "paie" + sep + "u" + sep + "TopSecret" + sep + "oracle",
                  "--situation", "101", "--period", "2606"});
  EXPECT_EQ(run.status, 1);
  EXPECT_TRUE(Contains(run.err, "Can't open lib 'Microsoft ODBC for Oracle'")) << run.err;
  EXPECT_TRUE(Contains(
      run.err, "Modèle de connexion ORACLE par défaut (aucun fichier de configuration : " + root +
                   "/QIRDRAN/BIN32/QIRWWWSRV.INI n'existe pas) : DRIVER=Microsoft "
                   "ODBC for Oracle;SERVER=$BD;UID=$USERBD;PWD=****"))
      << run.err;
  EXPECT_TRUE(Contains(run.err, "Voir la section « ODBC drivers (MariaDB on Debian) » du README"));
  EXPECT_FALSE(Contains(run.err, "TopSecret"));
}

}  // namespace
}  // namespace remuvax
