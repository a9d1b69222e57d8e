// Upper pass, base salary: hours and absences, fixed and index salary, working-time share.
#include "passes/passe_haut.h"

namespace remuvax {

void PasseHaut::EtapeA() {}

void PasseHaut::EtapeB() {}

void PasseHaut::EtapeC() {}

void PasseHaut::EtapeD() {}

void PasseHaut::EtapeE() {}

void PasseHaut::EtapeF() {}

}  // namespace remuvax
