// Values the contributions pass leaves for the lower pass (the mReportCharges amounts and the
// bases a lower-pass group prices on). Each field's comment names the contributions group that sets
// it and the lower-pass group that reads it.
#ifndef REMUVAX_DRIVER_REPORT_CHARGES_BAS_H_
#define REMUVAX_DRIVER_REPORT_CHARGES_BAS_H_

#include <string>

#include "runtime/currency.h"

namespace remuvax {

struct ReportChargesBas {
  // Employee plus employer rates of the contribution items that carry an amount, by family (8:
  // the social-security, family and work-accident items; 18: the capped social-security and FNAL
  // items): added by Stocke_T4Charges as the contributions pass prices each item, 8 also set by the
  // total-pay line and raised by the family-benefit rate switch, 18 set by the capped-pay line; read
  // by the lower pass.
  Currency mReportCharges8;
  Currency mReportCharges18;
  // Value of index 100 the contributions and lower passes hand to SalaireIndiciaire: set by the
  // contributions pass's opening from mValeurIndice100; read by the index-point items of both
  // passes.
  Currency mIndice100Charges;
  // Social-security ceiling to date (this month's cell 9 plus the year to date): set by the bases
  // group; read by the same group's capped bases and the lower pass's unemployment insurance lines.
  Currency mMtTravailChargesBas3;
  // Index-bonus share taken out of the pension base: set by the element-amounts group (prorated)
  // and rescaled to full time by the bases group; read by the civil-servant pension lines and the
  // lower pass's base selectors. The upper pass leaves it at 0.
  Currency mNBIRetenue;
  // First uncapped and first capped social-security base met among the contribution lines of the
  // entered variables of position "C": set by the contribution-line writer while those variables
  // are priced; read by the lower pass.
  Currency mReportCharges20;
  Currency mReportCharges21;
  // Entered CSG base (entries 1004, 4009): set by the routing group; read by the CSG group. The
  // lower pass clears it at its entry, so that the base already in cell 4 is not charged a second
  // time as item 402, and its intake of the entered CSG items sets it again from an entered item
  // 402; its CSG lines read it and keep there the base of the item-402 lines.
  Currency mMtTravailChargesBas2;
  // Entered base and label of the provident tax 1475: set by the routing group; read by the lower
  // pass's provident-tax line.
  Currency mMtTravailChargesBas6;
  std::string mLibelleRub1475;
  // Rates and overtime amounts of the general-scheme lines (2: employee and employer rates of the
  // lines with a base; 5: the capped-pay rates; 10, 11: the capped-pay overtime amount and employer
  // rate; 13, 14: the total-pay overtime amount and the employer rates on overtime): set by the
  // general-scheme, family-benefit and work-accident lines; read by the lower pass.
  Currency mReportCharges2;
  Currency mReportCharges5;
  Currency mReportCharges10;
  Currency mReportCharges11;
  Currency mReportCharges13;
  Currency mReportCharges14;
  // Employee share of the total-pay base above the contract hours (item 1209): set by the total-pay
  // line; read by the lower pass.
  Currency mMtTravailChargesBas5;
  // Pension contribution of a status-9 employee kept out of the pension cells: set by the pension
  // lines; read by the lower pass. Item 106's employer-base gap (mMtTravailChargesBas5) and its rates
  // (mReportCharges2, 8, 13, 14) are also set by the civil servants' employer lines.
  Currency mMtTravailChargesBas7;
};

}  // namespace remuvax

#endif  // REMUVAX_DRIVER_REPORT_CHARGES_BAS_H_
