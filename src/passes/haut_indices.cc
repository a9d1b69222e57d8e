// Upper pass, index lines: the NBI line and its back-pay records, the differential index, item 600.
#include "passes/passe_haut.h"

namespace remuvax {

void PasseHaut::EtapeK() {}

void PasseHaut::EtapeM() {}

void PasseHaut::EtapeN() {}

}  // namespace remuvax
