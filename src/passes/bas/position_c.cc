// Lower pass: the shared base selectors and the contribution lines of the entered variables and
// standing elements of position "C".
#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "kernel/outils_lignes.h"
#include "passes/bas/passe_bas.h"
#include "runtime/cle_rubrique.h"
#include "runtime/text.h"
#include "runtime/utils_number.h"

namespace remuvax {

using lignes::Drapeau;
using lignes::Entier;
using lignes::PoseDrapeau;
using lignes::Pourcent;
using lignes::SelonHeures;

void PasseBas::CalcBaseValeur3() {
  Calc& c = c_;
  const auto& cumul = c.mCumul;
  const Currency v3 = c.mRubT3;
  const Currency v4 = c.mRubT4;
  auto indiciaireOuBrut = [&cumul] { return cumul[11] > Currency() ? cumul[11] : cumul[10]; };
  if (v3 == Entier(1)) {
    c.mBase = c.mLibNBIMt1 + cumul[15] + cumul[16];
  } else if (v3 == Entier(2)) {
    if (c.mStatut == 1 || c.mStatut == 9) {
      c.mBase = cumul[20];
    } else {
      c.mBase = v4 == Entier(3) ? cumul[21] : cumul[19] + cumul[21];
    }
    if (v4 == Entier(2)) {
      c.mBase = cumul[11] - cumul[82];
      c.mSigneNBI = -1;
    }
  } else if (v3 == Entier(3)) {
    c.mBase = cumul[72] + c.mNBIRetenue;
  } else if (v3 == Entier(4)) {
    c.mBase = cumul[10] + c.mTotalMontantOuv - cumul[28] + cumul[29];
  } else if (v3 == Entier(5)) {
    c.mBase = cumul[19] + cumul[20] + cumul[21];
  } else if (v3 == Entier(7)) {
    // Brought back to full time. Without a working-time share there is nothing to bring back: the
    // base stays as the caller set it rather than stopping the pass.
    const double quotite = c.mTabAgent[23].ToDouble();
    if (quotite != 0) {
      c.mBase = Currency::FromDouble(indiciaireOuBrut().ToDouble() / quotite * 100);
      if (v4 == Entier(2)) {
        c.mBase += Currency::FromDouble(cumul[18].ToDouble() * 100 / quotite);
      }
    }
  } else if (v3 == Entier(8)) {
    c.mBase = cumul[11] > Currency() ? cumul[11] + cumul[19] : cumul[10];
    if (v4 == Entier(2)) c.mBase = c.mBase - cumul[19] + cumul[18];
    if (v4 == Entier(3)) c.mBase = cumul[10] - cumul[19];
  } else if (v3 == Entier(9)) {
    c.mBase = indiciaireOuBrut();
    if (v4 == Entier(2)) {
      c.mBase = cumul[11] - cumul[82];
      c.mSigneNBI = -1;
    }
  } else if (v3 == Entier(10)) {
    c.mBase = c.mMontantGreve > Currency() ? c.mMontantGreve : cumul[21];
  } else if (v3 == Entier(11)) {
    c.mBase = cumul[10];
  }
  // Sickness-insured items count the absence deductions back in, whatever their base.
  if (TrimSpaces(c.mRubURSSAF) == "1" || lignes::Contient(c.mRubMETHODE, "MAL")) {
    c.mBase += cumul[17];
  }
}

void PasseBas::CalcBaseMethode() {
  Calc& c = c_;
  const auto& cumul = c.mCumul;
  const std::string& methode = c.mRubMETHODE;
  const Currency saisie = c.mVar[c.mEtapeFin].base;
  c.mBase = Currency();
  if (methode == "5") {
    c.mBase = saisie;
  } else if (methode == "9") {
    c.mBase = cumul[12] + cumul[13];
  } else if (methode == "8") {
    c.mBase = cumul[15] + cumul[16] - c.mMtTravailHautChargesBas3;
  } else if (methode == "6") {
    c.mBase = cumul[20] + cumul[21];
  } else if (methode == "7") {
    c.mBase = cumul[10];
  } else if (methode == "A") {
    c.mBase = c.SalaireIndiciaire(saisie, c.mIndice100Charges);
  }
}

void PasseBas::VariablesEtElementsPositionC() {
  Calc& c = c_;
  if (c.mCumul[14] == Currency() && c.mStatut != 3) c.mCumul[14] = c.mHeuresMensuelles;
  for (int16_t i = 1; i <= c.mNbVariables; ++i) {
    const bool saute = nRubFiltre != 0 && !CleEgale(c.mVar[i].rub, nRubFiltre);
    // The entered CSG items and the low-pay reduction only give their values to later groups;
    // they are taken whatever item the call is restricted to.
    if (CleEgale(c.mVar[i].rub, 290)) {
      c.mMtRub290 = c.mVar[i].montant;
      c.mVar[i].rub = Variant(int32_t{0});
    } else if (CleEgale(c.mVar[i].rub, 402)) {
      c.mMtTravailChargesBas2 = c.mVar[i].base;
      c.mVar[i].rub = Variant(int32_t{0});
    } else if (CleEgale(c.mVar[i].rub, 4008)) {
      c.mBaseRub4008 = c.mVar[i].base;
      c.mVar[i].rub = Variant(int32_t{0});
    }
    // A text item key ("115A") is above 0 too: its variable is priced here when its position is C.
    if (!saute && CleAuDessusDe(c.mVar[i].rub, 0)) {
      c.mNoRubrique = c.mVar[i].rub;
      c.mRubLibVar = c.mVar[i].libelle;
      c.LireRUBTab(c.mNoRubrique);
    } else {
      c.mRubPOSRUB = "";
    }
    if (c.mRubPOSRUB == "C") LigneVariablePositionC(i);
    c.mRubLibVar = "";
  }
  // A variable of the item the call was restricted to that got no line here (an item not
  // positioned "C") stays in the table for the entered variables of the end of the pass.
  if (nRubFiltre != 0) {
    nRubFiltre = 0;
    return;
  }
  CalcElementsValeur3();
}

void PasseBas::LigneVariablePositionC(int16_t i) {
  Calc& c = c_;
  if (c.mVar[i].base == Currency()) {
    c.mEtapeFin = i;
    CalcBaseMethode();
    c.mVar[i].base = c.mBase;
  }
  if (c.mRubTypeSaisie == "4") {
    if (c.mRubTOUV == Currency() && c.mRubTPAT != Currency()) {
      // An employer-only item: the entered amount is the employer's.
      c.mMontantPat = c.mVar[i].montant;
      c.mVar[i].montant = Currency();
    } else {
      c.mMontant = c.mVar[i].montant;
      if (c.mRubTPAT > Entier(1)) {
        c.mBasePat = c.mMontant;
        c.mMontantPat = Pourcent(c.mMontant, c.mRubTPAT);
        c.mTauxPat = c.mRubTPAT;
      }
    }
  }
  if (c.mVar[i].taux != Currency()) {
    // An entered rate multiplies the base as it stands: a rate of 2 doubles it. The product is
    // the line's base times its rate in double precision, rounded once to the cent.
    c.mTaux = c.mVar[i].taux.ToDouble();
    c.mBase = c.mVar[i].base;
    c.mMontant = ArrondiCur(c.mBase.ToDouble() * c.mTaux, 2);
  } else if (c.mVar[i].base != Currency()) {
    c.mBase = c.mVar[i].base;
    c.mTaux = c.mRubTOUV.ToDouble();
    c.mMontant = Pourcent(c.mBase, c.mRubTOUV);
    c.mMontantPat = Pourcent(c.mBase, c.mRubTPAT);
    c.mTauxPat = c.mRubTPAT;
    if (c.mTaux == 0) c.mTaux = c.mRubTPAT.ToDouble();
  }
  c.CalculT4Complements();
  c.EcritLigneCotisation();
  c.mVar[i].rub = Variant(int32_t{0});
}

void PasseBas::CalcElementsValeur3() {
  Calc& c = c_;
  for (int16_t i = 1; i <= kDernierElement; ++i) {
    if (c.IsExceptionTaux(c.mElemCode[i]).ToDouble() != 0) continue;
    if (CharLeft(std::to_string(c.mElemCode[i]), 1) != "4") continue;
    // A slot without item (or one already taken) would be priced on the item read before it.
    if (EstSansRubrique(c.mElemRub[i]) || CleEgale(c.mElemRub[i], 0)) continue;
    c.mNoRubrique = c.mElemRub[i];
    c.mMontantSaisi = c.mElemMontant[i];
    c.LireRUBTab(c.mNoRubrique);
    if (c.mRubT3 == Currency()) continue;
    c.mBase = Currency();
    CalcBaseValeur3();
    if (c.mBase == Currency()) continue;
    c.mTaux = c.mRubTOUV.ToDouble();
    c.mMontant = Pourcent(c.mBase, c.mRubTOUV);
    c.mMontantPat = Pourcent(c.mBase, c.mRubTPAT);
    c.mTauxPat = c.mRubTPAT;
    c.EcritLigneCotisation();
    c.mElemRub[i] = Variant(int32_t{0});
  }
}

}  // namespace remuvax
