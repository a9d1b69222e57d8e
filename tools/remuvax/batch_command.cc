#include "batch_command.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "driver/batch.h"
#include "driver/calc.h"
#include "driver/issue_lot.h"
#include "driver/texte_connexion.h"
#include "host_common.h"
#include "runtime/db/attentes.h"
#include "runtime/db/base_donnees.h"
#include "runtime/db/fichier_sqlite.h"
#include "runtime/log.h"
#include "runtime/text.h"

namespace remuvax::tools {
namespace {

constexpr char kBatchUsageHead[] =
    "usage: remuvax batch [connection] [--id N [--resume]] [--trace LEVEL]\n"
    "\n"
    "Runs the oldest waiting batch whose start date and hour have come, or batch N with --id,\n"
    "computing and storing the payslip of every situation of the batch.\n"
    "\n";
constexpr char kBatchUsageOptions[] =
    "\n"
    "options:\n"
    "  --id N             run batch N, whatever its date\n"
    "  --resume           with --id: resume batch N, left running by a runner that died or was\n"
    "                     interrupted, computing only the situations it did not record; refused\n"
    "                     while a live runner holds the batch\n"
    "  --trace LEVEL      trace level of the log (0 to 3)\n"
    "\n"
    "SIGINT (Ctrl-C), SIGTERM or SIGHUP stops the run after the payslip in progress, which is\n"
    "stored or rolled back whole; the batch stays running, to be finished with --id N --resume.\n"
    "A second signal, of any of the three, stops at once.\n"
    "\n"
    "exit status:\n"
    "  0  finished, every payslip stored (or no batch due)\n"
    "  1  the batch failed: a negative batch code, its cause on stderr (a connection that trying\n"
    "     again will not mend: access denied, a missing or foreign file, a missing driver, a\n"
    "     folder the engine cannot write...); or the batches no run takes (left running with no\n"
    "     live runner, or with ANNULER set) could not be read; or the SQLite file it was\n"
    "     storing into left its name (moved, removed, replaced): nothing more written in either\n"
    "     file, the file to put back at its name (or the database restored) before the resume\n"
    "     the run names\n"
    "  2  wrong arguments, or a password file or configuration file it cannot use\n"
    "  3  cancelled or interrupted\n"
    "  4  left running, or out of reach: a batch left running with no live runner named, when no\n"
    "     batch is due or the due batch otherwise ran clean; the batch left running because the\n"
    "     database stayed out of reach, a cause that passes by itself stopped it (a full disk, an\n"
    "     I/O error, a lock) or its end status could not be written (resume it later);\n"
    "     or the database out of reach from the start, its server not answering, refusing the\n"
    "     connection or busy, or its SQLite file locked by another program past the wait; or the\n"
    "     batch not started (or not resumed), nothing written, because another program kept the\n"
    "     database written past the wait or a cause that passes by itself (a full disk, an I/O\n"
    "     error) refused its claim (run again later the command the run names)\n"
    "  5  finished, but a payslip of the batch failed or a situation was left out (the summary\n"
    "     names the statements that queue them as a new batch, due before every batch given a\n"
    "     due date, and the command that runs it; its \"try later\" line names the payslips whose\n"
    "     store waited in vain, to compute again)\n"
    "  6  finished, but a payslip of the batch was computed with errors (stored, a report of the\n"
    "     engine in its messages: a formula that cannot be evaluated, a history month missing...)\n"
    "4 and 5 come before 6. A run that finishes a resumed batch counts the earlier runs'\n"
    "situations too.\n"
    "\n"
    "Every command the run prints to run next (resume, run again, run the new batch, compute a\n"
    "payslip again) names this run's database and pastes as printed into a POSIX shell. It\n"
    "never carries a password: the password file is named again, else a shell comment names\n"
    "$REMUVAX_PASSWORD, to set before pasting.\n";

constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;
constexpr int kExitCancelled = 3;
constexpr int kExitLeftRunning = 4;
constexpr int kExitPayslipsFailed = 5;
constexpr int kExitWithErrors = 6;

constexpr int kBarWidth = 30;
// Causes the summary names per kind (failed, computed with errors, refused), each with its code and
// every situation it struck; the rest it counts.
constexpr size_t kCausesNamed = 10;
// Where the summary wraps a list of situations.
constexpr size_t kLineWidth = 100;

struct Options {
  std::string connexion;  // the engine's connection text
  // The same database as options of a command line, and what they leave out of the password.
  std::string pasteable;
  std::string password_note;
  std::optional<int32_t> id;
  std::optional<int16_t> trace;
  bool resume = false;
  bool help = false;
};

Options ParseOptions(Arguments args) {
  Options options;
  ConnectionOptions connection;
  while (args.Next()) {
    const std::string name = args.Name();
    if (name == "--help" || name == "-h") {
      options.help = true;
      return options;
    }
    if (connection.Take(args)) continue;
    if (name == "--resume") {
      options.resume = args.Flag();
    } else if (name == "--id") {
      // Batch ids are 32-bit, in the table as in the engine.
      const std::string value = args.Value();
      try {
        options.id = ParseWhole<int32_t>(name, value);
      } catch (const UsageError&) {
      }
      if (!options.id || *options.id < 1) {
        throw UsageError("--id wants a number from 1 to " + std::to_string(INT32_MAX) + ", not '" +
                         value + "'");
      }
    } else if (name == "--trace") {
      options.trace = ParseTrace(args.Value());
    } else {
      throw UsageError("unknown argument '" + name + "'");
    }
  }
  options.connexion = AssembleConnexion(connection.Fields());
  options.pasteable = connection.Pasteable(options.password_note);
  if (options.resume && !options.id) throw UsageError("--resume needs the batch's --id");
  return options;
}

// The signal that asked the run to stop, 0 while none did.
volatile std::sig_atomic_t stop_signal = 0;

// The signals that ask the run to stop; a terminal that goes away (SIGHUP) stops it as SIGTERM
// does.
constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};

extern "C" void OnStopSignal(int signal_number) {
  stop_signal = signal_number;
  // Each stop signal serves once between them all: the next one, whichever it is, ends the
  // program as it would have without the handlers. sigaction() is safe in a signal handler.
  struct sigaction fallback {};
  fallback.sa_handler = SIG_DFL;
  sigemptyset(&fallback.sa_mask);
  for (int other : kStopSignals) sigaction(other, &fallback, nullptr);
  static const char kText[] =
      "remuvax batch: stopping after the payslip in progress (a second signal stops at once)\n";
  // write() is safe in a signal handler; nothing is to be done when it fails.
  [[maybe_unused]] ssize_t ignored = ::write(STDERR_FILENO, kText, sizeof kText - 1);
}

// SIGINT, SIGTERM and SIGHUP ask the run to stop between two payslips while the object lives; the
// handlers go back to their previous state with it.
class StopSignals {
 public:
  StopSignals() {
    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    // No stop signal interrupts the handler of another.
    sigemptyset(&action.sa_mask);
    for (int signal_number : kStopSignals) sigaddset(&action.sa_mask, signal_number);
    // Interrupted system calls of the database drivers carry on.
    action.sa_flags = SA_RESTART;
    for (size_t i = 0; i < kCount; ++i) sigaction(kStopSignals[i], &action, &previous_[i]);
  }
  ~StopSignals() {
    for (size_t i = 0; i < kCount; ++i) sigaction(kStopSignals[i], &previous_[i], nullptr);
  }
  StopSignals(const StopSignals&) = delete;
  StopSignals& operator=(const StopSignals&) = delete;

