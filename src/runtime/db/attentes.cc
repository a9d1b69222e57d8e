#include "runtime/db/attentes.h"

#ifdef REMUVAX_TEST_SEAMS
#include <algorithm>
#include <atomic>

namespace remuvax {
namespace {

std::atomic<int> plafond{0};

}  // namespace

int Attente(int secondes) {
  const int p = plafond.load();
  return p > 0 && secondes > 0 ? std::min(secondes, p) : secondes;
}

void PlafonneAttentes(int secondes) { plafond = secondes; }

}  // namespace remuvax
#endif
