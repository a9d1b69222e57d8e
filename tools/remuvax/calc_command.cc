/*
 * Runs the calc command. ParseCalcOptions turns the arguments and the connection options into
 * CalcOptions. CalcCommand either prints the help or hands the options to RunCalc, mapping usage
 * errors to status 2 and thrown engine or standard exceptions to status 1. RunCalc configures a
 * CalcHost and runs the calculation. It prints the payslip (as a table through PayslipTable or as
 * delimited texts through PayslipStrings), the message and the return code on stdout, then sorts
 * the outcome into an exit status. A negative code is explained on stderr with ExplainCode and
 * ConnectionAdvice, and stdout is flushed before each stderr line so both streams keep their order
 * when they share a terminal or file.
 */
#include "calc_command.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "code_meanings.h"
#include "driver/calc.h"
#include "driver/texte_connexion.h"
#include "employee/agent.h"
#include "host_common.h"
#include "runtime/db/base_donnees.h"
#include "runtime/engine_context.h"
#include "runtime/text.h"
#include "runtime/texte_delimite.h"
#include "runtime/utils_string.h"
#include "runtime/variant.h"
#include "runtime/vb_error.h"

namespace remuvax::tools {
namespace {

// Exit statuses of the command, the same numbers kCalcUsageOptions lists to the user.
constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;
constexpr int kExitOutOfReach = 4;
constexpr int kExitWithErrors = 6;

// Printed by --help, with kConnectionHelp between this head and kCalcUsageOptions.
constexpr char kCalcUsageHead[] =
    "usage: remuvax calc --situation ID --period ID [connection] [options]\n"
    "\n"
    "Computes the payslip of one situation for one pay period and prints its lines, its messages\n"
    "and the engine's return code.\n"
    "\n";
constexpr char kCalcUsageOptions[] =
    "\n"
    "options:\n"
    "  --situation ID     the employee situation\n"
    "  --period ID        the pay period\n"
    "  --update           write the payslip to the database (default: compute only)\n"
    "  --trace LEVEL      trace level of the log file (0 to 3)\n"
    "  --no-test-agent    turn the employee test off: compute, and with --update store, even\n"
    "                     an archived situation, one forbidden from pay (CALCULPAIEINTERDIT),\n"
    "                     or one whose payslip of the period is paid (pay state 6) or refused\n"
    "                     (7); with --update that payslip is replaced, a paid one included.\n"
    "                     A warning on stderr names the test's reason and the pay state\n"
    "  --strings          print the payslip as the delimited texts of GetBulletin, the end of a\n"
    "                     field shown as \"|\" and the end of a line record as a new line\n"
    "  --help             print this help\n"
    "\n"
    "exit status:\n"
    "  0  computed (with --update: stored)\n"
    "  1  not computed: a negative code, its cause on stderr (a connection that trying again\n"
    "     will not mend too: access denied, a missing or foreign file, a missing driver, a\n"
    "     folder the engine cannot write...)\n"
    "  2  wrong usage, or a password file or configuration file it cannot use: one line on\n"
    "     stderr\n"
    "  4  not computed, the database out of reach for now: its server does not answer, refuses\n"
    "     the connection or is busy, or another program holds its SQLite file locked past the\n"
    "     wait; or, with --update, not stored: another program kept the database written (or\n"
    "     another engine kept the situation locked) past the wait; nothing written: run the\n"
    "     command again later\n"
    "  6  computed with errors: computed (with --update: stored), but the engine reports a\n"
    "     failure in the payslip's messages (a formula that cannot be evaluated counts as 0, a\n"
    "     history month missing...); its first report is on stderr\n";

// What the command line asked for. situation and period stay empty until given, and
// ParseCalcOptions requires both unless help is set; test_agent starts true and only
// --no-test-agent turns it off.
struct CalcOptions {
  std::vector<std::string> connexion;  // fields of the connection text
  std::optional<int32_t> situation;
  std::optional<int16_t> period;
  std::optional<int16_t> trace;
  bool update = false;
  bool test_agent = true;
  bool strings = false;
  bool help = false;
};

// Each option goes first to ConnectionOptions::Take, so a connection option is consumed there and
// never reaches the checks below; any other unknown name is a UsageError.
CalcOptions ParseCalcOptions(Arguments args) {
  CalcOptions options;
  ConnectionOptions connection;
  while (args.Next()) {
    const std::string name = args.Name();
    if (connection.Take(args)) {
      continue;
    } else if (name == "--situation") {
      options.situation = ParseWhole<int32_t>(name, args.Value());
    } else if (name == "--period") {
      options.period = ParseWhole<int16_t>(name, args.Value());
    } else if (name == "--trace") {
      options.trace = ParseTrace(args.Value());
    } else if (name == "--update") {
      options.update = args.Flag();
    } else if (name == "--no-test-agent") {
      // Flag() returns true, or throws for a written value such as --no-test-agent=1, so this line
      // only ever sets false.
      options.test_agent = !args.Flag();
    } else if (name == "--strings") {
      options.strings = args.Flag();
    } else if (name == "--help" || name == "-h") {
      options.help = args.Flag();
    } else {
      throw UsageError("unknown option '" + name + "'");
    }
  }
  // --help returns before the connection fields are assembled and before the required options are
  // checked, so the help prints with no database given.
  if (options.help) return options;
  // Fields() can throw UsageError too (no database, a bad driver keyword, an unusable password or
  // configuration file), which CalcCommand turns into status 2.
  options.connexion = connection.Fields();
  if (!options.situation) throw UsageError("--situation is required");
  if (!options.period) throw UsageError("--period is required");
  return options;
}

// A zero shows as an empty cell, so a line with only an employer part leaves its Employee column
// blank.
std::string Amount(double value) { return value == 0 ? "" : FormatPoint(value, "0.00"); }
std::string Rate(double value) { return value == 0 ? "" : FormatPoint(value, "0.000"); }

// A table cell stays on its row: a line break, a tab or any other control character a label was
// typed with is shown as a space, as the delimited texts show their delimiters.
std::string OneCell(std::string text) {
  for (char& c : text) {
    // The cast keeps bytes above 0x7F, parts of UTF-8 characters, out of the test: as a signed
    // char they would be negative and fall under 0x20.
    const auto code = static_cast<unsigned char>(c);
    if (code < 0x20 || code == 0x7f) c = ' ';
  }
  return text;
}

std::string Pad(const std::string& text, size_t width, bool right) {
  // Measured with CharLength, the same measure PayslipTable uses for the column widths, so a
  // padded cell is exactly its column's width; text already as wide or wider gets no blanks.
  size_t length = CharLength(text);
  std::string blanks(width > length ? width - length : 0, ' ');
  return right ? blanks + text : text + blanks;
}

// Field ends become "|", line-record ends new lines.
std::string Visible(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == kSeparateurChamp) {
      out += '|';
    } else if (c == kSeparateurEnregistrement) {
      out += '\n';
    } else {
      out += c;
    }
  }
  return out;
}

