// Batch: one queued request to compute the payslips of a list of situations for one period, stored
// in QIRGPBATCH (the request, its status, progress and log text) and QIRGPBATCHAGENT (its
// situations and the result of each). Another application queues the requests, watches POURCENT and
// LOGB and sets ANNULER; the batch drivers of Calc are the engine's only users of this class.
//
// Batch status: 0 waiting, 1 running, then 2 done, 3 cancelled or a negative failure code.
// Situation status: NULL before the run, 1 for a situation that cannot be computed, else the
// payslip's code.
#ifndef REMUVAX_DRIVER_BATCH_H_
#define REMUVAX_DRIVER_BATCH_H_

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "runtime/db/base_donnees.h"
#include "runtime/db/odbc.h"

namespace remuvax {

class Batch {
 public:
  // The current local date and time as a date serial; tests give their own.
  using Clock = std::function<double()>;

  Batch();

  int32_t idBatch = 0;
  int16_t IdEtablissement = 0;
  int16_t IdPeriode = 0;
  double DateDebut = 0;  // not set by any operation
  double DateFin = 0;    // not set by any operation
  int16_t Pourcent = 0;  // not set by any operation: the last percentage written is kept apart
  // STATUT as the run read it last: LoadBatch, the resume's start, the reads after a lost answer.
  int16_t Statut = 0;
  bool Annulation = false;  // the last answer of Annuler
  // The closed flag (FERME) of the batch's period, read by Annuler with the cancel flag, for the
  // payslip computed next; none when that read failed or the period has no row.
  std::optional<std::string> FermePeriode;
  // True when the last Annuler found the connection in the session it opened with (on a server).
  bool SessionVerifiee = false;
  int16_t Niveaulog = 0;  // above 0: the driver writes a line per situation into the log text
  std::string Nom;
  std::string MessLogBatch;  // the log text written to LOGB
  RowSet mRsAg;              // the situations of the batch, by IDSITU, opened by AgentsInitReq
  // Set by the driver for the resumed run of a batch whose runner died: AgentsInitReq then lists
  // only the situations that run did not record.
  bool Reprise = false;
  // Set by AgentsInitReq: the situations of the batch it counted (all of them, on a resumed run
  // too; none until it has read the list), and those that QIRGPSITU does not have, by IDSITU.
  std::optional<int64_t> NbSituations;
  std::vector<int32_t> SituationsAbsentes;

