// The batch drivers on both databases: which batch runs, the codes of a run that cannot start or
// cannot go on, cancellation, progress and the statuses a run leaves.
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "gtest/gtest.h"

#include "driver/calc.h"
#include "driver/codes_calc.h"
#include "driver/issue_lot.h"
#include "fixtures/employer.h"
#include "fixtures/fixture.h"
#include "runtime/db/attentes.h"
#include "runtime/db/base_donnees.h"
#include "runtime/db/odbc_test_seam.h"
#include "runtime/db/verrou.h"
#include "runtime/log.h"
#include "runtime/text.h"
#include "testing/calc_sur_base.h"
#include "testing/db_support.h"
#include "testing/disque_plein.h"
#include "testing/rubriques_fixture.h"
#include "testing/test_env.h"

namespace remuvax {
namespace {

namespace employer = fixtures::employer;
using fixtures::Fixture;
using fixtures::FixtureRow;
using testing::CalcSurBase;
using testing::DbTest;

class CalcBatchTest : public DbTest {
 protected:
  void Charge(Fixture f) {
    LoadFixture(f);
    calc_ = std::make_unique<CalcSurBase>(database());
    // Calc opens the default log; the test reads its own.
    InitLog(log_path());
  }

  Variant Colonne(int batch, const std::string& column) {
    RowSet rs = Query("SELECT " + column + " FROM QIRGPBATCH WHERE ID = " + std::to_string(batch));
    return rs.AtEnd() ? Variant() : rs.Get(column);
  }

  int64_t Nombre(const std::string& sql) { return Query(sql).Get(size_t{0}).ToLong(); }

  // situation -> "STATUT:MESSAGE" of a batch's situations ("NULL" for NULL).
  // The error lines of the engine's log, to show why a situation failed.
  std::string Erreurs() const {
    std::istringstream log(ReadLog());
    std::string out;
    for (std::string line; std::getline(log, line);) {
      if (line.find("++ERREUR++") != std::string::npos) out += line + "\n";
    }
    return out;
  }

  std::map<int32_t, std::string> Statuts(int batch) {
    RowSet rs = Query("SELECT IDSITU, STATUT, MESSAGE FROM QIRGPBATCHAGENT WHERE IDBATCH = " +
                      std::to_string(batch));
    std::map<int32_t, std::string> out;
    for (; !rs.AtEnd(); rs.Next()) {
      const Variant& st = rs.Get("STATUT");
      const Variant& msg = rs.Get("MESSAGE");
      out[rs.Get("IDSITU").ToLong()] =
          (st.IsNull() ? "NULL" : st.ToText()) + ":" + (msg.IsNull() ? "NULL" : msg.ToText());
    }
    return out;
  }

  // Copies of the full-time civil servant (situation, standing items) with ids first.., all in
  // `batch`.
  static void AjouteCopies(Fixture& f, int first, int count, int batch) {
    const FixtureRow model = f.Row("QIRGPSITU", {{"ID", employer::kFullTimeCivilServant}});
    std::vector<FixtureRow> items;
    for (FixtureRow* r : f.Rows("QIRGPRUBAGENT", {{"IDSITU", employer::kFullTimeCivilServant}})) {
      items.push_back(*r);
    }
    for (int id = first; id < first + count; ++id) {
      f.Add("QIRGPSITU", model.fields).Set("ID", id);
      for (const FixtureRow& item : items) f.Add("QIRGPRUBAGENT", item.fields).Set("IDSITU", id);
      f.Add("QIRGPBATCHAGENT", {{"IDBATCH", batch}, {"IDSITU", id}});
    }
  }

  // What the batch and its payslips left in the database, without the row ids (a resumed run takes
  // them in another order) and the time stamps.
  std::string Traces(int batch, const std::string& situations) {
    struct Table {
      const char* name;
      std::string where;
    };
    const Table tables[] = {
        {"QIRGPBATCHAGENT", "IDBATCH = " + std::to_string(batch)},
        {"QIRGPCUMUL", "IDSITU IN " + situations},
        {"QIRGPLIGNES", "IDSITU IN " + situations},
        {"QIRXETATSUIVI", "IDSITU IN " + situations},
        {"QIRXETATPAIE", "IDSITU IN " + situations},
        {"QIRGPPACOM", "IDSITU IN " + situations},
        {"QIRGPSITU_HISTO", "ID IN " + situations},
        {"QIRGPBATCH", "ID = " + std::to_string(batch)},
    };
    std::string out;
    for (const Table& table : tables) {
      const bool ids =
          std::string(table.name) != "QIRGPSITU_HISTO" && std::string(table.name) != "QIRGPBATCH";
      RowSet rs = Query(std::string("SELECT * FROM ") + table.name + " WHERE " + table.where);
      std::vector<std::string> lignes;
      for (; !rs.AtEnd(); rs.Next()) {
        std::string ligne;
        for (size_t c = 0; c < rs.column_count(); ++c) {
          const std::string col = UpperCase(rs.column(c).name);
          if ((ids && col == "ID") || col == "DATEDCALC" || col == "DATEFCALC" || col == "LOGB")
            continue;
          const Variant& v = rs.Get(c);
          ligne += col + "=" + (v.IsNull() ? "NULL" : v.ToInvariantText()) + "|";
        }
        lignes.push_back(ligne);
      }
      std::sort(lignes.begin(), lignes.end());
      out += std::string(table.name) + "\n";
      for (const std::string& l : lignes) out += l + "\n";
    }
    return out;
  }

  // The situations of batch 30 (LotLaisseParUnMort), as an SQL list.
  static std::string SituationsDuLotMort() {
    return "(8001, 8002, 8003, 8004, 8005, 8006, " + std::to_string(employer::kArchivedSituation) +
           ")";
  }

  // Batch 30 (copies 8001 to 8006 of the civil servant, and the archived situation) run once by a
  // runner alone: what it leaves is returned (Traces). Then the same batch again from the start,
  // its payslips gone, and a runner that dies after three situations (its Calc stopped by an
  // exception, its connection and lock gone with it): left running.
  std::string LotLaisseParUnMort() {
    Fixture f = Fixture::Employer();
    testing::BatchEnAttente(f, 30, 1);
    AjouteCopies(f, 8001, 6, 30);
    f.Add("QIRGPBATCHAGENT", {{"IDBATCH", 30}, {"IDSITU", employer::kArchivedSituation}});
    Charge(f);
    const std::string situations = SituationsDuLotMort();
    EXPECT_EQ(calc_->CalcIdBatch(30), 2) << calc_->GetMessageErreur();
    const std::string reference = Traces(30, situations);
    for (const char* table :
         {"QIRGPCUMUL", "QIRGPLIGNES", "QIRXETATSUIVI", "QIRXETATPAIE", "QIRGPPACOM"}) {
      Exec(std::string("DELETE FROM ") + table + " WHERE IDSITU IN " + situations);
    }
    Exec("DELETE FROM QIRGPSITU_HISTO WHERE ID IN " + situations);
    Exec("UPDATE QIRGPBATCH SET STATUT = 0 WHERE ID = 30");
    struct Mort {};
    CalcSurBase mourant(database());
    InitLog(log_path());
    int faites = 0;
    mourant.SetProgressCallback([&](int16_t, int32_t, int16_t) {
      if (++faites == 3) throw Mort{};
    });
    EXPECT_THROW(mourant.CalcIdBatch(30), Mort);
    return reference;
  }

