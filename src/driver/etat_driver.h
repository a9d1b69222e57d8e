// The driver's own working state, outside the passes' owner records: the target-net-pay search,
// the elected officials' brackets, the computed lines of the payslip with the cells' labels, and
// what a batch run and the connection's watch hand to one payslip.
#ifndef REMUVAX_DRIVER_ETAT_DRIVER_H_
#define REMUVAX_DRIVER_ETAT_DRIVER_H_

#include <cstdint>
#include <optional>
#include <string>

#include "driver/capacites.h"
#include "runtime/currency.h"
#include "runtime/tab.h"
#include "runtime/variant.h"

namespace remuvax {

struct EtatDriver {
  // --- Target-net-pay search ---------------------------------------------------------------------
  Currency mIndiceDepart;            // T(6) when the search started; 0: the search moves T(3)
  Currency mNetPrecedent;            // net of the previous run
  Currency mIndicePrecedent;         // T(6) after the previous run
  Currency mMontantPrecedent;        // T(3) the previous run used
  Tab<int16_t, 2> mNbPassages{};     // net seen below, at or above, search turned back
  int16_t mEcartRecalcul = 0;        // last step
  int32_t mNbCalculsCible = 0;       // runs of the passes in this search
  bool mNetCibleNonAtteint = false;  // the search stopped at the run cap
  // T(6) the last run of a search that moves the index paid at, taken by TestRecalcul before it
  // moves the index again; read by RemplitBulletin, which stores it as the payslip's index. 0 when
  // no such search ran (cleared by PrepareNetCible): the employee's index is stored.
  Currency mIndiceCalcule;

  // --- Elected officials' brackets: rows 1..15; floor, ceiling, rate, constant -------------------
  Tab<Tab<Currency, 4>, kDerniereLigneElus> mElus{};
  // Enterprise for which the brackets and the statement items were last loaded; -1: none. The
  // driver loads them itself when ChargeGlobal did not load them for the payslip's enterprise.
  int16_t mIdEntrepriseElus = -1;
  int16_t mIdEntrepriseBordereaux = -1;

  // --- Computed lines: slots 1..mNbLignes; the slots outlive a payslip, only the count is reset
  Tab<Variant, kDerniereLigne> mLigRub{};
  Tab<std::string, kDerniereLigne> mLigLibelle{};
  Tab<Currency, kDerniereLigne> mLigBaseOuv{};
  Tab<Currency, kDerniereLigne> mLigTauxOuv{};
  Tab<Currency, kDerniereLigne> mLigMontOuv{};
  Tab<Currency, kDerniereLigne> mLigMontPat{};
  Tab<Currency, kDerniereLigne> mLigBasePat{};
  Tab<Currency, kDerniereLigne> mLigTauxPat{};
  Tab<std::string, kDerniereLigne> mLigArticle{};
  Tab<std::string, kDerniereLigne> mLigFonction{};
  Tab<double, kDerniereLigne> mLigDtDebut{};
  Tab<double, kDerniereLigne> mLigDtFin{};
  Tab<std::string, kDerniereLigne> mLigPosRub{};
  Tab<std::string, kDerniereLigne> mLigTypeMontant{};
  Tab<int16_t, kDerniereLigne> mLigVersExceptDSN{};
  Tab<int32_t, kDerniereLigne> mLigDivers{};
  Tab<std::string, kDerniereCellule> mLibT4{};  // label of cumulative cell k
};

// What a batch run and the watch over the connection hand to one payslip, and what the payslip
// hands back; none of it is cleared by the resets.
struct LienLotConnexion {
  // The period's closed flag the batch driver read with its cancel flag just before this payslip
  // (Batch::FermePeriode): set by BatchRun::CalculeSituation around one Calcul, taken by
  // RelitPeriodeFermee instead of reading the flag again.
  std::optional<std::string> mFermeLuParLeLot;
  // Set by a batch run for its length: the situation's lock stays held after its payslip, the next
  // situation's request releasing it (one request fewer per payslip); released when the run ends.
  bool mGardeVerrouSituation = false;
  // How many times the last Calcul computed its payslip again after losing a lock conflict with
  // another engine.
  int16_t mNbReessais = 0;
  // Set by the batch driver around one Calcul when its cancel read found the session the one
  // opened: Calcul then does not ask the server again before the payslip.
  bool mSessionVerifiee = false;
  // Set by Calcul when the last payslip's COMMIT lost its answer and no connection could ask the
  // server whether it was committed: nothing may be written over it (its status in a batch
  // neither), and a resume computes it again.
  bool mEnregistrementInconnu = false;
};

}  // namespace remuvax

#endif  // REMUVAX_DRIVER_ETAT_DRIVER_H_
