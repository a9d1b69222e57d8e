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

#include "driver/batch.h"
#include "driver/calc.h"
#include "employee/agent.h"
#include "reference/etablissement.h"
#include "reference/periode.h"
#include "runtime/db/attentes.h"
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

// Claims a run sends for a waiting batch whose claim loses its answer, the row read again on a new
// connection after each.
constexpr int kEssaisDebut = 3;

// A statement that failed because a wait ran out: a row or a file another session kept locked
// past the wait (MariaDB 1205; SQLite's busy and locked, 5 and 6), or the statement's own limit
// (MariaDB 1969, the ODBC time-outs HYT00 and HYT01). Trying again later may pass.
bool AttenteEpuisee(const BaseDonnees& db) {
  if (db.mCnx() == nullptr) return false;
  const bool sqlite = db.dbpbrand() == kBrandSqlite;
  for (const OdbcError& e : db.mCnx()->errors()) {
    if (e.sqlstate == "HYT00" || e.sqlstate == "HYT01") return true;
    if (sqlite ? (e.native & 0xFF) == 5 || (e.native & 0xFF) == 6
               : e.native == 1205 || e.native == 1969) {
      return true;
    }
  }
  return false;
}

}  // namespace

// One run of a batch driver on a Calc, with the counters of the run.
class BatchRun {
 public:
  explicit BatchRun(Calc& calc) : calc_(calc), nb_avec_erreurs_(calc.mNbCalculesAvecErreurs) {
    nb_avec_erreurs_ = 0;
  }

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
  // None when the run goes on; else the run's end code: the run stopped without recording the
  // situation (the connection was lost and could not be opened again, or another runner took the
  // batch meanwhile), or its result could not be recorded (the batch then ends failed).
  std::optional<int16_t> CalculeSituation(int32_t id_situ);
  // The status and text that record the result `code` of the situation's payslip.
  Batch::ResultatSituation Enregistrement(int32_t id_situ, int16_t code);
  // What became of the record of a situation's result.
  enum class IssueEnregistrement {
    kEcrit,
    kArret,  // the connection was lost and could not be opened again, or the batch was taken
    kEchec,  // the write failed twice
  };
  // Records a situation's result on a live connection: a lost one is replaced first (the run lock
  // taken again), and a write that fails is tried once more, on a new connection when it lost the
  // connection.
  IssueEnregistrement EnregistreSituation(const Batch::ResultatSituation& resultat);
  // After a new connection opened in place of a lost one, whose budget runs out at `limite`: the
  // run's lock and commit mode again.
  int16_t ApresReconnexion(std::chrono::steady_clock::time_point limite);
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
  // A resume whose start failed on a statement (`etape` says which): a lost connection or a wait
  // that ran out leaves the batch as it was, with its records and log text, for another resume;
  // another failure refuses the resume. Always false, the database's answer in the text.
  bool EchecReprise(const std::string& etape);
  // After a claim whose answer was lost: on a new connection, the run lock taken again, the row
  // says whether the claim was committed (then the situations are prepared again) or not (then it
  // is claimed again, kEssaisDebut claims in all).
  bool DemarreApresPerte();
  // A row found running after a claim whose answer was lost is this run's claim only when the row
  // was waiting when this run read it, the run lock was held from before the claim and is held
  // again, and the row holds the start stamp the claim sent: the run lock alone proves nothing,
  // since the reconnection takes it again after any other runner that has let it go.
  bool DebutDeCeTraitement() const;
  // The claim's answers lost until the tries ran out: the state read last, or unknown, is told.
  bool DebutPerdu(bool connu, int debuts, const std::string& cause);
  // What became of a write of the batch's end status.
  enum class IssueFin {
    kEcrite,        // written now, or found written after its answer was lost (statut_lu_)
    kDejaFinie,     // the row had ended already, with statut_lu_ (or has gone: none)
    kInjoignable,   // the database stayed out of reach: the batch is left running
    kPrisAilleurs,  // another runner took the batch while the connection was lost
    kEchec,         // the write failed, the connection standing
  };
  // Writes the end status `statut` on a batch still running. A write is never sent on a session
  // the driver reopened by itself: a lost or replaced session is replaced by a new connection of
  // the runner's first. After a lost answer the row, read on the new connection, says whether the
  // write was committed; a batch still running is written again. Without `reconnecte`, a lost or
  // replaced session writes nothing and gives kInjoignable at once.
  IssueFin EcritFin(int16_t statut, bool reconnecte = true);
  // Ends the run with the end status `statut` written: none when written, else the run's code
  // (the batch left running, or its end not written).
  std::optional<int16_t> FinEcrite(int16_t statut);
  // A lost or replaced session: a new connection, the run lock taken again. False when none could
  // be opened (the last error text says why) or the batch was taken meanwhile.
  bool RemplaceSession();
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
  // Stored with a report of the engine (computed with errors): the Calc's count, which its host
  // reads after the run.
  int64_t& nb_avec_erreurs_;
  int64_t nb_reessais_ = 0;     // payslips computed again after a lock conflict with another engine
  bool pris_ailleurs_ = false;  // another runner took the batch while the connection was lost
  bool attente_lue_ = false;    // the batch was waiting (STATUT 0) when this run read it
  bool verrou_avant_debut_ = false;  // the run lock was held when the last claim was sent
  bool mode_lot_ = false;            // the run's manual-commit mode is on (ModeCommitManuel)
  // Between the claim and the write of the end: the row is this run's at status 1, and found
  // otherwise after a new connection, another run ended it (ApresReconnexion). The claim's and the
  // end's own writes, whose answers may be lost, read the row themselves.
  bool en_cours_ = false;
  std::optional<int16_t> statut_lu_;  // the row's status as EcritFin last read it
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
    case VerrouExecution::Resultat::kErreur:
      if (reprise && (Base().ConnexionPerdue() || AttenteEpuisee(Base()))) {
        return EchecReprise("la demande du verrou d'exécution a échoué");
      }
      break;
    case VerrouExecution::Resultat::kNonGere:
      break;
  }
  if (!reprise) return true;
  return Echec(kCodeBatchErreurReprise,
               "Reprise refusée : la base ne permet pas de savoir si le batch " +
                   Num(LeBatch().idBatch) + " est en cours ailleurs");
}

