// Target net pay: after each run of the passes, move the employee's index (or, without index, the
// base amount) towards the target and say whether the passes must run again.
#include <algorithm>
#include <cstdlib>

#include "driver/calc.h"
#include "runtime/utils_number.h"
#include "runtime/variant.h"

namespace remuvax {

namespace {

// The largest step the search takes, either way: a gap the 16-bit step cannot hold moves by this
// much instead of failing the payslip with an overflow.
constexpr int64_t kPasMaximal = 32767;
constexpr double kQuotientMaximal = 1e9;

// The whole part of `ecart` (towards zero), held to the largest step; a step of at least 2 in
// size is kept, a smaller one becomes one unit towards the target.
int16_t Pas(Currency ecart, bool netEnDessous) {
  Currency pas = TronqueCur(ecart);
  if (pas > Currency::FromInt(kPasMaximal)) pas = Currency::FromInt(kPasMaximal);
  if (pas < Currency::FromInt(-kPasMaximal)) pas = Currency::FromInt(-kPasMaximal);
  const int16_t entier = Variant(pas).ToInteger();
  if (std::abs(entier) >= 2) return entier;
  return netEnDessous ? 1 : -1;
}

Currency Ecart(Currency a, Currency b) {
  Currency d = a - b;
  return d < Currency() ? -d : d;
}

}  // namespace

Currency Calc::TestRecalcul(Currency cible) {
  if (cible == Currency()) return Currency();
  ++mNbCalculsCible;
  const Currency net = mCumul[24];
  const bool enDessous = net < cible;
  if (enDessous) {
    mNbPassages[0] = 1;
  } else {
    mNbPassages[1] = 1;
  }
  const Currency montantUtilise = mTabAgent[3];
  // The payslip of this run was paid at this index, whatever the search does next.
  if (mIndiceDepart != Currency()) mIndiceCalcule = mTabAgent[6];
  int16_t pas = 0;
  if (mIndiceDepart == Currency()) {
    pas = Pas(cible - net, enDessous);
    mTabAgent[3] += Currency::FromInt(pas);
  } else if (mTabAgent[6] < Currency::FromInt(1100) && mTabAgent[6] > Currency::FromInt(1)) {
    // A net of 0 gives no proportion to move by: the index moves by one point towards the target.
    // The proportion is held within the amounts' range before it becomes one (the step is held
    // to 16 bits after).
    double quotient = 0;
    if (net != Currency()) {
      quotient = (cible - net).ToDouble() * mTabAgent[6].ToDouble() / net.ToDouble();
    }
    quotient = std::clamp(quotient, -kQuotientMaximal, kQuotientMaximal);
    pas = Pas(Currency::FromDouble(quotient), enDessous);
    mTabAgent[6] += Currency::FromInt(pas);
  }
  // The previous run was at least as close: one closing run on the amount that run used.
  if (mIndiceDepart == Currency() && mNetPrecedent > Currency() &&
      Ecart(cible, mNetPrecedent) <= Ecart(cible, net)) {
    mNbPassages = {};
    mNbPassages[2] = 1;
    mTabAgent[3] = mMontantPrecedent;
  }
  mEcartRecalcul = pas;
  mNetPrecedent = net;
  mIndicePrecedent = mTabAgent[6];
  mMontantPrecedent = montantUtilise;
  if (mNbPassages[0] + mNbPassages[1] + mNbPassages[2] >= 2) return Currency();
  // A net that does not react to the moves, or an index at its limits, would repeat the passes
  // without end: the search stops at the cap and the driver reports the target as missed.
  if (mNbCalculsCible >= kMaxCalculsCible) {
    mNetCibleNonAtteint = true;
    return Currency();
  }
  InitVariablesRecalculeCalc();
  return Currency::FromInt(1);
}

}  // namespace remuvax
