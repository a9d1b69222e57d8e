// The batch drivers: CalcBatch runs the oldest due batch, CalcIdBatch a given one. A run claims its
// batch, preloads the period's reference data once, computes and stores every situation, records
// each result and the progress, stops when the batch is cancelled and records the end status.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "driver/batch.h"
#include "driver/calc.h"
#include "driver/execution_lot.h"
#include "driver/vie_lot.h"
#include "employee/agent.h"
#include "reference/etablissement.h"
#include "reference/periode.h"
#include "runtime/db/attentes.h"
#include "runtime/db/base_donnees.h"
#include "runtime/db/sql.h"
#include "runtime/db/verrou.h"
#include "runtime/db/vie_connexion.h"
#include "runtime/engine_context.h"
#include "runtime/error_path.h"
#include "runtime/log.h"
#include "runtime/text.h"
#include "runtime/timer.h"
#include "runtime/vb_date.h"

namespace remuvax {

// The message says what the database answered too, when the step failed on a statement. Before
// the batch is this run's the run stops there; after, it fails and its end follows.
bool BatchRun::Echec(int16_t code, const std::string& message) {
  if (vie_.etat() == EtatLot::kEnAttente || vie_.Ailleurs()) {
    vie_.Arrete(code);
  } else {
    vie_.Echoue(code);
  }
  Texte(message);
  return false;
}

void BatchRun::Texte(const std::string& message) {
  DerniereErreur() = calc_.mBaseDonnees ? Base().AvecErreurBase(message) : message;
}

// Connects when the connection is not open yet. A connection that cannot be opened or set up is a
// failure of the run (-1000, -1001), not a finished batch.
bool BatchRun::VerifieConnexion() {
  // A batch writes from its claim on: a SQLite file this user may not write is told before the
  // connection makes anything beside it.
  if (calc_.mBaseDonnees) {
    if (const std::string refus = Base().RefusEcritureFichier(); !refus.empty()) {
      vie_.Arrete(kCodeErreurConnexion);
      DerniereErreur() = refus;
      return false;
    }
  }
  try {
    const int16_t code = calc_.OuvreConnexion();
    if (code == 0) return true;
    vie_.Arrete(code);
    return false;
  } catch (const VbError&) {
    // The stored script version could not be read.
    return Echec(kCodeErreurInitConnexion,
                 "Erreur à la récupération de la version de la base" + Base().NomBase());
  }
}

int16_t BatchRun::ChercheEtLance(const std::vector<int32_t>& ecartes) {
  const std::string hote = calc_.mBaseDonnees ? calc_.mBaseDonnees->HostBase() : "";
  const std::string nom = calc_.mBaseDonnees ? calc_.mBaseDonnees->NomBase() : "";
  const std::string user = calc_.mBaseDonnees ? calc_.mBaseDonnees->UserBase() : "";
  EcritLog(2, "CalcBatch: " + hote + "/" + nom);
  DerniereErreur().clear();
  clsTimer chrono;
  chrono.Debut();
  EcritLog(1, "Recherche d'un traitement de calcul pour " + nom + "/" + user + " ...");
  // A fresh record before anything can fail: a run that cannot connect reads no batch, and its
  // outcome names none, never the batch of an earlier run of this Calc.
  calc_.mBatch = std::make_shared<Batch>();
  if (!VerifieConnexion()) return FinErreurCalcBatch();
  EcritLog(2, "CalcBatch: new batch");
  Base().EffaceErreurBase();
  const int32_t id = LeBatch().GetBatch(Base(), ecartes);
  if (id > 0) {
    id_cherche_ = id;
    Lance(id);
  } else if (LeBatch().LectureEnErreur()) {
    // A batch table that cannot be read is not "no batch due".
    Echec(kCodeBatchErreurLecture, "Erreur à la lecture du batch");
    return FinErreurCalcBatch();
  } else {
    EcritLog(1, "Pas de traitement en attente.");
  }
  chrono.Fin();
  return vie_.code();
}

bool BatchRun::ReclamationPerdue(int32_t& id) const {
  id = id_cherche_;
  if (id_cherche_ <= 0 || vie_.code() != kCodeBatchErreurDebut) return false;
  return verrou_ailleurs_ || issue_.debut == IssueLot::Debut::kPrisAilleurs ||
         issue_.debut == IssueLot::Debut::kPasEnAttente;
}

int16_t BatchRun::FinErreurCalcBatch() {
  EcritLog(0, DerniereErreur() + " : " + Num(vie_.code()) + " : " + " ");
  return vie_.code();
}

int16_t BatchRun::Lance(int32_t pIdBatch, bool reprise) {
  DerniereErreur().clear();
  clsTimer chrono;
  chrono.Debut();
  EcritLog(1, "Calcul Batch : " + Num(pIdBatch));
  // Each run starts from a fresh record: a run never inherits the log text or the last percentage
  // written of an earlier batch.
  calc_.mBatch = std::make_shared<Batch>();
  Batch& batch = LeBatch();
  if (!VerifieConnexion()) return FinErreur();
  // A connection lost during the run is opened again by the payslip's driver, or by the run's own
  // writes of its row: every new session takes the run lock back and reads the row within the
  // reconnection's budget; the step goes with the run.
  const VieConnexion::Inscription etape = Base().Vie().Ajoute(
      [this](std::chrono::steady_clock::time_point limite) { return ApresReconnexion(limite); });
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
  vie_.Lance();
  if (std::optional<int16_t> fin = Arret()) return *fin;
  Base().EffaceErreurBase();
  if (!Precharge()) {
    // The preload's own text says which data and why (a period that does not exist, the
    // database's answer): it follows on the next line.
    passagere_ = CauseQuiPasse();
    const std::string cause = DerniereErreur();
    vie_.Echoue(kCodeBatchErreurChargement);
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
    ~ModeLot() { (void)run.ModeCommitManuel(false); }
  } mode{*this};
  (void)ModeCommitManuel(true);
  // Every new session of the run is put in the same mode before the work goes on, after the run
  // lock and the row (a step of the reconnection: a mode not set is a failed try).
  const VieConnexion::Inscription etape_mode =
      Base().Vie().Ajoute([this](std::chrono::steady_clock::time_point) -> int16_t {
        if (ModeCommitManuel(true)) return kCodeSucces;
        DerniereErreur() =
            Base().AvecErreurBase("Mode de validation du batch " + Num(LeBatch().idBatch) +
                                  " (autocommit désactivé) non rétabli sur la nouvelle connexion");
        return kCodeErreurConnexion;
      });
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
    passagere_ = CauseQuiPasse();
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
  for (RowSet& situations = batch.mRsAg; !situations.AtEnd(); situations.Next()) {
    if (std::optional<int16_t> fin =
            CalculeSituation(getRsCol(situations, "IDSITU", int32_t{0}).ToLong())) {
      return *fin;
    }
    if (std::optional<int16_t> fin = Arret()) return *fin;
  }
  chrono.Fin();
  return Termine(pIdBatch, chrono);
}

bool BatchRun::ModeCommitManuel(bool manuel) {
  if (!calc_.mBaseDonnees || Base().dbpbrand() != kBrandMySql) return true;
  Connection* cnx = Base().mCnx();
  if (cnx == nullptr || !cnx->is_open() || cnx->manual_commit() == manuel) return true;
  try {
    cnx->SetManualCommit(manuel);
    return true;
  } catch (const VbError& e) {
    EcritLog(1, "Calc Batch : mode de validation : " + e.description());
    return false;
  }
}

int16_t BatchRun::Termine(int32_t pIdBatch, const clsTimer& chrono) {
  // The whole batch's counts, its earlier runs' included, as the outcome keeps them.
  const IssueLot::Compte lot = issue_.Lot();
  const std::string fin =
      "Fin calcul Batch Id=" + Num(pIdBatch) +
      ", agents calculés = " + Num(lot.faits - lot.refuses) +
      ", en erreur de calcul = " + Num(lot.echecs) +
      (lot.avec_erreurs > 0 ? ", calculés avec erreurs = " + Num(lot.avec_erreurs) : "") +
      ", nombre d'agents dans le batch = " + Num(nb_situations_) +
      (nb_reessais_ > 0 ? ", calculs repris après un conflit = " + Num(nb_reessais_) : "") +
      chrono.ResultatStr();
  LeBatch().LogBatch(fin, true);
  if (std::optional<int16_t> code = FinEcrite(kCodeBatchTermine)) return *code;
  EcritLog(1, fin);
  return vie_.code();
}

std::optional<int16_t> BatchRun::FinEcrite(int16_t statut) {
  switch (EcritFin(statut)) {
    case Batch::Fin::kEcrite:
      return std::nullopt;
    case Batch::Fin::kInjoignable:
    case Batch::Fin::kPrisAilleurs:
      return ArretConnexion();
    case Batch::Fin::kPasEnCours: {
      // Nothing is written over a batch that has ended. Its row as read again: ended with its
      // status, or gone (both end the batch's state); a row that could not be read again leaves
      // the state as it was, and is never told gone.
      const std::optional<int16_t> lu = vie_.StatutFin();
      const std::string etat = lu                                ? Num(*lu)
                               : vie_.etat() == EtatLot::kEchoue ? std::string("absent")
                                                                 : std::string("illisible");
      DerniereErreur() = "Erreur à la mise à jour de fin de batch \r\nLe batch " +
                         Num(LeBatch().idBatch) + " n'est plus en cours (statut " + etat + ")";
      EcritLog(0, DerniereErreur() + " : " + Num(vie_.code()));
      return vie_.code();
    }
    case Batch::Fin::kEchec:
      break;
  }
  // Never a failure over a batch whose every situation has its record: it stays running, for a
  // resume, which finds nothing left to compute and writes its end.
  if (AttenteDepassee(Base())) issue_.attente_epuisee = true;
  vie_.Laisse(kCodeBatchErreurChargement);
  issue_.fin_non_ecrite = true;
  Texte("Erreur à la mise à jour de fin de batch \r\nLe batch " + Num(LeBatch().idBatch) +
        " reste en cours (STATUT 1) : sa reprise écrira sa fin");
  EcritLog(0, "Calc CalcIdBatch : " + DerniereErreur() + " : " + Num(vie_.code()));
  return vie_.code();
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

Batch::ResultatSituation BatchRun::Enregistrement(int32_t id_situ, int16_t code) {
  // A refused situation keeps the reason of its refusal, which the driver does not return.
  if (code == kCodeRefusTestAgent) return {id_situ, code, RaisonRefus()};
  const std::string rapport = code >= 0 ? calc_.PremierSignalement() : std::string();
  // A payslip stored with a report of the engine is recorded with its report first, even when its
  // comment or its snapshot could not be written (29, 30: that failure follows): status 0, so that
  // it counts computed with errors, a resume too.
  if (code > 0 && !rapport.empty())
    return {id_situ, kCodeSucces, rapport + "\r\n" + DerniereErreur()};
  return {id_situ, code, code == kCodeSucces ? rapport : DerniereErreur()};
}

std::optional<int16_t> BatchRun::CalculeSituation(int32_t id_situ) {
  Batch& batch = LeBatch();
  // The file the run stores into is still the one at the database's name, or the run stops before
  // the payslip: never on in the file now at the name.
  switch (Base().FichierAuNom("avant la situation du lot")) {
    case FichierNom::kAuNom:
      break;
    case FichierNom::kQuitte:
      return ArretFichier();
    case FichierNom::kInconnu:
      // A look that could not be made: the batch stays running, for a resume.
      DerniereErreur() = "Base " + Base().NomBase() + " : " + Base().FichierIncertain();
      return ArretConnexion();
  }
  if (batch.Niveaulog > 0) batch.LogBatch("Situation=" + Num(id_situ), true);
  calc_.SetPeriod(batch.IdPeriode);
  calc_.SetSitu(id_situ);
  int16_t code = kCodeSucces;
  // A stored payslip's status is written in the payslip's own transaction (one commit for both);
  // any other outcome, a rolled-back payslip included, is recorded after it as before.
  if (!calc_.mAgent) calc_.mAgent = std::make_shared<Agent>();
  std::optional<int16_t> ecrit;
  // The progress this situation makes goes in the same commit as its status, so that a payslip
  // takes one commit (on SQLite, one turn to write) whatever the size of the batch.
  int16_t avancement = -1;
  calc_.mAgent->mAvantCommit = [&](int16_t resultat) {
    const Batch::ResultatSituation r = Enregistrement(id_situ, resultat);
    ecrit.reset();
    avancement = -1;
    if (batch.MajStatutAg(Base(), id_situ, r.statut, r.message)) {
      ecrit = resultat;
      // Done once this situation counts: the progress written below after it.
      avancement = batch.MajAvancementAvecBulletin(Base(), nb_situations_, issue_.Lot().faits + 1);
    }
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
  // Committed with the status, the progress is not written again below.
  if (ecrit == code && avancement >= 0) batch.AvancementValide(avancement);
  calc_.mFermeLuParLeLot.reset();
  calc_.mSessionVerifiee = false;
  nb_reessais_ += calc_.GetNbReessais();
  // Nothing of this situation is recorded: a resume computes it. So with a payslip whose commit's
  // outcome is unknown: its status, committed with it or not, is not written over.
  if (vie_.Ailleurs() || !Base().Connected() || calc_.mEnregistrementInconnu ||
      !Base().FichierQuitte().empty() || !Base().FichierIncertain().empty()) {
    return ArretConnexion();
  }
  // A batch is finished only when every situation has its record: one that cannot be written
  // stops the batch, naming it (a resume would not take a finished batch back), left running when
  // the cause passes by itself (a full disk, a lock), else ended failed.
  if (ecrit != code) {
    switch (EnregistreSituation(Enregistrement(id_situ, code))) {
      case IssueEnregistrement::kEcrit:
        break;
      case IssueEnregistrement::kArret:
        return ArretConnexion();
      case IssueEnregistrement::kEchec:
        // Refused because the file left its name, or its name could not be looked at.
        if (!Base().FichierQuitte().empty() || !Base().FichierIncertain().empty()) {
          return ArretConnexion();
        }
        passagere_ = CauseQuiPasse();
        // Another program kept the database written past the wait: said as the claim says it.
        if (AttenteDepassee(Base())) issue_.attente_epuisee = true;
        Echec(kCodeBatchErreurListe, "Erreur à l'enregistrement du résultat de la situation " +
                                         Num(id_situ) + " (code " + Num(code) +
                                         ") dans QIRGPBATCHAGENT");
        return FinErreur();
    }
  }
  if (batch.Niveaulog > 0 && calc_.mAgent) {
    batch.LogBatch(" " + calc_.mAgent->mNOM + " (" + calc_.mAgent->mMATRICULE + ")");
  }
  if (code != kCodeRefusTestAgent) {
    if (code != kCodeSucces) {
      batch.LogBatch("*** Erreur=" + Num(code) + " : " + DerniereErreur(), true);
    }
    const std::string signalement = code >= 0 ? calc_.PremierSignalement() : std::string();
    if (!signalement.empty()) {
      // Counted in the outcome, below.
      batch.LogBatch("*** Situation=" + Num(id_situ) + " calculée avec erreurs : " + signalement,
                     true);
    }
  }
  issue_.Ajoute({id_situ, code, DerniereErreur(),
                 code >= 0 ? calc_.PremierSignalement() : std::string(),
                 code < 0 && calc_.EchecAttente()});
  // Progress only, as above; never on a session the driver reopened by itself after a loss (the
  // next payslip opens a new connection first).
  const int64_t faites = issue_.Lot().faits;
  if (batch.AvancementAEcrire(nb_situations_, faites) &&
      Base().Vie().Assure({}, false) == kCodeSucces) {
    (void)batch.MajAvancement(Base(), nb_situations_, faites);
  }
  if (calc_.progress_callback_) {
    calc_.progress_callback_(Batch::Pourcentage(nb_situations_, faites), id_situ, code);
  }
  return std::nullopt;
}

// The server let the run's lock go with the lost session: taken again, so that the batch of this
// live runner is never resumed by another. The lock may still be held for a moment (the old
// session on its way out, a command of an older engine checking it): it is waited for within what
// is left of the reconnection's budget. Then the row says whether another run ended the batch
// meanwhile. Only when another run holds the batch, or ended it, does this one stop and leave it.
// A lock request or a row read that fails is a failed try of the reconnection (-1000): the run
// never goes on without its lock, nor on a row it could not read.
int16_t BatchRun::ApresReconnexion(std::chrono::steady_clock::time_point limite) {
  if (!verrou_) return kCodeSucces;
  verrou_->Oublie();
  const int64_t reste =
      std::chrono::duration_cast<std::chrono::seconds>(limite - std::chrono::steady_clock::now())
          .count();
  Base().EffaceErreurBase();
  const VerrouExecution::Resultat verrou =
      verrou_->Prend(static_cast<int>(std::clamp<int64_t>(reste, 0, kAttenteVerrouExecution)));
  if (verrou == VerrouExecution::Resultat::kErreur) {
    DerniereErreur() =
        Base().AvecErreurBase("Verrou d'exécution du batch " + Num(LeBatch().idBatch) +
                              " non repris sur la nouvelle connexion : " + verrou_->Reponse());
    return kCodeErreurConnexion;
  }
  std::optional<int16_t> statut;
  // Read before the run's manual-commit mode comes back (the step after this one): the row's
  // shared lock ends with the read.
  const bool lu = vie_.EnCours();
  if (lu && !LeBatch().LitStatut(Base(), statut)) {
    DerniereErreur() = Base().AvecErreurBase("Statut du batch " + Num(LeBatch().idBatch) +
                                             " non relu sur la nouvelle connexion");
    return kCodeErreurConnexion;
  }
  const bool tenu_ailleurs = verrou == VerrouExecution::Resultat::kPrisAilleurs;
  if (!tenu_ailleurs && (!lu || statut == 1)) return kCodeSucces;
  vie_.PrisAilleurs(lu, statut);
  DerniereErreur() = "Le batch " + Num(LeBatch().idBatch) +
                     " a été repris par un autre traitement pendant la perte de la connexion" +
                     (tenu_ailleurs ? std::string(" : son verrou est tenu par une autre session")
                                    : std::string()) +
                     (!lu      ? std::string()
                      : statut ? " (statut " + Num(*statut) + ")"
                               : " (ligne absente)");
  return kCodeBatchErreurReprise;
}

std::string BatchRun::TexteArretFichier() {
  return "Le batch " + Num(LeBatch().idBatch) + " s'arrête : la base " + Base().NomBase() + " : " +
         Base().FichierQuitte() +
         " ; rien de plus n'est écrit, ni dans le fichier où il enregistrait ni dans celui qui "
         "est maintenant à ce nom";
}

int16_t BatchRun::ArretFichier() {
  issue_.fichier_quitte = true;
  if (!vie_.Ailleurs()) vie_.Laisse(kCodeErreurConnexion);
  DerniereErreur() = TexteArretFichier();
  EcritLog(0, "Calc CalcIdBatch : " + DerniereErreur());
  return vie_.code();
}

bool BatchRun::ArretFichierAvant(int16_t code, const std::string& etape) {
  issue_.fichier_quitte = true;
  return Echec(code, etape + "\r\n" + TexteArretFichier());
}

int16_t BatchRun::ArretConnexion() {
  if (!Base().FichierQuitte().empty()) return ArretFichier();
  // Taken by another runner: the run's code says so already. Else nothing can be written: the
  // batch stays running (STATUT 1), its results so far recorded, for a resume once the database is
  // back, or once its file's name can be looked at again (the cause its host names).
  if (!Base().FichierIncertain().empty()) (void)CauseQuiPasse();
  if (!vie_.Ailleurs()) vie_.Laisse(kCodeErreurConnexion);
  EcritLog(0, "Calc CalcIdBatch : arrêt, le batch " + Num(LeBatch().idBatch) +
                  " reste en cours : " + DerniereErreur() + " : " + Num(vie_.code()));
  return vie_.code();
}

int16_t BatchRun::Annulation() {
  EcritLog(1, "Calc CalcIdBatch : Annulation demandée.");
  LeBatch().LogBatch("ANNULATION DU CALCUL BATCH ", true);
  if (std::optional<int16_t> code = FinEcrite(kCodeBatchAnnule)) return *code;
  return vie_.code();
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
  Batch& batch = LeBatch();
  vie_.Laisse(kCodeBatchAnnule);
  batch.LogBatch("INTERRUPTION DU CALCUL BATCH, à reprendre ", true);
  Base().EffaceErreurBase();
  // The log text only; the batch stays running for a resume whether it is written or not. Never on
  // a session the driver reopened by itself after a loss.
  if (Base().Vie().Assure({}, false) == kCodeSucces) (void)batch.MajLogEnCours(Base());
  return vie_.code();
}

bool BatchRun::CauseQuiPasse() {
  if (!calc_.mBaseDonnees) return false;
  // The write was refused because a look at the SQLite file's name failed (an I/O error, a folder
  // not searchable for a moment): the file may never have left, and the same work later may pass.
  if (!Base().FichierIncertain().empty()) {
    issue_.cause_passagere = GenrePassager::kNomFichier;
    return true;
  }
  issue_.cause_passagere = GenreCausePassagere(Base());
  return Base().Vie().Perdue() || issue_.cause_passagere != GenrePassager::kAucun;
}

// Ends a failed run. The end status is written only on a batch this run has claimed: a batch that
// could not be read, or that another runner holds, keeps its row as it is.
int16_t BatchRun::FinErreur() {
  const int16_t code = vie_.code();
  EcritLog(0, DerniereErreur() + " : " + Num(code) + " : " + " ");
  if (!calc_.mBatch) return code;
  LeBatch().LogBatch("ERREUR CALCUL BATCH : " + Num(code) + " : " + DerniereErreur() + " ", true);
  // The run fails with its code either way; a batch whose end could not be written stays running,
  // for a resume (so after a lost connection: no new one is opened for it), and the outcome and
  // the text say so; one that has ended keeps its status.
  if (!vie_.Notre()) return code;
  const std::string lot = "le batch " + Num(LeBatch().idBatch);
  if (passagere_) {
    // Ended failed, the batch would be out of a resume's reach, its situations not computed yet
    // left for no one, while the same run, once the disk has room again or the lock is let go,
    // goes through: nothing more is written, whatever the end's write would do.
    vie_.Laisse();
    DerniereErreur() +=
        "\r\nLa cause peut passer d'elle-même (disque plein, erreur "
        "d'entrée-sortie, base occupée ou verrouillée, attente dépassée, base "
        "injoignable) : " +
        lot + " reste en cours (STATUT 1), à reprendre une fois la cause passée";
    EcritLog(0, "Calc CalcIdBatch : " + DerniereErreur() + " : " + Num(code));
    return vie_.code();
  }
  switch (EcritFin(code, false)) {
    case Batch::Fin::kEcrite:
      // What does not pass by itself is mended first; the batch is then queued again, all of it.
      DerniereErreur() +=
          "\r\nUne fois la cause corrigée, remettez le batch en attente : "
          "UPDATE QIRGPBATCH SET STATUT = 0, ANNULER = NULL WHERE ID = " +
          Num(LeBatch().idBatch);
      break;
    case Batch::Fin::kPasEnCours:
    case Batch::Fin::kPrisAilleurs:
      break;
    case Batch::Fin::kEchec:
    case Batch::Fin::kInjoignable:
      if (AttenteDepassee(Base())) issue_.attente_epuisee = true;
      vie_.Laisse();
      DerniereErreur() += "\r\nSa fin n'a pas pu être écrite : le batch " + Num(LeBatch().idBatch) +
                          " reste en cours (STATUT 1), à reprendre";
      EcritLog(0, "Calc CalcIdBatch : " + DerniereErreur() + " : " + Num(code));
      break;
  }
  return vie_.code();
}

int16_t BatchRun::Conclut() {
  const int16_t code = vie_.code();
  issue_.code = code;
  if (!calc_.mBatch) return code;
  const Batch& batch = LeBatch();
  issue_.id_batch = batch.idBatch;
  issue_.nom = batch.Nom;
  issue_.reprise = batch.Reprise;
  issue_.laisse_en_cours = vie_.LaisseEnCours();
  issue_.pris_ailleurs = vie_.Ailleurs();
  issue_.statut_lu = batch.Statut;
  issue_.statut_inconnu = vie_.etat() == EtatLot::kInconnu;
  issue_.nb_situations = batch.NbSituations;
  issue_.situations_absentes = batch.SituationsAbsentes;
  return code;
}

int16_t Calc::CalcBatch() {
  // Two runners started at once may find the same batch due: the one that loses its claim runs
  // as if it had started a moment later, when that batch was no longer waiting (the next due
  // batch, or none). Each lost batch is left out of the next search, so the loop ends.
  std::vector<int32_t> pris_ailleurs;
  for (;;) {
    BatchRun run(*this);
    run.ChercheEtLance(pris_ailleurs);
    int32_t id = 0;
    if (!run.ReclamationPerdue(id)) return run.Conclut();
    EcritLog(1, "Le batch " + Num(id) +
                    " a été pris par un autre traitement : recherche d'un autre batch à calculer");
    pris_ailleurs.push_back(id);
  }
}

int16_t Calc::CalcIdBatch(int32_t pIdBatch) {
  BatchRun run(*this);
  run.Lance(pIdBatch);
  return run.Conclut();
}

int16_t Calc::ReprendIdBatch(int32_t pIdBatch) {
  BatchRun run(*this);
  run.Lance(pIdBatch, true);
  return run.Conclut();
}

}  // namespace remuvax
