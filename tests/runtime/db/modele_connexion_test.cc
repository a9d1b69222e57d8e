// When the driver manager cannot load the ODBC driver a template names, the connection's error
// says which template it was and where it came from; at trace level 2 the log names the
// configuration file of the templates, or says there is none.
#include <filesystem>
#include <fstream>
#include <string>

#include "gtest/gtest.h"

#include "runtime/db/base_donnees.h"
#include "runtime/log.h"
#include "testing/db_support.h"
#include "testing/test_env.h"

namespace remuvax {
namespace {

using testing::ReadFile;

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

class ModeleConnexionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::InstallOdbcDrivers();
    root_ = testing::MakeTempDir("root");
    root_env_ = std::make_unique<testing::ScopedEnv>("REMUVAX_ROOT", root_);
    log_ = testing::MakeTempDir("log") + "/test.log";
    InitLog(log_);
    SetNiveauTrace(2);
  }
  void TearDown() override { SetNiveauTrace(0); }
  std::string Fichier() const { return root_ + "/QIRDRAN/BIN32/QIRWWWSRV.INI"; }
  void EcritFichier(const std::string& body) {
    std::filesystem::create_directories(root_ + "/QIRDRAN/BIN32");
    std::ofstream(Fichier()) << "[qirpaie]\n" << body;
  }

  std::string root_, log_;
  std::unique_ptr<testing::ScopedEnv> root_env_;
};

TEST_F(ModeleConnexionTest, DefaultTemplateWithoutConfigurationFile) {
  BaseDonnees db;
  db.UserBase("paie");
  db.MotPasseBase("TopSecret");
  db.DriverBase("oracle");
  db.NomBase("paie");
  ASSERT_FALSE(db.Connect());
  const std::string erreur = db.ErreurBase();
  EXPECT_TRUE(
      erreur.starts_with("[01000] [unixODBC][Driver Manager]Can't open lib 'Microsoft ODBC "
                         "for Oracle'"))
      << erreur;
  EXPECT_TRUE(Contains(erreur,
                       "\r\nModèle de connexion ORACLE par défaut (aucun fichier de "
                       "configuration : " +
                           Fichier() +
                           " n'existe pas) : DRIVER=Microsoft ODBC for "
                           "Oracle;SERVER=$BD;UID=$USERBD;PWD=****\r\nVoir la section « "
                           "ODBC drivers (MariaDB on Debian) » du README : "))
      << erreur;
  EXPECT_FALSE(Contains(erreur, "TopSecret"));
  const std::string log = ReadFile(log_);
  EXPECT_TRUE(Contains(log, "Modèles de connexion : aucun fichier de configuration (" + Fichier() +
                                " n'existe pas), modèles par défaut\r\n"))
      << log;
}

TEST_F(ModeleConnexionTest, ConfiguredTemplateAndItsFile) {
  // A password written into the template is masked.
  EcritFichier("DriverodbcSQLite=DRIVER=NoSuchDriver;DATABASE=$BD;pwd={lit;eral}\n");
  BaseDonnees db;
  db.DriverBase("sqlite");
  db.NomBase(":memory:");  // no file to look for before the driver
  ASSERT_FALSE(db.Connect());
  const std::string erreur = db.ErreurBase();
  EXPECT_TRUE(Contains(erreur, "Can't open lib 'NoSuchDriver'")) << erreur;
  EXPECT_TRUE(Contains(erreur, "\r\nModèle de connexion SQLite (clé DriverodbcSQLite de " +
                                   Fichier() + ") : DRIVER=NoSuchDriver;DATABASE=$BD;pwd=****\r\n"))
      << erreur;
  EXPECT_FALSE(Contains(erreur, "eral"));
  EXPECT_TRUE(Contains(ReadFile(log_),
                       "Modèles de connexion : fichier de configuration " + Fichier() + "\r\n"));

  // The file without the brand's key: the default template, and where it was looked for.
  EcritFichier("DriverodbcMySQL=DRIVER=MariaDB Unicode\nDriverodbcSqlbase=\n");
  db.DriverBase("sqlbase");
  db.NomBase("base");
  ASSERT_FALSE(db.Connect());
  EXPECT_TRUE(Contains(db.ErreurBase(),
                       "\r\nModèle de connexion SQLBase par défaut (pas de clé "
                       "DriverodbcSqlbase dans " +
                           Fichier() + ") : DRIVER=Centura SQLBase"))
      << db.ErreurBase();
}

// A driver that loads and a database that is not there: the reason is the driver's, alone.
TEST_F(ModeleConnexionTest, OtherFailuresKeepTheirOwnReason) {
  BaseDonnees db;
  db.DriverBase("sqlite");
  db.NomBase(root_ + "/no-such.sqlite");
  ASSERT_FALSE(db.Connect());
  EXPECT_EQ(db.ErreurBase(),
            "Le fichier de la base SQLite n'existe pas : " + root_ + "/no-such.sqlite");
}

}  // namespace
}  // namespace remuvax
