// The batch drivers: CalcBatch runs the oldest due batch, CalcIdBatch a given one. A run claims its
// batch, preloads the period's reference data once, computes and stores every situation, records
// each result and the progress, stops when the batch is cancelled and records the end status.
#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "driver/batch.h"
#include "driver/calc.h"
#include "employee/agent.h"
#include "reference/etablissement.h"
#include "reference/periode.h"
#include "runtime/db/base_donnees.h"
#include "runtime/db/sql.h"
#include "runtime/db/verrou.h"
#include "runtime/engine_context.h"
#include "runtime/error_path.h"
#include "runtime/log.h"
#include "runtime/text.h"
#include "runtime/timer.h"
#include "runtime/vb_date.h"

namespace remuvax {

namespace {

std::string& DerniereErreur() { return Context().last_error; }

}  // namespace

// One run of a batch driver on a Calc, with the counters of the run.
class BatchRun {
 public:
  explicit BatchRun(Calc& calc) : calc_(calc) {}

  int16_t ChercheEtLance();
  // With `reprise`, takes back a batch left running by a runner that died and computes the
  // situations it did not record; a batch still waiting is run as usual.
  int16_t Lance(int32_t pIdBatch, bool reprise = false);

 private:
  BaseDonnees& Base() { return *calc_.mBaseDonnees; }
  Batch& LeBatch() { return *calc_.mBatch; }
  bool VerifieConnexion();
  bool Precharge();
  int16_t Termine(int32_t pIdBatch, const clsTimer& chrono);
  void JournalDebut();
  // False when the run is to stop without recording the situation: the connection was lost and
  // could not be opened again, or another runner took the batch meanwhile.
  bool CalculeSituation(int32_t id_situ);
  // After a new connection opened in place of a lost one: the run's lock and commit mode again.
  int16_t ApresReconnexion();
  // Ends a run stopped by CalculeSituation: the batch stays running, as it is in the database.
  int16_t ArretConnexion();
  std::string RaisonRefus();
  int16_t Annulation();
  int16_t Interruption();
  // The cancellation flag, then the host's stop request: the run's end code when either stops it.
  std::optional<int16_t> Arret();
  int16_t FinErreur();
  int16_t FinErreurCalcBatch();
  bool Echec(int16_t code, const std::string& message);
  bool PrendVerrou(bool reprise);
  bool Demarre(bool reprise);
  // Turns the connection's manual-commit mode on or off on a MariaDB or MySQL server; a connection
  // that refuses stays in auto-commit, which stores the same rows.
  void ModeCommitManuel(bool manuel);

