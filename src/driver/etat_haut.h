// Working values of the upper pass (Calcule_Haut): read and written by its steps A to T and the
// final steps, never by the two later passes (what they need goes through report_haut_charges.h).
// Each field's comment names the step that sets it and those that read it.
#ifndef REMUVAX_DRIVER_ETAT_HAUT_H_
#define REMUVAX_DRIVER_ETAT_HAUT_H_

#include <cstdint>
#include <string>
#include <vector>

#include "driver/capacites.h"
#include "runtime/currency.h"
#include "runtime/tab.h"
#include "runtime/variant.h"

namespace remuvax {

struct EtatHaut {
  // Complementary-hours pools, indexed by item - 2200: set by step Q (hours entries and
  // complementary hours); read by steps Q1 to Q4.
  Tab<Currency, kDerniereTabHaut> mTabHaut1{};  // hours counted
  Tab<Currency, kDerniereTabHaut> mTabHaut2{};  // allowance
  Tab<Currency, kDerniereTabHaut> mTabHaut3{};  // complementary hours
  Tab<int16_t, kDerniereTabHaut> mTabHautInt{};
  // The hours items 2201, 2251, 2281: set by the resets; read by step Q.
  std::vector<Variant> mRubHeures;
  // Which walk over the standing elements runs: 1 from the resets, 1 and 2 set by the main sequence
  // around step T; read by step T and the standing-element method table. The contributions pass
  // sets 3 and the lower pass 4 before their own walks.
  int16_t mPassageVar = 0;
  // 1 from the final steps on: set by the main sequence (and by the contributions pass's close);
  // read by the line writers' grouping. The lower pass also sets it to the index of the entered
  // variable whose base its method base selector (CalcBaseMethode) reads.
  int16_t mEtapeFin = 0;
  // First-run marker: 1 from the resets; read by the upper pass's first run.
  int16_t mTopHaut1 = 0;
  // Days of absence entered under a sub-item (one whose third value is 1), beside mAbsence: set by
  // the pre-calculation of the entered variables; read by the standing-element methods that prorate
  // by the days of absence (mAbsence + mAbsence2).
  Currency mAbsence2;
  // Hourly rate (script variable TH): set by the base-salary steps; read by MethodeLG ("TEMPS") and
  // the formula binding.
  Currency mValeurTH;
  // Weekly hours of the second working-time share (item 3613): set by the pre-calculation; handed
  // by EcritLigne to LibelleJoursIndice, which does not use it.
  Currency mRub110Mt6;
  // The overtime entries (1109, 11091, "1109R", 11092): set by CalcRub110 (the 1109 entries); read
  // by MajCumulsLigne (Mt21 above 0 clears BCOT position 6) and by the lower pass's overtime
  // reduction and its item 11092. Items 1109 and 11091: Mt21 the larger of the entered base and
  // rate (the reduction's base), Mt22 the smaller (its hours), Mt23 its rate (the amount entered,
  // else the item's TOUV, for 11091 its TPAT), all three used only when Mt23 > 0. "1109R": Mt24,
  // Mt25 and Mt26 the back pay's amount (the entered rate, else the stored overtime amounts of its
  // period), hours (the entered base, else the stored overtime hours) and rate (the back-pay line
  // exists when Mt25 is not 0), the two dates its period. Mt27 item 11092's base, summed over its
  // entries and those of the items based on it (its line exists when above 0). Texte10 and
  // Texte11 label the reduction of a non-titular and of a titular employee (the 1109 and 11091
  // entries), Texte12 the back pay, Texte13 item 11092.
  Currency mRub110Mt21;
  Currency mRub110Mt22;
  Currency mRub110Mt23;
  Currency mRub110Mt24;
  Currency mRub110Mt25;
  Currency mRub110Mt26;
  Currency mRub110Mt27;
  std::string mRub110Texte10;
  std::string mRub110Texte11;
  std::string mRub110Texte12;
  std::string mRub110Texte13;
  double mDtDebut1109R = 0;
  double mDtFin1109R = 0;

