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
  // total-pay line and raised by the family-benefit rate switch, 18 set by the capped-pay line;
  // read by the lower pass.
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
  // are priced; read by the lower pass's employer summary step, whose back-pay lines without a
  // base take them once and set them to 0.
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
  // line; read by the lower pass, whose item 1209 line shows it as its deduction and cuts it to
  // the social-security base left after item 1210.
  Currency mMtTravailChargesBas5;
  // Hours (or days, for a divisor above 100) of the last entered "149" absence deduction: set by
  // the absence deductions, which also add them to mIndPrecMt1 and take them off cell 14, and by
  // the lower pass's take-back of the entered variables (added to mIndPrecMt1 there).
  Currency mMtTravailChargesBas4;
  // Social-security totals for the lower pass's employer summary lines, without what the entered
  // variables of position "C" brought (set by the carried values at the end of the contributions
  // pass; read by the lower pass):
  //   1  the uncapped base (or the employer base of cell 90), less the total-pay overtime amount;
  //   3  the uncapped worker and employer contributions, or the employer-base share at rate 2;
  //   4  the capped base (or cell 90), less the capped-pay overtime amount;
  //   6  the capped worker and employer contributions, less the share of 19;
  //   7, 9  the uncapped base above cell 90 and its contributions (employer-base branch only);
  //   12 the capped contributions of the entered variables (ZP 62, 65, ZO 45);
  //   15 the uncapped contributions of the entered variables (ZP 64, 53, 61, ZO 44);
  //   16 their work-accident contributions (ZP 63);
  //   17, 19 the capped base above the employer base and its share of the worker's capped
  //   contributions (employer-base branch only; 19 kept when the capped bases are 0).
  // The lower pass's employer summary step moves 3 into 9 when no rate of 2, 5, 8 and 18 came
  // with it, and adds to 9 what item 1921's amount, recomputed there, leaves of 3.
  Currency mReportCharges1;
  Currency mReportCharges3;
  Currency mReportCharges4;
  Currency mReportCharges6;
  Currency mReportCharges7;
  Currency mReportCharges9;
  Currency mReportCharges12;
  Currency mReportCharges15;
  Currency mReportCharges16;
  Currency mReportCharges17;
  Currency mReportCharges19;
  // Pension contribution of a status-9 employee kept out of the pension cells: set by the pension
  // lines; read by the lower pass. Item 106's employer-base gap (mMtTravailChargesBas5) and its
  // rates (mReportCharges2, 8, 13, 14) are also set by the civil servants' employer lines.
  Currency mMtTravailChargesBas7;
};

}  // namespace remuvax

#endif  // REMUVAX_DRIVER_REPORT_CHARGES_BAS_H_
