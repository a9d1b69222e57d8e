// The batch record on both databases: choosing the due batch, claiming it, the situations'
// statuses, progress, cancellation and the log text.
#include "driver/batch.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "gtest/gtest.h"

#include "fixtures/employer.h"
#include "fixtures/fixture.h"
#include "runtime/db/base_donnees.h"
#include "runtime/db/odbc.h"
#include "runtime/db/odbc_test_seam.h"
#include "runtime/db/verrou.h"
#include "runtime/log.h"
#include "runtime/text.h"
#include "runtime/vb_date.h"
#include "testing/db_support.h"

namespace remuvax {
namespace {

namespace employer = fixtures::employer;
using fixtures::Fixture;
using testing::DbTest;

double At(int y, int m, int d, int h, int mi, int s) {
  return WithTime(DateSerial(y, m, d), h, mi, s);
}

class BatchTest : public DbTest {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    if (HasFatalFailure()) return;
    Fixture f = Fixture::Employer();
    f.Row("QIRGPSITU", {{"ID", employer::kPartTimeCivilServant}}).Set("CALCULPAIEINTERDIT", "1");
    // A situation of the batch that no longer exists.
    f.Add("QIRGPBATCHAGENT", {{"IDBATCH", employer::kQueuedBatch}, {"IDSITU", 999}});
    LoadFixture(f);
  }

  void Sql(const std::string& sql) { Exec(sql); }

  // STATUT and MESSAGE of the situations of a batch, "NULL" for NULL, in IDSITU order.
  std::vector<std::string> Statuts(int batch) {
    RowSet rs = Query("SELECT IDSITU, STATUT, MESSAGE FROM QIRGPBATCHAGENT WHERE IDBATCH = " +
                      std::to_string(batch) + " ORDER BY IDSITU");
    std::vector<std::string> out;
    for (; !rs.AtEnd(); rs.Next()) {
      const Variant& st = rs.Get("STATUT");
      const Variant& msg = rs.Get("MESSAGE");
      out.push_back(rs.Get("IDSITU").ToText() + ":" + (st.IsNull() ? "NULL" : st.ToText()) + ":" +
                    (msg.IsNull() ? "NULL" : msg.ToText()));
    }
    return out;
  }

