// The computed-line table: storing one line, and the extra amounts handed to the host with it.
#include <string>

#include "driver/calc.h"
#include "runtime/text.h"
#include "runtime/utils_string.h"
#include "runtime/vb_error.h"

namespace remuvax {

int16_t Calc::FonctionWrite_5(int16_t n, const std::string& /*texte*/, Currency base,
                              Currency taux, Currency montantOuv, Currency montantPat,
                              Currency tauxPat) {
  mNomProcedure = "FonctionWrite_5";
  mLigRub[n] = mNoRubrique;
  mLigLibelle[n] = mRubLibelle;
  mLigBaseOuv[n] = base;
  mLigTauxOuv[n] = taux;
  mLigMontOuv[n] = montantOuv;
  mLigMontPat[n] = montantPat;
  mLigTauxPat[n] = tauxPat;
  mLigArticle[n] = TrimSpaces(mArticleLigne);
  mLigFonction[n] = mLigArticle[n].empty() ? "" : CharLeft(CompleteDroite(mFonction, 6), 6);
  mLigBasePat[n] = mBasePat;
  mLigDivers[n] = mLigneDivers > 0 ? mLigneDivers : 0;
  mLigDtDebut[n] = 0;
  mLigDtFin[n] = 0;
  if (mDtDebut > 0 && mDtFin > 0) {
    mLigDtDebut[n] = mDtDebut;
    mLigDtFin[n] = mDtFin;
  } else if (mTopPeriode != 0 && mDtDebutRegul > 0 && mDtFinRegul > 0) {
    mLigDtDebut[n] = mDtDebutRegul;
    mLigDtFin[n] = mDtFinRegul;
  }
  mLigPosRub[n] = getRUBPosRub(mNoRubrique);
  mLigTypeMontant[n] = getRUBTypeMontant(mNoRubrique);
  mLigVersExceptDSN[n] = getRUBVersExceptDSN(mNoRubrique);
  return 0;
}

std::string Calc::PAgents2Fabrique() {
  mNomProcedure = "PAgents2Fabrique";
  if (mMtTravailNoyauBas1 + mTabAgent[23] + mCumul[25] == Currency()) return "";
  const Currency zero;
  Currency a = mTabAgent[15];
  Currency b = mTabAgent[20] - mMtTravailNoyauBas1;
  if (b < zero) a = b = zero;
  Currency c = mTabAgent[13] - mCumul[23];
  if (c < zero) c = zero;
  Currency d = mTabAgent[14] - mCumul[25];
  if (d < zero) d = zero;
  const std::string fin(1, '\x01');
  return FormatPoint(b, "0.00") + fin + FormatPoint(a, "0.00") + fin + FormatPoint(c, "0.00") +
         fin + FormatPoint(d, "0.00") + fin;
}

}  // namespace remuvax
