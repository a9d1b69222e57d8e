// Lower pass: the family supplement take-back, items 151 to 157, and the loan and advance
// deductions with the taxable-allowances cell.
#include "passes/passe_bas.h"

namespace remuvax {

void PasseBas::RepriseSFT() {}

void PasseBas::Rubriques151A157() {}

void PasseBas::PretsEtAvances() {}

}  // namespace remuvax
