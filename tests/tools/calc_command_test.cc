// The command-line host run as a process: its output, its error lines and its exit status.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "gtest/gtest.h"

#include "fixtures/employer.h"
#include "fixtures/fixture.h"
#include "runtime/db/odbc.h"
#include "testing/db_support.h"
#include "testing/test_env.h"
#include "tools/run_host.h"

namespace remuvax {
namespace {

using testing::DbKind;
using testing::MakeTempDir;
using testing::ReadFile;
namespace employer = fixtures::employer;

using HostRun = testing::HostOutput;
using testing::Environment;
using testing::RunHost;
using testing::StartHost;
using testing::WaitHost;

// One line ended by a new line, and nothing else.
bool IsOneLine(const std::string& text) {
  return !text.empty() && text.find('\n') == text.size() - 1;
}

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

TEST(CalcCommand, HelpOnEveryCommand) {
  struct Case {
    std::vector<std::string> args;
    std::string start;
  } cases[] = {
      {{"--help"}, "usage: remuvax <command>"},
      {{"calc", "--help"}, "usage: remuvax calc "},
      {{"calc", "-h"}, "usage: remuvax calc "},
      {{"version", "--help"}, "usage: remuvax version"},
      {{"batch", "--help"}, "usage: remuvax batch "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.back());
    HostRun run = RunHost(c.args);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out.rfind(c.start, 0), 0u) << run.out;
    EXPECT_EQ(run.err, "");
  }
  // Every exit status the commands give is listed in their help.
  const std::string calc = RunHost({"calc", "--help"}).out;
  for (const char* status :
       {"  0  computed", "  1  not computed", "  2  wrong usage",
        "  4  not computed, the database out of reach", "  6  computed with errors"}) {
    EXPECT_TRUE(Contains(calc, status)) << status << "\n" << calc;
  }
  const std::string batch = RunHost({"batch", "--help"}).out;
  for (const char* status : {"  0  finished", "  1  the batch failed", "  2  wrong arguments",
                             "  3  cancelled", "  4  left running, or out of reach",
                             "  5  finished, but a payslip", "  6  finished, but a payslip"}) {
    EXPECT_TRUE(Contains(batch, status)) << status << "\n" << batch;
  }
}

// Asking for the version names the log file and writes nothing to it.
TEST(CalcCommand, Version) {
  for (const char* command : {"version", "--version"}) {
    SCOPED_TRACE(command);
    const std::string temp = MakeTempDir("cli");
    HostRun run = RunHost({command}, temp);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out.rfind("Qir_Remuvax 4.2.0\nFichier log : ", 0), 0u) << run.out;
    EXPECT_TRUE(Contains(run.out, temp + "/Qir_Remuvax.log\n"));
    EXPECT_EQ(run.err, "");
    EXPECT_FALSE(std::filesystem::exists(temp + "/Qir_Remuvax.log"));
  }
}

