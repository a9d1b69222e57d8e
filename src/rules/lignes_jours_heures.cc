// The companion day or hour line of a written item: pay item 3619 priced on the reference amount
// that the item's keyword ("/30", "/151.67" ...) left, or the days deducted on the item itself.
#include <string>

#include "driver/calc.h"
#include "kernel/nom_procedure.h"
#include "kernel/outils_lignes.h"
#include "runtime/utils_number.h"

namespace remuvax {

using lignes::Entier;

Currency Calc::EcritLigneJoursHeures() {
  if (mMontantRef == Currency()) return Currency();
  // An error while pricing the companion line names this procedure, not the step that wrote the
  // item before it.
  const NomProcedure nomProcedure(mNomProcedure, "EcritLigneJoursHeures");
  auto signe = [](double taux) { return std::string(taux < 0 ? "-" : "+"); };
  const Variant rubrique3619(int16_t{3619});
  if (mNbJoursLigne != Currency()) {
    mNoRubrique = rubrique3619;
    LireRUBTab(mNoRubrique);
    mTaux = mNbJoursLigne.ToDouble();
    mBase = mMontantRef;
    if (lignes::Drapeau(mRubTTYPE, 2) == "D") mTaux = -mTaux;
    mMontant = ArrondiCur(mBase.ToDouble() * mTaux / 30, 2);
    mRubLibelle += " (" + signe(mTaux) + StrOf(mTaux < 0 ? -mTaux : mTaux) + " Jours)";
  } else if (mNbHeuresLigne != Currency()) {
    // Monthly hours at the working-time share; 0 hours (no share) cannot price the line.
    const Currency heures = DiviseEnDouble(mTabAgent[23] * *Currency::Parse("151.67"), 100);
    mNoRubrique = rubrique3619;
    LireRUBTab(mNoRubrique);
    mBase = mMontantRef;
    mTaux = mNbHeuresLigne.ToDouble();
    if (lignes::Drapeau(mRubTTYPE, 2) == "D") mTaux = -mTaux;
    mMontant = ArrondiCur(DiviseDouble(mBase.ToDouble() * mTaux, heures.ToDouble()), 2);
    mRubLibelle += " (" + signe(mTaux) + StrOf(mTaux < 0 ? -mTaux : mTaux) + " Heures)";
  } else if (mNbJoursLigne2 != Currency()) {
    const Currency jours = mNbJoursLigne2;
    mTaux = -(jours.ToDouble() * mTaux) / mMontantRef.ToDouble();
    const Currency f = Currency::FromDouble(-jours.ToDouble() / mMontantRef.ToDouble());
    mMontant = ArrondiCur(mMontant * f, 2);
    mRubLibelle += " (-" + StrOf(jours < Currency() ? -jours : jours) + " Jours)";
  } else {
    return Currency();
  }
  LigneEcrit(1);
  mMontantRef = Currency();
  return Currency();
}

}  // namespace remuvax
