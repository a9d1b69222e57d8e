// Contributions pass: employer lines and the civil-servant pension contributions.
#include "passes/passe_charges.h"

namespace remuvax {

void PasseCharges::LignesPatronalesFonctionnaires() {}

void PasseCharges::RAFPNonPlafonnee() {}

void PasseCharges::PensionsFonctionnaires() {}

}  // namespace remuvax
