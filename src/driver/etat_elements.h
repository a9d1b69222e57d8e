// Working values of the employee's standing pay elements: what the method table and its two
// interpreters (the situation parameters entered as pay items, method 42, and the other entered
// methods) leave for the passes, and the values the upper pass's two walks over the elements keep.
// Each field's comment names the routine that sets it and those that read it.
#ifndef REMUVAX_DRIVER_ETAT_ELEMENTS_H_
#define REMUVAX_DRIVER_ETAT_ELEMENTS_H_

#include <cstdint>
#include <string>

#include "runtime/currency.h"
#include "runtime/variant.h"

namespace remuvax {

struct EtatElements {
  // 1 when the element's value was taken (its slot is then freed): set by MethodeZ and
  // MethodeAutre; read by TABLE2_METHODE.
  int16_t mTopElementPris = 0;
  // The element's own item when the interpreters map a family (1150-1159 to 115, 1140-1149 to 114):
  // set by MethodeZ and MethodeAutre; read by their rows 114 and 115.
  Variant mNoRubOrigine;

  // Values entered through the standing elements: set by MethodeZ and MethodeAutre; read by the
  // passes that price the items they name.
  Currency mValRub79;
  Currency mValRub124;
  Currency mValRub124b;
  // Item 401's value (1: no CRDS): set by the standing-element methods; read by the CSG group (no
  // CRDS base) and the lower pass's CSG lines (no CRDS line).
  Currency mValRub401;
  Currency mValRub1128;
  Currency mValRub1246;  // also set by CalcRub110 (item 1246)
  Currency mValRub1401;
  int32_t mValRub1718 = 0;
  Currency mValRub1896;
  Currency mValRub1951;
  Currency mValRub2905;  // capped amount of item 2905
  Currency mValRub2906;  // its excess over the ceiling (or an entered 2906)
  // Gap between the entered item 1246 and its year-to-date cell 124.
  Currency mEcartRub1246;
  int16_t mTopRub131 = 0;
  int16_t mTopRub134 = 0;
  int16_t mTopRub143 = 0;
  int16_t mTopRub1109 = 0;  // no month reduction line: read and cleared by the overtime reduction
  int16_t mTopRub1127 = 0;
  int16_t mTopRub1128 = 0;
  int16_t mTopRub1898 = 0;
  // 1 for an item-115 element of method 1, 2 for method 35: set by MethodeAutre.
  int16_t mTypeRub114 = 0;
  // Values method 42 keeps for the items it cannot apply itself (102, 104x, 106x) and the choice of
  // item 115 (1 or 2).
  Currency mMethodeZMt2;
  Currency mMethodeZMt3;
  int16_t mMethodeZNum1 = 0;
  // The items 1040 + suffix and 1060 + suffix of a 104x or 106x element.
  int32_t mRubSuffixe104 = 0;
  int32_t mRubSuffixe106 = 0;
  // The item 1430 + e (or the element's 1431..1438) of an item-143 element.
  int32_t mNoRub143x = 0;

  // Values of the upper pass's walks over the standing elements (step T).
  // Half-days of the previous-index lines (beside mJoursPrec): added to by CalcIndiciairePrec (step
  // G) for statuses 1 and 2; read by step T.
  Currency mCumulQtePrec;
  // 1 when an item-985 element without amount was met: set by step T; read by the contributions
  // pass.
  int16_t mNumTravailHautCharges1 = 0;
  // Amount an item-97 element computed (no line): set by step T1; read by the lower pass.
  Currency mMtTravailHautBas2;
  // Running total of the amounts of some entered-variable lines: set by step S; read by method 1 of
  // step T1 (its base when positive).
  Currency mBaseCumulee;
  // Entered hours of families 20 and 21: set by step S; read by step T1 (status 5 working time).
  Currency mTotalHeuresHaut;
  // Work value of method 35 of step T1.
  Currency mBaseCas35;
  // Rate and base of the pending regularisation line of one element: set and cleared by step T1.
  Currency mTauxRegul;
  Currency mMethodePlusMt2;
  // The fire allowance's share IndemniteFeu counted for the element being priced (step T1's method
  // 21), kept apart from the item's flags, which a later read of the item gives back: the count
  // stands for the element's own line. Set by method 21 (total3: cell 91 and working total 3;
  // total1: working total 1 as well); read by MajCumulsLigne, which then counts that line neither
  // again through IndemniteFeu nor into those totals; cleared by step T1 before the element's
  // "Régul." line (which counts its own share) and at its end, and by step T when an element
  // begins and after its walk.
  struct FeuElement {
    bool total3 = false;
    bool total1 = false;
  };
  FeuElement mFeuElement;
};

}  // namespace remuvax

#endif  // REMUVAX_DRIVER_ETAT_ELEMENTS_H_