  std::unique_ptr<CalcSurBase> calc_;
};

TEST_P(CalcBatchTest, ConnectionFailureIsReportedNotFinished) {
  Charge(Fixture::Employer());
  struct Case {
    const char* name;
    std::string connection;
  };
  const Case cases[] = {
      {"no database", ""},
      {"unreachable", testing::MakeTempDir("nowhere") +
                          "/missing/dir/base.sqlite\xC2\xA4u\xC2\xA4p\xC2\xA4sqlite"},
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
  f.Add("QIRGPBATCH", {{"ID", 9},
                       {"NOM", "déjà lancé"},
                       {"IDPERIODE", employer::kOpenPeriod},
                       {"DATEB", "2026-06-22"},
                       {"HEUREB", 20},
                       {"STATUT", 1},
                       {"POURCENT", 40}});
  f.Add("QIRGPBATCHAGENT", {{"IDBATCH", 9},
                            {"IDSITU", employer::kFullTimeCivilServant},
                            {"STATUT", 0},
                            {"MESSAGE", "Calculé"}});
  Charge(f);

  // A batch that does not exist: the code of a batch that cannot be read, the text saying which.
  EXPECT_EQ(calc_->CalcIdBatch(77), -50);
  EXPECT_EQ(calc_->GetMessageErreur(), "Erreur à la lecture du batch\r\nLe batch 77 n'existe pas");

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

#ifdef REMUVAX_TEST_SEAMS
// A claim that does not take the waiting batch says why: taken by another runner meanwhile (the row
// read again says how it stands), a statement that failed (the database's answer), or a wait that
// ran out, which the outcome marks as worth trying later. The batch still waits, untouched.
TEST_P(CalcBatchTest, AClaimThatDoesNotTakeTheBatchSaysWhatItFound) {
  namespace seam = odbc_test_seam;
  const std::string claim = "SET STATUT = 1 , DATEDCALC";
  struct Cas {
    std::string nom;
    std::function<void()> arme;
    int16_t code;
    IssueLot::Debut debut;
    std::string dit;
    int64_t statut;  // the row's after the run
  };
  const std::string echec = "Erreur à la mise à jour de début de batch \r\nLe début du batch 2 ";
  const Cas cas[] = {
      {"taken by another runner",
       [&] {
         seam::AvantRequete(claim, [&] { Exec("UPDATE QIRGPBATCH SET STATUT = 1 WHERE ID = 2"); });
       },
       kCodeBatchErreurDebut, IssueLot::Debut::kPrisAilleurs,
       "Erreur à la mise à jour de début de batch \r\nLe batch 2 n'est plus en attente : un autre "
       "traitement l'a pris (statut 1)",
       1},
      {"ended meanwhile",
       [&] {
         seam::AvantRequete(claim, [&] { Exec("UPDATE QIRGPBATCH SET STATUT = 3 WHERE ID = 2"); });
       },
       kCodeBatchErreurDebut, IssueLot::Debut::kPrisAilleurs,
       "n'est plus en attente : un autre traitement l'a pris (statut 3)", 3},
      {"gone meanwhile",
       [&] { seam::AvantRequete(claim, [&] { Exec("DELETE FROM QIRGPBATCH WHERE ID = 2"); }); },
       kCodeBatchErreurLecture, IssueLot::Debut::kNonTente,
       "Erreur à la lecture du batch\r\nLe batch 2 n'existe pas", -1},
      {"a plain error", [&] { seam::EchoueRequete(claim); }, kCodeBatchErreurDebut,
       IssueLot::Debut::kEchec,
       echec + "a échoué ; le batch reste en attente (STATUT 0)\r\n[HY000] "
               "Échec injecté",
       0},
      // On a server, a cause that passes by itself: the same run later may go through.
      {"a deadlock", [&] { seam::Interblocage(claim); }, kCodeBatchErreurDebut,
       IssueLot::Debut::kEchec,
       echec + (IsSqlite() ? "a échoué ; le batch reste en attente (STATUT 0)\r\n[40001] "
                           : "a échoué pour une cause qui peut passer d'elle-même, rien n'a été "
                             "écrit ; le batch reste en attente (STATUT 0), à relancer une fois la "
                             "cause passée\r\n[40001] "),
       0},
      {"a wait that ran out", [&] { seam::DepasseAttente(claim); }, kCodeBatchErreurDebut,
       IssueLot::Debut::kAttenteEpuisee,
       echec +
           "a attendu en vain : un autre programme écrit dans la base (ou un traitement "
           "enregistre) ; le batch reste en attente (STATUT 0), à relancer plus tard\r\n[HYT00] ",
       0},
  };
  bool premier = true;
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.nom);
    // A fresh database for each case.
    if (!std::exchange(premier, false)) {
      calc_.reset();
      TearDown();
      SetUp();
    }
    Charge(Fixture::Employer());
    c.arme();
    EXPECT_EQ(calc_->CalcIdBatch(employer::kQueuedBatch), c.code) << calc_->GetMessageErreur();
    EXPECT_TRUE(seam::Declenche());
    seam::Arrete();
    EXPECT_NE(calc_->GetMessageErreur().find(c.dit), std::string::npos)
        << calc_->GetMessageErreur();
    const IssueLot& issue = calc_->DernierLot();
    EXPECT_EQ(issue.debut, c.debut);
    EXPECT_EQ(issue.attente_epuisee, c.debut == IssueLot::Debut::kAttenteEpuisee);
    EXPECT_FALSE(issue.laisse_en_cours);
    if (c.debut == IssueLot::Debut::kPrisAilleurs) {
      EXPECT_EQ(issue.statut_lu, c.statut);
    }
    const Variant statut = Colonne(employer::kQueuedBatch, "STATUT");
    EXPECT_EQ(statut.IsNull() || statut.IsEmpty() ? -1 : statut.ToLong(), c.statut);
    if (c.statut == 0) {
      EXPECT_TRUE(Colonne(employer::kQueuedBatch, "DATEDCALC").IsNull());
      EXPECT_TRUE(Colonne(employer::kQueuedBatch, "LOGB").IsNull());
    }
  }
}
#endif

TEST_P(CalcBatchTest, FailedPreloadEndsTheBatchWithItsCode) {
  Fixture f = Fixture::Employer();
  f.Row("QIRGPBATCH", {{"ID", employer::kQueuedBatch}}).Set("IDPERIODE", 2699);  // no such period
  Charge(f);
  // The due batch is the queued one.
  EXPECT_EQ(calc_->CalcBatch(), -52);
  // The preload's cause follows the step's text, then the statement that queues the batch again.
  EXPECT_EQ(calc_->GetMessageErreur(),
            "Erreur au chargement global du batch \r\n"
            "Erreur au chargement des périodes \r\n2699, période inexistante\r\n"
            "Une fois la cause corrigée, remettez le batch en attente : UPDATE QIRGPBATCH SET "
            "STATUT = 0, ANNULER = NULL WHERE ID = 2");
  EXPECT_EQ(Colonne(employer::kQueuedBatch, "STATUT").ToLong(), -52);
  EXPECT_FALSE(Colonne(employer::kQueuedBatch, "DATEFCALC").IsNull());
  const std::string logb = Colonne(employer::kQueuedBatch, "LOGB").ToText();
  EXPECT_NE(logb.find("Chargement Calcul Batch numéro : 2"), std::string::npos);
  EXPECT_NE(logb.find("ERREUR CALCUL BATCH : -52 : Erreur au chargement global du batch "),
            std::string::npos);
}

// A failed run whose end status cannot be written either leaves the batch running, and says so:
// its outcome and its text, never a batch told ended while no runner holds it.
TEST_P(CalcBatchTest, AFailedRunWhoseEndCannotBeWrittenSaysTheBatchIsLeftRunning) {
  Fixture f = Fixture::Employer();
  f.Row("QIRGPBATCH", {{"ID", employer::kQueuedBatch}}).Set("IDPERIODE", 2699);  // no such period
  Charge(f);
  Refuse("refus_fin", "UPDATE", "QIRGPBATCH", "NEW.STATUT = -52");
  EXPECT_EQ(calc_->CalcIdBatch(employer::kQueuedBatch), -52);
  Exec("DROP TRIGGER refus_fin");
  EXPECT_EQ(calc_->GetMessageErreur(),
            "Erreur au chargement global du batch \r\n"
            "Erreur au chargement des périodes \r\n2699, période inexistante\r\n"
            "Sa fin n'a pas pu être écrite : le batch 2 reste en cours (STATUT 1), à reprendre");
  EXPECT_TRUE(calc_->LaisseEnCours());
  EXPECT_EQ(Colonne(employer::kQueuedBatch, "STATUT").ToLong(), 1);
  EXPECT_TRUE(Colonne(employer::kQueuedBatch, "DATEFCALC").IsNull());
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

TEST_P(CalcBatchTest, FailingSituationDoesNotStopTheBatch) {
  Fixture f = Fixture::Employer();
  // 105: a situation whose person is missing, so the employee cannot be loaded.
  FixtureRow situ = f.Row("QIRGPSITU", {{"ID", employer::kFullTimeCivilServant}});
  f.Add("QIRGPSITU", situ.fields).Set("ID", 105).Set("IDPERS", 9999);
  f.Add("QIRGPBATCHAGENT", {{"IDBATCH", employer::kQueuedBatch}, {"IDSITU", 105}});
  Charge(f);
  std::map<int32_t, int16_t> codes;
  std::vector<int16_t> pourcents;
  calc_->SetProgressCallback([&](int16_t pourcent, int32_t situ_id, int16_t code) {
    codes[situ_id] = code;
    pourcents.push_back(pourcent);
  });

  ASSERT_EQ(calc_->CalcIdBatch(employer::kQueuedBatch), 2) << calc_->GetMessageErreur();

  // Every situation ran, in order, and its status is the code it returned.
  EXPECT_EQ(pourcents, (std::vector<int16_t>{17, 33, 50, 67, 83, 100}));
  ASSERT_EQ(codes.size(), 6u);
  EXPECT_EQ(codes[employer::kArchivedSituation], -60);
  EXPECT_EQ(codes[employer::kFullTimeCivilServant], 0);
  EXPECT_NE(codes[105], 0);
  const std::map<int32_t, std::string> statuts = Statuts(employer::kQueuedBatch);
  int64_t calculees = 0, erreurs = 0;
  for (const auto& [id, code] : codes) {
    SCOPED_TRACE(id);
    EXPECT_EQ(statuts.at(id).substr(0, statuts.at(id).find(':')), std::to_string(code));
    if (code != -60) ++calculees;
    if (code != -60 && code != 0) ++erreurs;
  }
  EXPECT_EQ(statuts.at(employer::kFullTimeCivilServant), "0:Calculé");
  EXPECT_EQ(statuts.at(employer::kArchivedSituation), "-60:Agent non calculable : archivé");
  EXPECT_EQ(
      Nombre("SELECT COUNT(*) FROM QIRXETATPAIE WHERE ETAT = 2 AND IDSITU = 101 AND IDPERIODE = " +
             std::to_string(employer::kOpenPeriod)),
      1);

  EXPECT_EQ(Colonne(employer::kQueuedBatch, "STATUT").ToLong(), 2);
  EXPECT_EQ(Colonne(employer::kQueuedBatch, "POURCENT").ToLong(), 100);
  const std::string logb = Colonne(employer::kQueuedBatch, "LOGB").ToText();
  EXPECT_NE(logb.find("Période=2606 (01/06/2026 - 30/06/2026)"), std::string::npos) << logb;
  EXPECT_NE(logb.find("Moteur version=" + calc_->GetVersion()), std::string::npos);
  EXPECT_NE(logb.find("Situation=101 LEFÈVRE Hélène (2012-0457)"), std::string::npos) << logb;
  EXPECT_NE(logb.find("*** Erreur=" + std::to_string(codes[105]) + " : "), std::string::npos);
  EXPECT_NE(logb.find("Fin calcul Batch Id=2, agents calculés = " + std::to_string(calculees) +
                      ", en erreur de calcul = " + std::to_string(erreurs) +
                      ", nombre d'agents dans le batch = 6"),
            std::string::npos)
      << logb;
}

TEST_P(CalcBatchTest, CancellationFromAnotherConnectionStopsAtTheNextSituation) {
  Fixture f = Fixture::Employer();
  testing::BatchEnAttente(f, 10, 0);
  AjouteCopies(f, 2001, 6, 10);
  Charge(f);
  std::unique_ptr<Connection> other = testing::OpenConnection(database());
  std::vector<int32_t> faites;
  calc_->SetProgressCallback([&](int16_t, int32_t situ_id, int16_t) {
    faites.push_back(situ_id);
    if (faites.size() == 2)
      Command(other.get(), "UPDATE QIRGPBATCH SET ANNULER = '1' WHERE ID = 10").Execute();
  });

  EXPECT_EQ(calc_->CalcIdBatch(10), 3);
  EXPECT_EQ(faites, (std::vector<int32_t>{2001, 2002}));
  EXPECT_EQ(Colonne(10, "STATUT").ToLong(), 3);
  EXPECT_EQ(Colonne(10, "POURCENT").ToLong(), 33);
  EXPECT_NE(Colonne(10, "LOGB").ToText().find("ANNULATION DU CALCUL BATCH "), std::string::npos);
  const std::map<int32_t, std::string> statuts = Statuts(10);
  EXPECT_EQ(statuts.at(2001), "0:Calculé");
  EXPECT_EQ(statuts.at(2002), "0:Calculé");
  for (int id = 2003; id <= 2006; ++id) EXPECT_EQ(statuts.at(id), "NULL:NULL") << id;
  // The two payslips stored before the stop are whole; nothing of the others was written.
  const std::string periode = std::to_string(employer::kOpenPeriod);
  EXPECT_EQ(
      Nombre("SELECT COUNT(*) FROM QIRXETATPAIE WHERE ETAT = 2 AND IDSITU IN (2001, 2002) AND "
             "IDPERIODE = " +
             periode),
      2);
  EXPECT_EQ(Nombre("SELECT COUNT(*) FROM QIRGPCUMUL WHERE IDSITU IN (2001, 2002) AND IDPERIODE = " +
                   periode),
            2);
  EXPECT_EQ(
      Nombre("SELECT COUNT(*) FROM QIRXETATPAIE WHERE IDSITU > 2002 AND IDPERIODE = " + periode),
      0);
  EXPECT_EQ(Nombre("SELECT COUNT(*) FROM QIRGPCUMUL WHERE IDSITU > 2002"), 0);
  EXPECT_EQ(Nombre("SELECT COUNT(*) FROM QIRGPLIGNES WHERE IDSITU > 2002"), 0);
}

// The closed flag comes with the cancel flag read between two payslips: a period closed while the
// batch runs stops the payslips after it, never the one already stored.
TEST_P(CalcBatchTest, PeriodClosedDuringTheRunRefusesTheNextPayslips) {
  Fixture f = Fixture::Employer();
  testing::BatchEnAttente(f, 10, 0);
  AjouteCopies(f, 2001, 3, 10);
  Charge(f);
  std::unique_ptr<Connection> other = testing::OpenConnection(database());
  calc_->SetProgressCallback([&](int16_t, int32_t situ_id, int16_t) {
    if (situ_id == 2001) {
      Command(other.get(), "UPDATE QIRGPERIOD SET FERME = '1' WHERE ID = " +
                               std::to_string(employer::kOpenPeriod))
          .Execute();
    }
  });

  calc_->CalcIdBatch(10);
  const std::map<int32_t, std::string> statuts = Statuts(10);
  EXPECT_EQ(statuts.at(2001), "0:Calculé");
  for (int id : {2002, 2003}) {
    EXPECT_EQ(statuts.at(id), "-21:La période de paie à calculer est fermée!\r\n") << id;
  }
  const std::string periode = std::to_string(employer::kOpenPeriod);
  EXPECT_EQ(
      Nombre("SELECT COUNT(*) FROM QIRGPLIGNES WHERE IDSITU > 2001 AND IDPERIODE = " + periode), 0);
  EXPECT_GT(
      Nombre("SELECT COUNT(*) FROM QIRGPLIGNES WHERE IDSITU = 2001 AND IDPERIODE = " + periode), 0);
}

TEST_P(CalcBatchTest, HundredsOfSituationsGiveOnePayslipEachEvenAfterARerun) {
  constexpr int kSituations = 250;
  Fixture f = Fixture::Employer();
  testing::BatchEnAttente(f, 11, 1);
  AjouteCopies(f, 3001, kSituations, 11);
  Charge(f);
  const std::string periode = std::to_string(employer::kOpenPeriod);
  int64_t lignes = -1;
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run);
    int16_t dernier = -1;
    int appels = 0;
    bool croissant = true;
    calc_->SetProgressCallback([&](int16_t pourcent, int32_t, int16_t) {
      croissant = croissant && pourcent >= dernier;
      dernier = pourcent;
      ++appels;
    });
    if (run == 1) Exec("UPDATE QIRGPBATCH SET STATUT = 0 WHERE ID = 11");
    ASSERT_EQ(calc_->CalcIdBatch(11), 2) << calc_->GetMessageErreur();
    EXPECT_EQ(appels, kSituations);
    EXPECT_TRUE(croissant);
    EXPECT_EQ(dernier, 100);
    EXPECT_EQ(Colonne(11, "POURCENT").ToLong(), 100);
    EXPECT_EQ(Nombre("SELECT COUNT(*) FROM QIRGPBATCHAGENT WHERE IDBATCH = 11 AND STATUT = 0 AND "
                     "MESSAGE = 'Calculé'"),
              kSituations);
    for (const auto& [id, statut] : Statuts(11)) {
      if (statut != "0:Calculé")
        ADD_FAILURE() << "situation " << id << ": " << statut << "\n" << Erreurs();
    }
    EXPECT_EQ(
        Nombre(
            "SELECT COUNT(*) FROM QIRXETATPAIE WHERE ETAT = 2 AND IDSITU > 3000 AND IDPERIODE = " +
            periode),
        kSituations);
    EXPECT_EQ(
        Nombre(
            "SELECT COUNT(DISTINCT IDSITU) FROM QIRGPCUMUL WHERE IDSITU > 3000 AND IDPERIODE = " +
            periode),
        kSituations);
    EXPECT_EQ(
        Nombre("SELECT COUNT(*) FROM QIRGPCUMUL WHERE IDSITU > 3000 AND IDPERIODE = " + periode),
        kSituations);
    const int64_t n = Nombre("SELECT COUNT(*) FROM QIRGPLIGNES WHERE IDSITU > 3000");
    if (run == 1) {
      EXPECT_EQ(n, lignes);  // the rerun replaced the lines, it did not add to them
    }
    lignes = n;
  }
}

TEST_P(CalcBatchTest, SecondRunOnTheSameCalcStartsAFreshRecord) {
  Fixture f = Fixture::Employer();
  testing::BatchEnAttente(f, 12, 0);
  AjouteCopies(f, 4001, 1, 12);
  testing::BatchEnAttente(f, 13, 0);
  f.Add("QIRGPBATCHAGENT", {{"IDBATCH", 13}, {"IDSITU", 4001}});
  Charge(f);
  ASSERT_EQ(calc_->CalcIdBatch(12), 2) << calc_->GetMessageErreur();
  ASSERT_EQ(calc_->CalcIdBatch(13), 2) << calc_->GetMessageErreur();
  EXPECT_EQ(Colonne(13, "POURCENT").ToLong(), 100);
  const std::string logb = Colonne(13, "LOGB").ToText();
  EXPECT_EQ(logb.find("Batch numéro : 12"), std::string::npos) << logb;
  EXPECT_NE(logb.find("Batch numéro : 13"), std::string::npos) << logb;
  // A run that cannot connect reads no batch: its outcome names none of the batch read before.
  ASSERT_EQ(calc_->DernierLot().id_batch, 13);
  calc_->SetBaseDonnes(testing::MakeTempDir("nowhere") +
                       "/missing/dir/base.sqlite\xC2\xA4u\xC2\xA4p\xC2\xA4sqlite");
  EXPECT_EQ(calc_->CalcBatch(), kCodeErreurConnexion);
  EXPECT_EQ(calc_->DernierLot().id_batch, 0);
  EXPECT_EQ(calc_->DernierLot().nom, "");
  EXPECT_EQ(calc_->DernierLot().nb_situations, std::nullopt);
}

// Two runners, each on its own thread and connection, on two batches of one period at once: the
// payslips of both take new ids in the same tables.
TEST_P(CalcBatchTest, TwoRunnersOnOnePeriodStoreEveryPayslip) {
  // A few hundred payslips per runner, so the ids of the two runners meet many times.
  constexpr int kSituations = 200;
  Fixture f = Fixture::Employer();
  testing::BatchEnAttente(f, 20, 0);
  AjouteCopies(f, 5001, kSituations, 20);
  testing::BatchEnAttente(f, 21, 0);
  AjouteCopies(f, 6001, kSituations, 21);
  Charge(f);
  int16_t codes[2] = {0, 0};
  std::string messages[2];
  auto runner = [&](int i) {
    CalcSurBase calc(database());
    InitLog(log_path() + std::to_string(i));
    codes[i] = calc.CalcIdBatch(20 + i);
    messages[i] = calc.GetMessageErreur();
  };
  std::thread premier(runner, 0);
  std::thread second(runner, 1);
  premier.join();
  second.join();
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(codes[i], 2) << messages[i];
    for (const auto& [id, statut] : Statuts(20 + i)) {
      if (statut != "0:Calculé") ADD_FAILURE() << "situation " << id << ": " << statut;
    }
  }
  const std::string periode = std::to_string(employer::kOpenPeriod);
  const std::string copies = " AND IDSITU > 5000 AND IDSITU < 7000";
  EXPECT_EQ(Nombre("SELECT COUNT(*) FROM QIRXETATPAIE WHERE ETAT = 2 AND IDPERIODE = " + periode +
                   copies),
            2 * kSituations);
  for (const std::string& per : {periode, std::to_string(employer::kMonth0Period)}) {
    EXPECT_EQ(Nombre("SELECT COUNT(*) FROM QIRGPCUMUL WHERE IDPERIODE = " + per + copies),
              2 * kSituations);
  }
}

