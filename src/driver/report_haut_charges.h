// Values the upper pass leaves for the contributions pass (amounts of its steps that the gross,
// the bases or a contribution group reads). Each field's comment names the upper-pass step that sets
// it and the contributions group that reads it; the resets clear them with the passes' state.
#ifndef REMUVAX_DRIVER_REPORT_HAUT_CHARGES_H_
#define REMUVAX_DRIVER_REPORT_HAUT_CHARGES_H_

#include "runtime/currency.h"

namespace remuvax {

struct ReportHautCharges {
  // Monthly hours the weekly hours of items 1209 and 1210 are shared on: set by the upper pass's
  // pre-calculation (the hours left after an absence line); read by CalcHS_Hebdo, which takes cell
  // 14 (hours of the month) when it is 0.
  Currency mHeuresMoisHS;
};

}  // namespace remuvax

#endif  // REMUVAX_DRIVER_REPORT_HAUT_CHARGES_H_
