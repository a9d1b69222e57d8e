// Lower pass: contributions on finished bases: the entered-value intake, employer items 200, 201
// and 2015, the solidarity and unemployment lines, and the salary and provident taxes.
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

void PasseBas::LitRubrique(int32_t rubrique) {
  c_.mNoRubrique = Variant(rubrique);
  c_.LireRUBTab(c_.mNoRubrique);
}

const PasseBas::PriseSaisie* PasseBas::PriseDe(const Variant& rubrique) {
  // One row per entered item the pass takes, in the order they are compared.
  static const PriseSaisie kPrises[] = {
      {200, &EtatBas::mBaseRub200, Prise::Base},
      {201, &EtatBas::mBaseRub201, Prise::Base},
      {1339, &EtatBas::mTrancheBas0, Prise::BaseAjoutee},
      {1404, &EtatBas::mTrancheBas2, Prise::Base},
      {1405, &EtatBas::mTrancheBas3, Prise::Base},
      {1403, &EtatBas::mTrancheBas1, Prise::Base},
      {143, &EtatBas::mBaseRub143, Prise::BaseOuMontant143},
      {3099, &EtatBas::mRub110Mt16, Prise::CreditImpot3099},
      {1898, &EtatBas::mBaseRub1898, Prise::Base},
      {1899, &EtatBas::mBaseRub1899, Prise::Base},
      {1869, &EtatBas::mBaseRub1869, Prise::Base},
      {1859, &EtatBas::mBaseRub1859, Prise::Base},
      {1890, &EtatBas::mMtRub1890, Prise::Montant},
      {1896, &EtatBas::mBaseRub1896, Prise::BaseElu},
  };
  for (const PriseSaisie& p : kPrises) {
    if (CleEgale(rubrique, p.rubrique)) return &p;
  }
  return nullptr;
}

void PasseBas::PriseValeursSaisies() {
  Calc& c = c_;
  EtatBas& etat = c_;
  for (int16_t i = 1; i <= c.mNbVariables; ++i) {
    const PriseSaisie* p = PriseDe(c.mVar[i].rub);
    if (!p) continue;
    Currency& champ = etat.*p->champ;
    switch (p->prise) {
      case Prise::Base:
        champ = c.mVar[i].base;
        break;
      case Prise::BaseAjoutee:
        champ += c.mVar[i].base;
        break;
      case Prise::Montant:
        champ = c.mVar[i].montant;
        break;
      case Prise::BaseOuMontant143:
        champ = c.mVar[i].base;
        if (champ == Currency()) c.mMtRub143 = c.mVar[i].montant;
        break;
      case Prise::CreditImpot3099:
        c.mTop3099 = 1;
        c.LireRUBTab(Variant(int32_t{3099}));
        // An amount, or a number of hours at the hourly minimum wage.
        if (c.mRubTypeSaisie == "4") {
          champ = c.mVar[i].montant;
        } else if (c.mRubTypeSaisie == "1") {
          champ = c.mVar[i].base * c.mCoefOption;
        }
        break;
      case Prise::BaseElu:
        // The elected officials' base only concerns status 3; another employee's entry stays
        // for the later groups.
        if (c.mStatut != 3) continue;
        champ = c.mVar[i].base;
        break;
    }
    c.mVar[i].rub = Variant(int32_t{0});
  }
}

namespace {

// Bases of items 200 (A) and 201 (B) by the employee's code 9, from the start value A = B = cells
// 12 + 13 + working total 8.
enum class Base200 { Inchangee, Zero, Brut, NBI, Indiciaire, Cellule90, Cellule13, CommeA };

struct LigneCode9 {
  int16_t code;
  Base200 a;
  Base200 b;
};

constexpr LigneCode9 kBasesCode9[] = {
    {1, Base200::Zero, Base200::Zero},         {2, Base200::Zero, Base200::Inchangee},
    {3, Base200::Inchangee, Base200::Zero},    {4, Base200::Brut, Base200::CommeA},
    {5, Base200::Brut, Base200::Inchangee},    {6, Base200::Brut, Base200::Inchangee},
    {7, Base200::NBI, Base200::CommeA},        {8, Base200::Indiciaire, Base200::CommeA},
    {17, Base200::Cellule90, Base200::CommeA}, {18, Base200::Cellule90, Base200::Zero},
    {19, Base200::Zero, Base200::Cellule90},   {100, Base200::Cellule13, Base200::Cellule13},
};

}  // namespace

