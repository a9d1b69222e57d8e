// Contributions pass: the scan of the employee's standing elements and entered amounts that concern
// contributions. It writes no line: it leaves the employer-rate coefficients, the amounts of items
// 1025, 1011, 1013, 1015, 1021, 1209, 1210 and 1127, the reduction coefficient of item 1026, the
// hours of presence (cell 14) and the month's ceiling (cell 9) for the contribution groups, and
// consumes what it took.
#include <string>

#include "kernel/outils_lignes.h"
#include "passes/charges/passe_charges.h"
#include "runtime/cle_rubrique.h"
#include "runtime/text.h"
#include "runtime/utils_number.h"

namespace remuvax {

using lignes::Contient;
using lignes::Drapeau;
using lignes::Entier;
using lignes::PoseDrapeau;

namespace {

// 151.67: the monthly hours of a full-time month.
const Currency kHeuresMois = Currency::FromRaw(1516700);

// Item key 0, written over a consumed entered variable's item so that the later groups of the pass
// no longer find it under 1025, 1011, 1210, 1209 or 1127.
const Variant kAucune = Variant(int32_t{0});

}  // namespace

// Status 4 leaves every value of this scan, including the hours and the ceiling, as the earlier
// steps set them.
void PasseCharges::ElementsEtMontantsSaisis() {
  Calc& c = c_;
  if (c.mStatut == 4) return;
  // The coefficients must be set before the scans, because the element 1011 override below
  // rewrites coefficients 2 to 4 and would otherwise be reset to 1.
  CoefficientsCharges();
  MontantsSaisis();
  ElementsCharges();
  // Element 1011 that brought nothing takes item 111's employer rate off and marks the lines that
  // depend on it.
  if (c.mElemMt1 == Currency() && c.mTopRub1011 == 1) {
    // Together with the next block, an element 1011 that brought nothing ends with coefficient 2
    // at 0 and coefficients 3 and 4 at 1.
    c.mCoefCharges2 = c.mCoefCharges3 = c.mCoefCharges4 = Entier(1);
  }
  // mTopRub1011 is set either by an entered 1011 with a zero base (MontantsSaisis) or by a
  // negative element 1011 amount clamped to 0 (Element1011).
  if (c.mTopRub1011 == 1) {
    c.mCoefCharges2 = Currency();
    c.mMultRub111 = 1;
    c.mCoefElem1011 = Entier(1);
  }
  HeuresEtPlafond();
}

// All four coefficients start at 1, and each code test below may overwrite the ones set before it.
// Code 4 = 7 gives coefficient 1 = 1, coefficients 2 and 3 = T3 of item 102, and coefficient 4 =
// 1. Code 17 gives coefficient 2 = TPAT and coefficients 3 and 4 = 1. Code 18 gives coefficients 1
// and 2 = 0. A positive method-Z amount is tested last, so it wins over every code.
void PasseCharges::CoefficientsCharges() {
  Calc& c = c_;
  c.mCoefCharges1 = c.mCoefCharges2 = c.mCoefCharges3 = c.mCoefCharges4 = Entier(1);
  // The rates read below (TPAT, TOUV, T3, T4) are those of item 102 once it is loaded.
  Lit(102);
  const int16_t code4 = c.mCodesTable2[4];
  const int16_t code5 = c.mCodesTable2[5];
  if (code4 == 3) c.mCoefCharges1 = c.mRubTPAT;
  if (code4 == 2 || code4 == 19) c.mCoefCharges1 = c.mRubTOUV;
  if (code4 == 7 || code5 == 9) {
    c.mCoefCharges2 = c.mRubT3;
    c.mCoefCharges4 = Entier(1);
  }
  if (code4 == 8) c.mCoefCharges2 = c.mRubT4;
  if (code4 == 17) {
    c.mCoefCharges2 = c.mRubTPAT;
    c.mCoefCharges3 = c.mCoefCharges4 = Entier(1);
  } else {
    // This copies coefficient 2 into 4 even for code 7, which is why code 7 sets coefficient 4
    // back to 1 just after.
    c.mCoefCharges3 = c.mCoefCharges4 = c.mCoefCharges2;
  }
  if (code4 == 7) c.mCoefCharges4 = Entier(1);
  if (code4 == 18) {
    c.mCoefCharges1 = c.mCoefCharges2 = Currency();
    c.mCoefCharges3 = c.mCoefCharges4 = Entier(1);
  }
  if (c.mMethodeZMt1 > Currency()) {
    c.mCoefCharges2 = c.mMethodeZMt1;
    c.mCoefCharges3 = c.mCoefCharges4 = Entier(1);
  }
}

// Called by both scans. Each call overwrites both amounts, so the last 1025 found wins. Flag 3 set
// to "2" keeps the amount in mMontant1025 only. Otherwise mMontant1025b gets it, and flag 1 set to
// "2" empties mMontant1025.
void PasseCharges::Element1025(Currency montant) {
  Calc& c = c_;
  c.mMontant1025 = montant;
  Lit(1025);
  // Flag 3 "2": the percentage applies to the social-security base only; flag 1 "2": to IRCANTEC
  // bracket B only.
  if (Drapeau(c.mRubBCOT, 3) != "2") {
    c.mMontant1025b = c.mMontant1025;
    if (Drapeau(c.mRubBCOT, 1) == "2") c.mMontant1025 = Currency();
  } else {
    c.mMontant1025b = Currency();
  }
}

// Entries run from index 1. Each entry that matches has its item replaced by kAucune, so it is
// taken once. Items 1210 and 1209 add up across entries, while 1011 and 1127 keep the last entry's
// base.
void PasseCharges::MontantsSaisis() {
  Calc& c = c_;
  for (int16_t i = 1; i <= kDerniereVariable; ++i) {
    const Variant& rubrique = c.mVar[i].rub;
    if (CleEgale(rubrique, 1025)) {
      c.mVar[i].rub = kAucune;
      Element1025(c.mVar[i].montant);
    } else if (CleEgale(rubrique, 1011)) {
      c.mHSJourMt2 = c.mVar[i].base;
      c.mVar[i].rub = kAucune;
      // An entered 1011 with a zero base marks element 1011 as giving nothing, which drives the
      // coefficient override in ElementsEtMontantsSaisis.
      if (c.mVar[i].base == Currency()) c.mTopRub1011 = 1;
    } else if (CleEgale(rubrique, 1210)) {
      c.mValRub1210 += c.mVar[i].base;
      c.mVar[i].rub = kAucune;
    } else if (CleEgale(rubrique, 1209)) {
      c.mValRub1209 += c.mVar[i].base;
      c.mMtTravailReglesCharges1 += c.mVar[i].taux;
      c.mVar[i].rub = kAucune;
    } else if (CleEgale(rubrique, 1127)) {
      c.mValRub1127 = c.mVar[i].base;
      c.mVar[i].rub = kAucune;
      c.mTopVar1127 = 2;
    }
  }
}

// Elements whose code passes IsExceptionTaux are skipped. The code's first digit is the passage,
// and only passage 3 is taken. Its second and third digits form the sub-code kept in mSousCode,
// which Element1011, 1013 and 1021 read; for example, 335 gives passage 3 and sub-code 35. An
// element that is taken has its code set to 0 through the reference, so later groups ignore it.
void PasseCharges::ElementsCharges() {
  Calc& c = c_;
  for (int16_t i = 1; i <= kDernierElement; ++i) {
    if (c.IsExceptionTaux(c.mElemCode[i]).ToDouble() != 0) continue;
    const std::string code = std::to_string(c.mElemCode[i]);
    c.mSousCode = static_cast<int16_t>(Val(CharMid(code, 2, 2)));
    c.mPassageRub = static_cast<int16_t>(Val(CharLeft(code, 1)));
    if (c.mPassageRub != 3) continue;
    const Variant rubrique = c.mElemRub[i];
    c.mNoRubrique = rubrique;
    c.mMontantSaisi = c.mElemMontant[i];
    const Currency montant = c.mElemMontant[i];
    int16_t& codeElement = c.mElemCode[i];
    if (CleEgale(rubrique, 1025)) {
      codeElement = 0;
      Element1025(montant);
    } else if (CleEgale(rubrique, 1011)) {
      codeElement = 0;
      Element1011(montant);
    } else if (CleEgale(rubrique, 1013)) {
      codeElement = 0;
      Element1013(montant);
    } else if (CleEgale(rubrique, 1015)) {
      c.mMontant1015 = montant;
      codeElement = 0;
    } else if (CleEgale(rubrique, 1021)) {
      codeElement = 0;
      Element1021(montant);
    } else if (CleEgale(rubrique, 1026)) {
      codeElement = 0;
      Element1026();
    } else if (CleEgale(rubrique, 1209)) {
      codeElement = 0;
      // Element 1209 carries no amount here: only its sub-code matters, 5 raising mTopRub1209 and
      // 6 clearing the weekly quantity.
      if (c.mSousCode == 5) c.mTopRub1209 = 1;
      if (c.mSousCode == 6) c.mQteHebdo = Currency();
    }
  }
}

// Worked example: 120 hours with mCoefOption 11.65 gives 1398.00. Any hours above 151.67 take
// mParRubArrondib.
Currency PasseCharges::SmicSousCode35() const {
  const Calc& c = c_;
  if (c.mCumul[14] > kHeuresMois) return c.mParRubArrondib;
  return ArrondiCur(c.mCumul[14] * c.mCoefOption, 2);
}

// A positive T4 caps the amount at hours × T4 × mCoefOption. Sub-code 8 instead takes cell 10 less
// the amount; for example, 2000 − 2500 = −500 is clamped to 0 and sets mTopRub1011. Sub-codes 2
// and 6 also put the raw amount into item 1013, and 6 also into item 1021.
void PasseCharges::Element1011(Currency montant) {
  Calc& c = c_;
  Lit(1011);
  if (c.mRubT4 > Currency()) {
    c.mElemMt1 = MinCur(montant, c.mCumul[14] * c.mRubT4 * c.mCoefOption);
  }
  if (c.mSousCode == 8) c.mElemMt1 = c.mCumul[10] - montant;
  // A zero result, whether from a zero cap or from a sub-code 8 amount equal to cell 10, falls
  // back to the amount entered.
  if (c.mElemMt1 == Currency()) c.mElemMt1 = montant;
  if (c.mSousCode == 2 || c.mSousCode == 6) {
    c.mMontant1013 = montant;
    c.mValRub113 = Entier(2);
    if (c.mSousCode == 6) {
      c.mMontant1021 = montant;
      c.mTopRub1021 = 2;
    }
  }
  if (c.mSousCode == 35) {
    c.mSmicReduction = SmicSousCode35();
    c.mCumul[106] = c.mSmicReduction;
    const Currency somme = c.mCumul[10] + DiviseEnDouble(montant * c.mSmicReduction, 100);
    // A zero sum is turned into −1 so that the clamp below marks element 1011 as giving nothing.
    c.mElemMt1 = somme != Currency() ? somme : Entier(-1);
    if (c.mRubPREV > Currency() && c.mCumul[14] > Currency()) c.mElemMt1 = c.mCumul[10];
  }
  if (c.mElemMt1 < Currency()) {
    c.mElemMt1 = Currency();
    c.mTopRub1011 = 1;
  }
  if (c.mMontant1021 < Currency()) c.mMontant1021 = Currency();
  if (c.mMontant1013 < Currency()) c.mMontant1013 = Currency();
  // Rounding comes after every clamp, so a clamped value stays exactly 0.
  c.mElemMt1 = ArrondiCur(c.mElemMt1, 2);
}

// The amount follows the same T4 cap and sub-codes 8 and 35 as Element1011. The sub-codes that set
// an amount also set mValRub113 to 2, and a negative result sets it back to 1.
void PasseCharges::Element1013(Currency montant) {
  Calc& c = c_;
  Lit(1013);
  if (c.mRubT4 > Currency()) {
    c.mMontant1013 = MinCur(montant, c.mCumul[14] * c.mRubT4 * c.mCoefOption);
  }
  if (c.mSousCode == 2) {
    c.mMontant1013 = montant;
    c.mValRub113 = Entier(2);
  }
  if (c.mSousCode == 8) {
    c.mMontant1013 = c.mCumul[10] - montant;
    c.mValRub113 = Entier(2);
  }
  if (c.mSousCode == 35) {
    c.mSmicReduction = SmicSousCode35();
    c.mCumul[106] = c.mSmicReduction;
    c.mMontant1013 = c.mCumul[10] + DiviseEnDouble(montant * c.mSmicReduction, 100);
    c.mValRub113 = Entier(2);
  }
  // Flag 11 "1": the same amount serves the transport item.
  if (Drapeau(c.mRubBCOT, 11) == "1") {
    c.mMontant1021 = c.mMontant1013;
    c.mTopRub1021 = 2;
    // The flag is cleared in the loaded values once it has been used.
    PoseDrapeau(c.mRubBCOT, 11, "0");
  }
  if (c.mMontant1013 < Currency()) {
    c.mMontant1013 = Currency();
    c.mValRub113 = Entier(1);
  }
  // Item 1021 may already hold a value from an earlier element 1011 of sub-code 6, so it is
  // clamped here too.
  if (c.mMontant1021 < Currency()) {
    c.mMontant1021 = Currency();
    c.mTopRub1021 = 1;
  }
  c.mMontant1013 = ArrondiCur(c.mMontant1013, 2);
}

// Unlike 1013, a zero result also counts as nothing here: the amount is set to 0 and mTopRub1021
// to 1. Sub-code 35 here writes neither mSmicReduction nor cell 106.
void PasseCharges::Element1021(Currency montant) {
  Calc& c = c_;
  Lit(1021);
  if (c.mRubT4 > Currency()) {
    c.mMontant1021 = MinCur(montant, c.mCumul[14] * c.mRubT4 * c.mCoefOption);
  }
  if (c.mSousCode == 8) {
    c.mMontant1021 = c.mCumul[10] - montant;
    c.mTopRub1021 = 2;
  }
  if (c.mSousCode == 35) {
    c.mMontant1021 = c.mCumul[10] + DiviseEnDouble(montant * SmicSousCode35(), 100);
    c.mTopRub1021 = 2;
  }
  if (c.mMontant1021 <= Currency()) {
    c.mMontant1021 = Currency();
    c.mTopRub1021 = 1;
  }
  c.mMontant1021 = ArrondiCur(c.mMontant1021, 2);
}

// An early return leaves the previous mCoefReduction in place. Worked example: T3 1.6, minimum
// wage 1800 and pay 2400 give a ratio of 2880 / 2400 = 1.2; with TOUV / TPAT = 0.5 the coefficient
// is 0.5 × 0.2 = 0.1000. Pay above T3 × the minimum wage makes the coefficient negative.
void PasseCharges::Element1026() {
  Calc& c = c_;
  Lit(1026);
  if (Contient(c.mRubCodes, "-UC" + c.mUC) || c.mStatut == 1 || c.mStatut == 9) return;
  // The minimum wage of the month on the hours of presence, a full month at most.
  c.mSmicReduction = ArrondiCur(MinCur(c.mCumul[14], kHeuresMois) * c.mCoefOption, 2);
  // A month without pay (all of it absent, or all of it overtime of item 1109) or an item without
  // its second value has no reduction, rather than a division by zero that would stop the pass.
  const Currency remuneration = c.mCumul[10] - c.mMontant1109;
  if (remuneration <= Currency() || c.mRubTPAT == Currency()) {
    c.mCoefReduction = Currency();
    return;
  }
  const double rapport = (c.mRubT3 * c.mSmicReduction) / remuneration;
  c.mCoefReduction = ArrondiCur((c.mRubTOUV / c.mRubTPAT) * (rapport - 1), 4);
}

// Cell 14 is filled first because CalcHS_Hebdo and the ceiling both run after it. For a status
// other than 3, zero hours take the agent table's value 2, or 151.67 when that is also 0.
void PasseCharges::HeuresEtPlafond() {
  Calc& c = c_;
  auto& cumul = c.mCumul;
  if (c.mStatut != 3 && cumul[14] == Currency()) {
    cumul[14] = c.mTabAgent[2];
    if (cumul[14] == Currency()) cumul[14] = kHeuresMois;
  }
  c.CalcHS_Hebdo();
  int16_t& code19 = c.mCodesTable2[19];
  // For status 7, item 5 decides: a positive T3 below the hours leaves code 19 at 0, so the
  // percentage branch applies. Otherwise TOUV becomes an hourly ceiling, which the next test
  // multiplies by the hours.
  if (code19 == 2 && c.mStatut == 7) {
    Lit(5);
    if (c.mRubT3 > Currency() && c.mRubT3 < cumul[14]) {
      code19 = 0;
    } else {
      cumul[9] = c.mRubTOUV;
      code19 = 1;
    }
  }
  if (code19 == 1 || (code19 == 2 && c.mStatut == 7)) {
    // An hourly ceiling times the hours.
    cumul[9] = cumul[9] * cumul[14];
  } else if (code19 != 2) {
    // Worked example: ceiling 3500 with a table value of 80 gives 2800.00. Code 19 = 2 outside
    // status 7 keeps cell 9 as it is.
    cumul[9] = ArrondiCur((cumul[9] * c.mTabAgent[23]).ToDouble() / 100, 2);
  }
}

}  // namespace remuvax
