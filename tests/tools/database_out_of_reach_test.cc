// `remuvax calc` and `remuvax batch` on a database they cannot open: a database out of reach for
// now (a server that refuses the connection, a SQLite file another program keeps locked) exits
// with 4, to be run again; what trying again will not mend (access denied, a folder the engine
// cannot write) with 1. Either way the line names where the engine tried and what to check, and
// nothing is written.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "gtest/gtest.h"

#include "driver/serveur_prive.h"
#include "fixtures/employer.h"
#include "fixtures/fixture.h"
#include "runtime/db/base_donnees.h"
#include "runtime/db/odbc.h"
#include "testing/db_support.h"
#include "testing/test_env.h"
#include "tools/run_host.h"

namespace remuvax {
namespace {

namespace fs = std::filesystem;
namespace employer = fixtures::employer;

class DatabaseOutOfReachTest : public testing::DbTest {
 protected:
  // The connection options of the test's database, with `port` or `password` in place of its own.
  std::vector<std::string> Options(const std::string& port = "", const std::string& password = "") {
    BaseDonnees b;
    database().Configure(b);
    if (IsSqlite()) return {"--sqlite", b.NomBase()};
    return {"--base", b.NomBase(),  "--driver",   "mysql",
            "--host", b.HostBase(), "--port",     port.empty() ? b.PortBase() : port,
            "--user", b.UserBase(), "--password", password.empty() ? b.MotPasseBase() : password};
  }
  // Nothing of the commands was written: the queued batch still waits, and no payslip of `period`
  // has its totals stored.
  void ExpectNothingWritten(const std::string& period) {
    EXPECT_EQ(
        Query("SELECT STATUT FROM QIRGPBATCH WHERE ID = " + std::to_string(employer::kQueuedBatch))
            .Get(size_t{0})
            .ToLong(),
        0);
    EXPECT_TRUE(Query("SELECT * FROM QIRGPCUMUL WHERE IDPERIODE = " + period).empty());
  }
};

TEST_P(DatabaseOutOfReachTest, ExitsWithFourOnlyWhenTryingAgainMayMendIt) {
  LoadFixture(fixtures::Fixture::Employer());
  const std::string file = database().name();
  const std::string folder = fs::path(file).parent_path().string();
  struct Case {
    const char* what;
    std::vector<std::string> connection;
    int status;
    std::string says;
    // Sets the failure up for the run (none: nothing to set up); what it returns puts things back.
    std::function<std::function<void()>()> set_up;
    std::optional<uid_t> as_user;
  };
  std::vector<Case> cases;
  if (IsSqlite()) {
    // A statement waits a tenth of a second for a locked file, not 15 s.
    testing::WriteFile(std::string(std::getenv("REMUVAX_ROOT")) + "/QIRDRAN/BIN32/QIRWWWSRV.INI",
                       "[qirpaie]\nDriverodbcSQLite=DRIVER=SQLite3;DATABASE=$BD;Timeout=100\n");
    cases.push_back({"locked", Options(), 4,
                     "the database is out of reach: another program or another engine holds the "
                     "SQLite file " +
                         file + " locked, past the wait; try again later",
                     [&] {
                       // Another program's write under way, in exclusive locking mode, which
                       // locks readers out too; it has the file to itself while it takes it.
                       db().Disconnect();
                       auto autre = std::shared_ptr<Connection>(
                           testing::OpenConnection(database()).release());
                       Command(autre.get(), "PRAGMA locking_mode = EXCLUSIVE").Query();
                       Command(autre.get(), "BEGIN EXCLUSIVE").Execute();
                       Command(autre.get(), "UPDATE QIRGPBATCH SET NOM = NOM").Execute();
                       return [this, autre]() mutable {
                         Command(autre.get(), "ROLLBACK").Execute();
                         autre.reset();
                         EXPECT_TRUE(db().Connect());
                       };
                     },
                     std::nullopt});
    // A folder the engine may read but not write (as root, the run gives up root's rights).
    const bool root = geteuid() == 0;
    cases.push_back({"read-only folder", Options(), 1,
                     "the engine cannot write the SQLite file " + file +
                         ", or create and write beside it, in the folder " + folder +
                         ", the files test.db-wal and test.db-shm that every connection needs",
                     [&, root] {
                       // The last connection closed takes the -wal and -shm files away with it.
                       db().Disconnect();
                       const auto odbc = fs::path(std::getenv("ODBCSYSINI"));
                       const fs::perms odbc_perms = fs::status(odbc).permissions();
                       fs::permissions(odbc, fs::perms::owner_all | fs::perms::group_read |
                                                 fs::perms::group_exec | fs::perms::others_read |
                                                 fs::perms::others_exec);
                       fs::permissions(folder, root ? fs::perms(0755) : fs::perms(0555));
                       return [=, this] {
                         fs::permissions(folder, fs::perms::owner_all);
                         fs::permissions(odbc, odbc_perms);
                         EXPECT_TRUE(db().Connect());
                       };
                     },
                     root ? std::optional<uid_t>(65534) : std::nullopt});
  } else {
    const std::string port = std::to_string(testing::ServeurPrive::PortLibre());
    cases.push_back({"closed port", Options(port), 4,
                     "the database is out of reach: the server at 127.0.0.1 port " + port +
                         " does not answer, refuses the connection or has no room for another "
                         "session; check that the server runs and that this machine reaches it, "
                         "then run the command again",
                     nullptr, std::nullopt});
    BaseDonnees b;
    database().Configure(b);
    cases.push_back({"access denied", Options("", "Wr0ng"), 1,
                     "the server at 127.0.0.1 port " + b.PortBase() + " refused user " +
                         b.UserBase() +
                         ": check the user and the password (--user; --password-file, "
                         "REMUVAX_PASSWORD or --password); a server that still has anonymous "
                         "accounts refuses a user of its own machine: see \"MariaDB accounts and "
                         "privileges\" in the README",
                     nullptr, std::nullopt});
  }
  const std::string period = std::to_string(employer::kOpenPeriod);
  const std::vector<std::string> commands[] = {
      {"calc", "--situation", std::to_string(employer::kFullTimeCivilServant), "--period", period,
       "--update"},
      {"batch"},
      {"batch", "--id", "1", "--resume"}};
  for (const Case& c : cases) {
    for (const std::vector<std::string>& command : commands) {
      SCOPED_TRACE(std::string(c.what) + ", " + command[0]);
      std::vector<std::string> args = command;
      args.insert(args.end(), c.connection.begin(), c.connection.end());
      const std::string temp = testing::MakeTempDir("cli");
      fs::permissions(temp, fs::perms::all);
      const std::function<void()> put_back = c.set_up ? c.set_up() : [] {};
      const testing::HostOutput run = testing::RunHost(args, temp, {}, c.as_user);
      put_back();
      EXPECT_EQ(run.status, c.status) << run.out << run.err;
      EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
      // The failure is the connection's: nothing was read, nothing written, the batch still
      // waits.
      EXPECT_NE(run.err.find(command[0] == "calc" ? "(code -1000)" : "(-1000)"), std::string::npos)
          << run.err;
      // A resume that could not reach the database says the batch is still to be resumed only
      // when trying again may pass.
      if (command.back() == "--resume") {
        EXPECT_EQ(run.err.find("left running, resume it with remuvax batch --id 1 --resume") !=
                      std::string::npos,
                  c.status == 4)
            << run.err;
      }
    }
  }
  ExpectNothingWritten(period);
}

// Another program's write transaction on the SQLite file (an import, a long update) shuts out only
// the engine's writes: the file is in write-ahead mode, so the engine opens it and reads it. A
// batch's claim and a payslip's store that wait for it past the wait are "try later" (4), with the
// database's answer, never another runner nor a failure; nothing is written, and once the other
// program is done the same commands pass.
TEST_P(DatabaseOutOfReachTest, AnotherProgramsWriteTransactionIsTryLater) {
  if (!IsSqlite()) return;
  LoadFixture(fixtures::Fixture::Employer());
  // A statement waits a tenth of a second for the locked file, not 15 s.
  testing::WriteFile(std::string(std::getenv("REMUVAX_ROOT")) + "/QIRDRAN/BIN32/QIRWWWSRV.INI",
                     "[qirpaie]\nDriverodbcSQLite=DRIVER=SQLite3;DATABASE=$BD;Timeout=100\n");
  const std::string period = std::to_string(employer::kOpenPeriod);
  const std::vector<std::string> calc = {
      "calc",     "--situation", std::to_string(employer::kFullTimeCivilServant),
      "--period", period,        "--update"};
  struct Case {
    std::vector<std::string> command;
    std::string says;
  };
  const Case cases[] = {
      {{"batch"},
       "Batch 2 \"Paie de juin 2026\": not started: another program is writing the database (or "
       "a runner is storing): try again later; the batch is still waiting (STATUT 0) (-51)\n"},
      {calc, "(code -27)"},
  };
  std::unique_ptr<Connection> autre = testing::OpenConnection(database());
  Command(autre.get(), "BEGIN IMMEDIATE").Execute();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command[0]);
    std::vector<std::string> args = c.command;
    for (const std::string& o : Options()) args.push_back(o);
    const std::string temp = testing::MakeTempDir("cli");
    const testing::HostOutput run = testing::RunHost(args, temp);
    EXPECT_EQ(run.status, 4) << run.out << run.err;
    EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("another program is writing the database (or a runner is storing): "
                           "try again later"),
              std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find("database is locked"), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("another runner"), std::string::npos) << run.err;
  }
  Command(autre.get(), "ROLLBACK").Execute();
  autre.reset();
  ExpectNothingWritten(period);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command[0] + " once the other program is done");
    std::vector<std::string> args = c.command;
    for (const std::string& o : Options()) args.push_back(o);
    const testing::HostOutput run = testing::RunHost(args, testing::MakeTempDir("cli"));
    EXPECT_EQ(run.status, 0) << run.out << run.err;
  }
}

