// Working values of the contributions pass (Calcule_Charges), shared by its groups and never read
// by another pass. Each field's comment names the group that sets it and the groups that read it.
#ifndef REMUVAX_DRIVER_ETAT_CHARGES_H_
#define REMUVAX_DRIVER_ETAT_CHARGES_H_

#include <cstdint>
#include <string>

#include "runtime/currency.h"
#include "runtime/variant.h"

namespace remuvax {

struct EtatCharges {
  // --- Entered absence deductions, gross difference and item 985 --------------------------------
  // Deduction base of the entered "149" items (strike deductions of the upper pass, residence
  // allowance, less the part-time share of the supplement): set and read by the absence deductions.
  Currency mBaseRetenue149;
  // Share of the index bonus (mNBIRetenue) that one "149" deduction takes for a titular: set and
  // read by the absence deductions.
  Currency mRetenue149Mt;
  // Days of the last "149" deduction as a whole number: set by the absence deductions; read by the
  // CSG compensation allowance.
  int16_t mJoursICCSG3 = 0;
  // Gross difference (the gross written so far, without paid leave, plus working total 2): set by
  // the upper pass's CalcEcartBrut when no entered "149" item exists, by the gross-difference group
  // when one does; read by item 79.
  Currency mEcartBrut;
  // Sum of the entered rates of item 1209 (its reference hours): set by the contributions pass's
  // entered-variable intake; read by CalcHS_Hebdo, which the same pass calls, in place of the
  // reference hours when it is not 0.
  Currency mMtTravailReglesCharges1;
  // Year-to-date social-security base already counted (the larger of the capped and the total
  // bases): set and read by the bases group.
  Currency mCumulAnnuel;
  // Percentages taken off the social-security base and off IRCANTEC bracket B (element 1025): set
  // by the standing-element scan; read by the bases group.
  Currency mMontant1025;
  Currency mMontant1025b;
  // Employer-rate coefficient of the employee's elements: set by the standing-element scan and the
  // employer-line groups; read by the contribution groups; cleared at the pass's close.
  Currency mCoefCharges1;
  // 1 once the accumulated item-1129 line is written: set by the chain; read by the contribution
  // line completion and the transport groups.
  int16_t mTopRub1129 = 0;
  // --- Entered values routed to working fields, and the lower position's elements ----------------
  // Entered CSG base of item 401 (entries 1004, 401, 4019): set by the routing group; read by the
  // CSG group.
  Currency mBaseSaisie401;
  // Entered amount of item 1015 (routing group) or element 1015 (standing-element scan): read by
  // the contribution groups.
  Currency mMontant1015;
  // Manual RAFP adjustment, its flag and its label (entered item 1215; element 1215 code 30): set
  // by the routing group and the element-bases group; read by the RAFP line.
  Currency mRedressementRAFP;
  int16_t mTopRub1215 = 0;
  std::string mRub110Texte1;
  // Entered back-pay base of item 1461: set by the routing group and the element-bases group
  // (entered item 103 when item 1461 is carried); read and cleared by the standing-element lines,
  // which write its "Rappel " line.
  Currency mBaseRappel1461;
  // Entered back pay of the low-pay reduction (entry 1026): set by the routing group; read by the
  // low-pay reduction lines.
  Currency mRappelReductionBase;
  Currency mRappelReductionTaux;
  Currency mRappelReductionMontant;
  // Modes of the additional transport items: 3 for an entered 1129 / 11210 (routing group), 2 for
  // an element or entered item 1127 (routing group, standing-element scan), 1 from the housing-fund
  // group; read by the transport groups. mMontantVar1127: the base of item 1127 they add.
  int16_t mTopVar1127 = 0;
  int16_t mTopVar11210 = 0;
  Currency mMontantVar1127;
  // Item number (first three characters) of an entered item of method "F" or an element of code
  // 322, the amount it routes and whether it was routed: set and cleared by the routing group and
  // the element-bases group around their item switch.
  int16_t mNoRubCalc = 0;
  Currency mMontantSaisi;  // also the amount of the element being handled by the element groups
  int16_t mTopRoutage = 0;
  // Bases entered (method "F") or carried by code-322 elements, by contribution item: set by the
  // routing group and the element-bases group; read by the contribution lines of those items.
  Currency mBaseElem104;
  Currency mBaseElem105;
  Currency mBaseElem106;
  Currency mBaseElem107;
  Currency mBaseElem108;
  Currency mBaseElem109;
  Currency mBaseElem114;
  Currency mBaseElem125;
  // Amounts of the lower position's elements whose item counts in the CSG base (BCOT position 4):
  // summed by the routing group's element completion; replaced by the CSG group (employee cell 11
  // when above 0, or 0 for an item chosen by it) and read by the same group's CSG, 100 % and CRDS
  // bases.
  Currency mMontantElementsCSG;
  // 1 when the employee carries an element of an item beginning with 111: set by the routing
  // group; read by the item-111 line.
  int16_t mTop111 = 0;
  // Amounts of the RAFP elements of codes 31, 32 and 318: set by the routing group (the elements
  // are consumed); read by the RAFP line.
  Currency mRAFPElem31;
  Currency mRAFPElem32;
  Currency mRAFPElem318;

