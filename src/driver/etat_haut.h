// Working values of the upper pass (Calcule_Haut): read and written by its steps A to T and the
// final steps, never by the two later passes (what they need goes through report_haut_charges.h).
// Each field's comment names the step that sets it and those that read it.
#ifndef REMUVAX_DRIVER_ETAT_HAUT_H_
#define REMUVAX_DRIVER_ETAT_HAUT_H_

#include <cstdint>
#include <vector>

#include "driver/capacites.h"
#include "runtime/currency.h"
#include "runtime/tab.h"
#include "runtime/variant.h"

namespace remuvax {

struct EtatHaut {
  // Complementary-hours pools, indexed by item - 2200: set by step Q (hours entries and
  // complementary hours); read by steps Q1 to Q4.
  Tab<Currency, kDerniereTabHaut> mTabHaut1{};  // hours counted
  Tab<Currency, kDerniereTabHaut> mTabHaut2{};  // allowance
  Tab<Currency, kDerniereTabHaut> mTabHaut3{};  // complementary hours
  Tab<int16_t, kDerniereTabHaut> mTabHautInt{};
  // The hours items 2201, 2251, 2281: set by the resets; read by step Q.
  std::vector<Variant> mRubHeures;
  // Which walk over the standing elements runs: 1 from the resets, 1 and 2 set by the main sequence
  // around step T; read by step T and the standing-element method table. The contributions pass
  // sets 3 and the lower pass 4 before their own walks.
  int16_t mPassageVar = 0;
  // 1 from the final steps on: set by the main sequence (and by the contributions pass's close);
  // read by the line writers' grouping.
  int16_t mEtapeFin = 0;
  // First-run marker: 1 from the resets; read by the upper pass's first run.
  int16_t mTopHaut1 = 0;
  // Days of absence entered under a sub-item (one whose third value is 1), beside mAbsence: set by
  // the pre-calculation of the entered variables; read by the standing-element methods that prorate
  // by the days of absence (mAbsence + mAbsence2).
  Currency mAbsence2;
  // Hourly rate (script variable TH): set by the base-salary steps; read by MethodeLG ("TEMPS").
  Currency mValeurTH;
  // Weekly hours of the second working-time share (item 3613): set by the pre-calculation; handed
  // by EcritLigne to LibelleJoursIndice, which does not use it.
  Currency mRub110Mt6;
  // Rate of the 1109 entry: set by the pre-calculation; read by MajCumulsLigne (BCOT position 6).
  Currency mRub110Mt21;
};

}  // namespace remuvax

#endif  // REMUVAX_DRIVER_ETAT_HAUT_H_
