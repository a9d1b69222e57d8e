// remuvax: the command-line host of the payroll engine.
#include <cstdio>
#include <string_view>

#include "batch_command.h"
#include "remuvax_version.h"
#include "runtime/log.h"

namespace {

constexpr char kUsage[] =
    "usage: remuvax <command>\n"
    "\n"
    "commands:\n"
    "  version     print the engine's version and the log file it writes to\n"
    "  batch       run the oldest due batch of payslips, or one batch (remuvax batch --help)\n"
    "  --help      print this help\n"
    "\n"
    "environment:\n"
    "  REMUVAX_ROOT  folder standing for the drive root of configuration paths (default /)\n"
    "  TEMP, TMPDIR  folder of the log file Qir_Remuvax.log (default /tmp)\n";

int Version() {
  remuvax::InitLog("");
  std::printf("%s %d.%d.%d\n", REMUVAX_PRODUCT_NAME, REMUVAX_VERSION_MAJOR, REMUVAX_VERSION_MINOR,
              REMUVAX_VERSION_REVISION);
  std::printf("Fichier log : %s\n", remuvax::NomFichierLog().c_str());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string_view command = argc >= 2 ? argv[1] : "";
  if (command == "version") return Version();
  if (command == "batch") return remuvax::tools::BatchCommand(argc - 2, argv + 2);
  if (command == "--help" || command == "-h" || command == "help") {
    std::fputs(kUsage, stdout);
    return 0;
  }
  std::fputs(kUsage, stderr);
  return 2;
}
