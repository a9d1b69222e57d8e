// The upper payslip pass: pay items before the contributions. It writes no line yet.
#include "driver/calc.h"

namespace remuvax {

int16_t Calc::Calcule_Haut() { return 0; }

}  // namespace remuvax
