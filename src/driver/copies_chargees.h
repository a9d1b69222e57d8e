// What the driver copies for the passes from the establishment, its parameters and the employee
// loaded (their own objects keep the rest), and the target code of the entered variables.
#ifndef REMUVAX_DRIVER_COPIES_CHARGEES_H_
#define REMUVAX_DRIVER_COPIES_CHARGEES_H_

#include <cstdint>
#include <string>

#include "driver/capacites.h"
#include "runtime/currency.h"
#include "runtime/tab.h"

namespace remuvax {

// A protected base of Calc, as the rest of its state: only Calc and what derives from it reach it.
struct CopiesChargees {
  // --- Establishment and parameter values --------------------------------------------------------
  std::string mUC;
  int16_t mTaxeSal = 0;
  int16_t mTopEtab = 0;
  std::string mParam1;
  std::string mParam2;
  std::string mNomen;
  std::string mArticleTaxe;  // 8-character article slots; slot 2 = salary-tax article
  std::string mArticleAgent;

  // --- Employee copy (the rest is in EtatConserveRecalcul and ValeursChargees) -------------------
  std::string mNom;
  std::string mFonction;
  std::string mCCAL;
  Currency mC337;
  std::string mTABLE2;                           // 26 characters
  Tab<Currency, kDerniereCellule> mTcc4{};       // year-to-date cell k before this payslip
  Tab<Currency, kDerniereCellule> mTMoisPrec{};  // previous month's cell k
  Tab<Currency, kDerniereCellule> mTHist{};
  // The year-to-date value of cumulative cell k before this payslip and the previous month's value
  // of cell k: the one way the rules read mTcc4 and mTMoisPrec (k = 0..250, else error 9).
  Currency CumulAnnee(int k) const { return mTcc4[k]; }
  Currency CumulMoisPrec(int k) const { return mTMoisPrec[k]; }

  // --- Target code of the entered variables, not cleared by the resets ---------------------------
  int16_t mCodeCible = 0;
};

}  // namespace remuvax

#endif  // REMUVAX_DRIVER_COPIES_CHARGEES_H_
