// Lower pass: the take-back of benefits in kind and the entered variables left for this pass.
#include <optional>
#include <string>

#include "kernel/outils_lignes.h"
#include "passes/bas/passe_bas.h"
#include "reference/rubriques_col.h"
#include "runtime/cle_rubrique.h"
#include "runtime/utils_number.h"

namespace remuvax {

using lignes::Entier;
using lignes::Pourcent;

namespace {

// 100 and 999 entered as a balance mean "start the balance again", not hours.
bool MarqueDeSolde(Currency b) { return b == Entier(100) || b == Entier(999); }

// a x b / d rounded to the cent, in double precision as the deduction rules compute.
Currency ProrataJours(double a, double b, Currency d) {
  return ArrondiCur(DiviseDouble(a * b, d.ToDouble()), 2);
}

}  // namespace

void PasseBas::RepriseAvantages() {
  RepriseAvantagesEnNature();
  for (int16_t i = 1; i <= c_.mNbVariables; ++i) VariableRestante(i);
}

// The benefits in kind were added to the gross (cell 32); the net pays them back as item 999.
// The item is read like any other line's, so that no cell or flag of the item read before it
// decides where the take-back goes; its type and article rank are this line's own.
void PasseBas::RepriseAvantagesEnNature() {
  Calc& c = c_;
  Currency& avantages = c.mCumul[32];
  if (avantages == Currency()) return;
  LitRubrique(999);
  c.mMontant = avantages;
  if (c.mHSJourNum1 == 0) {
    c.mRubLibelle = "REPRISE AVANTAGES";
  } else {
    c.mRubLibelle = "Reprise";
    avantages = Currency();
  }
  c.mRubTTYPE = "ND";
  c.mRangArticleTaxe = 2;
  c.EcritLigneCotisation();
}

bool PasseBas::LivreValeur(int16_t i) {
  struct Livraison {
    int32_t rubrique;
    void (*effet)(Calc& c, Currency b, Currency m);
  };
  // The entered items that only hand a value to a later group of the pass or to the balances of
  // hours (CotisPlafonneeA, CotisPlafonneeB, CalcEcartCumuls); none of them makes a line here.
  static constexpr Livraison kLivraisons[] = {
      {193, [](Calc& c, Currency, Currency m) { c.mCumul[28] = m; }},
      // Entered presence hours: the information lines keep them even in a month of full absence.
      {195,
       [](Calc& c, Currency b, Currency) {
         c.mCumul[14] = b;
         c.TopRub195 = 1;
       }},
      {1951,
       [](Calc& c, Currency b, Currency) {
         c.mCumul[75] = b;
         c.mIndPrecMt1 = Currency();
       }},
      {1953, [](Calc& c, Currency b, Currency) { c.mValRub1953 = b; }},
      {196, [](Calc& c, Currency b, Currency) { c.mCumul[78] += b; }},
      {1914,
       [](Calc& c, Currency b, Currency) {
         if (MarqueDeSolde(b)) {
           c.mCumulPlafA3 = Entier(999);
         } else {
           c.mCumulPlafA1 += b;
         }
       }},
      {1963, [](Calc& c, Currency b, Currency) { c.mCumulPlafA2 += b; }},
      {1964, [](Calc& c, Currency b, Currency) { c.mCumulPlafA3 = b; }},
      {1966, [](Calc& c, Currency b, Currency) { c.mCumulPlafB2 += b; }},
      {1965,
       [](Calc& c, Currency b, Currency) {
         if (MarqueDeSolde(b)) {
           c.mCumulPlafB3 = Entier(999);
         } else {
           c.mCumulPlafB1 += b;
         }
       }},
      {1916, [](Calc& c, Currency b, Currency) { c.mCumulPlafB3 = b; }},
      // Training hours consumed: their own total, the one the "DIF consommés" line shows; added
      // to the acquired hours they would swell the rights instead of using them.
      {1967, [](Calc& c, Currency b, Currency) { c.mCumulEcart2 += b; }},
      {1917,
       [](Calc& c, Currency b, Currency) {
         if (MarqueDeSolde(b)) {
           c.mCumulEcartPlafond = Entier(999);
         } else {
           c.mCumulEcart += b;
         }
       }},
      // Leave days: 100 asks to keep the entitlement the month already holds.
      {191,
       [](Calc& c, Currency b, Currency) {
         if (b == Entier(100)) {
           c.mCongesRub191 = c.mCumul[2];
         } else {
           c.mCumul[2] += b;
           c.mValRub191 = b;
         }
       }},
  };
  Calc& c = c_;
  for (const Livraison& l : kLivraisons) {
    if (!CleEgale(c.mNoRubrique, l.rubrique)) continue;
    l.effet(c, c.mVar[i].base, c.mVar[i].montant);
    return true;
  }
  return false;
}

// Corrections of the withholding tax of an earlier month (1932 its base, 1933 its rate) take what
// was not entered from that month's stored item 1931 line; the rate is carried as a fraction.
void PasseBas::CorrectionPrelevement(int16_t i) {
  Calc& c = c_;
  if (CleEgale(c.mNoRubrique, 1932)) {
    if (c.mVar[i].base == Currency() && c.mDtDebut > 0) c.mVar[i].base = c.get_BaseOuv_1931();
  } else if (CleEgale(c.mNoRubrique, 1933)) {
    if (c.mVar[i].taux == Currency() && c.mDtDebut > 0) c.mVar[i].taux = c.get_TauxOuv_1931();
  } else {
    return;
  }
  c.mVar[i].taux = DiviseEnDouble(c.mVar[i].taux, 100);
}

void PasseBas::VariableRestante(int16_t i) {
  Calc& c = c_;
  c.mNoRubrique = c.mVar[i].rub;
  c.mDtDebut = c.mVar[i].debut;
  c.mDtFin = c.mVar[i].fin;
  if (!c.mVar[i].fonction.empty() || !c.mVar[i].ccout.empty()) {
    c.mLigneTexte1 = c.mVar[i].fonction;
    c.mLigneTexte2 = c.mVar[i].ccout;
    c.mLigneDivers = c.mVar[i].idVar;
  } else {
    c.mLigneDivers = 0;
  }
  // A text item such as "115A" (which carries the "2908" lines' sum) gets its line like any other.
  if (CleAuDessusDe(c.mNoRubrique, 0) && !LivreValeur(i)) {
    CorrectionPrelevement(i);
    LigneVariableRestante(i);
  }
  c.mVar[i].rub = Variant(int32_t{0});
  c.mRubLibVar = "";
  c.mDtDebut = 0;
  c.mDtFin = 0;
  c.mLigneTexte1.clear();
  c.mLigneTexte2.clear();
  c.mLigneDivers = 0;
}

void PasseBas::LigneVariableRestante(int16_t i) {
  Calc& c = c_;
  c.mRubLibVar = c.mVar[i].libelle;
  c.LireRUBTab(c.mNoRubrique);
  const bool absente = !c.mRubriques || !c.mRubriques->RubriqueGet(c.mNoRubrique);
  const std::string cle = TexteCle(c.mNoRubrique);
  const Currency base = c.mVar[i].base, montant = c.mVar[i].montant;
  const bool correction = CleEgale(c.mNoRubrique, 1932) || CleEgale(c.mNoRubrique, 1933);
  // A formula is a method text with "=" after its first character.
  const size_t egal = c.mRubCodes.find('=');
  if (egal != std::string::npos && egal > 0) {
    c.mValeurMO = c.mVar[i].base + c.mVar[i].montant;
    c.Methode_R(c.mVar[i].base, c.mVar[i].taux, c.mVar[i].montant);
  } else {
    PrixVariableRestante(i);
    if (correction) c.mTaux *= 100;  // shown as a percentage on the line
  }
  if (correction) c.mTopPlafonne = 1;
  const int16_t avant = c.mNbLignes;
  c.EcritLigneCotisation();
  // Without its item nothing says how to price the entry: what became of it is said.
  if (!absente) return;
  if (c.mNbLignes > avant) {
    c.SignaleAuBulletin("Variable saisie : la rubrique " + cle +
                        " est absente du catalogue, sa ligne est écrite sans libellé");
  } else {
    c.SignaleAuBulletin("Variable saisie : la rubrique " + cle +
                        " est absente du catalogue, la saisie (base " + Variant(base).ToText() +
                        ", montant " + Variant(montant).ToText() + ") n'a pas été valorisée");
  }
}

void PasseBas::PrixVariableRestante(int16_t i) {
  Calc& c = c_;
  const Currency montantSaisi = c.mVar[i].montant;
  auto produit = [&c] { return ArrondiCur(c.mBase.ToDouble() * c.mTaux, 2); };
  if (c.mVar[i].base == Currency()) {
    c.mEtapeFin = i;
    CalcBaseMethode();
    if (c.mBase != Currency() && montantSaisi == Currency()) {
      c.mVar[i].base = c.mBase;
      c.mRubTypeSaisie = "1";
    }
  }
  if (c.mRubTypeSaisie == "4") c.mMontant = montantSaisi;
  if (c.mRubTypeSaisie == "2") {
    c.mTaux = c.mVar[i].taux.ToDouble();
    c.mBase = c.mVar[i].base;
    c.mMontant = produit();
  }
  if (c.mRubTOUV > Entier(1) && c.mRubT3 != Currency()) {
    c.mRubTOUV = DiviseEnDouble(c.mRubTOUV, 100);
  }
  if (c.mRubTypeSaisie == "1") {
    c.mTaux = c.mRubTOUV.ToDouble();
    c.mBase = c.mVar[i].base;
    CalcBaseValeur3();
    c.mMontant = produit();
  }
  if (c.mRubTPAT != Currency() && c.mRubTTYPE.starts_with("P")) {
    c.mMontantPat = Pourcent(c.mBase, c.mRubTPAT);
    c.mTauxPat = c.mRubT3 == Entier(100) ? DiviseEnDouble(c.mRubTPAT, 100) : c.mRubTPAT;
  }
  if (CleEgale(c.mNoRubrique, 159)) {
    c.mTaux = c.mRubTOUV.ToDouble() / 100;
    c.mBase = montantSaisi;
    c.mMontant = produit();
  }
  if (CleAuDessusDe(c.mNoRubrique, 149) && CleCommencePar(c.mNoRubrique, "149") &&
      c.mRubT4 == Currency()) {
    RetenueAbsenceSaisie(i);
  }
}

// An absence deduction left to this pass: entered days on the residence allowance and the strike
// deductions (input type "1"), or an entered base and rate, over the item's divisor (value 2, 1
// when it has none). Its hours, days and amount go to the absence counters.
void PasseBas::RetenueAbsenceSaisie(int16_t i) {
  Calc& c = c_;
  auto& cumul = c.mCumul;
  c.mMontantPat = Currency();
  c.mTauxPat = Currency();
  if (c.mRubTPAT == Currency()) c.mRubTPAT = Entier(1);
  const Currency diviseur = c.mRubTPAT;
  if (c.mRubTypeSaisie != "1") {
    c.mTaux = c.mVar[i].taux.ToDouble();
    c.mBase = c.mVar[i].base;
    c.mMontant = ProrataJours(c.mBase.ToDouble(), c.mTaux, diviseur);
  } else {
    const Currency retenue = cumul[18] + c.mMontantGreve;
    c.mTaux = c.mVar[i].base.ToDouble();
    c.mMontant = ProrataJours(retenue.ToDouble(), c.mTaux, diviseur);
    c.mBase = ArrondiCur(retenue, 2);
  }
  c.mMtTravailChargesBas4 = diviseur <= Entier(100)
                                ? ProrataJours(c.mHeuresMensuelles.ToDouble(), c.mTaux, diviseur)
                                : Currency::FromDouble(c.mTaux);
  cumul[5] += ProrataJours(30, c.mTaux, diviseur);
  cumul[100] += c.mMontant;
  c.mIndPrecMt1 += c.mMtTravailChargesBas4;
}

}  // namespace remuvax
