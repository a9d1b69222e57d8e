// The contributions pass's frame: its opening, the chain of groups in their order, the line reset
// between groups and the closing; the first run-time error stops the chain.
#include "passes/passe_charges.h"

namespace remuvax {

int16_t Calc::Calcule_Charges() { return PasseCharges(*this).Execute(); }

int16_t PasseCharges::Execute() {
  return c_.ArreteSurErreur("Calcule_Charges", kCodeErreurPasseCharges, [this] {
    Ouverture();
    Chaine();
    Cloture();
  });
}

void PasseCharges::Chaine() {
  DeductionsAbsences149();
  EcartBrut();
  Rubrique985();
  IndemniteCompensatriceCSG();
  Rubrique79();
  SalaireBrut();
  RoutageSaisies();
  BaseCSG();
  RazLigneCharges();
  ElementsEtMontantsSaisis();
  BasesSecuriteSociale();
  ElementsDansBases();
  LignesPatronalesFonctionnaires();
  RegimeGeneral();
  FondsLogement();
  TransportAdditionnel();
  Ligne1129Cumulee();
  TransportEtAccidentsTravail();
  c_.mPassageVar = 3;
  VariablesPositionC();
  ElementsPositionC();
  ReportsVersBas();
}

void PasseCharges::Ouverture() {}

void PasseCharges::RazLigneCharges() {}

void PasseCharges::Ligne1129Cumulee() {}

void PasseCharges::Cloture() { c_.mEtapeFin = 1; }

}  // namespace remuvax
