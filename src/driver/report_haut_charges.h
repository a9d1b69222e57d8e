// Values the upper pass leaves for the contributions pass (amounts of its steps that the gross,
// the bases or a contribution group reads). Each field's comment names the upper-pass step that
// sets it and the contributions group that reads it; the resets clear them with the passes' state.
#ifndef REMUVAX_DRIVER_REPORT_HAUT_CHARGES_H_
#define REMUVAX_DRIVER_REPORT_HAUT_CHARGES_H_

#include <cstdint>
#include <string>

#include "runtime/currency.h"
#include "runtime/variant.h"

namespace remuvax {

struct ReportHautCharges {
  // Monthly hours the weekly hours of items 1209 and 1210 are shared on: set by the upper pass's
  // pre-calculation (the hours left after an absence line); read by CalcHS_Hebdo, which takes cell
  // 14 (hours of the month) when it is 0.
  Currency mHeuresMoisHS;
  // Amounts of the entered items priced after an hours line that had an hourly value: added by the
  // upper pass's entered-item step. The contributions pass sets it to 0 when negative at its
  // opening, its employee-code bases and entered-variable steps read it, and its close clears it.
  Currency mMtTravailHautChargesBas3;
  // Housing benefit in kind (alias mRubLogement): the item of an 88xx element that names a linked
  // item (0 when none) and the element's amount, the number of rooms. Set by the upper pass's
  // standing-element step; read by the gross-salary group, which writes the benefit's line through
  // AvantagesLogement.
  Variant mRubAvantage;
  Currency mMtTravailHautCharges1;
  // Amount entered on the employee's item 10 through a method-42 element, and the label complement
  // of its line: set by the standing-element methods; read and cleared by the gross-salary group,
  // which writes them as item 8806.
  Currency mValRub10;
  std::string mMethodeZTexte1;
  // Working-time percentage an IRCANTEC element replaced in T(23): set by the standing-element
  // methods (elements 120 and 125), set to 100 by the bases group for a working time below 100 %;
  // read by the complementary-pension lines.
  Currency mValRub125;
  // Previous-index amounts of a titular and the flag of a previous-index line at another value of
  // index 100: set by CalcIndiciairePrec (previous-index lines of the upper pass); read by the
  // bases group, which clears the flag; the amount is cleared at the contributions pass's close.
  Currency mCumulPrec;
  int16_t mIndPrecMt2 = 0;
  // The month's net sickness allowances, the grossed-up amount of their line and their pay item:
  // set by the upper pass's allowance step; read by the bases group (the titular base loses the
  // line's amount) and the lower pass's solidarity and taxable-base groups.
  Currency mCumulIJSS;
  Currency mMontantIJSS;
  std::string mRubIJSS;
  // Negative share of the monthly minimum wage of an hours item with a fourth value: set by the
  // upper pass's hours lines; read by the bases group (added to cells 12 and 21).
  Currency mMtTravailHautCharges3;
  // Running total of hourly rate x hours of the hours items of families 30 to 33: set by the upper
  // pass's hours lines; read by the bases group (hourly social-security base) and the lower pass's
  // information lines.
  Currency mMtTravailHautChargesBas1;
  // Residence-allowance back pay of the month: set by the upper pass's residence-allowance lines
  // (entered amount, option 6 = 8, or the back-pay lines); read by the contributions pass's bases.
  Currency mMtTravailHautCharges2;
  // Values the upper pass leaves for the contributions pass's element and base groups; no
  // upper-pass step sets them yet, so they stay 0 until it does. Value of the entered method 42:
  // set by the upper pass; read by the standing-element scan, where a value above 0 replaces
  // employer-rate coefficient 2.
  Currency mMethodeZMt1;
  // Overtime amounts of the overtime-by-day section: set by the upper pass (mHSJourMt2 also by the
  // standing-element scan from an entered item 1011); mHSJourMt1 is read by the standing elements
  // of the contributions position (base of the overtime elements 1048, 1058, 1088, 1098, 1158),
  // mHSJourMt2 by the family-benefit and general-scheme lines.
  Currency mHSJourMt1;
  Currency mHSJourMt2;
  // Entered amount of item 981 (overtime by day), added into the taxable base: set by the upper
  // pass's overtime-by-day section, replaced by the net-pay group when sickness allowances are
  // grossed up; read by the net-pay group (taxable base, rate adjustment) and by the lines after
  // the net pay, which rescale it by item 981's rate.
  Currency mHSJourMt3;
  // Amount the base code "+SP" takes off the gross: set by the upper pass; read by the base codes
  // of the contributions position.
  Currency mMontantDeduitSP;
  // Total of the part-time supplement lines (set by LibelleNBI_IR, final steps of the upper pass),
  // and the points back pay that went to cell 11 (set by the upper pass, CalculRappelPoints adding
  // each month's index-salary difference); read by the CSG group
  // (the index-bonus part of the base and its minimum-wage test) and the civil-servant lines.
  Currency mLibNBIMt1;
  Currency mRappelPointsMt1;
  // Amount of element 1011 after its limits: set by the upper pass (initial value) and by the
  // standing-element scan; read by the family-benefit, general-scheme and transport groups.
  Currency mElemMt1;
  // Days deducted out of 30 and out of 60, and the absence count: set by the absence handling
  // before the contributions pass (mAbsenceTotal also by the element completion of the routing
  // group); read by the element completion of the routing group, which prorates the bases.
  Currency mJoursDeduits;
  Currency mReduction60;
  Currency mAbsenceTotal;
  // The NBI back pay set by CalcRub110 (item 9: its amount, else the index salary of the entered
  // index), scaled by the
  // working-time share and the days of the month by step K, and the amounts of the back-pay records
  // step K wrote: read, with mRub110Mt18, by the contributions pass's NBI base codes (cell 82 less
  // the back-pay amounts).
  Currency mRub110Mt17;
  Currency mMtTravailHautChargesBas2;
};

}  // namespace remuvax

#endif  // REMUVAX_DRIVER_REPORT_HAUT_CHARGES_H_