  // Values the pre-calculation of the entered variables prepares for the base-salary steps:
  // replacement amount of the index-salary line (-9999: zero), read by step F; weekly hours
  // (above), days and percentage of a second working-time share, read by steps E and F; days and
  // index of a second index, read by step D; the month's social-security ceiling, read by step B;
  // the housing rooms supplement and its value per room, read by step A. Labels: the index-salary
  // line's replacement (step F), the previous-index days line's (main sequence) and the absence
  // regularisation's (step F).
  Currency mRub110Mt1;
  Currency mRub110Mt7;
  Currency mRub110Mt8;
  Currency mRub110Mt9;
  Currency mRub110Mt10;
  Currency mRub110Mt13;
  Currency mRub110Mt29;
  Currency mRub110Mt30;
  std::string mRub110Texte4;
  std::string mRub110Texte5;
  std::string mRub110Texte7;
  // 1 when an entered item 10 exists (label " ind.dérog:"), 1 when item 114 was entered (no hours
  // conversion in step B): set by the entered-method interpreters; read by steps F and B.
  int16_t mTopRub10 = 0;
  int16_t mTopRub114 = 0;
  // Entered value of the employee's item 9000 (hours worked for the work-accident base): set by the
  // entered-method interpreters and by CalcRub110 (item 1959); read by step E (cell 75).
  Currency mValRub9000;
  // Item and units (sixtieths) of the previous-index days line: set by the pre-calculation; read
  // and cleared by the main sequence's closing line; the units left are read by the CSG
  // compensation allowance (its unpaid half-days).
  Variant mRubPrec;
  Currency mUnitesICCSG;

  // The upper pass's own values.
  // 1 for a month written as a recovery (entered item 3627): cleared at the start of the pass, set
  // by the pre-calculation; read by step F (and the later index steps).
  int16_t mTopHaut = 0;
  // 1 for an entered item 2, 2 for an entered item 3690: set by CalcRub110; read by step A and the
  // later lines of the month's absence.
  int16_t mModeRub110 = 0;
  // Standing monthly hours T(26), as index hours or as hourly hours: set by step A; read by the
  // hours steps.
  Currency mHeuresForfaitIndice;
  Currency mHeuresForfaitHoraire;
  // Rooms of the employee's housing and the first band item of its benefit in kind: set by step A;
  // read by step N.
  Currency mLogementPieces;
  Currency mLogementBande;
  // Index salary of an index-based item: set by RUB4853 (the miscellaneous items of EcranDivers and
  // the upper pass's index-based lines); read by RUB4853 only.
  Currency mRub4853Mt1;
  // Value of index 100 the miscellaneous items price their index salaries at: no step sets it yet,
  // so SalaireIndiciaire takes the month's value; read by EcranDivers and RUB4853.
  Currency mValeurIndiceCalc;
  // Index in use by the index computations of the moment: set by CalcRub110 (items 9008 and 9009
  // without amount), step B (and the standing elements' methods), defaulted by the main sequence
  // before the entered variables.
  Currency mIndiceCourant;
  // 1 once step B converted a working time given in hours into a percentage: set by step B; read by
  // step E (the coded forms are then not read again).
  int16_t mQuotitePct = 0;
  // The fixed monthly amount T(3): set by step C; read by its absence line and the later steps.
  Currency mSalaireFixe;
  // Monthly index salary (script variable SM), its part at the employee's own index: set by steps
  // C, D and E; read by steps F to J, the hourly rate and the formulas.
  Currency mValeurSM;
  Currency mPartIndiceAgent;
  // The share of the month's index salary (0 for the no-presence marker), the weekly hours worked
  // and the two parts of a month split between two shares: set by step E; read by step F and the
  // hours steps.
  Currency mQuotiteMois;
  Currency mHeuresHebdoTravail;
  Currency mPartQuotite1;
  Currency mPartQuotite2;
  // Days of the month withheld at the index, their amount, the label of their item-15 line
  // (consumed by its first use) and "INDICE" to keep the day count out of the main label: no step
  // sets them yet (they stay 0 and empty); read by step F.
  Currency mJoursRetenus;
  Currency mMontantJoursRetenus;
  std::string mLibelleJoursRetenus;
  std::string mModeJoursRetenus;
  // 1 once step F computed the monthly minimum wage from the hours of presence.
  int16_t mTopBaseHoraire = 0;
  // Hours of the withheld days: added to by step F and by the lower pass's entered absence
  // deductions (cleared there by an entered item 1951); read by the previous-index steps and the
  // hours information lines.
  Currency mIndPrecMt1;
  // Amount of the absence regularisation line written by step F (or step H); cleared by the main
  // sequence for status 5; read by the lower pass.
  Currency mMtTravailHautBas1;
  // Worker amounts written by steps P, S, Q and S: set by the main sequence; read by step O, the
  // previous-index days line and the formula binding (SP = cell 10 minus it).
  Currency mEcartMontantOuv;
  // Days of item 1409 converted so far for status 3: set by Methode_R and the previous-index
  // back-pay line; read by Methode_R (label and cell 9).
  Currency mRappelMt1;

