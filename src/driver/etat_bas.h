// Working values of the lower pass (Calcule_Bas), shared by its groups. Each field's comment names
// the group that sets it and the groups that read it.
#ifndef REMUVAX_DRIVER_ETAT_BAS_H_
#define REMUVAX_DRIVER_ETAT_BAS_H_

#include <cstdint>
#include <string>

#include "runtime/currency.h"
#include "runtime/variant.h"

namespace remuvax {

struct EtatBas {
  // The employee's index column T(6) as the lower pass found it: set at the pass's entry; no
  // routine reads it (RUB4853 takes the index the upper pass read, mIndiceAgent).
  Currency mTabAgent6;
  // Bracket amounts of the contribution brackets (entered bases of items 1339, 1403, 1404, 1405):
  // set by the lower pass's entered-value intake; read by CalcCotisationsTranches, which adds them
  // to the bases of the bracket lines.
  Currency mTrancheBas0;
  Currency mTrancheBas1;
  Currency mTrancheBas2;
  Currency mTrancheBas3;
  // Entered bases and amounts of the lower pass's items, taken out of the entered table by its
  // entered-value intake (which also sets the bracket amounts above). Items 200 and 201: read by
  // the employer contributions 200 and 201, added to their bases. Item 143 (its base, or its amount
  // when the base is 0): read by the unemployment insurance lines, the base also set there (the
  // gross when a solidarity amount exists and nothing was entered). Items 1898, 1899, 1869, 1859
  // (bases) and 1890 (amount): read by the later groups that price those items. mTop3099 is 1 when
  // item 3099 was entered: set by CalcRub110 (item 3099); read by the lines after the net pay.
  Currency mBaseRub200;
  Currency mBaseRub201;
  Currency mBaseRub143;
  Currency mMtRub143;
  Currency mBaseRub1898;
  Currency mBaseRub1899;
  Currency mBaseRub1869;
  Currency mBaseRub1859;
  Currency mMtRub1890;
  int16_t mTop3099 = 0;
  // Comparison base of the solidarity contribution (the index salary of item 133's points), 0 when
  // the employee's code 17 is 2 or 7: set and read by the solidarity contribution.
  Currency mMtTravailChargesBas1;
  // The solidarity line held back (base, rate, employee amount) and item 134's label: set by the
  // solidarity contribution; read by the unemployment insurance lines, which may write it with
  // their own first line, and by the solidarity line, which writes what is still held and clears
  // it.
  Currency mReserve134Base;
  Currency mReserve134Taux;
  Currency mReserve134Montant;
  std::string mLibelleRub134;
  // Entered amount of item 290 (the employer's low-pay reduction): set by the entered variables of
  // the contributions position (VariablesEtElementsPositionC); read by the low-pay reduction line.
  Currency mMtRub290;
  // Digit of the variant of items 135, 136 and 137 (2 for 2135), 0 for the plain item: set and read
  // by the contribution lines of those items.
  int16_t mPrefixeRub = 0;
  // Loan deduction actually taken: set by the loan and advance group; read by the later groups and
  // by PAgents2Fabrique, which reports it to the host with the payslip.
  Currency mMtTravailNoyauBas1;
  // 1 once the lower pass reaches its standing elements (and for items 1205/12059 of the
  // previous-index lines): set there; read by LigneEcrit (cell 84 of "N" items).
  int16_t mNumTravailNoyauBas2 = 0;
  // Set by the lower pass; read by EcritLigneCotisation, which adds no provident base
  // (AjouteBaseCotis) while it is not 0.
  int16_t mNumTravailNoyauBas1 = 0;
  // Absence share of the total-deductions line 148: set by the total-deductions group when the
  // month has absence days (-30 days leaves it as it was); read by the employer summary lines.
  Currency mMontantRub148Absence;
  // Amounts added into the net pay: no group of the pass sets them yet (0); read by the net-pay
  // group (the net formula, also the amount of the advance 1718), which clears them with line 190.
  Currency mMtNetComplement1;
  Currency mMtNetComplement2;
  Currency mMtNetComplement3;
  // Sickness allowances of the taxable base: 1 or 2 (digit 6 of the allowance item's flags) when
  // their net is grossed up, 1 also turning their sign: set by the taxable split; read by the
  // net-pay group.
  int16_t mTopIJSSBrut = 0;
  // Elected officials' amounts of the taxable base: mMtEluBase1 and mMtEluBase4 added, mMtEluBase3
  // taken off. Set by the taxable split; read by the net-pay group (and the first two by the
  // taxable-allowances cell of the loan group).
  Currency mMtEluBase1;
  Currency mMtEluBase3;
  Currency mMtEluBase4;
  // Item and amount of the back-pay carry line ("Reprise "), written when mRub110Num1 is 1: no
  // step sets them yet (item 0 means item 2); read by the net-pay group.
  Variant mNoRubReprise;
  Currency mMtReprise;
  // Entered base of item 4008 (CSG at the reduced rate on an entered base): set by the lower pass's
  // intake of the entered CSG items; read by the CSG lines, which add it to cell 95 and price the
  // reduced-rate lines on item 4008's rates.
  Currency mBaseRub4008;
  // Label of the CSG item (400 or its variant 4001 to 4010), the stem of the CSG lines' labels: set
  // and read by the CSG lines. The upper pass's part-time supplement lines (LibelleNBI_IR) use the
  // same field first for item 40's label, the stem of their labels.
  std::string mLibNBITexte1;
  // Non-deductible CSG rate plus the CRDS rate, and the total CSG rate plus the CRDS rate, of the
  // payslip's last CSG lines: set by the CSG lines; read and cleared by the overtime reduction.
  Currency mTauxCsgNonDeductible;
  Currency mTauxCsgTotal;
  // Values the lines after the net pay read. The entered base of item 1896 (elected officials'
  // allowances of status 3) and the tax credit of item 3099 (mRub110Mt16, also set by CalcRub110
  // (item 3099: the amount, or the hours at the hourly minimum wage) and by the taxable split): set
  // by the lower pass's entered-value intake; read by the taxable base of the net-pay group and by
  // the lines after the net pay (1896's base line, the tax credit line 3099 and its minimum-wage
  // message), which clear mRub110Mt16 once it is shown.
  Currency mBaseRub1896;
  Currency mRub110Mt16;
  // CSG on the tax-exempt overtime, the tax-exempt part of the month's overtime and the part beyond
  // the annual tax-exempt ceiling: set by the overtime reduction (mImpotCsgHS changed again by the
  // net-pay group when the taxable base cannot bear it); read by the net-pay group (taxable base)
  // and by the lines after the net pay (the CSG-on-overtime line 1934 and item 19351).
  Currency mImpotCsgHS;
  Currency mHSExonere;
  Currency mHSHorsPlafond;
  // Base of the month's overtime reduction line (the overtime amount, capped by the RAFP base or
  // replaced by the entered base): set and read by the overtime reduction.
  Currency mBaseRub1109;
  // Items 151 to 157: running total of the item 154 amounts (its base is the upper pass's
  // mRub110Mt28), set by item 154's line; no group reads it.
  Currency mMontantRub154;
  // Taxable split. mRub110Mt15: exempt amount of the pay, set by CalcRub110 (item 154: base x T3 x
  // the hourly minimum wage); read by the taxable split, which copies it into mRub110Mt16.
  // mMtEluTransfert: amount moved back from the non-taxable to the taxable allowances, taken from
  // mMtEluBase1 by the taxable split when 0; read there.
  Currency mRub110Mt15;
  Currency mMtEluTransfert;
  // Elected officials' computation of the taxable split: mEtatCalculElu 0 not run, 1 computed, 2
  // not applicable (set and read there, so the computation runs once a payslip); the official's
  // taxable amount before employment expenses and the whole-euro amount the scale is looked up with
  // (set and read by the computation).
  int16_t mEtatCalculElu = 0;
  Currency mBaseImposableElu;
  Currency mBaseMensuelleElu;
  // Hours and leave information lines. mValRub1953: amount of item 1953, and mCongesRub191 /
  // mValRub191: leave days, set by the take-back of the entered variables left for this pass; read
  // by the information lines (mValRub1953 consumed there). TopRub195: 1 when the entered variables
  // treated item 195; read and cleared by the information lines. mTopHeuresNulles: 1 when cell 14
  // held the no-hours mark 0.001, set by the information lines.
  Currency mValRub1953;
  Currency mCongesRub191;
  Currency mValRub191;
  int16_t TopRub195 = 0;
  // 999 when the training hours' balance was entered as 100 or 999 (start again): set by the
  // take-back of the entered variables; no routine reads it (the training rights have no entered
  // balance).
  Currency mCumulEcartPlafond;
  int16_t mTopHeuresNulles = 0;
  // The standing element of the lower position being priced, its code as text: set and read by
  // the standing elements of the lower position.
  std::string mCodeElementTexte;
  // 1 when a standing element of item 1890 brought an elected official's amount: set by the
  // standing elements of the lower position; read by the elected officials' computation.
  int16_t mTopRub1890 = 0;
  // Worker amounts of the lower position's standing elements by worker cell: 29 (first mutual),
  // 30 (second mutual) and 38 (supplementary pension). Set by the standing elements of the lower
  // position; no group reads them yet.
  Currency mMutuelle1Mt;
  Currency mMutuelle2Mt;
  Currency mPrefonMt;
};

}  // namespace remuvax

#endif  // REMUVAX_DRIVER_ETAT_BAS_H_
