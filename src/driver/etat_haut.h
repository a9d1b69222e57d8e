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
  // read by the line writers' grouping.
  int16_t mEtapeFin = 0;
  // First-run marker: 1 from the resets; read by the upper pass's first run.
  int16_t mTopHaut1 = 0;
  // Days of absence entered under a sub-item (one whose third value is 1), beside mAbsence: set by
  // the pre-calculation of the entered variables; read by the standing-element methods that prorate
  // by the days of absence (mAbsence + mAbsence2).
  Currency mAbsence2;
  // Hourly rate (script variable TH): set by the base-salary steps; read by MethodeLG ("TEMPS") and the
  // formula binding.
  Currency mValeurTH;
  // Weekly hours of the second working-time share (item 3613): set by the pre-calculation; handed
  // by EcritLigne to LibelleJoursIndice, which does not use it.
  Currency mRub110Mt6;
  // Rate of the 1109 entry: set by the pre-calculation; read by MajCumulsLigne (BCOT position 6).
  Currency mRub110Mt21;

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
  // entered-method interpreters; read by step E (cell 75).
  Currency mValRub9000;
  // Item and units (sixtieths) of the previous-index days line: set by the pre-calculation; read
  // and cleared by the main sequence's closing line.
  Variant mRubPrec;
  Currency mUnitesICCSG;

  // The upper pass's own values.
  // 1 for a month written as a recovery (entered item 3627): cleared at the start of the pass, set
  // by the pre-calculation; read by step F (and the later index steps).
  int16_t mTopHaut = 0;
  // 1 when the month has absence days: set by step A; read by the pre-calculation's later lines.
  int16_t mModeRub110 = 0;
  // Standing monthly hours T(26), as index hours or as hourly hours: set by step A; read by the
  // hours steps.
  Currency mHeuresForfaitIndice;
  Currency mHeuresForfaitHoraire;
  // Rooms of the employee's housing and the first band item of its benefit in kind: set by step A;
  // read by step N.
  Currency mLogementPieces;
  Currency mLogementBande;
  // Index in use by the index computations of the moment: set by step B (and by the standing
  // elements' methods), defaulted by the main sequence before the entered variables.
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
  // Hours of the withheld days: added to by step F; read by the previous-index steps.
  Currency mIndPrecMt1;
  // Amount of the absence regularisation line written by step F (or step H); cleared by the main
  // sequence for status 5; read by the lower pass.
  Currency mMtTravailHautBas1;
  // Worker amounts written by steps P, S, Q and S: set by the main sequence; read by step O, the
  // previous-index days line and the formula binding (SP = cell 10 minus it).
  Currency mEcartMontantOuv;
  // Days of item 1409 converted so far for status 3: set by Methode_R and the previous-index back-pay
  // line; read by Methode_R (label and cell 9).
  Currency mRappelMt1;

  // Family supplement and residence allowance (step J), and what the earlier steps leave for it.
  // Number of children (script variable ENF), the integer part of T(8), and the count the rate
  // uses: set by step J; read by the formula binding, CalcSupplemenFamilialDiff and the hours lines.
  Currency mValeurENF;
  Currency mSFTIRMt1;
  // CSG and CRDS rates, and the worker social-security rates for a contract agent, taken off the
  // net family supplement of options 6 and 16: set by step J.
  Currency mTauxCSG400;
  Currency mSFTIRMt2;
  // The month's family supplement, and its deduction (absence, or the period difference of the
  // regularisations): set by step J (mSFTDiffMt1 also by the regularisations), rescaled by
  // CalcSupplemenFamilialDiff; read by step J's lines and the hours lines.
  Currency mMtSFT2;
  Currency mSFTDiffMt1;
  // Entered family-supplement amount (-1000: none, which clears the deduction): set by the
  // pre-calculation of the entered variables; read and cleared by step J; the back pay adds to it.
  Currency mMtSFT1;
  // 1 when an entered amount replaced the family-supplement deduction: set by step J; read by the
  // hours lines of the entered variables.
  int16_t mCodeSFTNet = 0;
  // Index floor and ceiling of the family supplement: set by step J (item 17's values 2 and 1) and
  // the entered variables; read by SupplemenFamilial.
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
  // Half-days and days priced at a previous index: set by the previous-index lines; read by step J's
  // previous-period lines and by step T (days deducted from the standing elements). mModeHoraireBis: no step sets it (0); read by step J.
  Currency mQtePrec;
  Currency mJoursPrec;
  int16_t mModeHoraireBis = 0;
  // Entered value of the employee's item 120 (weekly hours of the pension base): set by the
  // standing-element methods; read by CalcSupplemenFamilialDiff.
  Currency mValRub120;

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
  // (mJoursICCSG1, mJoursICCSG2) of the month paid elsewhere. The pre-calculation does not fill
  // them yet: they stay 0 and empty. Read by step K (the days also by step N).
  Currency mRub110Mt31;
  Currency mIndiceRub110;
  std::string mRub110Texte2;
  std::string mRub110Texte3;
  Currency mJoursICCSG1;
  Currency mJoursICCSG2;
  // Amount of an entered 9009 NBI regularisation: set by the pre-calculation (not yet: 0); scaled
  // and written by step K; read by the contributions pass's NBI base codes.
  Currency mRub110Mt18;
  // 1: item 600 is not prorated by the working-time share. No step sets it (0); read by step N.
  int16_t mTopSansQuotite = 0;
  // Item 600: the index amount at the working-time share (read by step N itself) and the month's
  // top-up (0 when none is due; read by the standing-hours and overtime-rate steps): set by step N.
  Currency mBase600;
  Currency mMontant600;
  // Housing bands: the band item walked, and the one-room and per-room values of the band reached.
  // Set by step N (the walk step A prepared); read by step N alone.
  Variant mLogementValeur1;
  Currency mLogementMt1;
  Currency mLogementMt2;
  // The item made current again after a walk over other items: set by step N (and the grade
  // index-salary line); read by the step that set it.
  Variant mNoRubriqueSauve;

  // Hours and overtime (steps O, P, Q with Q1, Q2, Q4, and the hourly rates of Q3).
  // 1 when an entered item between 8019 and 8029 asks for the contribution line on the variable and
  // hours pay (status above 1): set by the pre-calculation of the entered variables (it does not set
  // it yet: 0); read by step O.
  int16_t mTopRub110 = 0;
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
  // The index hourly-rate step (called by the entered-variable rules): the hourly rate in hundredths
  // of the currency unit, and the hours of families 24 and 25 above the 14-hour threshold. Set by
  // that step; read by the entered-variable rules that write the lines above the threshold.
  Currency mTauxHoraireHS;
  Currency mHeuresAuDela24;
  Currency mHeuresAuDela25;
};

}  // namespace remuvax

#endif  // REMUVAX_DRIVER_ETAT_HAUT_H_
