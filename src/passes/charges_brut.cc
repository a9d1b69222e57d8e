// Contributions pass: entered absence deductions, gross difference, items 985 and 79, the CSG compensation allowance and the gross salary line.
#include "passes/passe_charges.h"

namespace remuvax {

void PasseCharges::DeductionsAbsences149() {}

void PasseCharges::EcartBrut() {}

void PasseCharges::Rubrique985() {}

void PasseCharges::IndemniteCompensatriceCSG() {}

void PasseCharges::Rubrique79() {}

void PasseCharges::SalaireBrut() {}

}  // namespace remuvax
