// One run of a batch driver: the flow of the run (calc_batch.cc) and the writes of the batch's
// own rows, its claim, resume, records and end (ecritures_lot.cc), each of which goes through a
// unit of work and moves the batch's state (VieLot).
#ifndef REMUVAX_DRIVER_EXECUTION_LOT_H_
#define REMUVAX_DRIVER_EXECUTION_LOT_H_

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "driver/batch.h"
#include "driver/calc.h"
#include "driver/issue_lot.h"
#include "driver/vie_lot.h"
#include "runtime/db/base_donnees.h"
#include "runtime/db/verrou.h"
#include "runtime/engine_context.h"
#include "runtime/timer.h"

namespace remuvax {

// One run of a batch driver on a Calc, with the counters of the run.
class BatchRun {
 public:
  explicit BatchRun(Calc& calc) : calc_(calc), issue_(calc.mIssueLot) { issue_ = IssueLot{}; }

  // The run's outcome completed with its code and the batch's state as the run leaves it; gives
  // back the code.
  int16_t Conclut();

  // Each gives back the run's code (VieLot::code). ChercheEtLance runs the oldest due batch that is
  // not one of `ecartes`.
  int16_t ChercheEtLance(const std::vector<int32_t>& ecartes = {});
  // The batch ChercheEtLance found due was taken by another runner as this run tried to claim it
  // (its run lock held, or its row no longer waiting): nothing was written, and the run is to go
  // on as if it had started a moment later, that batch no longer due. Its id in `id`.
  bool ReclamationPerdue(int32_t& id) const;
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
  // Records a situation's result, as a unit of work, on a live connection: a lost one is replaced
  // first (the run lock taken again), and a write that fails is tried once more, on a new
  // connection when it lost the connection.
  IssueEnregistrement EnregistreSituation(const Batch::ResultatSituation& resultat);
  // After a new connection opened in place of a lost one, whose budget runs out at `limite`: the
  // run's lock again, and its row.
  int16_t ApresReconnexion(std::chrono::steady_clock::time_point limite);
  // Ends a run stopped by CalculeSituation: the batch stays running, as it is in the database.
  int16_t ArretConnexion();
  // Ends a run whose SQLite file left its name: nothing more is written, into either file; the
  // batch stays running in the file it was storing into.
  int16_t ArretFichier();
  // The same found before the batch was this run's (at its run lock or its claim): nothing was
  // written, the run stops with `code`, `etape` its text's first line. Always false.
  bool ArretFichierAvant(int16_t code, const std::string& etape);
  // The text of those stops.
  std::string TexteArretFichier();
  std::string RaisonRefus();
  int16_t Annulation();
  int16_t Interruption();
  // The cancellation flag, then the host's stop request: the run's end code when either stops it.
  std::optional<int16_t> Arret();
  // Ends a failed run: a batch of this run's gets its failed end status, unless the failure's
  // cause passes by itself (passagere_), or the end cannot be written: it then stays running, for
  // a resume.
  int16_t FinErreur();
  int16_t FinErreurCalcBatch();
  // The failure just met passes by itself: the connection lost, a look at the SQLite file's name
  // that failed (BaseDonnees::FichierIncertain), or the statement's cause (CausePassagere: a wait
  // run out, a lock conflict, a full disk, an I/O error), which the outcome keeps for its host to
  // name.
  bool CauseQuiPasse();
  // A failure of the run with `code` and its text: a stop before the batch is this run's, a
  // failure of the batch after (its end follows). Always false.
  bool Echec(int16_t code, const std::string& message);
  // The run's text, `message` with the database's answer when it has one.
  void Texte(const std::string& message);
  // The run lock, taken before the claim. A request that fails holds nothing: the run stops there
  // (VerrouEnEchec).
  bool PrendVerrou(bool reprise);
  // The run lock's request failed (its answer in verrou_): nothing written, the run stops with the
  // answer; a lost connection, a wait that ran out or a look at the SQLite file's name that failed
  // may pass later; the file found gone from its name is a move (ArretFichierAvant). Always false.
  bool VerrouEnEchec(bool reprise);
  // Claims the batch: a waiting one as usual; a resumed one from status 1, its recorded situations
  // counted as done. A batch already running is resumed, never claimed: a claim would clear what
  // its earlier runs recorded.
  bool Demarre(bool reprise);
  // The claim of a waiting batch, as a unit of work: after a lost answer, the row read on a new
  // connection (the run lock taken again) says whether the claim was committed (the situations are
  // then prepared again) or not (it is claimed again, kEssaisDebut claims in all).
  bool Reclame();
  // The resume's start (end stamp cleared, log text taken back), as a unit of work that is never
  // done again: a resume that fails leaves the batch as it was.
  bool Reprend();
  // A resume whose start failed on a statement (`etape` says which): a lost connection or a wait
  // that ran out leaves the batch as it was, with its records and log text, for another resume;
  // another failure refuses the resume. Always false, the database's answer in the text.
  bool EchecReprise(const std::string& etape);
  // A row found running after a claim whose answer was lost is this run's claim only when the row
  // was waiting when this run read it, the run lock was held from before the claim and is held
  // again, and the row holds the start stamp the claim sent: the run lock alone proves nothing,
  // since the reconnection takes it again after any other runner that has let it go.
  bool DebutDeCeTraitement() const;
  // A claim that found the batch no longer waiting: the row read again says what took it.
  bool DebutRefuse();
  // A claim that failed on a statement or at its writers' turn, the connection standing: nothing
  // written, the batch still waiting; a wait that ran out is told apart (trying later may pass),
  // and so is the file found gone from its name (ArretFichierAvant).
  bool DebutEchoue();
  // The claim's answers lost until the tries ran out: the state read last, or unknown, is told.
  bool DebutPerdu(bool connu, int debuts, const std::string& cause);
  // Writes the end status `statut` on a batch still running, as a unit of work. A write is never
  // sent on a session the driver reopened by itself: a lost or replaced session is replaced by a
  // new connection of the runner's first. After a lost answer the row, read on the new connection,
  // says whether the write was committed; a batch still running is written again. Without
  // `reconnecte`, a lost or replaced session writes nothing and gives kInjoignable at once.
  Batch::Fin EcritFin(int16_t statut, bool reconnecte = true);
  // Ends the run with the end status `statut` written: none when written, else the run's code
  // (the batch left running, or its end not written).
  std::optional<int16_t> FinEcrite(int16_t statut);
  // The batch's row as read on a new session after a write's answer was lost.
  struct LigneRelue {
    bool lue = false;               // the read went through (a row gone reads as no status)
    std::optional<int16_t> statut;  // its status
    std::string cause;              // the database's answer, when the read failed
  };
  // A lost or replaced session: a new connection, the run lock taken again. False when none could
  // be opened (the last error text says why) or the batch was taken meanwhile. With `relue`, the
  // batch's row is read too, as the reconnection's last step: within its budget, a read lost again
  // being a failed try; `relue` is set once the read went through or failed on a live connection.
  bool RemplaceSession(std::optional<LigneRelue>* relue = nullptr);
  // Turns the connection's manual-commit mode on or off on a MariaDB or MySQL server (elsewhere
  // true, nothing to do). False, after a log line, when the connection refused: at the run's
  // start it stays in auto-commit, which stores the same rows; on a new session it is a failed try.
  [[nodiscard]] bool ModeCommitManuel(bool manuel);

  static std::string& DerniereErreur() { return Context().last_error; }

  Calc& calc_;
  IssueLot& issue_;  // the Calc's, which its host reads
  // Held for the whole run, so that the batch of a live runner is never resumed.
  std::unique_ptr<VerrouExecution> verrou_;
  int64_t nb_situations_ = 0;
  int64_t nb_reessais_ = 0;   // payslips computed again after a lock conflict with another engine
  bool attente_lue_ = false;  // the batch was waiting (STATUT 0) when this run read it
  bool verrou_avant_debut_ = false;  // the run lock was held when the last claim was sent
  // The run's failure came from a cause that passes by itself (CauseQuiPasse): the batch is left
  // running for a resume, never ended failed.
  bool passagere_ = false;
  bool verrou_ailleurs_ = false;  // another runner held the run lock before this run's claim
  int32_t id_cherche_ = 0;        // the batch ChercheEtLance found due
  // The batch's state as this run knows it, with the run's code: every claim, resume,
  // reconnection, failure and end goes through it, and the outcome tells it.
  VieLot vie_;
};

}  // namespace remuvax

#endif  // REMUVAX_DRIVER_EXECUTION_LOT_H_
