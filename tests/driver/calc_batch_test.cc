// The batch drivers on both databases: which batch runs, the codes of a run that cannot start or
// cannot go on, cancellation, progress and the statuses a run leaves.
#include <memory>
#include <string>
#include <vector>

#include "driver/calc.h"
#include "fixtures/employer.h"
#include "fixtures/fixture.h"
#include "gtest/gtest.h"
#include "runtime/base_donnees.h"
#include "runtime/log.h"
#include "testing/db_support.h"
#include "testing/test_env.h"

namespace remuvax {
namespace {

namespace employer = fixtures::employer;
using fixtures::Fixture;
using testing::DbTest;

// A Calc connected to the test's database.
class BatchCalc : public Calc {
 public:
  explicit BatchCalc(const testing::TestDatabase& database) {
    mBaseDonnees = std::make_shared<BaseDonnees>();
    database.Configure(*mBaseDonnees);
  }
};

class CalcBatchTest : public DbTest {
 protected:
  void Charge(Fixture f) {
    LoadFixture(f);
    calc_ = std::make_unique<BatchCalc>(database());
    // Calc opens the default log; the test reads its own.
    InitLog(log_path());
  }

  Variant Colonne(int batch, const std::string& column) {
    RowSet rs = Query("SELECT " + column + " FROM QIRGPBATCH WHERE ID = " + std::to_string(batch));
    return rs.AtEnd() ? Variant() : rs.Get(column);
  }

  std::unique_ptr<BatchCalc> calc_;
};

TEST_P(CalcBatchTest, ConnectionFailureIsReportedNotFinished) {
  Charge(Fixture::Employer());
  struct Case {
    const char* name;
    std::string connection;
  };
  const Case cases[] = {
      {"no database", ""},
      {"unreachable", testing::MakeTempDir("nowhere") + "/missing/dir/base.sqlite\xC2\xA4u\xC2\xA4p\xC2\xA4sqlite"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Calc calc;
    InitLog(log_path());
    if (!c.connection.empty()) calc.SetBaseDonnes(c.connection);
    EXPECT_EQ(calc.CalcBatch(), -1000);
    EXPECT_EQ(calc.GetMessageErreur().rfind("Erreur de connexion à la base ", 0), 0u);
    EXPECT_EQ(calc.CalcIdBatch(employer::kQueuedBatch), -1000);
  }
  EXPECT_EQ(Colonne(employer::kQueuedBatch, "STATUT").ToLong(), 0);
}

TEST_P(CalcBatchTest, NoDueBatchIsFinished) {
  Fixture f = Fixture::Employer();
  f.Row("QIRGPBATCH", {{"ID", employer::kQueuedBatch}}).Set("DATEB", "2099-01-01");
  Charge(f);
  SetNiveauTrace(1);
  EXPECT_EQ(calc_->CalcBatch(), 2);
  SetNiveauTrace(0);
  EXPECT_NE(ReadLog().find("Pas de traitement en attente."), std::string::npos);
  EXPECT_EQ(Colonne(employer::kQueuedBatch, "STATUT").ToLong(), 0);
}

TEST_P(CalcBatchTest, BatchThatCannotStartKeepsItsRow) {
  Fixture f = Fixture::Employer();
  f.Add("QIRGPBATCH", {{"ID", 9}, {"NOM", "déjà lancé"}, {"IDPERIODE", employer::kOpenPeriod},
                       {"DATEB", "2026-06-22"}, {"HEUREB", 20}, {"STATUT", 1}, {"POURCENT", 40}});
  f.Add("QIRGPBATCHAGENT", {{"IDBATCH", 9}, {"IDSITU", employer::kFullTimeCivilServant}, {"STATUT", 0},
                            {"MESSAGE", "Calculé"}});
  Charge(f);

  // A batch that does not exist.
  EXPECT_EQ(calc_->CalcIdBatch(77), -50);
  EXPECT_EQ(calc_->GetMessageErreur(), "Erreur à la lecture du batch");

  // A batch another runner holds, and one that has ended: neither is touched.
  EXPECT_EQ(calc_->CalcIdBatch(9), -51);
  EXPECT_EQ(calc_->GetMessageErreur(), "Erreur à la mise à jour de début de batch ");
  EXPECT_EQ(Colonne(9, "STATUT").ToLong(), 1);
  EXPECT_EQ(Colonne(9, "POURCENT").ToLong(), 40);
  EXPECT_TRUE(Colonne(9, "LOGB").IsNull());
  RowSet rs = Query("SELECT STATUT, MESSAGE FROM QIRGPBATCHAGENT WHERE IDBATCH = 9");
  EXPECT_EQ(rs.Get("MESSAGE").ToText(), "Calculé");

  EXPECT_EQ(calc_->CalcIdBatch(employer::kDoneBatch), -51);
  EXPECT_EQ(Colonne(employer::kDoneBatch, "STATUT").ToLong(), 2);
}

TEST_P(CalcBatchTest, FailedPreloadEndsTheBatchWithItsCode) {
  Fixture f = Fixture::Employer();
  f.Row("QIRGPBATCH", {{"ID", employer::kQueuedBatch}}).Set("IDPERIODE", 2699);  // no such period
  Charge(f);
  // The due batch is the queued one.
  EXPECT_EQ(calc_->CalcBatch(), -52);
  EXPECT_EQ(calc_->GetMessageErreur(), "Erreur au chargement global du batch ");
  EXPECT_EQ(Colonne(employer::kQueuedBatch, "STATUT").ToLong(), -52);
  EXPECT_FALSE(Colonne(employer::kQueuedBatch, "DATEFCALC").IsNull());
  const std::string logb = Colonne(employer::kQueuedBatch, "LOGB").ToText();
  EXPECT_NE(logb.find("Chargement Calcul Batch numéro : 2"), std::string::npos);
  EXPECT_NE(logb.find("ERREUR CALCUL BATCH : -52 : Erreur au chargement global du batch "),
            std::string::npos);
}

TEST_P(CalcBatchTest, BatchCancelledBeforeItStarts) {
  Fixture f = Fixture::Employer();
  f.Row("QIRGPBATCH", {{"ID", employer::kQueuedBatch}}).Set("ANNULER", "1");
  Charge(f);
  std::vector<int32_t> seen;
  calc_->SetProgressCallback([&](int16_t, int32_t situ, int16_t) { seen.push_back(situ); });
  EXPECT_EQ(calc_->CalcIdBatch(employer::kQueuedBatch), 3);
  EXPECT_TRUE(seen.empty());
  EXPECT_EQ(Colonne(employer::kQueuedBatch, "STATUT").ToLong(), 3);
  EXPECT_NE(Colonne(employer::kQueuedBatch, "LOGB").ToText().find("ANNULATION DU CALCUL BATCH "),
            std::string::npos);
  RowSet rs = Query("SELECT COUNT(*) FROM QIRGPLIGNES WHERE IDPERIODE = " +
                    std::to_string(employer::kOpenPeriod));
  EXPECT_EQ(rs.Get(size_t{0}).ToLong(), 0);
}

REMUVAX_DB_TEST_SUITE(CalcBatchTest);

}  // namespace
}  // namespace remuvax
