// Lower pass: the take-back of benefits in kind and the entered variables left for this pass.
#include "passes/passe_bas.h"

namespace remuvax {

void PasseBas::RepriseAvantages() {}

}  // namespace remuvax