// The payslip's message, on stdout with the payslip. The engine's error text goes to stderr only,
// once: with the failure's line, or as a warning beside a payslip that was computed.
void PrintMessage(const Calc& calc) {
  std::string message;
  calc.GetLigneMessage(1, message);
  if (!message.empty()) std::printf("Message: %s\n", OneLine(message).c_str());
}

// A Calc that tells what the employee test says of the situation it loaded last, how it read the
// situation, and why its connection failed.
class CalcHost : public Calc {
 public:
  Agent::LectureSituation SituationLue() const {
    // kNonLue when no agent was loaded.
    return mAgent ? mAgent->SituationLue() : Agent::LectureSituation::kNonLue;
  }
  const BaseDonnees* Base() const { return mBaseDonnees.get(); }
  // The test's reason to refuse the situation ("" when it accepts it) and the pay state it found.
  std::pair<std::string, int16_t> RefusDuTest() {
    // Without a loaded agent or database there is nothing to test: an empty reason, which
    // WarnTestOff takes as no warning.
    if (!mAgent || !mBaseDonnees) return {"", 0};
    // TestAgent reports a refusal through the context's shared last_error; it is saved and put
    // back so that running the test again here leaves the error text as the calculation set it.
    const std::string before = Context().last_error;
    bool accepted = true;
    mAgent->TestAgent(*mBaseDonnees, mIdSitu, accepted);
    std::string reason = accepted ? "" : Context().last_error;
    Context().last_error = before;
    return {reason, mAgent->EtatPaie()};
  }
};