// Two hosts storing the same payslip at once, on situations stored before and never stored: both
// end with the payslip stored once and pay state 2, its year totals as after one run.
TEST_P(CalcBatchTest, TwoUpdatesOfOneSituationAtOnceBothStoreIt) {
  constexpr int kRounds = 3;
  Fixture f = Fixture::Employer();
  // The copies have no entered variables: the civil servant's June bonus would give him one line
  // more than them.
  f.Remove("QIRGPVARIABLES", {{"ID", 1}});
  testing::BatchEnAttente(f, 22, 0);
  AjouteCopies(f, 7001, kRounds, 22);
  Charge(f);
  const std::string periode = std::to_string(employer::kOpenPeriod);
  const std::string mois0 = std::to_string(employer::kMonth0Period);
  auto calcule = [&](int situ, int16_t& code, std::string& message, const std::string& log) {
    CalcSurBase calc(database());
    InitLog(log);
    calc.SetPeriod(static_cast<int16_t>(employer::kOpenPeriod));
    calc.SetSitu(situ);
    code = calc.Calcul(true);
    message = calc.GetMessageErreur();
  };
  auto annee = [&](int situ) {
    return Query("SELECT C410, C411 FROM QIRGPCUMUL WHERE IDPERIODE = " + mois0 +
                 " AND IDSITU = " + std::to_string(situ))
        .Get("C410")
        .ToText();
  };
  // The one-run reference: the fixture's civil servant, stored once.
  int16_t code = -1;
  std::string message;
  calcule(employer::kFullTimeCivilServant, code, message, log_path());
  ASSERT_EQ(code, 0) << message;
  const std::string reference = annee(employer::kFullTimeCivilServant);
  // The year-to-date taxable base line (item 194) is left out of the count: the civil servant's
  // stored earlier months give it one, the copies have no history and no such line.
  const std::string lignes =
      "SELECT COUNT(*) FROM QIRGPLIGNES WHERE NRUBRIQUE <> '194' AND "
      "IDPERIODE = " +
      periode + " AND IDSITU = ";
  const int64_t nb_lignes = Nombre(lignes + std::to_string(employer::kFullTimeCivilServant));
  std::vector<int> situations = {employer::kFullTimeCivilServant};
  for (int i = 0; i < kRounds; ++i) situations.push_back(7001 + i);
  for (const int situ : situations) {
    SCOPED_TRACE(situ);
    int16_t codes[2] = {-1, -1};
    std::string messages[2];
    std::thread premier(calcule, situ, std::ref(codes[0]), std::ref(messages[0]), log_path() + "0");
    std::thread second(calcule, situ, std::ref(codes[1]), std::ref(messages[1]), log_path() + "1");
    premier.join();
    second.join();
    EXPECT_EQ(codes[0], 0) << messages[0];
    EXPECT_EQ(codes[1], 0) << messages[1];
    const std::string cle = " WHERE IDSITU = " + std::to_string(situ) + " AND IDPERIODE = ";
    EXPECT_EQ(Nombre("SELECT ETAT FROM QIRXETATPAIE" + cle + periode), 2);
    EXPECT_EQ(Nombre("SELECT COUNT(*) FROM QIRGPCUMUL" + cle + periode), 1);
    EXPECT_EQ(Nombre("SELECT COUNT(*) FROM QIRGPCUMUL" + cle + mois0), 1);
    EXPECT_EQ(Nombre(lignes + std::to_string(situ)), nb_lignes);
    // The copies' only period is June: their year totals are June's, as the civil servant's are
    // after its June payslip (the fixture's earlier months count in its own).
    if (situ == employer::kFullTimeCivilServant) {
      EXPECT_EQ(annee(situ), reference);
    }
  }
}