// Claims the batch: a waiting one as usual; a resumed one from status 1, its recorded situations
// counted as done. A batch already running is resumed, never claimed: a claim would clear what its
// earlier runs recorded.
bool BatchRun::Demarre(bool reprise) {
  Batch& batch = LeBatch();
  if (reprise && batch.Statut != 0) {
    switch (batch.MajReprise(Base())) {
      case Batch::IssueReprise::kPrise:
        break;
      case Batch::IssueReprise::kPasEnCours:
        // Its state (Statut) tells why.
        return Echec(kCodeBatchErreurDebut, "Erreur à la mise à jour de début de batch ");
      case Batch::IssueReprise::kEchec:
        return EchecReprise("la reprise du batch (LOGB, DATEFCALC) a échoué");
    }
    batch.Reprise = true;
    if (!batch.AgentsFaits(Base(), nb_faites_, nb_calculees_, nb_erreurs_, nb_avec_erreurs_)) {
      return Echec(kCodeBatchErreurListe,
                   "Erreur à l'initialisation de la liste d'agents à calculer");
    }
    return true;
  }
  attente_lue_ = batch.Statut == 0;
  verrou_avant_debut_ = verrou_ && verrou_->Tenu();
  if (batch.MajDebut(Base())) return true;
  if (Base().ConnexionPerdue()) return DemarreApresPerte();
  return Echec(kCodeBatchErreurDebut, "Erreur à la mise à jour de début de batch ");
}

