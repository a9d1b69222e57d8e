// Contributions pass: the entered values that later groups read from working fields, and the scan
// of the lower position's standing elements whose amounts count in the CSG base.
#include <optional>
#include <string>

#include "kernel/outils_lignes.h"
#include "passes/charges/passe_charges.h"
#include "runtime/cle_rubrique.h"
#include "runtime/log.h"
#include "runtime/text.h"
#include "runtime/utils_number.h"

namespace remuvax {

using lignes::Drapeau;
using lignes::Entier;

namespace {

// The smaller of last month's total social-security bases and its ceiling: the base of an entered
// item 1129 or 11210 that gives none.
Currency BaseMoisPrecedent(Currency cellule12, Currency cellule13, Currency cellule9) {
  return MinCur(cellule13 + cellule12, cellule9);
}

}  // namespace

const PasseCharges::RoutageVariable* PasseCharges::RoutageDe(const Variant& rubrique) {
  // One row per entered item the later groups take from a working field; `i` is the entry.
  static const RoutageVariable kRoutage[] = {
      {1004,
       [](PasseCharges& p, int16_t i) {
         p.c_.mMtTravailChargesBas2 = p.c_.mVar[i].base;
         p.c_.mBaseSaisie401 = p.c_.mVar[i].base;
       }},
      {1015, [](PasseCharges& p, int16_t i) { p.c_.mMontant1015 = p.c_.mVar[i].base; }},
      {401, [](PasseCharges& p, int16_t i) { p.c_.mBaseSaisie401 = p.c_.mVar[i].base; }},
      {4009, [](PasseCharges& p, int16_t i) { p.c_.mMtTravailChargesBas2 = p.c_.mVar[i].base; }},
      {4019, [](PasseCharges& p, int16_t i) { p.c_.mBaseSaisie401 = p.c_.mVar[i].base; }},
      {1215,
       [](PasseCharges& p, int16_t i) {
         p.c_.mRedressementRAFP = p.c_.mVar[i].base;
         p.c_.mTopRub1215 = 1;
         p.c_.mRub110Texte1 = p.c_.mVar[i].libelle;
       }},
      {1461,
       [](PasseCharges& p, int16_t i) {
         p.c_.mBaseRappel1461 = p.c_.mVar[i].base;
         p.c_.mTopRub1461 = 1;
       }},
      {1026,
       [](PasseCharges& p, int16_t i) {
         p.c_.mRappelReductionBase = p.c_.mVar[i].base;
         p.c_.mRappelReductionTaux = p.c_.mVar[i].taux;
         p.c_.mRappelReductionMontant = p.c_.mVar[i].montant;
       }},
      {1129,
       [](PasseCharges& p, int16_t i) {
         p.c_.mTopVar1127 = 3;
         p.cumul1129_ = p.BaseSaisieOuMoisPrecedent(i);
       }},
      {11210,
       [](PasseCharges& p, int16_t i) {
         p.c_.mTopVar11210 = 3;
         p.cumul11210_ = p.BaseSaisieOuMoisPrecedent(i);
       }},
      {1475,
       [](PasseCharges& p, int16_t i) {
         p.c_.mMtTravailChargesBas6 = p.c_.mVar[i].base;
         p.c_.mLibelleRub1475 = p.c_.mVar[i].libelle;
       }},
  };
  for (const RoutageVariable& r : kRoutage) {
    if (CleEgale(rubrique, r.rubrique)) return &r;
  }
  return nullptr;
}

Currency PasseCharges::BaseSaisieOuMoisPrecedent(int16_t i) const {
  const Calc& c = c_;
  if (c.mVar[i].base != Currency()) return c.mVar[i].base;
  return BaseMoisPrecedent(c.CumulMoisPrec(12), c.CumulMoisPrec(13), c.CumulMoisPrec(9));
}

Currency* PasseCharges::BaseElementDe(int16_t noRubCalc) {
  // The contribution item whose base an entered value of method "F" or a code-322 element carries.
  struct Ligne {
    int16_t rubriques[3];
    Currency EtatCharges::*base;
  };
  static const Ligne kBases[] = {
      {{104, 116, 0}, &EtatCharges::mBaseElem104},   {{105, 117, 0}, &EtatCharges::mBaseElem105},
      {{106, 0, 0}, &EtatCharges::mBaseElem106},     {{107, 0, 0}, &EtatCharges::mBaseElem107},
      {{108, 118, 0}, &EtatCharges::mBaseElem108},   {{109, 0, 0}, &EtatCharges::mBaseElem109},
      {{114, 115, 119}, &EtatCharges::mBaseElem114}, {{125, 0, 0}, &EtatCharges::mBaseElem125},
  };
  EtatCharges& etat = c_;
  for (const Ligne& l : kBases) {
    for (int16_t r : l.rubriques) {
      if (r != 0 && r == noRubCalc) return &(etat.*l.base);
    }
  }
  return nullptr;
}

bool PasseCharges::RouteMontantSaisi() {
  Calc& c = c_;
  c.mTopRoutage = 1;
  Currency* base = BaseElementDe(c.mNoRubCalc);
  if (base) {
    *base = c.mMontantSaisi;
  } else {
    c.mTopRoutage = 0;
  }
  c.mMontantSaisi = Currency();
  c.mNoRubCalc = 0;
  return base != nullptr;
}

void PasseCharges::RoutageSaisies() {
  Calc& c = c_;
  for (int16_t i = 1; i <= kDerniereVariable; ++i) {
    const Variant rubrique = c.mVar[i].rub;
    c.mNoRubrique = rubrique;
    if (const RoutageVariable* r = RoutageDe(rubrique)) {
      r->applique(*this, i);
      c.mVar[i].rub = Variant(int32_t{0});
      continue;
    }
    // A text key ("115A") is above 0 as the language compares it: its first three characters
    // route it like any other key of method "F".
    if (!CleAuDessusDe(rubrique, 0)) continue;
    c.LireRUBTab(rubrique);
    if (c.mRubMETHODE != "F") continue;
    c.mNoRubCalc = CInt(NombreDebutCle(rubrique, 3));
    c.mMontantSaisi = c.mVar[i].base;
    if (RouteMontantSaisi()) {
      c.mTopRoutage = 0;
      c.mVar[i].rub = Variant(int32_t{0});
    }
  }
  ElementsPositionBas();
}

void PasseCharges::ElementsPositionBas() {
  Calc& c = c_;
  for (int16_t i = 1; i <= kDernierElement; ++i) {
    if (c.IsExceptionTaux(c.mElemCode[i]).ToDouble() != 0) continue;
    const Variant rubrique = c.mElemRub[i];
    if (CleCommencePar(rubrique, "111")) c.mTop111 = 1;
    const int16_t code = c.mElemCode[i];
    if (CleEgale(rubrique, 1215) && (code == 31 || code == 32 || code == 318)) {
      Currency& rafp = code == 31 ? c.mRAFPElem31 : code == 32 ? c.mRAFPElem32 : c.mRAFPElem318;
      rafp = c.mElemMontant[i];
      c.mElemRub[i] = Variant(int32_t{0});
      c.mElemCode[i] = 0;
      continue;
    }
    if (CleEgale(rubrique, 1127)) {
      c.mTopVar1127 = 2;
      c.mMontantVar1127 = Currency();
    }
    const std::string texteCode = std::to_string(code);
    c.mPassageRub = static_cast<int16_t>(Val(CharLeft(texteCode, 1)));
    if (c.mPassageRub != 4) continue;
    // The element's item is read as a number; an item key that is not one (an element of the lower
    // position such as "115A") has no CSG share to give here and is left to the lower pass.
    const std::optional<double> numero = NombreCle(rubrique);
    if (!numero) {
      EcritLog(0,
               "Calcule_Charges : élément permanent " + TexteCle(rubrique) +
                   " : rubrique non numérique, hors de la base CSG des éléments",
               false);
      continue;
    }
    c.mNoRubrique = Variant(Arrondi(*numero, 0));
    c.mMontantSaisi = c.mElemMontant[i];
    c.mSousCode = static_cast<int16_t>(Val(CharMid(texteCode, 2, 2)));
    c.LireRUBTab(c.mNoRubrique);
    if (Drapeau(c.mRubBCOT, 4) != "1") continue;
    // Each element is priced on its own: what the previous element left on the line never decides
    // whether this one's base is completed, nor counts twice in the total.
    c.mBase = c.mMontant = c.mMontantPat = c.mTauxPat = Currency();
    c.mTaux = 0;
    MethodeElementBas();
    if (c.mMontant == Currency()) CompleteElementBas(c.mJoursDeduits);
    c.mMontantElementsCSG += c.mMontant;
  }
}

void PasseCharges::MethodeElementBas() {
  Calc& c = c_;
  const Currency e = c.mMontantSaisi;
  auto tauxPatronal = [&c] {
    if (c.mRubTPAT > Currency()) {
      c.mTauxPat = c.mRubTPAT;
      if (c.mRubT3 == Entier(100)) c.mTauxPat = DiviseEnDouble(c.mRubTPAT, 100);
    }
  };
  auto tauxSurCent = [](Currency v) { return v.ToDouble() / 100; };
  switch (c.mSousCode) {
    case 0:
      c.mMontant = e == Currency() ? c.mRubTOUV : e;
      if (Drapeau(c.mRubBCOT, 2) != "B") {
        c.mRubT4 = Entier(1);
        c.mAbsenceTotal = Currency();
      }
      c.mValeurMO = c.mMontant;
      break;
    case 1:
      c.mTaux = tauxSurCent(e);
      c.mBase = c.mCumul[11];
      c.mRubT4 = Entier(1);
      c.mAbsenceTotal = Currency();
      tauxPatronal();
      break;
    case 2:
      c.mTaux = tauxSurCent(e);
      c.mBase = c.mCumul[10];
      tauxPatronal();
      c.mRubT4 = Entier(1);
      c.mAbsenceTotal = Currency();
      break;
    case 3:
      if (e == Entier(100)) {
        c.mMontant = c.mRubTOUV;
      } else {
        c.mBase = e;
        c.mTaux = tauxSurCent(c.mRubTOUV);
      }
      break;
    case 4:
      c.mBase = e;
      c.mTaux = tauxSurCent(c.mRubTPAT);
      break;
    case 5:
      c.mBase = e;
      c.mTaux = tauxSurCent(c.mRubTOUV);
      tauxPatronal();
      break;
    case 17:
      c.mBase = c.SalaireIndiciaire(c.mRubTOUV, c.mIndice100Charges);
      c.mTaux = tauxSurCent(e);
      break;
    default:
      break;
  }
}

void PasseCharges::CompleteElementBas(Currency joursDeduits) {
  Calc& c = c_;
  const int32_t d = 2 + c.mValeurArrondie;
  const bool horsForfait = c.mRubT4 != Entier(1);
  if (horsForfait && joursDeduits != Currency()) {
    c.mBase = ArrondiCur((c.mBase * (Entier(30) - joursDeduits)).ToDouble() / 30, d);
  }
  if (c.mReduction60 != Currency() && horsForfait) {
    c.mBase = ArrondiCur((c.mBase * (Entier(60) - c.mReduction60)).ToDouble() / 60, d);
  }
  // The working-time share of the element (kept with its decimals); a flat element counts at
  // full time.
  const Currency quotite = horsForfait ? c.mTabAgent[23] : Entier(100);
  c.mModeProrata = 2;
  c.mBase = ArrondiCur(
      (1 + c.mAbsenceTotal.ToDouble() / 30) * c.mBase.ToDouble() * quotite.ToDouble() / 100, d);
  c.mMontant = ArrondiCur(c.mBase.ToDouble() * c.mTaux, 2);
  if (c.mTaux < 1) c.mTaux *= 100;
  if (c.mTauxPat > Currency()) {
    c.mMontantPat = ArrondiCur((c.mBase * c.mRubTPAT).ToDouble() / 100, 2);
  }
}

}  // namespace remuvax
