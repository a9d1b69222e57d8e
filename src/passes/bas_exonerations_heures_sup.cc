// Lower pass: the overtime exemption deductions.
#include "passes/passe_bas.h"

namespace remuvax {

void PasseBas::ExonerationsHeuresSup() {}

}  // namespace remuvax
