// Contributions pass: housing fund, transport and work-accident employer contributions.
#include "passes/passe_charges.h"

namespace remuvax {

void PasseCharges::FondsLogement() {}

void PasseCharges::TransportAdditionnel() {}

void PasseCharges::TransportEtAccidentsTravail() {}

}  // namespace remuvax