  // Family supplement and residence allowance (step J), and what the earlier steps leave for it.
  // Number of children (script variable ENF), the integer part of T(8), and the count the rate
  // uses: set by step J; read by the formula binding, CalcSupplemenFamilialDiff and the hours
  // lines.
  Currency mValeurENF;
  Currency mSFTIRMt1;
  // CSG and CRDS rates, and the worker social-security rates for a contract agent, taken off the
  // net family supplement of options 6 and 16: set by step J.
  Currency mTauxCSG400;
  Currency mSFTIRMt2;
  // The month's family supplement, and its deduction (absence, or the period difference of the
  // regularisations): set by step J (mSFTDiffMt1 also by the regularisations), rescaled by
  // CalcSupplemenFamilialDiff; read by step J's lines and the hours lines. CalculRappelSFT sets
  // mMtSFT2 to each past month's supplement and gives its value back at the end.
  Currency mMtSFT2;
  Currency mSFTDiffMt1;
  // Entered family-supplement amount (-1000: none, which clears the deduction): set by the
  // pre-calculation of the entered variables; read and cleared by step J; the family-supplement
  // back pay (CalculRappelSFT) adds each month's difference to it.
  Currency mMtSFT1;
  // 1 when an entered amount replaced the family-supplement deduction: set by step J; read by the
  // hours lines of the entered variables.
  int16_t mCodeSFTNet = 0;
  // Index floor and ceiling of the family supplement: set by step J (item 17's values 2 and 1) and
  // the entered variables; read by SupplemenFamilial and by the index-point back pay (the index
  // range of its family-supplement part).
  Currency mBorneBasseSFT;
  Currency mBorneHauteSFT;
  // Index floor of the residence allowance (item 16 value 2): set by step J; read by Ind_Residence.
  Currency mParResidence;
  // Label, amount and first part (days at the current index) of the residence allowance: set by
  // step J; read by its back-pay lines and the closing lines of the entered variables.
  std::string mLibelleIR;
  Currency mMontantIR;
  Currency mIRAncienMt;
  // Values the pre-calculation of the entered variables prepares for step J: the residence
  // allowance's entered amount (-1000: none) and base (absence base from step J itself), the base
  // and the rate of an item-1708 family-supplement back pay, the labels of the residence-allowance
  // back pay and of the family-supplement deduction, and 1609 when the back pay goes on item 1609.
  Currency mRub110Mt11;
  Currency mRub110Mt12;
  Currency mRub110Mt14;
  Currency mArgRappelSFT;
  std::string mRub110Texte6;
  std::string mRub110Texte8;
  int16_t mNoRubAuxiliaire = 0;
  // Half-days and days priced at a previous index: set by the previous-index lines; read by step
  // J's previous-period lines and by step T (days deducted from the standing elements).
  // mModeHoraireBis: no step sets it (0); read by step J.
  Currency mQtePrec;
  Currency mJoursPrec;
  int16_t mModeHoraireBis = 0;
  // Entered value of the employee's item 120 (weekly hours of the pension base): set by the
  // standing-element methods; read by CalcSupplemenFamilialDiff.
  Currency mValRub120;

  // Entered variables of the period (step S with its family rules and line computations).
  // 1 while the variable being processed is written here but kept for the lower pass: set by step
  // S's selection (position "W", item beginning with 15, fourth value above 0, first flag "0"),
  // cleared by its consumption; read by the input-type "1" line (first value less the fourth).
  int16_t mGardeVariable = 0;
  // Divisor of base x rate in step S's common line: 1 (rate per unit) or 100 (rate in percent). Set
  // by the rate line and the index-based line; read by the common line.
  int16_t mDiviseurTaux = 0;
  // Complementary-hours mode of the entered hours: 1 sends the lines of item 22 to item 2201, 2
  // while such a line is written. Read and set by step S's common line only; no step sets 1 yet.
  int16_t mTopHeuresComp = 0;
  // T(26) of an employee without index: set by step A; read by the hours line of families 20 and
  // 21 (its hourly value and the previous-index units), which clears it.
  Currency mT26NonIndicie;
  // Family-supplement amount, residence-allowance base and residence back pay of the status-5
  // hours lines: added to by step S's index-hours line; written as lines by step S's closing lines.
  Currency mMontantSFT;
  Currency mBaseResidence;
  Currency mRappelResidence;
  // Running family-supplement difference of the pass: started by CalcRub110 (item 1709, status 5),
  // added to by step S's index-hours line;
  // written by step S's closing lines (item mNoRubCalc110).
  Currency mRub110Mt2;
  // Back pay of family 36: the base of the residence-allowance back-pay line (item 1609), and the
  // overtime and family-supplement parts of the points back pay (items 2299 and 1709). Set by
  // step S's family 36 (the last two through CalculRappelPoints); read by its follow-up lines.
  Currency mRappelResidenceBase;
  Currency mRappelPointsMt2;
  Currency mRappelPointsMt3;
  // 1 when item 989 was entered: set by step S's family 989; read by the lower pass's take-back of
  // the benefits in kind (label "Reprise", cell 32 emptied).
  int16_t mHSJourNum1 = 0;
  // Hours of families 30 to 33 (hours, or hours / value 2): set by CalcRub110 (an entered item 154
  // with a third value), added to by step S's hours detail;
  // read by the lower pass's item 154 (its base), which clears it.
  Currency mRub110Mt28;
  // Hourly base of families 30 to 33: set by step S's hours detail (value 5, else item 1's
  // second value); read by its rate step, also for a later variable.
  Currency mBaseHoraireDetail;

