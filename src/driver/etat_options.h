// The employer's settings held by pay items that carry no pay (value of index 100, hours per month,
// residence and family-supplement factors, rounding options, overtime multipliers) and the
// employee's hours derived from them. LireOptionsRubriques reads them once per payslip at the start
// of the upper pass, ConvHoraireMensuel derives the hours; every later step reads them. Each
// field's comment names what sets it and what reads it.
#ifndef REMUVAX_DRIVER_ETAT_OPTIONS_H_
#define REMUVAX_DRIVER_ETAT_OPTIONS_H_

#include <cstdint>

#include "runtime/currency.h"

namespace remuvax {

struct OptionsRubriques {
  // Item 1: values 2, 3, 4 (mParRubArrondib: the monthly minimum wage, which the index-salary line
  // computes from the hours of presence when it is 0) and 1 when its METHODE is "ARRONDI". Set by
  // LireOptionsRubriques; read by the index-salary line and the rules that round on them; value 3
  // by the housing-room supplement of step A.
  Currency mParRubArrondic;
  Currency mParRubArrondid;
  Currency mParRubArrondib;
  int16_t mParRubArrondi = 0;
  // Value of index 100 as loaded and as the index computations use it (item 6, or item 3 for the
  // scale options): set by LireOptionsRubriques, CalcRub110 (an entered item 6; items 9008 and 9009
  // for the entry they price) and step B; mValeurPoint restored from
  // mValeurPointRef by the main sequence after the regularisations. Read by every index step.
  Currency mValeurPointRef;
  Currency mValeurPoint;
  // Item 6 values 3 and 4 (item 3's T3 and T4 under the scale options): set by LireOptionsRubriques
  // and step B; read by step D (the values of index 100 in force during the month).
  Currency mParRub6b;
  Currency mParRub6;
  // The employee's index, T(6): set by LireOptionsRubriques; read by the main sequence and the
  // index steps.
  Currency mIndiceAgent;
  // Item 10 values 1, 2 and 4: set by LireOptionsRubriques; read by the index-salary rules.
  Currency mParRub10;
  Currency mParRub10b;
  Currency mParRub10c;
  // Residence-allowance factor in percent (item 16 value 1, or an entered factor; halved or zeroed
  // by the parameter's option), its value 2 and its article slot: set by LireOptionsRubriques; read
  // by the hourly rate of the main sequence and the residence allowance.
  Currency mTauxResidence;
  Currency mParRub16g;
  int16_t mParRub16f = 0;
  // Overtime multipliers (1.25, 1.27, 2.0833, 2.5, 1.1 unless item 22999 gives its own) and the
  // monthly overtime ceiling (Plafond_HS): set by LireOptionsRubriques; read by the overtime steps.
  Currency mParRub16;
  Currency mParRub16b;
  Currency mParRub16c;
  Currency mParRub16d;
  Currency mParRub16e;
  Currency mParRub17b;
  // Family supplement: item 17 values 1 to 3 (mIndiceSFT the index of the supplement) and article
  // slot; item 1709 (else 19) parts: set by LireOptionsRubriques; read by the family supplement and
  // its back pay, mParSFT1 and mParSFT2 also by the index-point back pay.
  Currency mParRub17c;
  Currency mIndiceSFT;
  Currency mParSFT4;
  int16_t mParRub17 = 0;
  Currency mParSFT1;
  Currency mParSFT2;
  Currency mParSFT3;
  // The item that supplied the family-supplement parts (1709 or 19): set by LireOptionsRubriques
  // and by CalcRub110 (entered items 1709, 1708, 19); read by step S's closing lines.
  int16_t mNoRubCalc110 = 0;
  // Item 1709 (or 19) value 4 as a whole number; mParRubDivers1 cleared by ConvHoraireMensuel for
  // the family options 1 to 4. Read by the miscellaneous items.
  int16_t mParRubDivers1 = 0;
  int16_t mParRubDivers2 = 0;
  // Entered value of the employee's item 10 (T(6) + T(37), or the second index T(7) for a
  // fractional child count): set by LireOptionsRubriques and ConvHoraireMensuel; read by the main
  // sequence.
  Currency mValRub10b;
  // Hours: the weekly quantity T(2) (made monthly in hours mode 1), the monthly hours (item 195,
  // else T(2), else 151.67), the weekly hours (item 195 value 4, else 35), the reference monthly
  // hours and the hours mode (option 16). Set by ConvHoraireMensuel; read by the base-salary steps,
  // the hours steps and the rules that price hours.
  Currency mQteHebdo;
  Currency mHeuresMensuelles;
  Currency mHeuresHebdo;
  Currency mHeuresMoisRef;
  // The hours mode is also set by the previous-index lines (step G and CalcIndiciairePrec: 1, or 2
  // for an item whose PREV is 2), which tells how the later lines are prorated.
  int16_t mModeHoraire = 0;
  // Rounding code of ArrondiSelonMasque (0, or 1 to 3 more decimals): set by ArrondiSelonMasque;
  // read by its callers.
  int16_t mValeurArrondie = 0;
};

}  // namespace remuvax

#endif  // REMUVAX_DRIVER_ETAT_OPTIONS_H_
