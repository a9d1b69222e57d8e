// Lower pass: contributions on finished bases (employer 200/201, solidarity, unemployment, 135-137, salary and provident taxes).
#include "passes/passe_bas.h"

namespace remuvax {

void PasseBas::PriseValeursSaisies() {}

void PasseBas::Patronales200Et201() {}

void PasseBas::ContributionSolidarite() {}

void PasseBas::AssuranceChomage() {}

void PasseBas::LigneSolidarite() {}

void PasseBas::Cotisations135A137() {}

void PasseBas::VariablesEtElementsPositionC() {}

void PasseBas::TaxeSurSalaires() {}

void PasseBas::ReductionBasSalaires() {}

void PasseBas::TaxePrevoyance() {}

}  // namespace remuvax