  // The NBI line and its back pay (step K), the differential index and item 600 (steps M and N).
  // Item of the NBI line (9, or 9000 + option 38): set by step K; read by its back-pay line and by
  // the NBI absence regularisation of step H.
  int32_t mNoRubNBI = 0;
  // T4 of the NBI item (2: the overtime index leaves the NBI points out): set by step K; read by
  // the overtime hourly rates.
  Currency mRubT4Indice;
  // Running total of the regularisation and back-pay amounts of the pass: set by step K (its NBI
  // line starts it) and the regularisations of step H; no step reads it back yet.
  Currency mCumulRegul;
  // Label of the back-pay records: cleared by step K when a record carries its own label.
  std::string mTexteRappel;
  // Values the pre-calculation of the entered variables prepares for step K: the base of the NBI
  // back pay, the index and the labels of the 9009 line and of the NBI back-pay line, the days
  // (mJoursICCSG1, mJoursICCSG2) of the month paid elsewhere. Set by CalcRub110 (items 9 and 9009;
  // the days from entries 12, 1201 to 1204, 1205 and item 2's days for status 5 and above). Read
  // by step K (the days also by step N, by step G's fifth and sixth slots and by the CSG
  // compensation allowance's unpaid half-days).
  Currency mRub110Mt31;
  Currency mIndiceRub110;
  std::string mRub110Texte2;
  std::string mRub110Texte3;
  Currency mJoursICCSG1;
  Currency mJoursICCSG2;
  // Amount of an entered 9009 NBI regularisation (its amount, else the index salary of the entered
  // index): set by CalcRub110 (item 9009); scaled
  // and written by step K; read by the contributions pass's NBI base codes and by
  // CalcIndiciairePrec (the part of the month's NBI the days at another index do not reduce).
  Currency mRub110Mt18;
  // 1: item 600 is not prorated by the working-time share. No step sets it (0); read by step N.
  int16_t mTopSansQuotite = 0;
  // Item 600: the index amount at the working-time share (read by step N itself) and the month's
  // top-up (0 when none is due; read by the standing-hours and overtime-rate steps): set by step N.
  Currency mBase600;
  Currency mMontant600;
  // Housing bands: the band item walked, and the one-room and per-room values of the band reached.
  // Set by step N (the walk step A prepared) and, for the bracketed allowance named by T(9), by
  // EcritLignesRub (final steps); each reads what it set.
  Variant mLogementValeur1;
  Currency mLogementMt1;
  Currency mLogementMt2;
  // The item made current again after a walk over other items: set by step N (and the grade
  // index-salary line); read by the step that set it.
  Variant mNoRubriqueSauve;

  // Previous-index lines (step G). The seven line slots are filled by the pre-calculation of the
  // entered variables and written by step G, in this order: item 8 (quantity mReduction60), item 11
  // or 1108 (mRubPrec, quantity mUnitesICCSG, label mRub110Texte5), two "110x" items, days at the
  // previous index (1201 to 1204 and 12), days at the previous month's salary (1205) and days at an
  // explicit index (12059). Values, quantities and labels may be changed by CalcIndiciairePrec.
  Variant mPrecRub1;
  Currency mPrecVal1;
  std::string mPrecLib1;
  Currency mPrecVal2;
  Variant mPrecRub3;
  Currency mPrecVal3;
  Currency mPrecQte3;
  std::string mPrecLib3;
  Variant mPrecRub4;
  Currency mPrecVal4;
  Currency mPrecQte4;
  std::string mPrecLib4;
  Variant mPrecRub5;
  std::string mPrecLib5;
  Variant mPrecRub6;
  std::string mPrecLib6;
  Variant mPrecRub7;
  std::string mPrecLib7;
  // Days and index of the seventh slot (the days of the fifth and sixth are mJoursICCSG1 and
  // mJoursICCSG2, below): set by the pre-calculation; read by step G.
  Currency mPrecJours7;
  Currency mPrecIndice7;
  // The month's NBI amount: no step sets it (it stays 0); lowered by CalcIndiciairePrec for the
  // days at another index and read by its item-1108 lines (their NBI share goes to cell 184).
  Currency mMontantNBIMois;