bool BatchRun::EchecReprise(const std::string& etape) {
  Batch& batch = LeBatch();
  const std::string lot = "le batch " + Num(batch.idBatch);
  const bool perdue = Base().ConnexionPerdue();
  if (perdue || AttenteEpuisee(Base())) {
    // Nothing of the batch was changed: left as it was, for another resume.
    batch.Interrompu = batch.Statut == 1;
    return Echec(perdue ? kCodeErreurConnexion : kCodeBatchErreurReprise,
                 "Reprise interrompue : " + etape + " (" +
                     (perdue ? "connexion perdue" : "délai dépassé") + ") ; " + lot +
                     " reste tel qu'il était, à reprendre");
  }
  return Echec(kCodeBatchErreurReprise, "Erreur à la reprise du batch " + Num(batch.idBatch) +
                                            " : " + etape + " ; " + lot + " reste tel qu'il était");
}

bool BatchRun::DebutDeCeTraitement() const {
  return attente_lue_ && verrou_avant_debut_ && verrou_ && verrou_->Tenu() &&
         calc_.mBatch->DebutEnvoye();
}

bool BatchRun::DemarreApresPerte() {
  Batch& batch = LeBatch();
  const std::string echec = "Erreur à la mise à jour de début de batch ";
  const std::string tete = "BATCH " + Num(batch.idBatch) + " : ";
  int debuts = 1;                           // claims sent
  bool connu = false;                       // the row read since the last answer lost
  std::string cause = Base().ErreurBase();  // why the last try stopped
  for (int essai = 0; essai < kEssaisDebut; ++essai) {
    if (!RemplaceSession()) {
      if (pris_ailleurs_) return Echec(kCodeBatchErreurDebut, echec + "\r\n" + DerniereErreur());
      cause = DerniereErreur();
      break;
    }
    std::optional<int16_t> statut;
    if (!batch.LitStatut(Base(), statut)) {
      cause = Base().ErreurBase();
      if (Base().ConnexionPerdue()) continue;
      break;
    }
    connu = true;
    if (statut) batch.Statut = *statut;
    if (statut == 1 && DebutDeCeTraitement()) {
      // Committed: its situations were prepared with it; prepared again, at no cost to anyone.
      EcritLog(0, tete + "la réponse de la mise à jour de début a été perdue ; le batch est pris");
      if (batch.RefaitPreparation(Base())) return true;
    } else if (statut == 0 && debuts < kEssaisDebut) {
      EcritLog(0, tete +
                      "la réponse de la mise à jour de début a été perdue ; rien n'a été "
                      "enregistré, le batch est pris à nouveau");
      ++debuts;
      connu = false;
      verrou_avant_debut_ = verrou_ && verrou_->Tenu();
      if (batch.MajDebut(Base())) return true;
    } else if (statut == 0) {
      break;  // still waiting after the last claim: told below
    } else {
      // Running from another claim than this run's, ended, or gone: its state tells why.
      if (statut == 1) {
        EcritLog(0, tete +
                        "la réponse de la mise à jour de début a été perdue ; le batch est en "
                        "cours (STATUT 1) par un autre début que le sien : il n'est pas pris");
      }
      return Echec(kCodeBatchErreurDebut, echec);
    }
    if (!Base().ConnexionPerdue()) return Echec(kCodeBatchErreurDebut, echec);
    cause = Base().ErreurBase();
  }
  return DebutPerdu(connu, debuts, cause);
}

