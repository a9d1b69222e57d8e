// A SQLite file renamed away, removed, or replaced by a copy under a running engine: nothing more
// is written through its connection, into either file, and the engine says so.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "gtest/gtest.h"

#include "driver/codes_calc.h"
#include "driver/issue_lot.h"
#include "fixtures/employer.h"
#include "fixtures/fixture.h"
#include "runtime/log.h"
#include "testing/calc_sur_base.h"
#include "testing/db_support.h"
#include "testing/rubriques_fixture.h"
#include "testing/test_env.h"

namespace remuvax {
namespace {

namespace employer = fixtures::employer;
using fixtures::Fixture;
using fixtures::FixtureRow;
using testing::CalcSurBase;
using testing::DbTest;

// What befalls the database's name between two payslips.
enum class Sort { kRenomme, kRemplace, kSupprime };

struct Cas {
  const char* nom;
  Sort sort;
};
constexpr Cas kCas[] = {{"renamed away", Sort::kRenomme},
                        {"replaced by a copy", Sort::kRemplace},
                        {"removed", Sort::kSupprime}};

class FichierQuitteTest : public DbTest {
 protected:
  void Charge(int situations) {
    Fixture f = Fixture::Employer();
    const FixtureRow model = f.Row("QIRGPSITU", {{"ID", employer::kFullTimeCivilServant}});
    std::vector<FixtureRow> items;
    for (FixtureRow* r : f.Rows("QIRGPRUBAGENT", {{"IDSITU", employer::kFullTimeCivilServant}})) {
      items.push_back(*r);
    }
    for (int id = 8001; id < 8001 + situations; ++id) {
      f.Add("QIRGPSITU", model.fields).Set("ID", id);
      for (const FixtureRow& item : items) f.Add("QIRGPRUBAGENT", item.fields).Set("IDSITU", id);
      f.Add("QIRGPBATCHAGENT", {{"IDBATCH", employer::kQueuedBatch}, {"IDSITU", id}});
    }
    LoadFixture(f);
    // The engine's connection is the file's only one, as a runner's is: its close would copy the
    // journal into the file if nothing kept it from it.
    db().Disconnect();
    nom_ = database().name();
  }

  // Does `sort` to the database's name, keeping descriptions of the file and its journal that
  // was there, to read them later whatever their names.
  void Agit(Sort sort) {
    ancien_ = open(nom_.c_str(), O_RDONLY | O_CLOEXEC);
    journal_ = open((nom_ + "-wal").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(ancien_, 0);
    ASSERT_GE(journal_, 0);
    switch (sort) {
      case Sort::kRenomme:
        ASSERT_EQ(std::rename(nom_.c_str(), (nom_ + ".parti").c_str()), 0);
        break;
      case Sort::kRemplace: {
        // A copy of the file as it stands (what a restore puts there), renamed over it.
        std::filesystem::copy_file(nom_, nom_ + ".copie");
        ASSERT_EQ(std::rename((nom_ + ".copie").c_str(), nom_.c_str()), 0);
        nouveau_ = open(nom_.c_str(), O_RDONLY | O_CLOEXEC);
        break;
      }
      case Sort::kSupprime:
        ASSERT_EQ(unlink(nom_.c_str()), 0);
        break;
    }
    avant_ = Empreinte();
  }

  // The old file, its journal and the file now at the name, as they stand.
  std::string Empreinte() const {
    return testing::ReadOpenFile(ancien_) + "|" + testing::ReadOpenFile(journal_) + "|" +
           (nouveau_ >= 0 ? testing::ReadOpenFile(nouveau_) : "");
  }

  void TearDown() override {
    for (int fd : {ancien_, journal_, nouveau_}) {
      if (fd >= 0) close(fd);
    }
    for (const char* suffixe : {".parti", ".parti-wal", ".parti-shm"}) {
      if (nom_.empty()) break;
      std::filesystem::remove(nom_ + suffixe);
    }
    DbTest::TearDown();
  }

  std::string nom_;
  int ancien_ = -1;
  int journal_ = -1;
  int nouveau_ = -1;
  std::string avant_;
};

// A runner whose file leaves its name between two payslips stops before the next one, writes
// nothing more anywhere (its record, its progress, its end, nor the journal's copy at its close),
// and says what happened; the command line exits with 1.
TEST_P(FichierQuitteTest, ABatchWhoseFileLeavesItsNameStoresNothingMore) {
  for (const Cas& cas : kCas) {
    SCOPED_TRACE(cas.nom);
    TearDown();
    ancien_ = journal_ = nouveau_ = -1;
    SetUp();
    Charge(4);
    auto calc = std::make_unique<CalcSurBase>(database());
    InitLog(log_path());
    int faites = 0;
    calc->SetProgressCallback([&](int16_t, int32_t, int16_t) {
      if (++faites == 1) Agit(cas.sort);
    });
    const int16_t code = calc->CalcIdBatch(employer::kQueuedBatch);
    EXPECT_EQ(faites, 1);
    EXPECT_EQ(code, kCodeErreurConnexion);
    EXPECT_TRUE(calc->DernierLot().fichier_quitte);
    const std::string message = calc->GetMessageErreur();
    EXPECT_NE(message.find("n'est plus à ce nom"), std::string::npos) << message;
    EXPECT_NE(message.find("rien de plus n'est écrit"), std::string::npos) << message;
    calc.reset();  // its connection closed
    EXPECT_TRUE(avant_ == Empreinte()) << "a file was written after it left its name";
  }
}

// A host's handle the same: the payslip after the move fails with -27, nothing written anywhere;
// the next call opens the file now at the name, as after a lost connection.
TEST_P(FichierQuitteTest, AHostsHandleWhoseFileLeavesItsNameStoresNothingMore) {
  for (const Cas& cas : kCas) {
    SCOPED_TRACE(cas.nom);
    TearDown();
    ancien_ = journal_ = nouveau_ = -1;
    SetUp();
    Charge(2);
    auto calc = std::make_unique<CalcSurBase>(database());
    InitLog(log_path());
    calc->SetPeriod(employer::kOpenPeriod);
    calc->SetSitu(8001);
    ASSERT_EQ(calc->Calcul(true), kCodeSucces) << calc->GetMessageErreur();
    Agit(cas.sort);
    calc->SetSitu(8002);
    EXPECT_EQ(calc->Calcul(true), kCodeMajAgentErreurEtat);
    const std::string message = calc->GetMessageErreur();
    EXPECT_NE(message.find("Verrou situation 8002 : la demande du verrou a échoué : pas de verrou "
                           "sur la base"),
              std::string::npos)
        << message;
    EXPECT_NE(message.find("n'est plus à ce nom"), std::string::npos) << message;
    EXPECT_TRUE(avant_ == Empreinte()) << "a file was written after it left its name";
    // The next call: the file now at the name, or none.
    const int16_t suivant = calc->Calcul(true);
    if (cas.sort == Sort::kRemplace) {
      EXPECT_EQ(suivant, kCodeSucces) << calc->GetMessageErreur();
    } else {
      EXPECT_EQ(suivant, kCodeErreurConnexion);
    }
    calc.reset();
  }
}

INSTANTIATE_TEST_SUITE_P(Sqlite, FichierQuitteTest,
                         ::testing::Values(::remuvax::testing::DbKind::kSqlite),
                         ::remuvax::testing::DbKindName);

}  // namespace
}  // namespace remuvax
