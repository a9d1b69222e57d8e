// Upper pass: family supplement and residence allowance lines.
#include "passes/passe_haut.h"

namespace remuvax {

void PasseHaut::EtapeJ() {}

}  // namespace remuvax