  // --- Standing elements and entered amounts scan ------------------------------------------------
  // Employer-rate coefficients 2 to 4 (1 is above): set by the scan; read by the employer-line,
  // general-scheme and transport groups.
  Currency mCoefCharges2;
  Currency mCoefCharges3;
  Currency mCoefCharges4;
  // 1 when element or entered item 1011 brought a zero or negative amount: set by the scan; read by
  // the scan's end and the general-scheme lines.
  int16_t mTopRub1011 = 0;
  // Amount of item 1013 after its limits and its mode (1: zero, 2: given): set by the scan and the
  // element-bases group; read by the housing-fund group.
  Currency mMontant1013;
  Currency mValRub113;
  // Amount of item 1021 after its limits and its mode (1: zero, 2: given): set by the scan and the
  // element-bases group; read by the transport group.
  Currency mMontant1021;
  int16_t mTopRub1021 = 0;
  // Minimum-wage amount of the month (hours of presence up to 151.67 at the hourly minimum wage):
  // set by the scan (element 1026, sub-code 35); read by the low-pay reduction.
  Currency mSmicReduction;
  // Reduction coefficient of item 1026, 4 decimals: set by the scan; read by the low-pay reduction.
  Currency mCoefReduction;
  // 1 when element 1209 has sub-code 5: set by the scan; read by the hours lines.
  int16_t mTopRub1209 = 0;
  // Entered base of item 1127: set by the scan; read by the transport group.
  Currency mValRub1127;
  // Multiplier of item 111's employer rate and the element-1011 marker: set to 1 by the scan's end
  // when element 1011 brought nothing; read by the general-scheme lines and the carried values.
  int16_t mMultRub111 = 0;
  Currency mCoefElem1011;

  // --- Element amounts into contribution bases ---------------------------------------------------
  // Code of the element or entered value being added (30: replaces the cell): set and read by the
  // element-bases group (first argument of AjouteCumul).
  int16_t mCodeElement = 0;
  // Entered bases of items 100, 101 and 103: set by the element-bases group; read by its weekly-
  // hours prorations (mBase103 also by the civil-servant pension lines).
  Currency mBase100;
  Currency mBase101;
  Currency mBase103;
  // Item of the last element of an item beginning with 106 and code 31: set by the element-bases
  // group; read by the item-106 line.
  Variant mRubElem106;
  // NBI mode of the pass: no step sets it yet (0); read by the element-bases group, which records
  // the part of cell 20 its proration removes only when it is 0.
  int16_t mModeNBI = 0;

  // --- Standing elements of the contributions position -------------------------------------------
  // Second base of the base codes of the second group, the signs of the "NB" and "MA" codes and the
  // element's "no line" mark: set by the base codes and the element loop for one element; read by
  // the element's line.
  Currency mBaseComplement;
  int16_t mSigneNBI = 0;
  int16_t mSigneMA = 0;
  int16_t mTopElementTraite = 0;

