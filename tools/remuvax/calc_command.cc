#include "calc_command.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <iterator>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "code_meanings.h"
#include "connexion_check.h"
#include "driver/calc.h"
#include "driver/texte_connexion.h"
#include "runtime/text.h"
#include "runtime/utils_string.h"
#include "runtime/variant.h"
#include "runtime/vb_error.h"

namespace remuvax::tools {
namespace {

constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

constexpr char kCalcUsage[] =
    "usage: remuvax calc --situation ID --period ID [connection] [options]\n"
    "\n"
    "Computes the payslip of one situation for one pay period and prints its lines, its messages\n"
    "and the engine's return code. Exits with 1 when the code is negative.\n"
    "\n"
    "connection (the options override the fields of --connexion):\n"
    "  --connexion TEXT   base¤user¤password¤driver[¤host¤port]: the fields of the connection\n"
    "                     text, separated by \"¤\" (U+00A4)\n"
    "  --sqlite FILE      the SQLite database FILE (--base FILE --driver sqlite)\n"
    "  --base NAME        database name (for SQLite, the database file)\n"
    "  --user NAME        database user (default rarazo)\n"
    "  --password TEXT    database password (default rarazo)\n"
    "  --driver NAME      sqlite, mysql, oracle or sqlbase, in any case: required (here or in\n"
    "                     --connexion), there is no default; another keyword is refused\n"
    "  --host NAME        server host, mysql only (default localhost)\n"
    "  --port NUMBER      server port, mysql only (default 3306)\n"
    "\n"
    "options:\n"
    "  --situation ID     the employee situation\n"
    "  --period ID        the pay period\n"
    "  --update           write the payslip to the database (default: compute only)\n"
    "  --trace LEVEL      trace level of the log file (0 to 3)\n"
    "  --no-test-agent    compute even an employee the situation test refuses\n"
    "  --strings          print the payslip as the delimited texts of GetBulletin, the end of a\n"
    "                     field shown as \"|\" and the end of a line record as a new line\n"
    "  --help             print this help\n";

constexpr char kFinChamp = '\x01';
constexpr char kFinLigne = '\x02';

class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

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

// Sets field `index` of the connection text; the fields before it that are missing take the
// engine's defaults, so that setting one field changes nothing else. The driver keyword has none:
// left empty, it is refused.
void SetField(std::vector<std::string>& fields, size_t index, const std::string& value) {
  static const char* const kDefaults[] = {"", "rarazo", "rarazo", "", "localhost", "3306"};
  while (fields.size() <= index) fields.push_back(kDefaults[fields.size()]);
  fields[index] = value;
}

template <typename Int>
Int ParseWhole(const std::string& option, const std::string& value) {
  Int result{};
  const char* end = value.data() + value.size();
  auto [ptr, ec] = std::from_chars(value.data(), end, result);
  if (value.empty() || ec != std::errc() || ptr != end) {
    const long long low = std::numeric_limits<Int>::min();
    const long long high = std::numeric_limits<Int>::max();
    throw UsageError(option + " expects a whole number from " + std::to_string(low) + " to " +
                     std::to_string(high) + ", not '" + value + "'");
  }
  return result;
}

// The field of the connection text an option sets.
std::optional<size_t> FieldOfOption(const std::string& name) {
  static const char* const kFieldOptions[] = {"--base",   "--user", "--password",
                                              "--driver", "--host", "--port"};
  for (size_t field = 0; field < std::size(kFieldOptions); ++field) {
    if (name == kFieldOptions[field]) return field;
  }
  return std::nullopt;
}

CalcOptions ParseCalcOptions(const std::vector<std::string>& args) {
  CalcOptions options;
  std::vector<std::pair<size_t, std::string>> fields;  // applied after --connexion, in order
  for (size_t i = 0; i < args.size(); ++i) {
    std::string name = args[i];
    std::optional<std::string> inline_value;
    if (size_t eq = name.find('='); name.rfind("--", 0) == 0 && eq != std::string::npos) {
      inline_value = name.substr(eq + 1);
      name = name.substr(0, eq);
    }
    auto value = [&]() -> std::string {
      if (inline_value) return *inline_value;
      if (i + 1 >= args.size()) throw UsageError(name + " expects a value");
      return args[++i];
    };
    auto flag = [&]() {
      if (inline_value) throw UsageError(name + " takes no value");
      return true;
    };
    if (std::optional<size_t> field = FieldOfOption(name)) {
      fields.emplace_back(*field, value());
    } else if (name == "--sqlite") {
      fields.emplace_back(0, value());
      fields.emplace_back(3, "sqlite");
    } else if (name == "--connexion") {
      options.connexion = DecoupeConnexion(value());
    } else if (name == "--situation") {
      options.situation = ParseWhole<int32_t>(name, value());
    } else if (name == "--period") {
      options.period = ParseWhole<int16_t>(name, value());
    } else if (name == "--trace") {
      options.trace = ParseWhole<int16_t>(name, value());
    } else if (name == "--update") {
      options.update = flag();
    } else if (name == "--no-test-agent") {
      options.test_agent = !flag();
    } else if (name == "--strings") {
      options.strings = flag();
    } else if (name == "--help" || name == "-h") {
      options.help = flag();
    } else {
      throw UsageError("unknown option '" + args[i] + "'");
    }
  }
  for (const auto& [index, field] : fields) SetField(options.connexion, index, field);
  if (options.help) return options;
  if (options.connexion.empty() || options.connexion[0].empty()) {
    throw UsageError("no database: give --base or --connexion");
  }
  if (std::string problem = DriverKeywordProblem(options.connexion); !problem.empty()) {
    throw UsageError(problem);
  }
  if (!options.situation) throw UsageError("--situation is required");
  if (!options.period) throw UsageError("--period is required");
  return options;
}

// The engine's texts may end or be cut by CR LF; a report line keeps them on one line.
std::string OneLine(const std::string& text) {
  std::string line;
  for (char c : text) {
    if (c == '\r' || c == '\n') {
      if (!line.empty() && line.back() != ' ') line += ' ';
    } else {
      line += c;
    }
  }
  return TrimSpaces(line);
}

std::string Amount(double value) {
  return value == 0 ? "" : FormatPoint(value, "0.00");
}
std::string Rate(double value) {
  return value == 0 ? "" : FormatPoint(value, "0.000");
}

std::string Pad(const std::string& text, size_t width, bool right) {
  size_t length = CharLength(text);
  std::string blanks(width > length ? width - length : 0, ' ');
  return right ? blanks + text : text + blanks;
}

// Field ends become "|", line-record ends new lines.
std::string Visible(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == kFinChamp) {
      out += '|';
    } else if (c == kFinLigne) {
      out += '\n';
    } else {
      out += c;
    }
  }
  return out;
}