// A runner that died between two situations (its Calc stopped by an exception, its connection and
// lock gone with it) left its batch running: the resumed run computes the situations it did not
// record and leaves the rows an uninterrupted run leaves. While a live runner holds the batch, the
// resume is refused and changes nothing. The log text of the ended batch names every situation
// once, those whose lines the dead runner could not write too.
TEST_P(CalcBatchTest, DeadRunnersBatchResumesWhereItStopped) {
  const std::string situations = SituationsDuLotMort();
  const std::string reference = LotLaisseParUnMort();
  EXPECT_NE(reference.find("IDSITU=" + std::to_string(employer::kArchivedSituation) +
                           "|STATUT=-60|MESSAGE=Agent non calculable : archivé|"),
            std::string::npos)
      << reference;
  ASSERT_EQ(Colonne(30, "STATUT").ToLong(), 1);
  // As a runner stopped by a lost connection leaves it: the lines since its last progress step
  // (here all of them) never written.
  Exec("UPDATE QIRGPBATCH SET LOGB = 'Chargement Calcul Batch numéro : 30' WHERE ID = 30");
  EXPECT_EQ(calc_->CalcIdBatch(30), -51);  // a running batch is not run again

  {
    // A live runner holds the batch.
    BaseDonnees vivant;
    database().Configure(vivant);
    ASSERT_TRUE(vivant.Connect());
    VerrouExecution tenu(vivant, "lot.30");
    ASSERT_EQ(tenu.Prend(), VerrouExecution::Resultat::kTenu);
    const std::string avant = Traces(30, situations);
    EXPECT_EQ(calc_->ReprendIdBatch(30), -54);
    EXPECT_EQ(calc_->GetMessageErreur(),
              "Reprise refusée : le batch 30 est en cours dans un autre traitement");
    EXPECT_EQ(Traces(30, situations), avant);
  }

  std::vector<int32_t> calculees;
  calc_->SetProgressCallback([&](int16_t, int32_t situ, int16_t) { calculees.push_back(situ); });
  ASSERT_EQ(calc_->ReprendIdBatch(30), 2) << calc_->GetMessageErreur();
  // 100 sorts first: the dead runner had done it, 8001 and 8002.
  EXPECT_EQ(calculees, (std::vector<int32_t>{8003, 8004, 8005, 8006}));
  EXPECT_EQ(Traces(30, situations), reference);
  const std::string logb = Colonne(30, "LOGB").ToText();
  EXPECT_NE(logb.find("Reprise du calcul batch numéro : 30"), std::string::npos) << logb;
  for (const int situ : {employer::kArchivedSituation, 8001, 8002, 8003, 8004, 8005, 8006}) {
    const std::string ligne = "Situation=" + std::to_string(situ) + " ";
    const size_t premiere = logb.find(ligne);
    EXPECT_NE(premiere, std::string::npos) << situ << ": " << logb;
    EXPECT_EQ(logb.find(ligne, premiere + 1), std::string::npos) << situ << ": " << logb;
  }
  EXPECT_NE(logb.find("Situation=8001 (relevée à la reprise) : Calculé"), std::string::npos)
      << logb;
  EXPECT_NE(
      logb.find("agents calculés = 6, en erreur de calcul = 0, nombre d'agents dans le batch = 7"),
      std::string::npos)
      << logb;

  EXPECT_EQ(calc_->ReprendIdBatch(30), -51);  // an ended batch is not resumed
  EXPECT_EQ(Colonne(30, "STATUT").ToLong(), 2);
}

