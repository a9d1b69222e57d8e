// Upper pass: the employee's standing pay elements, in two walks.
#include "passes/passe_haut.h"

namespace remuvax {

void PasseHaut::EtapeT() {}

}  // namespace remuvax
