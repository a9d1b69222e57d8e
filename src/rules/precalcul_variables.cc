// Pre-calculation of the entered variables: before the upper pass prices anything, the entries of
// the items that describe the month rather than pay a line (absence days, an index change, the
// days paid at another index, a month written as a recovery) become the working values the salary
// steps read, and leave the entered-variable table. The entries of the other items stay in the
// table for the later steps.
#include <string>

#include "driver/calc.h"
#include "kernel/outils_lignes.h"
#include "runtime/cle_rubrique.h"
#include "runtime/text.h"

namespace remuvax {

using lignes::Entier;

namespace {

// The day-slot kinds of CalcSousRub110.
constexpr int16_t kJoursIndicePrecedent = 1;  // days at the previous index (slot 5)
constexpr int16_t kJoursMoisPrecedent = 2;    // days at the previous month's salary (slot 6)
constexpr int16_t kJoursIndiceExplicite = 3;  // days at an explicit index (slot 7)
constexpr int16_t kJoursAutre = 0;            // any other item: kept as a sub-item value

bool Parmi(double n, std::initializer_list<double> valeurs) {
  for (double v : valeurs) {
    if (n == v) return true;
  }
  return false;
}

}  // namespace

int16_t Calc::CalcSousRub110(int16_t mode, Variant& rubrique, std::string& libelle,
                             Currency& montant, Currency& montant2) {
  switch (mode) {
    case kJoursIndicePrecedent:
      mPrecRub5 = rubrique;
      mPrecLib5 = libelle;
      mJoursICCSG1 = montant;
      LireRUBTab(rubrique);
      // An item whose third value is 1 counts its days as the month's absence.
      if (mRubT3 == Entier(1)) mAbsence = mJoursICCSG1;
      break;
    case kJoursMoisPrecedent:
      mPrecRub6 = rubrique;
      mPrecLib6 = libelle;
      mJoursICCSG2 = montant;
      LireRUBTab(rubrique);
      break;
    case kJoursIndiceExplicite:
      mPrecRub7 = rubrique;
      mPrecLib7 = libelle;
      mPrecJours7 = montant;
      mPrecIndice7 = montant2;
      LireRUBTab(rubrique);
      break;
    default:
      LireRUBTab(rubrique);
      mSousRubLibelle = libelle;
      mSousRubMontant = montant;
      mSousRubMethode = mRubMETHODE;
      if (mRubT3 == Entier(1)) mAbsence2 = montant;
      break;
  }
  return 0;
}

// Routes entry i by its item. Returns false for an item whose routing this engine does not do: its
// entry then stays in the table, as the entries left to the later steps do.
bool Calc::RouteVariable110(int i) {
  Variant rubrique = mVarRub[i];
  std::string libelle = mVarLibelle[i];
  Currency base = mVarBase[i];
  const Currency taux = mVarTaux[i];
  const Currency montant = mVarMontant[i];
  auto periode = [&] {
    mDtDebutRegul = mVarDebut[i];
    mDtFinRegul = mVarFin[i];
  };
  const std::optional<double> numero = NombreCle(rubrique);
  const double n = numero ? *numero : -1;
  Currency zero;

  if (n == 2 || n == 3690) {
    // The month's absence or index change, entered on item 2 (or 3690, whose absence the lower
    // pass also sees).
    const int32_t item = n == 2 ? 2 : 3690;
    mVarRub[i] = Variant(int32_t{0});
    mNoRubrique = Variant(item);
    LireRUBTab(mNoRubrique);
    mModeRub110 = n == 2 ? 1 : 2;
    periode();
    mRub110Texte1 = libelle;
    if (mRubTypeSaisie == "1") {
      mAbsence = base;
      if (mRubT4 == Entier(1)) {
        mRub110Num1 = 1;
        mRub110Texte9 = libelle;
        mRubAbsence110 = Variant(item);
      }
    } else if (mRubTypeSaisie == "2" && item == 2) {
      if (taux != Currency()) {
        // Index points of the change and its days.
        mRub110Mt3 = base;
        mRub110Mt4 = taux;
      } else if (mStatut >= 5) {
        mNbJoursLigne2 = base;
        mJoursICCSG1 = base;
      } else {
        mAbsence = base;
      }
    } else if (mRubTypeSaisie == "4") {
      mRub110Mt5 = montant;
    }
    return true;
  }
  if (n == 8) {
    mPrecRub1 = Variant(int32_t{8});
    mPrecVal1 = montant;
    mReduction60 = base;
    mPrecLib1 = libelle;
    return true;
  }
  if (n == 11 || n == 1108) {
    mRubPrec = Variant(static_cast<int32_t>(n));
    mPrecVal2 = montant;
    mUnitesICCSG = base;
    mRub110Texte5 = libelle;
    return true;
  }
  if (Parmi(n, {12, 1201, 1202, 1203, 1204})) {
    CalcSousRub110(kJoursIndicePrecedent, rubrique, libelle, base, zero);
    periode();
    return true;
  }
  if (n == 1205) {
    CalcSousRub110(kJoursMoisPrecedent, rubrique, libelle, base, zero);
    return true;
  }
  if (n == 12059) {
    Currency indice = taux;
    CalcSousRub110(kJoursIndiceExplicite, rubrique, libelle, base, indice);
    return true;
  }
  if (Parmi(n, {15, 1501, 1502, 1503, 1504, 1505})) {
    CalcSousRub110(kJoursAutre, rubrique, libelle, base, zero);
    return true;
  }
  if (n == 3627) {
    // A month written as a recovery: the days of presence are the base.
    periode();
    mAbsence = Entier(-30) - base;
    mTopHaut = 1;
    return true;
  }
  if (n == 3617) {
    periode();
    mAbsence = base;
    mRub110Texte7 = libelle;
    return true;
  }
  // Item 1109 (the base and rate of the hours lines) has a routing of its own, not a quantity
  // slot; it is left to the later steps.
  if (n == 1109) return false;
  // Any other item: an item whose linked item is a housing item gives the rooms supplement, and a
  // four-character "110x" item takes a free previous-index quantity slot (3, else 4).
  const std::string texte = TexteCle(rubrique);
  if (CleCommencePar(rubrique, "34")) {
    mNoRubrique = rubrique;
    LireRUBTab(mNoRubrique);
    const Variant liee(int32_t{mRubRUBLIE});
    if (CleCommencePar(liee, "88")) {
      mNoRubrique = liee;
      LireRUBTab(mNoRubrique);
      mRub110Mt29 = mRubTOUV;
      mRub110Mt30 = base;
    }
  }
  if (CleCommencePar(rubrique, "110") && CharLength(texte) == 4) {
    if (EstSansRubrique(mPrecRub3)) {
      mPrecRub3 = rubrique;
      mPrecLib3 = libelle;
      mPrecVal3 = montant;
      mPrecQte3 = base;
    } else {
      mPrecRub4 = rubrique;
      mPrecLib4 = libelle;
      mPrecVal4 = montant;
      mPrecQte4 = base;
    }
    return true;
  }
  return false;
}

int16_t Calc::CalcRub110() {
  mNomProcedure = "CalcRub110";
  for (int i = 1; i <= kDerniereVariable; ++i) {
    // An empty entry matches no item and adds nothing.
    if (EstSansRubrique(mVarRub[i])) continue;
    const Variant rubrique = mVarRub[i];
    LireRUBTab(rubrique);
    mRub4853Num1 = RouteVariable110(i) ? 0 : 1;
    const std::optional<double> n = NombreCle(rubrique);
    if (n && *n > 8019 && *n < 8029 && mStatut > 1) mTopRub110 = 1;
    // A routed entry leaves the table, so that no later pass takes it again.
    if (mRub4853Num1 == 0) mVarRub[i] = Variant(int32_t{0});
    mRub4853Num1 = 0;
  }
  GroupeLigne();
  return 0;
}

}  // namespace remuvax
