// The lower pass's chain of groups, in order, with the kernel calls between them; the first
// run-time error stops the chain.
#include "passes/bas/passe_bas.h"

namespace remuvax {

int16_t Calc::Calcule_Bas() { return PasseBas(*this).Execute(); }

int16_t PasseBas::Execute() {
  return c_.ArreteSurErreur("Calcule_Bas", kCodeErreurPasseBas, [this] {
    c_.mTabAgent6 = c_.mTabAgent[6];
    // The entered CSG base of the contributions pass is already in cell 4: only an entered item
    // 402 of this pass makes an item-402 base.
    c_.mMtTravailChargesBas2 = Currency();
    Chaine();
  });
}

void PasseBas::Chaine() {
  Calc& c = c_;
  PriseValeursSaisies();
  Patronales200Et201();
  c.CalcCotisationsTranches();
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
  // The standing elements of the lower position start a running total of their own, and from
  // them on LigneEcrit adds the pay lines to cell 84.
  c.mNumTravailNoyauBas2 = 1;
  c.mTotalMontantOuv = Currency();
  if (c.mCodesTable2[7] == 4) c.mValRub1898 = Currency();
  c.mPassageVar = 4;
  ElementsPositionBas();
  RepriseSFT();
  Rubriques151A157();
  RepriseAvantages();
  PretsEtAvances();
  RepartitionImposable();
  NetEtPrelevement();
  LignesApresNet();
  c.CotisPlafonneeA();
  c.CotisPlafonneeB();
  c.CalcEcartCumuls();
  LignesInformation();
  ExonerationsHeuresSup();
  LignesPatronalesRecap();
  LignesCloture();
  c.CalculTotauxT4();
}

}  // namespace remuvax
