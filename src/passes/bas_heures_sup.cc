// Lower pass: overtime contribution reductions and the degressive employer exemption.
#include "passes/passe_bas.h"

namespace remuvax {

void PasseBas::ReductionHeuresSup() {}

void PasseBas::PatronaleHeuresSup() {}

void PasseBas::ExonerationDegressive() {}

}  // namespace remuvax