  Variant Colonne(int batch, const std::string& column) {
    RowSet rs = Query("SELECT " + column + " FROM QIRGPBATCH WHERE ID = " + std::to_string(batch));
    return rs.AtEnd() ? Variant() : rs.Get(column);
  }
};

TEST_P(BatchTest, GetBatchChoosesTheOldestDueWaitingBatch) {
  // Waiting: 2 (22 June, 20 h, from the fixture), 5 (22 June, 9 h), 7 (21 June, no hour).
  // Never chosen: 3 cancelled, 4 running.
  Sql("INSERT INTO QIRGPBATCH (ID, NOM, IDPERIODE, DATEB, HEUREB, STATUT) VALUES "
      "(5, 'matin', 2606, '2026-06-22', 9, 0)");
  Sql("INSERT INTO QIRGPBATCH (ID, NOM, IDPERIODE, DATEB, HEUREB, STATUT) VALUES "
      "(7, 'sans heure', 2606, '2026-06-21', NULL, 0)");
  Sql("INSERT INTO QIRGPBATCH (ID, IDPERIODE, DATEB, HEUREB, STATUT, ANNULER) VALUES "
      "(3, 2606, '2026-06-01', 1, 0, '1')");
  Sql("INSERT INTO QIRGPBATCH (ID, IDPERIODE, DATEB, HEUREB, STATUT) VALUES (4, 2606, '2026-06-01', 7, 1)");
  SetNiveauTrace(2);

  struct Step {
    double now;
    const char* sql_before;  // run before the search
    int32_t expected;
  };
  const Step steps[] = {
      {At(2026, 6, 20, 23, 59, 59), nullptr, -1},
      {At(2026, 6, 21, 0, 0, 0), nullptr, 7},  // no hour counts as midnight
      {At(2026, 6, 22, 8, 59, 59), "UPDATE QIRGPBATCH SET STATUT = 2 WHERE ID = 7", -1},
      {At(2026, 6, 22, 9, 0, 0), nullptr, 5},
      {At(2026, 7, 1, 12, 0, 0), nullptr, 5},  // earlier start wins over the smaller id
      {At(2026, 7, 1, 12, 0, 0), "UPDATE QIRGPBATCH SET STATUT = 1 WHERE ID = 5", 2},
      {At(2026, 7, 1, 12, 0, 0), "UPDATE QIRGPBATCH SET ANNULER = '1' WHERE ID = 2", -1},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(FormatSqlDateTime(step.now));
    if (step.sql_before != nullptr) Sql(step.sql_before);
    Batch batch;
    batch.set_clock([&] { return step.now; });
    EXPECT_EQ(batch.GetBatch(db()), step.expected);
  }
  const std::string log = ReadLog();
  EXPECT_NE(log.find("Test date dtBatch <= dtJour : 2026-06-22 09:00:00 <= 2026-06-22 08:59:59"),
            std::string::npos);
  EXPECT_NE(log.find("Test date dtBatch <= dtJour : 2026-06-21 00:00:00 <= "), std::string::npos);
  EXPECT_NE(log.find("GetBatch resultat: 5"), std::string::npos);
  SetNiveauTrace(0);

  Sql("DROP TABLE QIRGPBATCHAGENT");
  Sql("DROP TABLE QIRGPBATCH");
  EXPECT_EQ(Batch().GetBatch(db()), -1);
  EXPECT_NE(ReadLog().find("BATCH GetBatch : "), std::string::npos);
}

TEST_P(BatchTest, LoadBatchReadsTheRowOrReportsItMissing) {
  Batch batch;
  batch.set_clock([] { return At(2026, 6, 22, 20, 0, 5); });
  ASSERT_TRUE(batch.LoadBatch(db(), employer::kQueuedBatch));
  EXPECT_EQ(batch.idBatch, employer::kQueuedBatch);
  EXPECT_EQ(batch.IdEtablissement, employer::kEstablishment);
  EXPECT_EQ(batch.IdPeriode, employer::kOpenPeriod);
  EXPECT_EQ(batch.Nom, "Paie de juin 2026");
  EXPECT_EQ(batch.Niveaulog, 1);
  EXPECT_EQ(batch.MessLogBatch, "\r\n22/06/2026 20:00:05 : Chargement Calcul Batch numéro : 2");

  EXPECT_FALSE(batch.LoadBatch(db(), 77));
  EXPECT_EQ(batch.idBatch, 0);
  EXPECT_EQ(batch.IdPeriode, 0);
  EXPECT_NE(batch.MessLogBatch.find(
                "\r\n22/06/2026 20:00:05 : Chargement Calcul Batch numéro : 77"
                "\r\n22/06/2026 20:00:05 : BATCH Erreur au chargement du batch numéro : 77, batch "
                "inexistant"),
            std::string::npos);
  EXPECT_NE(ReadLog().find("++ERREUR++ BATCH Erreur au chargement du batch numéro : 77"),
            std::string::npos);
  EXPECT_TRUE(batch.Inexistant());

  batch.LogBatch(" suite");
  EXPECT_EQ(CharRight(batch.MessLogBatch, 6), " suite");

  // A table that cannot be read says nothing of the batch: it may well be there.
  ASSERT_TRUE(batch.LoadBatch(db(), employer::kQueuedBatch));
  EXPECT_FALSE(batch.Inexistant());
  Sql("DROP TABLE QIRGPBATCHAGENT");
  Sql("DROP TABLE QIRGPBATCH");
  EXPECT_FALSE(batch.LoadBatch(db(), employer::kQueuedBatch));
  EXPECT_FALSE(batch.Inexistant());
}

TEST_P(BatchTest, AnnulerReadsTheFlagWrittenByAnotherConnection) {
  Batch batch;
  ASSERT_TRUE(batch.LoadBatch(db(), employer::kQueuedBatch));
  std::unique_ptr<Connection> other = testing::OpenConnection(database());
  struct Case {
    const char* value;
    bool cancelled;
  };
  const Case cases[] = {{"NULL", false}, {"'0'", false}, {"''", false},
                        {"'2'", false},  {"'1'", true},  {"'0'", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    Command(other.get(),
            std::string("UPDATE QIRGPBATCH SET ANNULER = ") + c.value + " WHERE ID = 2")
        .Execute();
    EXPECT_EQ(batch.Annuler(db()), c.cancelled);
    EXPECT_EQ(batch.Annulation, c.cancelled);
  }
  // A batch whose row has gone is cancelled.
  Command(other.get(), "DELETE FROM QIRGPBATCH WHERE ID = 2").Execute();
  EXPECT_TRUE(batch.Annuler(db()));
  EXPECT_TRUE(batch.Annulation);
  // A read that fails says nothing of the flag: the run goes on.
  Command(other.get(), "DROP TABLE QIRGPBATCHAGENT").Execute();
  Command(other.get(), "DROP TABLE QIRGPBATCH").Execute();
  EXPECT_FALSE(batch.Annuler(db()));
  EXPECT_FALSE(batch.Annulation);
}

TEST_P(BatchTest, MajDebutClaimsAWaitingBatchOnce) {
  Sql("UPDATE QIRGPBATCH SET POURCENT = 40, LOGB = 'ancien', DATEFCALC = '2026-06-01 00:00:00' "
      "WHERE ID = 2");
  Sql("UPDATE QIRGPBATCHAGENT SET STATUT = -21, MESSAGE = 'ancien' WHERE IDBATCH = 2");
  Batch batch;
  // A moment with a fraction of a second, which the column does not keep.
  batch.set_clock([] { return At(2026, 6, 22, 20, 0, 5) + 0.6 / 86400; });
  ASSERT_TRUE(batch.LoadBatch(db(), employer::kQueuedBatch));
  ASSERT_EQ(batch.MajDebut(db()), Batch::IssueDebut::kPris) << ReadLog();
  EXPECT_TRUE(batch.Demarre());
  // The row read back holds this claim's start stamp: what tells a claim whose answer was lost.
  std::optional<int16_t> statut;
  ASSERT_TRUE(batch.LitStatut(db(), statut));
  EXPECT_EQ(statut, 1);
  EXPECT_TRUE(batch.DebutEnvoye());
  EXPECT_EQ(Colonne(2, "STATUT").ToLong(), 1);
  EXPECT_EQ(Colonne(2, "POURCENT").ToLong(), 0);
  EXPECT_TRUE(Colonne(2, "LOGB").IsNull());
  EXPECT_TRUE(Colonne(2, "DATEFCALC").IsNull());
  EXPECT_FALSE(Colonne(2, "DATEDCALC").IsNull());
  const std::vector<std::string> prepared = {"100:1:Agent non calculable : archivé",
                                             "101:NULL:NULL",
                                             "102:1:Agent non calculable : interdit de calcul",
                                             "103:NULL:NULL",
                                             "104:NULL:NULL",
                                             "999:NULL:NULL"};
  EXPECT_EQ(Statuts(2), prepared);

  // A second runner finds the batch taken and changes nothing of it.
  ASSERT_TRUE(batch.MajStatutAg(db(), 101, 0, ""));
  Batch second;
  second.set_clock([] { return At(2026, 6, 22, 20, 0, 8); });
  ASSERT_TRUE(second.LoadBatch(db(), employer::kQueuedBatch));
  EXPECT_EQ(second.MajDebut(db()), Batch::IssueDebut::kPasEnAttente);
  EXPECT_FALSE(second.Demarre());
  // The row running is not its claim's.
  ASSERT_TRUE(second.LitStatut(db(), statut));
  EXPECT_EQ(statut, 1);
  EXPECT_FALSE(second.DebutEnvoye());
  EXPECT_EQ(Statuts(2)[1], "101:0:Calculé");
  EXPECT_EQ(Colonne(2, "STATUT").ToLong(), 1);
  EXPECT_NE(ReadLog().find("BATCH MajDebut : 0 ligne(s) mise(s) à jour."), std::string::npos);

  // A finished batch is not started again.
  Batch done;
  ASSERT_TRUE(done.LoadBatch(db(), employer::kDoneBatch));
  EXPECT_EQ(done.MajDebut(db()), Batch::IssueDebut::kPasEnAttente);
  EXPECT_EQ(Colonne(1, "STATUT").ToLong(), 2);
  EXPECT_EQ(Statuts(1)[0], "101:0:Calculé");
}

TEST_P(BatchTest, MajAvancementWritesOnlyAChangedPercentage) {
  Batch batch;
  ASSERT_TRUE(batch.LoadBatch(db(), employer::kQueuedBatch));
  batch.MessLogBatch.clear();
  struct Step {
    int64_t total, done;
    int expected;  // POURCENT afterwards; -1: nothing written
  };
  const Step steps[] = {{8, 0, -1},  {8, 1, 12}, {8, 1, -1}, {8, 3, 38},
                        {8, 8, 100}, {8, 8, -1}, {0, 0, 0}};
  for (const Step& s : steps) {
    SCOPED_TRACE(std::to_string(s.done) + "/" + std::to_string(s.total));
    Sql("UPDATE QIRGPBATCH SET POURCENT = -1, LOGB = 'x' WHERE ID = 2");
    EXPECT_TRUE(batch.MajAvancement(db(), s.total, s.done));
    EXPECT_EQ(Colonne(2, "POURCENT").ToLong(), s.expected);
    // An empty log text leaves LOGB NULL.
    EXPECT_EQ(Colonne(2, "LOGB").IsNull(), s.expected != -1);
  }

  // A batch of one situation writes its 0 even when 0 was the last percentage written.
  Batch single;
  ASSERT_TRUE(single.LoadBatch(db(), employer::kDoneBatch));
  for (int i = 0; i < 2; ++i) {
    Sql("UPDATE QIRGPBATCH SET POURCENT = -1 WHERE ID = 1");
    EXPECT_TRUE(single.MajAvancement(db(), 1, 0));
    EXPECT_EQ(Colonne(1, "POURCENT").ToLong(), 0);
  }

  EXPECT_FALSE(single.LoadBatch(db(), 55));
  EXPECT_FALSE(single.MajAvancement(db(), 4, 1));
  EXPECT_NE(ReadLog().find("BATCH MajAvancement : 0 ligne(s) mise(s) à jour."), std::string::npos);
}

TEST(BatchPercentage, RoundsHalvesToEven) {
  struct Case {
    int64_t total, done;
    int16_t expected;
  };
  const Case cases[] = {{8, 1, 12}, {8, 3, 38}, {8, 5, 62}, {8, 7, 88}, {8, 8, 100},
                        {3, 1, 33}, {3, 2, 67}, {0, 5, 0},  {-2, 1, 0}, {2, 5, 100}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.done) + "/" + std::to_string(c.total));
    EXPECT_EQ(Batch::Pourcentage(c.total, c.done), c.expected);
  }
}