bool BatchRun::DebutPerdu(bool connu, int debuts, const std::string& cause) {
  Batch& batch = LeBatch();
  std::string etat;
  if (!connu) {
    // The row may be running with no runner, or still waiting: a resume takes either.
    batch.StatutInconnu = true;
    batch.Interrompu = true;
    etat =
        "son statut n'a pas pu être relu : il est inconnu (en cours sans traitement, ou en "
        "attente) ; une reprise le prend dans les deux cas";
  } else if (batch.Statut == 1) {
    batch.Interrompu = true;
    etat = "il est en cours (STATUT 1) sans traitement qui le tienne : à reprendre";
  } else {
    etat = "il est en attente (STATUT 0) : rien n'a été enregistré";
  }
  resultat_ = kCodeErreurConnexion;
  DerniereErreur() =
      "Erreur à la mise à jour de début de batch \r\nLa réponse de la mise à jour "
      "de début du batch " +
      Num(batch.idBatch) + " a été perdue avec la connexion (" + Num(debuts) + " fois) ; " + etat +
      (cause.empty() ? std::string() : "\r\n" + cause);
  return false;
}

bool BatchRun::RemplaceSession() {
  const std::string cause = Base().ErreurBase();
  return calc_.Reconnecte(ReplaceAll(cause, "\r\n", " / ")) == kCodeSucces;
}

