// Upper pass: the entered variables of the period.
#include "passes/passe_haut.h"

namespace remuvax {

void PasseHaut::EtapeS() {}

}  // namespace remuvax
