// Family supplement: a fixed part and, from the second child on, a percentage of the index salary
// at an index held between a floor and a ceiling; and its adaptation to the share of it that a
// part-time or shared entitlement keeps.
#include <string>

#include "driver/calc.h"
#include "employee/agent.h"
#include "kernel/nom_procedure.h"
#include "kernel/outils_lignes.h"
#include "runtime/utils_number.h"
#include "runtime/variant.h"

namespace remuvax {

using lignes::D;
using lignes::Entier;

namespace {
// The percentage of the index salary to the cent: rounded half away from zero when the
// employer's rounding mode (item 17's third value) is 1, cut otherwise.
Currency Pourcentage(Currency produit, bool arrondi) {
  if (arrondi) return ArrondiCur(D(produit) / 100, 2);
  return DiviseEnDouble(PlancherCur(produit), 100);
}

}  // namespace

int16_t Calc::SupplemenFamilial(Currency nbEnfants, Currency indice, Currency valeurIndice100,
                                Currency& resultat) {
  const NomProcedure nomProcedure(mNomProcedure, "SupplemenFamilial");
  // n children, of whom the employee receives the supplement for d (the first decimal); the
  // conversions round halves to even, so 3 children at a half share give 2.
  const int16_t n = CInt(Variant(TronqueCur(nbEnfants)));
  int16_t d = CInt(Variant((nbEnfants - Entier(n)) * Entier(10)));
  if (d == n) d = CInt(Variant(static_cast<double>(n) / 2));
  if (d == 0) d = n;
  if (mCodesTable2[20] == 8) d = n;

  // No children, or a count below zero that no employee can have: no supplement.
  if (n <= 0) {
    resultat = Currency();
    return 0;
  }
  if (n == 1) {
    resultat = ArrondiCur(mParSFT1, 2);
    return 0;
  }
  Currency points = indice;
  const int16_t echelle = mCodesTable2[8];
  if (echelle < 1 || echelle > 3) {
    if (points > mBorneHauteSFT) points = mBorneHauteSFT;
    if (points < mBorneBasseSFT) points = mBorneBasseSFT;
  }
  const Currency salaire = SalaireIndiciaire(points, valeurIndice100);
  const bool arrondi = mParSFT4 == Entier(1);
  // 3 % for two children, 8 % for three, 6 % more for each further child.
  mMtSFTPct = Pourcentage(salaire * Entier(n == 2 ? 3 : 8), arrondi);
  const Currency p8 = Pourcentage(salaire * Entier(8), arrondi);
  const Currency p6 = Pourcentage(salaire * Entier(6), arrondi);
  if (n > 3) mMtSFTPct = p8 + Entier(n - 3) * p6;
  const Currency total = Entier(d) * (mParSFT2 + mMtSFTPct + Entier(n) * mParSFT3);
  resultat = ArrondiCur(D(total) / n, 2);
  return 0;
}

int16_t Calc::CalcSupplemenFamilialDiff() {
  const Currency cent = Entier(100);
  // Activity codes 08 and 09: the post's weekly hours against the employee's.
  Currency q = cent;
  const std::string activite = mAgent ? mAgent->mCARACTIV : std::string();
  if (activite == "08" || activite == "09") {
    if (mAgent->mHRHEBAG < mAgent->mHRHEBPOSTE) {
      if (mHeuresHebdo > Currency()) {
        q = Currency::FromDouble(D(cent * mAgent->mHRHEBPOSTE) / D(mHeuresHebdo));
        if (q == Currency()) q = cent;
      }
    } else {
      q = Currency();
    }
  }

  const Currency t23 = mTabAgent[23];
  const int16_t code = mCodesTable2[20];
  if (code == 2) {
    if (t23 <= Entier(50)) mQuotiteSFT = t23 * Entier(2);
  } else if (code != 3) {
    // Codes 2 (above 50 %) and 3 keep the share left by the previous call.
    mQuotiteSFT = mValRub120 <= Currency()
                      ? t23
                      : Currency::FromDouble(D(mHeuresHebdo * t23) / D(mValRub120));
  }
  if (mValeurENF == Entier(1)) mQuotiteSFT = cent;
  mMtSFT2 = ArrondiCur(D(mMtSFT2 * mQuotiteSFT) / 100, 2);

  // Never less than the supplement at the family-supplement index, in the hours share.
  Currency s;
  SupplemenFamilial(mTabAgent[8], mIndiceSFT, mValeurIndice100, s);
  const Currency recalcule = Currency::FromDouble(D(s * q) / 100);
  if (recalcule > mMtSFT2) mMtSFT2 = recalcule;
  if (code == 3) mMtSFT2 = ArrondiCur(D(mMtSFT2) / 2, 2);
  if (mMtSFT1 != Currency()) return 0;
  mSFTDiffMt1 = ArrondiCur(D(mSFTDiffMt1 * mQuotiteSFT) / 100, 2);
  return 0;
}

}  // namespace remuvax
