// Contributions pass: the general-scheme sequence of contract staff (pay bands, total pay and item
// 111, capped pay, family allowances), then the family benefits and the complementary pension.
#include "kernel/outils_lignes.h"
#include "passes/charges/passe_charges.h"
#include "runtime/utils_number.h"

namespace remuvax {

using lignes::Entier;

namespace {

// Codes 20 to 29 select a per-contract item: RubriqueRegime adds the code to the contract item's
// base number.
bool CodeContrat(int16_t code) { return code >= 20 && code <= 29; }

// The same set of codes that PrestationsFamiliales tests inline on code 5; here it is also tested
// on code 5, and it prices the employer share on mMtTravailHautChargesBas3.
bool CodeHautCharges(int16_t code) { return code == 6 || code == 7 || code == 9; }

}  // namespace

// The order matters. TranchesSalaire sets mTopSequenceSS, which the two social-security lines
// read. SecuriteSocialeTotalite sets the employer base and flag that the later lines take. It also
// assigns mTauxReductionMax, which the capped and family-allowance lines then add to before
// ReductionBasSalaires reads it.
void PasseCharges::RegimeGeneral() {
  Calc& c = c_;
  if (c.mStatut == 1 || c.mStatut == 9 || c.mStatut == 4) return;
  if (c.mStatut == 3) {
    // An elected official with a contribution code is marked 31 until the complementary pension,
    // so that the social-security lines below run for them.
    if (c.mCodesTable2[4] != 0) {
      c.mStatut = 31;
    } else {
      // With no contribution code the status stays 3, so every step below returns at once, and
      // PrestationsFamiliales writes only an entered back pay of the reduction.
      c.mCumul[12] = c.mCumul[16] = Currency();
    }
  }
  TranchesSalaire();
  SecuriteSocialeTotalite();
  SecuriteSocialePlafonnee();
  AllocationsFamiliales();
  PrestationsFamiliales();
  RetraiteTrancheA();
  RetraiteTrancheB();
}

// The suffix overrides the contract code. For example, base 104, contract 1021 and code 4 = 23
// give 1044; a suffix of 200 with no method amount and an offset of 10 gives 210 instead.
int32_t PasseCharges::RubriqueRegime(int32_t base, int32_t contrat, int32_t decalage) const {
  const Calc& c = c_;
  int32_t rubrique = base;
  if (CodeContrat(c.mCodesTable2[4])) rubrique = contrat + c.mCodesTable2[4];
  if (c.mRubSuffixe104 > 0 && c.mMethodeZMt2 == Currency()) rubrique = c.mRubSuffixe104 + decalage;
  return rubrique;
}

// Reads the item last loaded by Lit. Values 1 to 4 map to the four rates, and any other k,
// including 5, returns mRubPREV.
Currency PasseCharges::ValeurRubrique(int k) const {
  const Calc& c = c_;
  switch (k) {
    case 1:
      return c.mRubTOUV;
    case 2:
      return c.mRubTPAT;
    case 3:
      return c.mRubT3;
    case 4:
      return c.mRubT4;
    default:
      return c.mRubPREV;
  }
}

// mTopSequenceSS ends as 0 for the ordinary lines, 1 when there is no total-pay base, or 2 when a
// flat band line was written. Codes 19 and 20 are the flat-band cases; any other code with a base
// returns at 419 and leaves the work to the ordinary lines.
void PasseCharges::TranchesSalaire() {
  Calc& c = c_;
  auto& cumul = c.mCumul;
  if (c.mStatut == 3) return;
  c.mTopSequenceSS = 0;
  const int16_t code8 = c.mCodesTable2[8];
  const bool forfait = code8 == 19 || code8 == 20;
  if (cumul[12] == Currency() && !forfait) {
    c.mTopSequenceSS = 1;
    return;
  }
  if (!forfait) return;
  // The item reloaded at 464 once the band items have replaced the loaded values.
  c.mNumTravailChargesBas1 = RubriqueRegime(c.mStatut == 8 ? 116 : 104, 1021, 0);
  // Item 1016 holds the limits of the gross salary: the floor, the starts of bands 2 to 4, the
  // ceiling.
  Lit(1016);
  const Currency brut = cumul[10];
  // Below the floor, the coefficient of 0 scales the employee and employer rates of the later
  // total, capped and family-allowance lines to 0.
  if (brut < ValeurRubrique(1)) {
    c.mCoefCharges1 = Currency();
    return;
  }
  // At or above the ceiling there is no band line, mTopSequenceSS stays 0, and the ordinary lines
  // price the pay.
  if (brut >= ValeurRubrique(5)) {
    Lit(104);
    return;
  }
  // The band is the highest k whose start minus 1 lies below the gross. With starts of 1000, 2000
  // and 3000, a gross of 2500 fails 2999 but passes 1999, giving band 3; a gross under 999 stays
  // in band 1.
  int bande = 1;
  for (int k = 4; k >= 2; --k) {
    if (brut > ValeurRubrique(k) - Entier(1)) {
      bande = k;
      break;
    }
  }
  // Items 1018, 1017 and 1019 hold, per band, the employer amount, the employee amount and the
  // base. Each value is read right after its Lit, since the next load replaces it.
  Lit(1018);
  const Currency montantPat = ValeurRubrique(bande);
  Lit(1017);
  const Currency montant = ValeurRubrique(bande);
  // Only code 19 writes the line. Code 20 leaves mTopSequenceSS at 0, so the ordinary lines
  // follow.
  if (code8 == 19) {
    Lit(1019);
    Currency base = ValeurRubrique(bande);
    if (c.mTabAgent[16] > Currency()) base = c.mTabAgent[16];
    if (c.mCodesTable2[26] == 8 || c.mCodesTable2[26] == 9) {
      cumul[4] = c.mMtTravailChargesBas2 + base;
      cumul[76] = base;
    }
    cumul[12] = cumul[16] = base;
    // Code 4 = 1 empties the total-pay cells and code 5 = 1 empties the capped ones, after both
    // were set to the flat base.
    if (c.mCodesTable2[4] == 1) cumul[12] = cumul[13] = Currency();
    if (c.mCodesTable2[5] == 1) cumul[15] = cumul[16] = Currency();
    c.mRubPREV = Currency();
    c.mBase = base;
    c.mMontant = montant;
    c.mMontantPat = montantPat;
    c.mRubZO = 44;
    c.mRubZP = 61;
    c.EcritLignePatronale();
    // A value of 2 makes SecuriteSocialeTotalite and SecuriteSocialePlafonnee return.
    c.mTopSequenceSS = 2;
  }
  Lit(c.mNumTravailChargesBas1);
}

void PasseCharges::SecuriteSocialeTotalite() {
  Calc& c = c_;
  auto& cumul = c.mCumul;
  if (c.mStatut == 3 || c.mTopSequenceSS != 0) return;
  const int16_t code4 = c.mCodesTable2[4];
  c.mRubPREV = Currency();
  Lit(RubriqueRegime(c.mStatut == 8 ? 116 : 104, 1021, 0));
  c.mRubZO = 44;
  if (code4 == 4) c.mRubTOUV = Currency();
  Currency base = cumul[12];
  if (c.mBaseElem104 != Currency()) {
    base = c.mBaseElem104;
    c.mBaseElem104 = Currency();
  }
  Currency basePat = base;
  // Without an element amount, only code 6 changes the employer base. With one, the element amount
  // is the employer base, and it is also added to cell 90.
  if (c.mElemMt1 == Currency() && c.mTopRub1011 == 0) {
    // Code 6: the employer share is priced on the upper pass's amount only.
    if (code4 == 6) {
      c.mMtTravailHautChargesBas3 += cumul[37];
      if (c.mMtTravailHautChargesBas3 == Currency()) {
        c.mRubTPAT = Currency();
        c.mCoefElem1011 = Entier(1);
      } else {
        basePat = c.mMtTravailHautChargesBas3;
        cumul[90] = basePat;
        c.mCoefCharges2 = Entier(1);
        c.mReportCharges8 = c.mRubTOUV;
      }
    }
  } else {
    cumul[90] += c.mElemMt1;
    basePat = c.mElemMt1;
    c.mReportCharges8 = c.mRubTOUV;
  }
  if (code4 == 18) c.mCoefElem1011 = Entier(1);
  // Hours above the contract (item 1209): the employer share is on the part of the pay those hours
  // make, plus the amounts outside the hours (working total 1).
  if (c.mValRub1209 > Currency() && c.mRubT4 > Entier(1)) {
    const Currency t1 = c.mTotauxTravail[1];
    const Currency x =
        cumul[12] - c.getMtOuvLigneCalcByRubrique("12059") - c.getMtOuvLigneCalcByRubrique("1205");
    c.mMtTravailChargesBas5 =
        x - ArrondiCur(((x - t1) * c.mEcartHebdoPct).ToDouble() / 100, 2) - t1;
    c.mTopBasePatronaleSS = 1;
    basePat = ArrondiCur(((base - t1) * c.mEcartHebdoPct).ToDouble() / 100, 2);
    c.mBasePatronaleSS = basePat;
    cumul[90] = basePat;
    c.mReportCharges8 = c.mRubTOUV;
    if (c.mEcartHebdoPct == Currency()) {
      basePat = c.mBasePatronaleSS = Currency();
      c.mCoefElem1011 = Entier(1);
    } else {
      basePat += t1;
      c.mBasePatronaleSS = basePat;
    }
  } else {
    // Without those hours the ratio returns to 100 and the flag is cleared, so the later lines
    // take mBasePatronaleSS only if it is above 0.
    c.mEcartHebdoPct = Entier(100);
    c.mTopBasePatronaleSS = 0;
  }
  // Exempted hours (item 1210) come off the employer base, which never goes below 0; a base of 0
  // is then priced as 0, not as the whole pay.
  bool forceBasePat = false;
  if (c.mValRub1210 > Currency()) {
    basePat = MaxCur(Currency(), basePat - c.mHeures1210Quotite);
    c.mBasePatronaleSS = basePat;
    cumul[90] = basePat;
    c.mReportCharges8 = c.mRubTOUV;
    forceBasePat = true;
  }
  // Rates are scaled only after the bases are chosen; a coefficient of 0 from TranchesSalaire
  // zeroes both shares.
  c.mRubTOUV = c.mRubTOUV * c.mCoefCharges1;
  c.mRubTPAT = c.mRubTPAT * c.mCoefCharges1 * c.mCoefCharges2;
  c.mRubZP = 61;
  if (base != Currency()) c.mReportCharges2 = c.mSFTIRMt2 = c.mRubTOUV;
  // Assigned here and only added to by the later lines, so this line starts the ceiling of the
  // reduction.
  if (c.mCoefReduction > Currency()) c.mTauxReductionMax = c.mRubTPAT;
  // The flag is forced only for this line's writing. Later lines read the value set at 510 or 524.
  const int16_t topSauve = c.mTopBasePatronaleSS;
  if (c.mHSJourMt2 != Currency()) {
    cumul[90] += c.mHSJourMt2;
    c.mReportCharges14 += c.mRubTPAT;
    c.mReportCharges13 = c.mHSJourMt2;
    basePat += c.mHSJourMt2;
    forceBasePat = true;
  }
  if (forceBasePat) c.mTopBasePatronaleSS = 1;
  c.mBase = base;
  c.mBasePat = basePat;
  CompleteLigneCotisation();
  c.mTopBasePatronaleSS = topSauve;
  // Runs only when the total-pay line ran, since the early return above skips it.
  Rubrique111();
}

void PasseCharges::Rubrique111() {
  Calc& c = c_;
  auto& cumul = c.mCumul;
  Lit(111);
  c.mModeRub111 = CInt(Variant(c.mRubT4));
  // The multiplier is taken from mCoefCharges2 only while it is 0, so a value set earlier is kept.
  if (c.mMultRub111 == 0) c.mMultRub111 = CInt(Variant(c.mCoefCharges2));
  const Currency basePat = cumul[12] + cumul[13];
  const Currency mult = Entier(c.mMultRub111);
  // mTauxPatT4 records the multiplied rate only when there is a base and mTop111 is 0. Code 19 = 9
  // then overrides it with the unscaled rate and a multiplier of 1.
  if (basePat != Currency() && c.mTop111 == 0) {
    c.mTauxPatT4 = c.mRubTPAT * c.mCoefCharges1 * mult;
  }
  if (c.mCodesTable2[19] == 9) {
    c.mMultRub111 = 1;
    c.mTop111 = 0;
    c.mTauxPatT4 = c.mRubTPAT;
  }
  c.mRubTPAT = c.mRubTPAT * c.mCoefCharges1 * Entier(c.mMultRub111);
  cumul[108] = basePat;
  c.mRubZP = 61;
  c.mBasePat = basePat;
  CompleteLigneCotisation();
}

void PasseCharges::SecuriteSocialePlafonnee() {
  Calc& c = c_;
  auto& cumul = c.mCumul;
  // Neither a payslip with no total-pay base nor one whose band line was written has a capped line.
  if (c.mTopSequenceSS != 0) return;
  const int16_t code4 = c.mCodesTable2[4];
  const int16_t code5 = c.mCodesTable2[5];
  if (c.mStatut == 3 || code5 == 21) return;
  // Without an element amount, code 5 = 5 or an empty capped base writes no line.
  if (c.mElemMt1 == Currency() && (code5 == 5 || cumul[16] == Currency())) return;
  if (code5 == 8) {
    c.mTauxRub118Ouv = c.mTauxRub118Pat = Entier(100);
    return;
  }
  // Status 8 uses 117 instead of 105. A contract code gives 1031 plus the code, and a suffix gives
  // the suffix plus 10.
  Lit(RubriqueRegime(c.mStatut == 8 ? 117 : 105, 1031, 10));
  c.mRubZO = 45;
  if (code4 == 4) c.mRubTOUV = Currency();
  Currency base = code5 == 17 ? cumul[12] : cumul[16];
  if (c.mBaseElem105 != Currency()) {
    base = c.mBaseElem105;
    c.mBaseElem105 = Currency();
  }
  // Employer base precedence: the element amount, then the upper-pass amount for codes 6, 7 and 9,
  // then the line's base if still 0. A base set by the total-pay line overrides them all. An
  // element amount of 0 with the 1011 flag therefore falls back to the base at 612.
  Currency basePat;
  if (c.mElemMt1 != Currency() || c.mTopRub1011 == 1) {
    basePat = c.mElemMt1;
    c.mReportCharges18 = c.mRubTOUV * c.mCoefCharges1;
  }
  if (CodeHautCharges(code5)) {
    c.mReportCharges18 = c.mRubTOUV * c.mCoefCharges1;
    if (c.mMtTravailHautChargesBas3 == Currency()) c.mRubTPAT = Currency();
    basePat = c.mMtTravailHautChargesBas3;
    c.mCoefCharges2 = Entier(1);
  }
  if (basePat == Currency()) basePat = base;
  if (c.mBasePatronaleSS > Currency() || c.mTopBasePatronaleSS == 1) {
    basePat = c.mBasePatronaleSS;
    c.mReportCharges18 = c.mRubTOUV * c.mCoefCharges1;
  }
  c.mRubTOUV = c.mRubTOUV * c.mCoefCharges1;
  c.mRubTPAT = c.mRubTPAT * c.mCoefCharges1 * c.mCoefCharges2;
  if (c.mCoefReduction > Currency()) c.mTauxReductionMax += c.mRubTPAT;
  // A forced employer base of 0 reports the employee rate alone.
  c.mReportCharges5 =
      (c.mTopBasePatronaleSS == 1 && basePat == Currency()) ? c.mRubTOUV : c.mRubTOUV + c.mRubTPAT;
  c.mSFTIRMt2 += c.mRubTOUV;
  c.mRubZP = 62;
  const int16_t topSauve = c.mTopBasePatronaleSS;
  if (c.mHSJourMt2 != Currency()) {
    c.mReportCharges11 = c.mRubTPAT;
    c.mReportCharges10 = c.mHSJourMt2;
    basePat += c.mHSJourMt2;
    c.mTopBasePatronaleSS = 1;
  }
  c.mBase = base;
  c.mBasePat = basePat;
  CompleteLigneCotisation();
  c.mTopBasePatronaleSS = topSauve;
}

void PasseCharges::AllocationsFamiliales() {
  Calc& c = c_;
  auto& cumul = c.mCumul;
  const int16_t code5 = c.mCodesTable2[5];
  if (c.mStatut == 3) return;
  if (code5 == 8) {
    c.mTauxRub118Ouv = c.mTauxRub118Pat = Entier(100);
    return;
  }
  if (code5 == 21) return;
  // Status 8 takes its employee and employer proportions from item 118's first two values; every
  // other status takes 100 %.
  if (c.mStatut == 8) {
    Lit(118);
    c.mTauxRub118Ouv = c.mRubTOUV;
    c.mTauxRub118Pat = c.mRubTPAT;
  } else {
    c.mTauxRub118Ouv = c.mTauxRub118Pat = Entier(100);
  }
  // Item 108, or 1061 plus a contract code, or the suffix plus 40.
  const int32_t rubrique = RubriqueRegime(108, 1061, 40);
  Lit(rubrique);
  Currency base = cumul[12];
  if (c.mElemMt1 != Currency() || c.mTopRub1011 == 1) {
    base = c.mElemMt1;
  } else {
    if (c.mBaseElem108 != Currency()) {
      base = c.mBaseElem108;
      c.mBaseElem108 = Currency();
    }
    if (c.mBasePatronaleSS > Currency() || c.mTopBasePatronaleSS == 1) base = c.mBasePatronaleSS;
    if (CodeHautCharges(code5)) {
      base = c.mMtTravailHautChargesBas3;
      if (base == Currency()) return;
    }
  }
  Currency basePat = base;
  // Item 118 gives status 8 its proportions of the line: without it they are 0 % and a line with a
  // base is lost.
  if (c.mStatut == 8 && base != Currency()) {
    SignaleSiAbsente(118, "pas de ligne d'allocations familiales pour le statut 8");
  }
  // The plain item 108 carries no employee share.
  if (rubrique == 108) c.mRubTOUV = Currency();
  c.mRubTPAT = c.mRubTPAT * c.mCoefCharges1 * c.mCoefCharges2;
  // Proportions apply after scaling: a scaled rate of 5.25 at 60 % becomes 3.15. mReportCharges2
  // and mTauxReductionMax still take the unproportioned rates.
  const Currency tauxPat = ArrondiCur((c.mRubTPAT * c.mTauxRub118Pat).ToDouble() / 100, 2);
  c.mRubTOUV = c.mRubTOUV * c.mCoefCharges1;
  const Currency taux = ArrondiCur((c.mRubTOUV * c.mTauxRub118Ouv).ToDouble() / 100, 2);
  if (basePat != Currency()) c.mReportCharges2 += c.mRubTOUV + c.mRubTPAT;
  if (c.mCoefReduction > Currency()) c.mTauxReductionMax += c.mRubTPAT;
  const int16_t topSauve = c.mTopBasePatronaleSS;
  if (c.mHSJourMt2 != Currency()) {
    c.mReportCharges14 += c.mRubTPAT;
    basePat += c.mHSJourMt2;
    c.mTopBasePatronaleSS = 1;
  }
  // The writer prices both shares on the proportioned rates.
  c.mRubTPAT = tauxPat;
  c.mRubTOUV = taux;
  c.mRubZP = 64;
  c.mRubZO = 44;
  c.mBase = base;
  c.mBasePat = basePat;
  CompleteLigneCotisation();
  c.mTopBasePatronaleSS = topSauve;
}

}  // namespace remuvax