  // The ID of the oldest waiting batch whose day and hour have come (DATEB, then HEUREB), or -1
  // when none is due or the query fails. Cancelled batches are not waiting, nor are those of
  // `ecartes` (batches another runner took as this run tried to).
  int32_t GetBatch(BaseDonnees& pDatabase, const std::vector<int32_t>& ecartes = {});
  // True when the last GetBatch returned -1 because its query failed (a batch table that cannot be
  // read), not because no batch was due.
  bool LectureEnErreur() const { return lecture_en_erreur_; }
  // The waiting batches whose day and hour have come but whose ANNULER is set, by ID: GetBatch
  // skips them, so that no run ever takes them. False when the query fails.
  [[nodiscard]] bool AnnulesEnAttente(BaseDonnees& pDatabase, std::vector<int32_t>& ids);
  // Reads batch pIdBatch into the fields. False, with a line in the log text, when the row does not
  // exist or the query fails; idBatch is then 0.
  [[nodiscard]] bool LoadBatch(BaseDonnees& pDatabase, int32_t pIdBatch);
  // True when the last LoadBatch failed because the table has no such batch (its query worked).
  bool Inexistant() const { return inexistant_; }
  // True when the batch is to stop: ANNULER holds 1 or the row has gone; false when the query
  // failed (a read that fails is never a cancellation). The same query reads the period's closed
  // flag into FermePeriode and, on a server, sets SessionVerifiee.
  [[nodiscard]] bool Annuler(BaseDonnees& pDatabase);
  // Claims the batch (status 0 to 1, start stamp, progress 0, no log) and prepares its situations
  // (PrepareSituations), in one transaction: a claim is never committed without its situations'
  // statuses cleared. The claim only takes a waiting batch, so two runners never run the same one:
  // when no row changed, nothing is written and the answer is kPasEnAttente (the row is running,
  // has ended or has gone); kEchec when a statement failed, nothing written either.
  enum class IssueDebut { kPris, kPasEnAttente, kEchec };
  [[nodiscard]] IssueDebut MajDebut(BaseDonnees& pDatabase);
  // Prepares the situations of a batch this object claimed: their statuses cleared, archived and
  // forbidden ones marked 1 with their reason; in a transaction of its own. For a claim whose
  // answer was lost and that the row shows committed (DebutEnvoye).
  [[nodiscard]] bool RefaitPreparation(BaseDonnees& pDatabase);
  // The batch's STATUT as committed (on a server, a locking read, which waits for a transaction
  // still writing the row); none when the row has gone. False when the read fails. Reads the start
  // stamp with it, for DebutEnvoye.
  [[nodiscard]] bool LitStatut(BaseDonnees& pDatabase, std::optional<int16_t>& statut);
  // True when the row LitStatut read last holds the start stamp (DATEDCALC) the last MajDebut of
  // this object sent: that claim, not another runner's, set it running.
  bool DebutEnvoye() const { return !debut_envoye_.empty() && debut_lu_ == debut_envoye_; }
  // The error the last MajDebut raised (its writers' turn refused, a statement failed), "" when
  // it raised none.
  const std::string& ErreurDebut() const { return erreur_debut_; }
  // Takes back a running batch (status 1) whose runner died: clears the end stamp and keeps the
  // situations' results and the log text, which the resumed run continues. Only a batch in status 1
  // is taken: kPasEnCours when the row is in another state (Statut then says which) or has gone,
  // kEchec when a statement failed; nothing is written then.
  enum class IssueReprise { kPrise, kPasEnCours, kEchec };
  [[nodiscard]] IssueReprise MajReprise(BaseDonnees& pDatabase);
  // A situation's result as a run recorded it: its status and its text.
  struct ResultatSituation {
    int32_t idSitu = 0;
    int16_t statut = 0;
    std::string message;
  };
  // The situations a resumed run finds recorded, into ResultatsAnterieurs (the run counts them
  // with its own). False when the query fails.
  [[nodiscard]] bool AgentsFaits(BaseDonnees& pDatabase);
  // Set by AgentsFaits: the results earlier runs recorded, by IDSITU, so that the run that finishes
  // the batch reports all of it.
  std::vector<ResultatSituation> ResultatsAnterieurs;
  // True for the recorded result of a payslip stored with a report of the engine: status 0 whose
  // text is the report, not "Calculé".
  static bool AvecErreurs(const ResultatSituation& resultat);
  // True when MajDebut or MajReprise claimed the batch for this object.
  bool Demarre() const { return demarre_; }
  // Writes the percentage of pNbCours out of pNbTot, with the log text, when it differs from the
  // last one written (a batch of one situation always writes). False when the row was not updated.
  [[nodiscard]] bool MajAvancement(BaseDonnees& pDatabase, int64_t pNbTot, int64_t pNbCours);
  // True when MajAvancement would write (the percentage moved since the last one written).
  bool AvancementAEcrire(int64_t pNbTot, int64_t pNbCours) const;
  // The same write inside a stored payslip's transaction, which it then shares the commit of:
  // the percentage written, -1 when there is nothing to write or its write failed (logged, and
  // not the payslip's failure). Not remembered as written until the payslip's commit is known
  // (AvancementValide); rolled back with the payslip, it is written after it as before.
  int16_t MajAvancementAvecBulletin(BaseDonnees& pDatabase, int64_t pNbTot, int64_t pNbCours);
  void AvancementValide(int16_t pourcent) { dernier_pourcent_ = pourcent; }
  // Writes the end stamp, the final status and the log text of a batch still running (status 1),
  // in a transaction of its own: a batch that has ended keeps its status. kPasEnCours when no row
  // was running, kEchec when the write or its commit failed. The same answer serves the driver's
  // run, which adds the two ends of a write it could not send.
  enum class Fin {
    kEcrite,        // written now, or found written after its answer was lost
    kPasEnCours,    // the row had ended already (or has gone)
    kEchec,         // the write failed, the connection standing
    kInjoignable,   // the run's: the database stayed out of reach, the batch left running
    kPrisAilleurs,  // the run's: another runner took the batch while the connection was lost
  };
  [[nodiscard]] Fin MajFin(BaseDonnees& pDatabase, int16_t pStatut);
  // Writes the log text of a batch that stays running (status 1). False when no single row was
  // updated.
  [[nodiscard]] bool MajLogEnCours(BaseDonnees& pDatabase);
  // The batches left running (status 1) whose run lock no live runner holds now, by ID: what a
  // runner that died or was stopped by its host leaves, for a resume to finish, and, for a moment,
  // the batch of a runner opening a new connection in place of a lost one (it takes its lock back
  // within its reconnection's budget). The locks are looked at, never taken. None where the
  // database has no run lock. False when the query fails or a lock could not be looked at: `ids`
  // then holds only those found so far.
  [[nodiscard]] static bool EnCoursSansExecution(BaseDonnees& pDatabase, std::vector<int32_t>& ids);
  // The name of the run lock of batch pIdBatch (VerrouExecution).
  static std::string NomVerrouExecution(int32_t pIdBatch) {
    return "lot." + std::to_string(pIdBatch);
  }
  // Counts the situations of the batch into nbAgentsACalculer and opens mRsAg on them. False when
  // either query fails. Also lists into SituationsAbsentes the situations of QIRGPBATCHAGENT that
  // QIRGPSITU does not have, which the list leaves out (none when that read fails).
  [[nodiscard]] bool AgentsInitReq(BaseDonnees& pDatabase, int64_t& nbAgentsACalculer);
  // Records a situation's result: pMessage cut to the column's width, "Calculé" for status 0
  // without a message (a payslip stored clean; one with a report of the engine has the report).
  [[nodiscard]] bool MajStatutAg(BaseDonnees& pDatabase, int32_t pIdSitu, int16_t pStatut,
                                 const std::string& pMessage);
  // Appends to the log text: with bRet a new line dated "dd/mm/yyyy hh:mm:ss : ", else on the same
  // line.
  void LogBatch(const std::string& sMessLog, bool bRet = false);

