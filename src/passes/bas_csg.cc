// Lower pass: the CSG and CRDS lines.
#include "passes/passe_bas.h"

namespace remuvax {

void PasseBas::LignesCSGEtCRDS() {}

}  // namespace remuvax
