#include "runtime/db/base_donnees.h"

#include <sys/mount.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "gtest/gtest.h"

#include "runtime/db/fichier_sqlite.h"
#include "runtime/db/odbc.h"
#include "runtime/db/schema.h"
#include "runtime/db/sql.h"
#include "runtime/log.h"
#include "runtime/text.h"
#include "testing/db_support.h"
#include "testing/test_env.h"

namespace remuvax {
namespace {

using testing::DbTest;
using testing::ReadFile;
using testing::ScopedEnv;

size_t CountOf(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// A private log and configuration root for tests that need no database.
class BaseDonneesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::InstallOdbcDrivers();
    root_ = testing::MakeTempDir("root");
    root_env_ = std::make_unique<ScopedEnv>("REMUVAX_ROOT", root_);
    log_ = testing::MakeTempDir("log") + "/test.log";
    InitLog(log_);
  }
  void WriteDriversIni(const std::string& body) {
    std::filesystem::create_directories(root_ + "/QIRDRAN/BIN32");
    std::ofstream(root_ + "/QIRDRAN/BIN32/QIRWWWSRV.INI") << "[qirpaie]\n" << body;
  }
  std::string Log() const { return ReadFile(log_); }

  std::string root_;
  std::string log_;
  std::unique_ptr<ScopedEnv> root_env_;
};

TEST_F(BaseDonneesTest, DriverKeywordAndCredentialsSetTheBrand) {
  struct Case {
    const char* driver;
    int16_t brand;
    bool known;
    const char* label;
  } cases[] = {
      {"MySQL", 10, true, "MySQL"},    {"ORACLE", 28, true, "ORACLE"},
      {"SqlBase", 1, true, "SQLBase"}, {"sqlite", 40, true, "SQLite"},
      {"odbc", 1, false, "SQLBase"},   {"", 1, false, "SQLBase"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.driver);
    BaseDonnees db;
    db.DriverBase(c.driver);
    EXPECT_EQ(db.dbpbrand(), c.brand);
    EXPECT_EQ(db.DriverConnu(), c.known);
    EXPECT_EQ(db.GetLibType(), c.label);
  }
  BaseDonnees db;
  db.DriverBase("oracle");
  db.UserBase("RaRaZo");
  db.MotPasseBase("rarazo");
  EXPECT_EQ(db.dbpbrand(), 1);
}

TEST_F(BaseDonneesTest, CanConnectNeedsNameUserAndPassword) {
  BaseDonnees db;
  EXPECT_FALSE(db.CanConnect());
  db.DriverBase("sqlite");
  db.NomBase("x.db");
  EXPECT_TRUE(db.CanConnect());
  db.MotPasseBase("");
  EXPECT_FALSE(db.CanConnect());
}

TEST_F(BaseDonneesTest, SqlIniSettlesTheBrandOfAnUnknownDriver) {
  const std::string a = testing::MakeTempDir("patha"), b = testing::MakeTempDir("pathb");
  ScopedEnv path("PATH", a + ":" + b);
  struct Case {
    const char* ini;  // nullptr: no SQL.INI anywhere
    int16_t brand;
    const char* name;
  } cases[] = {
      {nullptr, 28, "paie"},
      {"[win32client.ws32]\r\ndbname=AUTRE,x\r\n[oragtwy]\r\nremotedbname=PAIE,@ORA1 \r\n", 28,
       "ORA1"},
      {"[win32client.ws32]\r\nremotedbname=PAIE,@ORA1\r\n", 1, "paie"},
      {"[oragtwy]\r\ndbname=PAIE,X\r\n", 1, "paie"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ini == nullptr ? "none" : c.ini);
    std::filesystem::remove(b + "/SQL.INI");
    // The last folder of PATH counts too.
    if (c.ini != nullptr) std::ofstream(b + "/SQL.INI") << c.ini;
    BaseDonnees db;
    db.NomBase("paie");
    EXPECT_EQ(db.dbpbrand(), c.brand);
    EXPECT_EQ(db.NomBase(), c.name);
    EXPECT_EQ(db.SqlIni(), c.ini == nullptr ? "" : b + "/SQL.INI");
  }
  // A known driver keyword never looks for the file.
  BaseDonnees db;
  db.DriverBase("mysql");
  db.NomBase("paie");
  EXPECT_EQ(db.SqlIni(), "");
  EXPECT_EQ(db.dbpbrand(), 10);
}

TEST_F(BaseDonneesTest, DefaultTemplatesAndPlaceholders) {
  struct Case {
    const char* driver;
    const char* expected;
  } cases[] = {
      {"mysql",
       "DRIVER=MySQL ODBC 5.1 Driver;SERVER=h;PORT=3306;DATABASE=paie;UID=u;PASSWORD=p;"
       "OPTION=18475;STMT=;"},
      {"oracle", "DRIVER=Microsoft ODBC for Oracle;SERVER=paie;UID=u;PWD=p"},
      {"sqlbase", "DRIVER=Centura SQLBase 3.6 32-bit Driver -NT & Win95;DATABASE=paie;UID=u;PWD=p"},
      {"sqlite", "DRIVER=SQLite3;DATABASE=paie;NoCreat=1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.driver);
    BaseDonnees db;
    db.DriverBase(c.driver);
    db.UserBase("u");
    db.MotPasseBase("p");
    db.HostBase("h");
    db.NomBase("paie");
    EXPECT_EQ(db.BuildConnectionString(), c.expected);
  }
}

TEST_F(BaseDonneesTest, ValuesWithSeparatorsAreBracedAndPasswordsMasked) {
  BaseDonnees db;
  db.DriverBase("mysql");
  db.UserBase("u;x");
  db.MotPasseBase("a;b}c");
  db.HostBase("h");
  db.NomBase("paie");
  EXPECT_EQ(db.BuildConnectionString(),
            "DRIVER=MySQL ODBC 5.1 Driver;SERVER=h;PORT=3306;DATABASE=paie;UID={u;x};"
            "PASSWORD={a;b}}c};OPTION=18475;STMT=;");
  EXPECT_EQ(db.BuildMaskedConnectionString(),
            "DRIVER=MySQL ODBC 5.1 Driver;SERVER=h;PORT=3306;DATABASE=paie;UID={u;x};"
            "PASSWORD=****;OPTION=18475;STMT=;");
}

// The waits the engine adds to what it opens, unless the template sets them: the connection
// time-out of the configuration and the wait for each answer on MySQL, the lock wait on SQLite.
// A time-out's text that is not a whole number takes the default (15 s, 60 s), a whole number out
// of 1 to 3600 the nearest bound, and a wait for each answer below the engine's longest statement
// (40 s) is raised above it (42 s): each such value is named, in the log and to the host, once.
TEST_F(BaseDonneesTest, OpeningStringCarriesTheWaits) {
  struct Case {
    const char* ini;  // the TimeoutConnexion or TimeoutReponse line, or a template
    const char* driver;
    const char* ends_with;
    const char* named;  // the end of the warning naming the value, "" when none
  } cases[] = {
      {"", "mysql", "PWD=****;CONN_TIMEOUT=15;READ_TIMEOUT=60;WRITE_TIMEOUT=60", ""},
      {"TimeoutConnexion=2\n", "mysql", "PWD=****;CONN_TIMEOUT=2;READ_TIMEOUT=60;WRITE_TIMEOUT=60",
       ""},
      {"TimeoutConnexion = 40 \n", "mysql",
       "PWD=****;CONN_TIMEOUT=40;READ_TIMEOUT=60;WRITE_TIMEOUT=60", ""},
      {"TimeoutConnexion=0\n", "mysql", "PWD=****;CONN_TIMEOUT=1;READ_TIMEOUT=60;WRITE_TIMEOUT=60",
       "TimeoutConnexion = « 0 »|hors de 1 à 3600 s ; 1 s pris"},
      {"TimeoutConnexion=-5\n", "mysql", "PWD=****;CONN_TIMEOUT=1;READ_TIMEOUT=60;WRITE_TIMEOUT=60",
       "TimeoutConnexion = « -5 »|hors de 1 à 3600 s ; 1 s pris"},
      {"TimeoutConnexion=abc\n", "mysql",
       "PWD=****;CONN_TIMEOUT=15;READ_TIMEOUT=60;WRITE_TIMEOUT=60",
       "TimeoutConnexion = « abc »|pas un nombre entier de secondes ; 15 s pris"},
      {"TimeoutConnexion=1.5\n", "mysql",
       "PWD=****;CONN_TIMEOUT=15;READ_TIMEOUT=60;WRITE_TIMEOUT=60",
       "TimeoutConnexion = « 1.5 »|pas un nombre entier de secondes ; 15 s pris"},
      {"TimeoutConnexion=9999\n", "mysql",
       "PWD=****;CONN_TIMEOUT=3600;READ_TIMEOUT=60;WRITE_TIMEOUT=60",
       "TimeoutConnexion = « 9999 »|hors de 1 à 3600 s ; 3600 s pris"},
      // The answers' wait, from the file or the template.
      {"TimeoutReponse=45\n", "mysql", "PWD=****;CONN_TIMEOUT=15;READ_TIMEOUT=45;WRITE_TIMEOUT=45",
       ""},
      {"TimeoutReponse=5\n", "mysql", "PWD=****;CONN_TIMEOUT=15;READ_TIMEOUT=42;WRITE_TIMEOUT=42",
       "TimeoutReponse = « 5 »|en dessous de l'attente la plus longue que le moteur fait exprès "
       "(40 s"},
      {"TimeoutReponse=0\n", "mysql", "PWD=****;CONN_TIMEOUT=15;READ_TIMEOUT=42;WRITE_TIMEOUT=42",
       "TimeoutReponse = « 0 »|hors de 1 à 3600 s, et en dessous"},
      {"TimeoutReponse=3601\n", "mysql",
       "PWD=****;CONN_TIMEOUT=15;READ_TIMEOUT=3600;WRITE_TIMEOUT=3600",
       "TimeoutReponse = « 3601 »|hors de 1 à 3600 s ; 3600 s pris"},
      {"TimeoutReponse=abc\n", "mysql", "PWD=****;CONN_TIMEOUT=15;READ_TIMEOUT=60;WRITE_TIMEOUT=60",
       "TimeoutReponse = « abc »|pas un nombre entier de secondes ; 60 s pris"},
      {"DriverodbcMySQL=DRIVER=NoSuchDriver;DATABASE=$BD;conn_timeout=9;Read_Timeout=120\n",
       "mysql", "DATABASE=paie;conn_timeout=9;Read_Timeout=120;WRITE_TIMEOUT=60", ""},
      {"TimeoutConnexion=2\n", "sqlite", "DATABASE=paie;NoCreat=1;Timeout=7500", ""},
      {"DriverodbcSQLite=DRIVER=NoSuchDriver;DATABASE=$BD;TIMEOUT=100\n", "sqlite",
       "DATABASE=paie;TIMEOUT=100", ""},
      {"", "oracle", "SERVER=paie;UID=u;PWD=****", ""},
  };
  PrendAvertissementsReglages();
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.driver) + " " + c.ini);
    // The case's line comes first: the first of two equal keys is the one read.
    WriteDriversIni(
        c.ini + std::string("DriverodbcMySQL=DRIVER=NoSuchDriver;SERVER=$HOST;DATABASE=$BD;") +
        "PWD=$PWDBD\n" + "DriverodbcSQLite=DRIVER=NoSuchDriver;DATABASE=$BD;NoCreat=1\n" +
        "Driverodbc=DRIVER=NoSuchDriver;SERVER=$BD;UID=$USERBD;PWD=$PWDBD\n");
    SetNiveauTrace(2);
    BaseDonnees db;
    db.DriverBase(c.driver);
    db.UserBase("u");
    db.MotPasseBase("secret");
    db.HostBase("h");
    db.NomBase("paie");
    EXPECT_FALSE(db.Connect());  // no such driver, or no such file: the string is in the log
    const std::string log = Log();
    const size_t line = log.rfind("Cnx Bd : ");
    ASSERT_NE(line, std::string::npos) << log;
    const std::string shown = log.substr(line, log.find("\r\n", line) - line);
    EXPECT_TRUE(shown.ends_with(c.ends_with)) << shown;
    EXPECT_EQ(shown.find("secret"), std::string::npos);
    // Named once, by the first connection that reads it.
    const std::vector<std::string> named = PrendAvertissementsReglages();
    EXPECT_FALSE(db.Connect());
    EXPECT_EQ(PrendAvertissementsReglages(), std::vector<std::string>());
    if (*c.named == '\0') {
      EXPECT_EQ(named, std::vector<std::string>());
      continue;
    }
    ASSERT_EQ(named.size(), 1u);
    const std::string attendu = c.named;
    const size_t barre = attendu.find('|');
    for (const std::string& part : {attendu.substr(0, barre), attendu.substr(barre + 1)}) {
      EXPECT_NE(named[0].find(part), std::string::npos) << named[0];
      EXPECT_NE(log.find(part), std::string::npos) << log;
    }
  }
}

