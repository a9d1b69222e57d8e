// The state of one payslip calculation, in groups that the two resets of Calc treat as a whole.
// Calc inherits every group, so the engine's procedures read and write the fields by their own
// names (mCumul, mTabAgent, ...). A group is cleared by assigning a default-constructed value.
//
//   group                   payslip reset   rerun reset (target net pay)
//   EtatConserveRecalcul    cleared         kept
//   ValeursChargees         cleared         cleared, then restored from the copy made at load
//   EtatVariablesSaisies    cleared         cleared (the driver reloads the entered variables)
//   RubriqueCourante        cleared         cleared     (kernel: etat_noyau.h)
//   LigneEnCours            cleared         cleared     (kernel: etat_noyau.h)
//   TravailPasses           cleared         cleared     (one record per owner, below)
//   TravailRecalculSeul     cleared         cleared
//   everything else in Calc untouched       untouched
#ifndef REMUVAX_DRIVER_CALC_STATE_H_
#define REMUVAX_DRIVER_CALC_STATE_H_

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "driver/capacites.h"
#include "driver/etat_bas.h"
#include "driver/etat_charges.h"
#include "driver/etat_elements.h"
#include "driver/etat_haut.h"
#include "driver/etat_noyau.h"
#include "driver/etat_options.h"
#include "driver/etat_regles.h"
#include "driver/report_charges_bas.h"
#include "driver/report_haut_charges.h"
#include "runtime/currency.h"
#include "runtime/tab.h"
#include "runtime/variant.h"

namespace remuvax {

// Employee columns and entered values a target-net-pay search changes or needs across its runs.
struct EtatConserveRecalcul {
  Tab<Currency, kDernierElement> mTabAgent{};     // T(k): the employee's numeric columns
  Tab<int16_t, kDernierElement> mCodesTable2{};   // 1 = status code, 2..27 = option digits
  Tab<Variant, kDernierElement> mElemRub{};       // standing items 1..40: key
  Tab<Currency, kDernierElement> mElemMontant{};  //   amount
  Tab<int16_t, kDernierElement> mElemCode{};      //   position code
  Currency mNetCible;                             // target net pay, 0 when none
  std::string mCleMois;                           // yyyymm
  int16_t mTopLigne = 0;
  Currency mCumulEcritLigne2;
  Tab<std::string, kDernierCodeGroupe> mCodesGroupe{};
  // Last entry of mCodesGroupe written (1 the grouping item, 2..10 the items it groups): set by the
  // grouping keyword "CUMULE"; read by the grouped line writer. Cleared with mCodesGroupe when a
  // payslip starts, kept across the reruns of a target-net-pay search.
  int16_t mNbCodesGroupe = 0;
  std::string mCodeGroupe;
  int16_t mNoBox = 0;  // 1: messages are never shown
  // The employee's NBI points as loaded, before the pre-calculation of the entered variables raised
  // them for its index entries: taken by the first run of CalcRub110 and given back to the
  // employee by every rerun, which routes the same entries again and must raise the points once.
  std::optional<Currency> mNBIAvantSaisies;
  // The reports of SignaleUneFois already logged for this payslip (a kind of fault and its item),
  // so that the reruns of a target-net-pay search log them no more.
  std::set<std::string> mSignalementsJournalises;
};

// The employee's columns, options and standing elements as the first run of the passes starts
// from them: the passes consume elements and rewrite codes and columns, and every rerun of a
// target-net-pay search starts again from these (with the search's own T(3) and T(6)).
struct AgentAvantPasses {
  Tab<Currency, kDernierElement> mTabAgent{};
  Tab<int16_t, kDernierElement> mCodesTable2{};
  Tab<Variant, kDernierElement> mElemRub{};
  Tab<Currency, kDernierElement> mElemMontant{};
  Tab<int16_t, kDernierElement> mElemCode{};
};

// Values loaded with the employee that nothing loads again before a rerun.
struct ValeursChargees {
  std::string mCateg;
  int16_t mStatut = 0;  // numeric value of mCCAL, 1 = titular
  Currency mAncInd;     // previous index, NBI points, index-100 value
  Currency mAncNBI;
  Currency mAncInd100;
  int16_t mContratCourt = 0;
  std::string mFrontalier;  // cross-border worker code, empty for others
  Currency mTauxPAS;        // withholding rate and its type
  std::string mTypeTauxPAS;
  Currency mAbsence;
};

// One entered element of the payslip: loaded from the situation's entered rows, or made by the
// engine (the hours as item 21, "115A", an element that also becomes an entered variable, ...).
// Everything a slot carries is here, so that copying, swapping or freeing a slot is one statement:
// an entry the engine makes starts from an empty slot (`slot = {}`) and never keeps the texts or
// the source id of the entry that held the slot before; a free slot is an empty one (item 0).
struct VariableSaisie {
  Variant rub = Variant(int32_t{0});  // item key; 0 (or empty) for a free slot
  std::string libelle;
  Currency base;
  Currency taux;
  Currency montant;
  double debut = 0;  // reference period (PREFDEBUT, PREFFIN), 0 when none
  double fin = 0;
  std::string fonction;  // function and cost-centre texts, empty when the establishment has none
  std::string ccout;
  int32_t idVar = 0;  // id of the entered row the slot came from, 0 for an entry the engine made
};

// The entered elements of the payslip, slots 1..kDerniereVariable (0 unused), the first
// mNbVariables of them in use once compacted. Both resets clear them: a payslip starts with empty
// slots, and a rerun of a target-net-pay search reloads the entered rows into empty slots as the
// first run did, the passes making their own entries again.
struct EtatVariablesSaisies {
  Tab<VariableSaisie, kDerniereVariable> mVar{};
  int16_t mNbVariables = 0;
};

// Results and working values of the three passes, one record per owner. A new working value goes
// into the record of the step that sets it (the kernel's, one pass's, the pay rules', or the record
// of values one pass carries to the next), with a comment naming that step and the steps that read
// it.
struct TravailPasses : EtatNoyau,
                       EtatHaut,
                       ReportHautCharges,
                       EtatCharges,
                       ReportChargesBas,
                       EtatBas,
                       EtatRegles,
                       OptionsRubriques,
                       EtatElements {};

// Working values of the passes kept apart from TravailPasses: the back-pay carry line of the
// net-pay group (mRub110Num1, mRub110Texte9) and the upper pass's amount that item 148's absence
// share subtracts (mMethodePlusMt1). Both resets clear them, so a payslip never inherits them from
// the employee computed before on the same object.
struct TravailRecalculSeul {
  int16_t mRub110Num1 = 0;
  Currency mMethodePlusMt1;
  std::string mRub110Texte9;
};

}  // namespace remuvax

#endif  // REMUVAX_DRIVER_CALC_STATE_H_