  // --- Contribution line completion --------------------------------------------------------------
  // 1: the writer prices the employer amount on mBasePat even when it is 0: set by the contribution
  // groups; read by the writer.
  int16_t mTopBasePatronaleSS = 0;
  // Work-accident rate (item 114 / 1158), also written to cell 92: set by the standing-element
  // lines and the work-accident group; read by the carried values and the lower pass.
  Currency mValRub114;
  // Values of item 12079 prepared by the civil-servant pension lines: read by the standing-element
  // lines (rate of an element 12079 when mValRub9000 is not 0).
  Currency mTauxCNRACL;
  Currency mTaux12079B;
  Currency mMt12079;
  // --- General scheme, low-pay reduction and complementary pension ------------------------------
  // Cap of the reduction coefficient x 100: the employer rates of the items the reduction covers,
  // set by the total-pay line and increased by the capped-pay, family-allowance and family-benefit
  // lines while mCoefReduction is above 0; read by the low-pay reduction.
  Currency mTauxReductionMax;
  // Employee and employer proportions in percent (item 118's rates for status 8, else 100): set by
  // the family-allowance line; read by it and by the family-benefit line.
  Currency mTauxRub118Ouv;
  Currency mTauxRub118Pat;
  // Employer base kept by the total-pay line (overtime-hours shares of items 1209 and 1210): set by
  // the total-pay line; read by the capped-pay, family and work-accident lines.
  Currency mBasePatronaleSS;
  // Outcome of the pay-band step (0: go on, 1: cell 12 is 0, 2: the band line was written) and the
  // item it chose: set by the pay-band step; read by the total-pay and capped-pay lines.
  int16_t mTopSequenceSS = 0;
  int32_t mNumTravailChargesBas1 = 0;
  // CInt of item 111's fourth value: set by the item-111 line.
  int16_t mModeRub111 = 0;
  // Status-3 variant of items 125, 126, 129 whose rates stand (0: none): set and cleared by the
  // complementary pension lines around each line.
  int32_t mRubStatutUtilise = 0;
  // 1 when the civil-servant pension lines run from the complementary pension step (cell 20 above
  // 0): set by that step; read by the civil-servant pension lines.
  int16_t mTopCNRACL = 0;
  // --- Housing fund, transport and work accident -------------------------------------------------
  // Back-pay bases of the housing-fund and transport items: no step sets them yet (0); read by
  // those groups' "Rappel " lines.
  Currency mSaisie1013;
  Currency mRappelBase130;
  // Base selector of the work-accident line (2: cell 90): no step sets it yet (0). Whether the
  // work-accident base came from mElemMt1 or mBasePatronaleSS: set by the work-accident group.
  int16_t mModeBaseAT = 0;
  int16_t mTopBaseAT = 0;
  // 1 once the work-accident rate is carried, or when the carried values take the employer base of
  // cell 90: set by the work-accident group and the values carried to the lower pass; read by the
  // lower pass.
  int16_t mTopReportPatronal = 0;

  // --- Civil-servant employer lines, validation capital and pension -----------------------------
  // 1 while a status-9 employee is priced as a titular (status 1), and 1 to price item 120 without
  // its employer share: set by the status conversion of the employer-line group (with mTopCNRACL);
  // read by the pension lines (mTopSansPatronalCNRACL cleared there).
  int16_t mTopStatutConverti = 0;
  int16_t mTopSansPatronalCNRACL = 0;
  // Part of the part-time supplement (mLibNBIMt1) on the residence allowance and the other
  // allowances: set by LibelleNBI_IR (final steps of the upper pass); read by item 107.
  Currency mLibNBIMt2;
  // Year-to-date RAFP base before the cap, its cap and the month's base: set and read by the RAFP
  // lines.
  Currency mBaseRAFPCumul;
  Currency mPlafondRAFP;
  Currency mBaseRAFPMois;
  // Capital still to validate before this payslip and the whole capital (for the comment): no step
  // fills them yet; read by item 124.
  Currency mResteAValider;
  Currency mCapitalAValider;
  // Working-time percentage entered for the surcharge (0: none) is mValRub9000 (upper pass). Back
  // pay base and forced amount of the surcharge item 1208: set by CalcRub110 (item 1208); read by
  // the surcharge line.
  Currency mRub110Mt19;
  Currency mRub110Mt20;

  // --- CSG base ----------------------------------------------------------------------------------
  // First value of item 400, the normal CSG rate, and the reduced CSG rate (0: none; from a variant
  // item 4001 to 4010, or the fourth value of the current item for code 26 = 8 or 9): set and read
  // by the CSG group, which puts the reduced rate in cell 96 when the whole base is at that rate.
  Currency mTauxCsgNormal;
  Currency mTauxCsgReduit;
  // 1 while the base that code 26 chooses stands (the group's base by code): set and cleared by the
  // CSG group, which computes the base from the index-bonus and minimum-wage test when it is 0.
  int16_t mTopBaseCSG = 0;
};

}  // namespace remuvax

#endif  // REMUVAX_DRIVER_ETAT_CHARGES_H_