// A SQLite file this user may not write, in a folder it may write. A preview computes, and leaves
// nothing beside the file that this user could not write later; an update stops before anything is
// made beside the file, with the remedy, which then mends it as written. Files already beside it
// that this user may not write (a run of an earlier version made them read-only) are each named,
// and giving them to the user mends it.
TEST_P(DatabaseOutOfReachTest, AFileTheUserCannotWriteIsToldBeforeAnythingIsMadeBesideIt) {
  if (!IsSqlite()) GTEST_SKIP() << "a file and its folder";
  LoadFixture(fixtures::Fixture::Employer());
  const std::string file = database().name();
  const std::string folder = fs::path(file).parent_path().string();
  // As root, the runs give up root's rights, which ignore file modes.
  const bool root = geteuid() == 0;
  const std::optional<uid_t> as_user = root ? std::optional<uid_t>(65534) : std::nullopt;
  const uid_t user = as_user.value_or(geteuid());
  // The last connection closed takes the -wal and -shm files away with it.
  db().Disconnect();
  for (const char* beside : {"-wal", "-shm"}) ASSERT_FALSE(fs::exists(file + beside));
  const auto odbc = fs::path(std::getenv("ODBCSYSINI"));
  const fs::perms odbc_perms = fs::status(odbc).permissions();
  fs::permissions(odbc, fs::perms(0755));
  fs::permissions(folder, fs::perms::all);
  fs::permissions(file, fs::perms(0444));
  // The user may write what it owns and its mode lets the owner write.
  auto writable = [&](const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && st.st_uid == user && (st.st_mode & S_IWUSR) != 0;
  };
  auto give = [&](const std::string& path) {
    if (root) {
      ASSERT_EQ(::chown(path.c_str(), user, user), 0) << path;
    }
    fs::permissions(path, fs::perms(0644));
  };
  auto run_as_user = [&](std::vector<std::string> args) {
    for (const std::string& option : Options()) args.push_back(option);
    const std::string temp = testing::MakeTempDir("cli");
    fs::permissions(temp, fs::perms::all);
    return testing::RunHost(args, temp, {}, as_user);
  };
  auto calc = [&](bool update) {
    std::vector<std::string> args = {"calc", "--situation",
                                     std::to_string(employer::kFullTimeCivilServant), "--period",
                                     std::to_string(employer::kOpenPeriod)};
    if (update) args.push_back("--update");
    return run_as_user(args);
  };
  const std::string refused =
      "(code -1000): La base SQLite " + file + " ne peut pas être écrite par cet utilisateur (";
  const std::string remedy = "let the user that runs the engine write the file and its folder";

  testing::HostOutput run = calc(false);
  EXPECT_EQ(run.status, 0) << run.out << run.err;
  // Its first read made them, with the file's permissions.
  for (const char* beside : {"-wal", "-shm"}) EXPECT_TRUE(writable(file + beside)) << beside;
  EXPECT_FALSE(fs::exists(file + ".verrous"));

  run = calc(true);
  EXPECT_EQ(run.status, 1) << run.out << run.err;
  EXPECT_NE(run.err.find(refused + "le fichier " + file + " lui-même) : rien n'est enregistré"),
            std::string::npos)
      << run.err;
  EXPECT_NE(run.err.find(remedy), std::string::npos) << run.err;
  EXPECT_EQ(run.err.find("already beside"), std::string::npos) << run.err;
  EXPECT_FALSE(fs::exists(file + ".verrous"));
  // A batch writes from its claim on.
  run = run_as_user({"batch"});
  EXPECT_EQ(run.status, 1) << run.out << run.err;
  EXPECT_NE(run.err.find("La base SQLite " + file + " ne peut pas être écrite"), std::string::npos)
      << run.err;
  EXPECT_NE(run.err.find(remedy), std::string::npos) << run.err;
  EXPECT_FALSE(fs::exists(file + ".verrous"));

  // Left read-only by an earlier run: the -shm file, and the lock file of an earlier version, which
  // nothing uses any more.
  fs::permissions(file + "-shm", fs::perms(0444));
  testing::WriteFile(file + ".verrous", "");
  fs::permissions(file + ".verrous", fs::perms(0444));
  give(file);
  run = calc(true);
  EXPECT_EQ(run.status, 1) << run.out << run.err;
  EXPECT_NE(run.err.find(refused + "les fichiers déjà à côté d'elle " + file +
                         "-shm) : rien n'est enregistré"),
            std::string::npos)
      << run.err;
  EXPECT_NE(run.err.find(remedy + ", and the files already beside the file that it cannot write: " +
                         file + "-shm"),
            std::string::npos)
      << run.err;
  EXPECT_EQ(run.err.find(".verrous"), std::string::npos) << run.err;

  give(file + "-shm");
  run = calc(true);
  EXPECT_EQ(run.status, 0) << run.out << run.err;
  fs::remove(file + ".verrous");

  // The last connection that could write took the -wal and -shm files away: a folder the user may
  // not write could not take them again.
  ASSERT_FALSE(fs::exists(file + "-wal"));
  fs::permissions(folder, root ? fs::perms(0755) : fs::perms(0555));
  run = calc(true);
  EXPECT_EQ(run.status, 1) << run.out << run.err;
  EXPECT_NE(run.err.find(refused + "son dossier " + folder + ", où se créeraient " + file +
                         "-wal, " + file + "-shm) : rien n'est enregistré"),
            std::string::npos)
      << run.err;

  fs::permissions(folder, fs::perms::owner_all);
  fs::permissions(odbc, odbc_perms);
  ASSERT_TRUE(db().Connect());
  EXPECT_EQ(Query("SELECT COUNT(*) FROM QIRGPCUMUL WHERE IDSITU = " +
                  std::to_string(employer::kFullTimeCivilServant) +
                  " AND IDPERIODE = " + std::to_string(employer::kOpenPeriod))
                .Get(size_t{0})
                .ToLong(),
            1);
}

