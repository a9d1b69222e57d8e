// Upper pass, entered variables: the rules of the families that have one, one row per family key.
// A rule prepares base, rate and amount and writes the line, hands the variable to a line
// computation, or only keeps values for later steps. Values 1 to 5 are the current item's
// (already divided by 100); the entered values are those of the variable being processed.
#include <string>
#include <utility>

#include "employee/agent.h"
#include "kernel/outils_lignes.h"
#include "passes/haut/passe_haut.h"
#include "reference/periode.h"
#include "runtime/cle_rubrique.h"
#include "runtime/text.h"
#include "runtime/utils_number.h"
#include "runtime/variant.h"

namespace remuvax {

using lignes::Contient;
using lignes::Cur;
using lignes::D;
using lignes::Entier;

namespace {
Variant Cle(int32_t n) { return Variant(n); }

}  // namespace

const PasseHaut::LigneRegleFamille PasseHaut::kReglesFamilles[] = {
    // Hours of families 20 and 21 (the first run's only families).
    {20,
     [](PasseHaut& p) {
       if (p.c_.mRubZO == 0) p.c_.mRubZO = 161;
       p.LigneHeuresS();
     }},
    {21,
     [](PasseHaut& p) {
       if (p.c_.mRubZO == 0) p.c_.mRubZO = 161;
       p.LigneHeuresS();
     }},
    // Overtime at the index: value 1 = 1900 is priced by the overtime index hourly rate; the other
    // items take the standard line.
    {22,
     [](PasseHaut& p) {
       if (p.c_.mRubTOUV != Entier(1900)) {
         p.LigneStandardS();
         return;
       }
       p.TauxHoraireIndice(p.t_.variable);
       p.etape_ = "S";
       p.c_.EcritLigne();
     }},
    // Overtime with a threshold, families 24 and 25.
    {24, [](PasseHaut& p) { p.RegleSeuilS(40, 34); }},
    {25, [](PasseHaut& p) { p.RegleSeuilS(41, 35); }},
    // Hours with a detail text: the divisor of the detail is 2 for family 31.
    {30,
     [](PasseHaut& p) {
       if (p.c_.mRubZO == 0) p.c_.mRubZO = 161;
       p.LigneDetailHeuresS(1, false);
     }},
    {31, [](PasseHaut& p) { p.RegleDetailS(2); }},
    {32, [](PasseHaut& p) { p.RegleDetailS(1); }},
    {33, [](PasseHaut& p) { p.RegleDetailS(1); }},
    {34, [](PasseHaut& p) { p.Regle34S(); }},
    {36, [](PasseHaut& p) { p.Regle36S(); }},
    // Index bonus: an entered amount is also kept for the CSG group.
    {40,
     [](PasseHaut& p) {
       Calc& c = p.c_;
       if (c.mRubTypeSaisie != "4") {
         p.LigneStandardS();
         return;
       }
       c.mMontant = c.mVar[p.t_.variable].montant;
       c.mLibNBIMt1 = c.mMontant;
       c.EcritLigne();
     }},
    {57, [](PasseHaut& p) { p.Regle57S(); }},
    {79, [](PasseHaut& p) { p.Regle79S(); }},
    // Benefits in kind: one with a linked item hands its base to that item's line.
    {88,
     [](PasseHaut& p) {
       Calc& c = p.c_;
       const int16_t i = p.t_.variable;
       const Currency base = c.mVar[i].base;
       if (base > Currency() && c.mRubRUBLIE > 0) {
         c.mRubAvantage = c.mNoRubrique;
         c.mMtTravailHautCharges1 = base;
         c.RazLigne();
         c.mVar[i].base = Currency();
         return;
       }
       const Currency montant = c.mVar[i].montant;
       const Currency taux = c.mVar[i].taux;
       if (montant > Currency()) {
         c.mMontant = montant;
       } else if (c.mRubTOUV > Currency()) {
         c.mBase = base;
         c.mTaux = D(c.mRubTOUV);
         c.mMontant = c.mRubTOUV * base;
       } else if (taux > Currency()) {
         c.mBase = base;
         c.mTaux = D(taux);
         c.mMontant = taux * base;
       } else {
         c.mMontant = base;
       }
       c.EcritLigne();
     }},
    {97,
     [](PasseHaut& p) {
       Calc& c = p.c_;
       c.mMtTravailHautBas2 += c.mVar[p.t_.variable].montant;
       c.mMontant = c.mVar[p.t_.variable].montant;
       c.EcritLigne();
     }},
    {98,
     [](PasseHaut& p) {
       Calc& c = p.c_;
       const Currency base = c.mVar[p.t_.variable].base;
       if (c.mRubTOUV > Currency() && base > Currency()) c.mTabAgent[16] = base * c.mRubTOUV;
     }},
    // Daily sickness allowances: written by the final steps.
    {980,
     [](PasseHaut& p) {
       Calc& c = p.c_;
       c.mCumulIJSS = c.mVar[p.t_.variable].base;
       c.mVar[p.t_.variable].base = Currency();
       c.mRubIJSS = TexteCle(c.mNoRubrique);
     }},
    {981,
     [](PasseHaut& p) {
       Calc& c = p.c_;
       c.mRubZO = 74;
       c.mHSJourMt3 = c.mVar[p.t_.variable].montant;
       c.mMontant = c.mHSJourMt3;
       c.EcritLigne();
     }},
    {985,
     [](PasseHaut& p) {
       Calc& c = p.c_;
       const Currency base = c.mVar[p.t_.variable].base;
       if (base == Currency()) {
         c.mNumTravailHautCharges1 = 1;
         return;
       }
       c.mMontant = Cur(Arrondi(base, 2));
       c.EcritLigne();
     }},
    {989,
     [](PasseHaut& p) {
       Calc& c = p.c_;
       c.mRubZO = 32;
       c.mHSJourNum1 = 1;
       c.mMontant = c.mVar[p.t_.variable].montant;
       c.EcritLigne();
     }},
};

bool PasseHaut::RegleFamilleS(int32_t famille) {
  for (const LigneRegleFamille& r : kReglesFamilles) {
    if (r.famille == famille) {
      r.regle(*this);
      return true;
    }
  }
  return false;
}

// Families 31 to 33: only the rate step when value 4 is 1, else the hours detail.
void PasseHaut::RegleDetailS(int16_t diviseur) {
  if (c_.mRubZO == 0) c_.mRubZO = 161;
  LigneDetailHeuresS(diviseur, c_.mRubT4 == Entier(1));
}

void PasseHaut::RegleSeuilS(int16_t celluleHeures, int16_t celluleDefaut) {
  Calc& c = c_;
  const int16_t i = t_.variable;
  if (Contient(c.mRubCodes, "=")) {
    LigneStandardS();
    if (c.mRubZB > 0) c.mCumul[c.mRubZB] = c.mVar[i].base;
    return;
  }
  if (c.mRubTypeSaisie == "4") {
    c.mMontant = c.mVar[i].montant;
    c.EcritLigne();
    return;
  }
  // The hours up to the threshold at the overtime index hourly rate, then those beyond it.
  if (c.mRubZO == 0) c.mRubZO = celluleDefaut;
  const int16_t cellule = c.mRubZO;
  c.mCumul[celluleHeures] += c.mVar[i].base;
  TauxHoraireIndice(i);
  etape_ = "S";
  c.EcritLigne();
  Currency& auDela = celluleHeures == 40 ? c.mHeuresAuDela24 : c.mHeuresAuDela25;
  if (auDela <= Currency()) return;
  // The second band's multiplier scaled by the family's own multiplier over the first band's.
  // A family without a multiplier of its own was priced by the first band times 5/3 (24) or 2
  // (25): the same factor scales the hours beyond, which would otherwise be paid nothing.
  const Currency propre = celluleHeures == 40 ? c.mParRub16c : c.mParRub16d;
  const double rapport = propre != Currency()  ? DiviseDouble(D(propre), D(c.mParRub16))
                         : celluleHeures == 40 ? 1.6667
                                               : 2.0;
  c.mBase = auDela;
  c.mTaux = Arrondi(D(c.mParRub16b) * D(c.mTauxHoraireHS) * rapport, 0) / 100;
  c.mMontant = ArrondiPair(D(c.mBase) * c.mTaux, 2, false);
  if (c.mRubTPAT != Entier(14)) c.mRubLibelle += " > 14 h";
  auDela = Currency();
  c.mRubZO = cellule;
  c.EcritLigne();
}

void PasseHaut::Regle34S() {
  Calc& c = c_;
  const int16_t i = t_.variable;
  if (c.mRubZO == 0) c.mRubZO = 161;
  const std::string& type = c.mRubTypeSaisie;
  if (type == "6" || type == "7" || type == "8") {
    LigneIndiciaireS();
    return;
  }
  const Currency base = c.mVar[i].base;
  c.mVar[i].taux = c.mTabAgent[18];
  c.mRubTTYPE = "NA";
  c.mRubZHeures = 0;
  // Hours: base x value 3, or days of 8 hours below 25, else the hours themselves.
  if (c.mRubT3 != Currency()) {
    c.mCumul[14] += base * c.mRubT3;
  } else if (base < Entier(25)) {
    c.mCumul[14] += base * Entier(8);
  } else {
    c.mCumul[14] += base;
  }
  if (c.mRubTOUV > Currency()) {
    c.mVar[i].taux =
        c.mRubTOUV < Entier(5) ? ArrondiOptionS(D(c.mTabAgent[18]) * D(c.mCoefOption)) : c.mRubTOUV;
  }
  if (c.mRubT3 > Currency()) {
    c.mTabAgent[16] += base * c.mRubT3;
    if (c.mRubT4 > Currency()) c.mTabAgent[16] = MinCur(c.mTabAgent[16], c.mRubT4 * c.mRubT3);
  }
  if (c.mNbJoursLigne2 > Currency()) c.mMontantRef = Currency();
  LigneTauxS();
  if (c.mNbJoursLigne2 > Currency()) {
    const double part = (30 - D(c.mNbJoursLigne2)) / 30;
    c.mCumul[14] = Cur(D(c.mCumul[14]) * part);
    c.mTabAgent[16] = Cur(D(c.mTabAgent[16]) * part);
  }
}

void PasseHaut::Regle36S() {
  Calc& c = c_;
  const int16_t i = t_.variable;
  const bool montantSaisi = c.mRubTypeSaisie == "4";
  if (CleEgale(c.mNoRubrique, 3680)) {
    c.mHSJourMt1 += c.mVar[i].base;
    if (c.mVar[i].taux == Currency() && c.mRubTypeSaisie == "2") c.mVar[i].taux = c.mRubTOUV;
  } else if (montantSaisi) {
    const Currency montant = c.mVar[i].montant;
    c.mMtTravailHautBas1 += montant;
    if (c.mCumul[11] != Currency()) c.mRubZO = 11;
    if (c.mRubZO == 11) {
      c.mRappelPointsMt1 += montant;
      if (c.mRubTPAT == Entier(1)) c.mRappelResidenceBase = montant;
      if (c.mRubT3 == Entier(1)) t_.sansRappelS = true;
    }
  }
  if (CleEgale(c.mNoRubrique, 3612) && !montantSaisi) {
    Currency points = c.mVar[i].base;
    Currency mois = c.mVar[i].taux;
    std::string methode = c.mRubMETHODE;
    Currency v2 = c.mRubTPAT;
    Currency v3 = c.mRubT3;
    Currency v4 = c.mRubT4;
    c.CalculRappelPoints(points, mois, methode, v2, v3, v4);
    c.mVar[i].montant = c.mRappelPointsMt1;
    c.mRubZO = 11;
    c.mMtTravailHautBas1 = c.mRappelPointsMt1;
    Lit(c.mNoRubrique);
    if (c.mRubTPAT == Currency()) c.mRappelResidenceBase = c.mRappelPointsMt1;
    c.mRubTypeSaisie = "4";
    c.mRubMETHODE = "";
    c.mRubCodes = "";
  }
  if (CleEgale(c.mNoRubrique, 3691) && !montantSaisi && c.mElemMt1 != Currency()) {
    c.mRubZHeures = 0;
    c.mHSJourMt2 = c.mCoefOption * c.mVar[i].base;
  }
  LigneStandardS();

  // Follow-up lines: the residence-allowance back pay, the family-supplement and overtime parts.
  if (c.mRappelResidenceBase > Currency()) {
    Lit(Cle(1609));
    c.mBase = c.mRappelResidenceBase;
    c.mTaux = D(c.mTauxResidence);
    c.mMontant = Cur(Arrondi(D(c.mBase) * c.mTaux / 100, 2));
    c.EcritLigne();
  }
  if (c.mRappelPointsMt3 != Currency()) {
    Lit(Cle(1709));
    c.mMontant = c.mRappelPointsMt3;
    c.EcritLigne();
  }
  if (c.mRappelPointsMt2 != Currency()) {
    Lit(Cle(2299));
    c.mRubLibelle = "Rappel Heures Supplémentaires";
    c.mMontant = c.mRappelPointsMt2;
    c.EcritLigne();
  }
  // The back pay of the item the standing elements priced at a rate (method 1).
  if (t_.tauxRappel > Currency() && !t_.sansRappelS) {
    const Currency montant = c.mVar[i].montant;
    Lit(Variant(t_.rubriqueRappel));
    if (CharMid(c.mRubBCOT, 2, 1) == "B") {
      c.mRubLibelle = "Rappel " + c.mRubLibelle;
      c.mBase = montant;
      c.mTaux = D(t_.tauxRappel);
      c.mMontant = Cur(Arrondi(montant * t_.tauxRappel, 2));
      c.EcritLigne();
    }
  }
}

void PasseHaut::Regle57S() {
  Calc& c = c_;
  const int16_t i = t_.variable;
  if (Contient(c.mRubCodes, "=") || !CleEgale(c.mNoRubrique, 57)) {
    LigneStandardS();
    return;
  }
  const Currency jours = c.mVar[i].base;
  c.mBase = c.mTabAgent[12];
  // A T(12) of 5.1xx names the item 51xx that holds the base.
  if (c.mTabAgent[12] > Cur(5.1) && c.mTabAgent[12] < Cur(5.2)) {
    Lit(Cle(static_cast<int32_t>(Arrondi(c.mTabAgent[12] * Entier(1000), 0))));
    c.mBase = c.mRubTOUV;
    Lit(Cle(57));
  }
  c.mTaux = D(jours);
  c.mMontant = Cur(Arrondi(D(c.mBase) * c.mTaux / 30, 2));
  c.EcritLigne();
}

// The index of the employee's December payslip of `annee` (0 when there is none). A December
// without its period or without the employee's row leaves the guarantee without one of its two
// indexes: the messages name the missing month. A history whose statement fails raises: it never
// becomes an index of 0 in the line's amount.
Currency PasseHaut::IndiceDecembreS(Currency annee) {
  Calc& c = c_;
  if (!c.mBaseDonnees || !c.mPeriode || !c.mAgent) return Currency();
  const int16_t an = CInt(Variant(annee));
  const int16_t periode = c.mPeriode->GetPeriodHisto(*c.mBaseDonnees, an, int16_t{12});
  if (periode <= 0 || !c.mAgent->LoadHistorique(*c.mBaseDonnees, c.mIdSitu, periode)) {
    c.SignaleAuBulletin("Situation " + std::to_string(c.mIdSitu) + " : rubrique " +
                        TexteCle(c.mNoRubrique) + " : aucun historique de décembre " +
                        std::to_string(an) + ", la garantie n'est pas calculée");
    return Currency();
  }
  return c.mAgent->mHistINDM;
}

void PasseHaut::Regle79S() {
  Calc& c = c_;
  const int16_t i = t_.variable;
  Currency& base = c.mVar[i].base;
  Currency& taux = c.mVar[i].taux;
  if (CleEgale(c.mNoRubrique, 7911)) {
    // The purchasing-power guarantee: the index of the start year's December against the end
    // year's, priced in whole units and never negative.
    if (c.mVar[i].montant == Currency()) {
      if (base + taux == Currency()) {
        base = IndiceDecembreS(c.mRubT4);
        taux = IndiceDecembreS(c.mRubPREV);
      }
      if (base > taux) std::swap(base, taux);
      if (c.mIndiceAgent > Currency() && c.mTopRub10 != 0) taux = c.mIndiceAgent;
      Currency montant =
          Cur(Arrondi(D(base) * D(c.mRubT3) * D(c.mRubTOUV) - D(taux) * D(c.mRubTPAT), 0));
      if (montant < Currency()) montant = Currency();
      c.mVar[i].montant = montant;
    }
    c.mCumul[154] = c.mVar[i].montant;
    if (CharMid(c.mRubBCOT, 12, 1) == "1") {
      c.mRubBCOT = CharLeft(c.mRubBCOT, 11) + "0" + CharMid(c.mRubBCOT, 13);
    }
    c.mRubZO = 0;
    c.mBase = base;
    c.mTaux = D(taux);
    c.mMontant = c.mVar[i].montant;
    c.EcritLigne();
    return;
  }
  if (CleEgale(c.mNoRubrique, 7930)) {
    if (c.mRubPREV == Entier(1)) {
      c.mValeurTH = Cur(DiviseDouble(D(c.CumulMoisPrec(18) + c.CumulMoisPrec(11)) * 100,
                                     D(c.CumulMoisPrec(93)) * D(c.mHeuresMensuelles)));
    } else {
      Currency valeur = c.mRubPREV;
      if (valeur < Entier(3000)) valeur = c.mValeurPoint;
      c.mValeurTH = Cur(DiviseDouble(
          D(c.SalaireIndiciaire(c.mIndiceAgent, valeur)) * (1 + D(c.mTauxResidence) / 100),
          D(c.mHeuresMensuelles)));
    }
    c.mBase = base;
    c.mTaux = Arrondi(DiviseDouble(D(c.mRubTOUV) * D(c.mValeurTH), D(c.mRubTPAT)), 2);
    c.mMontant = Cur(Arrondi(D(c.mBase) * c.mTaux, 2));
    if (c.mStatut == 1) c.mRubBCOT = "000" + CharMid(c.mRubBCOT, 4);
    c.EcritLigne();
    return;
  }
  if (c.mRubTypeSaisie == "4" && c.mVar[i].montant == Currency() && c.mRubZO == 37) {
    if (c.mValeurSM == Currency()) c.mValeurSM = c.mTotalMontantOuv;
    c.mTaux = D(c.mRubTOUV);
    c.mBase = c.mValeurSM + c.CumulAnnee(10);
    if (c.mRubT3 == Entier(6)) c.mBase = c.CumulAnnee(21) + c.CumulAnnee(20) + c.mValeurSM;
    if (c.mRubT4 == Entier(2)) c.mBase -= c.mCumul[82] + c.CumulAnnee(82);
    if (c.mRubMETHODE == "PREC") {
      c.mBase -= c.mValeurSM;
      c.mRubMETHODE = "";
    }
    c.mMontant = Cur(Arrondi(D(c.mBase) * c.mTaux / 100, 2));
    if (c.mRubMETHODE.empty()) {
      c.EcritLigne();
    } else {
      LigneStandardS();
    }
    return;
  }
  LigneStandardS();
}

}  // namespace remuvax
