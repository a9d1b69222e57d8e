// Housing benefit in kind: the value of the rooms by income band, from a chain of catalogue items.
#include <string>

#include "driver/calc.h"
#include "kernel/nom_procedure.h"
#include "kernel/outils_lignes.h"
#include "runtime/log.h"
#include "runtime/utils_number.h"

namespace remuvax {

using lignes::Entier;

namespace {

// Band items looked at past the first before the chain counts as unclosed: the catalogue is meant
// to end it with a band that covers every base, and a missing item reads as an empty one.
constexpr int kMaxTranchesLogement = 100;

}  // namespace

int16_t Calc::AvantagesLogement(int16_t noRubrique, Currency nbPieces, Currency& base) {
  const NomProcedure nomProcedure(mNomProcedure, "AvantagesLogement");
  const Currency zero;
  mNoRubrique = Variant(int32_t{noRubrique});
  LireRUBTab(mNoRubrique);
  if (mRubT4 == Entier(1)) base = mCumul[11];
  if (nbPieces <= zero || mRubRUBLIE <= 0) return 0;

  // The first band test is made on the housing item's own TPAT.
  int32_t k = mRubRUBLIE - 1;
  int lues = 0;
  while (base - mCumul[32] > mRubTPAT) {
    if (++lues > kMaxTranchesLogement) {
      EcritLog(0, "AvantagesLogement : aucune tranche après la rubrique " + std::to_string(k) +
                      " ne couvre la base " + StrOf(base - mCumul[32]) + " (rubrique " +
                      std::to_string(noRubrique) + ")");
      mMontant = zero;
      mRubRUBLIE = 0;
      return 0;
    }
    ++k;
    mNoRubrique = Variant(k);
    LireRUBTab(mNoRubrique);
  }
  // The decimals of the room count are a reduction.
  Currency reduction = nbPieces - PlancherCur(nbPieces);
  if (reduction > zero) nbPieces = PlancherCur(nbPieces);
  const Currency uneSeulePiece = mRubT3;
  const Currency parPiece = mRubT4;
  mMontant = nbPieces == Entier(1) ? uneSeulePiece : parPiece * nbPieces;

  mNoRubrique = Variant(int32_t{noRubrique});
  LireRUBTab(mNoRubrique);
  if (mRubT3 > Entier(10) && mRubT3 < Entier(60)) reduction = DiviseEnDouble(mRubT3, 100);
  if (reduction > zero) mMontant = mMontant * (Entier(1) - reduction);
  mRubRUBLIE = 0;
  mBase = base;
  return 0;
}

}  // namespace remuvax