// With the test off, a payslip the test would have refused was computed (and maybe stored): the
// warning says why the test refuses it and which pay state the stored payslip replaced.
void WarnTestOff(CalcHost& calc, const CalcOptions& options) {
  // The test runs again after the calculation, on the same situation; a situation it accepts ends
  // here without a word.
  const auto [reason, state] = calc.RefusDuTest();
  if (reason.empty()) return;
  std::fflush(stdout);
  const std::string replaced = "its payslip of pay state " + std::to_string(state);
  // Example: with --update and a pay state of 6, the outcome reads "stored, replacing its payslip
  // of pay state 6"; a state of 0 names no replaced payslip.
  const std::string outcome =
      options.update
          ? (state != 0 ? "stored, replacing " + replaced : "stored")
          : (state != 0 ? "not stored; --update would replace " + replaced : "not stored");
  std::fprintf(stderr,
               "remuvax calc: warning: --no-test-agent: the employee test refuses situation %d "
               "(%s); %s\n",
               *options.situation, OneLine(reason).c_str(), outcome.c_str());
}

int RunCalc(const CalcOptions& options) {
  CalcHost calc;
  // Checked once the Calc exists and before the calculation, so a log that cannot be written is
  // reported ahead of the payslip.
  ReportLogFailure("calc");
  if (options.trace) calc.SetNiveauTrace(*options.trace);
  calc.SetBaseDonnes(AssembleConnexion(options.connexion));
  calc.SetPeriod(*options.period);
  calc.SetSitu(*options.situation);
  // Called only for --no-test-agent; otherwise the test stays as the Calc has it.
  if (!options.test_agent) calc.SetTestAgent(false);
  std::printf("Situation %d, period %d, %s\n", *options.situation, *options.period,
              options.update ? "with update" : "preview (no update)");
  // Flushed before the calculation so this line comes ahead of anything written to stderr during
  // it.
  std::fflush(stdout);
  // The argument asks the engine to store the payslip; a negative code means it was not computed
  // and selects the failure path below.
  const int16_t code = calc.Calcul(options.update);
  ReportSettingWarnings("calc");
  if (code >= 0) {
    // Only a code of 0 or more has lines to print; the message and the return code are printed in
    // both cases.
    const std::string payslip = options.strings ? PayslipStrings(calc) : PayslipTable(calc);
    std::fputs(payslip.c_str(), stdout);
  }
  PrintMessage(calc);
  std::printf("Return code: %d\n", code);
  std::fflush(stdout);
  // Read once, and used either as a warning beside a computed payslip or as the failure's text.
  const std::string error = OneLine(calc.GetMessageErreur());
  if (code >= 0) {
    if (!error.empty()) std::fprintf(stderr, "remuvax calc: warning: %s\n", error.c_str());
    if (!options.test_agent) WarnTestOff(calc, options);
    // The first failure report among the payslip's messages; any report turns an otherwise good
    // run into status 6, stored or not as --update said.
    const std::string report = OneLine(calc.PremierSignalement());
    if (report.empty()) return kExitOk;
    std::fprintf(stderr, "remuvax calc: payslip computed with errors (%s): %s\n",
                 options.update ? "stored" : "not stored", report.c_str());
    return kExitWithErrors;
  }
  // options.connexion[0] exists: Fields() refuses a connection without a base name.
  std::string meaning = ExplainCode(code,
                                    {options.connexion[0], *options.situation, *options.period,
                                     options.update, calc.SituationLue()},
                                    error);
  // A connection that could not be opened: where it was tried, what to check, and whether the
  // database is only out of reach for now.
  const BaseDonnees* base = calc.Base();
  // The advice needs the BaseDonnees that failed; without a base object the code's meaning is
  // printed alone.
  const bool connection = code == kCodeErreurConnexion && base != nullptr;
  if (const std::string advice = connection ? ConnectionAdvice(*base) : ""; !advice.empty()) {
    meaning += "; " + advice;
  }
  // A store that waited in vain: nothing was written, and the same command may pass later.
  const bool later = options.update && calc.EchecAttente();
  // Asked only with --update, where the help promises status 4 for a write that waited in vain.
  if (later) meaning += "; " + std::string(kTryLater);
  std::fprintf(stderr, "remuvax calc: %s (code %d)%s%s%s%s\n", FailureOutcome(code, error).c_str(),
               code, error.empty() ? "" : ": ", error.c_str(), meaning.empty() ? "" : " -- ",
               meaning.c_str());
  // Status 4 for a store that waited in vain or for a connection whose failure cause EchecPassager
  // accepts; every other negative code gives 1.
  return later || (connection && EchecPassager(base->CauseEchecConnexion())) ? kExitOutOfReach
                                                                             : kExitFailed;
}

}  // namespace