  // NBI and base-salary regularisations (step H with its point-increase and period-difference
  // routines). Values of an entered item 2 that the pre-calculation prepares: the index points and
  // the days of an index change spread over the month's index-100 values (mRub110Mt3, mRub110Mt4),
  // and the amount of a regularisation entered as such (mRub110Mt5); read by step H.
  Currency mRub110Mt3;
  Currency mRub110Mt4;
  Currency mRub110Mt5;
  // Salary the absence regularisation prices (the month's index salary, or the salary at the
  // previous value of index 100) and the amount of its NBI line: set and read by step H.
  Currency mSalaireRegul;
  Currency mRegulNBIMt;
  // Whole amount of the index-100 change spread over the sub-periods: set by step H's sub-period
  // distribution; read by the point-increase routine.
  int16_t mRegulPointsEntier = 0;
  // 0: the period-difference routine prices a change of the value of index 100; 1: it prices the
  // increase of index points. Set by the point-increase routine; read by the period difference.
  int16_t mTopRegulPoints = 0;
  // Index-salary difference of one run of the period-difference routine: set by it; read by the
  // point-increase routine.
  Currency mEcartIndiciaire;
  // 1 when a status-5 employee has a regularisation: set by step H instead of its lines; read by
  // the hours lines of the entered variables, which price it.
  Currency mRegulStatut5;
  // Index, residence allowance and its base saved by the period-difference routine around its
  // sub-periods.
  Currency mIndiceSauve;
  Currency mIRSauve1;
  Currency mIRSauve2;

  // Pre-calculation of the entered variables (CalcRub110). The item (2 or 3690) of an absence entry
  // whose item has a fourth value of 1, flagged by mRub110Num1 for the lower pass.
  Variant mRubAbsence110;
  // Label, value and method text of the last entered sub-item (15, 1501 to 1505): set by
  // CalcSousRub110.
  std::string mSousRubLibelle;
  Currency mSousRubMontant;
  std::string mSousRubMethode;
  // 1 while the entry being routed stays in the table for the later steps: set and read by
  // CalcRub110; RUB4853 clears it in its mode 1.
  int16_t mRub4853Num1 = 0;
  // 1 when a non-titular employee has an entry of items 8020 to 8028: set by CalcRub110.
  int16_t mTopRub110 = 0;

  // Hours and overtime (steps O, P, Q with Q1, Q2, Q4, and the hourly rates of Q3).
  // Step O's rates: items 400 + 401; item 104 (or the employee's variant 1021 + option 4) + 105;
  // their sum; item 125 when item 8029's flags ask for it. Set and read by step O.
  Currency mTauxRetenues400;
  Currency mTauxRetenues104;
  Currency mTauxRetenuesHS;
  Currency mTauxRub125;
  // The standing index hours kept while step P decides the label of the item-22 entry it appends:
  // set and read by step P.
  Currency mHeuresForfaitLigne;
  // Overtime hours of the merged hours records counted against the band limit: added to by step
  // Q1's overtime bands; cleared only by the resets.
  Currency mCumulHeuresSupp;
  // Hours and amounts of the overtime lines step Q4 wrote, priced at the current index (1) and at
  // the previous index (2): cleared by step Q, added to by step Q4.
  Currency mTotalHSBase1;
  Currency mTotalHSMontant1;
  Currency mTotalHSBase2;
  Currency mTotalHSMontant2;
  // The index hourly-rate step (called by the entered-variable rules): the hourly rate in
  // hundredths of the currency unit, and the hours of families 24 and 25 above the 14-hour
  // threshold. Set by that step; read by the entered-variable rules that write the lines above the
  // threshold.
  Currency mTauxHoraireHS;
  Currency mHeuresAuDela24;
  Currency mHeuresAuDela25;
};

}  // namespace remuvax

#endif  // REMUVAX_DRIVER_ETAT_HAUT_H_
