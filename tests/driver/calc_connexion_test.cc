// The one-payslip driver on databases it cannot use: a server that accepts the connection and never
// answers (the configured connection time-out ends the wait with -1000), SQLite files that are
// garbled or cut short, another program's SQLite file and an empty one. The codes stay; the message
// says what the database answered.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "gtest/gtest.h"

#include "driver/calc.h"
#include "driver/codes_calc.h"
#include "fixtures/employer.h"
#include "fixtures/fixture.h"
#include "runtime/db/odbc.h"
#include "testing/db_support.h"
#include "testing/test_env.h"

namespace remuvax {
namespace {

// A listening socket on 127.0.0.1 that never accepts: the system completes the connection, and
// nothing ever answers on it.
class SilentServer {
 public:
  SilentServer() {
    fd_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    socklen_t length = sizeof address;
    if (bind(fd_, reinterpret_cast<sockaddr*>(&address), length) != 0 || listen(fd_, 8) != 0 ||
        getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
      ADD_FAILURE() << "no listening socket";
    }
    port_ = ntohs(address.sin_port);
  }
  ~SilentServer() { close(fd_); }
  SilentServer(const SilentServer&) = delete;
  SilentServer& operator=(const SilentServer&) = delete;
  int port() const { return port_; }

 private:
  int fd_ = -1;
  int port_ = 0;
};

TEST(CalcConnexionTest, SilentServerGivesMinus1000WithinTheTimeOut) {
  testing::InstallOdbcDrivers();
  const std::string root = testing::MakeTempDir("root");
  testing::ScopedEnv root_env("REMUVAX_ROOT", root);
  std::filesystem::create_directories(root + "/QIRDRAN/BIN32");
  std::ofstream(root + "/QIRDRAN/BIN32/QIRWWWSRV.INI") << "[qirpaie]\nTimeoutConnexion=1\n";
  SilentServer server;
  const std::string sep = "\xC2\xA4";
  Calc calc;
  calc.SetBaseDonnes("paie" + sep + "u" + sep + "p" + sep + "mysql" + sep + "127.0.0.1" + sep +
                     std::to_string(server.port()));
  calc.SetSitu(101);
  calc.SetPeriod(2606);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(calc.Calcul(false), -1000);
  const auto waited = std::chrono::steady_clock::now() - start;
  // Without a time-out the call never returns; the bound is loose for a loaded machine.
  EXPECT_LT(waited, std::chrono::seconds(20));
  const std::string message = calc.GetMessageErreur();
  EXPECT_TRUE(message.starts_with("Erreur de connexion à la base paie\r\n[")) << message;
  EXPECT_GT(message.size(), std::string("Erreur de connexion à la base paie\r\n[").size() + 10);
}

// A host holding ";" would be braced, and the MariaDB driver would then store the payslip on the
// local server: the connection is refused before anything is opened.
TEST(CalcConnexionTest, HostHoldingASeparatorGivesMinus1000) {
  testing::InstallOdbcDrivers();
  testing::ScopedEnv root("REMUVAX_ROOT", testing::MakeTempDir("root"));
  const std::string sep = "\xC2\xA4";
  Calc calc;
  calc.SetBaseDonnes("paie" + sep + "u" + sep + "p" + sep + "mysql" + sep + "db.example.invalid;x" +
                     sep + "3306");
  calc.SetSitu(101);
  calc.SetPeriod(2606);
  EXPECT_EQ(calc.Calcul(true), -1000);
  EXPECT_EQ(calc.GetMessageErreur(),
            "Erreur de connexion à la base paie\r\nConnexion refusée : le nom de l'hôte du serveur "
            "ne peut contenir ni « ; », ni « { », ni « } », ni caractère de contrôle");
}

// A copy of the employer's SQLite database, then spoilt by `spoil`.
std::string SpoiltDatabase(const std::string& name, void (*spoil)(const std::string& path)) {
  const std::string path = testing::MakeTempDir("sqlite") + "/" + name;
  Connection cnx;
  cnx.Open("DRIVER=SQLite3;DATABASE=" + path);
  for (const std::string& sql : fixtures::Fixture::Employer().Statements(SqlDialect::kSqlite)) {
    Command(&cnx, sql).Execute();
  }
  cnx.Close();
  spoil(path);
  return path;
}

TEST(CalcConnexionTest, SpoiltSqliteFilesSayWhatTheDatabaseFound) {
  testing::InstallOdbcDrivers();
  testing::ScopedEnv root("REMUVAX_ROOT", testing::MakeTempDir("root"));
  struct Case {
    const char* name;
    void (*spoil)(const std::string& path);
    const char* cause;
  } const cases[] = {
      {"garbled.db",
       [](const std::string& path) {
         std::ofstream(path, std::ios::binary | std::ios::trunc) << std::string(8192, 'x');
       },
       "file is not a database"},
      {"cut.db",
       [](const std::string& path) {
         std::filesystem::resize_file(path, std::filesystem::file_size(path) / 3);
       },
       "malformed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = SpoiltDatabase(c.name, c.spoil);
    Calc calc;
    calc.SetBaseDonnes(path + "\xC2\xA4u\xC2\xA4p\xC2\xA4sqlite");
    calc.SetSitu(fixtures::employer::kFullTimeCivilServant);
    calc.SetPeriod(fixtures::employer::kOpenPeriod);
    const int16_t code = calc.Calcul(false);
    EXPECT_LT(code, 0);
    const std::string message = calc.GetMessageErreur();
    EXPECT_NE(message.find("\r\n["), std::string::npos) << code << " " << message;
    EXPECT_NE(message.find(c.cause), std::string::npos) << code << " " << message;
  }
}

// Files that are not the engine's database: another program's tables, and an empty file. The
// connection refuses them before it sets anything (the journal mode stays the file's own), for a
// preview as for an update: each file stays as it was, byte for byte, with no journal beside it.
TEST(CalcConnexionTest, AForeignOrEmptySqliteFileIsRefusedAndLeftAsItWas) {
  testing::InstallOdbcDrivers();
  testing::ScopedEnv root("REMUVAX_ROOT", testing::MakeTempDir("root"));
  const std::string dir = testing::MakeTempDir("sqlite");
  const std::string autre = dir + "/autre.sqlite", vide = dir + "/vide.sqlite";
  {
    Connection cnx;
    cnx.Open("DRIVER=SQLite3;DATABASE=" + autre);
    Command(&cnx, "CREATE TABLE CLIENTS (ID INTEGER PRIMARY KEY, NOM TEXT)").Execute();
    Command(&cnx, "INSERT INTO CLIENTS VALUES (1, 'Dupont')").Execute();
    cnx.Close();
  }
  testing::WriteFile(vide, "");
  struct Case {
    std::string path, cause;
  } const cases[] = {
      {autre, "Le fichier " + autre +
                  " n'est pas une base de paie : aucune de ses tables n'est une table du moteur"},
      {vide, "Le fichier " + vide + " n'est pas une base de paie : il ne contient aucune table"},
  };
  for (const Case& c : cases) {
    const std::string avant = testing::ReadFile(c.path);
    for (const bool maj : {false, true}) {
      SCOPED_TRACE(c.path + (maj ? " with update" : " preview"));
      Calc calc;
      calc.SetBaseDonnes(c.path + "\xC2\xA4u\xC2\xA4p\xC2\xA4sqlite");
      calc.SetSitu(fixtures::employer::kFullTimeCivilServant);
      calc.SetPeriod(fixtures::employer::kOpenPeriod);
      EXPECT_EQ(calc.Calcul(maj), kCodeErreurConnexion);
      const std::string message = calc.GetMessageErreur();
      EXPECT_TRUE(message.starts_with("Erreur de connexion à la base " + c.path + "\r\n" + c.cause))
          << message;
      EXPECT_TRUE(testing::ReadFile(c.path) == avant) << "the file changed";
      EXPECT_FALSE(std::filesystem::exists(c.path + "-wal"));
      EXPECT_FALSE(std::filesystem::exists(c.path + "-journal"));
    }
  }
}

// A SQLite file another program holds locked (a write under way in its rollback journal, which
// readers wait for too) fails the payslip at the connection, with SQLite's answer, after one
// statement's wait: not after one wait per statement of the load, each failing in turn.
TEST(CalcConnexionTest, ALockedSqliteFileFailsTheConnectionWithItsCause) {
  testing::InstallOdbcDrivers();
  testing::ScopedEnv root("REMUVAX_ROOT", testing::MakeTempDir("root"));
  const std::string path = SpoiltDatabase("verrouille.db", [](const std::string&) {});
  Connection autre;
  autre.Open("DRIVER=SQLite3;DATABASE=" + path);
  Command(&autre, "PRAGMA journal_mode = DELETE").Query();
  Command(&autre, "BEGIN EXCLUSIVE").Execute();
  Calc calc;
  calc.SetBaseDonnes(path + "\xC2\xA4u\xC2\xA4p\xC2\xA4sqlite");
  calc.SetSitu(fixtures::employer::kFullTimeCivilServant);
  calc.SetPeriod(fixtures::employer::kOpenPeriod);
  EXPECT_EQ(calc.Calcul(false), kCodeErreurConnexion);
  EXPECT_NE(calc.GetMessageErreur().find("database is locked"), std::string::npos)
      << calc.GetMessageErreur();
  Command(&autre, "ROLLBACK").Execute();
}

// The connection text gives a host and a port to the mysql keyword only: with sqlite the fifth and
// sixth fields are ignored, unchecked (a host holding ";" and a port of 0 open the file as
// usual), and the connection keeps the host and port it had.
TEST(CalcConnexionTest, SqliteIgnoresTheHostAndPortOfTheConnectionText) {
  testing::InstallOdbcDrivers();
  testing::ScopedEnv root("REMUVAX_ROOT", testing::MakeTempDir("root"));
  const std::string path = SpoiltDatabase("paie.db", [](const std::string&) {});
  const std::string sep = "\xC2\xA4";
  Calc calc;
  calc.SetBaseDonnes(path + sep + "u" + sep + "p" + sep + "sqlite" + sep + "h;x" + sep + "0");
  calc.SetSitu(fixtures::employer::kFullTimeCivilServant);
  calc.SetPeriod(fixtures::employer::kOpenPeriod);
  EXPECT_EQ(calc.Calcul(false), 0) << calc.GetMessageErreur();
  int16_t lignes = 0;
  calc.GetNbLignesBulletin(lignes);
  EXPECT_GT(lignes, 0);
}

}  // namespace
}  // namespace remuvax
