// Contributions pass: entered values routed to working fields, and the standing elements of the pass.
#include "passes/passe_charges.h"

namespace remuvax {

void PasseCharges::RoutageSaisies() {}

}  // namespace remuvax
