// remuvax: the command-line host of the payroll engine.
#include <cstdio>
#include <cstring>

#include "remuvax_version.h"

int main(int argc, char** argv) {
  if (argc >= 2 && std::strcmp(argv[1], "version") == 0) {
    std::printf("%s %d.%d.%d\n", REMUVAX_PRODUCT_NAME, REMUVAX_VERSION_MAJOR, REMUVAX_VERSION_MINOR,
                REMUVAX_VERSION_REVISION);
    return 0;
  }
  std::fprintf(stderr, "usage: remuvax version\n");
  return 2;
}