// The log holds employee numbers: its owner's only, whatever the umask. A log folder that cannot
// be written is said once, and the command still does its work (here: says why it cannot connect).
TEST(CalcCommand, TheLogIsItsOwnersAndAnUnwritableFolderIsSaidOnce) {
  const std::vector<std::string> args = {
      "calc", "--situation", "101", "--period", "2606", "--sqlite", "/nonexistent-folder/paie.db"};
  const std::string temp = MakeTempDir("cli");
  HostRun written = RunHost(args, temp);
  EXPECT_EQ(written.status, 1);
  struct stat st {};
  ASSERT_EQ(stat((temp + "/Qir_Remuvax.log").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  const std::string folder = MakeTempDir("cli") + "/absent";
  HostRun run = RunHost(args, MakeTempDir("cli"), {{"TEMP", folder}});
  EXPECT_EQ(run.status, 1);
  const std::string said = "remuvax calc: the log is not written: cannot write " + folder +
                           "/Qir_Remuvax.log: No such file or directory (set TEMP to a folder of "
                           "your own)\n";
  EXPECT_EQ(run.err.rfind(said, 0), 0u) << run.err;
  EXPECT_EQ(run.err.find(said, 1), std::string::npos) << run.err;
  EXPECT_TRUE(Contains(run.err, "(code -1000)")) << run.err;
}

TEST(CalcCommand, FixtureToolHelp) {
  const std::filesystem::path cli = REMUVAX_CLI;
  const std::string fixture =
      (cli.parent_path().parent_path() / "fixtures" / "remuvax-fixture").string();
  for (const char* help : {"--help", "-h"}) {
    const std::string temp = MakeTempDir("cli");
    pid_t pid = fork();
    if (pid == 0) {
      int out = open((temp + "/stdout").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      int err = open((temp + "/stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      if (out < 0 || err < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0) _exit(126);
      execl(fixture.c_str(), fixture.c_str(), help, static_cast<char*>(nullptr));
      _exit(127);
    }
    HostRun run = WaitHost(pid, temp);
    EXPECT_EQ(run.status, 0) << help;
    EXPECT_EQ(run.out.rfind("usage: remuvax-fixture sql", 0), 0u) << run.out;
    EXPECT_EQ(run.err, "");
  }
}

TEST(CalcCommand, WrongUsageIsOneLineOnStderrAndStatusTwo) {
  const std::vector<std::string> db = {"--base", "paie.db", "--driver", "sqlite"};
  // Files an option may name but cannot use: a FIFO (opening it would wait for a writer), an
  // empty file, a text that is not a database. The last two stay as they were.
  const std::string dir = MakeTempDir("files");
  const std::string fifo = dir + "/tube", empty = dir + "/vide", text = dir + "/texte.db";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  testing::WriteFile(empty, "");
  testing::WriteFile(text, "pas une base\n");
  ASSERT_EQ(chmod(empty.c_str(), 0600), 0);
  auto with_db = [&](std::vector<std::string> args) {
    args.insert(args.begin() + 1, db.begin(), db.end());
    return args;
  };
  struct Case {
    std::vector<std::string> args;
    std::string error;
  } cases[] = {
      {{}, ""},
      {{"payslip"}, "remuvax: unknown command 'payslip'"},
      {{"version", "--short"}, "remuvax version: unknown option '--short'"},
      {{"calc", "--situation", "101", "--period", "2606"},
       "no database: give --base or --connexion"},
      {with_db({"calc", "--period", "2606"}), "--situation is required"},
      {with_db({"calc", "--situation", "101"}), "--period is required"},
      {with_db({"calc", "--situation", "1x", "--period", "2606"}),
       "--situation expects a whole number from -2147483648 to 2147483647, not '1x'"},
      {with_db({"calc", "--situation", "101", "--period", "40000"}),
       "--period expects a whole number from -32768 to 32767, not '40000'"},
      {with_db({"calc", "--situation", "101", "--period"}), "--period expects a value"},
      {with_db({"calc", "--situation", "101", "--period", "2606", "--update=yes"}),
       "--update takes no value"},
      {with_db({"calc", "--situation", "101", "--period", "2606", "--bonus"}),
       "unknown option '--bonus'"},
      {with_db({"calc", "--situation", "101", "--period", "2606", "--trace", "9"}),
       "--trace expects a level from 0 to 3, not '9'"},
      {with_db({"calc", "--situation", "101", "--period", "2606", "--trace=-1"}),
       "--trace expects a level from 0 to 3, not '-1'"},
      {with_db({"calc", "--situation", "101", "--period", "2606", "--port", "abc"}),
       "--port expects a number from 1 to 65535, not 'abc'"},
      {with_db({"batch", "--port", "70000"}),
       "--port expects a number from 1 to 65535, not '70000'"},
      {with_db({"batch", "--bonus"}),
       "remuvax batch: unknown argument '--bonus' (see remuvax batch --help)"},
      {with_db({"batch", "--password-file", fifo}),
       "--password-file " + fifo + ": not a plain file"},
      {with_db({"batch", "--password-file", empty}),
       "--password-file " + empty + ": the file is empty"},
      {{"batch", "--sqlite", empty}, empty + " is empty, not a SQLite database"},
      {{"calc", "--situation", "101", "--period", "2606", "--sqlite", text},
       text + " is not a SQLite database"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    std::vector<std::string> args = c.args;
    HostRun run = RunHost(args);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    if (c.error.empty()) {
      EXPECT_EQ(run.err.rfind("usage: remuvax <command>", 0), 0u) << run.err;
    } else {
      EXPECT_TRUE(IsOneLine(run.err)) << run.err;
      EXPECT_TRUE(Contains(run.err, c.error)) << run.err;
    }
  }
  EXPECT_EQ(ReadFile(empty), "");
  EXPECT_EQ(ReadFile(text), "pas une base\n");
}

// Another program's SQLite file: a preview and an update are refused at the connection (-1000,
// exit status 1), and the file stays as it was, byte for byte, its journal mode included.
TEST(CalcCommand, AnotherProgramsSqliteFileIsLeftAsItWas) {
  testing::InstallOdbcDrivers();
  testing::ScopedEnv root("REMUVAX_ROOT", MakeTempDir("root"));
  const std::string path = MakeTempDir("sqlite") + "/autre.sqlite";
  {
    Connection cnx;
    cnx.Open("DRIVER=SQLite3;DATABASE=" + path);
    Command(&cnx, "CREATE TABLE CLIENTS (ID INTEGER PRIMARY KEY, NOM TEXT)").Execute();
    cnx.Close();
  }
  const std::string before = ReadFile(path);
  for (const bool update : {false, true}) {
    SCOPED_TRACE(update);
    std::vector<std::string> args = {"calc", "--sqlite", path,  "--situation",
                                     "101",  "--period", "2606"};
    if (update) args.push_back("--update");
    HostRun run = RunHost(args);
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(IsOneLine(run.err)) << run.err;
    EXPECT_TRUE(Contains(run.err, "(code -1000): Erreur de connexion à la base " + path +
                                      " Le fichier " + path + " n'est pas une base de paie"))
        << run.err;
    EXPECT_TRUE(ReadFile(path) == before) << "the file changed";
    EXPECT_FALSE(std::filesystem::exists(path + "-wal"));
  }
}

// The host on a fresh database of the fixture employer, on SQLite and on MariaDB.
class CalcCommandTest : public testing::DbTest {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    LoadFixture(fixtures::Fixture::Employer());
  }

  // The connection options of the test database.
  std::vector<std::string> Connection() {
    if (IsSqlite()) return {"--base", database().name(), "--driver", "sqlite"};
    testing::MariaDbServer s;
    if (!testing::GetMariaDbServer(s)) return {};
    return {"--base", database().name(), "--driver", "mysql",      "--host",  s.host, "--port",
            s.port,   "--user",          s.user,     "--password", s.password};
  }

  std::vector<std::string> CalcArgs(int situation, int period, std::vector<std::string> more) {
    std::vector<std::string> args = {"calc", "--situation", std::to_string(situation), "--period",
                                     std::to_string(period)};
    std::vector<std::string> connection = Connection();
    args.insert(args.end(), connection.begin(), connection.end());
    args.insert(args.end(), more.begin(), more.end());
    return args;
  }

  HostRun Calc(int situation, int period, std::vector<std::string> more = {},
               const std::string& temp = MakeTempDir("cli")) {
    return RunHost(CalcArgs(situation, period, std::move(more)), temp);
  }
};

TEST_P(CalcCommandTest, ConnectionSettingsReachTheEngineWithoutThePassword) {
  const std::string temp = MakeTempDir("cli");
  // The options override the fields of the connection text.
  HostRun run = Calc(
      employer::kFullTimeCivilServant, employer::kOpenPeriod,
      {"--connexion", "ailleurs\xC2\xA4u\xC2\xA4TopSecret\xC2\xA4oracle", "--trace", "2"}, temp);
  std::string log = ReadFile(temp + "/Qir_Remuvax.log");
  EXPECT_TRUE(Contains(log, "SetBaseDonnes: " + std::string(IsSqlite() ? "sqlite" : "mysql") +
                                " @ " + database().name()))
      << log;
  EXPECT_FALSE(Contains(log, "TopSecret"));
  EXPECT_TRUE(Contains(log, "Changement de niveau trace : 2"));
  EXPECT_TRUE(Contains(run.out, "Situation 101, period 2606, preview (no update)\n")) << run.out;
}

TEST(CalcCommand, SqliteShorthand) {
  const std::string temp = MakeTempDir("cli");
  testing::ScopedEnv root("REMUVAX_ROOT", MakeTempDir("root"));
  RunHost({"calc", "--sqlite", "/srv/paie.db", "--situation", "101", "--period", "2606", "--trace",
           "2"},
          temp);
  EXPECT_TRUE(Contains(ReadFile(temp + "/Qir_Remuvax.log"),
                       "SetBaseDonnes: sqlite @ /srv/paie.db - localhost:3306 (rarazo/****)"));
}

TEST_P(CalcCommandTest, PrintsThePayslipAsATable) {
  HostRun run = Calc(employer::kFullTimeCivilServant, employer::kOpenPeriod);
  EXPECT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.out.rfind("Situation 101, period 2606, preview (no update)\nLine  Item", 0), 0u)
      << run.out;
  EXPECT_TRUE(std::regex_search(
      run.out, std::regex("\nLine +Item +Label +Base +Rate +Employee +Employer\n")))
      << run.out;
  EXPECT_TRUE(run.out.ends_with("Return code: 0\n")) << run.out;
}

TEST_P(CalcCommandTest, UpdateStoresThePayslip) {
  const std::string state_sql =
      "SELECT ETAT FROM QIRXETATPAIE WHERE IDSITU = 102 AND IDPERIODE = " +
      std::to_string(employer::kOpenPeriod);
  HostRun preview = Calc(employer::kPartTimeCivilServant, employer::kOpenPeriod);
  EXPECT_EQ(preview.status, 0) << preview.out << preview.err;
  EXPECT_TRUE(Query(state_sql).empty()) << "a preview writes nothing";

  HostRun run = Calc(employer::kPartTimeCivilServant, employer::kOpenPeriod, {"--update"});
  EXPECT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_EQ(run.out.rfind("Situation 102, period 2606, with update\n", 0), 0u) << run.out;
  RowSet state = Query(state_sql);
  ASSERT_EQ(state.row_count(), 1u);
  EXPECT_EQ(state.Get("ETAT").ToLong(), 2);
}

// Two hosts storing the same payslip at once, as two processes: both store it and end with pay
// state 2, and the payslip is there once.
TEST_P(CalcCommandTest, TwoUpdatesOfOneSituationAtOnceBothStoreIt) {
  const std::string cle = " WHERE IDSITU = 102 AND IDPERIODE = ";
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    const std::string temp[2] = {MakeTempDir("cli"), MakeTempDir("cli")};
    pid_t pids[2];
    for (int i = 0; i < 2; ++i) {
      pids[i] = StartHost(
          CalcArgs(employer::kPartTimeCivilServant, employer::kOpenPeriod, {"--update"}), temp[i]);
    }
    for (int i = 0; i < 2; ++i) {
      HostRun run = WaitHost(pids[i], temp[i]);
      EXPECT_EQ(run.status, 0) << run.out << run.err;
      EXPECT_TRUE(run.out.ends_with("Return code: 0\n")) << run.out;
    }
    const std::string periode = std::to_string(employer::kOpenPeriod);
    EXPECT_EQ(Query("SELECT ETAT FROM QIRXETATPAIE" + cle + periode).Get("ETAT").ToLong(), 2);
    for (const std::string& per : {periode, std::to_string(employer::kMonth0Period)}) {
      EXPECT_EQ(Query("SELECT COUNT(*) FROM QIRGPCUMUL" + cle + per).Get(size_t{0}).ToLong(), 1);
    }
  }
}

// Two hosts storing June and July of one situation at once, one given the SQLite file's path, the
// other a hard link to it: SQLite keeps its journal beside the name it is given, so that neither
// would read what the other stored. Both are refused before anything is stored, the file's names
// said. Given one name again, the file takes both months.
TEST_P(CalcCommandTest, AFileOfSeveralNamesIsNotStoredInto) {
  if (!IsSqlite()) GTEST_SKIP() << "a file's names";
  const std::string lien = MakeTempDir("lien") + "/paie.sqlite";
  std::filesystem::create_hard_link(database().name(), lien);
  const int periodes[2] = {employer::kOpenPeriod, employer::PeriodOfMonth(7)};
  const std::string temp[2] = {MakeTempDir("cli"), MakeTempDir("cli")};
  pid_t pids[2];
  for (int i = 0; i < 2; ++i) {
    std::vector<std::string> args =
        CalcArgs(employer::kFullTimeCivilServant, periodes[i], {"--update"});
    if (i == 1) *(std::find(args.begin(), args.end(), "--base") + 1) = lien;
    pids[i] = StartHost(args, temp[i]);
  }
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(periodes[i]);
    HostRun run = WaitHost(pids[i], temp[i]);
    EXPECT_EQ(run.status, 1) << run.out << run.err;
    EXPECT_TRUE(Contains(run.err, "a 2 noms (liens physiques)")) << run.err;
    EXPECT_TRUE(Contains(run.err, "rien n'est enregistré")) << run.err;
  }
  const std::string stocke = "SELECT COUNT(*) FROM QIRXETATPAIE WHERE IDSITU = " +
                             std::to_string(employer::kFullTimeCivilServant) +
                             " AND IDPERIODE IN (" + std::to_string(periodes[0]) + ", " +
                             std::to_string(periodes[1]) + ")";
  EXPECT_EQ(Query(stocke).Get(size_t{0}).ToLong(), 0);
  std::filesystem::remove(lien);
  for (int periode : periodes) {
    HostRun run = Calc(employer::kFullTimeCivilServant, periode, {"--update"});
    EXPECT_EQ(run.status, 0) << run.out << run.err;
  }
  EXPECT_EQ(Query(stocke).Get(size_t{0}).ToLong(), 2);
}

TEST_P(CalcCommandTest, StringsShowTheDelimitersOfThePayslipTexts) {
  HostRun run = Calc(employer::kFullTimeCivilServant, employer::kOpenPeriod, {"--strings"});
  EXPECT_EQ(run.status, 0) << run.out << run.err;
  // Totals of establishment 3 for June 2026; each field ends with "|".
  EXPECT_TRUE(Contains(run.out, "\nsCumulsAgent:\n3|2026|06|")) << run.out;
  EXPECT_TRUE(Contains(run.out, "|\nsAgents2:\n")) << run.out;
  EXPECT_FALSE(Contains(run.out, "\x01"));
  EXPECT_FALSE(Contains(run.out, "\x02"));
}

// A catalogue label typed with the delimiters of the texts: --strings still shows one record of 17
// fields per line, the amounts in their places, and the table keeps one row per line.
TEST_P(CalcCommandTest, DelimitersInALabelKeepEveryFieldInItsPlace) {
  Exec(
      "UPDATE QIRGPRUB SET LIBELLE = 'Traitement\x01"
      "9999.99\x02X\tY' WHERE CLERUB = '10'");
  HostRun strings = Calc(employer::kFullTimeCivilServant, employer::kOpenPeriod, {"--strings"});
  EXPECT_EQ(strings.status, 0) << strings.out << strings.err;
  const size_t debut = strings.out.find("sLignesBulletin:\n");
  const size_t fin = strings.out.find("sCumulsAgent:\n");
  ASSERT_TRUE(debut != std::string::npos && fin != std::string::npos) << strings.out;
  std::istringstream lignes(strings.out.substr(debut, fin - debut));
  std::string ligne;
  std::getline(lignes, ligne);
  int records = 0;
  while (std::getline(lignes, ligne)) {
    ++records;
    EXPECT_EQ(std::count(ligne.begin(), ligne.end(), '|'), 17) << ligne;
  }
  EXPECT_EQ(records, 24);
  // 582 points x 5,907.34 / 1,200 = 2,865.06 as base and amount, at rate 100.
  EXPECT_TRUE(
      Contains(strings.out, "\n1|10|Traitement 9999.99 X\tY IM:582 |2865.06|100.000|2865.06|"))
      << strings.out;

  HostRun table = Calc(employer::kFullTimeCivilServant, employer::kOpenPeriod);
  EXPECT_EQ(table.status, 0) << table.out << table.err;
  EXPECT_TRUE(
      std::regex_search(table.out, std::regex("\n   1  10    Traitement 9999.99 X Y IM:582 +"
                                              "2865.06  100.000   2865.06\n   2  16 ")))
      << table.out;
}

TEST_P(CalcCommandTest, NegativeCodesExitWithOneAndOneErrorLine) {
  struct Case {
    int situation, period;
    std::vector<std::string> more;
    int code;
    std::string error;  // the start of the engine's text
  } cases[] = {
      {employer::kFullTimeCivilServant, 2699, {}, -20, "Erreur au chargement de la période!"},
      {employer::kFullTimeCivilServant,
       employer::kLastPaidPeriod,
       {"--update"},
       -21,
       "La période de paie à calculer est fermée!"},
      {employer::kArchivedSituation, employer::kOpenPeriod, {}, -60, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    HostRun run = Calc(c.situation, c.period, c.more);
    const std::string code = std::to_string(c.code);
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(IsOneLine(run.err)) << run.err;
    EXPECT_EQ(run.err.rfind("remuvax calc: payslip not computed (code " + code + ")" +
                                (c.error.empty() ? "" : ": " + c.error),
                            0),
              0u)
        << run.err;
    EXPECT_TRUE(run.out.ends_with("Return code: " + code + "\n")) << run.out;
    EXPECT_FALSE(Contains(run.out, "Line  Item")) << "no table for a payslip not computed";
    // The error is printed once, on stderr.
    EXPECT_FALSE(Contains(run.out, "Error:")) << run.out;
    if (!c.error.empty()) {
      EXPECT_FALSE(Contains(run.out, c.error)) << run.out;
    }
  }
}

// A link at the log's name is never written through: the payslip is still computed, and the host
// says once why there is no log.
TEST_P(CalcCommandTest, ALinkAtTheLogsNameIsNotFollowed) {
  const std::string temp = MakeTempDir("cli");
  const std::string target = MakeTempDir("cible") + "/cible.txt";
  testing::WriteFile(target, "garde");
  std::filesystem::create_symlink(target, temp + "/Qir_Remuvax.log");
  HostRun run =
      Calc(employer::kFullTimeCivilServant, employer::kOpenPeriod, {"--trace", "3"}, temp);
  EXPECT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_TRUE(run.out.ends_with("Return code: 0\n")) << run.out;
  EXPECT_EQ(run.err, "remuvax calc: the log is not written: " + temp +
                         "/Qir_Remuvax.log is a symbolic link, which the log never follows (set "
                         "TEMP to a folder of your own)\n");
  EXPECT_EQ(ReadFile(target), "garde");
}

// The password out of sight of ps: from REMUVAX_PASSWORD, or from a file that only its owner may
// read; a file others may read is refused before anything is opened.
TEST_P(CalcCommandTest, PasswordFromTheEnvironmentOrAnOwnersOnlyFile) {
  std::vector<std::string> args =
      CalcArgs(employer::kFullTimeCivilServant, employer::kOpenPeriod, {});
  std::string password = "rarazo";
  if (auto it = std::find(args.begin(), args.end(), "--password"); it != args.end()) {
    password = it[1];
    args.erase(it, it + 2);
  }
  auto with = [&](std::vector<std::string> more) {
    std::vector<std::string> all = args;
    all.insert(all.end(), more.begin(), more.end());
    return all;
  };

  HostRun env = RunHost(args, MakeTempDir("cli"), {{"REMUVAX_PASSWORD", password}});
  EXPECT_EQ(env.status, 0) << env.out << env.err;

  const std::string file = MakeTempDir("secret") + "/mot-de-passe";
  testing::WriteFile(file, password + "\n");
  ASSERT_EQ(chmod(file.c_str(), 0600), 0);
  HostRun from_file = RunHost(with({"--password-file", file}));
  EXPECT_EQ(from_file.status, 0) << from_file.out << from_file.err;

  ASSERT_EQ(chmod(file.c_str(), 0640), 0);
  HostRun open_file = RunHost(with({"--password-file", file}));
  EXPECT_EQ(open_file.status, 2);
  EXPECT_EQ(open_file.out, "");
  EXPECT_EQ(open_file.err, "remuvax calc: --password-file " + file +
                               ": group or others may read or change it (mode 0640); make it its "
                               "owner's only: chmod 600 " +
                               file + " (see remuvax calc --help)\n");

  if (IsSqlite()) return;
  // The server checks what each way gave: a wrong variable is refused, and a password option
  // wins over the variable.
  HostRun wrong = RunHost(args, MakeTempDir("cli"), {{"REMUVAX_PASSWORD", "faux"}});
  EXPECT_EQ(wrong.status, 1) << wrong.out;
  EXPECT_TRUE(Contains(wrong.err, "(code -1000)")) << wrong.err;
  HostRun option =
      RunHost(with({"--password", password}), MakeTempDir("cli"), {{"REMUVAX_PASSWORD", "faux"}});
  EXPECT_EQ(option.status, 0) << option.out << option.err;
}

// Without the employee test a refused situation is computed, and stored with --update, a paid
// payslip replaced: the warning says why the test refuses it and which pay state was there.
TEST_P(CalcCommandTest, TestAgentSwitchComputesARefusedSituationAndSaysSo) {
  HostRun archived = Calc(employer::kArchivedSituation, employer::kOpenPeriod, {"--no-test-agent"});
  EXPECT_EQ(archived.status, 0) << archived.err;
  EXPECT_TRUE(Contains(archived.out, "Return code: 0\n")) << archived.out;
  EXPECT_EQ(archived.err,
            "remuvax calc: warning: --no-test-agent: the employee test refuses situation 100 "
            "(Agent non calculable : archivé); not stored\n");

  const std::string situ = std::to_string(employer::kFullTimeCivilServant);
  const std::string state = "SELECT ETAT FROM QIRXETATPAIE WHERE IDSITU = " + situ +
                            " AND IDPERIODE = " + std::to_string(employer::kOpenPeriod);
  Exec("INSERT INTO QIRXETATPAIE (IDPERIODE, IDSITU, ETAT) VALUES (" +
       std::to_string(employer::kOpenPeriod) + ", " + situ + ", 6)");
  HostRun paid =
      Calc(employer::kFullTimeCivilServant, employer::kOpenPeriod, {"--no-test-agent", "--update"});
  EXPECT_EQ(paid.status, 0) << paid.err;
  EXPECT_EQ(paid.err,
            "remuvax calc: warning: --no-test-agent: the employee test refuses situation " + situ +
                " (Agent non calculable : déjà mandaté); stored, replacing its payslip of pay "
                "state 6\n");
  EXPECT_EQ(Query(state).Get(size_t{0}).ToLong(), 2);

  // A situation the test accepts: no warning.
  HostRun plain = Calc(employer::kPartTimeCivilServant, employer::kOpenPeriod, {"--no-test-agent"});
  EXPECT_EQ(plain.status, 0);
  EXPECT_EQ(plain.err, "");
}

REMUVAX_DB_TEST_SUITE(CalcCommandTest);

TEST(CalcCommand, ConnectionFailure) {
  testing::InstallOdbcDrivers();
  testing::ScopedEnv root("REMUVAX_ROOT", MakeTempDir("root"));
  HostRun run = RunHost({"calc", "--situation", "101", "--period", "2606", "--base",
                         "/nonexistent-folder/paie.db", "--driver", "sqlite"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err,
            "remuvax calc: payslip not computed (code -1000): Erreur de connexion à la base "
            "/nonexistent-folder/paie.db Le fichier de la base SQLite n'existe pas : "
            "/nonexistent-folder/paie.db -- connection failed (database "
            "/nonexistent-folder/paie.db)\n");
  EXPECT_FALSE(std::filesystem::exists("/nonexistent-folder/paie.db"));
}

// A configuration file of the engine that is a FIFO (or anything but a plain file) is refused by
// name before anything opens it, as a password file is: opening a FIFO would wait for a writer for
// ever. A run that still waits after 20 s is stopped and fails the test.
TEST(CalcCommand, AConfigurationFileThatIsNotAPlainFileIsRefusedNeverWaitedFor) {
  testing::InstallOdbcDrivers();
  for (const char* relative :
       {"QIRDRAN/BIN32/QIRWWWSRV.INI", "etc/remuvax/registry.ini", "VIVERO2/BIN32/QIRWWWSRV.INI"}) {
    SCOPED_TRACE(relative);
    const std::string root = MakeTempDir("root");
    testing::ScopedEnv racine("REMUVAX_ROOT", root);
    const std::string path = root + "/" + relative;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
    const std::string temp = MakeTempDir("cli");
    const pid_t pid = StartHost({"calc", "--situation", "101", "--period", "2606", "--base",
                                 "/nonexistent-folder/paie.db", "--driver", "sqlite"},
                                temp);
    bool ended = false;
    for (int i = 0; i < 200 && !ended; ++i) {
      siginfo_t info{};
      // Looked at, not reaped: WaitHost reads its status.
      ended = waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
              info.si_pid == pid;
      if (!ended) usleep(100 * 1000);
    }
    if (!ended) kill(pid, SIGKILL);
    EXPECT_TRUE(ended) << "still waiting after 20 s";
    HostRun run = WaitHost(pid, temp);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, "remuvax calc: configuration file " + path +
                           ": not a plain file; replace it with a file, or remove it (see remuvax "
                           "calc --help)\n");
  }
}

// Time-outs of the configuration file that the engine does not take as given are named on stderr,
// with the value taken: one line each.
TEST(CalcCommand, OddTimeOutsAreNamed) {
  testing::InstallOdbcDrivers();
  const std::string root = MakeTempDir("root");
  testing::ScopedEnv racine("REMUVAX_ROOT", root);
  testing::WriteFile(root + "/QIRDRAN/BIN32/QIRWWWSRV.INI",
                     "[qirpaie]\nTimeoutConnexion=1.5\nTimeoutReponse=5\n");
  HostRun run = RunHost({"calc", "--situation", "101", "--period", "2606", "--base",
                         "/nonexistent-folder/paie.db", "--driver", "sqlite"});
  EXPECT_EQ(run.status, 1);
  EXPECT_TRUE(Contains(run.err,
                       "remuvax calc: warning: Réglage TimeoutConnexion = « 1.5 » (section qirpaie "
                       "de " +
                           root +
                           "/QIRDRAN/BIN32/QIRWWWSRV.INI) : pas un nombre entier de "
                           "secondes ; 15 s pris\n"))
      << run.err;
  EXPECT_TRUE(Contains(run.err, "remuvax calc: warning: Réglage TimeoutReponse = « 5 »"))
      << run.err;
  EXPECT_TRUE(Contains(run.err, " ; 42 s pris\n")) << run.err;
}

}  // namespace
}  // namespace remuvax
