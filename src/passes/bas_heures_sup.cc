// Lower pass: overtime reductions and exemptions.
#include "passes/passe_bas.h"

namespace remuvax {

void PasseBas::ReductionHeuresSup() {}

void PasseBas::PatronaleHeuresSup() {}

void PasseBas::ExonerationDegressive() {}

void PasseBas::ExonerationsHeuresSup() {}

}  // namespace remuvax