// The SQLite driver takes no braces: a path holding ";", "{" or "}" is opened through a "file:"
// URI, and names that very file.
TEST_F(BaseDonneesTest, SqlitePathsWithSeparatorsOpen) {
  const std::string dir = testing::MakeTempDir("sqlite");
  for (const std::string name : {"a;b.db", "c{d}e.db", "f}; g{.db", "h%20i.db"}) {
    SCOPED_TRACE(name);
    const std::string path = dir + "/" + name;
    std::ofstream(path).flush();
    BaseDonnees db;
    db.DriverBase("sqlite");
    db.NomBase(path);
    ASSERT_TRUE(db.Connect()) << Log();
    EXPECT_GE(ExecuteRequete(db, "CREATE TABLE T (A INTEGER)", "", false, false), 0);
    EXPECT_EQ(ExecuteRequete(db, "INSERT INTO T VALUES (7)", "", false, false), 1);
    db.Disconnect();
    BaseDonnees again;
    again.DriverBase("sqlite");
    again.NomBase(path);
    ASSERT_TRUE(again.Connect());
    EXPECT_EQ(SqlCount(again, "T", "A = 7", ""), 1);
    again.Disconnect();
    EXPECT_GT(std::filesystem::file_size(path), 0u);
  }
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), 4);
  BaseDonnees db;
  db.DriverBase("sqlite");
  db.NomBase(dir + "/a;b.db");
  EXPECT_EQ(db.BuildConnectionString(),
            "DRIVER=SQLite3;DATABASE=file:" + dir + "/a%3Bb.db;NoCreat=1");

  // A "file:" URI given as the name, its path holding them: only they are escaped, the URI's own
  // escapes and options kept.
  const std::string uris = testing::MakeTempDir("sqlite");
  struct Uri {
    std::string uri;
    std::string path;
    std::string value;  // as the connection string gives it
  } cas[] = {
      {"file:" + uris + "/j;k.db", uris + "/j;k.db", "file:" + uris + "/j%3Bk.db"},
      {"file://" + uris + "/l{m}%20n.db?cache=private", uris + "/l{m} n.db",
       "file://" + uris + "/l%7Bm%7D%20n.db?cache=private"},
  };
  for (const Uri& u : cas) {
    SCOPED_TRACE(u.uri);
    std::ofstream(u.path).flush();
    BaseDonnees base;
    base.DriverBase("sqlite");
    base.NomBase(u.uri);
    EXPECT_EQ(base.BuildConnectionString(), "DRIVER=SQLite3;DATABASE=" + u.value + ";NoCreat=1");
    ASSERT_TRUE(base.Connect()) << base.ErreurBase() << Log();
    EXPECT_GE(ExecuteRequete(base, "CREATE TABLE T (A INTEGER)", "", false, false), 0);
    base.Disconnect();
    EXPECT_GT(std::filesystem::file_size(u.path), 0u);
  }
}

