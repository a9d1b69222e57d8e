// Contributions pass: the CSG compensation allowance, written between item 985 and item 79 so that
// item 79 and the gross salary count it.
#include "passes/charges/passe_charges.h"

namespace remuvax {

void PasseCharges::IndemniteCompensatriceCSG() { c_.CalculICCSG(); }

}  // namespace remuvax
