// remuvax: the command-line host of the payroll engine.
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "commands.h"
#include "remuvax_version.h"
#include "runtime/log.h"

namespace {

constexpr char kUsage[] =
    "usage: remuvax <command> [options]\n"
    "\n"
    "commands:\n"
    "  calc        compute one payslip and print it (remuvax calc --help)\n"
    "  version     print the engine's version and the log file it writes to\n"
    "  --help      print this help\n"
    "\n"
    "environment:\n"
    "  REMUVAX_ROOT  folder standing for the drive root of configuration paths (default /)\n"
    "  TEMP, TMPDIR  folder of the log file Qir_Remuvax.log (default /tmp)\n";

constexpr char kVersionUsage[] =
    "usage: remuvax version\n"
    "\n"
    "Prints the engine's version and the path of the log file it writes to.\n";

bool IsHelp(std::string_view arg) {
  return arg == "--help" || arg == "-h" || arg == "help";
}

int Version(const std::vector<std::string>& args) {
  if (!args.empty()) {
    if (args.size() == 1 && IsHelp(args[0])) {
      std::fputs(kVersionUsage, stdout);
      return remuvax::cli::kExitOk;
    }
    std::fprintf(stderr, "remuvax version: unknown option '%s' (see remuvax version --help)\n",
                 args[0].c_str());
    return remuvax::cli::kExitUsage;
  }
  remuvax::InitLog("");
  std::printf("%s %d.%d.%d\n", REMUVAX_PRODUCT_NAME, REMUVAX_VERSION_MAJOR, REMUVAX_VERSION_MINOR,
              REMUVAX_VERSION_REVISION);
  std::printf("Fichier log : %s\n", remuvax::NomFichierLog().c_str());
  return remuvax::cli::kExitOk;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string_view command = argc >= 2 ? argv[1] : "";
  const std::vector<std::string> args(argv + (argc >= 2 ? 2 : argc), argv + argc);
  if (command == "calc") return remuvax::cli::CalcCommand(args);
  if (command == "version") return Version(args);
  if (IsHelp(command)) {
    std::fputs(kUsage, stdout);
    return remuvax::cli::kExitOk;
  }
  if (!command.empty()) {
    std::fprintf(stderr, "remuvax: unknown command '%s' (see remuvax --help)\n", argv[1]);
    return remuvax::cli::kExitUsage;
  }
  std::fputs(kUsage, stderr);
  return remuvax::cli::kExitUsage;
}
