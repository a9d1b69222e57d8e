// The lower pass's chain of groups, in order, with the kernel calls between them; the first
// run-time error stops the chain.
#include "passes/passe_bas.h"

namespace remuvax {

int16_t Calc::Calcule_Bas() { return PasseBas(*this).Execute(); }

int16_t PasseBas::Execute() {
  return c_.ArreteSurErreur("Calcule_Bas", kCodeErreurPasseBas, [this] { Chaine(); });
}

void PasseBas::Chaine() {
  PriseValeursSaisies();
  Patronales200Et201();
  ContributionSolidarite();
  AssuranceChomage();
  LigneSolidarite();
  Cotisations135A137();
  VariablesEtElementsPositionC();
  TaxeSurSalaires();
  ReductionBasSalaires();
  TaxePrevoyance();
  LignesCSGEtCRDS();
  ReductionHeuresSup();
  PatronaleHeuresSup();
  ExonerationDegressive();
  TotalRetenues();
  Rubrique149();
  ElementsPositionBas();
  RepriseSFT();
  Rubriques151A157();
  RepriseAvantages();
  PretsEtAvances();
  RepartitionImposable();
  NetEtPrelevement();
  LignesInformation();
  ExonerationsHeuresSup();
  LignesPatronalesRecap();
}

}  // namespace remuvax
