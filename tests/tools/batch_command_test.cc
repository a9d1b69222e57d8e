// `remuvax batch` run as a program on both databases: what it prints and the exit status it gives.
#include <stdio.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "gtest/gtest.h"

#include "fixtures/employer.h"
#include "fixtures/fixture.h"
#include "runtime/db/base_donnees.h"
#include "runtime/db/verrou.h"
#include "runtime/text.h"
#include "testing/db_support.h"
#include "testing/test_env.h"

namespace remuvax {
namespace {

namespace employer = fixtures::employer;
using fixtures::Fixture;
using testing::DbTest;

struct Sortie {
  int status = -1;
  std::string out;
};

// The command-line program built beside this test program.
std::string Programme() {
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe");
  return (self.parent_path().parent_path() / "tools" / "remuvax").string();
}

class BatchCommandTest : public DbTest {
 protected:
  // The connection text of the test's database, as a host passes it.
  std::string Base() {
    BaseDonnees b;
    database().Configure(b);
    const std::string sep = "\xC2\xA4";
    std::string text = b.NomBase() + sep + b.UserBase() + sep + b.MotPasseBase() + sep + b.DriverBase();
    if (!IsSqlite()) text += sep + b.HostBase() + sep + b.PortBase();
    return text;
  }

  // Runs the program with its output into a pipe (not a terminal); stderr joins stdout.
  Sortie Lance(const std::string& args) {
    const std::string dir = testing::MakeTempDir("cli");
    const std::string cmd = "TEMP=" + dir + " '" + Programme() + "' batch --connexion '" + Base() + "' " +
                            args + " 2>&1";
    Sortie run;
    FILE* pipe = popen(cmd.c_str(), "r");
    if (pipe == nullptr) return run;
    char buf[4096];
    size_t n = 0;
    while ((n = fread(buf, 1, sizeof buf, pipe)) > 0) run.out.append(buf, n);
    const int raw = pclose(pipe);
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return run;
  }
};

TEST_P(BatchCommandTest, ReportsWhatRanAndExitsWithItsStatus) {
  Fixture f = Fixture::Employer();
  f.Row("QIRGPBATCH", {{"ID", employer::kQueuedBatch}}).Set("DATEB", "2099-01-01");
  LoadFixture(f);

  Sortie none = Lance("");
  EXPECT_EQ(none.status, 0) << none.out;
  EXPECT_NE(none.out.find("No batch is due."), std::string::npos) << none.out;

  Sortie missing = Lance("--id 77");
  EXPECT_EQ(missing.status, 1) << missing.out;
  EXPECT_NE(missing.out.find("Batch 77: the batch could not be read (-50)\n"
                             "  Erreur à la lecture du batch\n  Le batch 77 n'existe pas\n"),
            std::string::npos)
      << missing.out;

  Sortie done = Lance("--id 1");
  EXPECT_EQ(done.status, 1) << done.out;
  EXPECT_NE(done.out.find("(-51)"), std::string::npos) << done.out;

  // Ids are 32-bit: one past 16 bits is looked for, one past 32 bits is refused.
  Sortie large = Lance("--id 70000");
  EXPECT_EQ(large.status, 1) << large.out;
  EXPECT_NE(large.out.find("Batch 70000: the batch could not be read (-50)"), std::string::npos)
      << large.out;

  for (const char* id : {"zero", "0", "2147483648", "12x", ""}) {
    SCOPED_TRACE(id);
    Sortie wrong = Lance(std::string("--id '") + id + "'");
    EXPECT_EQ(wrong.status, 2) << wrong.out;
    EXPECT_NE(wrong.out.find("usage: remuvax batch"), std::string::npos);
  }
}

TEST_P(BatchCommandTest, PrintsProgressLinesAndASummary) {
  LoadFixture(Fixture::Employer());
  Sortie run = Lance("");
  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_NE(run.out.find(" 20 %  situation 100  code -60\n"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("100 %  situation 104  code "), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("Batch 2 \"Paie de juin 2026\": finished (2)"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("situations: 5, computed: "), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("refused by the test: 1, failed: "), std::string::npos) << run.out;
  EXPECT_NE(run.out.find(" ms per payslip"), std::string::npos) << run.out;
}

// A batch table that cannot be read is a failure with the database's reason, never "No batch is
// due."; a missing SQLite file is a connection failure, and the file is not created.
TEST_P(BatchCommandTest, UnreadableBatchTableFails) {
  Sortie sans_table = Lance("");
  EXPECT_EQ(sans_table.status, 1) << sans_table.out;
  EXPECT_EQ(sans_table.out.find("No batch is due."), std::string::npos) << sans_table.out;
  EXPECT_NE(sans_table.out.find("Batch: the batch could not be read (-50)\n"
                                "  Erreur à la lecture du batch\n  ["),
            std::string::npos)
      << sans_table.out;
  EXPECT_NE(LowerCase(sans_table.out).find("qirgpbatch"), std::string::npos) << sans_table.out;

  if (!IsSqlite()) return;
  const std::string absent = testing::MakeTempDir("absent") + "/paie.db";
  Sortie sans_fichier = Lance("--sqlite '" + absent + "'");
  EXPECT_EQ(sans_fichier.status, 1) << sans_fichier.out;
  EXPECT_NE(sans_fichier.out.find("no connection to the database (-1000)"), std::string::npos)
      << sans_fichier.out;
  EXPECT_NE(sans_fichier.out.find("Le fichier de la base SQLite n'existe pas : " + absent),
            std::string::npos)
      << sans_fichier.out;
  EXPECT_FALSE(std::filesystem::exists(absent));
}

// The queued batch left running by a runner that died after its first situation; then the same
// batch while this process holds its run lock, as a live runner does.
TEST_P(BatchCommandTest, ResumesADeadRunnersBatchButNotALiveOnes) {
  Fixture f = Fixture::Employer();
  f.Row("QIRGPBATCH", {{"ID", employer::kQueuedBatch}}).Set("STATUT", 1);
  f.Row("QIRGPBATCHAGENT",
        {{"IDBATCH", employer::kQueuedBatch}, {"IDSITU", employer::kArchivedSituation}})
      .Set("STATUT", -60)
      .Set("MESSAGE", "Agent non calculable : archivé");
  LoadFixture(f);

  Sortie sans_id = Lance("--resume");
  EXPECT_EQ(sans_id.status, 2) << sans_id.out;
  EXPECT_NE(sans_id.out.find("--resume needs the batch's --id"), std::string::npos) << sans_id.out;

  {
    BaseDonnees vivant;
    database().Configure(vivant);
    ASSERT_TRUE(vivant.Connect());
    VerrouExecution tenu(vivant, "lot." + std::to_string(employer::kQueuedBatch));
    ASSERT_EQ(tenu.Prend(), VerrouExecution::Resultat::kTenu);
    Sortie refus = Lance("--id 2 --resume");
    EXPECT_EQ(refus.status, 1) << refus.out;
    EXPECT_NE(refus.out.find("not resumed (-54)"), std::string::npos) << refus.out;
    EXPECT_NE(refus.out.find("Reprise refusée : le batch 2 est en cours dans un autre traitement"),
              std::string::npos)
        << refus.out;
  }

  Sortie reprise = Lance("--id 2 --resume");
  EXPECT_EQ(reprise.status, 0) << reprise.out;
  EXPECT_EQ(reprise.out.find("situation 100 "), std::string::npos) << reprise.out;
  EXPECT_NE(reprise.out.find("100 %  situation 104  code "), std::string::npos) << reprise.out;
  EXPECT_NE(reprise.out.find("Batch 2 \"Paie de juin 2026\": finished (2)"), std::string::npos)
      << reprise.out;
  RowSet rs = Query("SELECT STATUT FROM QIRGPBATCH WHERE ID = 2");
  EXPECT_EQ(rs.Get(size_t{0}).ToLong(), 2);
}

REMUVAX_DB_TEST_SUITE(BatchCommandTest);

}  // namespace
}  // namespace remuvax
