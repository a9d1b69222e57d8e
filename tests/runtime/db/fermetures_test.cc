#include "runtime/db/fermetures.h"

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

#include "gtest/gtest.h"

#include "runtime/db/odbc.h"
#include "runtime/vb_error.h"
#include "testing/db_support.h"

namespace remuvax {
namespace {

// A closing in the background is counted until it ends, so that the program's end can wait for it.
TEST(FermeturesTest, AClosingIsWaitedFor) {
  testing::InstallOdbcDrivers();
  for (int i = 0; i < 3; ++i) Fermetures::Ferme(std::make_unique<Connection>());
  EXPECT_TRUE(Fermetures::Attend(std::chrono::seconds(10)));
  EXPECT_EQ(Fermetures::EnCours(), 0);
}

// A call given up by the watch of a connection (Connection::Surveille) is still in the driver: what
// the driver holds of the connection is freed once it returns, and the program's end waits for that
// as for any closing. Here a write waits for a file another connection keeps locked.
TEST(FermeturesTest, AConnectionGivenUpIsWaitedForUntilItsCallReturns) {
  std::unique_ptr<testing::TestDatabase> base =
      testing::TestDatabase::Create(testing::DbKind::kSqlite);
  ASSERT_NE(base, nullptr);
  std::unique_ptr<Connection> tenant = testing::OpenConnection(*base);
  Command(tenant.get(), "CREATE TABLE T (A INTEGER)").Execute();
  tenant->BeginTransaction();
  Command(tenant.get(), "INSERT INTO T VALUES (1)").Execute();
  auto surveillee = std::make_unique<Connection>();
  surveillee->Open(base->ConnectionString() + ";Timeout=20000");
  surveillee->Surveille(std::chrono::steady_clock::now() + std::chrono::milliseconds(200));
  EXPECT_THROW(Command(surveillee.get(), "INSERT INTO T VALUES (2)").Execute(), VbError);
  ASSERT_TRUE(surveillee->abandonnee());
  EXPECT_EQ(Fermetures::EnCours(), 1);
  EXPECT_FALSE(Fermetures::Attend(std::chrono::milliseconds(100)));
  // The lock goes: the driver's call returns, and the connection is let go by its owner.
  tenant->Rollback();
  surveillee.reset();
  EXPECT_TRUE(Fermetures::Attend(std::chrono::seconds(10)));
  EXPECT_EQ(Fermetures::EnCours(), 0);
}

// A program that ends while a closing is under way waits for it: the connection is closed, not cut
// short with the process. Seen on an SQLite file in write-ahead mode, whose journal file goes only
// when its last connection is closed; the closing is slowed down, so that a program that did not
// wait would be gone before it (fermeture_fin_programme.cc).
TEST(FermeturesTest, TheProgramsEndWaitsForAClosingUnderWay) {
  std::unique_ptr<testing::TestDatabase> base =
      testing::TestDatabase::Create(testing::DbKind::kSqlite);
  ASSERT_NE(base, nullptr);
  std::string programme = REMUVAX_FERMETURE_FIN;
  std::string chemin = base->name();
  std::string pause = "300";
  char* argv[] = {programme.data(), chemin.data(), pause.data(), nullptr};
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    execv(argv[0], argv);
    _exit(127);
  }
  int statut = 0;
  ASSERT_EQ(waitpid(pid, &statut, 0), pid);
  ASSERT_TRUE(WIFEXITED(statut)) << statut;
  // 0: the table written, the journal there, the connection handed over before the end.
  ASSERT_EQ(WEXITSTATUS(statut), 0);
  EXPECT_FALSE(std::filesystem::exists(chemin + "-wal")) << "the connection was not closed";
  std::unique_ptr<Connection> cnx = testing::OpenConnection(*base);
  EXPECT_EQ(Command(cnx.get(), "SELECT COUNT(*) FROM ECRITE").Query().At(0, 0).ToLong(), 0);
}

}  // namespace
}  // namespace remuvax