void PasseBas::Patronales200Et201() {
  Calc& c = c_;
  const auto& cumul = c.mCumul;
  if (c.mCodesTable2[9] == 0 && c.mStatut == 3) return;
  const Currency total8 = c.mTotauxTravail[8];
  const Currency depart = cumul[12] + cumul[13] + total8;
  auto base = [&](Base200 regle, Currency actuelle) {
    switch (regle) {
      case Base200::Inchangee:
      case Base200::CommeA:
        return actuelle;
      case Base200::Zero:
        return Currency();
      case Base200::Brut:
        return cumul[10] + total8;
      case Base200::NBI:
        return c.mLibNBIMt1 + cumul[15] + cumul[16] - c.mLibNBIMt2 + total8;
      case Base200::Indiciaire:
        return cumul[11] + total8;
      case Base200::Cellule90:
        return cumul[90] + total8;
      case Base200::Cellule13:
        return cumul[13] + total8;
    }
    return actuelle;
  };
  Currency a = depart;
  Currency b = depart;
  for (const LigneCode9& l : kBasesCode9) {
    if (l.code != c.mCodesTable2[9]) continue;
    a = base(l.a, a);
    b = l.b == Base200::CommeA ? a : base(l.b, b);
  }
  const Currency pourcentage = c.mEcartHebdoPct2;
  // The catalogue's rates of items 200 and 201 are divided by 100 once more.
  auto ecrit = [&c](Currency assiette, int16_t cellule) {
    if (c.mRubTPAT <= Currency()) return;
    const double taux = c.mRubTPAT.ToDouble() / 100;
    c.mBase = assiette;
    c.mTaux = taux;
    c.mMontantPat = ArrondiCur(assiette.ToDouble() * taux / 100, 2);
    c.mTauxPat = DiviseEnDouble(c.mRubTPAT, 100);
    c.mRubZP = cellule;
    c.EcritLigneCotisation();
  };

  if (a + c.mBaseRub200 != Currency()) {
    LitRubrique(200);
    Currency assiette = a + c.mBaseRub200;
    if (pourcentage < Currency()) {
      assiette = SelonHeures(assiette, -pourcentage);
    } else if (pourcentage > Currency()) {
      assiette = SelonHeures(assiette, pourcentage);
    }
    ecrit(assiette, 79);
  }

  if (b + c.mBaseRub201 != Currency()) {
    LitRubrique(201);
    const int16_t lie = c.mRubRUBLIE;
    Currency assiette = b + c.mBaseRub201;
    // A shorter week lowers the base of item 201 only when the percentage is positive.
    if (pourcentage > Currency()) assiette = SelonHeures(assiette, pourcentage);
    ecrit(assiette, 80);
    // The employee's code keeps this value for the rest of the payslip.
    if (c.mCodesTable2[9] == 0 && lie == 2015) c.mCodesTable2[9] = 20;
    if (c.mCodesTable2[9] == 20) {
      LitRubrique(2015);
      // Item 2015's rate is not divided again; its base is B alone, not scaled by the hours.
      c.mBase = b;
      c.mTaux = c.mRubTPAT.ToDouble();
      c.mMontantPat = Pourcent(b, c.mRubTPAT);
      c.mTauxPat = DiviseEnDouble(c.mRubTPAT, 100);
      c.mRubZP = 80;
      c.EcritLigneCotisation();
    }
  }
}

void PasseBas::ReserveLigne134() {
  Calc& c = c_;
  c.mReserve134Base = c.mBase;
  c.mReserve134Taux = Currency::FromDouble(c.mTaux);
  c.mReserve134Montant = c.mMontant;
  c.RazLigne();
}

