// Index salary: index points into money, and the line of the days paid at another index.
#include <string>

#include "driver/calc.h"
#include "kernel/nom_procedure.h"
#include "kernel/outils_lignes.h"
#include "runtime/utils_number.h"
#include "runtime/vb_error.h"

namespace remuvax {

using lignes::Entier;

Currency Calc::SalaireIndiciaire(Currency points, Currency valeurIndice100) {
  const NomProcedure nomProcedure(mNomProcedure, "SalaireIndiciaire");
  Currency valeur = valeurIndice100 == Currency() ? mValeurIndice100 : valeurIndice100;
  if (mRubMETHODE == "PREC" || mRubMETHODE2 == "PREC") valeur = mParRub6c;
  // A pay item can carry its own value of index 100.
  if (mRubPREV > Entier(4000)) valeur = mRubPREV;
  const Variant rubrique3(int16_t{3});
  switch (mCodesTable2[8]) {
    case 1: {
      const Currency a = getRUB_VAL(rubrique3, 1);
      const Currency b = getRUB_VAL(rubrique3, 2);
      const double point = Arrondi((a + b * (points - Entier(100))).ToDouble() / 100, 2);
      return ArrondiCur(point * mTabAgent[2].ToDouble(), 2);
    }
    case 2:
      return ArrondiCur(points * getRUB_VAL(rubrique3, 1), 2);
    case 3:
      return ArrondiCur((points * getRUB_VAL(rubrique3, 1)).ToDouble() / 1000, 2);
    default: {
      mTraitementAnnuel = ArrondiCur((valeur * points).ToDouble() / 100, 2);
      // The yearly amount over 12, cut to the cent: the quotient is an amount before its whole
      // part is taken, so 20581.02 gives 1715.08.
      return DiviseEnDouble(PlancherCur(DiviseEnDouble(mTraitementAnnuel, 0.12)), 100);
    }
  }
}

Currency Calc::SalaireAnnuel(Currency points, Currency valeurIndice100) {
  const NomProcedure nomProcedure(mNomProcedure, "SalaireAnnuel");
  const Currency valeur = valeurIndice100 == Currency() ? mValeurIndice100 : valeurIndice100;
  return ArrondiCur((valeur * points).ToDouble() / 100, 2);
}

void Calc::LibelleJoursIndice(Currency montant, Currency jours, Currency indice,
                              Currency /*autre*/) {
  if (montant == Currency()) return;
  // Refused before anything changes: a full table, or no days to price the line on.
  if (mNbLignes >= kDerniereLigne) throw lignes::TablePleine(Variant(int16_t{7}));
  if (jours == Currency()) throw VbError(kErrDivisionByZero);
  mBase = Currency();
  mTaux = 0;
  ++mNbLignes;
  mNoRubrique = Variant(int16_t{7});
  mMontant = montant;
  mArgJoursIndice0 = Currency();
  mMontantGreve += mMontant;
  mTotalMontantOuv += ArrondiCur(mMontant * mCoefMontant, 2);
  mRubLibelle = " Plus" + StrOf(jours) + " Jours à l'indice" + StrOf(indice);
  mTaux = jours.ToDouble() / 30;
  mBase = ArrondiCur(DiviseDouble(mMontant.ToDouble(), mTaux), 2);
  mTaux = Arrondi(mTaux, 2);
  FonctionWrite_5(mNbLignes, "", mBase, Currency::FromDouble(mTaux),
                  ArrondiCur(mCoefMontant * mMontant, 2), mMontantPat, mTauxPat);
}

}  // namespace remuvax
