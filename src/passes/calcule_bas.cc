// The lower payslip pass: deductions and net pay. It writes no line yet.
#include "driver/calc.h"

namespace remuvax {

int16_t Calc::Calcule_Bas() { return 0; }

}  // namespace remuvax