// The end is written on a running batch only: one that has ended, or is still waiting, keeps its
// status (no failure is ever written over a finished batch).
TEST_P(BatchTest, MajFinWritesStatusEndStampAndTheWholeLogTextOfARunningBatch) {
  Batch batch;
  ASSERT_TRUE(batch.LoadBatch(db(), employer::kQueuedBatch));
  EXPECT_EQ(batch.MajFin(db(), 3), Batch::Fin::kPasEnCours);
  EXPECT_EQ(Colonne(2, "STATUT").ToLong(), 0);
  Sql("UPDATE QIRGPBATCH SET STATUT = 1 WHERE ID = 2");
  std::string text;
  while (CharLength(text) < 25000) text += "Période é ";
  text = CharLeft(text, 25000);
  batch.MessLogBatch = text;
  ASSERT_EQ(batch.MajFin(db(), 3), Batch::Fin::kEcrite);
  EXPECT_EQ(Colonne(2, "STATUT").ToLong(), 3);
  EXPECT_FALSE(Colonne(2, "DATEFCALC").IsNull());
  EXPECT_EQ(Colonne(2, "LOGB").ToText(), text);
  std::optional<int16_t> statut;
  ASSERT_TRUE(batch.LitStatut(db(), statut));
  EXPECT_EQ(statut, 3);

  Batch fini;
  ASSERT_TRUE(fini.LoadBatch(db(), employer::kDoneBatch));
  EXPECT_EQ(fini.MajFin(db(), -52), Batch::Fin::kPasEnCours);
  EXPECT_EQ(Colonne(1, "STATUT").ToLong(), 2);

  EXPECT_FALSE(batch.LoadBatch(db(), 55));
  EXPECT_EQ(batch.MajFin(db(), -50), Batch::Fin::kPasEnCours);
  ASSERT_TRUE(batch.LitStatut(db(), statut));
  EXPECT_FALSE(statut.has_value());
  EXPECT_NE(ReadLog().find("BATCH MajFin : 0 ligne(s) mise(s) à jour."), std::string::npos);
}