// A missing SQLite file is never created: the connection fails and says the file does not exist,
// with the default template and with one that lacks the driver's no-create option.
TEST_F(BaseDonneesTest, MissingSqliteFileIsNotCreated) {
  const std::string path = testing::MakeTempDir("sqlite") + "/missing.db";
  for (const char* ini : {"", "DriverodbcSQLite=DRIVER=SQLite3;DATABASE=$BD\n"}) {
    SCOPED_TRACE(ini);
    WriteDriversIni(ini);
    BaseDonnees db;
    db.DriverBase("sqlite");
    db.NomBase(path);
    EXPECT_FALSE(db.Connect());
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_EQ(db.ErreurBase(), "Le fichier de la base SQLite n'existe pas : " + path);
    EXPECT_NE(Log().find("n'existe pas : " + path), std::string::npos);
  }
}

// A SQLite file the connection cannot open says why, where SQLite's answer alone does not: a
// "file:" URI naming a missing file as the path does; a file the system cannot look at; a URI
// option that opens the file without SQLite's locks, which a file in write-ahead journal mode
// needs; a full disk, where the -wal and -shm files cannot be made (when this test may mount a
// small file system).
TEST_F(BaseDonneesTest, SqliteConnectionFailuresSayTheirCause) {
  const std::string dir = testing::MakeTempDir("sqlite");
  // A database in write-ahead journal mode, as the engine leaves its files.
  auto base_wal = [](const std::string& fichier) {
    Connection cnx;
    cnx.Open("DRIVER=SQLite3;DATABASE=" + fichier);
    Command(&cnx, "PRAGMA journal_mode = WAL").Query();
    Command(&cnx, "CREATE TABLE QIRGPERIOD (ID INTEGER)").Execute();
    cnx.Close();
  };
  const std::string fichier = dir + "/paie.db";
  base_wal(fichier);
  const std::string boucle = dir + "/boucle.db";
  std::filesystem::create_symlink(boucle, boucle);
  const std::string absente = dir + "/absente.db";
  struct Cas {
    std::string nom;
    std::string dit;
  };
  std::vector<Cas> cas = {
      {"file:" + absente,
       "Le fichier de la base SQLite n'existe pas : " + absente + " (file:" + absente + ")"},
      {"file://localhost" + absente + "?mode=rw",
       "Le fichier de la base SQLite n'existe pas : " + absente},
      {boucle, "Le fichier de la base SQLite ne peut pas être examiné : " + boucle + " : " +
                   std::strerror(ELOOP)},
      {"file:" + fichier + "?nolock=1",
       "unable to open database file (14)\r\nL'option « nolock=1 » de l'URI ouvre la base sans "
       "les verrous de SQLite"},
      {"file:" + fichier + "?mode=rw&vfs=unix-dotfile",
       "L'option « vfs=unix-dotfile » de l'URI ouvre la base sans les verrous de SQLite"},
  };
  const std::string petit = testing::MakeTempDir("petit");
  const bool monte = mount("tmpfs", petit.c_str(), "tmpfs", 0, "size=256k") == 0;
  if (monte) {
    base_wal(petit + "/paie.db");
    std::ofstream remplissage(petit + "/remplissage", std::ios::binary);
    const std::string bloc(4096, 'x');
    while (remplissage.write(bloc.data(), static_cast<std::streamsize>(bloc.size())) &&
           remplissage.flush()) {
    }
    cas.push_back({petit + "/paie.db", "Le disque du dossier " + petit + " est plein ("});
  }
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.nom);
    BaseDonnees db;
    db.DriverBase("sqlite");
    db.NomBase(c.nom);
    EXPECT_FALSE(db.Connect());
    EXPECT_NE(db.ErreurBase().find(c.dit), std::string::npos) << db.ErreurBase();
  }
  if (monte) {
    EXPECT_EQ(umount2(petit.c_str(), MNT_DETACH), 0);
  }
}

