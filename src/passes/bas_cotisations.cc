// Lower pass: contributions on finished bases (employer 200/201, solidarity, unemployment, 135-137, salary and provident taxes).
#include "passes/passe_bas.h"
#include "runtime/cle_rubrique.h"

namespace remuvax {

void PasseBas::PriseValeursSaisies() {}

void PasseBas::Patronales200Et201() {}

void PasseBas::ContributionSolidarite() {}

void PasseBas::AssuranceChomage() {}

void PasseBas::LigneSolidarite() {}

void PasseBas::Cotisations135A137() {}

void PasseBas::VariablesEtElementsPositionC() {}

// Scans the entered variables from 1 to mNbVariables and keeps only items 402 and 4008, whose
// entered bases go to later groups; any other entry is left as it stands.
void PasseBas::PriseSaisiesCSG() {
  Calc& c = c_;
  for (int16_t i = 1; i <= c.mNbVariables; ++i) {
    if (CleEgale(c.mVarRub[i], 402)) {
      // The base is assigned, not added, so if item 402 is entered twice, the later entry's base
      // wins.
      c.mMtTravailChargesBas2 = c.mVarBase[i];
    } else if (CleEgale(c.mVarRub[i], 4008)) {
      c.mBaseRub4008 = c.mVarBase[i];
    } else {
      continue;
    }
    // Only 402 and 4008 reach this line. Setting the key to 0 marks the entry as taken.
    c.mVarRub[i] = Variant(int32_t{0});
  }
}

void PasseBas::TaxeSurSalaires() {}

void PasseBas::ReductionBasSalaires() {}

void PasseBas::TaxePrevoyance() {}

}  // namespace remuvax
