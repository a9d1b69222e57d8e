// Lower pass: the lines that explain the taxable base and the tax figures after the net pay, and
// the pass's closing lines.
#include "passes/passe_bas.h"

namespace remuvax {

void PasseBas::LignesApresNet() {}

void PasseBas::LignesCloture() {}

}  // namespace remuvax