void PasseBas::ContributionSolidarite() {
  Calc& c = c_;
  auto& cumul = c.mCumul;
  const int16_t code2 = c.mCodesTable2[2];
  const int16_t code17 = c.mCodesTable2[17];
  if (code2 > 0 && code2 != 9) return;
  if ((code17 == 4 || code17 == 1 || code17 == 6) && c.mTopRub134 == 0) return;
  if (c.mTopRub143 == 1 && c.mTopRub134 == 0) return;
  if (c.mStatut == 3 && code17 == 0) return;
  if (c.mStatut == 4 && c.mTopRub1461 == 0 && code17 == 0) return;
  if (code17 >= 17 || c.mNoRub143x >= 1) return;

  double part = 0;
  Currency conges;
  LitRubrique(133);
  const Currency t1 = c.getMtOuvLigneCalcByMethode("CSGTOT");
  const Currency t2 = c.getMtOuvLigneCalcByMethode("CETJOUR");
  const Currency t3 = c.getMtOuvLigneCalcByMethode("CETRAFP");

  // Comparison base: the index salary of item 133's points.
  c.mMtTravailChargesBas1 = c.SalaireIndiciaire(c.mRubTOUV, c.mIndice100Charges);
  cumul[104] = c.mMtTravailChargesBas1;
  if (c.mStatut != 1) {
    cumul[36] = cumul[10] + c.mMontantIJSS - cumul[33] - cumul[34] - cumul[35] - cumul[19];
  } else {
    cumul[36] = cumul[11] + cumul[18];
  }
  if (Drapeau(c.mRubBCOT, 2) == "0") conges = cumul[37];
  if (cumul[11] > Currency() && (c.mRubMETHODE == "1" || c.mRubT4 == Entier(1))) {
    cumul[36] = cumul[11] + cumul[18];
  }
  const Currency retenuesSociales = cumul[44] + cumul[45] + cumul[46] + cumul[47] + cumul[48];
  Currency retenues =
      -(retenuesSociales + cumul[57]) - c.mMtTravailChargesBas7 + cumul[17] - conges - cumul[178];
  retenues += t3;
  if (code17 == 8) cumul[36] += c.mMontantGreveBrut;
  retenues -= c.mMontantIJSS - c.mTotauxTravail[7];

  if (code17 != 2 && code17 != 7 && c.mTopRub134 != 1) {
    // The share of the deductions that falls on the absence regularisation of the upper pass.
    const Currency regul = c.mMtTravailHautBas1;
    if (cumul[11] > Currency()) {
      part = (1 - (cumul[11] - regul) / cumul[11]) * retenuesSociales.ToDouble();
    }
    if (cumul[10] > Currency() && c.mStatut > 1) {
      part = (1 - (cumul[10] - regul) / cumul[10]) * retenuesSociales.ToDouble();
    }
  } else {
    c.mMtTravailChargesBas1 = Currency();
  }

  // Trigger base.
  cumul[105] = ArrondiCur(part, 2) + cumul[36] + c.mMtTravailHautBas1 + retenues;
  if (cumul[105] < c.mMtTravailChargesBas1) {
    cumul[36] = Currency();
  } else {
    cumul[36] = cumul[10] + retenues + c.mMontantIJSS - t2;
  }
  cumul[36] += c.mTrancheBas0;
  if (cumul[36] == Currency()) {
    cumul[104] = Currency();
    return;
  }

  cumul[36] = cumul[36] - c.mTabAgent[12] - cumul[32] - cumul[17] - cumul[55];
  cumul[36] -= cumul[23];
  cumul[36] -= t1;
  LitRubrique(134);
  c.mLibelleRub134 = c.mRubLibelle;
  // The amount goes into cell 43 here, not through the line's own position.
  c.mRubZO = 0;
  if (code17 == 3) {
    cumul[36] = cumul[15] + cumul[16] + c.mTrancheBas0;
    c.mRubTOUV = c.mRubTPAT;
  }
  if (cumul[9] > Currency()) cumul[36] = MinCur(Entier(4) * cumul[9], cumul[36]);
  cumul[36] = ArrondiCur(cumul[36], 2);
  c.mTaux = c.mRubTOUV.ToDouble();
  c.mBase = cumul[36];
  c.mMontant = Pourcent(c.mBase, c.mRubTOUV);
  cumul[43] += c.mMontant;
  ReserveLigne134();
}

void PasseBas::LigneSolidarite() {
  Calc& c = c_;
  LitRubrique(134);
  c.mBase = c.mReserve134Base;
  c.mTaux = c.mReserve134Taux.ToDouble();
  c.mMontant = c.mReserve134Montant;
  c.mRubZO = 0;
  c.EcritLigneCotisation();
  c.mReserve134Base = c.mReserve134Taux = c.mReserve134Montant = Currency();
}