// What keeps this user from storing on a SQLite file is checked before anything is made beside it,
// and each check says what it met: a file of several names (hard links), a file beside it that
// the system cannot look at, are named with their cause; a check that could not be made is never
// read as passed.
TEST_F(BaseDonneesTest, SqliteWriteChecksNameWhatTheyMet) {
  const std::string dir = testing::MakeTempDir("sqlite");
  const std::string fichier = dir + "/paie.db";
  testing::WriteFile(fichier, "");
  const std::string reel = std::filesystem::canonical(fichier).string();
  EXPECT_TRUE(EcritureFichierSqlite(fichier).Possible());
  EXPECT_TRUE(EcritureFichierSqlite(dir + "/absente.db").Possible());  // the connection says it
  const struct {
    const char* nom;
    std::function<void()> fait;
    std::string dit;
  } cas[] = {
      {"a link to itself beside it",
       [&] { std::filesystem::create_symlink(reel + "-wal", reel + "-wal"); },
       std::string(kMarqueEcritureSqliteNonVerifiee) + " (" + reel +
           "-wal : " + std::strerror(ELOOP) + ")"},
      {"a hard link", [&] { std::filesystem::create_hard_link(fichier, dir + "/autre.db"); },
       "a 2 noms (liens physiques)"},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(c.nom);
    c.fait();
    const EcritureSqlite ecriture = EcritureFichierSqlite("file:" + fichier);
    EXPECT_FALSE(ecriture.Possible());
    EXPECT_FALSE(ecriture.Refus());
    const std::string texte = TexteEcritureSqliteRefusee(fichier, ecriture);
    EXPECT_NE(texte.find(c.dit), std::string::npos) << texte;
    EXPECT_EQ(texte.find(kMarqueEcritureSqliteRefusee), std::string::npos) << texte;
  }
}

TEST_F(BaseDonneesTest, ConfiguredTemplateReplacesTheDefault) {
  // Placeholders are replaced everywhere; a password written into the template is masked too.
  WriteDriversIni("DriverodbcSQLite=DRIVER=NoSuchDriver;DATABASE=$BD;X=$BD;pwd={lit;eral}\n");
  // The other configuration file is not read for templates.
  std::filesystem::create_directories(root_ + "/VIVERO2/BIN32");
  std::ofstream(root_ + "/VIVERO2/BIN32/QIRWWWSRV.INI")
      << "[qirpaie]\nDriverodbcSQLite=DRIVER=Other\n";
  SetNiveauTrace(2);
  BaseDonnees db;
  db.DriverBase("sqlite");
  db.NomBase("base");
  EXPECT_FALSE(db.Connect());
  EXPECT_EQ(db.mCnx(), nullptr);
  std::string log = Log();
  const std::string shown = "DRIVER=NoSuchDriver;DATABASE=base;X=base;pwd=****;Timeout=7500\r\n";
  EXPECT_NE(log.find("Cnx Bd : " + shown), std::string::npos) << log;
  EXPECT_NE(log.find("Connexion : " + shown), std::string::npos);
  EXPECT_EQ(log.find("eral"), std::string::npos);
  EXPECT_EQ(CountOf(log, "++ERREUR++ "), 1u);
  EXPECT_NE(log.find("++ERREUR++ Ouverture de la base de données : DRIVER=NoSuchDriver;"),
            std::string::npos);
}

// A host, port or database name that a driver could read as more than one value is refused before
// any connection string is built, on every driver; the user and the password stay braced.
TEST_F(BaseDonneesTest, ForbiddenConnectionFieldsAreRefusedBeforeConnecting) {
  const std::string host =
      "Connexion refusée : le nom de l'hôte du serveur ne peut contenir ni "
      "« ; », ni « { », ni « } », ni caractère de contrôle";
  const std::string port =
      "Connexion refusée : le port du serveur doit être un nombre de 1 à 65535";
  const std::string name =
      "Connexion refusée : le nom de la base ne peut contenir ni « ; », ni "
      "« { », ni « } », ni caractère de contrôle";
  struct Case {
    const char* driver;
    std::string host, port, name;
    std::string refusal;
  } const cases[] = {
      {"mysql", "db.example.invalid;x", "3306", "paie", host},
      {"mysql", "h{", "3306", "paie", host},
      {"mysql", "h}", "3306", "paie", host},
      {"mysql", "h\nx", "3306", "paie", host},
      {"mysql", "h\tx", "3306", "paie", host},
      {"mysql", "h\xC2\x85x", "3306", "paie", host},
      {"oracle", "h;x", "3306", "paie", host},
      {"sqlite", "h;x", "3306", "paie.db", host},
      {"mysql", "h", "", "paie", port},
      {"mysql", "h", "0", "paie", port},
      {"mysql", "h", "65536", "paie", port},
      {"mysql", "h", "-1", "paie", port},
      {"mysql", "h", "3306;x", "paie", port},
      {"mysql", "h", " 3306", "paie", port},
      {"mysql", "h", "330a", "paie", port},
      {"sqlbase", "h", "99999999999", "paie", port},
      {"mysql", "h", "3306", "paie;SERVER=other", name},
      {"mysql", "h", "3306", "pa{ie}", name},
      {"oracle", "h", "3306", "paie\r", name},
      {"sqlbase", "h", "3306", "paie;x", name},
      {"sqlite", "h", "3306", "/tmp/paie\x01.db",
       "Connexion refusée : le nom de la base ne peut contenir de caractère de contrôle"},
  };
  SetNiveauTrace(2);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.driver) + " [" + c.host + "] [" + c.port + "] [" + c.name + "]");
    std::filesystem::remove(log_);
    BaseDonnees db;
    db.DriverBase(c.driver);
    db.UserBase("u;x");
    db.MotPasseBase("p{;}");
    db.HostBase(c.host);
    db.PortBase(c.port);
    db.NomBase(c.name);
    EXPECT_EQ(db.ChampConnexionRefuse(), c.refusal);
    EXPECT_FALSE(db.Connect());
    EXPECT_EQ(db.mCnx(), nullptr);
    EXPECT_FALSE(db.Connected());
    EXPECT_EQ(db.ErreurBase(), c.refusal);
    const std::string log = Log();
    EXPECT_EQ(log.find("Cnx Bd"), std::string::npos) << log;
    EXPECT_NE(log.find("++ERREUR++  Paramètres de connexion : " + c.refusal + "\r\n"),
              std::string::npos)
        << log;
  }
  // The edges of the port and a SQLite path holding the separators pass.
  for (const char* good : {"1", "65535", "03306"}) {
    BaseDonnees db;
    db.DriverBase("mysql");
    db.PortBase(good);
    db.NomBase("paie");
    EXPECT_EQ(db.ChampConnexionRefuse(), "") << good;
  }
  BaseDonnees db;
  db.DriverBase("sqlite");
  db.NomBase("/tmp/a;b{c}.db");
  EXPECT_EQ(db.ChampConnexionRefuse(), "");
}

