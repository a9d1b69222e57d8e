#include "runtime/db/description_fichier.h"

#include <fcntl.h>
#include <poll.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>

#include "gtest/gtest.h"

#include "runtime/db/base_donnees.h"
#include "runtime/db/odbc.h"
#include "runtime/db/odbc_test_seam.h"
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

IdentiteFichier Identite(const std::string& chemin) {
  struct stat st {};
  if (stat(chemin.c_str(), &st) != 0) return {};
  return {st.st_dev, st.st_ino};
}

// The descriptors this process has open on the file `id`.
int DescripteursDe(const IdentiteFichier& id) {
  int n = 0;
  for (const auto& entree : std::filesystem::directory_iterator("/proc/self/fd")) {
    n += Identite(entree.path().string()) == id ? 1 : 0;
  }
  return n;
}

// The traditional (POSIX) locks this process holds on the file `id`, as the system lists them.
int VerrousTenus(const IdentiteFichier& id) {
  std::ifstream liste("/proc/locks");
  const std::string fichier = std::to_string(id.ino);
  int n = 0;
  std::string ligne;
  while (std::getline(liste, ligne)) {
    std::istringstream mots(ligne);
    std::string numero, genre, mode, type, processus, ou;
    mots >> numero >> genre >> mode >> type >> processus >> ou;
    const bool du_fichier = ou.size() > fichier.size() &&
                            ou.compare(ou.size() - fichier.size(), fichier.size(), fichier) == 0 &&
                            ou[ou.size() - fichier.size() - 1] == ':';
    n += genre == "POSIX" && processus == std::to_string(getpid()) && du_fichier ? 1 : 0;
  }
  return n;
}