TEST_P(BatchTest, AgentsInitReqListsTheBatchsExistingSituations) {
  Sql("INSERT INTO QIRGPBATCHAGENT (IDBATCH, IDSITU) VALUES (5, 101)");
  Batch batch;
  ASSERT_TRUE(batch.LoadBatch(db(), employer::kQueuedBatch));
  int64_t count = -1;
  ASSERT_TRUE(batch.AgentsInitReq(db(), count));
  EXPECT_EQ(count, 5);  // 999 has no situation
  std::vector<int32_t> ids;
  for (; !batch.mRsAg.AtEnd(); batch.mRsAg.Next())
    ids.push_back(batch.mRsAg.Get("IDSITU").ToLong());
  EXPECT_EQ(ids, (std::vector<int32_t>{100, 101, 102, 103, 104}));

  Sql("DROP TABLE QIRGPSITU");
  EXPECT_FALSE(batch.AgentsInitReq(db(), count));
  EXPECT_EQ(count, 0);
  EXPECT_TRUE(batch.mRsAg.AtEnd());
  EXPECT_NE(ReadLog().find("BATCH AgentsInitReq : "), std::string::npos);
}

TEST_P(BatchTest, MajStatutAgRecordsTheResultCutToTheColumn) {
  Batch batch;
  ASSERT_TRUE(batch.LoadBatch(db(), employer::kQueuedBatch));
  // A long message of accented characters with a quote: kept to the column's 255 characters.
  std::string long_message = "L'agent ";
  while (CharLength(long_message) < 300) long_message += "é";
  struct Case {
    int32_t situ;
    int16_t code;
    std::string message;
    std::string stored;
  };
  const Case cases[] = {
      {101, 0, "", "Calculé"},
      // Stored with a report of the engine: the report.
      {100, 0, "Situation 100 : rubrique 4530 : la formule",
       "Situation 100 : rubrique 4530 : la formule"},
      {102, -60, "\r\n", "\r\n"},
      {103, -21, "La période de paie à calculer est fermée!\r\n",
       "La période de paie à calculer est fermée!\r\n"},
      {104, -1000, long_message, CharLeft(long_message, 255)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.situ);
    ASSERT_TRUE(batch.MajStatutAg(db(), c.situ, c.code, c.message)) << ReadLog();
    RowSet rs =
        Query("SELECT STATUT, MESSAGE FROM QIRGPBATCHAGENT WHERE IDBATCH = 2 AND IDSITU = " +
              std::to_string(c.situ));
    ASSERT_FALSE(rs.AtEnd());
    EXPECT_EQ(rs.Get("STATUT").ToLong(), c.code);
    EXPECT_EQ(rs.Get("MESSAGE").ToText(), c.stored);
  }
  EXPECT_FALSE(batch.MajStatutAg(db(), 4242, -3, "x"));
  EXPECT_NE(ReadLog().find("BATCH MajStatutAg : 0 ligne(s) mise(s) à jour."), std::string::npos);
}

