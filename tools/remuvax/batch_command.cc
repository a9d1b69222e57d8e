#include "batch_command.h"

#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <optional>
#include <string>
#include <string_view>

#include "connexion_check.h"
#include "driver/batch.h"
#include "driver/calc.h"
#include "driver/texte_connexion.h"
#include "runtime/text.h"

namespace remuvax::tools {
namespace {

constexpr char kBatchUsage[] =
    "usage: remuvax batch (--sqlite FILE | --connexion TEXT) [--id N [--resume]] [--trace LEVEL]\n"
    "\n"
    "Runs the oldest waiting batch whose start date and hour have come, or batch N with --id,\n"
    "computing and storing the payslip of every situation of the batch.\n"
    "\n"
    "  --sqlite FILE      the SQLite database FILE\n"
    "  --connexion TEXT   the engine's connection text: base, user, password, driver (sqlite,\n"
    "                     mysql, oracle or sqlbase, in any case: required, another keyword is\n"
    "                     refused), then host and port for mysql, separated by \"\xC2\xA4\"\n"
    "  --id N             run batch N, whatever its date\n"
    "  --resume           with --id: resume batch N, left running by a runner that died, "
    "computing\n"
    "                     only the situations it did not record; refused while a live runner\n"
    "                     holds the batch\n"
    "  --trace LEVEL      trace level of the log (0 to 3)\n"
    "\n"
    "exit status: 0 finished (or no batch due), 1 the batch failed, 2 wrong arguments, 3 "
    "cancelled\n";

constexpr int kBarWidth = 30;

struct Options {
  std::string connexion;  // the engine's connection text
  std::optional<int32_t> id;
  std::optional<int16_t> trace;
  bool resume = false;
  bool help = false;
};

// A whole number from `low` to `high`, decimal digits with an optional sign and nothing else.
std::optional<int32_t> ParseWhole(std::string_view text, int32_t low, int32_t high) {
  if (text.empty() || text.size() > 11) return std::nullopt;
  char* end = nullptr;
  const std::string s(text);
  errno = 0;
  const long long value = std::strtoll(s.c_str(), &end, 10);
  if (errno != 0 || *end != '\0' || std::isspace(static_cast<unsigned char>(s[0])) != 0 ||
      value < low || value > high) {
    return std::nullopt;
  }
  return static_cast<int32_t>(value);
}

// False, after a message on stderr, for arguments it cannot use.
bool ParseOptions(int argc, char** argv, Options& options) {
  for (int i = 0; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      options.help = true;
      return true;
    }
    if (arg == "--resume") {
      options.resume = true;
      continue;
    }
    if (i + 1 >= argc) {
      std::fprintf(stderr, "remuvax batch: unknown or incomplete argument '%s'\n", argv[i]);
      return false;
    }
    const std::string_view value = argv[++i];
    if (arg == "--sqlite") {
      options.connexion = AssembleConnexion({std::string(value), "remuvax", "remuvax", "sqlite"});
    } else if (arg == "--connexion") {
      options.connexion = value;
    } else if (arg == "--id") {
      // Batch ids are 32-bit, in the table as in the engine.
      options.id = ParseWhole(value, 1, INT32_MAX);
      if (!options.id) {
        std::fprintf(stderr, "remuvax batch: --id wants a number from 1 to %d, not '%s'\n",
                     INT32_MAX, argv[i]);
        return false;
      }
    } else if (arg == "--trace") {
      const std::optional<int32_t> n = ParseWhole(value, 0, INT16_MAX);
      if (!n) {
        std::fprintf(stderr, "remuvax batch: --trace wants a number, not '%s'\n", argv[i]);
        return false;
      }
      options.trace = static_cast<int16_t>(*n);
    } else {
      std::fprintf(stderr, "remuvax batch: unknown argument '%s'\n", argv[i - 1]);
      return false;
    }
  }
  if (options.connexion.empty()) {
    std::fputs("remuvax batch: name the database with --sqlite or --connexion\n", stderr);
    return false;
  }
  if (std::string problem = DriverKeywordProblem(DecoupeConnexion(options.connexion));
      !problem.empty()) {
    std::fprintf(stderr, "remuvax batch: %s\n", problem.c_str());
    return false;
  }
  if (options.resume && !options.id) {
    std::fputs("remuvax batch: --resume needs the batch's --id\n", stderr);
    return false;
  }
  return true;
}

// What the run did, counted from the per-situation reports.
struct Tally {
  int64_t done = 0;
  int64_t computed = 0;
  int64_t refused = 0;
  int64_t failed = 0;
};

// A Calc that can tell which batch it ran.
class BatchHost : public Calc {
 public:
  int32_t IdBatch() const { return mBatch ? mBatch->idBatch : 0; }
  std::string NomBatch() const { return mBatch ? mBatch->Nom : ""; }
};

void ShowProgress(bool terminal, const Tally& tally, int16_t pourcent, int32_t situ, int16_t code) {
  if (!terminal) {
    std::printf("%3d %%  situation %d  code %d\n", pourcent, situ, code);
    std::fflush(stdout);
    return;
  }
  const int filled = pourcent * kBarWidth / 100;
  std::string bar(static_cast<size_t>(filled), '#');
  bar.append(static_cast<size_t>(kBarWidth - filled), '-');
  std::printf("\r[%s] %3d %%  %lld done, %lld failed  (situation %d)  ", bar.c_str(), pourcent,
              static_cast<long long>(tally.done), static_cast<long long>(tally.failed), situ);
  std::fflush(stdout);
}

const char* ResultText(int16_t code) {
  switch (code) {
    case kCodeBatchTermine: return "finished";
    case kCodeBatchAnnule: return "cancelled";
    case kCodeBatchErreurLecture: return "the batch could not be read";
    case kCodeBatchErreurDebut: return "the batch could not be started (already started or ended?)";
    case kCodeBatchErreurChargement:
      return "the reference data could not be loaded, or the end status not written";
    case kCodeBatchErreurListe: return "the list of situations could not be read";
    case kCodeBatchErreurReprise:
      return "not resumed";
    case kCodeErreurConnexion: return "no connection to the database";
    case kCodeErreurInitConnexion: return "the connection could not be set up";
    default: return "failed";
  }
}

void PrintSummary(const BatchHost& calc, std::optional<int32_t> requested, int16_t code,
                  const Tally& tally, double seconds) {
  if (code == kCodeBatchTermine && calc.IdBatch() == 0) {
    std::printf("No batch is due.\n");
    return;
  }
  if (calc.IdBatch() > 0) {
    std::printf("Batch %d \"%s\": ", calc.IdBatch(), calc.NomBatch().c_str());
  } else if (requested) {
    std::printf("Batch %d: ", *requested);
  } else {
    std::printf("Batch: ");
  }
  std::printf("%s (%d)\n", ResultText(code), code);
  if (code < 0 && !calc.GetMessageErreur().empty()) {
    // The step's text, then the database's own on the next line.
    std::printf("  %s\n", ReplaceAll(calc.GetMessageErreur(), "\r\n", "\n  ").c_str());
  }
  if (tally.done == 0 && code != kCodeBatchTermine && code != kCodeBatchAnnule) return;
  std::printf("  situations: %lld, computed: %lld, refused by the test: %lld, failed: %lld\n",
              static_cast<long long>(tally.done), static_cast<long long>(tally.computed),
              static_cast<long long>(tally.refused), static_cast<long long>(tally.failed));
  const double per_payslip = tally.done > 0 ? seconds * 1000.0 / static_cast<double>(tally.done) : 0;
  std::printf("  time: %.2f s, %.1f ms per payslip\n", seconds, per_payslip);
  std::printf("  log: %s\n", calc.GetNomFichierLog().c_str());
}

int ExitStatus(int16_t code) {
  if (code == kCodeBatchTermine) return 0;
  if (code == kCodeBatchAnnule) return 3;
  return 1;
}

}  // namespace

