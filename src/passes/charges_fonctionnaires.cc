// Contributions pass: employer lines and the civil-servant pension contributions.
#include "passes/passe_charges.h"

namespace remuvax {

void PasseCharges::LignesPatronalesFonctionnaires() {}

void PasseCharges::RAFPNonPlafonnee() {}

}  // namespace remuvax