#ifdef REMUVAX_TEST_SEAMS
// A situation's record that fails to be written (102's, after its refusal -22: a later month holds
// its payslip) is written again, on a new connection when the write lost it: the batch ends
// finished with every situation recorded. One that fails again ends the batch failed, naming the
// situation, never finished; the situations after it are left for no one.
TEST_P(CalcBatchTest, EverySituationOfAFinishedBatchHasItsRecord) {
  namespace seam = odbc_test_seam;
  const int situ = employer::kPartTimeCivilServant;
  const std::string fiche = "UPDATE QIRGPBATCHAGENT  SET STATUT = ?";
  struct Cas {
    const char* nom;
    std::function<void()> arme;
    int16_t code;
  };
  const Cas cas[] = {
      {"an error", [&] { seam::EchoueRequete(fiche, seam::Appel::kExecute); }, 2},
      {"a lost connection", [&] { seam::PerdConnexion(fiche, seam::Appel::kExecute); }, 2},
      {"a deadlock", [&] { seam::Interblocage(fiche, seam::Appel::kExecute); }, 2},
      {"an error twice", [&] { seam::EchoueRequete(fiche, seam::Appel::kExecute, 2); }, -53},
  };
  Fixture f = Fixture::Employer();
  f.Add("QIRGPCUMUL", {{"IDPERIODE", employer::PeriodOfMonth(7)}, {"ID", 9000}, {"IDSITU", situ}});
  Charge(f);
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.nom);
    Exec("UPDATE QIRGPBATCH SET STATUT = 0 WHERE ID = 2");
    calc_->SetProgressCallback([&](int16_t, int32_t situ_id, int16_t) {
      if (situ_id == employer::kFullTimeCivilServant) c.arme();
    });
    const int16_t code = calc_->CalcIdBatch(employer::kQueuedBatch);
    EXPECT_TRUE(seam::Declenche());
    seam::Arrete();
    EXPECT_EQ(code, c.code) << calc_->GetMessageErreur() << Erreurs();
    EXPECT_EQ(Colonne(employer::kQueuedBatch, "STATUT").ToLong(), c.code);
    const std::map<int32_t, std::string> statuts = Statuts(employer::kQueuedBatch);
    EXPECT_EQ(statuts.at(employer::kFullTimeCivilServant), "0:Calculé");
    if (c.code == 2) {
      EXPECT_EQ(statuts.at(situ).rfind("-22:", 0), 0u) << statuts.at(situ);
      for (const auto& [id, statut] : statuts) EXPECT_NE(statut, "NULL:NULL") << id;
    } else {
      EXPECT_EQ(calc_->GetMessageErreur().rfind(
                    "Erreur à l'enregistrement du résultat de la situation 102 (code -22) dans "
                    "QIRGPBATCHAGENT\r\n[HY000] Échec injecté",
                    0),
                0u)
          << calc_->GetMessageErreur();
      EXPECT_EQ(statuts.at(situ), "NULL:NULL");
      EXPECT_EQ(statuts.at(employer::kContractAgent), "NULL:NULL");
      EXPECT_NE(Colonne(employer::kQueuedBatch, "LOGB")
                    .ToText()
                    .find("ERREUR CALCUL BATCH : -53 : Erreur à l'enregistrement du résultat de "
                          "la situation 102"),
                std::string::npos);
    }
  }
}
#endif

