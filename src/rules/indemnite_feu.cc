// Fire allowance: the share of a line amount that counts in cell 91 and working totals 1 and 3.
#include "driver/calc.h"
#include "kernel/nom_procedure.h"
#include "kernel/outils_lignes.h"
#include "runtime/utils_number.h"

namespace remuvax {

void Calc::IndemniteFeu(Currency montant) {
  const NomProcedure nomProcedure(mNomProcedure, "IndemniteFeu");
  if (mRubTPAT <= Currency() || mRubTOUV <= Currency()) return;
  if (lignes::Drapeau(mRubBCOT, 3) != "1") return;
  const Currency x = ArrondiCur((montant * mRubTOUV) / mRubTPAT, 2);
  mCumul[91] += x;
  mTotauxTravail[3] += x;
  // The flags consumed here keep the line writer from adding the whole amount to those totals.
  lignes::PoseDrapeau(mRubBCOT, 3, "0");
  if (lignes::Drapeau(mRubBCOT, 1) == "1") {
    mTotauxTravail[1] += x;
    lignes::PoseDrapeau(mRubBCOT, 1, "0");
  }
}

}  // namespace remuvax
