// Contributions pass: the CSG base and items 400 and 401.
#include "passes/passe_charges.h"

namespace remuvax {

void PasseCharges::BaseCSG() {}

}  // namespace remuvax
