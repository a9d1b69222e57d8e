// Provident-scheme base: the share of a contribution amount that the item's PREV value names, into
// cell 88 ("Base taxe Prévoyance") and the CSG and CRD bases.
#include "driver/calc.h"
#include "kernel/outils_lignes.h"
#include "runtime/utils_number.h"

namespace remuvax {

using lignes::Entier;

Currency Calc::AjouteBaseCotis(Currency montant) {
  if (mRubPREV >= Entier(5) && mRubPREV <= Entier(100)) {
    const Currency x = ArrondiCur((montant * mRubPREV).ToDouble() / 100, 2);
    mCumul[88] += x;
    MajCumulBase(x);
  }
  return Currency();
}

Currency Calc::MajCumulBase(Currency montant) {
  if (lignes::Drapeau(mRubBCOT, 4) == "2") montant = Currency();
  Currency t = mRubT4;
  const bool sansT4 = t == Currency();
  if (t == Currency()) t = Entier(100);
  // A fraction is a percentage written as such.
  if (t < Entier(1)) t = t * Entier(100);
  if (t == Entier(102)) montant = Currency();
  const Currency y = ArrondiCur((montant * t).ToDouble() / 100, 2);
  if (mCumul[76] != Currency()) mCumul[76] += y;
  if (mCumul[4] != Currency()) mCumul[4] += y;
  if (t == Entier(100)) mCumul[95] += y;
  if (sansT4) mCumul[95] -= y;
  if (mRubZP == 76) mRubZP = 0;
  mRubT4 = Currency();
  lignes::PoseDrapeau(mRubBCOT, 1, "0");
  return Currency();
}

}  // namespace remuvax
