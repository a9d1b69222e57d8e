// Contributions pass: the CSG base and items 400 and 401. No line is written here: the group fills
// the cells the lower pass turns into the CSG and CRDS lines (cell 4 the CSG base, cells 95 and 96
// the reduced-rate base and its rate, cell 99 the 100 % base, cell 76 the CRDS base), completes the
// hours of presence and may turn an hourly base of the employee into a fixed one.
#include "kernel/outils_lignes.h"
#include "passes/charges/passe_charges.h"
#include "runtime/utils_number.h"

namespace remuvax {

using lignes::Entier;

namespace {

// Monthly hours of a full-time employee.
const Currency kHeuresTempsPlein = Currency::FromRaw(1516700);

// What the cases of the base by code 26 read.
struct EntreesBaseCSG {
  int16_t code26 = 0;
  int16_t code6 = 0;
  Currency baseFixe;  // employee cell 16
  Currency saisie;    // entered CSG base
  Currency total4;    // working total 4: lines whose item flags position 4
  Currency elements;  // mMontantElementsCSG
  Currency brut;      // cell 10
  Currency totalCSG;  // the "CSGTOT" total
  Currency facteur;   // second value of the current item: the share of the gross that is taxed
  Currency nbi;       // index-bonus amounts of the upper pass
};

// One case of the base by code 26: when it applies and the base it gives. The first case that
// applies decides; when none does, the base comes from the index-bonus and minimum-wage test.
struct CasBaseCSG {
  bool (*applique)(const EntreesBaseCSG&);
  Currency (*base)(const EntreesBaseCSG&);
};

const CasBaseCSG kCasBaseCSG[] = {
    // Code 6 with a fixed base: that base, with the entered base and the position-4 lines.
    {[](const EntreesBaseCSG& e) { return e.code26 == 6 && e.baseFixe > Currency(); },
     [](const EntreesBaseCSG& e) { return e.baseFixe + e.saisie + e.total4; }},
    // Codes 6 and 7: the whole gross, untaxed share included.
    {[](const EntreesBaseCSG& e) { return e.code26 == 6 || e.code26 == 7; },
     [](const EntreesBaseCSG& e) { return e.brut + e.saisie + e.total4 + e.elements; }},
    // Codes 1 and 2: only the entered base.
    {[](const EntreesBaseCSG& e) { return e.code26 == 1 || e.code26 == 2; },
     [](const EntreesBaseCSG& e) { return e.saisie; }},
    // Codes 8 and 9: the fixed base when there is one, else the gross, with the entered base.
    {[](const EntreesBaseCSG& e) { return e.code26 == 8 || e.code26 == 9; },
     [](const EntreesBaseCSG& e) {
       return (e.baseFixe != Currency() ? e.baseFixe : e.brut) + e.saisie;
     }},
    // Any other code, without index bonus and unless code 6 is 7: the taxed share of the gross;
    // the "CSGTOT" lines count whole.
    {[](const EntreesBaseCSG& e) { return e.code6 != 7 && e.nbi == Currency(); },
     [](const EntreesBaseCSG& e) {
       return e.totalCSG +
              ArrondiCur((e.saisie + e.brut + e.total4 + e.elements - e.totalCSG) * e.facteur, 2);
     }},
};

bool Entre(int16_t code, int16_t bas, int16_t haut) { return code >= bas && code <= haut; }

}  // namespace

void PasseCharges::BaseCSG() {
  Calc& c = c_;
  const int16_t code26 = c.mCodesTable2[26];
  const int16_t code4 = c.mCodesTable2[4];
  const Currency totalCSG = c.getMtOuvLigneCalcByMethode("CSGTOT");
  c.PrevoyanceForMethode("CSGTOT");
  // Code 2 taxes only an entered base: without one the payslip has no CSG base.
  if (code26 == 2 && c.mMtTravailChargesBas2 == Currency()) return;

  // The normal rate of item 400; a variant item 4001 to 4010 chosen by code 4 gives the reduced
  // rate when the catalogue holds it.
  Lit(400);
  c.mTauxCsgNormal = c.mRubTOUV;
  if (Entre(code4, 20, 29)) {
    Lit(3981 + code4);
    if (!c.mRubLibelle.empty()) {
      c.mTauxCsgReduit = c.mRubTOUV;
    } else {
      Lit(400);
    }
  }

  // The employee's own amount replaces the element total; an amount from 1.51 to 1.7 is no amount
  // but names the item (1510 to 1700) whose values price the base.
  const Currency cellule11 = c.mTabAgent[11];
  if (cellule11 > Currency()) c.mMontantElementsCSG = cellule11;
  if (cellule11 > Currency::FromRaw(15100) && cellule11 < Currency::FromRaw(17000)) {
    Lit(static_cast<int32_t>(Arrondi(Entier(1000) * cellule11, 0)));
    c.mMontantElementsCSG = Currency();
  }

  // An hourly base becomes the month's fixed base, for the rest of the payslip.
  if (c.mTabAgent[17] != Currency() && c.mTabAgent[16] == Currency()) {
    c.mTabAgent[16] = c.mTabAgent[17] * c.mCumul[14];
  }
  if ((code26 == 8 || code26 == 9) && c.mTauxCsgReduit == Currency()) {
    c.mTauxCsgReduit = c.mRubT4;
  }
  if (c.mTauxCsgReduit == c.mTauxCsgNormal) c.mTauxCsgReduit = Currency();

  Currency deduit;
  if (!BaseCSGParCode(totalCSG)) BaseCSGTestSmic(totalCSG, deduit);
  c.mTopBaseCSG = 0;
  c.mCumul[4] = c.mBase;

  // A reduced rate without a reduced-rate base puts the whole base at that rate.
  if (c.mTauxCsgReduit > Currency() && c.mCumul[95] == Currency()) {
    c.mCumul[95] = c.mCumul[4];
    c.mCumul[96] = c.mTauxCsgReduit;
  }
  if (c.mCumul[14] == Currency() && c.mStatut != 3) {
    if (c.mHeuresMensuelles != Currency()) {
      c.mCumul[14] = DiviseEnDouble(c.mHeuresMensuelles * c.mTabAgent[23], 100);
    } else {
      c.mCumul[14] =
          Currency::FromDouble(c.mTabAgent[23].ToDouble() * kHeuresTempsPlein.ToDouble() / 100);
    }
  }
  c.mCumul[99] = c.mCumul[10] + c.mMontantElementsCSG + c.mTotauxTravail[4];
  BaseCRDS(totalCSG, deduit);
}

bool PasseCharges::BaseCSGParCode(Currency totalCSG) {
  Calc& c = c_;
  c.mTopBaseCSG = 1;
  const EntreesBaseCSG e{.code26 = c.mCodesTable2[26],
                         .code6 = c.mCodesTable2[6],
                         .baseFixe = c.mTabAgent[16],
                         .saisie = c.mMtTravailChargesBas2,
                         .total4 = c.mTotauxTravail[4],
                         .elements = c.mMontantElementsCSG,
                         .brut = c.mCumul[10],
                         .totalCSG = totalCSG,
                         .facteur = c.mRubTPAT,
                         .nbi = c.mLibNBIMt1};
  for (const CasBaseCSG& cas : kCasBaseCSG) {
    if (cas.applique(e)) {
      c.mBase = cas.base(e);
      return true;
    }
  }
  c.mTopBaseCSG = 0;
  return false;
}

void PasseCharges::BaseCSGTestSmic(Currency totalCSG, Currency& deduit) {
  Calc& c = c_;
  const int16_t code26 = c.mCodesTable2[26];
  Currency& reduite = c.mCumul[95];
  deduit = code26 == 3 ? Currency() : c.mLibNBIMt1;
  if (code26 == 4 || code26 == 5 || code26 == 17 || code26 == 18) {
    // The index bonus is the reduced-rate base, at the current item's fourth value.
    reduite = c.mLibNBIMt1;
    deduit = Currency();
    c.mTauxCsgReduit = Currency();
    c.mCumul[96] = c.mRubT4;
  }
  const Currency saisie = c.mMtTravailChargesBas2;
  const Currency elements = c.mMontantElementsCSG;
  const Currency brut = c.mCumul[10];
  const Currency total4 = c.mTotauxTravail[4];
  if (c.mCumul[18] + c.mCumul[11] + c.mMontantGreveBrut + c.mLibNBIMt1 >= smicMensuel_ ||
      c.mRappelPointsMt1 != Currency()) {
    c.mBase = totalCSG +
              ArrondiCur(reduite + deduit +
                             (saisie + brut - deduit + total4 + elements - reduite - totalCSG) *
                                 c.mRubTPAT,
                         2);
  } else {
    // Below the minimum wage the position-4 lines stay out of the base.
    c.mBase = totalCSG +
              ArrondiCur((saisie + brut + elements - reduite - deduit - totalCSG) * c.mRubTPAT, 2);
    if (code26 == 4) {
      c.mBase += reduite;
    } else {
      reduite = Currency();
    }
  }
}

void PasseCharges::BaseCRDS(Currency totalCSG, Currency deduit) {
  Calc& c = c_;
  const int16_t code26 = c.mCodesTable2[26];
  const int16_t code4 = c.mCodesTable2[4];
  if (Entre(code4, 20, 29)) {
    Lit(3991 + code4);
    if (c.mRubLibelle.empty()) Lit(401);
  } else {
    Lit(401);
  }
  if (c.mRubTOUV == Currency() || code26 == 2 || code26 == 8 || c.mValRub401 == Entier(1)) return;
  // The second value of the CRDS item is a percentage of the base; none means all of it.
  if (c.mRubTPAT == Currency()) {
    c.mRubTPAT = Entier(100);
  } else if (c.mRubTPAT < Currency()) {
    c.mRubTPAT = c.mRubTPAT * Entier(100);
  }
  const Currency elements = c.mMontantElementsCSG;
  const Currency total4 = c.mTotauxTravail[4];
  Currency base;
  if (code26 != 4 && code26 != 5 && code26 != 6 && code26 != 7 && c.mTabAgent[16] == Currency()) {
    base =
        deduit + totalCSG +
        DiviseEnDouble(
            (c.mCumul[10] - deduit + elements + total4 + c.mBaseSaisie401 - totalCSG) * c.mRubTPAT,
            100);
  } else {
    base = c.mCumul[4];
  }
  if (code26 == 17) base = c.mCumul[4] - c.mCumul[95];
  if (code26 == 9) base = c.mCumul[95];
  if (code26 == 5) base = DiviseEnDouble((c.mCumul[99] - c.mCumul[95]) * c.mRubTPAT, 100);
  c.mCumul[76] = ArrondiCur(base, 2);
  // Code 7 has no CSG below the minimum wage; its CRDS base stands.
  if (c.mCumul[10] < smicMensuel_ && code26 == 7) c.mCumul[4] = Currency();
}

}  // namespace remuvax
