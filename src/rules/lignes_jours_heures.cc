// The companion day or hour line of a written item (pay item 3619).
#include "driver/calc.h"

namespace remuvax {

// The day and hour counts this line prices on are not prepared yet by any step, so there is never
// a companion line to write.
Currency Calc::EcritLigneJoursHeures() { return Currency(); }

}  // namespace remuvax