  // The percentage MajAvancement writes: pNbCours / pNbTot x 100, halves to the even neighbour, 0
  // when pNbTot is 0 or less, at most 100.
  static int16_t Pourcentage(int64_t pNbTot, int64_t pNbCours);

  void set_clock(Clock clock) { clock_ = std::move(clock); }

 private:
  // " FROM ... WHERE ..." of the batch's situations (tables QIRGPBATCHAGENT B and QIRGPSITU S).
  std::string FinListeAgents() const;
  // The statements of PrepareSituations' work, without a transaction; raise VbError.
  void PrepareSituations(BaseDonnees& pDatabase);
  std::vector<int32_t> ListeSituationsAbsentes(BaseDonnees& pDatabase) const;
  // The progress row's update to `pourcent`, with the log text; false (logged) when it failed.
  bool EcritAvancement(BaseDonnees& pDatabase, int16_t pourcent);

  Clock clock_;
  int16_t dernier_pourcent_ = 0;
  bool demarre_ = false;
  std::string debut_envoye_;        // the start stamp the last MajDebut sent, as the row keeps it
  std::string debut_lu_;            // the start stamp LitStatut read last
  std::string erreur_debut_;        // see ErreurDebut
  bool lecture_en_erreur_ = false;  // set by GetBatch
  bool inexistant_ = false;         // set by LoadBatch
};

}  // namespace remuvax

#endif  // REMUVAX_DRIVER_BATCH_H_