std::string PayslipTable(const Calc& calc) {
  using Row = std::vector<std::string>;
  // The heading is a row like the others, so each column is at least as wide as its heading.
  std::vector<Row> rows = {{"Line", "Item", "Label", "Base", "Rate", "Employee", "Employer"}};
  int16_t count = 0;
  // Lines are numbered from 1 to count; a count left at 0 gives the heading and "(no line)".
  calc.GetNbLignesBulletin(count);
  for (int16_t i = 1; i <= count; ++i) {
    Variant item;
    std::string label, article, function;
    double base = 0, rate = 0, employee = 0, employer = 0, employer_base = 0, employer_rate = 0;
    calc.GetLigneBulletin_V(i, item, label, base, rate, employee, employer, employer_base,
                            employer_rate, article, function);
    // A line with an employer part only carries its rate as the employer's.
    rows.push_back({std::to_string(i), OneCell(item.ToInvariantText()), OneCell(label),
                    Amount(base), Rate(rate != 0 ? rate : employer_rate), Amount(employee),
                    Amount(employer)});
  }
  // One alignment per heading column: Line and the four numbers to the right, Item and Label to
  // the left.
  constexpr bool kRight[] = {true, false, false, true, true, true, true};
  std::vector<size_t> widths(rows[0].size(), 0);
  for (const Row& row : rows) {
    for (size_t c = 0; c < row.size(); ++c) widths[c] = std::max(widths[c], CharLength(row[c]));
  }
  std::string table;
  for (const Row& row : rows) {
    std::string line;
    for (size_t c = 0; c < row.size(); ++c) {
      if (c > 0) line += "  ";
      line += Pad(row[c], widths[c], kRight[c]);
    }
    // Trailing blanks are dropped: a row whose Employer cell is empty would otherwise end with
    // that column's padding.
    table += TrimRightSpaces(line) + "\n";
  }
  if (count == 0) table += "(no line)\n";
  return table;
}

std::string PayslipStrings(Calc& calc) {
  int32_t situation = 0;
  std::string lines, totals, extra;
  // situation is filled by GetBulletin but not printed.
  calc.GetBulletin(situation, lines, totals, extra);
  return "sLignesBulletin:\n" + Visible(lines) + "sCumulsAgent:\n" + Visible(totals) +
         "\nsAgents2:\n" + Visible(extra) + "\n";
}

// Only parsing raises UsageError here; anything RunCalc throws, a VbError or any std::exception,
// is printed on one line and gives status 1.
int CalcCommand(int argc, char** argv) {
  CalcOptions options;
  try {
    options = ParseCalcOptions(Arguments(argc, argv));
  } catch (const UsageError& e) {
    std::fprintf(stderr, "remuvax calc: %s (see remuvax calc --help)\n", e.what());
    return kExitUsage;
  }
  if (options.help) {
    std::fputs(kCalcUsageHead, stdout);
    std::fputs(kConnectionHelp, stdout);
    std::fputs(kCalcUsageOptions, stdout);
    return kExitOk;
  }
  try {
    return RunCalc(options);
  } catch (const VbError& e) {
    // stdout is flushed first so the lines already printed stay ahead of the error.
    std::fflush(stdout);
    std::fprintf(stderr, "remuvax calc: error %d: %s\n", e.number(),
                 OneLine(e.description()).c_str());
  } catch (const std::exception& e) {
    std::fflush(stdout);
    std::fprintf(stderr, "remuvax calc: %s\n", OneLine(e.what()).c_str());
  }
  return kExitFailed;
}

}  // namespace remuvax::tools