 private:
  static constexpr size_t kCount = std::size(kStopSignals);
  struct sigaction previous_[kCount] {};
};

const char* SignalName(int signal_number) {
  switch (signal_number) {
    case SIGTERM:
      return "SIGTERM";
    case SIGHUP:
      return "SIGHUP";
    default:
      return "SIGINT";
  }
}

// A situation whose payslip failed, was refused or was computed with errors: its code and the
// engine's text, on one line.
struct Failure {
  int32_t situation = 0;
  int16_t code = 0;
  std::string cause;
};

// What a situation's id becomes in a cause told for several situations.
constexpr char kSituationMark[] = "<situation>";

// `text` with every whole number equal to `situation` replaced by kSituationMark: the texts of one
// cause then read the same for every situation it struck.
std::string WithoutSituation(const std::string& text, int32_t situation) {
  const std::string id = std::to_string(situation);
  const auto digit = [&](size_t i) { return text[i] >= '0' && text[i] <= '9'; };
  std::string out;
  size_t i = 0;
  while (i < text.size()) {
    size_t end = i;
    while (end < text.size() && digit(end)) ++end;
    if (end == i) {
      out += text[i++];
      continue;
    }
    const std::string number = text.substr(i, end - i);
    out += number == id ? std::string(kSituationMark) : number;
    i = end;
  }
  return out;
}

// The situations of one kind, by cause: a cause is a code and a text that reads the same once the
// situation's id is taken out. A batch's situations share its period, so the period's id never
// tells two causes apart and stays in the text.
class Causes {
 public:
  struct Cause {
    int16_t code = 0;
    std::string text;    // the first situation's text, as the engine gave it
    std::string shared;  // the text without the situation's id
    std::vector<int32_t> situations;
  };

  void Add(const Failure& f) {
    Record(f.code, WithoutSituation(f.cause, f.situation), f.cause, f.situation);
  }
  // The causes, the one that struck the most situations first (then the one that struck the
  // smallest id), each with its situations in order: a summary that names only the first ones
  // leaves out the rarest.
  std::vector<Cause> Sorted() const {
    std::vector<Cause> sorted = causes_;
    for (Cause& c : sorted) std::sort(c.situations.begin(), c.situations.end());
    std::sort(sorted.begin(), sorted.end(), [](const Cause& a, const Cause& b) {
      if (a.situations.size() != b.situations.size()) {
        return a.situations.size() > b.situations.size();
      }
      return a.situations.front() < b.situations.front();
    });
    return sorted;
  }

 private:
  void Record(int16_t code, const std::string& shared, const std::string& text, int32_t situation) {
    const auto [it, added] = index_.try_emplace({code, shared}, causes_.size());
    if (added) causes_.push_back({code, text, shared, {}});
    causes_[it->second].situations.push_back(situation);
  }

  std::vector<Cause> causes_;
  std::map<std::pair<int16_t, std::string>, size_t> index_;
};

// The situations of a run that failed, were refused or were computed with errors, by cause, as the
// summary names them; how many there are of each kind is the outcome's (IssueLot::Compte).
struct ParCause {
  Causes with_errors;  // stored with a report of the engine (its first)
  Causes refused;
  Causes failed;