// A SQLite file this user may not read: every command names the permission, a preview's at the
// connection, an update's and a batch's at their check of the writes; exit status 1, nothing
// written.
TEST_P(DatabaseOutOfReachTest, AFileTheUserCannotReadIsNamedByEveryCommand) {
  if (!IsSqlite()) GTEST_SKIP() << "a file's rights";
  LoadFixture(fixtures::Fixture::Employer());
  const std::string file = database().name();
  const std::string folder = fs::path(file).parent_path().string();
  // As root, the runs give up root's rights, which ignore file modes.
  const bool root = geteuid() == 0;
  const std::optional<uid_t> as_user = root ? std::optional<uid_t>(65534) : std::nullopt;
  db().Disconnect();
  const auto odbc = fs::path(std::getenv("ODBCSYSINI"));
  const fs::perms odbc_perms = fs::status(odbc).permissions();
  fs::permissions(odbc, fs::perms(0755));
  fs::permissions(folder, fs::perms::all);
  // Root's own file, of its owner only; a user's own file that it may only write.
  fs::permissions(file, root ? fs::perms(0600) : fs::perms(0200));
  const std::string period = std::to_string(employer::kOpenPeriod);
  const std::vector<std::string> calc = {
      "calc", "--situation", std::to_string(employer::kFullTimeCivilServant), "--period", period};
  std::vector<std::string> update = calc;
  update.push_back("--update");
  struct Case {
    std::vector<std::string> command;
    std::vector<std::string> says;
  } cases[] = {
      {calc,
       {"(code -1000): Erreur de connexion à la base " + file + " La base SQLite " + file +
            " ne peut pas être lue par cet utilisateur (Permission denied) : rien n'est lu ni "
            "écrit",
        "-- this user cannot read the SQLite file: let the user that runs the engine read it"}},
      {update, {"La base SQLite " + file + " ne peut pas être écrite par cet utilisateur"}},
      {{"batch"},
       {"Batch: storing refused: this user cannot write the SQLite file (-1000)\n  La base "
        "SQLite " +
        file + " ne peut pas être écrite par cet utilisateur"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command.back());
    std::vector<std::string> args = c.command;
    for (const std::string& o : Options()) args.push_back(o);
    const std::string temp = testing::MakeTempDir("cli");
    fs::permissions(temp, fs::perms::all);
    const testing::HostOutput run = testing::RunHost(args, temp, {}, as_user);
    EXPECT_EQ(run.status, 1) << run.out << run.err;
    for (const std::string& part : c.says) {
      EXPECT_NE(run.err.find(part), std::string::npos) << part << "\n" << run.err;
    }
    EXPECT_EQ(run.err.find("connect failed"), std::string::npos) << run.err;
  }
  fs::permissions(file, fs::perms(0644));
  fs::permissions(folder, fs::perms::owner_all);
  fs::permissions(odbc, odbc_perms);
  ASSERT_TRUE(db().Connect());
  ExpectNothingWritten(period);
}

REMUVAX_DB_TEST_SUITE(DatabaseOutOfReachTest);

}  // namespace
}  // namespace remuvax
