// Values the contributions pass leaves for the lower pass (the mReportCharges amounts and the
// bases a lower-pass group prices on). Each field's comment names the contributions group that sets
// it and the lower-pass group that reads it.
#ifndef REMUVAX_DRIVER_REPORT_CHARGES_BAS_H_
#define REMUVAX_DRIVER_REPORT_CHARGES_BAS_H_

#include "runtime/currency.h"

namespace remuvax {

struct ReportChargesBas {
  // Employee plus employer rates of the contribution items that carry an amount, by family (8:
  // the social-security, family and work-accident items; 18: the capped social-security and FNAL
  // items): added by Stocke_T4Charges as the contributions pass prices each item; read by the
  // lower pass.
  Currency mReportCharges8;
  Currency mReportCharges18;
};

}  // namespace remuvax

#endif  // REMUVAX_DRIVER_REPORT_CHARGES_BAS_H_