void PasseBas::AssuranceChomage() {
  Calc& c = c_;
  auto& cumul = c.mCumul;
  const int16_t code17 = c.mCodesTable2[17];
  if (c.mStatut == 1 || c.mStatut == 3 || c.mStatut == 4 || code17 == 4) return;
  if (cumul[12] == Currency()) {
    // No unemployment line; the gross stays the base of the later groups.
    if (cumul[43] != Currency() && c.mBaseRub143 == Currency()) c.mBaseRub143 = cumul[10];
    return;
  }
  if (code17 == 5 || code17 == 7) return;
  Currency dejaTrancheA;
  if (code17 == 6 && c.mBaseRub143 == Currency()) c.mBaseRub143 = cumul[10];
  if (c.mTopRub143 == 1) {
    c.mBaseRub143 = cumul[10];
    c.mTopRub143 = 0;
  }

  // Item of bracket A: a variant by code 17 (17 gives 1431) or the one a method chose.
  int32_t rubriqueA = code17 > 16 ? code17 + 1414 : 143;
  if (c.mNoRub143x > 0) rubriqueA = c.mNoRub143x;
  LitRubrique(rubriqueA);
  if (c.mRubLibelle.empty()) LitRubrique(143);
  if (c.mRubTOUV + c.mRubTPAT == Currency()) return;

  const Currency total5 = c.mTotauxTravail[5];
  const Currency dejaCompte = c.CumulAnnee(12) + c.CumulAnnee(13);
  // Ceiling to date.
  c.mMtTravailChargesBas3 = c.CumulAnnee(9) + cumul[9];
  if (c.mBaseRub143 == Currency()) {
    c.mBaseRub143 = MinCur(cumul[16] + total5, c.mMtTravailChargesBas3);
    if (c.mRubT4 > Currency() && cumul[16] > Currency()) {
      // Several ceilings counted from the start of the year, less what earlier months counted.
      c.mBaseRub143 =
          MinCur(cumul[12] + total5 + dejaCompte, c.mRubT4 * c.mMtTravailChargesBas3) - dejaCompte;
      dejaTrancheA = c.mBaseRub143;
    }
  }
  // The unemployment cells take the lines of the plain items and of the variants below 1435.
  const bool cellulesChomage = code17 < 21 && c.mNoRub143x < 1435;

  const Currency tauxPat = c.mCodesTable2[4] == 6 && c.mRubT3 > Currency() ? c.mRubT3 : c.mRubTPAT;
  c.mBasePat = c.mBaseRub143;
  c.mTauxPat = tauxPat;
  c.mBase = c.mBaseRub143;
  c.mMontantPat = Pourcent(c.mBase, tauxPat) + c.mMtRub143;
  if (c.mRubTOUV > Currency()) {
    c.mTaux = c.mRubTOUV.ToDouble();
    c.mMontant = Pourcent(c.mBase, c.mRubTOUV);
  }
  if (cellulesChomage) {
    cumul[155] = c.mBase;
    cumul[157] = c.mMontantPat;
    cumul[159] = c.mMontant;
    c.mRubZO = c.mRubZP = c.mRubZB = 0;
  }
  if (cumul[43] != Currency()) {
    // The solidarity line goes with the first unemployment line, its amount offset by an employer
    // amount of the same size; the ceiling flag keeps the line although its amounts cancel out.
    c.EcritLigneCotisation();
    c.mRubLibelle = c.mLibelleRub134;
    c.mBase = c.mReserve134Base;
    c.mTaux = c.mReserve134Taux.ToDouble();
    c.mMontant = c.mReserve134Montant;
    c.mMontantPat = -cumul[43];
    c.mBasePat = Currency::FromRaw(1);
    c.mTauxPat = Currency();
    c.mTopPlafonne = 1;
  } else {
    cumul[43] = c.mMontant;
    if (c.mMontant != Currency()) cumul[36] = c.mBase;
  }
  c.EcritLigneCotisation();
  c.mReserve134Base = c.mReserve134Taux = c.mReserve134Montant = Currency();

  if (total5 + cumul[12] - cumul[16] <= Currency()) return;
  int32_t rubriqueB = code17 > 16 ? code17 + 1424 : 144;
  if (c.mNoRub143x > 0) rubriqueB = c.mNoRub143x + 10;
  LitRubrique(rubriqueB);
  if (c.mRubLibelle.empty()) LitRubrique(144);
  if (dejaTrancheA == Currency()) dejaTrancheA = c.mBaseRub143;
  c.mBasePat = cumul[12] + total5 - dejaTrancheA;
  c.mTauxPat = c.mRubTPAT;
  if (c.mRubTOUV > Currency()) {
    c.mTaux = c.mRubTOUV.ToDouble();
    c.mBase = c.mBasePat;
    c.mMontant = Pourcent(c.mBase, c.mRubTOUV);
  }
  c.mMontantPat = Pourcent(c.mBasePat, c.mTauxPat);
  if (cellulesChomage) {
    cumul[156] = c.mBase;
    cumul[158] = c.mMontantPat;
    cumul[160] = c.mMontant;
    c.mRubZO = c.mRubZP = c.mRubZB = 0;
  }
  c.EcritLigneCotisation();
}

