// Contributions pass: entered variables and standing elements of position C, the contribution-line
// writer, values for the lower pass.
#include "kernel/outils_lignes.h"
#include "passes/passe_charges.h"
#include "runtime/cle_rubrique.h"
#include "runtime/text.h"
#include "runtime/utils_number.h"

namespace remuvax {

using lignes::Entier;

namespace {

Currency Abs(Currency a) {
  return a < Currency() ? -a : a;
}

}  // namespace

void PasseCharges::VariablesPositionC() {}

void PasseCharges::ReportsVersBas() {}

// Works entirely through Calc::CompacteVariables.
void PasseCharges::CompacteVariables() {
  c_.CompacteVariables();
}

// The item's two values become the rates only when the line has none yet. Amounts are value × base
// / 100, so a base of 2000 at 7.5 gives 150.00.
void PasseCharges::CompleteLigneCotisation() {
  Calc& c = c_;
  auto& cumul = c.mCumul;
  const Currency v1 = c.mRubTOUV;
  const Currency v2 = c.mRubTPAT;
  if (c.mTaux == 0) c.mTaux = v1.ToDouble();
  if (c.mTauxPat == Currency()) c.mTauxPat = v2;
  if (c.mBase != Currency()) {
    c.mMontant = ArrondiCur((v1 * c.mBase).ToDouble() / 100, 2);
    c.mMontantPat = ArrondiCur((v2 * c.mBase).ToDouble() / 100, 2);
    // Kept as it always was: a second value larger than the base takes the base as employer rate.
    if (Abs(v2) > Abs(c.mBase) && c.mTopRub1129 == 0) c.mTauxPat = c.mBase;
  }
  // A patronal base recomputes the employer amount, even when that base is zero, if
  // mTopBasePatronaleSS is 1.
  if (c.mBasePat != Currency() || c.mTopBasePatronaleSS == 1) {
    c.mMontantPat = ArrondiCur((v2 * c.mBasePat).ToDouble() / 100, 2);
  }
  if (c.mBase + c.mBasePat == Currency()) c.mTaux = 0;
  // A line with no amount loses its bases, and a line with no employer amount loses its employer
  // rate.
  if (c.mMontant + c.mMontantPat == Currency()) c.mBase = c.mBasePat = Currency();
  if (c.mMontantPat == Currency()) c.mTauxPat = Currency();
  // Cell sums are taken only inside the variables loop.
  if (mTopBoucleVariables == 1) SommeLigneVariable();
  // For item 124, the base is recorded in cell 182 or 183 when the line has an amount on that
  // side.
  if (CleEgale(c.mNoRubrique, 124) && (c.mRubZB == 182 || c.mRubZB == 183)) {
    if (c.mMontant != Currency()) cumul[182] = c.mBase;
    if (c.mMontantPat != Currency()) cumul[183] = c.mBase;
  }
  c.EcritLignePatronale();
}

void PasseCharges::SommeLigneVariable() {
  Calc& c = c_;
  SommesChargesVariables& s = sommes_;
  // The first uncapped and the first capped social-security base met go to the lower pass.
  bool deplafonnee = false;
  bool plafonnee = false;
  auto reporte = [&c, &deplafonnee, &plafonnee](Currency base) {
    if (c.mReportCharges20 == Currency() && deplafonnee) c.mReportCharges20 = base;
    if (c.mReportCharges21 == Currency() && plafonnee) c.mReportCharges21 = base;
  };
  Currency* patronal = nullptr;
  switch (c.mRubZP) {
    case 53:
      patronal = &s.zp53;
      deplafonnee = true;
      break;
    case 61:
      patronal = &s.zp61;
      deplafonnee = true;
      break;
    case 63:
      patronal = &s.zp63;
      deplafonnee = true;
      break;
    case 64:
      patronal = &s.zp64;
      deplafonnee = true;
      break;
    case 62:
      patronal = &s.zp62;
      plafonnee = true;
      break;
    case 65:
      patronal = &s.zp65;
      plafonnee = true;
      break;
    default:
      break;
  }
  if (patronal) *patronal += c.mMontantPat;
  reporte(c.mBasePat);
  Currency* ouvrier = nullptr;
  switch (c.mRubZO) {
    case 44:
      ouvrier = &s.zo44;
      deplafonnee = true;
      break;
    case 55:
      ouvrier = &s.zo55;
      deplafonnee = true;
      break;
    case 45:
      ouvrier = &s.zo45;
      plafonnee = true;
      break;
    default:
      break;
  }
  if (ouvrier) *ouvrier += c.mMontant;
  reporte(c.mBase);
}

void PasseCharges::SuiteLigneElement() {
  Calc& c = c_;
  auto& cumul = c.mCumul;
  // A work-accident line has no employee base. Its first rate, except for item 1158, becomes the
  // payslip's rate and goes to cell 92.
  if (c.mRubZP == 63) {
    // The work-accident rate of the payslip is the first one met.
    c.mBase = Currency();
    if (c.mValRub114 == Currency() && !CleEgale(c.mNoRubrique, 1158)) c.mValRub114 = c.mRubTPAT;
    cumul[92] = c.mValRub114;
  }
  // Overtime elements carry their rates times 100.
  if (elementHeuresSup_) {
    c.mTaux /= 100;
    c.mTauxPat = DiviseEnDouble(c.mTauxPat, 100);
  }
  if (CleEgale(c.mNoRubrique, 12079) && c.mValRub9000 != Currency()) {
    c.mTaux = c.mTauxCNRACL.ToDouble();
    if (c.mMt12079 == Currency()) c.mTaux = c.mTaux12079B.ToDouble();
  }
  if (CleEgale(c.mNoRubrique, 1127)) c.mRubZP = 109;
  // The first three characters are read as a number, so "115A" counts as 115 and is stored.
  if (StrToCur(CharLeft(TexteCle(c.mNoRubrique), 3)) < Entier(132)) {
    c.Stocke_T4Charges(c.mMontantSaisi);
  }
  if (CleEgale(c.mNoRubrique, 147)) {
    c.CalcBaseAnnuelle(c.mBasePat);
    c.EcritLignePatronale();
  }
  // The line is written only when one of its amounts is nonzero.
  if (Abs(c.mMontant) + Abs(c.mMontantPat) != Currency()) CompleteLigneCotisation();
  // The back pay is its own line. A base of 1000 at 11.1 gives 111.00, and the base is cleared
  // afterwards so the line is written once.
  if (CleEgale(c.mNoRubrique, 1461) && c.mBaseRappel1461 != Currency()) {
    // The entered back pay of item 1461: its own line on the CNRACL cells, its base in cell 20.
    cumul[20] += c.mBaseRappel1461;
    c.mRubZO = 46;
    c.mRubZP = 67;
    c.mBase = c.mBasePat = c.mBaseRappel1461;
    c.mTaux = c.mRubTOUV.ToDouble();
    c.mTauxPat = c.mRubTPAT;
    c.mMontant = ArrondiCur((c.mBase * c.mRubTOUV).ToDouble() / 100, 2);
    c.mMontantPat = ArrondiCur((c.mBase * c.mRubTPAT).ToDouble() / 100, 2);
    c.mRubLibelle = "Rappel " + c.mRubLibelle;
    c.mBaseRappel1461 = Currency();
    c.EcritLignePatronale();
  }
}

}  // namespace remuvax
