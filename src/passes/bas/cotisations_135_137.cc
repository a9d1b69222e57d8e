// Lower pass: contribution items 135, 136 and 137 with their floors, ceilings, codes and linked
// items.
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

Currency PasseBas::RappelsNBIHaut() const {
  // The upper pass's NBI back pay, its item-9009 regularisation and the amounts of its back-pay
  // records.
  return c_.mRub110Mt17 + c_.mRub110Mt18 + c_.mMtTravailHautChargesBas2;
}

void PasseBas::Cotisations135A137() {
  struct Cotisation {
    int32_t rubrique;
    int16_t cellule;  // the employee array cell K that gives the rate or the amount
  };
  static constexpr Cotisation kCotisations[] = {{135, 1}, {136, 25}, {137, 24}};
  for (const Cotisation& k : kCotisations) {
    if (c_.mTabAgent[k.cellule] == Currency()) continue;
    // The item's own entered variables become their lines first.
    nRubFiltre = k.rubrique;
    VariablesEtElementsPositionC();
    Cotisation135A137(k.rubrique, k.cellule);
  }
}

void PasseBas::Cotisation135A137(int32_t rubrique, int16_t k) {
  Calc& c = c_;
  auto& cumul = c.mCumul;
  auto contient = [&c](const char* code) { return lignes::Contient(c.mRubCodes, code); };

  // The variant: the first digit of 100 x employee cell 22 before the item number (2.5 and 135
  // give 2135), when the catalogue labels it.
  c.mPrefixeRub = 0;
  const Currency cellule22 = c.mTabAgent[22];
  if (cellule22 > Currency() && cellule22 < Entier(10)) {
    const std::string texte = (Entier(100) * cellule22).ToString();
    if (!texte.empty() && texte[0] >= '1' && texte[0] <= '9') c.mPrefixeRub = texte[0] - '0';
  }
  if (std::to_string(rubrique).size() == 4) c.mPrefixeRub = 0;
  int32_t choisie = rubrique;
  if (c.mPrefixeRub != 0) {
    choisie = c.mPrefixeRub * 1000 + rubrique;
    LitRubrique(choisie);
    if (c.mRubLibelle.empty()) choisie = rubrique;
  }
  LitRubrique(choisie);
  if (c.mRubLibelle.empty()) return;

  // The line's values start at 0; the item's cells stay.
  c.mBase = c.mMontant = c.mBasePat = c.mTauxPat = c.mMontantPat = Currency();
  c.mTaux = 0;
  Currency base;
  Currency montant;
  Currency signeNBI;          // N
  Currency signeMaladie;      // M
  bool sansAjouts = false;    // G: the group-2 additions are skipped
  bool sansPatronal = false;  // E: the employer part is cleared
  Currency plancher, plafond, plancherPat, plafondPat;

  // Floor and ceiling from the reference item. A reference that names no item number gives none
  // (reading item 0 would change nothing and leave this item's own values as the limits).
  const double reference = Val(c.mRubBASEREF);
  if (contient("PLF") && !c.mRubBASEREF.empty() && reference >= 1) {
    LitRubrique(CLng(reference));
    plancher = c.mRubTOUV;
    plafond = c.mRubTPAT;
    plancherPat = c.mRubT3;
    plafondPat = c.mRubT4;
    LitRubrique(choisie);
  }

  // A base named after "=" is read as the code "+" that follows it.
  const size_t egal = c.mRubCodes.find('=');
  c.mTopCodeBase = egal == std::string::npos ? 0 : static_cast<int16_t>(egal + 1);
  if (c.mTopCodeBase != 0) c.mRubCodes = "+" + c.mRubCodes.substr(egal + 1);

  // Group-1 codes, the last one found wins.
  const struct {
    const char* code;
    Currency base;
  } kGroupe1[] = {
      {"+SI", cumul[11]},
      {"+RE", cumul[20] + cumul[21]},
      {"+SB", cumul[10]},
      {"+SP", cumul[10] - c.mMontantDeduitSP},
      {"+SS", cumul[15] + cumul[16]},
      {"+MO", c.mTabAgent[k]},
  };
  for (const auto& g : kGroupe1) {
    if (!contient(g.code)) continue;
    base = g.base;
    c.mTopCodeBase = 1;
  }

  // Without a code, the base by the item's value 3 (its first value), which a method number 2 to
  // 11 replaces for the choice.
  const Currency valeur3 = c.mRubTOUV;
  bool remplacee = false;
  if (c.mTopCodeBase == 0) {
    const double methode = Val(c.mRubMETHODE);
    if (methode > 1 && methode < 12) {
      c.mRubTOUV = Currency::FromDouble(methode);
      remplacee = true;
    }
    // Above 10 the cell is an amount, not a rate.
    if (c.mTabAgent[k] > Entier(10) && c.mRubTOUV != Entier(6)) c.mRubTOUV = Currency();
    auto indiciaireOuBrut = [&](Currency indiciaire) {
      if (cumul[11] > Currency()) return indiciaire;
      sansAjouts = true;
      return cumul[10];
    };
    const Currency v = c.mRubTOUV;
    if (v == Currency()) {
      montant = c.mTabAgent[k];
    } else if (v == Entier(1)) {
      base = c.mLibNBIMt1 + cumul[15] + cumul[16];
      if (c.mRubTPAT == Entier(1) && c.mRubT3 != Currency()) {
        base = c.mLibNBIMt1 + cumul[12] + cumul[13];
        montant = Pourcent(base, c.mRubT3);
        c.mMontantPat = Pourcent(base, c.mRubT4);
        c.mTauxPat = c.mRubT4;
        c.mRubTOUV = c.mRubTPAT = c.mRubT3 = Currency();
      }
    } else if (v == Entier(2)) {
      if (c.mStatut == 1 || c.mStatut == 9) base = cumul[20];
      if (c.mStatut > 1 && c.mStatut < 9) {
        base = c.mRubT4 == Entier(3) ? cumul[21] : cumul[19] + cumul[21];
      }
      if (c.mRubT4 == Entier(2)) base -= c.mNBIRetenue;
    } else if (v == Entier(3)) {
      base = cumul[72] + c.mNBIRetenue;
    } else if (v == Entier(4)) {
      base = cumul[10] + c.mTotalMontantOuv - cumul[28] + cumul[29];
    } else if (v == Entier(5)) {
      base = cumul[21] + cumul[20] + cumul[19];
    } else if (v == Entier(6)) {
      base = c.mTabAgent[k];
      c.mTabAgent[k] = c.mRubTPAT;
      c.mRubTPAT = Currency();
    } else if (v == Entier(7)) {
      base = indiciaireOuBrut(cumul[11]);
      if (c.mRubT4 == Entier(2) && !sansAjouts) base += cumul[18];
    } else if (v == Entier(8)) {
      base = indiciaireOuBrut(cumul[11] + cumul[19]);
      if (c.mRubT4 == Entier(2)) base = base - cumul[19] + cumul[18];
      if (c.mRubT4 == Entier(3)) base -= cumul[19];
    } else if (v == Entier(9)) {
      base = indiciaireOuBrut(cumul[11]);
      if (c.mRubT4 == Entier(2)) {
        base -= cumul[82];
        signeNBI = Entier(-1);
      }
    } else if (v == Entier(10)) {
      base = c.mMontantGreve <= Currency() ? cumul[21] : c.mMontantGreve;
    } else if (v == Entier(11)) {
      base = cumul[10];
      sansAjouts = true;
    }
  }

  if (base > Currency()) {
    base += c.mTotauxTravail[9];
    sansPatronal = false;
  }
  if (TrimSpaces(c.mRubURSSAF) == "1" || lignes::Contient(c.mRubMETHODE, "MAL") ||
      lignes::Contient(c.mRubMETHODE2, "MAL")) {
    base += cumul[17];
    signeMaladie = Entier(1);
  }
  if (c.mRubT4 == Entier(1)) {
    if (c.mRubT3 == Currency()) base += cumul[72];
    if (c.mRubT3 == Entier(2)) {
      base -= cumul[82];
      sansPatronal = true;
      signeNBI = Entier(-1);
    }
  }

  // Group-2 codes change the base itself.
  const Currency rappelsNBI = RappelsNBIHaut();
  const Currency heuresSup = cumul[33] + cumul[34] + cumul[35];
  if (!sansAjouts) {
    if (contient("+IR")) base += cumul[18];
    if (contient("+MA") && cumul[17] != Currency()) {
      base += cumul[17];
      signeMaladie = Entier(1);
    }
    if (contient("+NB") && cumul[82] != Currency()) {
      base += cumul[82];
      signeNBI = Entier(1);
    }
    if (contient("+RNB")) base += rappelsNBI;
    if (contient("+SF")) base += cumul[19];
    if (contient("+GR")) base += cumul[100];
    if (contient("-GR")) base -= cumul[100];
    if (contient("+HS")) base += heuresSup;
    if (contient("-HS")) base -= heuresSup;
    if (contient("+HC")) base += cumul[130];
    if (contient("-HC")) base -= cumul[130];
  }
  if (contient("-IR")) base -= cumul[18];
  if (contient("-MA") && cumul[17] != Currency()) {
    base -= cumul[17];
    signeMaladie = Entier(-1);
  }
  if (contient("-NB") && cumul[82] != Currency()) {
    base -= cumul[82] - rappelsNBI;
    signeNBI = Entier(-1);
  }
  if (contient("-RNB")) base -= rappelsNBI;
  if (contient("-SF")) base -= cumul[19];

  // The index bonus replaced by its pension share when both signs are set.
  if (signeNBI != Currency() && signeMaladie != Currency()) {
    base = base - signeNBI * cumul[82] + signeNBI * c.mNBIRetenue;
  }

  Currency taux;
  if (c.mTopCodeBase == 1) {
    c.mTauxPat = c.mRubTPAT;
    taux = c.mRubTOUV;
    montant = Pourcent(base, c.mRubTOUV);
    c.mBasePat = base;
    c.mMontantPat = Pourcent(base, c.mRubTPAT);
    if (c.mRubTPAT == Currency()) c.mBasePat = Currency();
  } else {
    if (remplacee) c.mRubTOUV = valeur3;
    // A second value above 100 is an index whose salary is the least base.
    if (c.mRubTPAT > Entier(100)) {
      base = MaxCur(base, c.SalaireIndiciaire(c.mRubTPAT, c.mIndice100Charges));
      c.mRubTPAT = Currency();
    }
    if (c.mRubTOUV > Currency()) {
      taux = c.mTabAgent[k];
      montant = Pourcent(base, taux);
      if (c.mRubTOUV == Entier(6) && base == Entier(1)) montant = Entier(100) * montant;
    }
    if (c.mRubTPAT <= Currency()) {
      c.mBasePat = base;
      // A third value is the employer rate, or with an employee rate its share of that rate; the
      // employer amount and rate the value-3 choice already set stay when there is none.
      if (c.mRubT3 > Currency()) {
        c.mMontantPat =
            c.mRubTOUV == Currency() ? Pourcent(montant, c.mRubT3) : Pourcent(c.mBasePat, c.mRubT3);
        if (taux == Currency()) {
          c.mTauxPat = c.mRubT3;
        } else {
          c.mTauxPat = ArrondiCur((c.mRubT3 * taux).ToDouble() / 100, 3);
          c.mBasePat = base;
          c.mMontantPat = Pourcent(c.mBasePat, c.mTauxPat);
        }
      }
      if (sansPatronal) c.mTauxPat = c.mMontantPat = c.mBasePat = Currency();
    } else if ((c.mRubTPAT > Entier(20) && c.mRubMETHODE2 != "4") || base <= Currency()) {
      // The employer value is then a percentage of the employee rate.
      c.mTauxPat = ArrondiCur((c.mRubTPAT * taux).ToDouble() / 100, 3);
      c.mMontantPat = Pourcent(montant, c.mRubTPAT);
      c.mBasePat = base;
      if (taux == Currency()) c.mTauxPat = c.mRubTPAT;
    } else {
      c.mBasePat = base;
      c.mTauxPat = c.mRubTPAT;
      c.mMontantPat = Pourcent(c.mBasePat, c.mRubTPAT);
    }
  }

  if (c.mMontantPat == Currency()) c.mTauxPat = c.mBasePat = Currency();
  const Currency baseLiee = base;
  if (plancher > Currency() && montant < plancher) {
    montant = plancher;
    base = taux = Currency();
  }
  if (plafond > Currency() && montant > plafond) {
    montant = plafond;
    base = taux = Currency();
  }
  if (c.mMontantPat > Currency()) {
    if (plancherPat > Currency() && c.mMontantPat < plancherPat) {
      c.mMontantPat = plancherPat;
      c.mBasePat = c.mTauxPat = Currency();
    }
    if (plafondPat > Currency() && c.mMontantPat > plafondPat) {
      c.mMontantPat = plafondPat;
      c.mBasePat = c.mTauxPat = Currency();
    }
  }
  c.mBase = base;
  c.mTaux = taux.ToDouble();
  c.mMontant = montant;
  c.EcritLigneCotisation();

  // The linked items on the same base. An item met twice ends the chain, so that two items linked
  // to each other cannot loop.
  std::vector<int32_t> vues{choisie};
  while (c.mRubRUBLIE >= 1) {
    const int32_t liee = c.mRubRUBLIE;
    if (std::find(vues.begin(), vues.end(), liee) != vues.end()) break;
    vues.push_back(liee);
    LitRubrique(liee);
    c.mBase = baseLiee;
    c.mTaux = c.mRubTOUV.ToDouble();
    c.mMontant = Pourcent(c.mRubTOUV, baseLiee);
    if (c.mRubTPAT > Currency()) {
      c.mBasePat = baseLiee;
      c.mTauxPat = c.mRubTPAT;
      c.mMontantPat = Pourcent(c.mRubTPAT, baseLiee);
    }
    c.EcritLigneCotisation();
  }
  c.mRubRUBLIE = 0;
}

}  // namespace remuvax
