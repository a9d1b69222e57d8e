// Contributions pass: the family-benefit line, the low-pay reduction and its entered back pay.
#include "kernel/outils_lignes.h"
#include "passes/charges/passe_charges.h"
#include "runtime/utils_number.h"

namespace remuvax {

using lignes::Entier;

namespace {

const Currency kHeuresMoisReduction = Currency::FromRaw(1516700);  // 151.67 hours
const char kLibelleRappel[] = "Rappel Réduction FILLON";

}  // namespace

void PasseCharges::PrestationsFamiliales() {
  Calc& c = c_;
  auto& cumul = c.mCumul;
  const int16_t code4 = c.mCodesTable2[4];
  const int16_t code5 = c.mCodesTable2[5];
  // Every way out of the family-benefit line still writes an entered back pay of the reduction:
  // it was taken from the entered variables and would otherwise be lost without a word.
  if (c.mStatut == 3 || code5 == 21) {
    RappelReduction();
    return;
  }
  Currency base = cumul[12];
  if (c.mElemMt1 != Currency() || c.mTopRub1011 == 1) {
    base = c.mElemMt1;
  } else {
    if (c.mBasePatronaleSS > Currency() || c.mTopBasePatronaleSS == 1) base = c.mBasePatronaleSS;
    if (code5 == 6 || code5 == 7 || code5 == 9) {
      base = c.mMtTravailHautChargesBas3;
      if (base == Currency()) {
        RappelReduction();
        return;
      }
    }
  }
  int32_t rubrique = 109;
  if (code4 >= 20 && code4 <= 29) rubrique = 1071 + code4;
  if (c.mRubSuffixe104 > 0 && c.mMethodeZMt2 == Currency()) rubrique = c.mRubSuffixe104 + 50;
  Lit(rubrique);
  // An amount entered for the family-benefit base is added to it once.
  if (c.mBaseElem109 != Currency()) {
    base += c.mBaseElem109;
    c.mBaseElem109 = Currency();
  }
  const Currency coefs = c.mCoefCharges1 * c.mCoefCharges2;
  // The higher rate of the third value applies above 1.1 times the monthly minimum wage; below it
  // the employee has neither the line nor the reduction.
  if (c.mRubT3 != Currency() && c.mMtTravailHautChargesBas3 <= Currency() &&
      c.mElemMt1 == Currency() && c.mTopRub1011 != 1 && c.mTauxRub118Pat == Entier(100) &&
      c.mCoefCharges2 == Entier(1) && c.mCoefCharges1 == Entier(1) && code4 <= 0) {
    if (Currency::FromDouble(Arrondi(1.1 * c.mParRubArrondib.ToDouble(), 2)) >= base) {
      RappelReduction();
      return;
    }
    c.mRubTPAT = c.mRubT3;
    c.mReportCharges8 +=
        Currency::FromDouble((c.mRubTPAT * coefs * c.mTauxRub118Pat).ToDouble() / 100);
    cumul[81] = Entier(1);
  }
  const double brut = (c.mRubTPAT * coefs * c.mTauxRub118Pat).ToDouble() / 100;
  const Currency taux = ArrondiCur(brut, 2);
  if (base != Currency()) c.mReportCharges2 += Currency::FromDouble(brut);
  c.mRubTPAT = taux;
  c.mRubZP = 53;
  const int16_t topSauve = c.mTopBasePatronaleSS;
  if (c.mHSJourMt2 != Currency()) {
    c.mReportCharges14 += c.mRubTPAT;
    base += c.mHSJourMt2;
    c.mTopBasePatronaleSS = 1;
  }
  c.mBasePat = base;
  CompleteLigneCotisation();
  c.mTopBasePatronaleSS = topSauve;
  ReductionBasSalaires(taux);
  RappelReduction();
}

void PasseCharges::ReductionBasSalaires(Currency tauxPrestations) {
  Calc& c = c_;
  auto& cumul = c.mCumul;
  if (c.mCoefReduction <= Currency() || cumul[12] <= Currency()) return;
  // A pay that the item-1109 amount leaves at 0 or less, or an item without its second value, has
  // no reduction rather than a division by zero that would stop the pass.
  const Currency remuneration = cumul[12] - c.mMontant1109;
  Lit(1026);
  if (remuneration <= Currency() || c.mRubTPAT == Currency()) return;
  c.mTauxReductionMax += tauxPrestations;
  const Currency heures = MinCur(cumul[14], kHeuresMoisReduction);
  c.mSmicReduction = ArrondiCur((c.mCoefOption * heures).ToDouble(), 2);
  const double coef = (c.mRubTOUV.ToDouble() / c.mRubTPAT.ToDouble()) *
                      ((c.mRubT3 * c.mSmicReduction).ToDouble() / remuneration.ToDouble() - 1);
  c.mCoefReduction = ArrondiCur(coef, 4);
  if (c.mCoefReduction * Entier(100) > c.mTauxReductionMax) {
    c.mCoefReduction = Currency::FromDouble(c.mTauxReductionMax.ToDouble() / 100);
  }
  c.mCodesTable2[9] = 1;
  if (c.mCodesTable2[17] == 0) c.mCodesTable2[17] = 1;
  const Currency montant = -ArrondiCur((c.mCoefReduction * remuneration).ToDouble(), 2);
  const Currency taux = c.mCoefReduction * Entier(100);
  // A pay that the recomputed coefficient puts above the reduction's range gets no line, since a
  // negative coefficient would turn the reduction into a charge; the codes above are still set, so
  // the employer lines they rule out stay out. The cells follow the line: cell 150 is the amount
  // of a reduction granted, so without the line they keep what they held and a back pay of the
  // same month starts from them.
  if (c.mCoefReduction <= Currency()) return;
  c.mBasePat = remuneration;
  c.mTauxPat = taux;
  c.mMontantPat = montant;
  c.EcritLignePatronale();
  // The cells are set, not added, whatever cells the catalogue gives item 1026.
  cumul[150] = montant;
  cumul[151] = remuneration;
  cumul[152] = taux;
}

void PasseCharges::RappelReduction() {
  Calc& c = c_;
  auto& cumul = c.mCumul;
  if (c.mRappelReductionBase == Currency() && c.mRappelReductionTaux == Currency() &&
      c.mRappelReductionMontant == Currency()) {
    return;
  }
  if (!CleEgale(c.mNoRubrique, 1026)) Lit(1026);
  // The coefficient the totals of the reduction imply.
  auto coefficientImplique = [&cumul] {
    if (cumul[151] == Currency()) return;
    cumul[152] =
        Currency::FromDouble(Arrondi(-100 * cumul[150].ToDouble() / cumul[151].ToDouble(), 2));
  };
  if (c.mRappelReductionBase > Currency() && c.mRappelReductionTaux > Currency()) {
    const Currency base = c.mRappelReductionBase;
    const Currency montant = -ArrondiCur((base * c.mRappelReductionTaux).ToDouble() / 100, 2);
    c.mBasePat = base;
    c.mTauxPat = c.mRappelReductionTaux;
    c.mMontantPat = montant;
    c.mRubLibelle = kLibelleRappel;
    c.mRappelReductionBase = Currency();
    c.EcritLignePatronale();
    cumul[150] += montant;
    cumul[151] += base;
    coefficientImplique();
  }
  if (c.mRappelReductionMontant != Currency()) {
    const Currency montant = c.mRappelReductionMontant;
    c.mRubLibelle = kLibelleRappel;
    c.mMontantPat = montant;
    const Currency base = c.mRappelReductionBase;
    if (base != Currency()) {
      c.mBasePat = base;
      c.mTauxPat = Currency::FromDouble(-100 * montant.ToDouble() / base.ToDouble());
    }
    c.mRappelReductionMontant = Currency();
    c.EcritLignePatronale();
    cumul[150] += montant;
    if (base != Currency()) {
      cumul[151] += base;
      coefficientImplique();
    } else if (cumul[152] != Currency()) {
      cumul[151] = ArrondiPair(-100 * cumul[150].ToDouble() / cumul[152].ToDouble(), 2, false);
    } else {
      cumul[152] = Entier(100);
      cumul[151] += montant;
    }
  }
  c.mRappelReductionBase = c.mRappelReductionTaux = Currency();
}

}  // namespace remuvax
