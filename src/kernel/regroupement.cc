// Small services of the passes and the method interpreters: the "CUMULE" grouping of pay items,
// additions to the entered-variable table, the rounding code of an item's mask and the grouping
// label of hours entries.
#include <string>

#include "driver/calc.h"
#include "kernel/nom_procedure.h"
#include "kernel/outils_lignes.h"
#include "reference/hs_var.h"
#include "reference/periode.h"
#include "runtime/cle_rubrique.h"
#include "runtime/text.h"
#include "runtime/utils_number.h"
#include "runtime/vb_date.h"

namespace remuvax {

using lignes::Entier;

namespace {

constexpr const char* kCumule = "CUMULE ";

// The pass digit (character 1 of the code's decimal text) and the method number (characters 2-3).
int16_t PassageDe(int16_t code) {
  const std::string texte = std::to_string(code);
  return static_cast<int16_t>(texte[0] == '-' ? 0 : texte[0] - '0');
}

int16_t MethodeDe(int16_t code) {
  const std::optional<Currency> v = Currency::Parse(CharMid(std::to_string(code), 2, 2));
  return v ? static_cast<int16_t>(v->raw() / Currency::kScale) : int16_t{0};
}

}  // namespace

namespace {

// When the current item's method begins with "CUMULE ", it becomes the grouping item and the words
// of the rest of its method the grouped items. A later grouping item writes its list over the
// earlier one from entry 1; entries past its own words keep what was there.
void LitGroupe(std::string& codes, const Variant& rubrique,
               Tab<std::string, kDernierCodeGroupe>& groupe, int16_t& nb, std::string& mot) {
  if (CharLeft(codes, 7) != kCumule) return;
  groupe[1] = TexteCle(rubrique);
  nb = 1;
  codes = TrimSpaces(CharMid(codes, 8));
  // A last word of a single character is never taken: the walk stops below two characters.
  while (CharLength(codes) > 1) {
    const size_t blanc = CharFind(codes, " ");
    if (blanc == 0) {
      mot = codes;
      codes.clear();
    } else {
      mot = CharLeft(codes, blanc - 1);
      codes = CharMid(codes, blanc + 1);
    }
    if (!mot.empty() && nb < kDernierCodeGroupe) groupe[++nb] = mot;
  }
}

}  // namespace

void Calc::GroupeLigne() {
  const NomProcedure nomProcedure(mNomProcedure, "GroupeLigne");
  for (int i = 1; i <= kDernierElement; ++i) {
    const int16_t code = mElemCode[i];
    if (IsExceptionTaux(code).ToBool()) continue;
    const int16_t passage = PassageDe(code);
    if (passage != 1 && passage != 2) continue;
    mValeurSaisie = mElemMontant[i];
    mNoRubrique = mElemRub[i];
    mSousCode = MethodeDe(code);
    mPassageRub = passage;
    if (EstSansRubrique(mNoRubrique)) continue;
    LireRUBTab(mNoRubrique);
    LitGroupe(mRubCodes, mNoRubrique, mCodesGroupe, mNbCodesGroupe, mCodeGroupe);
  }
}

void Calc::GroupeLigneVar() {
  const NomProcedure nomProcedure(mNomProcedure, "GroupeLigneVar");
  for (int k = 1; k <= kDerniereVariable; ++k) {
    if (EstSansRubrique(mVar[k].rub)) continue;
    mNoRubrique = mVar[k].rub;
    LireRUBTab(mNoRubrique);
    LitGroupe(mRubCodes, mNoRubrique, mCodesGroupe, mNbCodesGroupe, mCodeGroupe);
  }
}

void Calc::PrepareVariablePeriode(const std::string& rubrique, const std::string& libelle,
                                  Currency base, Currency taux, Currency montant,
                                  int16_t sansDoublon, const Variant& cle) {
  // The pay month: from its first to its last day.
  int annee = 0;
  int mois = 0;
  if (mPeriode && mPeriode->MM > 0) {
    annee = mPeriode->AA;
    mois = mPeriode->MM;
  } else {
    annee = static_cast<int>(Val(CharLeft(mCleMois, 4)));
    mois = static_cast<int>(Val(CharMid(mCleMois, 5, 2)));
  }
  const double debut = DateSerial(annee, mois, 1);
  const double fin = DateAddMonths(debut, 1) - 1;
  const Variant item(rubrique);
  const std::string texte = libelle.empty() ? getRUBLibelle(item) : libelle;

  if (sansDoublon != 0) {
    for (int k = 1; k <= kDerniereVariable; ++k) {
      if (ClesEgales(mVar[k].rub, item)) return;
    }
  }
  int depart = 1;
  if (!EstSansRubrique(cle) && !(cle.IsString() && cle.string_value().empty())) {
    for (int k = 1; k <= kDerniereVariable; ++k) {
      if (ClesEgales(mVar[k].rub, cle)) {
        depart = k;
        break;
      }
    }
  }
  int cible = depart;
  while (cible < kDerniereVariable && !EmplacementLibre(mVar[cible].rub)) ++cible;
  // Entry 25 is never filled here: an entry that would take it is left out, but said, with its
  // figures, as the loader says the entries it cannot take.
  if (cible >= kDerniereVariable) {
    SignaleAuBulletin("Rubrique " + rubrique + " (base " + Variant(base).ToText() + ", taux " +
                      Variant(taux).ToText() + ", montant " + Variant(montant).ToText() +
                      ") non ajoutée : plus de " + std::to_string(kDerniereVariable - 1) +
                      " variables saisies");
    return;
  }
  // A free slot may still hold what an entry consumed earlier in the payslip left there (its texts,
  // the id of its row): the new entry is the engine's own and carries none of it.
  VariableSaisie& slot = mVar[cible];
  slot = {};
  slot.rub = item;
  slot.libelle = texte;
  slot.base = base;
  slot.taux = taux;
  slot.montant = montant;
  slot.debut = debut;
  slot.fin = fin;
}

void Calc::CumuleTableauxLignes(const std::string& rubrique, Currency base, Currency taux,
                                Currency montant) {
  const Variant item(rubrique);
  for (int k = 1; k <= kDerniereVariable; ++k) {
    if (!ClesEgales(mVar[k].rub, item)) continue;
    mVar[k].base += base;
    mVar[k].taux += taux;
    mVar[k].montant += montant;
    return;
  }
}

Currency Calc::ArrondiSelonMasque(Currency montant) {
  mValeurArrondie = 0;
  Currency resultat = montant;
  if (mRubPREV == Entier(100) || mRubPREV == Entier(1000) || mRubPREV == Entier(10000)) {
    resultat = DiviseEnDouble(montant, mRubPREV.ToDouble());
    mValeurArrondie = 1;
  }
  if (mRubORDRE == "###") mValeurArrondie = 1;
  if (mRubORDRE == "####") mValeurArrondie = 2;
  if (mRubORDRE == "#####") mValeurArrondie = 3;
  return resultat;
}

std::string Calc::ChercheGroupeArticle(const std::string& rubrique) {
  const Variant item(rubrique);
  std::string resultat;
  if (mHsVarColl) {
    for (const auto& hs : mHsVarColl->mCollIHsVar) {
      if (!hs || !ClesEgales(hs->Rubrique, item) || hs->numVar == 0) continue;
      // The entry's label: its grouping flag written as text ("Vrai", "Faux") is no label. An
      // empty result, at the start or after two entries disagreed, takes the next entry's label.
      const std::string& groupe = hs->libelle;
      if (resultat.empty()) {
        resultat = groupe;
      } else if (groupe != resultat) {
        resultat.clear();
      }
    }
  }
  if (resultat.empty()) resultat = getRUBLibelle(item);
  return resultat;
}

}  // namespace remuvax