#ifdef REMUVAX_TEST_SEAMS
// The list of situations stopped by a wait that ran out (another program writing the database): a
// cause that passes by itself leaves the batch running, its end not written, whatever that write
// would do; the resume it names then finishes it.
TEST_P(CalcBatchTest, AWaitRunOutAtTheListLeavesTheBatchForAResume) {
  namespace seam = odbc_test_seam;
  Charge(Fixture::Employer());
  seam::DepasseAttente("SELECT DISTINCT B.IDSITU");
  const int16_t code = calc_->CalcIdBatch(employer::kQueuedBatch);
  EXPECT_TRUE(seam::Declenche());
  seam::Arrete();
  const std::string message = calc_->GetMessageErreur();
  EXPECT_EQ(code, kCodeBatchErreurListe) << message;
  EXPECT_TRUE(calc_->LaisseEnCours());
  EXPECT_NE(message.find("le batch 2 reste en cours (STATUT 1), à reprendre une fois la cause "
                         "passée"),
            std::string::npos)
      << message;
  EXPECT_EQ(Colonne(employer::kQueuedBatch, "STATUT").ToLong(), 1);
  EXPECT_EQ(calc_->ReprendIdBatch(employer::kQueuedBatch), kCodeBatchTermine)
      << calc_->GetMessageErreur();
  EXPECT_EQ(Colonne(employer::kQueuedBatch, "STATUT").ToLong(), 2);
}
#endif

#ifdef REMUVAX_TEST_SEAMS
// A batch left running by a dead runner, taken back by a resume (or asked for by a plain run) whose
// first statements fail: it is never claimed as a waiting batch, and nothing its earlier run
// recorded (its situations, its log text) is cleared. A lost connection or a wait that ran out
// leaves it for another resume; another failure refuses the resume with the database's answer; a
// plain run's claim that loses its connection finds the batch running and leaves it. A resume then
// finishes it as a runner alone would.
TEST_P(CalcBatchTest, AResumeWhoseStartFailsClearsNothing) {
  namespace seam = odbc_test_seam;
  enum class Echec { kPerte, kAttente, kAutre, kFichierVerrous, kInterblocage };
  struct Cas {
    std::string nom;
    bool reprise;
    std::string fragment;  // of the statement that fails
    Echec echec;
    int16_t code;
    bool laisse;                    // left running for a resume
    std::vector<std::string> dits;  // parts of the message
  };
  const std::string perdue = "[08S01] Lost connection";
  const std::string interrompue = "Reprise interrompue : ";
  std::vector<Cas> cas = {
      {"reading LOGB, connection lost",
       true,
       "SELECT LOGB",
       Echec::kPerte,
       kCodeErreurConnexion,
       true,
       {interrompue, perdue}},
      {"clearing DATEFCALC, connection lost",
       true,
       "SET DATEFCALC = NULL",
       Echec::kPerte,
       kCodeErreurConnexion,
       true,
       {interrompue, perdue}},
      {"reading LOGB, a wait ran out",
       true,
       "SELECT LOGB",
       Echec::kAttente,
       kCodeBatchErreurReprise,
       true,
       {interrompue, "[HYT00] Timeout expired"}},
      {"clearing DATEFCALC, a wait ran out",
       true,
       "SET DATEFCALC = NULL",
       Echec::kAttente,
       kCodeBatchErreurReprise,
       true,
       {interrompue, "[HYT00] Timeout expired"}},
      {"reading the earlier runs' results, connection lost",
       true,
       "B.IDSITU, B.MESSAGE",
       Echec::kPerte,
       kCodeErreurConnexion,
       true,
       {interrompue, perdue}},
      {"reading the earlier runs' results, a wait ran out",
       true,
       "B.IDSITU, B.MESSAGE",
       Echec::kAttente,
       kCodeBatchErreurReprise,
       true,
       {interrompue + "la lecture des résultats des exécutions précédentes a échoué (délai "
                      "dépassé) ; le batch 30 reste tel qu'il était, à reprendre",
        "[HYT00] Timeout expired"}},
      {"reading LOGB, another failure",
       true,
       "SELECT LOGB",
       Echec::kAutre,
       kCodeBatchErreurReprise,
       false,
       {"Erreur à la reprise du batch 30 : ", "Échec injecté"}},
      {"the connection's set-up, lost",
       true,
       IsSqlite() ? "FROM sqlite_master" : "SET SESSION sql_mode",
       Echec::kPerte,
       kCodeErreurConnexion,
       false,
       {"Erreur de connexion à la base ", perdue}},
      {"a plain run's claim, connection lost",
       false,
       "SET STATUT = 1 , DATEDCALC",
       Echec::kPerte,
       kCodeBatchErreurDebut,
       false,
       {"Erreur à la mise à jour de début de batch "}},
  };
  // The run lock is a statement on a server, a lock of the lock file on SQLite. A request that
  // fails holds nothing, and never reads as a database without such a lock.
  const std::string verrou =
      "Erreur à la reprise du batch 30 : la demande du verrou d'exécution "
      "a échoué (";
  if (!IsSqlite()) {
    cas.push_back({"the run lock, connection lost",
                   true,
                   "lot.30'",
                   Echec::kPerte,
                   kCodeErreurConnexion,
                   true,
                   {interrompue, perdue}});
    cas.push_back({"the run lock, an error",
                   true,
                   "lot.30'",
                   Echec::kAutre,
                   kCodeBatchErreurReprise,
                   false,
                   {verrou, "Échec injecté"}});
    // A cause that passes by itself, as a wait that ran out.
    cas.push_back({"reading LOGB, a deadlock",
                   true,
                   "SELECT LOGB",
                   Echec::kInterblocage,
                   kCodeBatchErreurReprise,
                   true,
                   {interrompue, "(cause passagère)", "Deadlock"}});
  } else {
    cas.push_back({"the lock file answers ENOLCK",
                   true,
                   "",
                   Echec::kFichierVerrous,
                   kCodeBatchErreurReprise,
                   false,
                   {verrou, std::strerror(ENOLCK)}});
  }
  const std::string situations = SituationsDuLotMort();
  const std::string reference = LotLaisseParUnMort();
  const std::string laisse = Traces(30, situations);
  const std::string logb = Colonne(30, "LOGB").ToText();
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.nom);
    CalcSurBase calc(database());
    InitLog(log_path());
    switch (c.echec) {
      case Echec::kPerte:
        seam::PerdConnexion(c.fragment);
        break;
      case Echec::kAttente:
        seam::DepasseAttente(c.fragment);
        break;
      case Echec::kAutre:
        seam::EchoueRequete(c.fragment);
        break;
      case Echec::kFichierVerrous:
        seam::EchoueFichierVerrous(ENOLCK);
        break;
      case Echec::kInterblocage:
        seam::Interblocage(c.fragment);
        break;
    }
    const int16_t code = c.reprise ? calc.ReprendIdBatch(30) : calc.CalcIdBatch(30);
    EXPECT_TRUE(seam::Declenche());
    seam::Arrete();
    const std::string message = calc.GetMessageErreur();
    EXPECT_EQ(code, c.code) << message;
    EXPECT_EQ(calc.LaisseEnCours(), c.laisse) << message;
    EXPECT_EQ(calc.DernierLot().attente_epuisee, c.echec == Echec::kAttente) << message;
    for (const std::string& dit : c.dits)
      EXPECT_NE(message.find(dit), std::string::npos) << message;
    EXPECT_EQ(Traces(30, situations), laisse);
    EXPECT_EQ(Colonne(30, "LOGB").ToText(), logb);
  }
  ASSERT_EQ(calc_->ReprendIdBatch(30), kCodeBatchTermine) << calc_->GetMessageErreur();
  EXPECT_EQ(Traces(30, situations), reference);
}
#endif

