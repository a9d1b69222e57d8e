// Values the upper pass leaves for the contributions pass (amounts of its steps that the gross,
// the bases or a contribution group reads). Each field's comment names the upper-pass step that sets
// it and the contributions group that reads it; the resets clear them with the passes' state.
#ifndef REMUVAX_DRIVER_REPORT_HAUT_CHARGES_H_
#define REMUVAX_DRIVER_REPORT_HAUT_CHARGES_H_

namespace remuvax {

struct ReportHautCharges {};

}  // namespace remuvax

#endif  // REMUVAX_DRIVER_REPORT_HAUT_CHARGES_H_
