// Code methods of the entered variables: an item whose METHODE is "+0" to "+S" takes its base and
// rate from the code (the entered value, the item's values, the index salary of a number of points,
// the residence allowance, the running totals, a parameter), then the day and working-time
// reductions that every code shares, and writes its line.
#include <string>

#include "driver/calc.h"
#include "kernel/outils_lignes.h"
#include "runtime/text.h"
#include "runtime/utils_number.h"
#include "runtime/utils_string.h"

namespace remuvax {

using lignes::Cur;
using lignes::D;

namespace {
std::string Remplace(const std::string& texte, size_t position, const char* caractere) {
  return CharLeft(texte, position - 1) + caractere + CharMid(texte, position + 1);
}

}  // namespace

void Calc::MethodePlus(int16_t& variable, int16_t& ecrite) {
  const Currency e = mVar[variable].base;
  mValeurSaisie = e;
  mAbsenceTotal = mAbsence + mAbsence2;
  mJoursDeduits = Cur(D(mJoursPrec) + D(mCumulQtePrec) / 2);
  std::string code = TrimSpaces(mRubMETHODE);
  if (CharLength(code) == 1) code = "+" + code;

  const double v1 = D(mRubTOUV);
  const double v2 = D(mRubTPAT);
  const double v3 = D(mRubT3);
  const bool quotiteSurB = CharMid(mRubBCOT, 2, 1) == "B";
  // The line escapes the day reductions and the working-time share.
  auto sansReduction = [&] {
    mRubT4 = Currency::FromInt(1);
    mAbsenceTotal = Currency();
  };
  auto si = [&](Currency points) { return SalaireIndiciaire(points, mValeurPoint); };
  auto ir = [&](Currency points) { return Ind_Residence(points, mValeurIndice100); };

  if (code == "+0") {
    mMontant = e;
    if (!quotiteSurB) sansReduction();
  } else if (code == "+1") {
    mBase = mCumul[11];
    mTaux = D(e) / 100;
    if (!quotiteSurB) sansReduction();
  } else if (code == "+2") {
    mBase = mTotalMontantOuv;
    mTaux = D(e) / 100;
    sansReduction();
  } else if (code == "+3") {
    mBase = e;
    mTaux = v1 / 100;
    if (v2 == 1) mTaux = v1;
    if (v2 == 12) mTaux = v1 / 12;
    if (v3 == 1 && v2 > 0) mTaux = v1 / v2;
  } else if (code == "+4") {
    mBase = e;
    mTaux = v2 / 100;
  } else if (code == "+5" || code == "+6") {
    if (e < Currency::FromInt(820)) {
      mBase = si(e);
      mTaux = (code == "+5" ? v1 : v2) / 100;
    }
  } else if (code == "+7") {
    mBase = mRubTOUV;
    if (v2 > 0) mBase = Cur(v1 / v2);
    mTaux = D(e) / 100;
  } else if (code == "+8") {
    mBase = Cur(Arrondi(D(si(mRubTOUV)) / 1000, 2));
    if (v2 > 0) mBase = Cur(Arrondi(D(mBase) * v2, 2));
    mTaux = D(e);
  } else if (code == "+A" || code == "+B") {
    mBase = si(code == "+A" ? mRubTOUV : mRubTPAT);
    mTaux = D(e) / 100;
  } else if (code == "+C" || code == "+D") {
    const Currency points = code == "+C" ? mRubTOUV : mRubTPAT;
    mBase = si(points) + ir(points);
    mTaux = D(e) / 100;
  } else if (code == "+E") {
    mBase = si(mTabAgent[6]);
    mTaux = D(e) / 100;
    if (v2 > 0 && v1 > 0) {
      // Working total 1 takes this line's own employer share only, never a value an earlier step
      // left in mTempCy1: without the share the writer adds the line's amount itself.
      mTempCy1 = Currency();
      if (CharMid(mRubBCOT, 3, 1) == "1") {
        mTempCy1 = Cur(Arrondi(Arrondi(D(mBase) * mTaux, 2) * v1 / v2, 2));
        mCumul[91] = mTempCy1;
        mTotauxTravail[3] += mTempCy1;
        mRubBCOT = Remplace(mRubBCOT, 3, "0");
      } else {
        mTaux = Arrondi(v1 * mTaux / v2, 2);
      }
      if (mTempCy1 != Currency() && CharLeft(mRubBCOT, 1) == "1") {
        mTotauxTravail[1] += mTempCy1;
        mRubBCOT = Remplace(mRubBCOT, 1, "0");
      }
      mTempCy1 = Currency();
    }
  } else if (code == "+F") {
    double diviseur = v3 == 0 ? 1 : v3;
    mTaux = Arrondi(D(e) / 100, 4);
    if (v3 < 0) {
      mTaux = mTaux * -v3;
      mRubT3 = Currency::FromInt(1);
      diviseur = 1;
    }
    // The mean of the two index salaries over value 3 (taken as 1 when 0, and once a negative
    // value 3 has gone into the rate).
    mBase = Cur(Arrondi((D(si(mRubTOUV)) + D(si(mRubTPAT))) / (2 * diviseur), 2));
  } else if (code == "+S") {
    double troisieme = v3;
    if (troisieme > 5) troisieme = troisieme / 100;
    mRubT3 = Cur(troisieme);
    if (mTabAgent[16] == Currency() && troisieme > 0) {
      mTabAgent[16] = Cur(D(mParRubArrondib) * troisieme);
    }
    double premiere = v1;
    if (v2 > 0) premiere = v1 / v2;
    mRubTOUV = Cur(premiere);
    mBase = mParRubArrondib;
    mTaux = D(e) / 100;
    if (e == Currency()) mTaux = D(mRubTOUV);
  } else {
    return;
  }

  // Day reductions, then the working-time share and the absence days.
  const bool montantCalcule = mMontant == Currency();
  const bool toutLeMois = mRubT4 == Currency::FromInt(1);
  if (montantCalcule && !toutLeMois && mJoursDeduits != Currency()) {
    mBase = Cur(D(mBase) * (30 - D(mJoursDeduits)) / 30);
  }
  if (montantCalcule && mReduction60 != Currency() && !toutLeMois) {
    mBase = Cur(D(mBase) * (60 - D(mReduction60)) / 60);
  }
  // The working-time percentage of the line (mQuotitePct is step B's flag, so the percentage
  // stays local).
  const double quotite = toutLeMois ? 100 : D(mTabAgent[23]);
  if (montantCalcule) {
    const double avant = D(mBase) * quotite / 100;
    mModeProrata = 2;
    mBase = Cur(D(mBase) * (1 + D(mAbsenceTotal) / 30) * quotite / 100);
    mMontant = Cur(D(mBase) * mTaux);
    const double ecart = (D(mBase) - avant) * mTaux;
    mMethodePlusMt2 = Cur(ecart);
    mMethodePlusMt1 += Cur(Arrondi(ecart, 2));
    if (mTaux < 1) mTaux = mTaux * 100;
  }
  if (quotiteSurB) mModeProrata = 0;

  if (mMontant == Currency()) {
    LireRUBTab(mNoRubrique);
    return;
  }
  ecrite = 1;
  EcritLigne();
}

}  // namespace remuvax