#ifdef REMUVAX_TEST_SEAMS
// A run whose run lock's request fails holds no lock, and learns nothing of another runner: it
// stops before its claim with the answer, nothing written, and says whether the same run may go
// through later (a lost connection, a wait that ran out) or not (an error, the lock file's system
// error). The batch, untouched, is then run as usual.
TEST_P(CalcBatchTest, ARunWhoseRunLockRequestFailsStopsBeforeItsClaim) {
  namespace seam = odbc_test_seam;
  struct Cas {
    const char* nom;
    std::function<void()> arme;
    int16_t code;
    bool plus_tard;
    std::string dit;
  };
  const std::string lot = std::to_string(employer::kQueuedBatch);
  const std::string requete = "lot." + lot + "'";
  std::vector<Cas> cas;
  if (IsSqlite()) {
    cas = {
        {"ENOLCK", [] { seam::EchoueFichierVerrous(ENOLCK); }, kCodeBatchErreurDebut, false,
         std::strerror(ENOLCK)},
        {"EIO", [] { seam::EchoueFichierVerrous(EIO); }, kCodeBatchErreurDebut, false,
         std::strerror(EIO)},
    };
  } else {
    cas = {
        {"an error", [&] { seam::EchoueRequete(requete); }, kCodeBatchErreurDebut, false,
         "Échec injecté"},
        {"a lost connection", [&] { seam::PerdConnexion(requete); }, kCodeErreurConnexion, true,
         "[08S01] Lost connection"},
        {"a wait that ran out", [&] { seam::DepasseAttente(requete); }, kCodeBatchErreurDebut, true,
         "[HYT00] Timeout expired"},
    };
  }
  Charge(Fixture::Employer());
  const std::map<int32_t, std::string> fiches = Statuts(employer::kQueuedBatch);
  auto ligne = [&] {
    std::string out;
    for (const char* col : {"STATUT", "DATEDCALC", "DATEFCALC", "POURCENT", "LOGB"}) {
      const Variant v = Colonne(employer::kQueuedBatch, col);
      out += std::string(col) + "=" + (v.IsNull() ? "NULL" : v.ToInvariantText()) + "|";
    }
    return out;
  };
  const std::string avant = ligne();
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.nom);
    CalcSurBase calc(database());
    InitLog(log_path());
    c.arme();
    const int16_t code = calc.CalcIdBatch(employer::kQueuedBatch);
    EXPECT_TRUE(seam::Declenche());
    seam::Arrete();
    const std::string message = calc.GetMessageErreur();
    EXPECT_EQ(code, c.code) << message;
    EXPECT_EQ(message.rfind("Erreur à la mise à jour de début de batch \r\nLa demande du verrou "
                            "d'exécution du batch " +
                                lot + " a échoué, rien n'a été écrit : ",
                            0),
              0u)
        << message;
    EXPECT_NE(message.find(c.dit), std::string::npos) << message;
    EXPECT_TRUE(calc.DernierLot().verrou_en_echec);
    EXPECT_EQ(calc.DernierLot().plus_tard, c.plus_tard);
    EXPECT_FALSE(calc.LaisseEnCours());
    EXPECT_EQ(ligne(), avant);
    EXPECT_EQ(Statuts(employer::kQueuedBatch), fiches);
  }
  EXPECT_EQ(calc_->CalcIdBatch(employer::kQueuedBatch), kCodeBatchTermine)
      << calc_->GetMessageErreur();
}
#endif

// The end status of a complete batch that cannot be written: the batch stays running, every
// payslip stored and recorded, never marked failed over its results (other applications would read
// a failed preload, and nobody could finish it), and a resume, with nothing left to compute, writes
// its end. The end refused by the database, and on a server kept waiting by another session
// holding the batch's row past the row lock's wait (shortened to 2 s). A write that fails once is
// written by its second try.
TEST_P(CalcBatchTest, AnEndThatCannotBeWrittenLeavesTheBatchForAResume) {
  Charge(Fixture::Employer());
  const int lot = employer::kQueuedBatch;
  struct Cas {
    const char* nom;
    std::function<void()> bloque, debloque;
    std::vector<std::string> causes;  // the database's answer, one of them in the message
  };
  std::unique_ptr<Connection> autre = testing::OpenConnection(database());
  std::vector<Cas> cas = {
      {"refused",
       [&] { Refuse("refus_fin", "UPDATE", "QIRGPBATCH", "NEW.STATUT = 2"); },
       [&] { Exec("DROP TRIGGER refus_fin"); },
       {"refus"}},
  };
#ifdef REMUVAX_TEST_SEAMS
  if (!IsSqlite()) {
    cas.push_back({"row locked by another session",
                   [&] {
                     Command(autre.get(), "START TRANSACTION").Execute();
                     Command(autre.get(), "SELECT ID FROM QIRGPBATCH WHERE ID = " +
                                              std::to_string(lot) + " FOR UPDATE")
                         .Query();
                   },
                   [&] { Command(autre.get(), "ROLLBACK").Execute(); },
                   // The row lock's wait and the statement's limit, shortened alike.
                   {"Lock wait timeout", "max_statement_time exceeded"}});
  }
#endif
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.nom);
    Exec("UPDATE QIRGPBATCH SET STATUT = 0 WHERE ID = " + std::to_string(lot));
#ifdef REMUVAX_TEST_SEAMS
    PlafonneAttentes(2);
#endif
    CalcSurBase runner(database());
    InitLog(log_path());
    // Blocked once every situation is recorded, before the end write.
    runner.SetProgressCallback([&](int16_t pourcent, int32_t, int16_t) {
      if (pourcent == 100) c.bloque();
    });
    const int16_t code = runner.CalcIdBatch(lot);
    c.debloque();
#ifdef REMUVAX_TEST_SEAMS
    PlafonneAttentes(0);
#endif
    const std::string message = runner.GetMessageErreur();
    EXPECT_EQ(code, kCodeBatchErreurChargement) << message;
    EXPECT_TRUE(runner.LaisseEnCours());
    EXPECT_EQ(message.rfind("Erreur à la mise à jour de fin de batch \r\nLe batch 2 reste en cours "
                            "(STATUT 1) : sa reprise écrira sa fin",
                            0),
              0u)
        << message;
    EXPECT_TRUE(std::any_of(c.causes.begin(), c.causes.end(), [&](const std::string& cause) {
      return message.find(cause) != std::string::npos;
    })) << message;
    EXPECT_EQ(Colonne(lot, "STATUT").ToLong(), 1);
    EXPECT_EQ(Colonne(lot, "POURCENT").ToLong(), 100);
    EXPECT_EQ(Nombre("SELECT COUNT(*) FROM QIRGPBATCHAGENT WHERE STATUT IS NULL AND IDBATCH = " +
                     std::to_string(lot)),
              0);
    EXPECT_NE(ReadLog().find("la mise à jour de fin a échoué"), std::string::npos);

    int calcules = 0;
    calc_->SetProgressCallback([&](int16_t, int32_t, int16_t) { ++calcules; });
    ASSERT_EQ(calc_->ReprendIdBatch(lot), kCodeBatchTermine) << calc_->GetMessageErreur();
    calc_->SetProgressCallback(nullptr);
    EXPECT_EQ(calcules, 0);
    EXPECT_EQ(Colonne(lot, "STATUT").ToLong(), kCodeBatchTermine);
    const std::string logb = Colonne(lot, "LOGB").ToText();
    EXPECT_NE(logb.find("Reprise du calcul batch numéro : 2"), std::string::npos) << logb;
    EXPECT_NE(logb.find("Fin calcul Batch Id=2, agents calculés = 4, en erreur de calcul = 0, "
                        "nombre d'agents dans le batch = 5"),
              std::string::npos)
        << logb;
  }
#ifdef REMUVAX_TEST_SEAMS
  Exec("UPDATE QIRGPBATCH SET STATUT = 0 WHERE ID = " + std::to_string(lot));
  odbc_test_seam::EchoueRequete("SET DATEFCALC = ?");
  EXPECT_EQ(calc_->CalcIdBatch(lot), kCodeBatchTermine) << calc_->GetMessageErreur();
  EXPECT_TRUE(odbc_test_seam::Declenche());
  odbc_test_seam::Arrete();
  EXPECT_EQ(Colonne(lot, "STATUT").ToLong(), kCodeBatchTermine);
#endif
}

// An end write that finds the batch no longer running (set by someone else once every situation
// was recorded) writes nothing over it and fails with -52, telling the status it read, or that the
// row could not be read again: never that the row has gone.
TEST_P(CalcBatchTest, AnEndOverABatchNoLongerRunningWritesNothing) {
  Charge(Fixture::Employer());
  const int lot = employer::kQueuedBatch;
  std::unique_ptr<Connection> autre = testing::OpenConnection(database());
  struct Cas {
    bool relecture_echoue;
    const char* dit;
  };
  std::vector<Cas> cas = {{false, "(statut -51)"}};
#ifdef REMUVAX_TEST_SEAMS
  cas.push_back({true, "(statut illisible)"});
#endif
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.dit);
    Exec("UPDATE QIRGPBATCH SET STATUT = 0 WHERE ID = " + std::to_string(lot));
    CalcSurBase runner(database());
    InitLog(log_path());
    runner.SetProgressCallback([&](int16_t pourcent, int32_t, int16_t) {
      if (pourcent < 100) return;
      Command(autre.get(), "UPDATE QIRGPBATCH SET STATUT = -51 WHERE ID = " + std::to_string(lot))
          .Execute();
#ifdef REMUVAX_TEST_SEAMS
      if (c.relecture_echoue) odbc_test_seam::EchoueRequete("SELECT STATUT, DATEDCALC");
#endif
    });
    const int16_t code = runner.CalcIdBatch(lot);