  Calc& calc_;
  // Held for the whole run, so that the batch of a live runner is never resumed.
  std::unique_ptr<VerrouExecution> verrou_;
  int16_t resultat_ = kCodeBatchTermine;
  int64_t nb_situations_ = 0;
  int64_t nb_faites_ = 0;
  int64_t nb_calculees_ = 0;
  int64_t nb_erreurs_ = 0;
  int64_t nb_reessais_ = 0;     // payslips computed again after a lock conflict with another engine
  bool pris_ailleurs_ = false;  // another runner took the batch while the connection was lost
};

// The message says what the database answered too, when the step failed on a statement.
bool BatchRun::Echec(int16_t code, const std::string& message) {
  resultat_ = code;
  DerniereErreur() = calc_.mBaseDonnees ? Base().AvecErreurBase(message) : message;
  return false;
}

// Connects when the connection is not open yet. A connection that cannot be opened or set up is a
// failure of the run (-1000, -1001), not a finished batch.
bool BatchRun::VerifieConnexion() {
  try {
    const int16_t code = calc_.OuvreConnexion();
    if (code == 0) return true;
    resultat_ = code;
    return false;
  } catch (const VbError&) {
    // The stored script version could not be read.
    return Echec(kCodeErreurInitConnexion,
                 "Erreur à la récupération de la version de la base" + Base().NomBase());
  }
}

int16_t BatchRun::ChercheEtLance() {
  resultat_ = kCodeBatchTermine;
  const std::string hote = calc_.mBaseDonnees ? calc_.mBaseDonnees->HostBase() : "";
  const std::string nom = calc_.mBaseDonnees ? calc_.mBaseDonnees->NomBase() : "";
  const std::string user = calc_.mBaseDonnees ? calc_.mBaseDonnees->UserBase() : "";
  EcritLog(2, "CalcBatch: " + hote + "/" + nom);
  DerniereErreur().clear();
  clsTimer chrono;
  chrono.Debut();
  EcritLog(1, "Recherche d'un traitement de calcul pour " + nom + "/" + user + " ...");
  if (!VerifieConnexion()) return FinErreurCalcBatch();
  EcritLog(2, "CalcBatch: new batch");
  calc_.mBatch = std::make_shared<Batch>();
  Base().EffaceErreurBase();
  const int32_t id = LeBatch().GetBatch(Base());
  if (id > 0) {
    resultat_ = Lance(id);
  } else if (LeBatch().LectureEnErreur()) {
    // A batch table that cannot be read is not "no batch due".
    Echec(kCodeBatchErreurLecture, "Erreur à la lecture du batch");
    return FinErreurCalcBatch();
  } else {
    EcritLog(1, "Pas de traitement en attente.");
  }
  chrono.Fin();
  return resultat_;
}

int16_t BatchRun::FinErreurCalcBatch() {
  EcritLog(0, DerniereErreur() + " : " + Num(resultat_) + " : " + " ");
  return resultat_;
}

// The run lock of the batch. A normal run goes on where the database has no such lock (the claim
// of MajDebut still keeps two runners apart); a resumed run needs it, since the batch it takes
// back is already marked running.
bool BatchRun::PrendVerrou(bool reprise) {
  verrou_ = std::make_unique<VerrouExecution>(Base(), Batch::NomVerrouExecution(LeBatch().idBatch));
  switch (verrou_->Prend()) {
    case VerrouExecution::Resultat::kTenu:
      return true;
    case VerrouExecution::Resultat::kPrisAilleurs:
      if (reprise) {
        return Echec(kCodeBatchErreurReprise, "Reprise refusée : le batch " +
                                                  Num(LeBatch().idBatch) +
                                                  " est en cours dans un autre traitement");
      }
      return Echec(kCodeBatchErreurDebut, "Erreur à la mise à jour de début de batch ");
    case VerrouExecution::Resultat::kNonGere:
    case VerrouExecution::Resultat::kErreur:
      break;
  }
  if (!reprise) return true;
  return Echec(kCodeBatchErreurReprise,
               "Reprise refusée : la base ne permet pas de savoir si le batch " +
                   Num(LeBatch().idBatch) + " est en cours ailleurs");
}

// Claims the batch: a waiting one as usual; a resumed one from status 1, its recorded situations
// counted as done.
bool BatchRun::Demarre(bool reprise) {
  Batch& batch = LeBatch();
  if (reprise && batch.MajReprise(Base())) {
    batch.Reprise = true;
    if (!batch.AgentsFaits(Base(), nb_faites_, nb_calculees_, nb_erreurs_)) {
      return Echec(kCodeBatchErreurListe,
                   "Erreur à l'initialisation de la liste d'agents à calculer");
    }
    return true;
  }
  if (batch.MajDebut(Base())) return true;
  return Echec(kCodeBatchErreurDebut, "Erreur à la mise à jour de début de batch ");
}

int16_t BatchRun::Lance(int32_t pIdBatch, bool reprise) {
  resultat_ = kCodeBatchTermine;
  DerniereErreur().clear();
  clsTimer chrono;
  chrono.Debut();
  EcritLog(1, "Calcul Batch : " + Num(pIdBatch));
  // Each run starts from a fresh record: a run never inherits the log text or the last percentage
  // written of an earlier batch.
  calc_.mBatch = std::make_shared<Batch>();
  Batch& batch = LeBatch();
  if (!VerifieConnexion()) return FinErreur();
  Base().EffaceErreurBase();
  if (!batch.LoadBatch(Base(), pIdBatch)) {
    // The same code for a batch the table does not have, with a text of its own: the host can
    // tell a wrong id from a table it cannot read.
    Echec(kCodeBatchErreurLecture,
          batch.Inexistant()
              ? "Erreur à la lecture du batch\r\nLe batch " + Num(pIdBatch) + " n'existe pas"
              : std::string("Erreur à la lecture du batch"));
    return FinErreur();
  }
  if (!PrendVerrou(reprise) || !Demarre(reprise)) return FinErreur();
  if (std::optional<int16_t> fin = Arret()) return *fin;
  Base().EffaceErreurBase();
  if (!Precharge()) {
    // The preload's own text says which data and why (a period that does not exist, the
    // database's answer): it follows on the next line.
    const std::string cause = DerniereErreur();
    resultat_ = kCodeBatchErreurChargement;
    DerniereErreur() =
        "Erreur au chargement global du batch " + (cause.empty() ? "" : "\r\n" + cause);
    return FinErreur();
  }
  JournalDebut();
  // The reference lookups of the employee loader are kept for the run, and forgotten after it.
  if (!calc_.mAgent) calc_.mAgent = std::make_shared<Agent>();
  struct GardeReferences {
    std::shared_ptr<Agent> agent;
    ~GardeReferences() { agent->GardeReferences(false); }
  } garde{calc_.mAgent};
  garde.agent->GardeReferences(true);
  // On a server, auto-commit stays off for the run: a payslip then takes one COMMIT and no switch
  // back and forth; the batch's own updates outside a payslip are committed at once, as before.
  // Back to auto-commit when the run ends, however it ends.
  struct ModeLot {
    BatchRun& run;
    ~ModeLot() { run.ModeCommitManuel(false); }
  } mode{*this};
  ModeCommitManuel(true);
  // Each situation's lock is released by the next one's request, the last one's when the run ends.
  struct GardeVerrou {
    Calc& calc;
    explicit GardeVerrou(Calc& c) : calc(c) { calc.mGardeVerrouSituation = true; }
    ~GardeVerrou() {
      calc.mGardeVerrouSituation = false;
      if (calc.mBaseDonnees && calc.mBaseDonnees->Connected())
        VerrouSituation::Libere(*calc.mBaseDonnees);
    }
  } garde_verrou{calc_};
  // The percentage only shows the progress (a failure is logged by the writer); the situations'
  // statuses and the end status are what a run records.
  (void)batch.MajAvancement(Base(), 0, 0);
  if (std::optional<int16_t> fin = Arret()) return *fin;
  Base().EffaceErreurBase();
  if (!batch.AgentsInitReq(Base(), nb_situations_)) {
    Echec(kCodeBatchErreurListe, "Erreur à l'initialisation de la liste d'agents à calculer");
    return FinErreur();
  }
  if (!batch.SituationsAbsentes.empty()) {
    std::string ids;
    for (int32_t id : batch.SituationsAbsentes) ids += (ids.empty() ? "" : ", ") + Num(id);
    const std::string texte = "Situations du batch absentes de QIRGPSITU, non calculées : " + ids;
    EcritLog(0, "Calcul Batch " + Num(pIdBatch) + " : " + texte);
    batch.LogBatch(texte, true);
  }
  // A connection lost between or during the payslips is opened again by the payslip's driver,
  // which then calls back here; the hook goes with the run.
  struct GardeReconnexion {
    Calc& calc;
    ~GardeReconnexion() { calc.mApresReconnexion = nullptr; }
  } garde_reconnexion{calc_};
  calc_.mApresReconnexion = [this] { return ApresReconnexion(); };
  for (RowSet& situations = batch.mRsAg; !situations.AtEnd(); situations.Next()) {
    ++nb_faites_;
    if (!CalculeSituation(getRsCol(situations, "IDSITU", int32_t{0}).ToLong())) {
      return ArretConnexion();
    }
    if (std::optional<int16_t> fin = Arret()) return *fin;
  }
  chrono.Fin();
  return Termine(pIdBatch, chrono);
}

void BatchRun::ModeCommitManuel(bool manuel) {
  if (!calc_.mBaseDonnees || Base().dbpbrand() != kBrandMySql) return;
  Connection* cnx = Base().mCnx();
  if (cnx == nullptr || !cnx->is_open() || cnx->manual_commit() == manuel) return;
  try {
    cnx->SetManualCommit(manuel);
  } catch (const VbError& e) {
    EcritLog(1, "Calc Batch : mode de validation : " + e.description());
  }
}

int16_t BatchRun::Termine(int32_t pIdBatch, const clsTimer& chrono) {
  const std::string fin =
      "Fin calcul Batch Id=" + Num(pIdBatch) + ", agents calculés = " + Num(nb_calculees_) +
      ", en erreur de calcul = " + Num(nb_erreurs_) +
      ", nombre d'agents dans le batch = " + Num(nb_situations_) +
      (nb_reessais_ > 0 ? ", calculs repris après un conflit = " + Num(nb_reessais_) : "") +
      chrono.ResultatStr();
  LeBatch().LogBatch(fin, true);
  Base().EffaceErreurBase();
  if (!LeBatch().MajFin(Base(), kCodeBatchTermine)) {
    Echec(kCodeBatchErreurChargement, "Erreur à la mise à jour de fin de batch ");
    return FinErreur();
  }
  EcritLog(1, fin);
  return kCodeBatchTermine;
}

// The reference data shared by every payslip of the period, loaded once for the run.
bool BatchRun::Precharge() {
  return TrapVbErrorOr("ChargeGlobal", false,
                       [&] { return calc_.ChargeGlobal(LeBatch().IdPeriode); });
}

void BatchRun::JournalDebut() {
  Batch& batch = LeBatch();
  const Periode* periode = calc_.mPeriode.get();
  batch.LogBatch("Période=" + Num(batch.IdPeriode) + " (" +
                     (periode ? FormatDmy(periode->DateDebut) : "") + " - " +
                     (periode ? FormatDmy(periode->DateFin) : "") + ")",
                 true);
  batch.LogBatch("Etablissement=" + (calc_.mEtablissement ? calc_.mEtablissement->RSEtab : ""),
                 true);
  batch.LogBatch("Moteur version=" + calc_.GetVersion(), true);
}

// The employee test's text for a situation it refused, as the payslip's error text gives it,
// without the line break that ends it.
std::string BatchRun::RaisonRefus() {
  std::string raison = DerniereErreur();
  while (!raison.empty() && (raison.back() == '\n' || raison.back() == '\r')) raison.pop_back();
  return raison;
}

bool BatchRun::CalculeSituation(int32_t id_situ) {
  Batch& batch = LeBatch();
  if (batch.Niveaulog > 0) batch.LogBatch("Situation=" + Num(id_situ), true);
  calc_.SetPeriod(batch.IdPeriode);
  calc_.SetSitu(id_situ);
  int16_t code = kCodeSucces;
  // A stored payslip's status is written in the payslip's own transaction (one commit for both);
  // any other outcome, a rolled-back payslip included, is recorded after it as before.
  if (!calc_.mAgent) calc_.mAgent = std::make_shared<Agent>();
  std::optional<int16_t> ecrit;
  calc_.mAgent->mAvantCommit = [&](int16_t resultat) {
    if (batch.MajStatutAg(Base(), id_situ, resultat, DerniereErreur())) ecrit = resultat;
  };
  // The closed flag read with the cancel flag just before serves this payslip, and this one only.
  calc_.mFermeLuParLeLot = std::exchange(batch.FermePeriode, std::nullopt);
  calc_.mSessionVerifiee = std::exchange(batch.SessionVerifiee, false);
  try {
    code = calc_.Calcul(true);
  } catch (const std::exception& e) {
    // The one-payslip driver traps its own failures; anything left is this situation's failure.
    code = kCodeErreurExecution;
    DerniereErreur() += e.what();
  }
  calc_.mAgent->mAvantCommit = nullptr;
  calc_.mFermeLuParLeLot.reset();
  calc_.mSessionVerifiee = false;
  nb_reessais_ += calc_.GetNbReessais();
  // Nothing of this situation is recorded: a resume computes it. So with a payslip whose commit's
  // outcome is unknown: its status, committed with it or not, is not written over.
  if (pris_ailleurs_ || !Base().Connected() || calc_.mEnregistrementInconnu) return false;
  if (ecrit != code) {
    // A refused situation keeps the reason of its refusal, which the driver does not return. A
    // status that could not be written (the writer logs it) leaves the situation to a resume,
    // which computes it again and replaces its payslip.
    (void)batch.MajStatutAg(Base(), id_situ, code,
                            code == kCodeRefusTestAgent ? RaisonRefus() : DerniereErreur());
  }
  if (batch.Niveaulog > 0 && calc_.mAgent) {
    batch.LogBatch(" " + calc_.mAgent->mNOM + " (" + calc_.mAgent->mMATRICULE + ")");
  }
  if (code != kCodeRefusTestAgent) {
    ++nb_calculees_;
    if (code != kCodeSucces) {
      batch.LogBatch("*** Erreur=" + Num(code) + " : " + DerniereErreur(), true);
      ++nb_erreurs_;
    }
  }
  // Progress only, as above.
  (void)batch.MajAvancement(Base(), nb_situations_, nb_faites_);
  if (calc_.progress_callback_) {
    calc_.progress_callback_(Batch::Pourcentage(nb_situations_, nb_faites_), id_situ, code);
  }
  return true;
}

// The server let the run's lock go with the lost session: taken again at once, so that the batch
// of this live runner is never resumed by another; when another runner resumed it meanwhile, this
// one stops and leaves the batch to it.
int16_t BatchRun::ApresReconnexion() {
  ModeCommitManuel(true);
  if (!verrou_) return kCodeSucces;
  verrou_->Oublie();
  if (verrou_->Prend() != VerrouExecution::Resultat::kPrisAilleurs) return kCodeSucces;
  pris_ailleurs_ = true;
  DerniereErreur() = "Le batch " + Num(LeBatch().idBatch) +
                     " a été repris par un autre traitement pendant la perte de la connexion";
  return kCodeBatchErreurReprise;
}

int16_t BatchRun::ArretConnexion() {
  if (pris_ailleurs_) {
    resultat_ = kCodeBatchErreurReprise;
  } else {
    // Nothing can be written: the batch stays running (STATUT 1), its results so far recorded,
    // for a resume once the database is back.
    resultat_ = kCodeErreurConnexion;
    LeBatch().Interrompu = true;
  }
  EcritLog(0, "Calc CalcIdBatch : arrêt, le batch " + Num(LeBatch().idBatch) +
                  " reste en cours : " + DerniereErreur() + " : " + Num(resultat_));
  return resultat_;
}

int16_t BatchRun::Annulation() {
  EcritLog(1, "Calc CalcIdBatch : Annulation demandée.");
  resultat_ = kCodeBatchAnnule;
  LeBatch().LogBatch("ANNULATION DU CALCUL BATCH ", true);
  Base().EffaceErreurBase();
  if (!LeBatch().MajFin(Base(), kCodeBatchAnnule)) {
    Echec(kCodeBatchErreurChargement, "Erreur à la mise à jour de fin de batch ");
    return FinErreur();
  }
  return kCodeBatchAnnule;
}

std::optional<int16_t> BatchRun::Arret() {
  if (LeBatch().Annuler(Base())) return Annulation();
  if (calc_.stop_request_ && calc_.stop_request_()) return Interruption();
  return std::nullopt;
}

// A stop the host asked for: the batch stays running with the results recorded so far, its lock
// let go with the run, so that a resume takes it back.
int16_t BatchRun::Interruption() {
  EcritLog(1, "Calc CalcIdBatch : Interruption demandée par l'hôte.");
  resultat_ = kCodeBatchAnnule;
  Batch& batch = LeBatch();
  batch.Interrompu = true;
  batch.LogBatch("INTERRUPTION DU CALCUL BATCH, à reprendre ", true);
  Base().EffaceErreurBase();
  // The log text only; the batch stays running for a resume whether it is written or not.
  (void)batch.MajLogEnCours(Base());
  return kCodeBatchAnnule;
}

// Ends a failed run. The end status is written only on a batch this run has claimed: a batch that
// could not be read, or that another runner holds, keeps its row as it is.
int16_t BatchRun::FinErreur() {
  EcritLog(0, DerniereErreur() + " : " + Num(resultat_) + " : " + " ");
  if (!calc_.mBatch) return resultat_;
  LeBatch().LogBatch("ERREUR CALCUL BATCH : " + Num(resultat_) + " : " + DerniereErreur() + " ",
                     true);
  // The run fails with its code either way; a batch whose end could not be written stays running,
  // for a resume.
  if (LeBatch().Demarre()) (void)LeBatch().MajFin(Base(), resultat_);
  return resultat_;
}

int16_t Calc::CalcBatch() { return BatchRun(*this).ChercheEtLance(); }

int16_t Calc::CalcIdBatch(int32_t pIdBatch) { return BatchRun(*this).Lance(pIdBatch); }

int16_t Calc::ReprendIdBatch(int32_t pIdBatch) { return BatchRun(*this).Lance(pIdBatch, true); }

}  // namespace remuvax