// The batches left running that no runner holds now: their run locks are looked at, never taken,
// so that a runner taking its lock back after a new connection never finds it held by a check. No
// statement asks for a lock on a server; no lock file is made on SQLite. A list that cannot be
// read is a failure, never "none".
TEST_P(BatchTest, EnCoursSansExecutionLooksAtTheRunLocksWithoutTakingThem) {
  Sql("UPDATE QIRGPBATCH SET STATUT = 1 WHERE ID = 2");
  const std::vector<int32_t> lot = {employer::kQueuedBatch};
  auto en_cours = [&] {
    std::vector<int32_t> ids;
    EXPECT_TRUE(Batch::EnCoursSansExecution(db(), ids)) << ReadLog();
    return ids;
  };
#ifdef REMUVAX_TEST_SEAMS
  odbc_test_seam::Enregistre();
#endif
  EXPECT_EQ(en_cours(), lot);
#ifdef REMUVAX_TEST_SEAMS
  for (const odbc_test_seam::AppelTrace& appel : odbc_test_seam::Trace()) {
    EXPECT_EQ(appel.sql.find("GET_LOCK"), std::string::npos) << appel.sql;
  }
  odbc_test_seam::Arrete();
#endif
  if (IsSqlite()) {
    EXPECT_FALSE(std::filesystem::exists(db().NomBase() + ".verrous"));
  }
  {
    BaseDonnees vivant;
    database().Configure(vivant);
    ASSERT_TRUE(vivant.Connect());
    VerrouExecution tenu(vivant, Batch::NomVerrouExecution(employer::kQueuedBatch));
    ASSERT_EQ(tenu.Prend(), VerrouExecution::Resultat::kTenu);
    EXPECT_EQ(en_cours(), std::vector<int32_t>{});
  }
  EXPECT_EQ(en_cours(), lot);
#ifdef REMUVAX_TEST_SEAMS
  odbc_test_seam::EchoueRequete("WHERE STATUT = 1 ORDER BY ID");
  std::vector<int32_t> ids = {99};
  EXPECT_FALSE(Batch::EnCoursSansExecution(db(), ids));
  EXPECT_TRUE(odbc_test_seam::Declenche());
  odbc_test_seam::Arrete();
  EXPECT_EQ(ids, std::vector<int32_t>{});
#endif
}