int BatchCommand(int argc, char** argv) {
  Options options;
  if (!ParseOptions(argc, argv, options)) {
    std::fputs(kBatchUsage, stderr);
    return 2;
  }
  if (options.help) {
    std::fputs(kBatchUsage, stdout);
    return 0;
  }
  try {
    BatchHost calc;
    calc.SetBaseDonnes(options.connexion);
    if (options.trace) calc.SetNiveauTrace(*options.trace);
    const bool terminal = isatty(STDOUT_FILENO) != 0;
    Tally tally;
    calc.SetProgressCallback([&](int16_t pourcent, int32_t situ, int16_t code) {
      ++tally.done;
      if (code == kCodeRefusTestAgent) {
        ++tally.refused;
      } else if (code == kCodeSucces) {
        ++tally.computed;
      } else {
        ++tally.failed;
      }
      ShowProgress(terminal, tally, pourcent, situ, code);
    });
    const auto start = std::chrono::steady_clock::now();
    const int16_t code = !options.id      ? calc.CalcBatch()
                         : options.resume ? calc.ReprendIdBatch(*options.id)
                                          : calc.CalcIdBatch(*options.id);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (terminal && tally.done > 0) std::printf("\n");
    PrintSummary(calc, options.id, code, tally, seconds);
    return ExitStatus(code);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "remuvax batch: %s\n", e.what());
    return 1;
  }
}

}  // namespace remuvax::tools
