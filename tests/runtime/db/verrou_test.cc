#include "runtime/db/verrou.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "gtest/gtest.h"

#include "runtime/db/base_donnees.h"
#include "runtime/db/blocs_ids.h"
#include "runtime/db/fichier_sqlite.h"
#include "runtime/db/odbc.h"
#include "runtime/db/odbc_test_seam.h"
#include "runtime/text.h"
#include "runtime/vb_error.h"
#include "testing/db_support.h"
#include "testing/test_env.h"

namespace remuvax {
namespace {

using Occupation = VerrouExecution::Occupation;
using Resultat = VerrouExecution::Resultat;

// What a child process said on its error output, and its exit status (-1 when it did not exit).
struct Sortie {
  int status = -1;
  std::string err;
};

// Runs the program `mots[0]` (looked for in PATH) with the rest as its arguments.
Sortie Execute(std::vector<std::string> mots) {
  const std::string erreurs = testing::MakeTempDir("tiers") + "/stderr";
  std::vector<char*> argv;
  for (std::string& mot : mots) argv.push_back(mot.data());
  argv.push_back(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    const int fd = open(erreurs.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0 || dup2(fd, 2) < 0) _exit(126);
    execvp(argv[0], argv.data());
    _exit(127);
  }
  Sortie sortie;
  int etat = 0;
  if (pid > 0 && waitpid(pid, &etat, 0) == pid && WIFEXITED(etat)) {
    sortie.status = WEXITSTATUS(etat);
  }
  sortie.err = testing::ReadFile(erreurs);
  return sortie;
}

class VerrouTest : public testing::DbTest {
 protected:
  // Another engine on the same database.
  std::unique_ptr<BaseDonnees> Autre() {
    auto autre = std::make_unique<BaseDonnees>();
    database().Configure(*autre);
    EXPECT_TRUE(autre->Connect()) << ReadLog();
    return autre;
  }
};

// Looking at the lock (a command checking for a live runner) takes nothing: the holder keeps it,
// and a free lock stays free for whoever takes it next.
TEST_P(VerrouTest, RunLockIsHeldByOneEngineAndFreedWithIt) {
  auto autre = Autre();
  EXPECT_EQ(VerrouExecution(db(), "lot.7").Regarde(), Occupation::kLibre);
  auto tenu = std::make_unique<VerrouExecution>(*autre, "lot.7");
  ASSERT_EQ(tenu->Prend(), Resultat::kTenu);
  EXPECT_EQ(tenu->Prend(), Resultat::kTenu);  // asked again by its holder
  EXPECT_EQ(tenu->Regarde(), Occupation::kOccupe);
  {
    VerrouExecution moi(db(), "lot.7");
    EXPECT_EQ(moi.Regarde(), Occupation::kOccupe);
    EXPECT_EQ(moi.Prend(), Resultat::kPrisAilleurs);
    EXPECT_FALSE(moi.Tenu());
    VerrouExecution autre_lot(db(), "lot.8");
    EXPECT_EQ(autre_lot.Regarde(), Occupation::kLibre);
    EXPECT_EQ(autre_lot.Prend(), Resultat::kTenu);
  }
  tenu.reset();
  VerrouExecution moi(db(), "lot.7");
  EXPECT_EQ(moi.Regarde(), Occupation::kLibre);
  EXPECT_EQ(moi.Prend(), Resultat::kTenu);
}

TEST_P(VerrouTest, RunLockGoesWithTheSession) {
  if (IsSqlite()) GTEST_SKIP() << "an embedded database has no session: the process holds the lock";
  auto autre = Autre();
  VerrouExecution mort(*autre, "lot.7");
  ASSERT_EQ(mort.Prend(), Resultat::kTenu);
  autre->Disconnect();  // as a killed runner's session ends
  // The server frees a closed session's locks a moment after the client has gone.
  VerrouExecution moi(db(), "lot.7");
  Resultat r = moi.Prend();
  for (int essai = 0; essai < 50 && r == Resultat::kPrisAilleurs; ++essai) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    r = moi.Prend();
  }
  EXPECT_EQ(r, Resultat::kTenu);
}

TEST_P(VerrouTest, WriteLockMakesTheOtherWriterWait) {
  if (IsSqlite()) GTEST_SKIP() << "SQLite waits under the driver's busy time-out";
  auto autre = Autre();
  auto ecrivain = std::make_unique<VerrouEcriture>(*autre, "paie", "T");
  ASSERT_TRUE(ecrivain->Prend());
  VerrouEcriture moi(db(), "paie", "T");
  EXPECT_FALSE(moi.Prend(0));
  EXPECT_NE(ReadLog().find("non obtenu"), std::string::npos);
  ecrivain.reset();
  EXPECT_TRUE(moi.Prend(0));
}

TEST_P(VerrouTest, WriteLockOnSqliteIsTheTransactionsFirstWrite) {
  if (!IsSqlite()) GTEST_SKIP() << "a server lock is not a write";
  Exec("CREATE TABLE T (ID INTEGER)");
  Exec("INSERT INTO T VALUES (1)");
  ASSERT_TRUE(db().BeginTransaction());
  VerrouEcriture moi(db(), "paie", "T");
  EXPECT_TRUE(moi.Prend());
  // Until the transaction ends, the database is its own to write; reading stays open to others.
  Connection autre;
  autre.Open(database().ConnectionString() + ";Timeout=50");
  EXPECT_THROW(Command(&autre, "INSERT INTO T VALUES (2)").Execute(), VbError);
  EXPECT_EQ(Command(&autre, "SELECT COUNT(*) FROM T").Query().Get(size_t{0}).ToLong(), 1);
  EXPECT_TRUE(db().CommitTransaction());
  Command(&autre, "INSERT INTO T VALUES (2)").Execute();
  VerrouEcriture sans_table(db(), "paie", "ABSENTE");
  EXPECT_FALSE(sans_table.Prend());
}

// On SQLite the writers wait their turn on the database file, asleep until the holder lets go, not
// in the driver's busy handler; a writer inside another's transaction of the same session has it
// already, and only the outermost lets it go; a wait that ran out leaves nothing held behind it.
TEST_P(VerrouTest, SqliteWritersWaitTheirTurnOnTheDatabaseFile) {
  if (!IsSqlite()) GTEST_SKIP() << "a server's writers wait for its lock";
  Exec("CREATE TABLE T (ID INTEGER)");
  auto autre = Autre();
  ASSERT_TRUE(autre->BeginTransaction());
  auto ecrivain = std::make_unique<VerrouEcriture>(*autre, "paie", "T");
  ASSERT_TRUE(ecrivain->Prend());
  {
    TourEcriture dedans(*autre);  // a writer of the same session, inside its transaction
    EXPECT_TRUE(dedans.Prend(0));
  }
  // Given up at once while held: nothing stays held for the request once the holder lets go.
  EXPECT_FALSE(VerrouEcriture(db(), "paie", "T").Prend(0));
  EXPECT_NE(ReadLog().find("non obtenu"), std::string::npos);
  bool pris = false;
  std::thread moi([&] {
    ASSERT_TRUE(db().BeginTransaction());
    VerrouEcriture verrou(db(), "paie", "T");
    pris = verrou.Prend();
    Command(db().mCnx(), "INSERT INTO T VALUES (2)").Execute();
    EXPECT_TRUE(db().CommitTransaction());
  });
  bool attend = false;
  for (int i = 0; i < 500 && !attend; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    attend = VerrouSituation::AttentesFichier() == 1;
  }
  EXPECT_TRUE(attend) << "the second writer waits on the file";
  Command(autre->mCnx(), "INSERT INTO T VALUES (1)").Execute();
  EXPECT_TRUE(autre->CommitTransaction());
  ecrivain.reset();
  moi.join();
  EXPECT_TRUE(pris);
  EXPECT_EQ(VerrouSituation::AttentesFichier(), 0);
  EXPECT_EQ(Query("SELECT COUNT(*) FROM T").At(0, 0).ToLong(), 2);
  // Free for any writer again, whichever request took it last.
  TourEcriture tour(*autre);
  EXPECT_TRUE(tour.Prend(1));
}

// Blocks of ids: one session alone goes on from the largest stored id; two sessions at once take
// ids of different blocks; a session that ended leaves its block to the next, which goes on after
// the ids stored in it; the ids of a rolled-back payslip are taken again.
TEST_P(VerrouTest, IdBlocksNeverGiveOneIdTwice) {
  if (IsSqlite()) GTEST_SKIP() << "SQLite serialises its writers: no blocks";
  Exec("CREATE TABLE T (IDPERIODE INTEGER, ID INTEGER, PRIMARY KEY (IDPERIODE, ID))");
  Exec("INSERT INTO T VALUES (1, 5), (2, 1500)");
  auto reserve = [](BaseDonnees& db, int32_t periode, int64_t n) {
    int64_t premier = -1;
    EXPECT_TRUE(BlocsIds::Reserve(db, "T", periode, n, premier));
    return premier;
  };
  auto insere = [](BaseDonnees& db, int32_t periode, int64_t premier, int64_t n) {
    for (int64_t id = premier; id < premier + n; ++id) {
      Command(db.mCnx(),
              "INSERT INTO T VALUES (" + std::to_string(periode) + ", " + std::to_string(id) + ")")
          .Execute();
    }
  };
  auto a = Autre();
  auto b = Autre();
  ASSERT_TRUE(BlocsIds::Geres(*a));
  EXPECT_EQ(reserve(*a, 1, 3), 6);     // the largest stored plus one: a's block is 6 to 1005
  EXPECT_EQ(reserve(*b, 1, 2), 1006);  // the counter's next block, 1006 to 2005, is b's
  // More ids than a block holds, or none, are refused, and the block held is left as it was.
  for (int64_t n : {int64_t{0}, BlocsIds::kTaille + 1}) {
    int64_t premier = -1;
    EXPECT_FALSE(BlocsIds::Reserve(*a, "T", 1, n, premier)) << n;
    EXPECT_EQ(premier, -1) << n;
  }
  EXPECT_EQ(reserve(*a, 1, 2), 9);
  EXPECT_EQ(reserve(*a, 2, 1), 1501);    // each period has its own numbering
  EXPECT_EQ(reserve(*b, 1, 999), 2006);  // 999 more do not fit in b's block: the next one
  BlocsIds::Debut(*a);
  EXPECT_EQ(reserve(*a, 1, 4), 11);
  BlocsIds::Annule(*a);  // the payslip was rolled back: nothing of it stored
  EXPECT_EQ(reserve(*a, 1, 4), 11);
  insere(*a, 1, 6, 9);  // 6 to 14
  // a's unused rest (15 to 1005) lies below blocks handed out since: it stays unused.
  a->Disconnect();
  auto c = Autre();
  EXPECT_EQ(reserve(*c, 1, 1), 3006);
  b.reset();
  // c's block was the last handed out: its unused rest goes back when its session ends, and the
  // next session goes on from there.
  c.reset();
  auto d = Autre();
  EXPECT_EQ(reserve(*d, 1, 1), 3007);
}

// One situation's lock at a time per session: taking the next one releases the one held, in the
// same request, and a lock held keeps every other session out until then.
// On SQLite the lock is the session's description of the file: two engines of one process exclude
// each other.
TEST_P(VerrouTest, SituationLockKeepsOthersOutUntilTheNextSituation) {
  auto a = Autre();
  auto b = Autre();
  ASSERT_TRUE(VerrouSituation::Prend(*a, 101, 1));
  EXPECT_TRUE(VerrouSituation::Prend(*a, 101, 1));  // asked again by its holder: no wait
  EXPECT_FALSE(VerrouSituation::Prend(*b, 101, 0));
  EXPECT_EQ(VerrouSituation::Tenue(*b), -1);
  EXPECT_TRUE(VerrouSituation::Prend(*b, 102, 0));
  EXPECT_TRUE(VerrouSituation::Prend(*a, 103, 0));  // 101 released with it
  EXPECT_EQ(VerrouSituation::Tenue(*a), 103);
  EXPECT_TRUE(VerrouSituation::Prend(*b, 101, 0));  // 102 released with it
  EXPECT_FALSE(VerrouSituation::Prend(*a, 101, 0));
  EXPECT_EQ(VerrouSituation::Tenue(*a), -1);  // 103 was released by the refused request
  VerrouSituation::Libere(*b);
  EXPECT_TRUE(VerrouSituation::Prend(*a, 101, 0));
  EXPECT_TRUE(VerrouSituation::Prend(*b, 103, 0));
}

// The situation's lock is the session's: a connection opened in place of the old one (as after a
// lost connection), a try given up and a closed connection hold none, and never believe they do;
// the lock they held is free for the others (on a server once it has seen the session go).
TEST_P(VerrouTest, SituationLockGoesWithTheSession) {
  auto a = Autre();
  auto b = Autre();
  const struct {
    const char* nom;
    std::function<void()> fin;
  } fins[] = {
      {"new connection", [&] { ASSERT_TRUE(a->Connect()) << ReadLog(); }},
      {"try given up", [&] { a->AbandonneEssai(); }},
      {"closed", [&] { a->Disconnect(); }},
  };
  for (const auto& fin : fins) {
    SCOPED_TRACE(fin.nom);
    if (!a->Connected()) {
      ASSERT_TRUE(a->Connect()) << ReadLog();
    }
    ASSERT_TRUE(VerrouSituation::Prend(*a, 101, 0));
    fin.fin();
    EXPECT_EQ(VerrouSituation::Tenue(*a), -1);
    EXPECT_TRUE(VerrouSituation::Prend(*b, 101, 5));
    if (a->Connected()) {
      EXPECT_FALSE(VerrouSituation::Prend(*a, 101, 0));
    }
    VerrouSituation::Libere(*b);
  }
}

// A session that never connected holds no lock of any kind, and says so: the writes a lock was to
// cover never run as if it were held.
TEST_P(VerrouTest, NoLockIsHeldWithoutAConnection) {
  BaseDonnees jamais;
  database().Configure(jamais);
  ASSERT_EQ(jamais.mCnx(), nullptr);
  VerrouEcriture ecriture(jamais, "paie", "QIRXETATPAIE");
  EXPECT_FALSE(ecriture.Prend(0));
  TourEcriture tour(jamais);
  EXPECT_EQ(tour.Prend(0), !IsSqlite());  // a server has no turn to take
  EXPECT_FALSE(VerrouSituation::Prend(jamais, 101, 0));
  VerrouExecution execution(jamais, "lot.1");
  EXPECT_EQ(execution.Prend(), Resultat::kErreur);
}

// Engines given two names of one database exclude each other whichever name they were given, for
// the situation's lock as for the run lock, both ways. The server compares database names without
// case (the test server runs so): "base" and "BASE" reach one database. SQLite opens one file from
// a path, relative or through a link, or a "file:" URI, relative or absolute, with a query, its
// %-escapes or an authority: its locks are on that file.
TEST_P(VerrouTest, LocksAreTheDatabasesWhateverItsNameIsGiven) {
  std::vector<std::string> noms;
  struct stat fichier {};
  if (IsSqlite()) {
    const std::filesystem::path reel = std::filesystem::canonical(database().name());
    ASSERT_EQ(stat(reel.c_str(), &fichier), 0);
    const std::string lien = testing::MakeTempDir("lien") + "/paie.sqlite";
    ASSERT_EQ(symlink(reel.c_str(), lien.c_str()), 0);
    // A folder whose name the engine must give as a URI itself.
    const std::string separateurs = testing::MakeTempDir("lien") + "/a;b{c}";
    ASSERT_TRUE(std::filesystem::create_directory(separateurs));
    ASSERT_EQ(symlink(reel.c_str(), (separateurs + "/paie.sqlite").c_str()), 0);
    const std::string relatif = std::filesystem::relative(reel).string();
    // The file's name with its first character %-escaped.
    const std::string dossier = reel.parent_path().string() + "/";
    const std::string nom = reel.filename().string();
    char echappe[4];
    std::snprintf(echappe, sizeof echappe, "%%%02X", static_cast<unsigned char>(nom[0]));
    noms = {lien,
            separateurs + "/paie.sqlite",
            relatif,
            "file:" + relatif,
            "file:" + reel.string() + "?mode=rw&cache=private",
            "file://" + dossier + echappe + nom.substr(1),
            "file://localhost" + reel.string()};
  } else {
    noms = {UpperCase(database().name())};
  }
  for (const std::string& nom : noms) {
    SCOPED_TRACE(nom);
    auto a = Autre();
    auto b = std::make_unique<BaseDonnees>();
    database().Configure(*b);
    b->NomBase(nom);
    ASSERT_TRUE(b->Connect()) << ReadLog();
    if (IsSqlite()) {
      IdentiteFichier id;
      std::string chemin;
      std::string erreur;
      EXPECT_TRUE(FichierBaseSqlite(*b, id, chemin, erreur)) << erreur;
      EXPECT_TRUE(id == (IdentiteFichier{fichier.st_dev, fichier.st_ino})) << chemin;
    }
    ASSERT_TRUE(VerrouSituation::Prend(*a, 101, 0));
    std::string erreur = "?";
    EXPECT_FALSE(VerrouSituation::Prend(*b, 101, 0, &erreur));
    EXPECT_EQ(erreur, "");  // the wait ran out: no failure of the request
    ASSERT_TRUE(VerrouSituation::Prend(*b, 102, 0));
    EXPECT_FALSE(VerrouSituation::Prend(*a, 102, 0));
    {
      VerrouExecution lot(*a, "lot.7");
      ASSERT_EQ(lot.Prend(), Resultat::kTenu);
      EXPECT_EQ(VerrouExecution(*b, "lot.7").Regarde(), Occupation::kOccupe);
      EXPECT_EQ(VerrouExecution(*b, "lot.7").Prend(), Resultat::kPrisAilleurs);
    }
    VerrouExecution lot(*b, "lot.8");
    ASSERT_EQ(lot.Prend(), Resultat::kTenu);
    EXPECT_EQ(VerrouExecution(*a, "lot.8").Regarde(), Occupation::kOccupe);
    EXPECT_EQ(VerrouExecution(*a, "lot.8").Prend(), Resultat::kPrisAilleurs);
  }
}

// On SQLite the locks are on the database file itself: whatever is put beside it, or taken away,
// where earlier engines kept a lock file (a clean-up job removing or replacing it, a FIFO, a link
// to nothing, a folder) changes nothing, nothing is opened there and nothing is made beside the
// file; and an engine's session closed while another connection of the process holds a write
// transaction leaves SQLite's locks of that connection held: another process cannot write.
TEST_P(VerrouTest, SqliteLocksAreOnTheFileNothingBesideIt) {
  if (!IsSqlite()) GTEST_SKIP() << "a server's locks are not files";
  namespace fs = std::filesystem;
  const std::string ancien = database().name() + ".verrous";
  const struct {
    const char* nom;
    std::function<void()> fait;
  } ailleurs[] = {
      {"removed", [&] { fs::remove_all(ancien); }},
      {"replaced", [&] { testing::WriteFile(ancien, std::string(8, '\0')); }},
      {"a FIFO", [&] { ASSERT_EQ(mkfifo(ancien.c_str(), 0600), 0); }},
      {"a link to nothing", [&] { fs::create_symlink(ancien + ".absent", ancien); }},
      {"a folder", [&] { fs::create_directory(ancien); }},
  };
  auto a = Autre();
  auto b = Autre();
  ASSERT_TRUE(VerrouSituation::Prend(*a, 101, 0));
  VerrouExecution lot(*a, "lot.7");
  ASSERT_EQ(lot.Prend(), Resultat::kTenu);
  for (const auto& f : ailleurs) {
    SCOPED_TRACE(f.nom);
    fs::remove_all(ancien);
    f.fait();
    EXPECT_FALSE(VerrouSituation::Prend(*b, 101, 0));
    EXPECT_EQ(VerrouExecution(*b, "lot.7").Regarde(), Occupation::kOccupe);
    EXPECT_EQ(VerrouExecution(*b, "lot.7").Prend(), Resultat::kPrisAilleurs);
    ASSERT_TRUE(VerrouSituation::Prend(*b, 102, 0));
    EXPECT_FALSE(VerrouSituation::Prend(*a, 102, 0));
    ASSERT_TRUE(VerrouSituation::Prend(*a, 101, 0));
  }
  fs::remove_all(ancien);
  const std::string nom = fs::path(database().name()).filename().string();
  for (const auto& entree : fs::directory_iterator(fs::path(database().name()).parent_path())) {
    const std::string fait = entree.path().filename().string();
    EXPECT_TRUE(fait == nom || fait == nom + "-wal" || fait == nom + "-shm" ||
                fait == nom + "-journal")
        << fait;
  }

  // The close hazard: a session that took every kind of lock, closed while another connection of
  // the process is writing.
  Exec("CREATE TABLE T (ID INTEGER)");
  Connection ecrivain;
  ecrivain.Open(database().ConnectionString());
  ecrivain.BeginTransaction();
  Command(&ecrivain, "INSERT INTO T VALUES (1)").Execute();
  auto c = Autre();
  ASSERT_TRUE(VerrouSituation::Prend(*c, 103, 0));
  {
    TourEcriture tour(*c);
    ASSERT_TRUE(tour.Prend(0));
    VerrouExecution lot_c(*c, "lot.9");
    ASSERT_EQ(lot_c.Prend(), Resultat::kTenu);
    EXPECT_EQ(VerrouExecution(*c, "lot.7").Regarde(), Occupation::kOccupe);
  }
  c->Disconnect();
  c.reset();
  // Another process, taking the file for itself alone, must find this process's locks held.
  const Sortie tiers = Execute(
      {"sqlite3", database().name(), "PRAGMA locking_mode = EXCLUSIVE; INSERT INTO T VALUES (3);"});
  EXPECT_NE(tiers.status, 0);
  EXPECT_NE(tiers.err.find("database is locked"), std::string::npos) << tiers.err;
  ecrivain.Commit();
  EXPECT_EQ(Query("SELECT COUNT(*) FROM T").At(0, 0).ToLong(), 1);
}

#ifdef REMUVAX_TEST_SEAMS
// SQLite could not say which file it opened: that opening is refused, never taken as proven, and
// made again within the connection's time-out; the file then proven, every lock is taken on it.
TEST_P(VerrouTest, SqliteFileNotToldAtTheOpeningIsOpenedAgain) {
  if (!IsSqlite()) GTEST_SKIP() << "a server's locks are not files";
  odbc_test_seam::EchoueRequete("database_list");
  std::unique_ptr<BaseDonnees> a = Autre();
  odbc_test_seam::Arrete();
  EXPECT_TRUE(a->FichierOuvert().has_value());
  EXPECT_NE(ReadLog().find("ouverture 1 refusée, SQLite n'a pas dit quel fichier il a ouvert"),
            std::string::npos)
      << ReadLog();
  std::string erreur;
  EXPECT_TRUE(VerrouSituation::Prend(*a, 101, 0, &erreur)) << erreur;
  EXPECT_EQ(VerrouExecution(*a, "lot.7").Prend(), Resultat::kTenu);
  EXPECT_FALSE(std::filesystem::exists(database().name() + ".verrous"));
}
#endif

TEST(NomVerrouTest, NamesTheDatabaseWithinTheServersLimit) {
  BaseDonnees db;
  db.DriverBase("mysql");
  db.NomBase("paie");
  EXPECT_EQ(NomVerrou(db, "lot.12"), "remuvax.paie.lot.12");
  db.NomBase(std::string(80, 'x'));
  const std::string nom = NomVerrou(db, "lot.12");
  EXPECT_LE(nom.size(), 64u);
  db.NomBase(std::string(79, 'x') + "y");
  EXPECT_NE(NomVerrou(db, "lot.12"), nom);
}

REMUVAX_DB_TEST_SUITE(VerrouTest);

}  // namespace
}  // namespace remuvax
