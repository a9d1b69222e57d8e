// Lines of the parts of the month paid at another index than the current one: their day divisor,
// the monthly salary they are priced on, their amount, and what they take off the hours of presence
// and the month's NBI.
#include <string>

#include "driver/calc.h"
#include "kernel/nom_procedure.h"
#include "kernel/outils_lignes.h"
#include "runtime/text.h"
#include "runtime/utils_number.h"

namespace remuvax {

using lignes::D;
using lignes::Entier;

void Calc::CalcIndiciairePrec(Currency& valeur, Currency& quantite, std::string& libelle,
                              std::string& code) {
  const NomProcedure nomProcedure(mNomProcedure, "CalcIndiciairePrec");
  // The divisor is a number of days: 60 half-days, 90 for a family of three children or more.
  const bool troisEnfants = PlancherCur(mTabAgent[8]) >= Entier(3);
  double diviseur = troisEnfants ? 90 : 60;
  mValeurPointRef = mValeurPoint;
  LireRUBTab(mNoRubrique);
  if (!libelle.empty()) mRubLibelle = libelle;
  if (mRubPREV == Entier(1)) mModeHoraire = 1;
  if (mRubPREV == Entier(2)) mModeHoraire = 2;

  if (mRubT4 != Currency()) {
    diviseur = D(mRubT4);
  } else if (mRubT3 > Currency()) {
    // A reduced rate: the divisor that pays (100 - T3) % of the days; a rate of 100 raises.
    diviseur = DiviseDouble(3000, 100 - D(mRubT3));
    if (troisEnfants) diviseur = DiviseDouble(3000, 100 - Arrondi(4 * D(mRubT3) / 3, 2));
  }

  // The monthly salary the line is priced on.
  const Currency valeurPrec = CumulMoisPrec(94);
  if ((mRubMETHODE == "PREC" || mRubMETHODE2 == "PREC") && valeurPrec > Entier(4200)) {
    mIndPrecMt2 = 1;
    mValeurSM = ArrondiCur(
        D(SalaireIndiciaire(mAncInd + mAncNBI, valeurPrec)) * D(CumulMoisPrec(93)) / 100, 2);
  } else if (mRubTOUV > Entier(4200)) {
    // The item carries its own value of index 100.
    mIndPrecMt2 = 1;
    mValeurSM =
        ArrondiCur(D(SalaireIndiciaire(mIndiceAgent, mRubTOUV)) * D(mTabAgent[23]) / 100, 2);
  } else if (mCumul[5] != Currency()) {
    mValeurSM =
        ArrondiCur(D(SalaireIndiciaire(mIndiceAgent, mValeurPoint)) * D(mTabAgent[23]) / 100, 2);
  }
  mValeurPoint = mValeurPointRef;

  if (valeur != Currency()) {
    // An entered amount is the line's amount.
    mMontant = valeur;
    if (quantite != Currency()) mBase = mQtePrec = quantite;
  } else {
    mQtePrec = quantite;
    // Item 1108 leaves the NBI out of the salary it prices; its NBI share goes to cell 184.
    const Currency salaire = code == "1108" ? mValeurSM - mMontantNBIMois : mValeurSM;
    mMontant = ArrondiCur(DiviseDouble(D(salaire * mQtePrec), diviseur), 2);
    mCumul[184] = ArrondiCur(DiviseDouble(D(mMontantNBIMois * mQtePrec), diviseur), 2);
    mBase = mQtePrec;
    mProrataTotal = mRubTPAT;
    if (mProrataTotal != Currency()) mProrataDeduit += mBase;
  }

  // An absence line: its half-days leave the days and the hours of presence.
  if (CharMid(mRubTTYPE, 2, 1) == "D") {
    const Currency h = mCumul[14];
    mCumul[5] += Currency::FromDouble(D(mQtePrec) / 2);
    const Currency heures = ArrondiCur(D(h * mQtePrec) / 30, 2);
    mIndPrecMt1 += heures;
    mHeuresMoisHS = h - heures;
    mCumul[14] = h - ArrondiCur(DiviseDouble(D(h * mQtePrec), diviseur), 2);
  }

  if (mStatut < 3) {
    if (mStatut == 1) mCumulPrec += mMontant;
    if (mStatut == 1 || mStatut == 2) {
      mCumulQtePrec += mQtePrec;
      mQtePrec = Currency();
      if (mModeHoraire == 0) mModeHoraire = 1;
    }
  }
  mTaux = Arrondi(DiviseDouble(3000, diviseur), 2);

  // The month's NBI loses the days no longer paid at the current index (an entered 9009 part
  // stays whole).
  if (mMontantNBIMois > Currency()) {
    mMontantNBIMois =
        mRub110Mt18 + ArrondiCur(D(mMontantNBIMois - mRub110Mt18) * (30 - D(mCumul[5])) / 30, 2);
  }
  if (mRubZO == 0) mRubZO = 17;
}

}  // namespace remuvax
