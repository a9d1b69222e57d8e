// Upper pass, hours: standing monthly hours, hours entries, overtime and their contribution line.
#include "passes/passe_haut.h"

namespace remuvax {

void PasseHaut::EtapeO() {}

void PasseHaut::EtapeP() {}

void PasseHaut::EtapeQ() {}

void PasseHaut::EtapeQ3() {}

}  // namespace remuvax