REMUVAX_DB_TEST_SUITE(BatchTest);

}  // namespace
}  // namespace remuvax

namespace remuvax {
namespace {

// A server whose temporary tables are tiny: the situation count still works but the list, which
// needs a temporary table to sort out distinct situations, fails. Only MariaDB can show this.
class BatchListTest : public testing::DbTest {};

TEST_P(BatchListTest, ListFailingAfterTheCountIsAFailure) {
  LoadFixture(fixtures::Fixture::Employer());
  Exec(
      "INSERT INTO QIRGPSITU (ID, IDPERS, IDETABLISSEMENT) SELECT 10000 + seq, 1001, 3 FROM seq_1_to_3000");
  Exec("INSERT INTO QIRGPBATCHAGENT (IDBATCH, IDSITU) SELECT 2, 10000 + seq FROM seq_1_to_3000");
  Exec("SET SESSION tmp_memory_table_size = 0");
  Exec("SET SESSION tmp_disk_table_size = 1024");
  Batch batch;
  ASSERT_TRUE(batch.LoadBatch(db(), fixtures::employer::kQueuedBatch));
  int64_t count = 0;
  EXPECT_FALSE(batch.AgentsInitReq(db(), count));
  EXPECT_EQ(count, 3005);  // the count was read before the list failed
  EXPECT_TRUE(batch.mRsAg.AtEnd());
  EXPECT_NE(ReadLog().find("BATCH AgentsInitReq : "), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Server, BatchListTest, ::testing::Values(testing::DbKind::kMariaDb),
                         testing::DbKindName);

}  // namespace
}  // namespace remuvax
