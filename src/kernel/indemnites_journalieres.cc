// The month's daily sickness allowances as a payslip line. Social security pays them net of the
// employee's social contributions and CSG; the line carries them grossed up at those rates, so that
// its contributions give the net back.
#include <memory>
#include <string>

#include "driver/calc.h"
#include "employee/agent.h"
#include "kernel/outils_lignes.h"
#include "reference/ijss.h"
#include "runtime/cle_rubrique.h"
#include "runtime/utils_number.h"

namespace remuvax {

using lignes::Drapeau;
using lignes::Entier;
using lignes::PoseDrapeau;

namespace {

// Value 1 x value 2 of a CSG item; a second value above 1 is a percentage of the base.
double TauxSurAssiette(Currency taux, Currency assiette) {
  const double t = taux.ToDouble();
  const double a = assiette.ToDouble();
  return a <= 1 ? t * a : t * a / 100;
}

}  // namespace

void Calc::CalcIJSS() {
  const Currency zero;
  if (!mIJSS) mIJSS = std::make_shared<clsIJSSCol>();
  mCumulIJSS += mIJSS->getMontantTotal();
  mRubIJSS = mIJSS->getRubIJSS(mAgent ? mAgent->mDSU_CODEPOP : std::string());
  if (mCumulIJSS == zero) return;

  // Entered allowance items give the line its label; the line replaces them.
  for (int i = 1; i <= kDerniereVariable; ++i) {
    if (!TexteCle(mVar[i].rub).starts_with("980")) continue;
    mRubLibVar = mVar[i].libelle;
    mVar[i].rub = Variant(int32_t{0});
    mVar[i].libelle.clear();
  }

  mCumul[73] = mCumulIJSS;
  mNoRubrique = Variant(mRubIJSS);
  LireRUBTab(mNoRubrique);

  // The CSG and CRDS rate, unless the item gives its own (a third value above 5).
  auto tauxCsg = [this](int32_t rubrique) {
    const Variant cle(rubrique);
    return TauxSurAssiette(getRUB_VAL(cle, 1), getRUB_VAL(cle, 2));
  };
  const double csg = mRubT3 <= Entier(5) ? tauxCsg(400) + tauxCsg(401) : mRubT3.ToDouble();
  // The employee's social-security rates (none for a titular), by the variant items of option
  // digit 3 when it names one.
  Currency social;
  if (mStatut != 1) {
    Currency a = getRUB_VAL(Variant(int32_t{104}), 1);
    Currency b = getRUB_VAL(Variant(int32_t{105}), 1);
    const int16_t chiffre = mCodesTable2[4];
    if (chiffre > 19) {
      const Currency va = getRUB_VAL(Variant(int32_t{chiffre + 1021}), 1);
      if (va > zero) a = va;
      const Currency vb = getRUB_VAL(Variant(int32_t{chiffre + 1031}), 1);
      if (vb != zero) b = vb;
    }
    social = a + b;
  }

  // The rate the net is grossed up by, in the item's second value, chosen by its fourth.
  mNoRubrique = Variant(mRubIJSS);
  LireRUBTab(mNoRubrique);
  const Currency mode = mRubT4;
  if (mode == Entier(1)) {
    if (mStatut == 1) mRubTPAT = mRubTOUV;
  } else if (mode == Entier(2)) {
    mRubTPAT = Currency::FromDouble(csg);
  } else if (mode == Entier(3)) {
    mRubTPAT = Currency::FromDouble(social.ToDouble() + csg + mRubPREV.ToDouble());
  } else {
    mRubTPAT = Currency::FromDouble(social.ToDouble() + csg);
  }

  mMontant =
      ArrondiCur(DiviseDouble(mCumulIJSS.ToDouble() * 100, (Entier(100) - mRubTPAT).ToDouble()), 2);
  mMontantIJSS = mMontant;
  mRubZO = 74;

  // Working total 7 takes the line less the social contributions k0 - k on the part of the pay
  // that the month's ceiling leaves to it.
  const double k =
      MinCur(mCumul[9], mTotalMontantOuv - mMontantIJSS).ToDouble() * social.ToDouble() / 100;
  double k0 = mTotalMontantOuv.ToDouble() * social.ToDouble() / 100;
  if (mode == Entier(2)) {
    k0 = k;
    if (Drapeau(mRubBCOT, 8) == "1") PoseDrapeau(mRubBCOT, 8, "0");
    if (Drapeau(mRubBCOT, 5) == "1") PoseDrapeau(mRubBCOT, 5, "0");
  }
  mTotauxTravail[7] = mTotauxTravail[7] + mMontant - ArrondiCur(k0 - k, 2);
  PoseDrapeau(mRubBCOT, 7, "0");
  if (Drapeau(mRubBCOT, 3) != "0" && mStatut != 1) {
    PoseDrapeau(mRubBCOT, 3, "0");
  } else {
    mTotauxTravail[3] += mMontant;
  }
  EcritLigne();
}

}  // namespace remuvax
