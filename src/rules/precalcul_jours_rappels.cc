// Pre-calculation of the entered variables, the rows of the days paid at another index (the
// previous-index line slots and the day slots of CalcSousRub110) and of the index back pay (items
// 9, 9008 and 9009, priced by the index rule).
#include <memory>
#include <string>
#include <utility>

#include "employee/agent.h"
#include "reference/rappel.h"
#include "rules/precalcul_variables.h"
#include "runtime/cle_rubrique.h"
#include "runtime/vb_error.h"

namespace remuvax {

using lignes::Entier;

namespace {

// The day-slot kinds of CalcSousRub110.
constexpr int16_t kJoursIndicePrecedent = 1;  // days at the previous index (slot 5)
constexpr int16_t kJoursMoisPrecedent = 2;    // days at the previous month's salary (slot 6)
constexpr int16_t kJoursIndiceExplicite = 3;  // days at an explicit index (slot 7)
constexpr int16_t kJoursAutre = 0;            // any other item: kept as a sub-item value

// An entered value above this is a value of index 100, not an index.
constexpr int64_t kSeuilValeurIndice100 = 4000;

}  // namespace

// Index entries without amount: the base is the index at the default value of index 100, unless
// one of the two figures is itself a value of index 100. An entry without rate also raises the
// employee's NBI points by its base.
PrecalculVariables::IndiceSaisi PrecalculVariables::RegleIndice(Calc& c, const Saisie& s,
                                                                Currency valeurParDefaut) {
  IndiceSaisi r{s.base, valeurParDefaut};
  const Currency seuil = Entier(kSeuilValeurIndice100);
  if (s.taux > seuil) r.valeur = s.taux;
  if (s.base > seuil) {
    r.valeur = s.base;
    r.indice = s.taux;
  }
  if (s.taux == Currency()) {
    if (!c.mAgent) throw VbError(kErrObjectNotSet);
    c.mAgent->mNBI += s.base;
  }
  return r;
}

void PrecalculVariables::Rub8(Calc& c, Saisie& s) {
  c.mPrecRub1 = Variant(int32_t{8});
  c.mPrecVal1 = s.montant;
  c.mReduction60 = s.base;
  c.mPrecLib1 = s.libelle;
}

// NBI back pay: the amount entered, else the index salary of the entered index.
void PrecalculVariables::Rub9(Calc& c, Saisie& s) {
  Periode(c, s);
  if (s.montant != Currency()) {
    c.mRub110Mt17 = s.montant;
  } else {
    const IndiceSaisi r = RegleIndice(c, s, c.mValeurIndice100);
    c.mRub110Mt17 = c.SalaireIndiciaire(r.indice, r.valeur);
    c.mRub110Mt31 = r.indice;
    c.mValeurPoint = c.mValeurIndice100;
  }
  c.mRub110Texte2 = s.libelle;
}

// One back-pay record per entry, priced at the previous value of index 100 by default.
void PrecalculVariables::Rub9008(Calc& c, Saisie& s) {
  auto r = std::make_shared<clsRappel>();
  r->Rappel_Per_Debut = c.mVar[s.i].debut;
  r->Rappel_Per_Fin = c.mVar[s.i].fin;
  if (s.montant != Currency()) {
    r->Montant_Ouv = s.montant;
  } else {
    const IndiceSaisi x = RegleIndice(c, s, c.mParRub6c);
    c.mIndiceCourant = x.indice;
    c.mValeurPoint = x.valeur;
    r->Montant_Ouv = c.SalaireIndiciaire(c.mIndiceCourant, c.mValeurPoint);
    r->Base_Ouv = c.mIndiceCourant;
    c.mValeurPoint = c.mValeurIndice100;
  }
  r->libelle = s.libelle;
  c.mObjetTravail.push_back(std::move(r));
}

// NBI regularisation.
void PrecalculVariables::Rub9009(Calc& c, Saisie& s) {
  Periode(c, s);
  if (s.montant != Currency()) {
    c.mRub110Mt18 = s.montant;
  } else {
    const IndiceSaisi x = RegleIndice(c, s, c.mValeurIndice100);
    c.mIndiceCourant = x.indice;
    c.mValeurPoint = x.valeur;
    c.mRub110Mt18 = c.SalaireIndiciaire(c.mIndiceCourant, c.mValeurPoint);
    c.mIndiceRub110 = c.mIndiceCourant;
    c.mValeurPoint = c.mValeurIndice100;
  }
  c.mRub110Texte3 = s.libelle;
}

void PrecalculVariables::Rub11(Calc& c, Saisie& s) {
  c.mRubPrec = CleEgale(s.rubrique, 11) ? Variant(int32_t{11}) : Variant(int32_t{1108});
  c.mPrecVal2 = s.montant;
  c.mUnitesICCSG = s.base;
  c.mRub110Texte5 = s.libelle;
}

void PrecalculVariables::Rub12(Calc& c, Saisie& s) {
  Currency zero;
  c.CalcSousRub110(kJoursIndicePrecedent, s.rubrique, s.libelle, s.base, zero);
  Periode(c, s);
}

void PrecalculVariables::Rub1205(Calc& c, Saisie& s) {
  Currency zero;
  c.CalcSousRub110(kJoursMoisPrecedent, s.rubrique, s.libelle, s.base, zero);
}

void PrecalculVariables::Rub12059(Calc& c, Saisie& s) {
  c.CalcSousRub110(kJoursIndiceExplicite, s.rubrique, s.libelle, s.base, s.taux);
}

void PrecalculVariables::Rub15(Calc& c, Saisie& s) {
  Currency zero;
  c.CalcSousRub110(kJoursAutre, s.rubrique, s.libelle, s.base, zero);
}

// The entry's item is the current one already: CalcRub110 read it before routing the entry.
int16_t Calc::CalcSousRub110(int16_t mode, Variant& rubrique, std::string& libelle,
                             Currency& montant, Currency& montant2) {
  switch (mode) {
    case kJoursIndicePrecedent:
      mPrecRub5 = rubrique;
      mPrecLib5 = libelle;
      mJoursICCSG1 = montant;
      // An item whose third value is 1 counts its days as the month's absence.
      if (mRubT3 == Entier(1)) mAbsence = mJoursICCSG1;
      break;
    case kJoursMoisPrecedent:
      mPrecRub6 = rubrique;
      mPrecLib6 = libelle;
      mJoursICCSG2 = montant;
      break;
    case kJoursIndiceExplicite:
      mPrecRub7 = rubrique;
      mPrecLib7 = libelle;
      mPrecJours7 = montant;
      mPrecIndice7 = montant2;
      break;
    default:
      mSousRubLibelle = libelle;
      mSousRubMontant = montant;
      mSousRubMethode = mRubMETHODE;
      if (mRubT3 == Entier(1)) mAbsence2 = montant;
      break;
  }
  return 0;
}

}  // namespace remuvax
