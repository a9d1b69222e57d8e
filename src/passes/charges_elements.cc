// Contributions pass: entered variables and standing elements of position C, values for the lower
// pass.
#include "passes/passe_charges.h"

namespace remuvax {

void PasseCharges::VariablesPositionC() {}

void PasseCharges::ElementsPositionC() {}

void PasseCharges::ReportsVersBas() {}

void PasseCharges::CompacteVariables() {
  c_.CompacteVariables();
}

void PasseCharges::CompleteLigneCotisation() {}

}  // namespace remuvax
