// Salary tax of pay item 147: the monthly amount made annual, cut into three bands by two
// thresholds, each band at its own rate, the annual tax brought back to a month.
#include "driver/calc.h"
#include "kernel/outils_lignes.h"
#include "runtime/utils_number.h"

namespace remuvax {

using lignes::Entier;

int16_t Calc::CalcBaseAnnuelle(Currency montant) {
  mNoRubrique = Variant(int32_t{147});
  // The first threshold when the item gives none.
  if (mRubPREV == Currency()) mRubPREV = Entier(7491);
  const Currency t1 = mRubPREV;
  const Currency t2 = mRubTOUV > Entier(14000) ? mRubTOUV : Entier(2) * t1 - Entier(22);
  const Currency annuel = Entier(12) * montant;
  if (annuel <= t1) {
    mBasePat = annuel;
    mTauxPat = mRubTPAT;
    mMontantPat = ArrondiCur((annuel * mRubTPAT).ToDouble() / 1200, 0);
    mCumul[163] = annuel;
    mCumul[164] = mMontantPat;
  } else {
    Currency impot = t1 * mRubTPAT;
    if (annuel <= t2) {
      impot += (annuel - t1) * mRubT3;
    } else {
      impot += (t2 - t1) * mRubT3 + (annuel - t2) * mRubT4;
    }
    mMontantPat = ArrondiCur(impot.ToDouble() / 1200, 0);
    mBasePat = montant;
    // The effective rate in percent.
    mTauxPat = DiviseEnDouble(Entier(100) * mMontantPat, montant.ToDouble());
    mCumul[163] = montant;
    mCumul[164] = mMontantPat;
  }
  // The line adds nothing to the cells through the item's own positions.
  mRubZO = mRubZP = mRubZB = 0;
  return 0;
}

}  // namespace remuvax