BatchRun::IssueFin BatchRun::EcritFin(int16_t statut, bool reconnecte) {
  Batch& batch = LeBatch();
  en_cours_ = false;
  statut_lu_.reset();
  // A session the driver reopened by itself has no run lock and may not be this runner's: the
  // check costs one short statement on a server, unless the cancel flag's read just made it.
  const bool verifiee = std::exchange(batch.SessionVerifiee, false);
  bool relire = false;
  bool reessai = false;  // a write that failed on a live connection was tried again
  for (int essai = 0; essai < (reessai ? 4 : 3); ++essai) {
    if (verifiee && essai == 0 ? Base().ConnexionPerdue() : Base().SessionPerdue()) {
      if (!reconnecte || !RemplaceSession()) {
        return pris_ailleurs_ ? IssueFin::kPrisAilleurs : IssueFin::kInjoignable;
      }
    }
    if (relire) {
      std::optional<int16_t> lu;
      if (!batch.LitStatut(Base(), lu)) {
        if (Base().ConnexionPerdue()) continue;
        return IssueFin::kEchec;
      }
      if (lu != 1) {
        statut_lu_ = lu;
        EcritLog(0, "BATCH " + Num(batch.idBatch) +
                        " : la réponse de la mise à jour de fin a été perdue ; le batch a le "
                        "statut " +
                        (lu ? Num(*lu) : std::string("(ligne absente)")));
        return lu == statut ? IssueFin::kEcrite : IssueFin::kDejaFinie;
      }
      EcritLog(0, "BATCH " + Num(batch.idBatch) +
                      " : la réponse de la mise à jour de fin a été perdue ; le batch est encore "
                      "en cours, fin écrite à nouveau");
    }
    Base().EffaceErreurBase();
    switch (batch.MajFin(Base(), statut)) {
      case Batch::Fin::kEcrite:
        statut_lu_ = statut;
        return IssueFin::kEcrite;
      case Batch::Fin::kPasEnCours: {
        std::optional<int16_t> lu;
        if (batch.LitStatut(Base(), lu)) statut_lu_ = lu;
        return IssueFin::kDejaFinie;
      }
      case Batch::Fin::kEchec:
        break;
    }
    if (!Base().ConnexionPerdue()) {
      // The connection stands: a row another session kept locked past the statement's limit, or
      // a plain error. Tried once more: keyed on a running batch, a repeat is safe.
      if (std::exchange(reessai, true)) return IssueFin::kEchec;
      EcritLog(0, "BATCH " + Num(batch.idBatch) + " : la mise à jour de fin a échoué (" +
                      ReplaceAll(Base().ErreurBase(), "\r\n", " / ") + ") ; nouvel essai");
      continue;
    }
    relire = true;
  }
  return IssueFin::kInjoignable;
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
  // A connection lost during the run is opened again by the payslip's driver, or by the run's own
  // writes of its row, which then call back here; the hook goes with the run.
  struct GardeReconnexion {
    Calc& calc;
    ~GardeReconnexion() { calc.mApresReconnexion = nullptr; }
  } garde_reconnexion{calc_};
  calc_.mApresReconnexion = [this](std::chrono::steady_clock::time_point limite) {
    return ApresReconnexion(limite);
  };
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
  en_cours_ = true;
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
    ~ModeLot() {
      run.mode_lot_ = false;
      run.ModeCommitManuel(false);
    }
  } mode{*this};
  mode_lot_ = true;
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
  for (RowSet& situations = batch.mRsAg; !situations.AtEnd(); situations.Next()) {
    ++nb_faites_;
    if (std::optional<int16_t> fin =
            CalculeSituation(getRsCol(situations, "IDSITU", int32_t{0}).ToLong())) {
      return *fin;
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
      (nb_avec_erreurs_ > 0 ? ", calculés avec erreurs = " + Num(nb_avec_erreurs_) : "") +
      ", nombre d'agents dans le batch = " + Num(nb_situations_) +
      (nb_reessais_ > 0 ? ", calculs repris après un conflit = " + Num(nb_reessais_) : "") +
      chrono.ResultatStr();
  LeBatch().LogBatch(fin, true);
  if (std::optional<int16_t> code = FinEcrite(kCodeBatchTermine)) return *code;
  EcritLog(1, fin);
  return kCodeBatchTermine;
}

std::optional<int16_t> BatchRun::FinEcrite(int16_t statut) {
  switch (EcritFin(statut)) {
    case IssueFin::kEcrite:
      return std::nullopt;
    case IssueFin::kInjoignable:
    case IssueFin::kPrisAilleurs:
      return ArretConnexion();
    case IssueFin::kDejaFinie:
      // Nothing is written over a batch that has ended.
      resultat_ = kCodeBatchErreurChargement;
      DerniereErreur() = "Erreur à la mise à jour de fin de batch \r\nLe batch " +
                         Num(LeBatch().idBatch) + " n'est plus en cours (statut " +
                         (statut_lu_ ? Num(*statut_lu_) : std::string("absent")) + ")";
      EcritLog(0, DerniereErreur() + " : " + Num(resultat_));
      return resultat_;
    case IssueFin::kEchec:
      break;
  }
  // Never a failure over a batch whose every situation has its record: it stays running, for a
  // resume, which finds nothing left to compute and writes its end.
  LeBatch().Interrompu = true;
  Echec(kCodeBatchErreurChargement, "Erreur à la mise à jour de fin de batch \r\nLe batch " +
                                        Num(LeBatch().idBatch) +
                                        " reste en cours (STATUT 1) : sa reprise écrira sa fin");
  EcritLog(0, "Calc CalcIdBatch : " + DerniereErreur() + " : " + Num(resultat_));
  return resultat_;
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

BatchRun::IssueEnregistrement BatchRun::EnregistreSituation(
    const Batch::ResultatSituation& resultat) {
  for (int essai = 0; essai < 2; ++essai) {
    if (Base().ConnexionPerdue() && !RemplaceSession()) return IssueEnregistrement::kArret;
    Base().EffaceErreurBase();
    if (LeBatch().MajStatutAg(Base(), resultat.idSitu, resultat.statut, resultat.message)) {
      return IssueEnregistrement::kEcrit;
    }
  }
  return IssueEnregistrement::kEchec;
}

std::optional<int16_t> BatchRun::CalculeSituation(int32_t id_situ) {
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
    const Batch::ResultatSituation r = Enregistrement(id_situ, resultat);
    if (batch.MajStatutAg(Base(), id_situ, r.statut, r.message)) ecrit = resultat;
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
  if (pris_ailleurs_ || !Base().Connected() || calc_.mEnregistrementInconnu) {
    return ArretConnexion();
  }
  // A batch is finished only when every situation has its record: one that cannot be written ends
  // the batch failed, naming it (a resume would not take a finished batch back).
  if (ecrit != code) {
    switch (EnregistreSituation(Enregistrement(id_situ, code))) {
      case IssueEnregistrement::kEcrit:
        break;
      case IssueEnregistrement::kArret:
        return ArretConnexion();
      case IssueEnregistrement::kEchec:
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
    ++nb_calculees_;
    if (code != kCodeSucces) {
      batch.LogBatch("*** Erreur=" + Num(code) + " : " + DerniereErreur(), true);
      ++nb_erreurs_;
    }
    const std::string signalement = code >= 0 ? calc_.PremierSignalement() : std::string();
    if (!signalement.empty()) {
      batch.LogBatch("*** Situation=" + Num(id_situ) + " calculée avec erreurs : " + signalement,
                     true);
      ++nb_avec_erreurs_;
    }
  }
  // Progress only, as above; never on a session the driver reopened by itself after a loss (the
  // next payslip opens a new connection first).
  if (!Base().ConnexionPerdue()) (void)batch.MajAvancement(Base(), nb_situations_, nb_faites_);
  if (calc_.progress_callback_) {
    calc_.progress_callback_(Batch::Pourcentage(nb_situations_, nb_faites_), id_situ, code);
  }
  return std::nullopt;
}

// The server let the run's lock go with the lost session: taken again, so that the batch of this
// live runner is never resumed by another. The lock may still be held for a moment (the old
// session on its way out, a command of an older engine checking it): it is waited for within what
// is left of the reconnection's budget. Then the row says whether another run ended the batch
// meanwhile. Only when another run holds the batch, or ended it, does this one stop and leave it.
int16_t BatchRun::ApresReconnexion(std::chrono::steady_clock::time_point limite) {
  if (!verrou_) {
    if (mode_lot_) ModeCommitManuel(true);
    return kCodeSucces;
  }
  verrou_->Oublie();
  const int64_t reste =
      std::chrono::duration_cast<std::chrono::seconds>(limite - std::chrono::steady_clock::now())
          .count();
  const VerrouExecution::Resultat verrou =
      verrou_->Prend(static_cast<int>(std::clamp<int64_t>(reste, 0, kAttenteVerrouExecution)));
  std::optional<int16_t> statut;
  // Read before the run's manual-commit mode comes back: the row's shared lock ends with the read.
  const bool lu = en_cours_ && LeBatch().LitStatut(Base(), statut);
  if (mode_lot_) ModeCommitManuel(true);
  const bool tenu_ailleurs = verrou == VerrouExecution::Resultat::kPrisAilleurs;
  if (!tenu_ailleurs && (!lu || statut == 1)) return kCodeSucces;
  pris_ailleurs_ = true;
  DerniereErreur() = "Le batch " + Num(LeBatch().idBatch) +
                     " a été repris par un autre traitement pendant la perte de la connexion" +
                     (tenu_ailleurs ? std::string(" : son verrou est tenu par une autre session")
                                    : std::string()) +
                     (!lu      ? std::string()
                      : statut ? " (statut " + Num(*statut) + ")"
                               : " (ligne absente)");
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
  if (std::optional<int16_t> code = FinEcrite(kCodeBatchAnnule)) return *code;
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
  // The log text only; the batch stays running for a resume whether it is written or not. Never on
  // a session the driver reopened by itself after a loss.
  if (!Base().ConnexionPerdue()) (void)batch.MajLogEnCours(Base());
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
  // for a resume (so after a lost connection: no new one is opened for it), and one that has ended
  // keeps its status.
  if (LeBatch().Demarre()) (void)EcritFin(resultat_, false);
  return resultat_;
}

int16_t Calc::CalcBatch() { return BatchRun(*this).ChercheEtLance(); }

int16_t Calc::CalcIdBatch(int32_t pIdBatch) { return BatchRun(*this).Lance(pIdBatch); }

int16_t Calc::ReprendIdBatch(int32_t pIdBatch) { return BatchRun(*this).Lance(pIdBatch, true); }

}  // namespace remuvax