TEST_F(BaseDonneesTest, ConnectWithoutNameFailsWithOneLine) {
  BaseDonnees db;
  db.DriverBase("sqlite");
  EXPECT_FALSE(db.Connect());
  EXPECT_EQ(db.mCnx(), nullptr);
  EXPECT_FALSE(db.Connected());
  std::string log = Log();
  EXPECT_EQ(CountOf(log, "++ERREUR++ "), 1u);
  EXPECT_NE(log.find("++ERREUR++  Le nom de la base n'est pas renseigné! : \r\n"),
            std::string::npos)
      << log;
  EXPECT_THROW(db.CnxString(), VbError);
  EXPECT_THROW(db.Disconnect(), VbError);
  // Transactions are not needed when not connected.
  EXPECT_TRUE(db.BeginTransaction());
  EXPECT_TRUE(db.CommitTransaction());
  EXPECT_TRUE(db.RollbackTransaction());
}

TEST_F(BaseDonneesTest, UnreachableSqliteFileFailsCleanly) {
  BaseDonnees db;
  db.DriverBase("sqlite");
  db.NomBase(root_ + "/no/such/folder/base.db");
  EXPECT_FALSE(db.Connect());
  EXPECT_EQ(CountOf(Log(), "++ERREUR++ "), 1u);
  // A missing file does not come back by trying again.
  EXPECT_EQ(db.CauseEchecConnexion(), EchecConnexion::kAutre);
}

// A failure is told from the driver's numbers, each driver's own first, then the SQLSTATE every
// driver gives; its text says nothing to the engine.
TEST(ClasseEchecConnexion, TellsWhatMayPassFromTheDriversNumbers) {
  using enum EchecConnexion;
  struct Case {
    int16_t marque;
    std::vector<OdbcError> erreurs;
    EchecConnexion cause;
  } const cases[] = {
      {kBrandMySql, {{"HY000", 2002, "Can't connect"}}, kServeurInjoignable},
      {kBrandMySql, {{"08004", 1040, "Too many connections"}}, kServeurInjoignable},
      {kBrandMySql, {{"42000", 1226, "max_user_connections"}}, kServeurInjoignable},
      {kBrandMySql, {{"08S01", 1053, "shutdown in progress"}}, kServeurInjoignable},
      {kBrandMySql, {{"28000", 1045, "Access denied"}}, kAccesRefuse},
      {kBrandMySql, {{"HY000", 4151, "account is locked"}}, kAccesRefuse},
      {kBrandMySql, {{"HY000", 2005, "Unknown server host"}}, kAutre},
      {kBrandMySql, {{"42000", 1049, "Unknown database"}}, kAutre},
      // The numbers belong to their driver: SQLite's 5 is not a server's.
      {kBrandMySql, {{"HY000", 5, "database is locked"}}, kAutre},
      {kBrandSqlite, {{"HY000", 5, "locked"}}, kFichierVerrouille},
      {kBrandSqlite, {{"HY000", 6, "table locked"}}, kFichierVerrouille},
      {kBrandSqlite, {{"HY000", 8 | (6 << 8), "readonly directory"}}, kLectureSeule},
      {kBrandSqlite, {{"HY000", 14, "unable to open"}}, kAutre},
      {kBrandSqlite, {{"HY000", 26, "file is not a database"}}, kAutre},
      // Another driver: its SQLSTATE alone. The first record of a known kind decides.
      {kBrandOracle,
       {{"01000", 0, "warning"}, {"HYT00", 0, "Timeout expired"}},
       kServeurInjoignable},
      {kBrandOracle, {{"28000", 1017, "invalid username/password"}}, kAccesRefuse},
      {kBrandOracle, {{"01000", 0, "[unixODBC][Driver Manager]Can't open lib"}}, kAutre},
      {kBrandSqlite, {}, kAutre},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.erreurs.empty() ? "none" : c.erreurs.back().message);
    EXPECT_EQ(ClasseEchecConnexion(c.marque, c.erreurs), c.cause);
  }
}

TEST_F(BaseDonneesTest, TraceRequeteWritesTheCommandAndItsParameters) {
  Connection unopened;
  Command plain(&unopened, "SELECT 1");
  Command with(&unopened, "UPDATE T SET A = ? WHERE B = ?");
  with.AddText("A", std::string("x"));
  with.AddNull("B", ParamKind::kInteger);
  BaseDonnees db;
  SetNiveauTrace(1);
  db.TraceRequete(plain, "Silencieux :");
  EXPECT_EQ(Log().find("Silencieux"), std::string::npos);
  db.TraceRequete(plain, "Forcé :", true);
  SetNiveauTrace(2);
  db.TraceRequete(with, "Maj :");
  std::string log = Log();
  EXPECT_NE(log.find(" - Forcé :->SELECT 1\r\n"), std::string::npos) << log;
  EXPECT_NE(log.find(" - Maj :->UPDATE T SET A = ? WHERE B = ?\r\n"), std::string::npos);
  EXPECT_NE(log.find(" -    --> A (0)=x / B (1)= / \r\n"), std::string::npos);
}

// --- On a real database ---------------------------------------------------------------------

class ConnectionTest : public DbTest {
 protected:
  int CountRowsElsewhere() {
    auto other = testing::OpenConnection(database());
    return Command(other.get(), "SELECT COUNT(*) FROM T").Query().At(0, 0).ToLong();
  }
};