  void Add(const std::vector<ResultatLot>& results) {
    for (const ResultatLot& r : results) {
      const Failure f{r.situation, r.code, OneLine(r.cause)};
      switch (r.genre()) {
        case ResultatLot::Genre::kRefuse:
          refused.Add(f);
          break;
        case ResultatLot::Genre::kEchec:
          failed.Add(f);
          break;
        case ResultatLot::Genre::kAvecErreurs:
          with_errors.Add({r.situation, r.code, OneLine(r.signalement)});
          break;
        case ResultatLot::Genre::kCalcule:
          break;
      }
    }
  }
};

// A Calc that can tell which batch it ran, whether it left it running when asked to stop, and which
// batches are left running with no live runner.
class BatchHost : public Calc {
 public:
  int32_t IdBatch() const { return DernierLot().id_batch; }
  std::string NomBatch() const { return DernierLot().nom; }
  bool Interrompu() const { return DernierLot().laisse_en_cours; }
  bool Reprise() const { return DernierLot().reprise; }
  // The situations of the batch, once the run has read its list.
  std::optional<int64_t> NbSituations() const { return DernierLot().nb_situations; }
  std::vector<int32_t> SituationsAbsentes() const { return DernierLot().situations_absentes; }
  // The batch's state (STATUT) as the run read it last, and whether a write whose answer was lost
  // left it unknown.
  int16_t StatutLu() const { return DernierLot().statut_lu; }
  bool StatutInconnu() const { return DernierLot().statut_inconnu; }
  // The situations of the whole batch by cause: the earlier runs' of a resumed batch, then this
  // run's.
  ParCause Causes() const {
    ParCause causes;
    causes.Add(DernierLot().anterieurs);
    causes.Add(DernierLot().resultats);
    return causes;
  }
  // The run stopped before its claim, its run lock's request failed; and whether the same run may
  // go through later.
  bool VerrouEnEchec() const { return DernierLot().verrou_en_echec; }
  bool PlusTard() const { return DernierLot().plus_tard; }
  // The batches left running with no live runner. False, with the database's reason in `cause`,
  // when they could not be read.
  bool LeftRunning(std::vector<int32_t>& ids, std::string& cause) {
    if (!mBaseDonnees) return true;
    mBaseDonnees->EffaceErreurBase();
    if (Batch::EnCoursSansExecution(*mBaseDonnees, ids)) return true;
    cause = mBaseDonnees->ErreurBase();
    return false;
  }
  // The longest a runner that lost its connection may take to open a new one and take its batch's
  // run lock back, in whole seconds.
  int64_t ReconnectionSeconds() const {
    const int timeout = mBaseDonnees ? mBaseDonnees->TimeoutConnexion() : kDefaultConnectionTimeout;
    const auto budget = BudgetReconnexion(timeout);
    return std::chrono::ceil<std::chrono::seconds>(budget).count();
  }
  // The waiting batches whose moment has come but whose ANNULER is set, which no run takes. False,
  // with the database's reason in `cause`, when they could not be read.
  bool Annules(std::vector<int32_t>& ids, std::string& cause) {
    if (!mBaseDonnees || !mBatch) return true;
    mBaseDonnees->EffaceErreurBase();
    if (mBatch->AnnulesEnAttente(*mBaseDonnees, ids)) return true;
    cause = mBaseDonnees->ErreurBase();
    return false;
  }
  const BaseDonnees* Base() const { return mBaseDonnees.get(); }
  // The period the batch computes, once the run has read it.
  int16_t Periode() const { return mBatch ? mBatch->IdPeriode : 0; }
};

// `remuvax batch` with `words` and this run's database, as one line that pastes as printed into a
// POSIX shell: what the options leave out of the password follows as a comment of that shell.
std::string Command(const Options& options, const std::string& words) {
  std::string line = "remuvax batch " + words;
  if (!options.pasteable.empty()) line += (words.empty() ? "" : " ") + options.pasteable;
  if (!options.password_note.empty()) line += "  # " + options.password_note;
  return line;
}

std::string ResumeCommand(const Options& options, int32_t id) {
  return Command(options, "--id " + std::to_string(id) + " --resume");
}

// `with_errors`: the payslip was stored with a report of the engine, its code 0 (or 29, 30)
// notwithstanding. Written to a file or a pipe (a cron job's log), progress is a line per percent
// at most, the first situation that reached it: a batch of any size writes 101 lines or fewer,
// and the summary names every situation that failed. `shown`: the percentage of the last line
// written, -1 before the first.
void ShowProgress(bool terminal, const IssueLot::Compte& run, int16_t pourcent, int32_t situ,
                  int16_t code, bool with_errors, int16_t& shown) {
  if (!terminal) {
    if (pourcent == shown) return;
    shown = pourcent;
    std::printf("%3d %%  situation %d  code %d%s\n", pourcent, situ, code,
                with_errors ? " (computed with errors)" : "");
    std::fflush(stdout);
    return;
  }
  const int filled = pourcent * kBarWidth / 100;
  std::string bar(static_cast<size_t>(filled), '#');
  bar.append(static_cast<size_t>(kBarWidth - filled), '-');
  std::printf("\r[%s] %3d %%  %lld done, %lld failed, %lld with errors  (situation %d)  ",
              bar.c_str(), pourcent, static_cast<long long>(run.faits),
              static_cast<long long>(run.echecs), static_cast<long long>(run.avec_erreurs), situ);
  std::fflush(stdout);
}

// A batch the run left running, without being asked to stop: the database stayed out of reach.
bool LaisseEnCours(const BatchHost& calc, int16_t code) { return code < 0 && calc.Interrompu(); }

// A run whose connection could not be opened: what the command line says of it ("" when nothing
// more than the engine's text), and whether the database is only out of reach for now.
std::string ConnectionFailure(const BatchHost& calc, int16_t code) {
  return code == kCodeErreurConnexion && calc.Base() != nullptr ? ConnectionAdvice(*calc.Base())
                                                                : "";
}
bool HorsDePortee(const BatchHost& calc, int16_t code) {
  return code == kCodeErreurConnexion && calc.Base() != nullptr &&
         EchecPassager(calc.Base()->CauseEchecConnexion());
}

// A finished batch with a failed payslip or a situation left out, or with a payslip computed with
// errors, has a status of its own: a cron job tells it from a batch whose payslips were all stored
// clean. `lot` counts the whole batch.
int ExitStatus(const BatchHost& calc, int16_t code, const IssueLot::Compte& lot, size_t left_out) {
  // The file at the name is not the run's any more: running again is the operator's decision.
  if (calc.DernierLot().fichier_quitte) return kExitFailed;
  if (LaisseEnCours(calc, code) || HorsDePortee(calc, code) || (code < 0 && calc.PlusTard())) {
    return kExitLeftRunning;
  }
  if (code == kCodeBatchTermine) {
    if (lot.echecs > 0 || left_out > 0) return kExitPayslipsFailed;
    return lot.avec_erreurs > 0 ? kExitWithErrors : 0;
  }
  if (code == kCodeBatchAnnule) return kExitCancelled;
  return kExitFailed;
}

const char* ResultText(int16_t code) {
  switch (code) {
    case kCodeBatchTermine:
      return "finished";
    case kCodeBatchAnnule:
      return "cancelled";
    case kCodeBatchErreurLecture:
      return "the batch could not be read";
    case kCodeBatchErreurDebut:
      return "the batch could not be started (already started or ended?)";
    case kCodeBatchErreurChargement:
      return "the reference data could not be loaded, or the end status not written";
    case kCodeBatchErreurListe:
      return "the list of situations could not be read, or a situation's result not recorded";
    case kCodeBatchErreurReprise:
      return "not resumed";
    case kCodeErreurConnexion:
      return "no connection to the database";
    case kCodeErreurInitConnexion:
      return "the connection could not be set up";
    default:
      return "failed";
  }
}

// The cause that passes by itself which stopped the run, in words: "the disk is full"...
std::string PassingCause(const BatchHost& calc) {
  switch (calc.DernierLot().cause_passagere) {
    case GenrePassager::kDisquePlein:
      return "the disk is full";
    case GenrePassager::kEntreeSortie:
      return "an I/O error";
    case GenrePassager::kAttente:
      return "a wait ran out";
    case GenrePassager::kConflitVerrou:
      return "a lock conflict (deadlock)";
    case GenrePassager::kArretServeur:
      return "the server is shutting down";
    case GenrePassager::kNomFichier:
      return "the SQLite file could not be looked at at its name";
    case GenrePassager::kAucun:
      break;
  }
  return "the database's answer is below";
}

// ": the disk is full" when such a cause stopped the run, else "".
std::string WithPassingCause(const BatchHost& calc) {
  return calc.DernierLot().cause_passagere == GenrePassager::kAucun ? ""
                                                                    : ": " + PassingCause(calc);
}

// What happened, for the headline of a run that failed: the code's own words, unless the engine's
// text says more precisely what stopped the run (the next lines give that text whole).
std::string Headline(const BatchHost& calc, int16_t code) {
  if (code == kCodeBatchErreurReprise && calc.DernierLot().pris_ailleurs) {
    return "another runner took the batch over while this run's connection was lost";
  }
  // -53 is the list of situations or a situation's record: the list is read before any record.
  if (code == kCodeBatchErreurListe) {
    return (calc.NbSituations() ? "a situation's result could not be recorded"
                                : "the list of situations could not be read") +
           WithPassingCause(calc);
  }
  if (code == kCodeBatchErreurChargement) return ResultText(code) + WithPassingCause(calc);
  if (code != kCodeErreurConnexion) return ResultText(code);
  // Stopped with the connection standing.
  if (calc.DernierLot().cause_passagere == GenrePassager::kNomFichier) return PassingCause(calc);
  // The connection's refusals of a SQLite file, by the words of the engine's text, in the order
  // the text gives them when it gives several.
  static constexpr std::pair<const char*, const char*> kRefusals[] = {
      {kMarqueEcritureSqliteRefusee, "storing refused: this user cannot write the SQLite file"},
      {kMarqueSqliteLiensPhysiques,
       "storing refused: the SQLite file has several names (hard links)"},
      {kMarqueEcritureSqliteNonVerifiee,
       "storing refused: whether this user may write the SQLite file could not be checked"},
      {kMarqueLectureSqliteRefusee, "this user cannot read the SQLite file"},
      {kMarqueFichierEtranger,
       "the file is not a payroll database (another program's file?), left as it was"},
  };
  const std::string message = calc.GetMessageErreur();
  for (const auto& [marker, headline] : kRefusals) {
    if (message.find(marker) != std::string::npos) return headline;
  }
  return ResultText(code);
}

// "situations 101, 102, ...", wrapped at kLineWidth, each line after `indent` spaces.
void PrintSituations(const std::vector<int32_t>& situations, size_t indent) {
  std::string line(indent, ' ');
  line += "situations";
  for (size_t i = 0; i < situations.size(); ++i) {
    const std::string id =
        " " + std::to_string(situations[i]) + (i + 1 < situations.size() ? "," : "");
    if (line.size() + id.size() > kLineWidth) {
      std::printf("%s\n", line.c_str());
      line = std::string(indent + std::string("situations").size(), ' ');
    }
    line += id;
  }
  std::printf("%s\n", line.c_str());
}

// The situations of one kind by cause: a cause that struck one situation as "situation N, code C:
// text"; one that struck several with their number and the text without the situation's id, then
// every situation it struck. The first kCausesNamed causes; then how many situations are left of
// the `count` the outcome has of that kind.
void PrintCauses(const char* title, const Causes& causes, int64_t count, bool with_code) {
  if (count == 0) return;
  std::printf("  %s:\n", title);
  const std::vector<Causes::Cause> sorted = causes.Sorted();
  int64_t named = 0;
  for (size_t i = 0; i < sorted.size() && i < kCausesNamed; ++i) {
    const Causes::Cause& c = sorted[i];
    const std::string code = with_code ? ", code " + std::to_string(c.code) : "";
    if (c.situations.size() == 1) {
      std::printf("    situation %d%s: %s\n", c.situations.front(), code.c_str(), c.text.c_str());
    } else {
      std::printf("    %zu situations%s: %s\n", c.situations.size(), code.c_str(),
                  c.shared.c_str());
      PrintSituations(c.situations, 6);
    }
    named += static_cast<int64_t>(c.situations.size());
  }
  if (sorted.size() > kCausesNamed) {
    std::printf(
        "    and %lld more situation(s), %zu other cause(s): each situation's code and cause are "
        "in QIRGPBATCHAGENT (STATUT, MESSAGE)\n",
        static_cast<long long>(count - named), sorted.size() - kCausesNamed);
  }
}

// The payslips of this run that failed only because a wait ran out while they stored (another
// program writing the database, a row lock, a statement's time-out, another engine keeping the
// situation): nothing of them was written, and the same payslip computed again later may pass, as
// `remuvax calc --update` says of its own. A finished batch is not run again, so the command that
// computes them again is `calc`'s, one line each, with this run's database: each line pastes as
// printed.
void PrintTryLater(const BatchHost& calc, const Options& options) {
  std::vector<int32_t> situations;
  for (const ResultatLot& r : calc.DernierLot().resultats) {
    if (r.attente) situations.push_back(r.situation);
  }
  if (situations.empty()) return;
  std::sort(situations.begin(), situations.end());
  std::printf(
      "  try later: %zu failed payslip(s) waited in vain to be stored, nothing of them "
      "written: %s\n",
      situations.size(), kTryLater);
  const std::string period = std::to_string(calc.Periode());
  std::printf("    compute %s again%s:\n", situations.size() == 1 ? "it" : "each",
              options.password_note.empty() ? "" : (", " + options.password_note).c_str());
  for (int32_t situation : situations) {
    std::printf("      remuvax calc --situation %d --period %s --update %s\n", situation,
                period.c_str(), options.pasteable.c_str());
  }
}

// The statements that queue as a new batch the situations of batch `id` that have no clean stored
// payslip: failed (a negative code other than the test's refusal), computed with errors (status 0
// with a report of the engine), or never computed (no status, or the mark 1 of an archived or
// forbidden situation the run did not reach). One transaction, pasted into the sqlite3 shell or the
// mariadb client as printed. The new batch takes the next id and the batch's name and period; its
// moment is the earliest a batch may have (1 January 1900 at 0 h, the moment of a batch without
// DATEB), so that the next `remuvax batch`, which takes the oldest due batch, runs it before every
// batch given a due date (a batch queued without one is due from that same moment). The second
// statement finds the new batch by the log text the first gives it (a waiting batch's LOGB is empty
// until its claim clears it, and no other program writes that text), and only while it has no
// situation: never a batch another program queued in between. Only ASCII characters, so that a
// client reads them as printed whatever its character set (the mariadb client in the C locale reads
// latin1): the clean payslip's message "Calculé" is matched as "Calcul" and one character.
std::string RequeueStatements(int32_t id) {
  const std::string batch = std::to_string(id);
  const std::string mark = "'Situations du batch " + batch + " remises en attente'";
  return "BEGIN;\n"
         "INSERT INTO QIRGPBATCH (ID, NOM, IDETABLISSEMENT, IDPERIODE, NIVEAULOG, DATEB, HEUREB, "
         "STATUT, LOGB) SELECT (SELECT MAX(ID) + 1 FROM QIRGPBATCH), NOM, IDETABLISSEMENT, "
         "IDPERIODE, NIVEAULOG, '1900-01-01', 0, 0, " +
         mark + " FROM QIRGPBATCH WHERE ID = " + batch +
         ";\n"
         "INSERT INTO QIRGPBATCHAGENT (IDBATCH, IDSITU) SELECT N.ID, A.IDSITU FROM QIRGPBATCH N, "
         "QIRGPBATCHAGENT A WHERE N.STATUT = 0 AND N.LOGB = " +
         mark +
         " AND NOT EXISTS (SELECT 1 FROM QIRGPBATCHAGENT E WHERE E.IDBATCH = N.ID) AND "
         "A.IDBATCH = " +
         batch + " AND (A.STATUT IS NULL OR A.STATUT = 1 OR (A.STATUT < 0 AND A.STATUT <> " +
         std::to_string(kCodeRefusTestAgent) +
         ") OR (A.STATUT = 0 AND A.MESSAGE NOT LIKE 'Calcul_'));\n"
         "COMMIT;";
}

// True when stderr writes where stdout does (joined, or the same terminal): what both should carry
// is then written once.
bool SameOutput() {
  struct stat out {
  }, err{};
  return fstat(STDOUT_FILENO, &out) == 0 && fstat(STDERR_FILENO, &err) == 0 &&
         out.st_dev == err.st_dev && out.st_ino == err.st_ino;
}

// A finished batch whose situations do not all have a clean stored payslip: the statements that
// compute exactly those, in the summary and on stderr. A batch finished is never run again, and
// queued again it would compute all of its situations.
void PrintRequeue(const BatchHost& calc, const Options& options, const IssueLot::Compte& lot,
                  size_t left_out) {
  const int64_t count = lot.echecs + lot.avec_erreurs + static_cast<int64_t>(left_out);
  if (count == 0) return;
  char head[256];
  std::snprintf(
      head, sizeof head,
      "%lld situation(s) of batch %d failed, computed with errors or not computed: once "
      "their cause is mended, queue them as a new batch, due before every batch given a due date:",
      static_cast<long long>(count), calc.IdBatch());
  const std::string text = "  " + std::string(head) + "\n    " +
                           ReplaceAll(RequeueStatements(calc.IdBatch()), "\n", "\n    ") +
                           "\n  then run it with " + Command(options, "") + "\n";
  std::fputs(text.c_str(), stdout);
  std::fflush(stdout);
  if (!SameOutput()) std::fprintf(stderr, "remuvax batch: %s", text.c_str() + 2);
}

// "situations: N": the batch's, for a run that computed all of it; "N in the batch, M by this run"
// for a run that computed part of it (a resumed run, a run cancelled, interrupted or stopped), and
// "M by this run" when it stopped before reading the batch's list.
void PrintSituationCount(const BatchHost& calc, int16_t code) {
  const std::optional<int64_t> in_batch = calc.NbSituations();
  const long long done = calc.DernierLot().execution.faits;
  if (!calc.Reprise() && code == kCodeBatchTermine) {
    std::printf("  situations: %lld", done);
  } else if (in_batch) {
    std::printf("  situations: %lld in the batch, %lld by this run",
                static_cast<long long>(*in_batch), done);
  } else {
    std::printf("  situations: %lld by this run", done);
  }
}

// The whole batch's counts (the earlier runs' situations too, on a resumed batch), as the outcome
// has them, and its situations by cause.
void PrintCounts(BatchHost& calc, const Options& options, int16_t code, double seconds) {
  PrintSituationCount(calc, code);
  const IssueLot::Compte lot = calc.DernierLot().Lot();
  std::printf(
      ", computed: %lld, computed with errors: %lld, refused by the test: %lld, failed: %lld\n",
      static_cast<long long>(lot.calcules), static_cast<long long>(lot.avec_erreurs),
      static_cast<long long>(lot.refuses), static_cast<long long>(lot.echecs));
  const ParCause causes = calc.Causes();
  PrintCauses("failed situations", causes.failed, lot.echecs, true);
  PrintCauses("computed with errors (stored; the first report of the engine)", causes.with_errors,
              lot.avec_erreurs, false);
  PrintCauses("refused by the test", causes.refused, lot.refuses, false);
  PrintTryLater(calc, options);
  if (lot.sans_commentaire > 0) {
    std::printf("  warning: %lld payslip(s) stored without their comment (code %d)\n",
                static_cast<long long>(lot.sans_commentaire), kCodeMajAgentErreurCommentaire);
  }
  if (lot.sans_instantane > 0) {
    std::printf(
        "  warning: %lld payslip(s) stored without the situation snapshot, "
        "QIRGPSITU_HISTO (code %d)\n",
        static_cast<long long>(lot.sans_instantane), kCodeMajAgentErreurHistorique);
  }
  const std::vector<int32_t> left_out = calc.SituationsAbsentes();
  if (!left_out.empty()) {
    std::string ids;
    for (int32_t id : left_out) ids += (ids.empty() ? "" : ", ") + std::to_string(id);
    std::printf("  left out: situation(s) %s of the batch, not in QIRGPSITU\n", ids.c_str());
  }
  const int64_t done = calc.DernierLot().execution.faits;
  const double per_payslip = done > 0 ? seconds * 1000.0 / static_cast<double>(done) : 0;
  std::printf("  time: %.2f s, %.1f ms per payslip\n", seconds, per_payslip);
  // No path when the log was refused: the line on stderr said so at the start.
  if (DernierEchecLog().cause == EchecOuvertureLog::kAucun) {
    std::printf("  log: %s\n", calc.GetNomFichierLog().c_str());
  }
}

// The batch's state, as its STATUT says.
std::string StateText(int16_t statut) {
  switch (statut) {
    case kCodeBatchTermine:
      return "the batch has finished (STATUT 2)";
    case kCodeBatchAnnule:
      return "the batch was cancelled (STATUT 3)";
    case 1:
      return "the batch is running (STATUT 1)";
    case 0:
      return "the batch is waiting (STATUT 0)";
    default:
      return "the batch has ended failed (STATUT " + std::to_string(statut) + ")";
  }
}

// Why a batch was not started (-51): what its claim found, else its state as the run read it.
std::string StartRefusal(const BatchHost& calc, const Options& options) {
  const std::string refused = options.resume ? "not resumed: " : "not started: ";
  if (calc.VerrouEnEchec()) {
    // A request that may pass later is followed by the command that runs it again.
    return refused + "the request for its run lock failed, nothing was written";
  }
  const int16_t statut = calc.StatutLu();
  switch (calc.DernierLot().debut) {
    case IssueLot::Debut::kAttenteEpuisee:
      return refused + kTryLater + "; the batch is still waiting (STATUT 0)";
    case IssueLot::Debut::kEchec:
      if (calc.PlusTard()) {
        return refused + "the claim failed, " + PassingCause(calc) +
               " (a cause that passes by itself), nothing was written; the batch is still waiting "
               "(STATUT 0)";
      }
      return refused + "the claim failed, the batch is still waiting (STATUT 0)";
    case IssueLot::Debut::kPrisAilleurs:
      return refused + "another runner took the batch" +
             (statut != 0 ? ": " + StateText(statut) : std::string());
    default:
      break;
  }
  if (statut == 0) return refused + StateText(statut) + ", and another runner holds it";
  return refused + StateText(statut);
}

// A batch in STATUT 1 whose run lock nobody holds now: its runner died, was interrupted, or is
// opening a new connection in place of a lost one, which it may take for up to the reconnection's
// budget before it takes the lock back.
void PrintLeftRunning(const BatchHost& calc, const Options& options, FILE* out, const char* indent,
                      int32_t id) {
  std::fprintf(out,
               "%sBatch %d is left running (STATUT 1) and no runner holds it now (a runner "
               "reconnecting to the database takes it back within %lld s): resume it with %s\n",
               indent, id, static_cast<long long>(calc.ReconnectionSeconds()),
               ResumeCommand(options, id).c_str());
}

// A list of batches that could not be read, told on stderr: never "none".
void ListUnread(const char* which, const std::string& cause) {
  std::fflush(stdout);
  std::fprintf(stderr, "remuvax batch: the batches %s could not be read: %s\n", which,
               cause.empty() ? "see the log" : OneLine(cause).c_str());
}

// No batch was due: the batches that no run would ever take are named all the same, a cron job
// must not take them for "nothing to do". A batch left running with no live runner is to be
// resumed (exit status 4); a due batch whose ANNULER is set is skipped for ever, which its
// application may not know. Either list that cannot be read is a failure (exit status 1).
int NoBatchDue(BatchHost& calc, const Options& options) {
  std::printf("No batch is due.\n");
  std::vector<int32_t> cancelled;
  std::string cause;
  const bool read = calc.Annules(cancelled, cause);
  for (int32_t id : cancelled) {
    std::printf("Batch %d has ANNULER set and will not run (to run it, set its ANNULER to NULL)\n",
                id);
  }
  std::vector<int32_t> left;
  std::string left_cause;
  const bool left_read = calc.LeftRunning(left, left_cause);
  for (int32_t id : left) PrintLeftRunning(calc, options, stdout, "", id);
  if (!read) ListUnread("whose ANNULER is set", cause);
  if (!left_read) ListUnread("left running", left_cause);
  if (!read || !left_read) return kExitFailed;
  return left.empty() ? 0 : kExitLeftRunning;
}

// After the run of the due batch, the batches left running with no live runner, as when no batch
// is due: a run that was otherwise clean exits with 4, or with 1 when they could not be read. Not
// after a connection failure, when the database cannot answer.
int MentionLeftRunning(BatchHost& calc, const Options& options, int16_t code, int status) {
  if (calc.IdBatch() == 0 || code == kCodeErreurConnexion || code == kCodeErreurInitConnexion) {
    return status;
  }
  std::vector<int32_t> left;
  std::string cause;
  const bool read = calc.LeftRunning(left, cause);
  bool other = false;
  for (int32_t id : left) {
    // The batch of this run, left running, said so already.
    if (id == calc.IdBatch()) continue;
    PrintLeftRunning(calc, options, stdout, "", id);
    other = true;
  }
  if (!read) {
    ListUnread("left running", cause);
    return status == 0 ? kExitFailed : status;
  }
  return other && status == 0 ? kExitLeftRunning : status;
}

// The next step after a stop because the SQLite file left its name: the batch is left running in
// the file the run stored into, which is put back at its name (with every engine on the database
// stopped, as a restore is made) before the resume. On stdout and on stderr, as every stop that
// leaves situations without a payslip tells its next step.
void PrintFileLeftStep(const BatchHost& calc, const Options& options, FILE* out) {
  const std::string step =
      "with every engine on the database stopped, put the file it was storing into back at its "
      "name, or restore the database there if that file is gone (see \"Backing up and restoring "
      "a SQLite database\" in the README), then resume it with " +
      ResumeCommand(options, calc.IdBatch());
  std::fprintf(out, "  %s\n", step.c_str());
  std::fflush(out);
  if (SameOutput()) return;
  // A line that says whose step it is, in the stream that did not get the headline.
  std::fprintf(out == stdout ? stderr : stdout,
               "%s %d stopped, its SQLite file no longer at its name: %s\n",
               out == stdout ? "remuvax batch: batch" : "Batch", calc.IdBatch(), step.c_str());
  std::fflush(stdout);
}

// Prints what the run did and returns its exit status.
int PrintSummary(BatchHost& calc, const Options& options, int16_t code, double seconds) {
  if (code == kCodeBatchTermine && calc.IdBatch() == 0) return NoBatchDue(calc, options);
  // A failure of the run is told on stderr; the counts stay on stdout.
  FILE* const out = code < 0 ? stderr : stdout;
  std::fflush(stdout);
  if (calc.IdBatch() > 0) {
    std::fprintf(out, "Batch %d \"%s\": ", calc.IdBatch(), calc.NomBatch().c_str());
  } else if (options.id) {
    std::fprintf(out, "Batch %d: ", *options.id);
  } else {
    std::fprintf(out, "Batch: ");
  }
  if (calc.DernierLot().fichier_quitte) {
    std::fprintf(out,
                 "stopped (%d): the SQLite file it was storing into is no longer at its name; "
                 "nothing more was written, into that file or into what is now at the name\n",
                 code);
    PrintFileLeftStep(calc, options, out);
  } else if (code == kCodeBatchAnnule && calc.Interrompu()) {
    std::fprintf(out, "interrupted by %s (%d): left running, resume it with %s\n",
                 SignalName(stop_signal), code, ResumeCommand(options, calc.IdBatch()).c_str());
    // The batch's other situations wait for that command: said on stderr too, as every run that
    // leaves situations without a payslip says it, for a job that keeps only its errors.
    std::fflush(out);
    if (!SameOutput()) {
      std::fprintf(stderr, "remuvax batch: batch %d interrupted by %s: resume it with %s\n",
                   calc.IdBatch(), SignalName(stop_signal),
                   ResumeCommand(options, calc.IdBatch()).c_str());
    }
  } else if (LaisseEnCours(calc, code)) {
    std::fprintf(out, "%s (%d): %s, resume it with %s\n",
                 calc.DernierLot().fin_non_ecrite ? "the end status could not be written"
                                                  : Headline(calc, code).c_str(),
                 code,
                 calc.StatutInconnu() ? "its state is unknown (left running, or still waiting)"
                                      : "left running",
                 ResumeCommand(options, calc.IdBatch()).c_str());
  } else if (options.resume && options.id && HorsDePortee(calc, code)) {
    // A resume that never reached the database changed nothing: the batch is as the run that
    // left it running left it, to be resumed once the database answers.
    std::fprintf(out, "%s (%d): left running, resume it with %s\n", ResultText(code), code,
                 ResumeCommand(options, *options.id).c_str());
  } else if (code == kCodeBatchErreurDebut && calc.IdBatch() > 0) {
    std::fprintf(out, "%s (%d)\n", StartRefusal(calc, options).c_str(), code);
    // Nothing was written and the cause may pass: the same run, later.
    if (calc.PlusTard()) {
      const std::string run =
          "--id " + std::to_string(calc.IdBatch()) + (options.resume ? " --resume" : "");
      std::fprintf(out, "  run it again later with %s\n", Command(options, run).c_str());
    }
    // A batch that ended failed is never resumed nor run as it is: queued again, once what failed
    // it is mended.
    if (calc.StatutLu() < 0 && !calc.VerrouEnEchec()) {
      std::fprintf(out,
                   "  once its cause is mended, queue it again: UPDATE QIRGPBATCH SET STATUT = 0, "
                   "ANNULER = NULL WHERE ID = %d\n",
                   calc.IdBatch());
    }
  } else {
    std::fprintf(out, "%s (%d)\n", Headline(calc, code).c_str(), code);
  }
  std::string message = calc.GetMessageErreur();
  if ((code == kCodeBatchErreurDebut && calc.IdBatch() > 0) || calc.DernierLot().fin_non_ecrite) {
    // The refusal or the headline above says why: the step's own first line would only repeat
    // that it failed.
    const size_t end = message.find("\r\n");
    message = end == std::string::npos ? "" : message.substr(end + 2);
  }
  if (code < 0 && !message.empty()) {
    // The step's text, then its cause or the database's own, each on its own line.
    std::fprintf(out, "  %s\n", ReplaceAll(message, "\r\n", "\n  ").c_str());
  }
  if (const std::string advice = ConnectionFailure(calc, code); !advice.empty()) {
    std::fprintf(out, "  %s\n", advice.c_str());
  }
  // A wait that ran out and the refusal above did not tell.
  if (calc.DernierLot().attente_epuisee &&
      calc.DernierLot().debut != IssueLot::Debut::kAttenteEpuisee) {
    std::fprintf(out, "  %s\n", kTryLater);
  }
  if (code == kCodeBatchErreurDebut && !options.resume && calc.IdBatch() > 0) {
    // A hint beside a refusal already told: a list that cannot be read only leaves it out.
    std::vector<int32_t> left;
    std::string cause;
    (void)calc.LeftRunning(left, cause);
    if (std::find(left.begin(), left.end(), calc.IdBatch()) != left.end()) {
      PrintLeftRunning(calc, options, out, "  ", calc.IdBatch());
    }
  }
  std::fflush(out);
  const size_t left_out = calc.SituationsAbsentes().size();
  // The run that finishes a resumed batch tells the whole batch.
  if (calc.DernierLot().execution.faits > 0 || left_out > 0 || code == kCodeBatchTermine ||
      code == kCodeBatchAnnule) {
    PrintCounts(calc, options, code, seconds);
  }
  if (code == kCodeBatchTermine) PrintRequeue(calc, options, calc.DernierLot().Lot(), left_out);
  const int status = ExitStatus(calc, code, calc.DernierLot().Lot(), left_out);
  return options.id ? status : MentionLeftRunning(calc, options, code, status);
}

}  // namespace

