#include "runtime/db/description_fichier.h"

#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "gtest/gtest.h"

#include "runtime/db/base_donnees.h"
#include "runtime/db/odbc.h"
#include "runtime/db/verrou.h"
#include "runtime/log.h"
#include "runtime/vb_error.h"
#include "testing/db_support.h"
#include "testing/test_env.h"

namespace remuvax {
namespace {

// The descriptors this process has open now.
int DescripteursOuverts() {
  int n = 0;
  for (const auto& entree : std::filesystem::directory_iterator("/proc/self/fd")) {
    (void)entree;
    ++n;
  }
  return n;
}

class DescriptionsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::InstallOdbcDrivers();
    setenv("REMUVAX_ROOT", testing::MakeTempDir("root").c_str(), 1);
    // In memory where the system has it: 2,100 files made and synced stay quick.
    char modele_dossier[] = "/dev/shm/remuvax-descriptions-XXXXXX";
    const char* fait =
        std::filesystem::is_directory("/dev/shm") ? mkdtemp(modele_dossier) : nullptr;
    dossier_ = fait != nullptr ? std::string(fait) : testing::MakeTempDir("descriptions");
    InitLog(dossier_ + "/test.log");
    // One database of the engine (one of its tables is enough), copied for every file.
    modele_ = dossier_ + "/modele.db";
    Connection cnx;
    cnx.Open("DRIVER=SQLite3;DATABASE=" + modele_, 5);
    Command(&cnx, "CREATE TABLE QIRXETATPAIE (ID INTEGER)").Execute();
    Command(&cnx, "PRAGMA journal_mode = WAL").Query();
    cnx.Close();
  }
  void TearDown() override { std::filesystem::remove_all(dossier_); }

  static void Configure(BaseDonnees& db, const std::string& nom) {
    db.DriverBase("sqlite");
    db.NomBase(nom);
  }

  // What a payslip to be stored does with the file's locks: the situation's lock, then the
  // writers' turn in its transaction.
  static void Enregistre(BaseDonnees& db) {
    ASSERT_TRUE(VerrouSituation::Prend(db, 101, 5));
    {
      VerrouEcriture verrou(db, "paie", "QIRXETATPAIE");
      Transaction transaction(db);
      ASSERT_TRUE(verrou.Prend(5));
      ASSERT_TRUE(transaction.Commit());
    }
    VerrouSituation::Libere(db);
  }

  std::string dossier_;
  std::string modele_;
};

// A long-lived process keeps as many descriptors as the files its connections have open, not one
// more per file it ever served: 2,000 files one after the other, then one file made again at its
// name 100 times under a handle that stays.
TEST_F(DescriptionsTest, DescriptorsFollowTheFilesOpenNotTheFilesEverServed) {
  const int avant = DescripteursOuverts();
  int plus_haut = avant;
  for (int i = 0; i < 2000; ++i) {
    const std::string nom = dossier_ + "/f" + std::to_string(i) + ".db";
    std::filesystem::copy_file(modele_, nom);
    {
      BaseDonnees db;
      Configure(db, nom);
      ASSERT_TRUE(db.Connect()) << i;
      Enregistre(db);
      plus_haut = std::max(plus_haut, DescripteursOuverts());
      db.Disconnect();
    }
    for (const char* suffixe : {"", "-wal", "-shm"}) std::filesystem::remove(nom + suffixe);
  }
  EXPECT_LE(DescripteursOuverts(), avant + 2) << "after 2,000 files";
  EXPECT_LE(plus_haut, avant + 12) << "while one file is open";

  const std::string nom = dossier_ + "/refait.db";
  BaseDonnees db;
  Configure(db, nom);
  for (int i = 0; i < 100; ++i) {
    for (const char* suffixe : {"", "-wal", "-shm"}) std::filesystem::remove(nom + suffixe);
    std::filesystem::copy_file(modele_, nom);
    ASSERT_TRUE(db.Connect()) << i;
    Enregistre(db);
  }
  db.Disconnect();
  EXPECT_LE(DescripteursOuverts(), avant + 2) << "after one file made again 100 times";
}

}  // namespace
}  // namespace remuvax
