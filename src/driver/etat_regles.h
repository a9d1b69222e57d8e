// Working values of the pay rules that the passes call (overtime ceiling, weekly hours), shared by
// the rule that sets them and the pass steps that read them. Each field's comment names both.
#ifndef REMUVAX_DRIVER_ETAT_REGLES_H_
#define REMUVAX_DRIVER_ETAT_REGLES_H_

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "reference/bulletin.h"
#include "runtime/currency.h"

namespace remuvax {

// What the CSG compensation allowance's readers answer (Calc::get_Variable_ICCSG and the
// income readers).
struct VariableICCSG {
  std::string libelle;
  Currency base;       // the reference annual income
  Currency taux;       // the charges deducted (2017 method), or 0.76 (2018 method)
  Currency montant;    // the monthly allowance
  Currency c493;       // the reference part-time rate
  std::string source;  // "EC": the pay month's own variable; "PREC": the previous month's
  bool trouve = false;
};
struct RevenusICCSG {
  int16_t mois = 0;  // months of income read (2017), or the first month found (2018; 0: none)
  Currency revenu;
  Currency charges;
  Currency c493;  // December 2017's part-time rate, or the 2018 month's (1 when none)
};
// The pay month of the allowance.
struct MoisICCSG {
  int16_t aa = 0;
  int16_t mm = 0;
};

struct EtatRegles {
  // Values of catalogue items 22 and 23 kept by Plafond_HS (item 22's T3 and T4, item 23's T4 and
  // its T3 as a whole number); read by the overtime steps of the upper pass.
  Currency mPlafondHSMt1;
  Currency mPlafondHSMt2;
  Currency mPlafondHSMt3;
  int16_t mPlafondHSNum1 = 0;
  // Weekly hours of items 1209 and 1210 before CalcHS_Hebdo turned them into monthly hours: set by
  // CalcHS_Hebdo, and by the lower pass's exemption lines 1209 and 1210 when the hours were monthly
  // (their weekly equivalent); read by the hours lines of the contributions and lower passes.
  Currency mHebdo1209;
  Currency mHebdo1210;
  // Reference hours the hours of item 1209 are compared with: set by CalcHS_Hebdo (the item's T4,
  // else the month's hours and overtime hours); read by the contributions and lower passes.
  Currency mRefHebdo;
  // Gap between the reference hours and the hours of item 1209, in percent of the reference (never
  // negative), and its signed copy by BCOT position 8 of item 1209 (99999 or -99999 for a gap of 0,
  // which means no base): set by CalcHS_Hebdo; read by the lower pass's entered-value intake.
  Currency mEcartHebdoPct;
  Currency mEcartHebdoPct2;
  // Amount of the hours of item 1210 at the hourly minimum wage: set by CalcHS_Hebdo; read by the
  // contributions pass's hours items and the lower pass.
  Currency mHeures1210Quotite;
  // Index salary of the residence allowance after the working-time share: set by Ind_Residence;
  // read by the residence-allowance line of the upper pass (its base) and the period differences.
  Currency mResultResidence;
  // Percentage part of the family supplement: scratch of SupplemenFamilial only.
  Currency mMtSFTPct;
  // Share of the family supplement kept for a part-time or shared entitlement, in percent: set by
  // CalcSupplemenFamilialDiff, which reads its own last value back for the codes that keep it; read
  // by the index-point back pay (the share of its family-supplement part).
  Currency mQuotiteSFT;
  // 1 while a back pay's method text holds no "OBS" (its detail is then not posted as the payslip's
  // comment), 0 once it does: set by CalculRappelSFT and CalculRappelPoints; read by the same.
  int16_t mTopSansObservation = 0;
  // The new-base text being built: emptied by NouvelleBase, added to by AjouteNouvelleBase; read by
  // NouvelleBase, which returns it.
  std::string mNouvelleBase;
  // The "ICCSG" and "ICCSR" rows of the CSG compensation allowance for this run of the passes, in
  // their order: set by ins_Variable_ICCSG and upd_Variable_ICCSG; read by the allowance's own
  // readers of the pay month (a row written earlier in the run is found as a stored one) and by
  // RemplitBulletin, which hands them to MajAgent. Both resets clear them, so a rerun of the passes
  // queues its rows anew and a payslip stores them once.
  std::vector<VariableCalculee> mVariablesCalculees;
  // The reads of the "ICCSG" rows of the situations made from this one that decided this run of
  // the passes: set by the allowance's readers; handed to MajAgent by RemplitBulletin, which reads
  // them again when it stores the payslip. Both resets clear them.
  std::vector<LectureLiee> mLecturesLiees;
  // The months ("m/yyyy") whose missing history the messages of this run of the passes already
  // name: set by SignaleHistoriqueManquant, so that a month two back pays skip is named once; both
  // resets empty it, as each run builds its payslip record anew.
  std::set<std::string> mHistoriquesManquantsDits;
};

}  // namespace remuvax

#endif  // REMUVAX_DRIVER_ETAT_REGLES_H_
