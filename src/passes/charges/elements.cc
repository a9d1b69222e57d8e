// Contributions pass: entered variables and standing elements of position C, the contribution-line
// writer, values for the lower pass.
#include <optional>
#include <string>

#include "kernel/outils_lignes.h"
#include "passes/charges/passe_charges.h"
#include "runtime/cle_rubrique.h"
#include "runtime/text.h"
#include "runtime/utils_number.h"
#include "runtime/utils_string.h"

namespace remuvax {

using lignes::Entier;

namespace {

Currency Abs(Currency a) { return a < Currency() ? -a : a; }

}  // namespace

void PasseCharges::VariablesPositionC() {
  Calc& c = c_;
  // Only the first nine entries are priced here; the lower pass prices those of position "C"
  // further down the table by its own rules.
  mTopBoucleVariables = 1;
  for (c.mEtapeFin = 1; c.mEtapeFin <= 9; ++c.mEtapeFin) VariablePositionC(c.mEtapeFin);
  mTopBoucleVariables = 0;
}

void PasseCharges::VariablePositionC(int16_t i) {
  Calc& c = c_;
  const Variant rubrique = c.mVar[i].rub;
  if (!CleAuDessusDe(rubrique, 0)) return;
  c.mNoRubrique = rubrique;
  c.LireRUBTab(c.mNoRubrique);
  if (c.mRubPOSRUB != "C") return;
  c.mRubLibVar = c.mVar[i].libelle;
  c.Stocke_T4Charges(c.mVar[i].base);
  // Items from 133 on are the lower pass's: the entry stays for it.
  if (StrToCur(CharLeft(TexteCle(rubrique), 3)) > Entier(132)) {
    c.mRubLibVar = "";
    return;
  }
  const int16_t egal = Position(1, c.mRubCodes, "=");
  if (egal <= 1) {
    if (!BaseParMethode(i)) BaseParTypeSaisie(i);
  } else {
    // A formula of the item computes the line from the entered values.
    c.mValeurMO = c.mVar[i].base + c.mVar[i].montant;
    c.Methode_R(c.mVar[i].base, c.mVar[i].taux, c.mVar[i].montant);
    if (c.mPosRecherche > 0) CompleteLigneCotisation();
  }
  c.mVar[i].rub = Variant(int32_t{0});
  c.mRubLibVar = "";
}

bool PasseCharges::BaseParMethode(int16_t i) {
  Calc& c = c_;
  const auto& cumul = c.mCumul;
  const std::string& m = c.mRubMETHODE;
  if (m == "F") return true;  // the routing group took its amount; no line here
  if (m == "5") {
    c.mBase = c.mVar[i].base;
  } else if (m == "9") {
    c.mBase = cumul[12] + cumul[13];
  } else if (m == "8") {
    c.mBase = cumul[15] + cumul[16] - c.mMtTravailHautChargesBas3;
  } else if (m == "6") {
    c.mBase = cumul[20] + cumul[21];
  } else if (m == "7") {
    c.mBase = cumul[10];
  } else if (m == "A") {
    c.mBase = c.SalaireIndiciaire(c.mVar[i].base, c.mIndice100Charges);
  } else {
    return false;
  }
  if (m != "5") c.mTopRub1129 = 1;
  CompleteLigneCotisation();
  return true;
}

void PasseCharges::BaseParTypeSaisie(int16_t i) {
  Calc& c = c_;
  const auto& cumul = c.mCumul;
  const std::string& type = c.mRubTypeSaisie;
  const Currency base = c.mVar[i].base;
  const Currency taux = c.mVar[i].taux;
  const Currency montant = c.mVar[i].montant;
  // For the bases of the cells the entered base is a switch: 0 takes this month's cells, -1 last
  // month's, any other value is the base itself.
  const Currency precedent = -Entier(1);
  auto cellules = [base, precedent](Currency mois, Currency moisPrecedent) {
    if (base == Currency()) return mois;
    if (base == precedent) return moisPrecedent;
    return base;
  };
  if (type == "4") {
    c.mBase = Currency();
    c.mMontant = montant;
    if (c.mRubTPAT >= Entier(1)) {
      c.mMontantPat = c.mMontant;
      c.mMontant = Currency();
    }
    c.EcritLignePatronale();
  } else if (type == "2") {
    if (CleCommencePar(c.mNoRubrique, "124")) {
      // Validation of services: the worker and employer shares as entered.
      c.mMontant = base;
      c.mMontantPat = taux;
      c.mRubZO = 23;
      c.mRubZP = 25;
    } else {
      c.mTaux = taux.ToDouble();
      c.mBase = base;
      c.mMontant = ArrondiCur(DiviseDouble(c.mBase.ToDouble() * c.mTaux, 100), 2);
    }
    c.EcritLignePatronale();
  } else if (type == "3") {
    c.mBase = base;
    c.mRubTOUV = taux;
    c.mRubTPAT = montant;
    CompleteLigneCotisation();
  } else if (type == "1" || type == "5") {
    c.mBase = base;
    CompleteLigneCotisation();
  } else if (type == "9" || type == "8" || type == "6" || type == "7" || type == "A") {
    if (type == "9") {
      c.mBase = cellules(cumul[12] + cumul[13], c.CumulMoisPrec(12) + c.CumulMoisPrec(13));
    } else if (type == "8") {
      c.mBase = cellules(cumul[15] + cumul[16] - c.mMtTravailHautChargesBas3,
                         c.CumulMoisPrec(15) + c.CumulMoisPrec(16) - c.CumulMoisPrec(90));
    } else if (type == "6") {
      // The employer's pension fund line (ZP 71) also counts the NBI base.
      const bool avecNBI = c.mRubZP == 71;
      c.mBase = cellules(
          cumul[20] + cumul[21] + (avecNBI ? cumul[22] : Currency()),
          c.CumulMoisPrec(20) + c.CumulMoisPrec(21) + (avecNBI ? c.CumulMoisPrec(22) : Currency()));
    } else if (type == "7") {
      c.mBase = cumul[10];
    } else {
      c.mBase = c.SalaireIndiciaire(base, c.mIndice100Charges);
    }
    c.mTopRub1129 = 1;
    CompleteLigneCotisation();
  }
}

void PasseCharges::ReportsVersBas() {
  Calc& c = c_;
  auto& cumul = c.mCumul;
  SommesChargesVariables& s = sommes_;
  // The work-accident contributions are carried by their own values when the item's method set
  // them aside: they are left out of the totals below, then put back.
  const bool sansAT = c.mMethodeZNum1 > 0;
  const Currency valRub114 = c.mValRub114;
  const Currency cellule63 = cumul[63];
  const Currency somme63 = s.zp63;
  if (sansAT) {
    c.mReportCharges2 -= c.mValRub114;
    c.mValRub114 = cumul[63] = s.zp63 = Currency();
  }
  if (c.mModeRub111 == 1) c.mReportCharges2 += c.mTauxPatT4;
  const Currency deplafonnees = cumul[63] + cumul[64] + cumul[53] + cumul[61] + cumul[44];
  if (cumul[90] <= Currency() && c.mCoefElem1011 != Entier(1) &&
      c.mHeures1210Quotite + c.mMtTravailChargesBas5 <= Currency()) {
    c.mReportCharges1 = cumul[12] + cumul[13] - c.mReportCharges13;
    c.mReportCharges3 = deplafonnees - s.zo44 - s.zp63 - s.zp64 - s.zp53 - s.zp61;
    c.mReportCharges4 = cumul[15] + cumul[16] - c.mReportCharges10;
    c.mReportCharges6 = cumul[45] + cumul[62] - s.zp62 - s.zp65 - s.zo45;
  } else {
    // An employer base distinct from the worker's (cell 90, element 1011, overtime shares).
    c.mReportCharges1 = cumul[90] - c.mReportCharges13;
    c.mReportCharges8 += c.mTauxPatT4 + c.mValRub114;
    c.mTopReportPatronal = 1;
    c.mReportCharges3 =
        ArrondiCur(DiviseDouble((c.mReportCharges1 * c.mReportCharges2).ToDouble(), 100), 2);
    c.mReportCharges7 = cumul[12] + cumul[13] - cumul[90] + c.mReportCharges13;
    c.mReportCharges9 =
        deplafonnees - c.mReportCharges3 - s.zp63 - s.zp64 - s.zp53 - s.zp61 - s.zo44;
    c.mReportCharges4 = cumul[90] - c.mReportCharges10;
    c.mReportCharges17 = cumul[15] + cumul[16] - c.mReportCharges4 - c.mReportCharges10;
    const Currency plafonnees = cumul[15] + cumul[16];
    if (plafonnees != Currency()) {
      c.mReportCharges19 = ArrondiCur(
          DiviseDouble((cumul[45] * c.mReportCharges17).ToDouble(), plafonnees.ToDouble()), 2);
    }
    c.mReportCharges6 = cumul[45] + cumul[62] - s.zo45 - s.zp62 - s.zp65 - c.mReportCharges19;
  }
  if (sansAT) {
    c.mValRub114 = valRub114;
    cumul[63] = cellule63;
    s.zp63 = somme63;
  }
  c.mReportCharges15 = s.zp64 + s.zp53 + s.zp61 + s.zo44;
  c.mReportCharges16 = s.zp63;
  c.mReportCharges12 = s.zp62 + s.zp65 + s.zo45;
}

void PasseCharges::CompacteVariables() { c_.CompacteVariables(); }

void PasseCharges::CompleteLigneCotisation() {
  Calc& c = c_;
  auto& cumul = c.mCumul;
  const Currency v1 = c.mRubTOUV;
  const Currency v2 = c.mRubTPAT;
  if (c.mTaux == 0) c.mTaux = v1.ToDouble();
  if (c.mTauxPat == Currency()) c.mTauxPat = v2;
  if (c.mBase != Currency()) {
    c.mMontant = ArrondiCur((v1 * c.mBase).ToDouble() / 100, 2);
    c.mMontantPat = ArrondiCur((v2 * c.mBase).ToDouble() / 100, 2);
    // Kept as it always was: a second value larger than the base takes the base as employer rate.
    if (Abs(v2) > Abs(c.mBase) && c.mTopRub1129 == 0) c.mTauxPat = c.mBase;
  }
  if (c.mBasePat != Currency() || c.mTopBasePatronaleSS == 1) {
    c.mMontantPat = ArrondiCur((v2 * c.mBasePat).ToDouble() / 100, 2);
  }
  if (c.mBase + c.mBasePat == Currency()) c.mTaux = 0;
  if (c.mMontant + c.mMontantPat == Currency()) c.mBase = c.mBasePat = Currency();
  if (c.mMontantPat == Currency()) c.mTauxPat = Currency();
  if (mTopBoucleVariables == 1) SommeLigneVariable();
  if (CleEgale(c.mNoRubrique, 124) && (c.mRubZB == 182 || c.mRubZB == 183)) {
    if (c.mMontant != Currency()) cumul[182] = c.mBase;
    if (c.mMontantPat != Currency()) cumul[183] = c.mBase;
  }
  c.EcritLignePatronale();
}

void PasseCharges::SommeLigneVariable() {
  Calc& c = c_;
  SommesChargesVariables& s = sommes_;
  // The first uncapped and the first capped social-security base met go to the lower pass.
  bool deplafonnee = false;
  bool plafonnee = false;
  auto reporte = [&c, &deplafonnee, &plafonnee](Currency base) {
    if (c.mReportCharges20 == Currency() && deplafonnee) c.mReportCharges20 = base;
    if (c.mReportCharges21 == Currency() && plafonnee) c.mReportCharges21 = base;
  };
  Currency* patronal = nullptr;
  switch (c.mRubZP) {
    case 53:
      patronal = &s.zp53;
      deplafonnee = true;
      break;
    case 61:
      patronal = &s.zp61;
      deplafonnee = true;
      break;
    case 63:
      patronal = &s.zp63;
      deplafonnee = true;
      break;
    case 64:
      patronal = &s.zp64;
      deplafonnee = true;
      break;
    case 62:
      patronal = &s.zp62;
      plafonnee = true;
      break;
    case 65:
      patronal = &s.zp65;
      plafonnee = true;
      break;
    default:
      break;
  }
  if (patronal) *patronal += c.mMontantPat;
  reporte(c.mBasePat);
  Currency* ouvrier = nullptr;
  switch (c.mRubZO) {
    case 44:
      ouvrier = &s.zo44;
      deplafonnee = true;
      break;
    case 55:
      ouvrier = &s.zo55;
      deplafonnee = true;
      break;
    case 45:
      ouvrier = &s.zo45;
      plafonnee = true;
      break;
    default:
      break;
  }
  if (ouvrier) *ouvrier += c.mMontant;
  reporte(c.mBase);
}

void PasseCharges::SuiteLigneElement() {
  Calc& c = c_;
  auto& cumul = c.mCumul;
  if (c.mRubZP == 63) {
    // The work-accident rate of the payslip is the first one met.
    c.mBase = Currency();
    if (c.mValRub114 == Currency() && !CleEgale(c.mNoRubrique, 1158)) c.mValRub114 = c.mRubTPAT;
    cumul[92] = c.mValRub114;
  }
  if (elementHeuresSup_) {
    c.mTaux /= 100;
    c.mTauxPat = DiviseEnDouble(c.mTauxPat, 100);
  }
  if (CleEgale(c.mNoRubrique, 12079) && c.mValRub9000 != Currency()) {
    c.mTaux = c.mTauxCNRACL.ToDouble();
    if (c.mMt12079 == Currency()) c.mTaux = c.mTaux12079B.ToDouble();
  }
  if (CleEgale(c.mNoRubrique, 1127)) c.mRubZP = 109;
  if (StrToCur(CharLeft(TexteCle(c.mNoRubrique), 3)) < Entier(132)) {
    c.Stocke_T4Charges(c.mMontantSaisi);
  }
  if (CleEgale(c.mNoRubrique, 147)) {
    c.CalcBaseAnnuelle(c.mBasePat);
    c.EcritLignePatronale();
  }
  if (Abs(c.mMontant) + Abs(c.mMontantPat) != Currency()) CompleteLigneCotisation();
  if (CleEgale(c.mNoRubrique, 1461) && c.mBaseRappel1461 != Currency()) {
    // The entered back pay of item 1461: its own line on the CNRACL cells, its base in cell 20.
    cumul[20] += c.mBaseRappel1461;
    c.mRubZO = 46;
    c.mRubZP = 67;
    c.mBase = c.mBasePat = c.mBaseRappel1461;
    c.mTaux = c.mRubTOUV.ToDouble();
    c.mTauxPat = c.mRubTPAT;
    c.mMontant = ArrondiCur((c.mBase * c.mRubTOUV).ToDouble() / 100, 2);
    c.mMontantPat = ArrondiCur((c.mBase * c.mRubTPAT).ToDouble() / 100, 2);
    c.mRubLibelle = "Rappel " + c.mRubLibelle;
    c.mBaseRappel1461 = Currency();
    c.EcritLignePatronale();
  }
}

}  // namespace remuvax
