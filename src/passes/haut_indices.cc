// Upper pass, index lines: previous index, NBI and base-salary regularisations, differential index.
#include "passes/passe_haut.h"

namespace remuvax {

void PasseHaut::EtapeG() {}

void PasseHaut::EtapeH() {}

void PasseHaut::EtapeI() {}

void PasseHaut::EtapeK() {}

void PasseHaut::EtapeM() {}

void PasseHaut::EtapeN() {}

}  // namespace remuvax
