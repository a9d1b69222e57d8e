// Contributions pass: the social-security, CNRACL and IRCANTEC bases and the element amounts in
// them.
#include <string>

#include "kernel/outils_lignes.h"
#include "passes/charges/passe_charges.h"
#include "runtime/cle_rubrique.h"
#include "runtime/log.h"
#include "runtime/text.h"
#include "runtime/utils_number.h"

namespace remuvax {

using lignes::Entier;

namespace {

// a x 100 / b, formed in double and rounded to the cent.
Currency Pourcent(Currency a, Currency b) {
  return ArrondiCur(DiviseDouble((a * Entier(100)).ToDouble(), b.ToDouble()), 2);
}

// a less `pourcent` percent of it, rounded to the cent.
Currency Abattement(Currency a, Currency pourcent) {
  return ArrondiCur(a.ToDouble() * (1 - pourcent.ToDouble() / 100), 2);
}

Currency Abs(Currency a) { return a < Currency() ? -a : a; }

}  // namespace

void PasseCharges::BasesSecuriteSociale() {
  Calc& c = c_;
  if (c.mStatut == 4) return;
  const Currency zero;
  auto& cumul = c.mCumul;
  auto& totaux = c.mTotauxTravail;
  auto& agent = c.mTabAgent;

  // The ceilings are yearly: a month's capped base is what keeps the year's capped bases under the
  // ceilings accumulated to this month.
  c.mMtTravailChargesBas3 = cumul[9] + c.CumulAnnee(9);
  const Currency dejaPlafonne = c.CumulAnnee(15) + c.CumulAnnee(16);
  auto cumulAnnuel = [&] {
    c.mCumulAnnuel = MaxCur(dejaPlafonne, c.CumulAnnee(12) + c.CumulAnnee(13));
  };
  const Currency temps = agent[23];
  const bool tempsPartiel = temps > zero && temps < Entier(100);

  if (c.mStatut == 1 || c.mStatut == 9) {
    // Titulars: the CNRACL base is the index salary with the absence deductions.
    cumul[20] = cumul[11] + cumul[17];
    if (c.mCodesTable2[6] == 18 && tempsPartiel) {
      c.mValRub125 = Entier(100);
      cumul[20] = Pourcent(cumul[20], temps);
      c.mNBIRetenue = Pourcent(c.mNBIRetenue, temps);
    }
    cumul[13] = cumul[20] + totaux[1];
    if (agent[16] != zero) cumul[13] = agent[16];
    cumul[13] = ArrondiCur(cumul[13] - c.mCumulPrec, 2);
    if (c.mIndPrecMt2 == 1) {
      c.mIndPrecMt2 = 0;
      cumul[13] = ArrondiCur(cumul[11] - Entier(2) * c.mCumulPrec, 2) + totaux[1];
    }
    if (c.mCumulIJSS != zero) {
      cumul[13] -= Abs(c.mMontantIJSS);
      totaux[3] -= Abs(c.mMontantIJSS);
    }
    if (Abs(cumul[13]) < Currency::FromRaw(1000)) cumul[13] = zero;
    cumulAnnuel();
    cumul[15] = MinCur(c.mMtTravailChargesBas3, cumul[13] + c.mCumulAnnuel) - dejaPlafonne;
    if (c.mCodesTable2[6] == 17 && tempsPartiel) cumul[20] = Pourcent(cumul[20], temps);
    cumul[20] += totaux[3];
    return;
  }

  // Other statuses: the general scheme's bases and the two IRCANTEC brackets.
  cumul[22] = cumul[10] - cumul[19] + totaux[3];
  if (c.mCodesTable2[25] == 4) cumul[22] += cumul[19];
  cumul[12] = cumul[10] - Entier(2) * c.mCumulPrec;
  if (agent[16] != zero) {
    cumul[12] = agent[16];
  } else if (cumul[10] > zero && agent[17] * cumul[14] > cumul[10]) {
    // An hourly base whose product by the hours passes the gross becomes the fixed base, for the
    // rest of the payslip.
    agent[16] = agent[17] * cumul[14];
    agent[17] = zero;
    cumul[12] = agent[16];
  }
  if (agent[17] != zero) {
    cumul[12] = agent[17] * cumul[14];
    if (c.mMtTravailHautChargesBas1 != zero) {
      cumul[12] = cumul[12] + cumul[10] - c.mMtTravailHautChargesBas1;
    }
  }
  if (c.mCodesTable2[4] == 18) cumul[22] = cumul[12];
  cumul[12] = cumul[12] + totaux[1] + c.mMtTravailHautCharges3;
  if (c.mMontant1025 > zero) cumul[12] = Abattement(cumul[12], c.mMontant1025);
  cumulAnnuel();
  cumul[16] =
      ArrondiCur(MinCur(c.mMtTravailChargesBas3, cumul[12] + c.mCumulAnnuel) - dejaPlafonne, 2);
  if (c.mMontant1025b > zero) cumul[22] = Abattement(cumul[22], c.mMontant1025b);
  cumul[21] =
      ArrondiCur(MinCur(c.mMtTravailChargesBas3, cumul[22] + c.CumulAnnee(22) + c.CumulAnnee(21)) -
                     c.CumulAnnee(21),
                 2) +
      c.mMtTravailHautCharges3;
  cumul[22] = cumul[22] - cumul[21];
  if (c.mCodesTable2[6] == 18 && tempsPartiel) {
    c.mValRub125 = Entier(100);
    cumul[21] = Pourcent(cumul[21], temps);
  }
}

void PasseCharges::ElementsDansBases() {
  Calc& c = c_;
  auto& cumul = c.mCumul;
  // Bases the employee's codes exempt.
  if (c.mCodesTable2[5] == 1) cumul[15] = cumul[16] = Currency();
  if (c.mCodesTable2[4] == 1) cumul[12] = cumul[13] = Currency();
  if (c.mCodesTable2[6] == 1) {
    cumul[20] = cumul[21] = cumul[22] = Currency();
    c.mNBIRetenue = Currency();
    // Without a pension base of its own, the IRCANTEC base is what working total 3 gathered.
    if (c.mTotauxTravail[3] != Currency()) {
      cumul[21] = c.mTotauxTravail[3];
      c.mTotauxTravail[3] = Currency();
    }
  }
  if (c.mCodesTable2[24] == 1 && c.mTabAgent[7] > Currency()) {
    cumul[20] = c.SalaireIndiciaire(c.mTabAgent[7], c.mIndice100Charges) + cumul[17];
  }
  VariablesDansBases();
  ElementsBases();
}

void PasseCharges::VariablesDansBases() {
  Calc& c = c_;
  auto& cumul = c.mCumul;
  const Variant aucune(int32_t{0});
  c.mCodeElement = 0;
  // The entered base replaces the cell when the item's fourth value is 1, else adds to it.
  auto code = [&c] {
    if (c.mRubT4 == Entier(1)) c.mCodeElement = 30;
  };
  for (int16_t i = 1; i <= kDerniereVariable; ++i) {
    const Variant rubrique = c.mVar[i].rub;
    const Currency base = c.mVar[i].base;
    if (CleEgale(rubrique, 100) || CleEgale(rubrique, 101)) {
      const bool cent = CleEgale(rubrique, 100);
      c.mBase = base;
      (cent ? c.mBase100 : c.mBase101) = base;
      c.mVar[i].rub = aucune;
      Lit(cent ? 100 : 101);
      // The employer-only line of the entered base, priced on the item's rates.
      CompleteLigneCotisation();
      code();
      if (cent) {
        c.AjouteCumul(c.mCodeElement, 13, 12, base);
      } else {
        c.AjouteCumul(c.mCodeElement, 15, 16, base);
      }
    } else if (CleEgale(rubrique, 103)) {
      if (c.mTopRub1461 == 1) {
        c.mBaseRappel1461 = base;
        continue;
      }
      c.mBase = base;
      c.mVar[i].rub = aucune;
      Lit(103);
      c.mBase103 = c.mBase;
      code();
      c.AjouteCumul(c.mCodeElement, 20, 21, base);
    } else if (CleEgale(rubrique, 400)) {
      c.mBase = base;
      c.mVar[i].rub = aucune;
      Lit(400);
      if (c.mRubT4 == Entier(1) || c.mStatut == 9) c.mCodeElement = 30;
      if (c.mCodeElement == 30) {
        cumul[76] = base;
      } else {
        cumul[76] += base;
      }
      c.AjouteCumul(c.mCodeElement, 4, 4, base);
    } else if (CleEgale(rubrique, 1013) || CleEgale(rubrique, 1021)) {
      const bool treize = CleEgale(rubrique, 1013);
      c.mVar[i].rub = aucune;
      c.mVar[i].base = Currency();
      if (base == Currency()) {
        if (treize) {
          c.mValRub113 = Entier(1);
        } else {
          c.mTopRub1021 = 1;
        }
      }
      Lit(treize ? 1013 : 1021);
      if (CharLeft(c.mRubTTYPE, 1) == "N") {
        if (treize) {
          c.mValRub113 = Entier(2);
          c.mMontant1013 = base;
        } else {
          c.mTopRub1021 = 2;
          c.mMontant1021 = base;
        }
      }
    }
  }
}

Currency PasseCharges::ProrataHebdo(Currency cellule, Currency fixe, Currency reference) const {
  return ArrondiCur(((cellule - fixe) * c_.mHeuresHebdo).ToDouble() / reference.ToDouble(), 2) +
         fixe;
}

void PasseCharges::ElementsBases() {
  Calc& c = c_;
  auto& cumul = c.mCumul;
  for (int16_t i = 1; i <= kDernierElement; ++i) {
    if (c.IsExceptionTaux(c.mElemCode[i]).ToDouble() != 0) continue;
    const Variant rubrique = c.mElemRub[i];
    const int16_t code = c.mElemCode[i];
    c.mCodeElement = code;
    c.mMontantSaisi = c.mElemMontant[i];
    bool pris = false;
    auto consomme = [&c, i] {
      c.mElemRub[i] = Variant(int32_t{0});
      c.mElemCode[i] = 0;
      c.mElemMontant[i] = Currency();
    };
    // A code ending in 17 gives the amount as index points.
    if (CharRight(std::to_string(code), 2) == "17") {
      c.mMontantSaisi = c.SalaireIndiciaire(c.mMontantSaisi, c.mIndice100Charges);
    }
    const Currency montant = c.mMontantSaisi;
    if (code == 322) {
      // A 16-bit field: a key above 32,767 overflows rather than wrap onto another item's base.
      c.mNoRubCalc = CInt(NombreCle(rubrique).value_or(0));
      if (RouteMontantSaisi()) {
        c.mTopRoutage = 0;
        consomme();
        continue;
      }
    }
    if (CleEgale(rubrique, 100)) {
      c.AjouteCumul(code, 13, 12, montant);
      pris = true;
    } else if (CleEgale(rubrique, 101)) {
      c.AjouteCumul(code, 15, 16, montant);
      pris = true;
    } else if (CleEgale(rubrique, 103)) {
      c.AjouteCumul(code, 20, 21, montant);
      pris = true;
    } else if (CleEgale(rubrique, 400)) {
      if (code == 30) {
        cumul[76] = montant;
      } else {
        cumul[76] += montant;
      }
      c.AjouteCumul(code, 4, 4, montant);
      pris = true;
    } else if (CleEgale(rubrique, 120) && code != 318 && code != 35) {
      c.AjouteCumul(code, 20, 21, montant);
      pris = true;
    }
    if (!pris && c.mCodesTable2[23] == 1) c.mHeuresHebdo = c.mTabAgent[2];
    // Weekly-hours proration: the element's amount is the reference weekly hours (the employee's
    // own when 0, which leaves the bases as they are).
    const bool prorata = code == 318 && (CleEgale(rubrique, 120) || CleEgale(rubrique, 106) ||
                                         CleEgale(rubrique, 125));
    Currency reference = montant == Currency() ? c.mHeuresHebdo : montant;
    if (prorata && reference == Currency()) {
      // No weekly hours at all: nothing to prorate against, rather than a division by zero that
      // would stop the pass.
      EcritLog(0,
               "Calcule_Charges : élément " + TexteCle(rubrique) +
                   " : prorata hebdomadaire sans heures de référence, bases inchangées",
               false);
      consomme();
      continue;
    }
    if (prorata && CleEgale(rubrique, 120)) {
      const Currency ancienne = cumul[20];
      cumul[20] = ProrataHebdo(cumul[20], c.mBase103, reference);
      if (c.mModeNBI == 0) c.mTotauxTravail[12] = ancienne - cumul[20];
      c.mNBIRetenue = ProrataHebdo(cumul[82], Currency(), reference);
      pris = true;
    } else if (prorata && CleEgale(rubrique, 106)) {
      cumul[13] = ProrataHebdo(cumul[13], c.mBase100, reference);
      cumul[15] = ProrataHebdo(cumul[15], c.mBase101, reference);
      pris = true;
    } else if (prorata && CleEgale(rubrique, 125)) {
      cumul[21] = ProrataHebdo(cumul[21], c.mBaseElem125, reference);
      cumul[22] = ProrataHebdo(cumul[22], Currency(), reference);
      pris = true;
    } else if (CleEgale(rubrique, 1215) && code == 30) {
      c.mTopRub1215 = 1;
      c.mRedressementRAFP += montant;
      c.mCodeElement = 0;
      pris = true;
    } else if (code == 31 && CleCommencePar(rubrique, "106")) {
      c.mRubElem106 = rubrique;
      pris = true;
    }
    if (pris) consomme();
  }
}

}  // namespace remuvax
