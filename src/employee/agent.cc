/*
 * Builds, resets and queries the Agent record. Raz clears what a new load must not inherit.
 * AffectCumulCalcul derives the year-to-date totals before the period (Tcc4) from the stored
 * month-0 row and the period's own stored row. The bounded getters return zero, or "0", outside
 * their index range. TestAgent sets its verdict through the flag and the last error text.
 */
#include "employee/agent.h"

#include <cstdio>

#include "reference/periode.h"
#include "runtime/engine_context.h"

namespace remuvax {
namespace {

constexpr const char* kTable2Reset = "0000000000000000000000000000";

// Cumulative cells run 1..250. Standing-item indexes accept 0..40, so unused entry 0 is readable.
bool InCumulRange(int16_t nInd) { return nInd >= 1 && nInd <= Agent::kNbCumul; }
bool InRubRange(int16_t nInd) { return nInd >= 0 && nInd <= Agent::kNbRubAgent; }

}  // namespace

Agent::Agent() {
  // A record never loaded is neither archived nor forbidden from calculation.
  mArchive = "0";
  mCalculPaieInterdit = "0";
  // Raz leaves mArchive and mCalculPaieInterdit as they are, so the "0" set above is what a fresh
  // record keeps.
  Raz();
}

std::string Agent::NomColonneCumul(int i) {
  char name[8];
  // Cell 2 gives "C402" and cell 250 gives "C650". The buffer holds "C", three digits and the
  // terminator.
  std::snprintf(name, sizeof name, "C%03d", (i + 400) % 1000);
  return name;
}

void Agent::Raz() {
  mUC = "1";
  mNOM.clear();
  mCATEG.clear();
  mFONCTION.clear();
  mC308 = Currency();
  mCCAL.clear();
  mNBI = Currency();
  mC323 = Currency();
  mNMUT.clear();
  mINDM = Currency();
  mC302 = Currency();
  mARTICLE.clear();
  mANCIND = mANCNBI = mANCIND100 = Currency();
  mMATRICULE.clear();
  mHRHEBAG = mHRHEBPOSTE = Currency::FromInt(35);
  mCARACTIV.clear();
  mCONTRATCOURT = false;
  mCadreEmploi.clear();
  mIdGrade.clear();
  mFRONTALIER.clear();
  mTABLE2 = kTable2Reset;
  for (Currency* c :
       {&mC301_E, &mC303_E, &mC304_E, &mC305_E, &mC307,   &mC309_E, &mC310,   &mC311_E,
        &mC312_E, &mC313_E, &mC314_E, &mC315_E, &mC316_E, &mC317_E, &mC318_E, &mC319_E,
        &mC320_E, &mC321_E, &mC324_E, &mC325_E, &mC326,   &mC337}) {
    *c = Currency();
  }
  mPret = mEcheance = mPretValOuv = mPretValPat = Currency();
  mBudget.clear();
  mNomen.clear();
  mIDURSSAF.clear();
  mIDCSG.clear();
  TRUB.fill("");
  TCODE.fill("00");
  TMONTANT.fill(Currency());
  Tcc4.fill(Currency());
  mCumulMois.fill(Currency());
  mCumulMois0.fill(Currency());
  mCumulMoisPrec.fill(Currency());
  mNBIMois = mNBIMois0 = Currency();
  mExisteCumulMois = mExisteCumulMois0 = false;
  mEtatPaie = 0;
}

bool Agent::VerifMontPret() const {
  const Currency zero;
  return mPret != zero || mEcheance != zero || mPretValOuv != zero || mPretValPat != zero;
}

bool Agent::AffectCumulCalcul(const Periode& pPeriode) {
  // Every cell, 0 included, becomes zero here. The two other branches write only cells 2..250,
  // leaving cells 0 and 1 as they were.
  if (pPeriode.FirstPeriode || !mExisteCumulMois0) {
    Tcc4.fill(Currency());
  } else if (mExisteCumulMois) {
    // The period was stored before: the year total still includes its old row.
    for (int i = 2; i <= kNbCumul; ++i) Tcc4[i] = mCumulMois0[i] - mCumulMois[i];
    // Part-time rate and value of index 100 are levels, not sums.
    Tcc4[93] = mCumulMois0[93];
    // These two assignments overwrite the differences the loop just computed, because both cells
    // hold levels. For a summed cell, month-0 500 less period 120 gives 380.
    Tcc4[94] = mCumulMois0[94];
  } else {
    for (int i = 2; i <= kNbCumul; ++i) Tcc4[i] = mCumulMois0[i];
  }
  return true;
}

void Agent::SetTcc4(const CumulArray& tsT4) {
  for (int i = 1; i <= kNbCumul; ++i) Tcc4[i] = tsT4[i];
}

Currency Agent::GetElementTcc4(int16_t nInd) const {
  return InCumulRange(nInd) ? Tcc4[nInd] : Currency();
}

Currency Agent::GetElementTMoisPrec(int16_t nInd) const {
  return InCumulRange(nInd) ? mCumulMoisPrec[nInd] : Currency();
}

Currency Agent::GetElementCumulMois(int16_t nInd) const {
  return InCumulRange(nInd) ? mCumulMois[nInd] : Currency();
}

Currency Agent::GetElementCumulMois0(int16_t nInd) const {
  return InCumulRange(nInd) ? mCumulMois0[nInd] : Currency();
}

std::string Agent::GetElementTRUB(int16_t nInd) const {
  // An empty entry reads as "0" as well, like an index out of range.
  if (!InRubRange(nInd) || TRUB[nInd].empty()) return "0";
  return TRUB[nInd];
}

Currency Agent::GetElementTMONTANT(int16_t nInd) const {
  return InRubRange(nInd) ? TMONTANT[nInd] : Currency();
}

std::string Agent::GetElementTCODE(int16_t nInd) const {
  return InRubRange(nInd) ? TCODE[nInd] : "0";
}

bool Agent::TestAgent(BaseDonnees& /*pDatabase*/, int32_t /*pIdSitu*/, bool& p_bTest) {
  p_bTest = true;
  // Each refusal overwrites last_error, so the last test that fails supplies the text. An archived
  // record in state 6, for example, ends with "déjà mandaté".
  auto refuse = [&p_bTest](const char* text) {
    p_bTest = false;
    Context().last_error = text;
  };
  if (mArchive != "0") {
    refuse("Agent non calculable : archivé");
  } else if (mCalculPaieInterdit != "0") {
    refuse("Agent non calculable : interdit de calcul");
  }
  if (mEtatPaie == 6) refuse("Agent non calculable : déjà mandaté");
  if (mEtatPaie == 7) refuse("Agent non calculable : interdit de calcul");
  // Always true; callers must read p_bTest for the verdict.
  return true;
}

}  // namespace remuvax
