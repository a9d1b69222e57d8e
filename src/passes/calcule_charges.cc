// The contributions pass. It writes no line yet.
#include "driver/calc.h"

namespace remuvax {

int16_t Calc::Calcule_Charges() { return 0; }

}  // namespace remuvax