int BatchCommand(int argc, char** argv) {
  Options options;
  try {
    options = ParseOptions(Arguments(argc, argv));
  } catch (const UsageError& e) {
    std::fprintf(stderr, "remuvax batch: %s (see remuvax batch --help)\n", e.what());
    return kExitUsage;
  }
  if (options.help) {
    std::fputs(kBatchUsageHead, stdout);
    std::fputs(kConnectionHelp, stdout);
    std::fputs(kBatchUsageOptions, stdout);
    return 0;
  }
  try {
    BatchHost calc;
    ReportLogFailure("batch");
    calc.SetBaseDonnes(options.connexion);
    if (options.trace) calc.SetNiveauTrace(*options.trace);
    const bool terminal = isatty(STDOUT_FILENO) != 0;
    int16_t shown = -1;
    calc.SetProgressCallback([&](int16_t pourcent, int32_t situ, int16_t code) {
      ReportSettingWarnings("batch");
      const IssueLot& lot = calc.DernierLot();
      const bool with_errors = !lot.resultats.empty() &&
                               lot.resultats.back().genre() == ResultatLot::Genre::kAvecErreurs;
      ShowProgress(terminal, lot.execution, pourcent, situ, code, with_errors, shown);
    });
    calc.SetStopRequest([] { return stop_signal != 0; });
    const auto start = std::chrono::steady_clock::now();
    int16_t code = 0;
    {
      const StopSignals signals;
      code = !options.id      ? calc.CalcBatch()
             : options.resume ? calc.ReprendIdBatch(*options.id)
                              : calc.CalcIdBatch(*options.id);
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (terminal && calc.DernierLot().execution.faits > 0) std::printf("\n");
    ReportSettingWarnings("batch");
    return PrintSummary(calc, options, code, seconds);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "remuvax batch: %s\n", e.what());
    return kExitFailed;
  }
}

}  // namespace remuvax::tools