void PasseBas::TaxeSurSalaires() {
  Calc& c = c_;
  const auto& cumul = c.mCumul;
  const int16_t code25 = c.mCodesTable2[25];
  if (c.mTaxeSal == 1 && !c.ExisteRubCodeAgent("147", "Z")) {
    LitRubrique(147);
    c.CalcBaseAnnuelle(cumul[12] + cumul[13]);
    c.EcritLigneCotisation();
  }
  if (code25 == 2) {
    const Currency base = cumul[20] + cumul[21];
    LitRubrique(147);
    c.mBase = base;
    c.mTaux = c.mRubTPAT.ToDouble();
    c.mMontant = Pourcent(base, c.mRubTOUV);
    c.mMontantPat = Pourcent(base, c.mRubTPAT);
    c.mTauxPat = c.mRubTPAT;
    c.EcritLigneCotisation();
  }
  if (code25 != 3) return;
  // Item 147 is read before its third value chooses between the plain and the annual tax, so the
  // choice never rests on the values of the item read before it.
  LitRubrique(147);
  if (c.mRubT3 <= Entier(1)) {
    const Currency base = cumul[10];
    c.mBase = base;
    c.mMontant = Pourcent(base, c.mRubTOUV);
    c.mMontantPat = Pourcent(base, c.mRubTPAT);
    c.mTauxPat = c.mRubTPAT;
    c.mTaux = (c.mRubTOUV <= Currency() ? c.mRubTPAT : c.mRubTOUV).ToDouble();
  } else {
    c.CalcBaseAnnuelle(cumul[10]);
  }
  c.EcritLigneCotisation();
}

void PasseBas::ReductionBasSalaires() {
  Calc& c = c_;
  const auto& cumul = c.mCumul;
  c.mRubLibVar = "";
  LitRubrique(290);
  if (c.mMtRub290 > Currency()) {
    // An entered reduction replaces the computed one.
    c.mMontantPat = -c.mMtRub290;
    c.mRubZP = 87;
    c.EcritLigneCotisation();
    c.mRubTPAT = Currency();
  }
  if (c.mRubTPAT == Currency()) return;
  // The gap between 1.2 times the minimum wage of the hours worked and the gross, in whole euros.
  const Currency seuil = ArrondiCur(1.2 * (c.mCoefOption * cumul[14]).ToDouble(), 0);
  const Currency brut = ArrondiCur(cumul[10], 0);
  c.mBasePat = seuil - brut;
  c.mTauxPat = c.mRubTPAT <= Entier(1) ? c.mRubTPAT : DiviseEnDouble(c.mRubTPAT, 100);
  c.mMontantPat = ArrondiCur(c.mBasePat * c.mTauxPat, 0);
  if (!(c.mCodesTable2[4] == 35 && cumul[61] != Currency())) {
    c.mMontantPat = c.mBasePat = c.mTauxPat = Currency();
  }
  if (c.mMontantPat > Currency()) {
    c.mMontantPat = -c.mMontantPat;
    c.mRubZP = 87;
    c.EcritLigneCotisation();
  }
}

void PasseBas::TaxePrevoyance() {
  Calc& c = c_;
  auto& cumul = c.mCumul;
  // From here on the writers add no provident base.
  c.mNumTravailNoyauBas1 = 1;
  LitRubrique(1475);
  c.mBasePat = cumul[88];
  c.mTauxPat = c.mRubTPAT;
  c.mMontantPat = Pourcent(cumul[88], c.mRubTPAT);
  cumul[89] = c.mMontantPat;
  c.EcritLigneCotisation();
  if (c.mMtTravailChargesBas6 == Currency()) return;

  // The provident base entered in the contributions pass: a second line under its own label.
  const Currency base = c.mMtTravailChargesBas6;
  LitRubrique(1475);
  c.mRubLibelle = c.mLibelleRub1475;
  c.mTauxPat = c.mRubTPAT;
  c.mBasePat = base;
  c.mMontantPat = Pourcent(base, c.mRubTPAT);
  cumul[89] += c.mMontantPat;
  cumul[88] += base;
  PoseDrapeau(c.mRubBCOT, 4, Drapeau(c.mRubBCOT, 4) == "2" ? "0" : "1");
  c.MajCumulBase(base);
  c.mLibelleRub1475 = "";
  c.mMtTravailChargesBas6 = Currency();
  c.EcritLigneCotisation();
}

}  // namespace remuvax
