// The -wal and -shm files a connection to a SQLite file this user may not write makes beside it,
// given to their owner to write (CompagnonsSqlite), as a process holding that connection sees them.
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "gtest/gtest.h"

#include "runtime/db/fichier_sqlite.h"
#include "runtime/db/odbc.h"
#include "runtime/vb_error.h"
#include "testing/db_support.h"

namespace remuvax {
namespace {

namespace fs = std::filesystem;

// The check looks at the -shm file through a description of it, which it gives back: closing a
// descriptor of the file would drop every lock the process holds on it, SQLite's among them, and
// another program could then take the file's memory for its own while this connection uses it.
TEST(CompagnonsSqliteTest, TheConnectionsLocksOnItsShmFileOutliveTheCheck) {
  std::unique_ptr<testing::TestDatabase> base =
      testing::TestDatabase::Create(testing::DbKind::kSqlite);
  ASSERT_NE(base, nullptr);
  const std::string fichier = base->name();
  {
    std::unique_ptr<Connection> cnx = testing::OpenConnection(*base);
    Command(cnx.get(), "PRAGMA journal_mode = WAL").Query();
    Command(cnx.get(), "CREATE TABLE T (ID INTEGER)").Execute();
  }
  // The last connection closed took the -wal and -shm files away.
  ASSERT_FALSE(fs::exists(fichier + "-shm"));
  // Root may write any file: the connection is opened by another user, whom the file's mode
  // keeps from writing it, in a folder that user may write.
  const uid_t utilisateur = geteuid() == 0 ? 65534 : geteuid();
  const fs::path dossier = fs::path(fichier).parent_path();
  const fs::perms dossier_avant = fs::status(dossier).permissions();
  const fs::path odbc = std::getenv("ODBCSYSINI");
  const fs::perms odbc_avant = fs::status(odbc).permissions();
  fs::permissions(dossier, fs::perms::all);
  fs::permissions(odbc, fs::perms(0755));
  fs::permissions(fichier, fs::perms(0444));

  int vers_test[2], vers_fils[2];
  ASSERT_EQ(pipe2(vers_test, O_CLOEXEC), 0);
  ASSERT_EQ(pipe2(vers_fils, O_CLOEXEC), 0);
  const pid_t fils = fork();
  if (fils == 0) {
    // The connection is held open while the test looks at the locks, then let go.
    close(vers_test[0]);
    close(vers_fils[1]);
    if (utilisateur != geteuid() && (setgid(utilisateur) != 0 || setuid(utilisateur) != 0)) {
      _exit(10);
    }
    try {
      Connection cnx;
      {
        const CompagnonsSqlite compagnons(fichier);
        cnx.Open("DRIVER=SQLite3;DATABASE=" + fichier);
        Command(&cnx, "SELECT COUNT(*) FROM T").Query();
      }
      char c = 'v';
      if (write(vers_test[1], &c, 1) != 1) _exit(12);
      // Until the test writes or closes its end.
      (void)read(vers_fils[0], &c, 1);
    } catch (const VbError& e) {
      (void)fprintf(stderr, "%s\n", e.description().c_str());
      _exit(11);
    }
    _exit(0);
  }
  ASSERT_GT(fils, 0);
  close(vers_test[1]);
  close(vers_fils[0]);
  pollfd attente{vers_test[0], POLLIN, 0};
  char c = 0;
  const bool pret = poll(&attente, 1, 30000) == 1 && read(vers_test[0], &c, 1) == 1;
  EXPECT_TRUE(pret) << "the other user's connection did not open within 30 s";
  if (pret) {
    struct stat st {};
    ASSERT_EQ(stat((fichier + "-shm").c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, utilisateur);
    // A write lock over the whole file, asked as another program asks it, meets the connection's.
    const int fd = open((fichier + "-shm").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    struct flock verrou {};
    verrou.l_type = F_WRLCK;
    verrou.l_whence = SEEK_SET;
    ASSERT_EQ(fcntl(fd, F_GETLK, &verrou), 0);
    close(fd);
    EXPECT_NE(verrou.l_type, F_UNLCK) << "the connection holds no lock on its -shm file any more";
    EXPECT_EQ(verrou.l_pid, fils);
  }
  close(vers_fils[1]);
  close(vers_test[0]);
  int statut = -1;
  EXPECT_EQ(waitpid(fils, &statut, 0), fils);
  EXPECT_TRUE(WIFEXITED(statut) && WEXITSTATUS(statut) == 0) << statut;
  fs::permissions(fichier, fs::perms(0644));
  fs::permissions(dossier, dossier_avant);
  fs::permissions(odbc, odbc_avant);
  for (const char* a_cote : {"-wal", "-shm"}) fs::remove(fichier + a_cote);
}

}  // namespace
}  // namespace remuvax
