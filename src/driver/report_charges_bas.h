// Values the contributions pass leaves for the lower pass (the mReportCharges amounts and the
// bases a lower-pass group prices on). Each field's comment names the contributions group that sets
// it and the lower-pass group that reads it.
#ifndef REMUVAX_DRIVER_REPORT_CHARGES_BAS_H_
#define REMUVAX_DRIVER_REPORT_CHARGES_BAS_H_

namespace remuvax {

struct ReportChargesBas {};

}  // namespace remuvax

#endif  // REMUVAX_DRIVER_REPORT_CHARGES_BAS_H_
