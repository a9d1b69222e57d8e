// Lower pass: employer base, work-accident and summary lines.
#include "passes/passe_bas.h"

namespace remuvax {

void PasseBas::LignesPatronalesRecap() {}

}  // namespace remuvax