#ifdef REMUVAX_TEST_SEAMS
    EXPECT_EQ(odbc_test_seam::Declenche(), c.relecture_echoue);
    odbc_test_seam::Arrete();
#endif
    EXPECT_EQ(code, kCodeBatchErreurChargement);
    EXPECT_EQ(runner.GetMessageErreur(),
              "Erreur à la mise à jour de fin de batch \r\nLe batch 2 n'est plus en cours " +
                  std::string(c.dit));
    EXPECT_FALSE(runner.LaisseEnCours());
    EXPECT_EQ(Colonne(lot, "STATUT").ToLong(), -51);
    EXPECT_TRUE(Colonne(lot, "DATEFCALC").IsNull());
  }
}

// A full disk met by SQLite itself while one payslip is stored, at its COMMIT or at a statement
// inside it: SQLite rolls that payslip back and is in auto-commit again. It is told failed with
// nothing of it stored; every payslip after it, of a batch or of a host computing them on one
// handle, is stored whole, as a clean run stores it, and told computed; the batch ends finished,
// its row saying what its code says, and so when the disk refuses the COMMIT of the batch's end
// once (written again).
TEST_P(CalcBatchTest, AFullDiskRefusingOnePayslipLeavesEveryOtherStoredWhole) {
  if (!IsSqlite()) GTEST_SKIP() << "a full disk under SQLite's own files";
  testing::DisquePlein::Installe();
  Fixture f = Fixture::Employer();
  testing::BatchEnAttente(f, 30, 1);
  AjouteCopies(f, 8001, 5, 30);
  Charge(f);
  // The payslips of the other situations, without the batch's own rows.
  auto autres = [&](int refusee) {
    std::string liste;
    for (int situ = 8001; situ <= 8005; ++situ) {
      if (situ != refusee) liste += (liste.empty() ? "(" : ", ") + std::to_string(situ);
    }
    const std::string t = Traces(30, liste + ")");
    const size_t debut = t.find("QIRGPCUMUL\n");
    return t.substr(debut, t.rfind("QIRGPBATCH\n") - debut);
  };
  auto efface = [&] {
    for (const char* table :
         {"QIRGPCUMUL", "QIRGPLIGNES", "QIRXETATSUIVI", "QIRXETATPAIE", "QIRGPPACOM"}) {
      Exec(std::string("DELETE FROM ") + table + " WHERE IDSITU BETWEEN 8001 AND 8005");
    }
    Exec("DELETE FROM QIRGPSITU_HISTO WHERE ID BETWEEN 8001 AND 8005");
    Exec("UPDATE QIRGPBATCH SET STATUT = 0 WHERE ID = 30");
  };
  ASSERT_EQ(calc_->CalcIdBatch(30), 2) << calc_->GetMessageErreur();
  const std::string reference = autres(8003);
  const std::string tous = autres(0);
  struct Cas {
    bool lot;
    const char* quand;
    const char* declencheur;  // what fires the refusal
    int refusee;              // the situation refused, 0 for none
  };
  const Cas cas[] = {
      {true, "commit", "INSERT ON QIRGPLIGNES WHEN NEW.IDSITU = 8003", 8003},
      {true, "instruction", "INSERT ON QIRGPLIGNES WHEN NEW.IDSITU = 8003", 8003},
      {false, "commit", "INSERT ON QIRGPLIGNES WHEN NEW.IDSITU = 8003", 8003},
      {false, "instruction", "INSERT ON QIRGPLIGNES WHEN NEW.IDSITU = 8003", 8003},
      {true, "commit", "UPDATE OF STATUT ON QIRGPBATCH WHEN NEW.STATUT = 2", 0},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(std::string(c.lot ? "batch, " : "host, ") + c.quand + ", " + c.declencheur);
    efface();
    Exec("DROP TRIGGER IF EXISTS DISQUE_PLEIN");
    Exec(std::string("CREATE TRIGGER DISQUE_PLEIN AFTER ") + c.declencheur +
         " BEGIN SELECT remuvax_disque_plein('" + c.quand + "'); END");
    testing::DisquePlein::Refus(1);
    const int refusees = testing::DisquePlein::Refusees();
    CalcSurBase calc(database());
    InitLog(log_path());
    std::map<int32_t, int16_t> codes;
    if (c.lot) {
      EXPECT_EQ(calc.CalcIdBatch(30), 2) << calc.GetMessageErreur();
      for (const auto& [situ, statut] : Statuts(30)) {
        codes[situ] = static_cast<int16_t>(std::stoi(statut.substr(0, statut.find(':'))));
      }
      EXPECT_EQ(Colonne(30, "STATUT").ToLong(), 2);
      EXPECT_EQ(Colonne(30, "POURCENT").ToLong(), 100);
    } else {
      calc.SetPeriod(static_cast<int16_t>(employer::kOpenPeriod));
      for (int32_t situ = 8001; situ <= 8005; ++situ) {
        calc.SetSitu(situ);
        codes[situ] = calc.Calcul(true);
      }
    }
    EXPECT_EQ(testing::DisquePlein::Refusees(), refusees + 1);
    for (const auto& [situ, code] : codes) {
      EXPECT_EQ(code < 0, situ == c.refusee) << situ << " : " << code << "\n" << Erreurs();
    }
    if (c.refusee == 0) {
      EXPECT_EQ(autres(0), tous);
      continue;
    }
    EXPECT_EQ(autres(c.refusee), reference);
    const std::string refusee = " WHERE IDSITU = " + std::to_string(c.refusee);
    EXPECT_EQ(Nombre("SELECT COUNT(*) FROM QIRGPCUMUL" + refusee), 0);
    EXPECT_EQ(Nombre("SELECT COUNT(*) FROM QIRGPLIGNES" + refusee), 0);
    EXPECT_EQ(Nombre("SELECT ETAT FROM QIRXETATPAIE" + refusee), 3);
  }
}

// Only a server can fail the list of situations and not their count (see batch_test.cc).
class CalcBatchListTest : public CalcBatchTest {};

TEST_P(CalcBatchListTest, SituationListFailureEndsTheBatch) {
  Charge(Fixture::Employer());
  Exec(
      "INSERT INTO QIRGPSITU (ID, IDPERS, IDETABLISSEMENT) SELECT 10000 + seq, 1001, 3 FROM seq_1_to_3000");
  Exec("INSERT INTO QIRGPBATCHAGENT (IDBATCH, IDSITU) SELECT 2, 10000 + seq FROM seq_1_to_3000");
  // Temporary tables too small for the list of distinct situations, on the engine's own connection.
  ASSERT_TRUE(calc_->ChargeGlobal(employer::kOpenPeriod)) << calc_->GetMessageErreur();
  Command(calc_->Base().mCnx(), "SET SESSION tmp_memory_table_size = 0").Execute();
  Command(calc_->Base().mCnx(), "SET SESSION tmp_disk_table_size = 1024").Execute();
  EXPECT_EQ(calc_->CalcIdBatch(employer::kQueuedBatch), -53);
  // The step's text, then the server's reason.
  EXPECT_TRUE(calc_->GetMessageErreur().starts_with(
      "Erreur à l'initialisation de la liste d'agents à calculer\r\n[HY000] "))
      << calc_->GetMessageErreur();
  EXPECT_NE(calc_->GetMessageErreur().find("is full"), std::string::npos);
  EXPECT_EQ(Colonne(employer::kQueuedBatch, "STATUT").ToLong(), -53);
}

REMUVAX_DB_TEST_SUITE(CalcBatchTest);
INSTANTIATE_TEST_SUITE_P(Server, CalcBatchListTest, ::testing::Values(testing::DbKind::kMariaDb),
                         testing::DbKindName);

}  // namespace
}  // namespace remuvax