TEST_P(ConnectionTest, CommitAndRollbackAreSeenFromAnotherConnection) {
  Exec("CREATE TABLE T (ID INTEGER)");
  ASSERT_TRUE(db().BeginTransaction());
  Exec("INSERT INTO T VALUES (1)");
  ASSERT_TRUE(db().RollbackTransaction());
  EXPECT_EQ(CountRowsElsewhere(), 0);
  ASSERT_TRUE(db().BeginTransaction());
  Exec("INSERT INTO T VALUES (2)");
  ASSERT_TRUE(db().CommitTransaction());
  EXPECT_EQ(CountRowsElsewhere(), 1);
  // Back in auto-commit.
  Exec("INSERT INTO T VALUES (3)");
  EXPECT_EQ(CountRowsElsewhere(), 2);
}

TEST_P(ConnectionTest, TransactionsNest) {
  Exec("CREATE TABLE T (ID INTEGER)");
  ASSERT_TRUE(db().BeginTransaction());
  ASSERT_TRUE(db().BeginTransaction());
  Exec("INSERT INTO T VALUES (1)");
  EXPECT_TRUE(db().CommitTransaction());
  EXPECT_EQ(db().TransactionDepth(), 1);
  EXPECT_TRUE(db().mCnx()->in_transaction());
  EXPECT_TRUE(db().CommitTransaction());
  EXPECT_FALSE(db().mCnx()->in_transaction());
  EXPECT_EQ(CountRowsElsewhere(), 1);

  // An inner rollback dooms the whole transaction.
  ASSERT_TRUE(db().BeginTransaction());
  Exec("INSERT INTO T VALUES (2)");
  ASSERT_TRUE(db().BeginTransaction());
  EXPECT_TRUE(db().RollbackTransaction());
  Exec("INSERT INTO T VALUES (3)");
  EXPECT_FALSE(db().CommitTransaction());
  EXPECT_EQ(db().TransactionDepth(), 0);
  EXPECT_EQ(CountRowsElsewhere(), 1);
}

TEST_P(ConnectionTest, GuardLeftWithoutCommitRollsBack) {
  Exec("CREATE TABLE T (ID INTEGER)");
  {
    Transaction transaction(db());
    ASSERT_TRUE(transaction.Began());
    Exec("INSERT INTO T VALUES (1)");
  }
  EXPECT_EQ(db().TransactionDepth(), 0);
  EXPECT_FALSE(db().mCnx()->in_transaction());
  EXPECT_EQ(CountRowsElsewhere(), 0);

  // Left by an exception, the same.
  EXPECT_THROW(
      {
        Transaction transaction(db());
        Exec("INSERT INTO T VALUES (2)");
        throw VbError(kErrDatabase, "refus");
      },
      VbError);
  EXPECT_EQ(db().TransactionDepth(), 0);
  EXPECT_EQ(CountRowsElsewhere(), 0);

  {
    Transaction transaction(db());
    Exec("INSERT INTO T VALUES (3)");
    EXPECT_TRUE(transaction.Commit());
    EXPECT_FALSE(transaction.Commit());  // already ended: nothing more reaches the database
    EXPECT_TRUE(transaction.Rollback());
  }
  EXPECT_EQ(CountRowsElsewhere(), 1);

  // An inner guard left without its commit dooms the enclosing one.
  {
    Transaction outer(db());
    Exec("INSERT INTO T VALUES (4)");
    {
      Transaction inner(db());
      EXPECT_EQ(db().TransactionDepth(), 2);
    }
    EXPECT_EQ(db().TransactionDepth(), 1);
    EXPECT_FALSE(outer.Commit());
  }
  EXPECT_EQ(db().TransactionDepth(), 0);
  EXPECT_EQ(CountRowsElsewhere(), 1);
}

TEST_P(ConnectionTest, LogShowsNoPasswordAndDumpsPropertiesAtLevelThree) {
  SetNiveauTrace(3);
  ASSERT_TRUE(db().Connect());
  std::string log = ReadLog();
  EXPECT_NE(log.find("Cnx Bd : "), std::string::npos);
  EXPECT_NE(log.find("Trace Connection : "), std::string::npos);
  EXPECT_NE(log.find("Driver Name = "), std::string::npos) << log;
  if (!IsSqlite()) {
    EXPECT_NE(log.find("PASSWORD=****;"), std::string::npos) << log;
    EXPECT_EQ(log.find("PASSWORD=" + db().MotPasseBase()), std::string::npos);
  }
  EXPECT_TRUE(db().mCnx()->errors().empty());
  EXPECT_EQ(db().CnxString(), db().BuildOpeningString());
}

TEST_P(ConnectionTest, QuotedLiteralsCannotBeBroken) {
  Exec("CREATE TABLE T (LIB VARCHAR(40))");
  const std::string values[] = {"O'Neil", "fin\\", "a\\'b", "'); DROP TABLE T; --", "", "é ¤"};
  for (const std::string& v : values) {
    SCOPED_TRACE(v);
    Exec("DELETE FROM T");
    Exec("INSERT INTO T VALUES (" + SqlChaine(v) + ")");
    RowSet rs = Query("SELECT LIB FROM T WHERE LIB = " + SqlChaine(v));
    ASSERT_EQ(rs.row_count(), 1u);
    EXPECT_EQ(rs.Get(0).string_value(), v);
  }
}

// A payslip reported stored survives a power cut: the write-ahead journal is synced at every
// commit (FULL), not at checkpoints only (the driver's NORMAL).
// On the engine's own database: a file without any of its tables is told apart, and nothing is set
// on it.
TEST_P(ConnectionTest, SqliteJournalIsSyncedAtEveryCommit) {
  if (!IsSqlite()) GTEST_SKIP() << "a server keeps its own journal";
  EXPECT_NE(db().FichierEtranger(), "");
  Exec(CreateTableIfMissingSql("QIRGPERIOD", SqlDialect::kSqlite));
  ASSERT_TRUE(db().Connect());
  EXPECT_EQ(db().FichierEtranger(), "");
  EXPECT_EQ(Query("PRAGMA journal_mode").Get(0).ToText(), "wal");
  EXPECT_EQ(Query("PRAGMA synchronous").Get(0).ToLong(), 2);
}

TEST_P(ConnectionTest, DisconnectCloses) {
  EXPECT_TRUE(db().Connected());
  db().Disconnect();
  EXPECT_FALSE(db().Connected());
  EXPECT_THROW(db().Disconnect(), VbError);
  ASSERT_TRUE(db().Connect());
  EXPECT_TRUE(db().Connected());
  // Setting the name marks the object not connected, nothing more.
  db().NomBase(db().NomBase());
  EXPECT_FALSE(db().Connected());
  EXPECT_TRUE(db().mCnx()->is_open());
}

