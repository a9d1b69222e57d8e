// Lower pass: total deductions, standing elements of the lower position, take-backs, loans and advances.
#include "passes/passe_bas.h"

namespace remuvax {

void PasseBas::TotalRetenues() {}

void PasseBas::Rubrique149() {}

void PasseBas::ElementsPositionBas() {}

void PasseBas::RepriseSFT() {}

void PasseBas::Rubriques151A157() {}

void PasseBas::RepriseAvantages() {}

void PasseBas::PretsEtAvances() {}

}  // namespace remuvax
