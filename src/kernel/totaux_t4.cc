// Derived totals of the cumulative cells: the employer part of an item in the CSG and CRD bases.
#include "driver/calc.h"
#include "kernel/outils_lignes.h"

namespace remuvax {

using lignes::Entier;

void Calc::CalculT4Complements() {
  Currency f;
  const std::string drapeau = lignes::Drapeau(mRubBCOT, 4);
  if (drapeau == "1") f = Entier(1);
  if (drapeau == "2") f = Entier(-1);
  bool plafonne = false;
  if (mRubT4 > Entier(100)) {
    mRubT4 = Entier(100);
    plafonne = true;
  }
  if (f != Currency()) f = Currency::FromDouble((f * mRubT4).ToDouble() / 100);
  // The employer part is added here; the employer-cell rule of cell 76 must not add it again.
  if (mRubZP == 76) mRubZP = 0;
  const Currency x = mMontantPat * f;
  mCumul[4] += x;
  mCumul[76] += x;
  if (mRubT4 != Entier(97) && !plafonne) mCumul[95] += x;
  lignes::PoseDrapeau(mRubBCOT, 4, "0");
}

}  // namespace remuvax