// Runs `sql` on `base` through a connection of its own, SQLite's own interface; the first value
// of its last row, or its error.
std::string Sql(sqlite3* base, const std::string& sql) {
  std::string valeur;
  char* erreur = nullptr;
  const auto ligne = [](void* v, int, char** valeurs, char**) {
    *static_cast<std::string*>(v) = valeurs[0] != nullptr ? valeurs[0] : "NULL";
    return 0;
  };
  if (sqlite3_exec(base, sql.c_str(), ligne, &valeur, &erreur) != SQLITE_OK) {
    valeur = std::string("error: ") + (erreur != nullptr ? erreur : "?");
  }
  sqlite3_free(erreur);
  return valeur;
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

// A host that reads the engine's file with SQLite itself, after another program (a report) took
// its read lock on the file first: the engine's descriptions of the file and of its -shm, given
// back once its handle is done, leave the host's locks where they are, so that the report's end
// does not take the host's -wal away and the host's rows reach the file.
TEST_F(DescriptionsTest, AHostsOwnLocksOutliveTheEnginesHandleWhenAnotherProgramLockedFirst) {
  const std::string nom = dossier_ + "/partage.db";
  std::filesystem::copy_file(modele_, nom);
  int vers_test[2], vers_fils[2];
  ASSERT_EQ(pipe2(vers_test, O_CLOEXEC), 0);
  ASSERT_EQ(pipe2(vers_fils, O_CLOEXEC), 0);
  const pid_t fils = fork();
  if (fils == 0) {
    // The report: a read transaction held until the test closes its end.
    close(vers_test[0]);
    close(vers_fils[1]);
    sqlite3* rapport = nullptr;
    if (sqlite3_open(nom.c_str(), &rapport) != SQLITE_OK) _exit(10);
    if (Sql(rapport, "BEGIN; SELECT COUNT(*) FROM QIRXETATPAIE") != "0") _exit(11);
    char c = 'v';
    if (write(vers_test[1], &c, 1) != 1) _exit(12);
    (void)read(vers_fils[0], &c, 1);
    if (Sql(rapport, "COMMIT") != "" || sqlite3_close(rapport) != SQLITE_OK) _exit(13);
    _exit(0);
  }
  ASSERT_GT(fils, 0);
  close(vers_test[1]);
  close(vers_fils[0]);
  pollfd attente{vers_test[0], POLLIN, 0};
  char c = 0;
  const bool pret = poll(&attente, 1, 30000) == 1 && read(vers_test[0], &c, 1) == 1;
  close(vers_test[0]);
  const auto fin_du_rapport = [&] {
    close(vers_fils[1]);
    int etat = -1;
    return waitpid(fils, &etat, 0) == fils && WIFEXITED(etat) ? WEXITSTATUS(etat) : -1;
  };
  if (!pret) {
    ADD_FAILURE() << "the report did not take its lock within 30 s, exit " << fin_du_rapport();
    return;
  }

  // The host's own connection, having read: in WAL mode it keeps its locks on the file and the
  // -shm as long as it is open.
  sqlite3* hote = nullptr;
  ASSERT_EQ(sqlite3_open(nom.c_str(), &hote), SQLITE_OK);
  EXPECT_EQ(Sql(hote, "SELECT COUNT(*) FROM QIRXETATPAIE"), "0");
  const IdentiteFichier base = Identite(nom), shm = Identite(nom + "-shm");
  const int verrous_base = VerrousTenus(base), verrous_shm = VerrousTenus(shm);
  EXPECT_GT(verrous_base, 0);
  EXPECT_GT(verrous_shm, 0);

  {
    BaseDonnees db;
    Configure(db, nom);
    ASSERT_TRUE(db.Connect());
    Enregistre(db);
    db.Disconnect();
  }
  {
    DescriptionFichier description;
    ASSERT_EQ(description.Emprunte(shm, nom + "-shm"), 0);
  }
  EXPECT_EQ(VerrousTenus(base), verrous_base) << "the host's locks on the database file";
  EXPECT_EQ(VerrousTenus(shm), verrous_shm) << "the host's locks on the -shm file";

  EXPECT_EQ(fin_du_rapport(), 0);
  EXPECT_EQ(Sql(hote, "CREATE TABLE HOTE (A INTEGER); INSERT INTO HOTE VALUES (7)"), "");
  // Another program sees the host's rows, and keeps them in the -wal while the host closes.
  sqlite3* autre = nullptr;
  ASSERT_EQ(sqlite3_open(nom.c_str(), &autre), SQLITE_OK);
  EXPECT_EQ(Sql(autre, "SELECT A FROM HOTE"), "7");
  EXPECT_EQ(sqlite3_close(hote), SQLITE_OK);
  EXPECT_EQ(sqlite3_close(autre), SQLITE_OK);
  sqlite3* apres = nullptr;
  ASSERT_EQ(sqlite3_open(nom.c_str(), &apres), SQLITE_OK);
  EXPECT_EQ(Sql(apres, "SELECT A FROM HOTE"), "7");
  EXPECT_EQ(Sql(apres, "PRAGMA integrity_check"), "ok");
  sqlite3_close(apres);
}

// A description given back is kept while the engine has its file open or a connection is being
// opened, or while this process holds a traditional lock on the file, even one the system's list of
// locks leaves out (as it may when another process lets one go while it is read); it is closed once
// none of those is left.
TEST_F(DescriptionsTest, ADescriptionGivenBackIsClosedOnlyOnceNothingMayNeedIt) {
  enum class Garde { kAucune, kUsage, kOuverture, kVerrou, kVerrouHorsDeLaListe };
  const struct {
    const char* cas;
    Garde garde;
  } cas[] = {
      {"nothing keeps it", Garde::kAucune},
      {"the engine has the file open", Garde::kUsage},
      {"a connection is being opened", Garde::kOuverture},
      {"this process holds a lock on the file", Garde::kVerrou},
#ifdef REMUVAX_TEST_SEAMS
      {"... not in the system's list of locks", Garde::kVerrouHorsDeLaListe},
#endif
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(c.cas);
    const std::string nom = dossier_ + "/garde.db";
    std::filesystem::copy_file(modele_, nom, std::filesystem::copy_options::overwrite_existing);
    const IdentiteFichier id = Identite(nom);
    std::optional<UsageFichier> usage;
    std::optional<OuvertureFichier> ouverture;
    int tiers = -1;  // the process's own descriptor holding its lock
    if (c.garde == Garde::kUsage) usage.emplace(id);
    if (c.garde == Garde::kOuverture) ouverture.emplace();
#ifdef REMUVAX_TEST_SEAMS
    if (c.garde == Garde::kVerrouHorsDeLaListe) odbc_test_seam::VideListeDesVerrous();
#endif
    if (c.garde == Garde::kVerrou || c.garde == Garde::kVerrouHorsDeLaListe) {
      tiers = open(nom.c_str(), O_RDWR | O_CLOEXEC);
      struct flock verrou {};
      verrou.l_type = F_RDLCK;
      verrou.l_whence = SEEK_SET;
      verrou.l_len = 1;
      ASSERT_EQ(fcntl(tiers, F_SETLK, &verrou), 0);
    }
    const int avant = DescripteursDe(id);
    {
      DescriptionFichier description;
      ASSERT_EQ(description.Emprunte(id, nom), 0);
      EXPECT_EQ(DescripteursDe(id), avant + 1);
    }
    EXPECT_EQ(DescripteursDe(id), c.garde == Garde::kAucune ? avant : avant + 1) << "given back";
    usage.reset();
    ouverture.reset();
    if (tiers >= 0) {
      struct flock libre {};
      libre.l_type = F_UNLCK;
      libre.l_whence = SEEK_SET;
      ASSERT_EQ(fcntl(tiers, F_SETLK, &libre), 0);
      // The next description given back has the pool look again.
      DescriptionFichier description;
      ASSERT_EQ(description.Emprunte(id, nom), 0);
      description.Rend();
    }
    EXPECT_EQ(DescripteursDe(id), avant) << "once nothing keeps it";
    if (tiers >= 0) close(tiers);
#ifdef REMUVAX_TEST_SEAMS
    odbc_test_seam::Arrete();
#endif
  }
}

// What the system's list of locks says of a process's traditional locks; a list that cannot be
// read whole says nothing.
TEST(InodesVerrouillesPar, ReadsTheProcesssTraditionalLocksOnly) {
  const struct {
    const char* liste;
    std::optional<std::set<ino_t>> inodes;
  } cas[] = {
      {"", std::set<ino_t>{}},
      {"1: POSIX  ADVISORY  READ 42 fe:01:1234567 1073741826 1073742335\n"
       "2: POSIX  ADVISORY  WRITE 43 fe:01:99 0 EOF\n"
       "3: OFDLCK ADVISORY  WRITE -1 fe:01:55 0 0\n"
       "4: FLOCK  ADVISORY  WRITE 42 fe:01:56 0 EOF\n"
       "5: POSIX  ADVISORY  READ -7 fe:01:57 0 EOF\n"
       "6: POSIX  ADVISORY  READ 42 103:1f:88 128 128\n",
       std::set<ino_t>{1234567, 88}},
      // A request of the process waiting behind another's lock, at any depth.
      {"1: POSIX  ADVISORY  READ 43 fe:01:99 0 EOF\n"
       "1: -> POSIX  ADVISORY  WRITE 42 fe:01:99 0 EOF\n"
       "2: FLOCK  ADVISORY  WRITE 43 fe:01:5 0 EOF\n"
       "2:  ->  -> FLOCK  ADVISORY  WRITE 42 fe:01:5 0 EOF\n",
       std::set<ino_t>{99}},
      {"1: POSIX  ADVISORY  READ 42 fe:01 0 EOF\n", std::nullopt},
      {"1: POSIX  ADVISORY  READ 42 <none>:0 0 EOF\n", std::nullopt},
      {"1: POSIX  ADVISORY  READ 4x2 fe:01:3 0 EOF\n", std::nullopt},
      {"1: POSIX  ADVISORY\n", std::nullopt},
      {"1: QUELQUE ADVISORY  READ 42 fe:01:3 0 EOF\n", std::nullopt},
      {"POSIX  ADVISORY  READ 42 fe:01:3 0 EOF\n", std::nullopt},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(c.liste);
    EXPECT_EQ(InodesVerrouillesPar(c.liste, 42), c.inodes);
  }
  // Without a pid, every process's: the lines a process's open file shows are its own, whatever
  // pid they name (0 from another pid namespace).
  EXPECT_EQ(InodesVerrouillesPar("1: POSIX  ADVISORY  READ 0 fe:01:7 0 EOF\n"
                                 "2: POSIX  ADVISORY  WRITE 43 fe:01:8 0 EOF\n"
                                 "3: OFDLCK ADVISORY  WRITE -1 fe:01:9 0 0\n",
                                 std::nullopt),
            (std::set<ino_t>{7, 8}));
}

}  // namespace
}  // namespace remuvax
