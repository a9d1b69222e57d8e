// Contribution brackets of the lower pass and the provident base of the contributions pass.
#include <memory>
#include <string>

#include "driver/calc.h"
#include "kernel/outils_lignes.h"
#include "reference/bulletin.h"
#include "runtime/error_path.h"
#include "runtime/utils_number.h"
#include "runtime/variant.h"

namespace remuvax {

using lignes::Entier;

namespace {
// Where a bracket line's base comes from before its own item may choose another.
enum class BaseTranche {
  kSolidarite,  // cell 36
  kTrancheB2,   // cell 22 for base selector 2, else cell 10; cell 11 for selector 3
  kTrancheA,    // cell 21
  kTrancheB,    // cell 22
};

// Which bracket amounts of the lower pass are added, besides mTrancheBas0.
enum class Tranche { k1, k2, k3 };

struct LigneTranche {
  int16_t rubrique;  // plus the employee's contribution code
  BaseTranche base;
  Tranche tranche;
};

// The four lines, in their order.
constexpr LigneTranche kTranches[] = {
    {240, BaseTranche::kSolidarite, Tranche::k2},
    {250, BaseTranche::kTrancheB2, Tranche::k3},
    {230, BaseTranche::kTrancheA, Tranche::k1},
    {235, BaseTranche::kTrancheB, Tranche::k1},
};

}  // namespace

int16_t Calc::CalcCotisationsTranches() {
  const int16_t code = mCodesTable2[2];
  if (code < 2 || code == 9) return 0;
  const int16_t selecteur = mCodesTable2[24];
  mCumul[36] += selecteur == 2 ? mCumul[21] : mCumul[10];
  if (selecteur == 2 && mCumul[21] == Currency()) mCumul[36] = mCumul[12] + mCumul[13];
  if (selecteur == 3) mCumul[36] = mCumul[11];

  for (const LigneTranche& l : kTranches) {
    mNoRubrique = Variant(static_cast<int32_t>(l.rubrique + code));
    // Each base is read when its line comes: an earlier bracket line may have moved the cell.
    switch (l.base) {
      case BaseTranche::kSolidarite:
        mBase = mCumul[36];
        break;
      case BaseTranche::kTrancheB2:
        mBase = selecteur == 2 ? mCumul[22] : mCumul[10];
        if (selecteur == 3) mBase = mCumul[11];
        break;
      case BaseTranche::kTrancheA:
        mBase = mCumul[21];
        break;
      case BaseTranche::kTrancheB:
        mBase = mCumul[22];
        break;
    }
    Currency tranche = mTrancheBas0;
    switch (l.tranche) {
      case Tranche::k1:
        tranche += mTrancheBas1;
        break;
      case Tranche::k2:
        tranche += mTrancheBas2;
        break;
      case Tranche::k3:
        tranche += mTrancheBas3;
        break;
    }
    CalcCotisationTranche(tranche);
  }
  return 0;
}

int16_t Calc::CalcCotisationTranche(Currency tranche) {
  LireRUBTab(mNoRubrique);
  // The item's T4 names its base cell, unless its method text is a selector "1" to "4" (any text
  // that sorts between "0" and "5").
  Currency selecteur = mRubT4;
  if (mRubMETHODE > "0" && mRubMETHODE < "5") selecteur = Currency::FromDouble(Val(mRubMETHODE));
  if (selecteur == Entier(1)) mBase = mCumul[12] + mCumul[13];
  if (selecteur == Entier(2)) mBase = mCumul[10];
  if (selecteur == Entier(3)) mBase = mCumul[11];
  if (selecteur == Entier(4)) mBase = mCumul[21];
  if (selecteur == Entier(5)) mBase = mCumul[22];

  // T3 is an abatement in percent.
  mBase = ArrondiCur((mBase + tranche).ToDouble() * (1 - mRubT3.ToDouble() / 100), 2);
  mTaux = mRubTOUV.ToDouble();
  mMontant = ArrondiCur((mBase * mRubTOUV).ToDouble() / 100, 2);
  mMontantPat = ArrondiCur((mBase * mRubTPAT).ToDouble() / 100, 2);
  mTauxPat = mRubTPAT;
  if (mTaux == 0) mTaux = mRubTPAT.ToDouble();
  CalculT4Complements();
  EcritLigneCotisation();
  return 0;
}

void Calc::PrevoyanceForMethode(const std::string& methode) {
  TrapVbError(
      [&] { return "PrevoyanceForMethode: " + methode; },
      [&] {
        for (const std::shared_ptr<clsLigneBulletin>& ligne : getLignesCalcByMethode(methode)) {
          mNoRubrique = Variant(ligne->mNRUBRIQUE);
          LireRUBTab(mNoRubrique);
          // AjouteBaseCotis takes the provident rate as a percentage.
          mRubPREV = mRubPREV * Entier(100);
          AjouteBaseCotis(ligne->mMONTOUV);
        }
      });
}

}  // namespace remuvax
