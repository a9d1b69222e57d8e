// Lower pass: the CSG and CRDS lines. The CSG is written as a non-deductible and a deductible line,
// first on the normal base (cell 4 less the reduced-rate base) and then on the reduced-rate base
// (cell 95); then the lines of item 402 (CSG on an entered base) and the CRDS line. Cells 7 (the
// deductible CSG), 8 (all the CSG withheld), 96 (the CSG at the reduced rate) and 77 (the CRDS)
// receive the amounts; the rates stay for the overtime reduction.
#include <string>

#include "kernel/outils_lignes.h"
#include "passes/bas/passe_bas.h"
#include "runtime/utils_number.h"

namespace remuvax {

using lignes::Entier;
using lignes::PoseDrapeau;

namespace {

bool Entre(int16_t code, int16_t bas, int16_t haut) { return code >= bas && code <= haut; }

}  // namespace

Currency PasseBas::LigneCSG(Currency base, Currency taux, const std::string& libelle,
                            const char* drapeau) {
  Calc& c = c_;
  const Currency montant = ArrondiCur((base * taux).ToDouble() / 100, 2);
  c.mBase = base;
  c.mTaux = taux.ToDouble();
  c.mMontant = montant;
  c.mRubLibelle = libelle;
  // Character 6 of the flags tells the running totals whether the amount is deductible.
  PoseDrapeau(c.mRubBCOT, 6, drapeau);
  c.EcritLigneCotisation();
  return montant;
}

void PasseBas::LignesCSGEtCRDS() {
  Calc& c = c_;
  Tab<Currency, kDerniereCellule>& cumul = c.mCumul;
  const int16_t code4 = c.mCodesTable2[4];
  const int16_t code26 = c.mCodesTable2[26];
  auto lit = [&c](int32_t rubrique) {
    c.mNoRubrique = Variant(rubrique);
    c.LireRUBTab(c.mNoRubrique);
  };

  // The CSG item: a variant 4001 to 4010 chosen by code 4 when the catalogue holds it, else 400.
  if (Entre(code4, 20, 29)) {
    lit(3981 + code4);
    if (c.mRubLibelle.empty()) lit(400);
  } else {
    lit(400);
  }
  c.mLibNBITexte1 = c.mRubLibelle;
  const std::string nonDeductible = c.mLibNBITexte1 + " non déductible";
  const std::string deductible = c.mLibNBITexte1 + " déductible";
  // The contributions pass may have left the reduced rate here; from now on the cell holds the
  // CSG amount at that rate, 0 when no reduced-rate line is written.
  cumul[96] = Currency();
  if (c.mCodesTable2[20] == 6 || c.mCodesTable2[20] == 16) return;
  PoseDrapeau(c.mRubBCOT, 6, "0");

  if (c.mRubTOUV != Currency()) {
    const Currency base = ArrondiCur(cumul[4] - cumul[95], 2);
    const Currency tauxNonDeductible = c.mRubTOUV - c.mRubT3;
    const Currency tauxDeductible = c.mRubT3;
    cumul[8] = LigneCSG(base, tauxNonDeductible, nonDeductible, "1");
    c.mTauxCsgNonDeductible = tauxNonDeductible;
    c.mTauxCsgTotal = c.mTauxCsgNonDeductible + tauxDeductible;
    if (base == Currency()) c.mTauxCsgNonDeductible = Currency();
    const Currency montant = LigneCSG(base, tauxDeductible, deductible, "0");
    cumul[7] = montant;
    cumul[8] += montant;
    c.mRubLibelle = c.mLibNBITexte1;
  }

  // An entered base of item 4008 is added to the reduced-rate base and priced on item 4008's rates.
  if (c.mBaseRub4008 != Currency()) {
    lit(4008);
    cumul[95] += c.mBaseRub4008;
  }
  if (cumul[95] != Currency()) {
    if (c.mRubT4 == Currency()) {
      c.mRubT4 = c.mRubTOUV;
      c.mRubPREV = c.mRubT3;
    }
    if (c.mRubPREV <= Currency()) {
      // No deductible reduced rate: the reduced rate less the normal non-deductible rate.
      c.mRubPREV = c.mRubT4 - (c.mRubTOUV - c.mRubT3);
    } else {
      c.mRubTOUV = c.mRubT4;
      c.mRubT3 = c.mRubPREV;
    }
    const Currency base = cumul[95];
    const Currency tauxNonDeductible = c.mRubTOUV - c.mRubT3;
    const Currency tauxDeductible = code26 == 5 ? c.mRubT3 : c.mRubPREV;
    const Currency montantNonDeductible = LigneCSG(base, tauxNonDeductible, nonDeductible, "1");
    cumul[8] += montantNonDeductible;
    c.mTauxCsgNonDeductible = tauxNonDeductible;
    const Currency montant = LigneCSG(base, tauxDeductible, deductible, "0");
    c.mTauxCsgTotal = c.mTauxCsgNonDeductible + tauxDeductible;
    cumul[7] += montant;
    cumul[8] += montant;
    cumul[96] = montantNonDeductible + montant;
  }

  // Item 402: the CSG of an entered base, at its first value (non-deductible) and its third
  // (deductible).
  if (c.mMtTravailChargesBas2 != Currency()) {
    lit(402);
    const std::string libelle = c.mRubLibelle;
    const Currency facteur = c.mRubTPAT == Currency() ? Entier(1) : c.mRubTPAT;
    const Currency base = ArrondiCur(c.mMtTravailChargesBas2 * facteur, 2);
    c.mMtTravailChargesBas2 = base;
    const Currency tauxNonDeductible = c.mRubTOUV;
    const Currency tauxDeductible = c.mRubT3;
    const Currency montantNonDeductible = LigneCSG(base, tauxNonDeductible, libelle, "0");
    cumul[8] += montantNonDeductible;
    c.mTotauxTravail[6] += montantNonDeductible;
    const Currency montant = LigneCSG(base, tauxDeductible, libelle, "0");
    cumul[8] += montant;
    cumul[7] += montant;
  }

  if (c.mValRub401 == Entier(1)) return;
  if (Entre(code4, 20, 29)) {
    lit(3991 + code4);
    if (c.mRubLibelle.empty()) lit(401);
  } else {
    lit(401);
  }
  const std::string libelle = c.mRubLibelle;
  const Currency taux = c.mRubTOUV;
  const Currency base = cumul[76];
  c.mTauxCsgNonDeductible += base == Currency() ? Currency() : taux;
  c.mTauxCsgTotal += taux;
  // The CRDS cells are set here, not by the line's own positions.
  c.mRubZO = c.mRubZP = 0;
  cumul[77] = LigneCSG(base, base == Currency() ? Currency() : taux, libelle, "1");
  if (code26 == 5) {
    const Currency base100 = cumul[95];
    c.mRubZO = c.mRubZP = 0;
    cumul[77] += LigneCSG(base100, taux, libelle + " (100%)", "1");
    cumul[76] += base100;
  }
}

}  // namespace remuvax
