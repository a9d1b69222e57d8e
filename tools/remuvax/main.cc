// remuvax: the command-line host of the payroll engine.
#include <cstdio>
#include <string_view>

#include "batch_command.h"
#include "calc_command.h"
#include "remuvax_version.h"
#include "runtime/log.h"
#include "schema_command.h"

namespace {

// Printed to stdout when help is asked for, and to stderr with status 2 when no command is given
// at all.
constexpr char kUsage[] =
    "usage: remuvax <command> [options]\n"
    "\n"
    "commands:\n"
    "  calc        compute one payslip and print it (remuvax calc --help)\n"
    "  batch       run the oldest due batch of payslips, or one batch (remuvax batch --help)\n"
    "  schema      print the SQL script that creates the tables (remuvax schema --help)\n"
    "  version     print the engine's version and the log file it writes to (also --version)\n"
    "  --help      print this help\n"
    "\n"
    "environment:\n"
    "  REMUVAX_ROOT  folder standing for the drive root of configuration paths (default /)\n"
    "  TEMP, TMPDIR  folder of the log file Qir_Remuvax.log (default /tmp)\n"
    "  REMUVAX_PASSWORD  the database password, when no option gives one\n";

constexpr char kVersionUsage[] =
    "usage: remuvax version\n"
    "\n"
    "Prints the engine's version and the path of the log file it writes to.\n";

// Serves both for the word after "remuvax" and for the only argument of "remuvax version", so
// "help" is accepted as a bare word in both places.
bool IsHelp(std::string_view arg) { return arg == "--help" || arg == "-h" || arg == "help"; }

// Gets only the arguments after the command word, so argc 0 means "remuvax version" alone. Exit
// status: 0 for the version or its help, 2 for anything else, e.g. "remuvax version -x".
int Version(int argc, char** argv) {
  if (argc > 0) {
    if (argc == 1 && IsHelp(argv[0])) {
      std::fputs(kVersionUsage, stdout);
      return 0;
    }
    std::fprintf(stderr, "remuvax version: unknown option '%s' (see remuvax version --help)\n",
                 argv[0]);
    return 2;
  }
  // Names the log file without writing to it: asking for the version is no run of the engine.
  std::printf("%s %d.%d.%d\n", REMUVAX_PRODUCT_NAME, REMUVAX_VERSION_MAJOR, REMUVAX_VERSION_MINOR,
              REMUVAX_VERSION_REVISION);
  std::printf("Fichier log : %s\n", remuvax::CheminLogParDefaut().c_str());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // With no command word, the empty view matches no command and reaches the usage on stderr below.
  const std::string_view command = argc >= 2 ? argv[1] : "";
  // A match needs argc >= 2, so argc - 2 is never negative. Each command sees only its own
  // arguments.
  if (command == "version" || command == "--version") return Version(argc - 2, argv + 2);
  if (command == "calc") return remuvax::tools::CalcCommand(argc - 2, argv + 2);
  if (command == "batch") return remuvax::tools::BatchCommand(argc - 2, argv + 2);
  if (command == "schema") return remuvax::tools::SchemaCommand(argc - 2, argv + 2);
  if (IsHelp(command)) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  // A word that is not a command is named, with status 2, rather than answered with the whole
  // usage.
  if (!command.empty()) {
    std::fprintf(stderr, "remuvax: unknown command '%s' (see remuvax --help)\n", argv[1]);
    return 2;
  }
  std::fputs(kUsage, stderr);
  return 2;
}
