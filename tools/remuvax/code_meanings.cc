/*
 * Turns a negative payslip code from the engine into a sentence for the command's failure line.
 * kMeanings holds one row per code, with its meaning and the ids it concerns. kCauses holds finer
 * meanings for codes whose engine text contains a known marker, plus an optional note for a
 * payslip that was to be stored. ExplainCode finds the code's row and lets a matching cause, or
 * for the employee code the situation's read status, replace the meaning. It then adds the storing
 * note and names the database, situation or period that the row's subject bits select, while
 * FailureOutcome picks the words put before the code.
 */
#include "code_meanings.h"

#include <iterator>

#include "driver/codes_calc.h"
#include "runtime/db/base_donnees.h"
#include "runtime/db/fichier_sqlite.h"

namespace remuvax::tools {
namespace {

// A code about both the situation and the period names both, e.g. "(situation 12, period 2699)".
constexpr unsigned kSituationPeriod = kAboutSituation | kAboutPeriod;

// A code missing from this table makes ExplainCode return an empty string, and the failure line
// then shows no explanation after the engine's text; subjects picks the ids named after the
// meaning.
constexpr CodeMeaning kMeanings[] = {
    {kCodeErreurConnexion, "connection failed", kAboutDatabase},
    {kCodeErreurInitConnexion,
     "the connection's set-up failed, or its script version could not be read", kAboutDatabase},
    {kCodeErreurPeriode, "period not found, or its read failed", kAboutPeriod},
    {kCodePeriodeFermee,
     "period closed, or, when storing, the employee test refused the situation at the write",
     kSituationPeriod},
    {kCodeMoisUlterieurCalcule,
     "a later month of the year already holds the situation's stored payslip; nothing written "
     "(correct in the latest month, or remove the later months' pay and compute them again after "
     "this one)",
     kSituationPeriod},
    {kCodeErreurEtablissement,
     "the period's establishment or its enterprise not found, or their read or the withholding "
     "scale's failed",
     kAboutPeriod},
    {kCodeErreurRubriques,
     "pay-item catalogue, statement items or elected officials' brackets not loaded", kAboutPeriod},
    {kCodeErreurAgent, "employee not loaded, or a run-time failure while storing", kAboutSituation},
    {kCodeRefusTestAgent,
     "employee refused by the test: archived, forbidden, paid or refused; nothing written",
     kAboutSituation},
    {kCodeErreurVariables,
     "entered elements (more than 25, or not read again by a target-net-pay rerun) or sickness "
     "allowances not loaded, or a TPP item of another category",
     kSituationPeriod},
    {kCodeErreurAbsences, "absences not loaded", kSituationPeriod},
    {kCodeAgentNonCalculable, "no withholding rate where one is due, or nothing to pay",
     kSituationPeriod},
    {kCodeNetCibleNonAtteint, "target net pay not reached after 100 runs of the passes",
     kSituationPeriod},
    {kCodeErreurExecution,
     "run-time failure inside the calculation, or a database statement that failed while no step "
     "reported it; nothing stored",
     kSituationPeriod},
    {kCodeErreurPasseCharges, "a run-time error stopped the contributions pass", kSituationPeriod},
    {kCodeErreurPasseBas, "a run-time error stopped the lower pass", kSituationPeriod},
    {kCodeMajAgentErreurSuppressionCumul,
     "storing: the period's old cumulative row not deleted; nothing stored", kSituationPeriod},
    {kCodeMajAgentErreurSuppressionLignes,
     "storing: the old payslip lines not deleted; nothing stored", kSituationPeriod},
    {kCodeMajAgentErreurInsertionLignes, "storing: the payslip lines not written; nothing stored",
     kSituationPeriod},
    {kCodeMajAgentErreurInsertionCumuls,
     "storing: the cumulative totals not written; nothing stored", kSituationPeriod},
    {kCodeMajAgentErreurEtat, "storing: the pay state not written; nothing stored",
     kSituationPeriod},
    {kCodeMajAgentErreurEtatSuivi,
     "storing: the statement follow-up rows not written; nothing stored", kSituationPeriod},
};

// A closed period refuses a preview as an update; an update also writes the failed pay state,
// as every application reading the pay states expects. The employee test that refuses the
// situation at the write (it changed since the load) gives -21 too.
// The pay state's write and the situation's lock share -27: the lock's time-out writes nothing,
// nor does a lock request that failed otherwise. A connection lost at the COMMIT gives -1000 with
// an outcome nobody knows yet when no new connection could be opened, or when one was and the
// question on it failed; a connection lost again by the payslip's rerun gives -1000 too. A
// withholding rate whose read failed is not a missing rate. When several markers are in the text,
// the last row wins.
constexpr CauseMeaning kCauses[] = {
    {kCodePeriodeFermee, "La période de paie à calculer est fermée!",
     "the period is closed: no payslip of it is computed or stored; compute a later month, or "
     "reopen the period (FERME '0' in QIRGPERIOD)",
     "the situation's pay state for the period is now 3 (failed) in QIRXETATPAIE, unless it was 6 "
     "(paid); a payslip stored before keeps its lines and totals"},
    {kCodePeriodeFermee, "Agent interdit de calcul",
     "storing: the employee test refused the situation at the write (archived, forbidden, paid or "
     "refused since the load); nothing stored"},
    {kCodeMajAgentErreurEtat, "Verrou situation",
     "storing: the request for the situation's lock failed (the server's answer follows the "
     "engine's text); nothing written, not even a pay state"},
    {kCodeMajAgentErreurEtat, "Verrou ecriture :",
     "storing: the request for the writers' turn on the SQLite file failed (the file and the "
     "system's answer follow the engine's text); nothing written, not even a pay state"},
    {kCodeMajAgentErreurEtat, "non obtenu après",
     "storing: another engine kept the situation locked past the wait; nothing written, not even "
     "a pay state"},
    {kCodeErreurExecution, kTexteEchecInstruction,
     "a database statement failed while the payslip was computed or stored (its answer follows in "
     "the text); nothing stored, the pay state says failed"},
    {kCodeAgentNonCalculable, "Erreur au chargement du taux de prélèvement",
     "the withholding rate's read failed (the database's answer follows the engine's text)"},
    {kCodeErreurConnexion, kMarqueEcritureSqliteNonVerifiee,
     "storing refused: whether this user may write the SQLite file, or what storing makes or "
     "writes beside it, could not be checked (the engine's text names each check and the "
     "system's error); nothing written, and nothing made beside the file"},
    {kCodeErreurConnexion, kMarqueSqliteLiensPhysiques,
     "storing refused: the SQLite file has several names (hard links), and SQLite keeps its "
     "journal beside the name it is given; keep one name (a symbolic link will do); nothing "
     "written"},
    {kCodeErreurConnexion, kMarqueEcritureSqliteRefusee,
     "storing refused: this user cannot write the SQLite file, or what storing makes or writes "
     "beside it (the engine's text names each); nothing written, and nothing made beside the "
     "file (a preview still computes)"},
    {kCodeErreurConnexion, kMarqueLectureSqliteRefusee,
     "this user cannot read the SQLite file: let the user that runs the engine read it (and its "
     "folder); nothing read or written"},
    {kCodeErreurConnexion, "perdue à nouveau",
     "the connection was lost again by the payslip's rerun on a new connection: nothing of it "
     "stored (a payslip stored earlier for the period stays as it was); computing it again is "
     "safe"},
    {kCodeErreurConnexion, "issue inconnue, connexion non rétablie",
     "the connection was lost at the payslip's commit and could not be opened again: whether the "
     "payslip was stored is unknown (the engine's text names the row that tells); computing it "
     "again is safe"},
    {kCodeErreurConnexion, "issue inconnue, connexion rétablie",
     "the connection was lost at the payslip's commit and opened again, but reading whether the "
     "payslip was stored failed: that is unknown (the engine's text names the row that tells); "
     "computing it again is safe"},
};

}  // namespace

// These replace the employee code's own meaning when the agent's load reports the situation's read
// as absent or failed.
const char kSituationAbsente[] =
    "the situation is not in QIRGPSITU: its read ran and found no row of that ID; nothing written";
const char kSituationIlisible[] =
    "the situation's read in QIRGPSITU failed (the database's answer follows the engine's text); "
    "nothing written";

// The spans view static tables, so they stay valid for the whole program.
std::span<const CodeMeaning> CodeMeanings() { return kMeanings; }

std::span<const CauseMeaning> CauseMeanings() { return kCauses; }

std::string ExplainCode(int16_t code, const CodeIds& ids, const std::string& error) {
  // A linear scan that returns from the first row holding the code, so at most one row is used.
  for (const CodeMeaning& row : kMeanings) {
    if (row.code != code) continue;
    std::string meaning = row.meaning;
    const char* when_storing = nullptr;
    // A matching cause replaces both the meaning and the storing note, so a later matching row can
    // set the note back to null.
    for (const CauseMeaning& cause : kCauses) {
      // A plain substring search: a marker matches anywhere in the engine's text, e.g. the
      // connection code's two "issue inconnue" markers differ only in the words after them.
      if (cause.code == code && error.find(cause.marker) != std::string::npos) {
        meaning = cause.meaning;
        when_storing = cause.when_storing;
      }
    }
    // Applied after the causes, so for the employee code the situation's read status overrides any
    // cause; the storing note stays as the cause search left it.
    if (code == kCodeErreurAgent && ids.situation_read == Agent::LectureSituation::kAbsente) {
      meaning = kSituationAbsente;
    } else if (code == kCodeErreurAgent &&
               ids.situation_read == Agent::LectureSituation::kEchouee) {
      meaning = kSituationIlisible;
    }
    // Example: the closed-period code with its marker in the text, --update, situation 12 and
    // period 2699 gives the closed-period meaning, then "; the situation's pay state for the
    // period is now 3...", then " (situation 12, period 2699)"; a preview leaves the note out.
    if (ids.storing && when_storing != nullptr) meaning += std::string("; ") + when_storing;
    std::string about;
    // Joins the ids with ", " in the fixed order database, situation, period.
    auto add = [&](const std::string& part) { about += (about.empty() ? "" : ", ") + part; };
    if ((row.subjects & kAboutDatabase) != 0) add("database " + ids.database);
    if ((row.subjects & kAboutSituation) != 0) add("situation " + std::to_string(ids.situation));
    if ((row.subjects & kAboutPeriod) != 0) add("period " + std::to_string(ids.period));
    return meaning + " (" + about + ")";
  }
  // A code with no row gives "", which the caller prints as nothing after the error text.
  return "";
}

std::string FailureOutcome(int16_t code, const std::string& error) {
  // This substring is shared by both commit markers in kCauses, connection reopened or not, so
  // both report that storing is unknown.
  if (code == kCodeErreurConnexion && error.find("issue inconnue") != std::string::npos) {
    return "payslip computed, whether it was stored is unknown";
  }
  return "payslip not computed";
}

}  // namespace remuvax::tools
