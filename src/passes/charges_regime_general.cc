// Contributions pass: general-scheme contributions, low-pay reduction and complementary pension.
#include "passes/passe_charges.h"

namespace remuvax {

void PasseCharges::RegimeGeneral() {}

}  // namespace remuvax
