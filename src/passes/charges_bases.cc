// Contributions pass: the social-security, CNRACL and IRCANTEC bases and the element amounts in
// them.
#include "kernel/outils_lignes.h"
#include "passes/passe_charges.h"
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

Currency Abs(Currency a) {
  return a < Currency() ? -a : a;
}

}  // namespace

void PasseCharges::ElementsEtMontantsSaisis() {}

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

void PasseCharges::ElementsDansBases() {}

}  // namespace remuvax
