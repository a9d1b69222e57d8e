// Lower pass: overtime contribution reductions and the degressive employer exemption.
//
// The month's overtime (the amounts and hours that MajCumulsLigne summed over the overtime lines)
// gets one reduction line, item 11091 for a titular employee and 1109 for the others: the
// employee's contributions on it at the status rate, and an employer deduction per overtime hour.
// The same amount is split between the part exempt from income tax, inside an annual ceiling, and
// the part beyond it, and the CSG on the exempt part is kept for the taxable base. An overtime back
// pay gets a second line of the same item. Item 11092 is the employer's flat deduction per hour.
// The employer exemption of element 1211 is full up to 1.5 monthly minimum wages, degressive up
// to 2.4.
#include <string>

#include "kernel/outils_lignes.h"
#include "passes/bas/passe_bas.h"
#include "runtime/cle_rubrique.h"
#include "runtime/log.h"
#include "runtime/utils_number.h"

namespace remuvax {

using lignes::Cur;
using lignes::D;
using lignes::Drapeau;
using lignes::Entier;
using lignes::Pourcent;

namespace {

const Currency kZero;

// Population codes whose overtime reduction is value 5 of the item.
bool PopulationTauxValeur5(const std::string& code) {
  return code == "10" || code == "11" || code == "13" || code == "14";
}

std::string Heures(Currency heures) { return " (" + Variant(heures).ToText() + " hrs)"; }

}  // namespace

double PasseBas::TauxReductionHS(bool rappel) const {
  const Calc& c = c_;
  if (c.mStatut == 1) {
    double taux = D(c.mRubT4 != kZero ? c.mRubT4 : c.mRubTPAT);
    // Without a solidarity deduction that point of the rate is not withheld either.
    if (c.mCumul[43] == kZero && Drapeau(c.mRubBCOT, 7) == "2") taux -= 1;
    const int16_t option = c.mCodesTable2[26];
    if (option == 1 || option == 2) taux -= D(c.mTauxCsgTotal) * 0.9825;
    return taux;
  }
  double taux = D(!rappel && c.mRubT4 != kZero ? c.mRubT4 : c.mRubTOUV);
  if (c.mAgent && PopulationTauxValeur5(c.mAgent->mDSU_CODEPOP)) taux = D(c.mRubPREV);
  return taux;
}

void PasseBas::PartPatronaleHS(Currency heures) {
  Calc& c = c_;
  if (c.mStatut == 4) c.mRubT3 = kZero;
  c.mBasePat = c.mRubT3;
  c.mTauxPat = heures;
  c.mMontantPat = ArrondiCur(-c.mBasePat * c.mTauxPat, 2);
  // The worker amount goes to cell 134; the negative employer cell makes LigneEcrit add the
  // (negative) employer amount into cell 135.
  c.mRubZO = 134;
  c.mRubZP = -135;
}

void PasseBas::LigneReductionHS(const std::string& libelle) {
  Calc& c = c_;
  Tab<Currency, kDerniereCellule>& cumul = c.mCumul;
  c.mBase = c.mBaseRub1109;
  c.mMontant = ArrondiCur(D(c.mBaseRub1109) * c.mTaux / 100, 2);
  PartPatronaleHS(c.mHeures1109);
  cumul[132] = c.mHeures1109;
  cumul[133] = c.mMontant1109;
  if (c.mHeures1109 != kZero) cumul[203] = Cur(c.mTaux);
  if (!libelle.empty()) c.mRubLibelle = libelle;
  c.mRubLibelle += c.mHeures1109 != kZero ? Heures(c.mHeures1109) : " (Rappel)";
  // A month without overtime still reaches the writer, which drops its zero line.
  c.EcritLigneCotisation();
}

Currency PasseBas::CsgSurExonere(Currency taux) const {
  return ArrondiCur(D(c_.mHSExonere * taux) * 0.9825 / 100, 2);
}

void PasseBas::ReductionHeuresSup() {
  Calc& c = c_;
  Tab<Currency, kDerniereCellule>& cumul = c.mCumul;
  const bool titulaire = c.mStatut == 1;
  LitRubrique(titulaire ? 11091 : 1109);
  const std::string libelle = titulaire ? c.mRub110Texte11 : c.mRub110Texte10;
  c.mTaux = TauxReductionHS(false);
  // The reduction base never exceeds the RAFP base when there is one.
  c.mBaseRub1109 = c.mMontant1109;
  if (cumul[56] > kZero && c.mMontant1109 > cumul[56]) c.mBaseRub1109 = cumul[56];
  if (c.mRub110Mt23 > kZero) {
    c.mTaux = D(c.mRub110Mt23);
    if (c.mRub110Mt21 != kZero) c.mBaseRub1109 = c.mRub110Mt21;
    if (c.mRub110Mt22 != kZero) c.mHeures1109 = c.mRub110Mt22;
    c.mTotauxTravail[6] -= c.mMontant1109;
  }
  // An entered item 1109 without amount stops the month's line.
  if (c.mTopRub1109 == 0) LigneReductionHS(libelle);
  c.mTopRub1109 = 0;

  // The annual ceiling of tax-exempt overtime, against what the earlier months of the year left
  // exempt (year-to-date cell 133).
  const Currency plafond = c.getRUB_VAL(Variant("1931"), 3, Entier(5000));
  c.mHSExonere = c.mMontant1109;
  c.mHSHorsPlafond = kZero;
  if (c.mMontant1109 > kZero) {
    const Currency dejaExonere = c.CumulAnnee(133);
    if (dejaExonere >= plafond) {
      c.mHSExonere = kZero;
      c.mHSHorsPlafond = c.mMontant1109;
      cumul[133] = kZero;
      cumul[132] = kZero;
    } else if (dejaExonere + c.mMontant1109 >= plafond) {
      c.mHSHorsPlafond = dejaExonere + c.mMontant1109 - plafond;
      c.mHSExonere = MaxCur(kZero, c.mMontant1109 - c.mHSHorsPlafond);
      cumul[133] = c.mHSExonere;
      cumul[132] = c.mHeures1109;
    }
  }

  // The CSG on the exempt part: at the non-deductible rate of the CSG lines (item 1934's first
  // value 0), taken off at item 400's deductible rate (positive), or not at all (negative).
  const Currency v1934 = c.getRUB_VAL(Variant("1934"), 1, kZero);
  if (v1934 == kZero) {
    c.mImpotCsgHS = CsgSurExonere(c.mTauxCsgNonDeductible);
    cumul[148] = c.mTauxCsgNonDeductible;
    cumul[149] = c.mImpotCsgHS;
  } else if (v1934 > kZero) {
    c.mImpotCsgHS = -CsgSurExonere(c.getRUB_VAL(Variant("400"), 3, kZero));
  }

  if (c.mRub110Mt25 != kZero) RappelReductionHS(plafond, v1934);
  c.mTauxCsgNonDeductible = kZero;
}

void PasseBas::RappelReductionHS(Currency plafond, Currency v1934) {
  Calc& c = c_;
  Tab<Currency, kDerniereCellule>& cumul = c.mCumul;
  // Same item as the month's line, still the current one.
  c.mTaux = c.mRub110Mt26 > kZero ? D(c.mRub110Mt26) : TauxReductionHS(true);
  c.mBase = c.mRub110Mt24;
  c.mMontant = ArrondiCur(D(c.mRub110Mt24) * c.mTaux / 100, 2);
  PartPatronaleHS(c.mRub110Mt25);
  c.mRubLibelle = c.mRub110Texte12 + Heures(c.mRub110Mt25);
  c.mDtDebut = c.mDtDebut1109R;
  c.mDtFin = c.mDtFin1109R;
  // The writer clears the line's rate; cell 203 below takes the rate this line was priced at.
  const double taux = c.mTaux;
  c.EcritLigneCotisation();
  c.mDtDebut = 0;
  c.mDtFin = 0;

  // The back pay is exempt only for what it brings over the ceiling's remainder.
  if (c.mRub110Mt24 > kZero) {
    const Currency exonereAnnee = c.CumulAnnee(133) + cumul[133];
    if (exonereAnnee < plafond && exonereAnnee + c.mRub110Mt24 >= plafond) {
      const Currency depassement = exonereAnnee + c.mRub110Mt24 - plafond;
      c.mHSHorsPlafond += depassement;
      c.mHSExonere += MaxCur(kZero, c.mRub110Mt24 - depassement);
      cumul[133] = c.mHSExonere;
      cumul[132] += c.mRub110Mt25;
    }
  }

  // mHSExonere now holds the month's exempt part and the back pay's: the CSG is worked out on it
  // once. Adding it to the month's CSG would count the month's exempt part twice.
  if (v1934 == kZero) {
    c.mImpotCsgHS = CsgSurExonere(c.mTauxCsgNonDeductible);
    cumul[149] = c.mImpotCsgHS;
    if (c.mHeures1109 != kZero) cumul[203] = Cur(taux);
  } else if (v1934 > kZero) {
    c.mImpotCsgHS = -CsgSurExonere(c.getRUB_VAL(Variant("400"), 3, kZero));
  }
}

void PasseBas::PatronaleHeuresSup() {
  Calc& c = c_;
  if (c.mRub110Mt27 <= kZero) return;
  LitRubrique(11092);
  // Value 2 is an amount per hour.
  c.mTauxPat = c.mRubTPAT;
  c.mBasePat = c.mRub110Mt27;
  c.mMontantPat = ArrondiCur(c.mBasePat * c.mTauxPat, 2);
  if (!c.mRub110Texte13.empty()) c.mRubLibelle = c.mRub110Texte13;
  c.mCumul[191] = c.mRub110Mt27;
  c.mCumul[192] = c.mMontantPat;
  c.EcritLigneCotisation();
}

void PasseBas::ExonerationDegressive() {
  Calc& c = c_;
  // Each element 1211 writes the lines, a second one again.
  for (int16_t i = 1; i <= kDernierElement; ++i) {
    if (CleEgale(c.mElemRub[i], 1211)) LignesExonerationDegressive();
  }
}

void PasseBas::LignesExonerationDegressive() {
  Calc& c = c_;
  // Thresholds from the monthly minimum wage (value 4 of item 1) through its hourly value.
  LitRubrique(1);
  const Currency horaire = DiviseEnDouble(c.mRubT4, 151.67);
  const Currency seuilBas = Cur(D(horaire) * 151.67 * 1.5);
  const Currency seuilHaut = Cur(D(horaire) * 151.67 * 2.4);
  const Currency brut = c.mCumul[10];
  const Currency heures = c.mCumul[14];
  LitRubrique(1211);
  const Currency taux1211 = c.mRubTPAT;

  Currency exonere;
  Currency diviseur = taux1211;
  if (brut <= seuilBas) {
    exonere = brut;
    diviseur = Entier(100);
  } else if (brut < seuilHaut) {
    // The coefficient is worked out only inside the band, where the gross is above a positive
    // threshold: a month without gross is simply below the band, never a division by zero.
    const double f = D(taux1211) / 100 / 0.9;
    const double rapport = DiviseDouble(D(heures) * (D(horaire) * 1.5) * 2.4, D(brut));
    exonere = brut * ArrondiCur((rapport - 1.5) * f, 3);
  }
  // From the lower threshold up, the shares are divided by item 1211's own rate: an item 1211
  // without an employer rate (or missing from the catalogue) stops the pass with the division's
  // error, as any division by zero does, instead of silently dropping the exemption.
  // Each exemption line takes its share at its own item's employer rate.
  for (const int32_t rubrique : {12111, 12112, 12113}) {
    LitRubrique(rubrique);
    c.mBasePat = ArrondiCur(DiviseDouble(D(-(exonere * c.mRubTPAT)), D(diviseur)), 2);
    c.mTauxPat = Entier(100);
    c.mMontantPat = Pourcent(c.mBasePat, c.mTauxPat);
    c.EcritLigneCotisation();
  }
}

}  // namespace remuvax
