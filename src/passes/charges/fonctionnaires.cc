// Contributions pass: the employer lines of civil servants (social security, family allowance and
// the NBI part), the validation capital, the pension employer lines on the pension base and the
// additional pension on bonuses.
#include <string>

#include "kernel/outils_lignes.h"
#include "passes/charges/passe_charges.h"
#include "runtime/cle_rubrique.h"
#include "runtime/utils_number.h"
#include "runtime/variant.h"

namespace remuvax {

using lignes::Entier;

namespace {

Currency Abs(Currency a) { return a < Currency() ? -a : a; }

// The item number an item key holds, 0 for an empty or non-numeric key.
int32_t Numero(const Variant& cle) { return CLng(NombreCle(cle).value_or(0)); }

}  // namespace

// Code 4 = 5 without an NBI amount gets only item 107, on cells 12 and 13. The status-9 conversion
// runs before the status test so that such an employee passes as status 1; any status above 1 gets
// no line. Item 106 must precede item 109, which prices mBasePatronaleSS as 106 left it.
void PasseCharges::LignesPatronalesFonctionnaires() {
  Calc& c = c_;
  auto& cumul = c.mCumul;
  if (c.mCodesTable2[4] == 5 && c.mLibNBIMt1 == Currency()) {
    Lit(107);
    c.mBase = cumul[12] + cumul[13];
    CompleteLigneCotisation();
    return;
  }
  const bool converti = ConversionStatut9();
  if (c.mStatut > 1) return;
  // A converted employee skips the social-security and family lines but keeps the pension lines.
  if (!converti) {
    Rubrique106();
    Rubrique111();
    Rubrique107NBI();
    Rubrique109();
  }
  PensionsFonctionnaires();
  Rubrique124();
  Rubrique131();
  Rubrique121();
  Rubrique146();
  RAFP();
  Rubrique1216();
}

// Code 6 is forced to 6, which makes Rubrique121 and Rubrique146 return without a line for the
// converted employee. mTopCNRACL is cleared on every call and set only by the conversion.
bool PasseCharges::ConversionStatut9() {
  Calc& c = c_;
  c.mTopCNRACL = 0;
  if (c.mStatut != 9) return false;
  if (c.mCodesTable2[6] == 2) c.mTopSansPatronalCNRACL = 1;
  c.mCodesTable2[6] = 6;
  c.mTopStatutConverti = 1;
  c.mTopCNRACL = 1;
  c.mStatut = 1;
  return true;
}

Currency PasseCharges::TauxPatronalCoefficients() const {
  const Calc& c = c_;
  return c.mRubTPAT * c.mCoefCharges1 * c.mCoefCharges2;
}

// The item is 1041 + code 4 for codes 20 to 29 (code 23 gives 1064), the suffix item when the
// method-Z amount 3 is 0, and the element's item number above all. With cell 13 at 0 no line is
// written.
void PasseCharges::Rubrique106() {
  Calc& c = c_;
  auto& cumul = c.mCumul;
  const int16_t code4 = c.mCodesTable2[4];
  int32_t rubrique = (code4 >= 20 && code4 <= 29) ? 1041 + code4 : 106;
  if (c.mRubSuffixe106 > 0 && c.mMethodeZMt3 == Currency()) {
    rubrique = c.mRubSuffixe106;
  }
  if (Numero(c.mRubElem106) > 0) rubrique = Numero(c.mRubElem106);
  if (cumul[13] == Currency()) return;
  // The coefficient is saved as an amount: a fractional coefficient must come back unchanged.
  const Currency coef2 = c.mCoefCharges2;
  Lit(rubrique);
  c.mRubZO = 44;
  if (code4 == 4) c.mRubTOUV = Currency();
  // Code 6 with element 1011 at 0 prices this line without the coefficient-2 part; the saved value
  // is restored after the writer.
  if (code4 == 6 && c.mElemMt1 == Currency()) c.mCoefCharges2 = Currency();
  c.mBase = cumul[13];
  c.mRubTPAT = TauxPatronalCoefficients();
  c.mTauxPat = c.mRubTPAT;
  c.mRubZP = 61;
  if (c.mBaseElem106 != Currency()) c.mBase = c.mBaseElem106;
  if (c.mTauxPat > Currency()) c.mBasePat = c.mBase;
  // Worked example: base 2000 with mEcartHebdoPct 80 gives an employer base of 1600. The 400
  // difference goes to mMtTravailChargesBas5. Otherwise the share is set to 100 for the groups
  // that read it later.
  if (c.mValRub1209 > Currency() && c.mRubT4 != Entier(1)) {
    c.mBasePat = ArrondiCur((c.mBase * c.mEcartHebdoPct).ToDouble() / 100, 2);
    c.mMtTravailChargesBas5 = cumul[13] - c.mBasePat;
  } else {
    c.mEcartHebdoPct = Entier(100);
  }
  cumul[90] = c.mBasePat;
  if (c.mValRub1210 > Currency()) {
    c.mBasePat -= c.mHeures1210Quotite;
    cumul[90] = c.mBasePat;
  }
  // An element 1011 that brought nothing leaves an employer base of 0.
  if (c.mElemMt1 == Currency() && c.mTopRub1011 == 1) cumul[90] = c.mBasePat = c.mElemMt1;
  c.mReportCharges2 = c.mRubTPAT + c.mRubTOUV;
  c.mReportCharges8 = c.mRubTOUV;
  // The base is saved before the overtime is added, so Rubrique109 adds the overtime on its own.
  c.mBasePatronaleSS = c.mBasePat;
  if (c.mHSJourMt2 != Currency()) {
    cumul[90] += c.mHSJourMt2;
    c.mReportCharges14 = c.mRubTPAT;
    c.mReportCharges13 = c.mHSJourMt2;
    c.mBasePat += c.mHSJourMt2;
  }
  CompleteLigneCotisation();
  c.mCoefCharges2 = coef2;
}

// Code 4 = 20 zeroes coefficients 1, 2 and 4 even when no NBI line is written, so Rubrique109's
// employer rate then comes out at 0.
void PasseCharges::Rubrique107NBI() {
  Calc& c = c_;
  auto& cumul = c.mCumul;
  if (c.mCodesTable2[4] == 20) c.mCoefCharges1 = c.mCoefCharges2 = c.mCoefCharges4 = Currency();
  if (c.mLibNBIMt1 <= Currency()) return;
  Lit(107);
  // With T3 = 1 the second amount is added back, giving the full NBI amount as the base.
  c.mBase = c.mLibNBIMt1 - c.mLibNBIMt2;
  if (c.mRubT3 == Entier(1)) c.mBase += c.mLibNBIMt2;
  cumul[85] = c.mBase;
  c.mRubZO = 55;
  // Without a monthly reference, 39 hours a week over 52 weeks a month is used; for example, 11.65
  // gives 39 × 11.65 × 52 / 12 = 1968.85.
  const Currency reference =
      c.mParRubArrondib != Currency()
          ? c.mParRubArrondib
          : ArrondiCur((Entier(39) * c.mCoefOption * Entier(52)).ToDouble() / 12, 2);
  const bool ecrite = cumul[11] + c.mMontantGreveBrut + c.mLibNBIMt1 > reference ||
                      c.mCodesTable2[4] == 5 || c.mRubT4 == Entier(1);
  if (ecrite) {
    CompleteLigneCotisation();
  } else {
    c.RazLigne();
  }
}

// The item is 1071 + code 4 for codes 20 to 29, or the suffix item + 30. Element 109's base is
// added once and then cleared. mTopBasePatronaleSS is restored after the writer so that the
// writer's change does not reach later lines.
void PasseCharges::Rubrique109() {
  Calc& c = c_;
  const int16_t code4 = c.mCodesTable2[4];
  int32_t rubrique = (code4 >= 20 && code4 <= 29) ? 1071 + code4 : 109;
  if (c.mRubSuffixe106 > 0 && c.mMethodeZMt3 == Currency()) {
    rubrique = c.mRubSuffixe106 + 30;
  }
  if (c.mBasePatronaleSS == Currency()) return;
  const int16_t drapeau = c.mTopBasePatronaleSS;
  Lit(rubrique);
  c.mBasePat = c.mBasePatronaleSS;
  c.mRubTPAT = TauxPatronalCoefficients();
  c.mRubZP = 53;
  c.mReportCharges2 += c.mRubTPAT;
  if (c.mBaseElem109 != Currency()) {
    c.mBasePat += c.mBaseElem109;
    c.mBaseElem109 = Currency();
  }
  if (c.mHSJourMt2 != Currency()) {
    c.mReportCharges14 += c.mRubTPAT;
    c.mBasePat += c.mHSJourMt2;
  }
  CompleteLigneCotisation();
  c.mTopBasePatronaleSS = drapeau;
}

// Runs only while something remains to validate. The worker rate may come from T3 or T4 by code
// 10. The employer rate is none for −1, an entered positive value, or the worker rate scaled by
// employer part / worker part; for example, 7.85 × 200 / 100 = 15.70.
void PasseCharges::Rubrique124() {
  Calc& c = c_;
  auto& cumul = c.mCumul;
  if (c.mResteAValider <= Currency()) return;
  Lit(124);
  const int16_t code10 = c.mCodesTable2[10];
  if (code10 == 3) c.mRubTOUV = c.mRubT3;
  if (code10 == 4) c.mRubTOUV = c.mRubT4;
  const Currency partOuvriere = c.mTabAgent[13];
  const Currency partPatronale = c.mTabAgent[14];
  if (c.mValRub124b == Entier(-1)) {
    c.mRubTPAT = Currency();
  } else if (c.mValRub124b > Currency()) {
    c.mRubTPAT = c.mValRub124b;
  } else if (partOuvriere <= Currency()) {
    c.mRubTPAT = Currency();
  } else {
    c.mRubTPAT = ArrondiCur((c.mRubTOUV * partPatronale).ToDouble() / partOuvriere.ToDouble(), 2);
  }
  if (c.mValRub124 > Currency()) c.mRubTOUV = c.mValRub124;
  Currency base = cumul[20];
  if (c.mRubPREV == Entier(1)) {
    base = cumul[20] - cumul[82];
    c.mRubPREV = Currency();
  }
  const Currency taux = c.mRubTOUV + c.mRubTPAT;
  c.mTaux = c.mRubTOUV.ToDouble();
  c.mTauxPat = c.mRubTPAT;
  // The full rates apply while their total stays within the two parts plus what remains. Otherwise
  // the base becomes what remains.
  if ((taux * base).ToDouble() / 100 <=
      (partOuvriere + partPatronale + c.mResteAValider).ToDouble()) {
    c.mMontant = ArrondiCur((base * c.mRubTOUV).ToDouble() / 100, 2);
    c.mMontantPat = ArrondiCur((base * c.mRubTPAT).ToDouble() / 100, 2);
  } else {
    // What is left is paid exactly, split in the proportion of the two rates.
    base = c.mResteAValider;
    c.mMontant =
        taux == Currency() ? Currency() : ArrondiCur((c.mResteAValider * c.mRubTOUV) / taux, 2);
    // The employer part is taken as the difference, so the two amounts always add up to exactly
    // what remains; for example, 300 at rates 10 and 20 gives 100 and 200.
    c.mMontantPat = c.mResteAValider - c.mMontant;
  }
  c.mBase = c.mBasePat = base;
  cumul[23] += c.mMontant;
  cumul[25] += c.mMontantPat;
  c.mRubZO = c.mRubZP = 0;
  // Cells 23 and 25 already include this line's amounts when cell 124 adds them.
  cumul[124] = cumul[124] + cumul[23] + cumul[25];
  // The base equals what remains only in the capped case, so that case reads as the capital being
  // paid off.
  if (c.mCapitalAValider > Currency() && c.mRubT4 == Currency()) {
    if (base == c.mResteAValider) {
      c.mDetail = "Capital à valider de " + Variant(c.mCapitalAValider).ToText() + " € soldé";
    } else {
      c.mDetail = "Reste à valider " +
                  Variant(c.mResteAValider - c.mMontant - c.mMontantPat).ToText() + "  € sur " +
                  Variant(c.mCapitalAValider).ToText() + " €";
    }
    c.AjouteMessage(c.mDetail, 1, 0);
  }
  if (c.mRubZB == 182 || c.mRubZB == 183) {
    if (c.mMontant != Currency()) cumul[182] = c.mBase;
    if (c.mMontantPat != Currency()) cumul[183] = c.mBasePat;
  }
  c.EcritLignePatronale();
}

// Code 6 = 5 writes no line and empties cell 20, which items 121 and 146 and the RAFP then read.
// mTopRub131 = 1 skips this line once and is then cleared.
void PasseCharges::Rubrique131() {
  Calc& c = c_;
  const int16_t code6 = c.mCodesTable2[6];
  if (code6 == 9 || code6 == 2) return;
  if (code6 == 5) {
    c.mCumul[20] = Currency();
    return;
  }
  if (c.mTopRub131 == 1) {
    c.mTopRub131 = 0;
    return;
  }
  Lit(131);
  c.mRubTPAT = c.mRubTPAT * c.mCoefCharges1;
  c.mBase = c.mCumul[20];
  CompleteLigneCotisation();
}

void PasseCharges::Rubrique121() {
  Calc& c = c_;
  auto& cumul = c.mCumul;
  const int16_t code6 = c.mCodesTable2[6];
  // Code 6 = 2 still writes the line, but with no employer rate and cell 83 at 0. The NBI retained
  // is left out of the base unless T4 = 1.
  if (code6 == 9 || code6 == 6 || code6 == 3) return;
  Lit(121);
  c.mRubTPAT = c.mRubTPAT * c.mCoefCharges1;
  if (cumul[20] > Currency()) {
    c.mBase = c.mRubT4 == Entier(1) ? cumul[20] : cumul[20] - c.mNBIRetenue;
  }
  cumul[83] = c.mBase;
  c.mRubZP = 68;
  if (code6 == 2) {
    c.mRubTPAT = Currency();
    cumul[83] = Currency();
  }
  CompleteLigneCotisation();
}

// Only for code 24 = 1. The amounts are computed here and written straight through
// EcritLignePatronale. A zero employer amount also clears the employer rate and base.
void PasseCharges::Rubrique146() {
  Calc& c = c_;
  const int16_t code6 = c.mCodesTable2[6];
  if (code6 == 9 || code6 == 6 || code6 == 3 || c.mCodesTable2[24] != 1) return;
  Lit(146);
  c.mRubZP = 67;
  c.mRubZO = 46;
  c.mBase = c.mRubT4 == Entier(1) ? c.mCumul[20] : c.mCumul[20] - c.mNBIRetenue;
  c.mMontant = ArrondiCur((c.mBase * c.mRubTOUV).ToDouble() / 100, 2);
  c.mTaux = c.mRubTOUV.ToDouble();
  c.mMontantPat = ArrondiCur((c.mBase * c.mRubTPAT).ToDouble() / 100, 2);
  c.mTauxPat = c.mRubTPAT;
  c.mBasePat = c.mBase;
  if (c.mMontantPat == Currency()) c.mTauxPat = c.mBasePat = Currency();
  c.EcritLignePatronale();
}

// Each yearly value is this month's cell plus its year total. The month base is the smaller of the
// bonus base and 20 % of the index salary, plus the year's cell 101, less what cell 56 already
// declared. mTopRub1215 is raised when there is no gross, no index salary, or no pension base
// outside code 6 = 9.
void PasseCharges::RAFP() {
  Calc& c = c_;
  auto& cumul = c.mCumul;
  auto annee = [&c, &cumul](int k) { return cumul[k] + c.CumulAnnee(k); };
  Lit(1215);
  cumul[102] = c.mTotauxTravail[12];
  if (cumul[10] == Currency() || cumul[11] == Currency() ||
      (cumul[20] == Currency() && c.mCodesTable2[6] != 9)) {
    c.mTopRub1215 = 1;
  }
  Currency greve;
  // The strike correction is worked from the worker rate of the lines "149*" on cell 11 per
  // thirtieth, less cell 100.
  if (cumul[100] != Currency()) {
    greve = ArrondiCur((c.getTauxOuvLigneCalcByRubrique("149*") * cumul[11]).ToDouble() / 30, 4) -
            cumul[100];
  }
  c.mBaseRAFPCumul = annee(10) - annee(11) - annee(17) + Abs(cumul[74]) + Abs(c.CumulAnnee(74)) +
                     annee(100) + greve + annee(102) - annee(154) - annee(187) + c.mRAFPElem31;
  c.mPlafondRAFP = ArrondiCur(
      (annee(11) - annee(82) + annee(17) + annee(184) - annee(100) - greve).ToDouble() * 0.2, 4);
  c.mPlafondRAFP += c.mRAFPElem32;
  c.mBaseRAFPMois = ArrondiCur(MinCur(c.mBaseRAFPCumul, c.mPlafondRAFP), 2) + c.CumulAnnee(101) -
                    MinCur(Abs(c.mRAFPElem31), c.mRAFPElem32) - c.CumulAnnee(56);
  // A year whose base was already declared gives nothing this month, never a refund.
  if (c.mBaseRAFPMois < Currency()) c.mBaseRAFPMois = Currency();
  if (c.mTopRub1215 == 1 && c.mRedressementRAFP != Currency()) {
    RedressementRAFP();
  } else if (c.mTopRub1215 != 1) {
    c.mRedressementRAFP = c.mBaseRAFPMois;
  }
  // Cell 154 joins both cell 101 and the line's base. Cell 56 gathers the declared base, so that
  // later months subtract it.
  if (c.mBaseRAFPMois > Currency() || c.mRedressementRAFP != Currency()) {
    cumul[101] += cumul[154];
    c.mRedressementRAFP += cumul[154];
    c.mRubZO = 57;
    c.mRubZP = 58;
    c.mBase = c.mRedressementRAFP;
    cumul[56] += c.mBase;
    c.mRedressementRAFP = Currency();
    c.mTopRub1215 = 0;
    CompleteLigneCotisation();
  }
}

// With T4 set, the adjustment line is written under item 110's label if one exists. Item 1215 is
// then reloaded, and the month base is handed back for RAFP's regular line. With T4 at 0, only
// cell 56 is set, to the adjustment less the month base.
void PasseCharges::RedressementRAFP() {
  Calc& c = c_;
  auto& cumul = c.mCumul;
  if (c.mRubT4 != Currency()) {
    cumul[101] = c.mRedressementRAFP;
    if (!c.mRub110Texte1.empty()) c.mRubLibelle = c.mRub110Texte1;
    c.mBase = c.mRedressementRAFP;
    c.mRubZO = 57;
    c.mRubZP = 58;
    cumul[56] = c.mBase;
    CompleteLigneCotisation();
    Lit(1215);
    c.mRedressementRAFP = c.mBaseRAFPMois;
  } else {
    cumul[56] = c.mRedressementRAFP - c.mBaseRAFPMois;
  }
}

void PasseCharges::Rubrique1216() {
  Calc& c = c_;
  if (c.mCumul[187] == Currency()) return;
  Lit(1216);
  c.mBase = c.mCumul[187];
  c.mRubZO = 188;
  c.mRubZP = 189;
  CompleteLigneCotisation();
}

// The cumulative base is rebuilt only when mTopRub1461 = 1; otherwise this function adds to the
// value already held. There is no 20 % cap. Cell 56 is assigned here, not added to as in RAFP, and
// the line is written whatever the month base.
void PasseCharges::RAFPNonPlafonnee() {
  Calc& c = c_;
  auto& cumul = c.mCumul;
  auto annee = [&c, &cumul](int k) { return cumul[k] + c.CumulAnnee(k); };
  if (c.mTopRub1461 == 1) {
    c.mBaseRAFPCumul =
        annee(10) - annee(11) - annee(17) - annee(184) + Abs(cumul[74]) + Abs(c.CumulAnnee(74));
  }
  Lit(1215);
  cumul[102] = c.mTotauxTravail[12];
  c.mBaseRAFPCumul += annee(102) + annee(100);
  c.mBaseRAFPMois = ArrondiCur(c.mBaseRAFPCumul, 2) + c.CumulAnnee(101) - c.CumulAnnee(56);
  if (c.mTopRub1215 == 1) {
    RedressementRAFP();
    return;
  }
  c.mRedressementRAFP = c.mBaseRAFPMois;
  c.mRubZO = 57;
  c.mRubZP = 58;
  c.mBase = c.mRedressementRAFP;
  cumul[56] = c.mBase;
  c.mRedressementRAFP = Currency();
  c.mTopRub1215 = 0;
  CompleteLigneCotisation();
}

}  // namespace remuvax
