// The computed-line table and the cumulative cells: writing one line with its amounts, clearing the
// line being built, and the extra amounts handed to the host with the payslip.
#include <cstdlib>
#include <string>

#include "driver/calc.h"
#include "kernel/nom_procedure.h"
#include "kernel/outils_lignes.h"
#include "runtime/cle_rubrique.h"
#include "runtime/text.h"
#include "runtime/texte_delimite.h"
#include "runtime/utils_number.h"
#include "runtime/utils_string.h"
#include "runtime/vb_error.h"

namespace remuvax {

using lignes::Entier;

namespace {

// Refuses a cell number the cumulative array does not hold, naming the item.
void VerifieCellule(int32_t cellule, const Variant& rubrique) {
  if (cellule >= 0 && cellule <= kDerniereCellule) return;
  throw VbError(kErrSubscript, "Cellule de cumul " + std::to_string(cellule) + " hors de 0 à " +
                                   std::to_string(kDerniereCellule) + " (rubrique " +
                                   TexteCle(rubrique) + ")");
}

}  // namespace

// Checks the table, the cells and the day count first. It then adds the line's amounts to the
// cells, the employer totals and the hours cells, stores the line at the next index through
// FonctionWrite_5, and adds to the two running totals. Type 3 lines also feed totals 27 and 28.
void Calc::LigneEcrit(int16_t type) {
  // Everything that can refuse the line is checked first: a refused line leaves no amount in a
  // cell or a total.
  if (mNbLignes >= kDerniereLigne) {
    // mNbLignes counts the lines already written, so the highest index that can be written is
    // kDerniereLigne.
    throw lignes::TablePleine(mNoRubrique);
  }
  // A type 3 line with no employee cell, and with NombreDebutCle(…, 3) from 150 up to but not
  // including 190, is posted to cell 28. In every other case the line's own mRubZO is used.
  const int16_t zo = (type == 3 && mRubZO == 0 && NombreDebutCle(mNoRubrique, 3) >= 150 &&
                      NombreDebutCle(mNoRubrique, 3) < 190)
                         ? int16_t{28}
                         : mRubZO;
  // A negative cell number means "subtract from cell -n", so only its magnitude has to be in
  // range.
  VerifieCellule(std::abs(int32_t{zo}), mNoRubrique);
  VerifieCellule(std::abs(int32_t{mRubZP}), mNoRubrique);
  VerifieCellule(mRubZHeures, mNoRubrique);
  // With mArgJoursIndice0 positive and a day count of 30, the rate rebuilt further down would be
  // (30 - 30) / 30 = 0, and the base would then be divided by that rate.
  if (mArgJoursIndice0 > Currency() && mArgJoursIndice1 == Entier(30)) {
    throw VbError(kErrDivisionByZero);
  }

  // The cell and the written line take this amount rounded to 2 decimals. Totals 27 and 28 add the
  // unrounded amount and round only the sum.
  const Currency montant = mMontant * mCoefMontant * Entier(mSigneMontant);
  const Currency montantArrondi = ArrondiCur(montant, 2);
  mRubZO = zo;
  // The sign of the cell number chooses between adding and subtracting; cell 0 receives nothing.
  if (mRubZO > 0) {
    mCumul[mRubZO] += montantArrondi;
  } else if (mRubZO < 0) {
    mCumul[-mRubZO] -= montantArrondi;
  }
  mMontantSigne = Currency();
  // Posting to cell 32 forces the line's article to rank 2.
  if (mRubZO == 32) mRangArticleTaxe = 2;
  if (type == 3) {
    if (mRubZO == 27) mTotalCotis27 = ArrondiCur(mTotalCotis27 + montant, 2);
    if (mRubZO == 28) mTotalCotis28 = ArrondiCur(mTotalCotis28 + montant, 2);
  }
  // The employer amount is scaled by the coefficient but not by mSigneMontant.
  CumulPatronal(mRubZP, mMontantPat * mCoefMontant);
  // The base goes into both the hours cell and cell 75. The hours cell is then cleared so that the
  // next line does not post the same hours again.
  if (mRubZHeures != 0) {
    mCumul[mRubZHeures] += mBase;
    mCumul[75] += mBase;
    mRubZHeures = 0;
  }
  // This amount is neither signed nor rounded.
  if (mRubTTYPE.starts_with("N") && mNumTravailNoyauBas2 == 1) {
    mCumul[84] += mMontant * mCoefMontant;
  }
  // The cells are cleared so that the next line starts with none.
  mRubZO = 0;
  mRubZP = 0;

  // Rank 1 with no employer amount is moved to rank 2.
  if (mRangArticleTaxe == 1 && mMontantPat == Currency()) mRangArticleTaxe = 2;
  // The rank is always at least 1 after LireRUBTab; a line written without an item has no article.
  mArticleLigne = mRangArticleTaxe >= 1
                      ? CharMid(mArticleTaxe, static_cast<size_t>(8 * mRangArticleTaxe - 7), 8)
                      : std::string();
  // Lines of type T or C, and items starting with "19" whose POSRUB is W, are written without an
  // article.
  if (mRubTTYPE.starts_with("T") || mRubTTYPE.starts_with("C") ||
      (CleCommencePar(mNoRubrique, "19") && mRubPOSRUB == "W")) {
    mArticleLigne = "";
  }
  ++mNbLignes;
  mTauxPat = ArrondiCur(mTauxPat, 3);
  // A line that has only an employer amount, unless it is type 5, is written with a zero base and
  // a zero rate.
  if (type != 5 && mMontant == Currency() && mMontantPat != Currency()) {
    mTaux = 0;
    mBase = Currency();
  }
  // Worked example: mArgJoursIndice1 = 12 gives a rate of 18/30 = 0.6, so an amount of 300 gives a
  // base of 500.00 and a written rate of 0.6.
  if (mArgJoursIndice0 > Currency()) {
    mTaux = (Entier(30) - mArgJoursIndice1).ToDouble() / 30;
    mBase = ArrondiCur(DiviseDouble(mMontant.ToDouble(), mTaux), 2);
    mTaux = Arrondi(mTaux, 2);
  }
  FonctionWrite_5(mNbLignes, "", mBase, Currency::FromDouble(mTaux), montantArrondi, mMontantPat,
                  mTauxPat);
  mTotalMontantOuv += ArrondiCur(mMontant * mCoefMontant, 2);
  mTotalMontantPat += mMontantPat;
}

// Items 76 and 69 have their own rules. Any other positive cell is lowered by p, and cell -zp is
// raised by p when zp is zero or negative.
void Calc::CumulPatronal(int16_t zp, Currency p) {
  const Currency zero;
  if (zp == 76) {
    if (mRubT4 == zero) {
      mCumul[76] -= p;
      return;
    }
    // A value 4 below 1 is taken as a fraction and is kept as a percentage: 0.05 becomes 5. x is
    // then computed from mMontantPat, not from p.
    if (mRubT4 < Entier(1)) mRubT4 = mRubT4 * Entier(100);
    const Currency x = ArrondiCur((mMontantPat * mRubT4).ToDouble() / 100, 2);
    // Cells 76 and 4 receive x only if they already hold an amount.
    if (mCumul[76] != zero) mCumul[76] += x;
    if (mCumul[4] != zero) mCumul[4] += x;
    // Cell 95 receives x only when, after the addition, it equals the updated cell 4.
    if (mCumul[95] != zero && mCumul[95] + x == mCumul[4]) mCumul[95] += x;
  } else if (zp == 69) {
    // The first posting seeds cell 21 with the employer base and copies cell 16 into cell 145.
    if (mCumul[21] == zero) {
      mCumul[21] = mBasePat;
      mCumul[145] = mCumul[16];
    }
    mCumul[69] -= p;
  } else if (zp > 0) {
    // Employer cells are deduction columns: the employer amount lowers them.
    mCumul[zp] -= p;
  } else {
    // Cell 0 collects the employer amounts of the items that name no employer cell.
    mCumul[-zp] += p;
  }
}

// The coefficient and the sign go back to 1 so that the product in LigneEcrit is neutral for the
// next line. The method always returns 0.
int16_t Calc::RazLigne() {
  mTauxPat = mBasePat = mMontantPat = mValMethodeR = mBase = mMontant = Currency();
  mTaux = 0;
  mTopPlafonne = 0;
  mArticleLigne = "";
  mRubLibVar = "";
  mDtDebut = mDtFin = 0;
  mTopPeriode = 0;
  mLigneDivers = 0;
  mRubZP = mRubZO = 0;
  mCoefMontant = Entier(1);
  mSigneMontant = 1;
  return 0;
}

int16_t Calc::FonctionVideStr(const std::string& /*texte*/) { return 0; }

// Fills slot n of each line array from the arguments and from the current line fields. The text
// argument is ignored, and the method always returns 0.
int16_t Calc::FonctionWrite_5(int16_t n, const std::string& /*texte*/, Currency base, Currency taux,
                              Currency montantOuv, Currency montantPat, Currency tauxPat) {
  const NomProcedure nomProcedure(mNomProcedure, "FonctionWrite_5");
  mLigRub[n] = mNoRubrique;
  mLigLibelle[n] = mRubLibelle;
  mLigBaseOuv[n] = base;
  mLigTauxOuv[n] = taux;
  mLigMontOuv[n] = montantOuv;
  mLigMontPat[n] = montantPat;
  mLigTauxPat[n] = tauxPat;
  mLigArticle[n] = TrimSpaces(mArticleLigne);
  // The function code, padded or cut to 6 characters, is kept only for lines that have an article.
  mLigFonction[n] = mLigArticle[n].empty() ? "" : CharLeft(CompleteDroite(mFonction, 6), 6);
  mLigBasePat[n] = mBasePat;
  mLigDivers[n] = mLigneDivers > 0 ? mLigneDivers : 0;
  mLigDtDebut[n] = 0;
  mLigDtFin[n] = 0;
  // The line's own period takes priority. The regularisation period is used only when mTopPeriode
  // is set and both of its ends are present; otherwise both dates stay 0.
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

// Returns four amounts in the order b, a, c, d, each formatted with 2 decimals and followed by
// kSeparateurChamp. It returns an empty string when the three amounts in the test sum to zero.
std::string Calc::PAgents2Fabrique() {
  const NomProcedure nomProcedure(mNomProcedure, "PAgents2Fabrique");
  if (mMtTravailNoyauBas1 + mTabAgent[23] + mCumul[25] == Currency()) return "";
  const Currency zero;
  Currency a = mTabAgent[15];
  Currency b = mTabAgent[20] - mMtTravailNoyauBas1;
  // A negative remainder of field 20 zeroes both b and a.
  if (b < zero) a = b = zero;
  // Worked example: field 13 = 100 and cell 23 = 120 give c = 0.
  Currency c = mTabAgent[13] - mCumul[23];
  if (c < zero) c = zero;
  Currency d = mTabAgent[14] - mCumul[25];
  if (d < zero) d = zero;
  std::string texte;
  for (Currency montant : {b, a, c, d}) {
    AjouteChamp(texte, FormatPoint(montant, "0.00"));
    texte += kSeparateurChamp;
  }
  return texte;
}

}  // namespace remuvax