void PrintMessages(const Calc& calc) {
  std::string message;
  calc.GetLigneMessage(1, message);
  if (!message.empty()) std::printf("Message: %s\n", OneLine(message).c_str());
  std::string error = OneLine(calc.GetMessageErreur());
  if (!error.empty()) std::printf("Error: %s\n", error.c_str());
}

int RunCalc(const CalcOptions& options) {
  Calc calc;
  if (options.trace) calc.SetNiveauTrace(*options.trace);
  calc.SetBaseDonnes(AssembleConnexion(options.connexion));
  calc.SetPeriod(*options.period);
  calc.SetSitu(*options.situation);
  if (!options.test_agent) calc.SetTestAgent(false);
  std::printf("Situation %d, period %d, %s\n", *options.situation, *options.period,
              options.update ? "with update" : "preview (no update)");
  std::fflush(stdout);
  const int16_t code = calc.Calcul(options.update);
  if (code >= 0) {
    const std::string payslip = options.strings ? PayslipStrings(calc) : PayslipTable(calc);
    std::fputs(payslip.c_str(), stdout);
  }
  PrintMessages(calc);
  std::printf("Return code: %d\n", code);
  std::fflush(stdout);
  if (code >= 0) return kExitOk;
  std::string error = OneLine(calc.GetMessageErreur());
  const std::string meaning =
      ExplainCode(code, {options.connexion[0], *options.situation, *options.period});
  std::fprintf(stderr, "remuvax calc: payslip not computed (code %d)%s%s%s%s\n", code,
               error.empty() ? "" : ": ", error.c_str(), meaning.empty() ? "" : " -- ",
               meaning.c_str());
  return kExitFailed;
}

}  // namespace

std::string PayslipTable(const Calc& calc) {
  using Row = std::vector<std::string>;
  std::vector<Row> rows = {{"Line", "Item", "Label", "Base", "Rate", "Employee", "Employer"}};
  int16_t count = 0;
  calc.GetNbLignesBulletin(count);
  for (int16_t i = 1; i <= count; ++i) {
    Variant item;
    std::string label, article, function;
    double base = 0, rate = 0, employee = 0, employer = 0, employer_base = 0, employer_rate = 0;
    calc.GetLigneBulletin_V(i, item, label, base, rate, employee, employer, employer_base,
                            employer_rate, article, function);
    // A line with an employer part only carries its rate as the employer's.
    rows.push_back({std::to_string(i), item.ToInvariantText(), label, Amount(base),
                    Rate(rate != 0 ? rate : employer_rate), Amount(employee), Amount(employer)});
  }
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
    table += TrimRightSpaces(line) + "\n";
  }
  if (count == 0) table += "(no line)\n";
  return table;
}

std::string PayslipStrings(Calc& calc) {
  int32_t situation = 0;
  std::string lines, totals, extra;
  calc.GetBulletin(situation, lines, totals, extra);
  return "sLignesBulletin:\n" + Visible(lines) + "sCumulsAgent:\n" + Visible(totals) +
         "\nsAgents2:\n" + Visible(extra) + "\n";
}

int CalcCommand(int argc, char** argv) {
  const std::vector<std::string> args(argv, argv + argc);
  CalcOptions options;
  try {
    options = ParseCalcOptions(args);
  } catch (const UsageError& e) {
    std::fprintf(stderr, "remuvax calc: %s (see remuvax calc --help)\n", e.what());
    return kExitUsage;
  }
  if (options.help) {
    std::fputs(kCalcUsage, stdout);
    return kExitOk;
  }
  try {
    return RunCalc(options);
  } catch (const VbError& e) {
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