// A driver told to reconnect (OPTION flag 4194304) resumes after a lost connection in a new
// session, in auto-commit, once the server has rolled back what came before. Inside a transaction
// the connection must stay failed until the transaction ends, and the commit must fail.
// A statement's time-out holds on the server: MariaDB stops it (max_statement_time), prepared or
// not, and the next statement runs under its own time-out.
TEST_P(ConnectionTest, StatementsStopAtTheirTimeOut) {
  if (IsSqlite()) GTEST_SKIP() << "an embedded database has no statement to stop";
  for (bool prepared : {false, true}) {
    SCOPED_TRACE(prepared ? "prepared" : "direct");
    Command slow(db().mCnx(), prepared ? "SELECT SLEEP(?)" : "SELECT SLEEP(5)");
    if (prepared) slow.AddDouble("s", 5.0);
    slow.set_timeout(1);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_THROW(slow.Query(), VbError);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(4));
    ASSERT_FALSE(db().mCnx()->errors().empty());
    EXPECT_NE(db().mCnx()->errors().front().message.find("max_statement_time"), std::string::npos)
        << db().mCnx()->errors().front().Description();
  }
  Command quick(db().mCnx(), "SELECT SLEEP(1.2)");
  quick.set_timeout(3);
  RowSet rs = quick.Query();
  EXPECT_EQ(rs.At(0, 0).ToLong(), 0);
  // A statement with another time-out carries its own limit in its text; the session's, set at
  // connect, does not move.
  Command session(db().mCnx(), "SELECT @@SESSION.max_statement_time");
  session.set_timeout(kLongQueryTimeout);
  EXPECT_EQ(session.Query().At(0, 0).ToLong(), kLongQueryTimeout);
  EXPECT_EQ(db().mCnx()->session_statement_time(), kShortQueryTimeout);
  session.set_timeout(kShortQueryTimeout);
  EXPECT_EQ(session.Query().At(0, 0).ToLong(), kShortQueryTimeout);
}

// Manual-commit mode (a batch on a server): a transaction is begun and committed without switching
// auto-commit, a write outside a transaction is committed at once, and leaving the mode puts
// auto-commit back.
TEST_P(ConnectionTest, ManualCommitStoresWhatAutoCommitStores) {
  if (IsSqlite()) GTEST_SKIP() << "the mode is the server's";
  Exec("CREATE TABLE T (ID INTEGER)");
  auto autre = testing::OpenConnection(database());
  auto nombre = [&] {
    return Command(autre.get(), "SELECT COUNT(*) FROM T").Query().At(0, 0).ToLong();
  };
  Connection& cnx = *db().mCnx();
  cnx.SetManualCommit(true);
  Command(&cnx, "INSERT INTO T VALUES (1)").Execute();
  EXPECT_EQ(nombre(), 1);
  ASSERT_TRUE(db().BeginTransaction());
  Command(&cnx, "INSERT INTO T VALUES (2)").Execute();
  ASSERT_TRUE(db().RollbackTransaction());
  EXPECT_EQ(nombre(), 1);
  ASSERT_TRUE(db().BeginTransaction());
  Command(&cnx, "INSERT INTO T VALUES (3)").Execute();
  ASSERT_TRUE(db().CommitTransaction());
  EXPECT_EQ(nombre(), 2);
  EXPECT_THROW(Command(&cnx, "INSERT INTO T VALUES ('x')").Execute(), VbError);
  cnx.SetManualCommit(false);
  EXPECT_EQ(Command(&cnx, "SELECT @@autocommit").Query().At(0, 0).ToLong(), 1);
  Command(&cnx, "INSERT INTO T VALUES (4)").Execute();
  EXPECT_EQ(nombre(), 3);
}

// A write carries its own limit in its text: it stops at its time-out as a read does.
TEST_P(ConnectionTest, WritesStopAtTheirTimeOut) {
  if (IsSqlite()) GTEST_SKIP() << "an embedded database has no statement to stop";
  Exec("CREATE TABLE T (ID INTEGER)");
  Exec("INSERT INTO T VALUES (1)");
  for (bool prepared : {false, true}) {
    SCOPED_TRACE(prepared ? "prepared" : "direct");
    Command slow(db().mCnx(),
                 prepared ? "UPDATE T SET ID = ID + SLEEP(?)" : "UPDATE T SET ID = ID + SLEEP(5)");
    if (prepared) slow.AddDouble("s", 5.0);
    slow.set_timeout(1);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_THROW(slow.Execute(), VbError);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(4));
    ASSERT_FALSE(db().mCnx()->errors().empty());
    EXPECT_NE(db().mCnx()->errors().front().message.find("max_statement_time"), std::string::npos);
  }
  Command quick(db().mCnx(), "UPDATE T SET ID = 2");
  quick.set_timeout(3);
  EXPECT_EQ(quick.Execute(), 1);
}

