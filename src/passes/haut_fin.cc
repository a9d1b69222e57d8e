// Upper pass, final steps: part-time supplement, miscellaneous items, gross difference, daily allowances.
#include "passes/passe_haut.h"

namespace remuvax {

void PasseHaut::EtapesFinales() {}

}  // namespace remuvax
