// Upper pass, regularisations: previous-index lines, NBI and base-salary regularisations, and the
// option-dependent index-salary lines.
#include "passes/passe_haut.h"

namespace remuvax {

void PasseHaut::EtapeG() {}

void PasseHaut::EtapeH() {}

void PasseHaut::EtapeI() {}

}  // namespace remuvax