TEST_P(ConnectionTest, LostConnectionIsNotResumedInsideATransaction) {
  if (IsSqlite()) GTEST_SKIP() << "an embedded database has no connection to lose";
  Exec("CREATE TABLE T (ID INTEGER)");
  std::string cs = db().BuildConnectionString();
  const size_t at = cs.find("OPTION=18475");
  ASSERT_NE(at, std::string::npos) << cs;
  cs.replace(at, 12, "OPTION=" + std::to_string(18475 + 4194304));
  Connection c;
  c.Open(cs);
  auto admin = testing::OpenConnection(database());
  const std::string id = Command(&c, "SELECT CONNECTION_ID()").Query().At(0, 0).ToText();
  c.BeginTransaction();
  EXPECT_EQ(Command(&c, "SELECT @@autocommit").Query().At(0, 0).ToLong(), 0);
  Command(&c, "INSERT INTO T VALUES (1)").Execute();
  Command(admin.get(), "KILL " + id).Execute();
  for (int i = 0; i < 3000; ++i) {
    if (Command(admin.get(), "SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE ID = " + id)
            .Query()
            .At(0, 0)
            .ToLong() == 0) {
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_THROW(Command(&c, "INSERT INTO T VALUES (2)").Execute(), VbError);
  EXPECT_TRUE(c.lost_in_transaction());
  EXPECT_THROW(Command(&c, "INSERT INTO T VALUES (3)").Execute(), VbError);
  EXPECT_EQ(c.errors().front().sqlstate, "08S01");
  EXPECT_THROW(c.Commit(), VbError);
  EXPECT_FALSE(c.in_transaction());
  // Out of the transaction the driver's reconnection is harmless: each statement stands alone.
  Command(&c, "INSERT INTO T VALUES (4)").Execute();
  EXPECT_NE(Command(&c, "SELECT CONNECTION_ID()").Query().At(0, 0).ToText(), id);
  RowSet rs = Command(admin.get(), "SELECT ID FROM T").Query();
  ASSERT_EQ(rs.row_count(), 1u);
  EXPECT_EQ(rs.At(0, 0).ToLong(), 4);
}

// The server rolled a deadlock's victim back whole: its later statements and its commit fail,
// instead of storing only what would run after the deadlock.
TEST_P(ConnectionTest, DeadlockVictimIsNotResumedInsideATransaction) {
  if (IsSqlite()) GTEST_SKIP() << "SQLite serialises its writers: no deadlock";
  Exec("CREATE TABLE T (ID INTEGER PRIMARY KEY, N INTEGER)");
  Exec("INSERT INTO T VALUES (1, 0), (2, 0)");
  auto a = testing::OpenConnection(database());
  auto b = testing::OpenConnection(database());
  a->BeginTransaction();
  b->BeginTransaction();
  Command(a.get(), "UPDATE T SET N = 1 WHERE ID = 1").Execute();
  Command(b.get(), "UPDATE T SET N = 2 WHERE ID = 2").Execute();
  // a waits for b's row, then b asks for a's: the server rolls one of them back, the other goes on.
  bool a_failed = false;
  std::thread waiting([&] {
    try {
      Command(a.get(), "UPDATE T SET N = 1 WHERE ID = 2").Execute();
    } catch (const VbError&) {
      a_failed = true;
    }
  });
  for (int i = 0; i < 3000; ++i) {
    if (Query("SELECT COUNT(*) FROM information_schema.INNODB_TRX WHERE trx_state = 'LOCK WAIT'")
            .At(0, 0)
            .ToLong() > 0) {
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  bool b_failed = false;
  try {
    Command(b.get(), "UPDATE T SET N = 2 WHERE ID = 1").Execute();
  } catch (const VbError&) {
    b_failed = true;
  }
  waiting.join();
  ASSERT_NE(a_failed, b_failed);
  Connection& victim = a_failed ? *a : *b;
  Connection& survivor = a_failed ? *b : *a;
  EXPECT_EQ(victim.errors().front().native, 1213) << victim.errors().front().Description();
  EXPECT_TRUE(victim.lost_in_transaction());
  EXPECT_THROW(Command(&victim, "INSERT INTO T VALUES (3, 3)").Execute(), VbError);
  EXPECT_THROW(victim.Commit(), VbError);
  EXPECT_FALSE(victim.in_transaction());
  survivor.Commit();
  // Both rows carry the survivor's value; nothing of the victim's is stored, row 3 included.
  const int64_t n = a_failed ? 2 : 1;
  RowSet rs = Query("SELECT ID, N FROM T ORDER BY ID");
  ASSERT_EQ(rs.row_count(), 2u);
  EXPECT_EQ(rs.At(0, 1).ToLong(), n);
  EXPECT_EQ(rs.At(1, 1).ToLong(), n);
}

REMUVAX_DB_TEST_SUITE(ConnectionTest);

// --- Wrong server settings ------------------------------------------------------------------

class BaseDonneesServer : public BaseDonneesTest {};

TEST_F(BaseDonneesServer, WrongSettingsFailWithOneLineAndNoPassword) {
  testing::MariaDbServer server;
  ASSERT_TRUE(testing::GetMariaDbServer(server));
  // The kind of each failure, from the driver's numbers: only a server that cannot be reached may
  // pass by itself.
  struct Case {
    const char* what;
    std::string host, port, user, password, database;
    EchecConnexion cause;
  } cases[] = {
      {"port", server.host, "1", server.user, "Wr0ng;pass}", server.database,
       EchecConnexion::kServeurInjoignable},
      {"host", "no-such-host.invalid", server.port, server.user, "Wr0ng;pass}", server.database,
       EchecConnexion::kAutre},
      {"password", server.host, server.port, server.user, "Wr0ng;pass}", server.database,
       EchecConnexion::kAccesRefuse},
      {"user", server.host, server.port, "nobody", "Wr0ng;pass}", server.database,
       EchecConnexion::kAccesRefuse},
      {"database", server.host, server.port, server.user, server.password, "no_such_base",
       EchecConnexion::kAutre},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove(log_);
    BaseDonnees db;
    db.DriverBase("mysql");
    db.HostBase(c.host);
    db.PortBase(c.port);
    db.UserBase(c.user);
    db.MotPasseBase(c.password);
    db.NomBase(c.database);
    EXPECT_FALSE(db.Connect());
    EXPECT_EQ(db.mCnx(), nullptr);
    EXPECT_EQ(db.CauseEchecConnexion(), c.cause) << db.ErreurBase();
    std::string log = Log();
    EXPECT_EQ(CountOf(log, "++ERREUR++ "), 1u) << log;
    EXPECT_EQ(CountOf(log, "\r\n"), 1u) << log;
    EXPECT_EQ(log.find("Wr0ng"), std::string::npos) << log;
  }
}

TEST_F(BaseDonneesServer, PasswordWithSeparatorsConnects) {
  auto database = testing::TestDatabase::Create(testing::DbKind::kMariaDb);
  ASSERT_NE(database, nullptr);
  testing::MariaDbServer server;
  ASSERT_TRUE(testing::GetMariaDbServer(server));
  auto admin = testing::OpenConnection(*database);
  const std::string user = "u" + database->name().substr(3, 12);
  Command(admin.get(), "CREATE USER '" + user + "'@'127.0.0.1' IDENTIFIED BY 'a;b}c{d'").Execute();
  Command(admin.get(), "GRANT ALL ON " + database->name() + ".* TO '" + user + "'@'127.0.0.1'")
      .Execute();
  BaseDonnees db;
  db.DriverBase("mysql");
  db.HostBase(server.host);
  db.PortBase(server.port);
  db.UserBase(user);
  db.MotPasseBase("a;b}c{d");
  db.NomBase(database->name());
  EXPECT_TRUE(db.Connect()) << Log();
  Command(admin.get(), "DROP USER '" + user + "'@'127.0.0.1'").Execute();
}

}  // namespace
}  // namespace remuvax
