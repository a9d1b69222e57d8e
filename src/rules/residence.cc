// Residence allowance: a percentage of the index salary, on at least the floor index, prorated by
// the working-time share (Ind_Residence) or at full time (Ind_Residence100).
#include "driver/calc.h"
#include "kernel/nom_procedure.h"
#include "kernel/outils_lignes.h"
#include "runtime/utils_number.h"

namespace remuvax {

using lignes::Entier;

Currency Calc::Ind_Residence(Currency indice, Currency valeurIndice100) {
  const NomProcedure nomProcedure(mNomProcedure, "Ind_Residence");
  if (mTauxResidence == Currency()) return Currency();
  const Currency points = MaxCur(indice, mParResidence);
  // An employee without a share counts as full time from now on.
  if (mTabAgent[23] == Currency()) mTabAgent[23] = Entier(100);
  const Currency salaire = SalaireIndiciaire(points, valeurIndice100);
  mResultResidence = ArrondiCur((mTabAgent[23] * salaire).ToDouble() / 100, 2);
  // The product is an amount before its whole part is taken: the allowance is cut to the cent,
  // downwards.
  return DiviseEnDouble(PlancherCur(mResultResidence * mTauxResidence), 100);
}

Currency Calc::Ind_Residence100(Currency indice, Currency valeurIndice100) {
  const NomProcedure nomProcedure(mNomProcedure, "Ind_Residence100");
  if (mTauxResidence == Currency()) return Currency();
  const Currency points = MaxCur(indice, mParResidence);
  const Currency salaire = SalaireIndiciaire(points, valeurIndice100);
  mTempCy1 = salaire;
  return DiviseEnDouble(PlancherCur(mTauxResidence * salaire), 100);
}

}  // namespace remuvax
