// Contributions pass: the civil servants' pension contributions on the index salary (item 120), on
// the NBI points (item 1207) and the surcharge of part-time staff who contribute as full time
// (item 1208) with its back pay.
#include <string>

#include "kernel/outils_lignes.h"
#include "passes/charges/passe_charges.h"
#include "runtime/cle_rubrique.h"
#include "runtime/text.h"
#include "runtime/utils_number.h"
#include "runtime/utils_string.h"
#include "runtime/variant.h"

namespace remuvax {

using lignes::Entier;
using lignes::Pourcent;

void PasseCharges::PensionsFonctionnaires() {
  Calc& c = c_;
  auto& cumul = c.mCumul;
  const int16_t code6 = c.mCodesTable2[6];
  if (c.mTopCNRACL == 0 && cumul[20] > Currency() && code6 != 5) {
    if (code6 == 9 && c.mTopRub1461 == 0) {
      // Kept out of the pension cells: the lower pass takes it.
      Lit(120);
      c.mMtTravailChargesBas7 += Pourcent(c.mRubTOUV, cumul[20]);
      cumul[20] = Currency();
    } else if (c.mCodesTable2[24] == 1) {
      // The first standing element of sub-code 5 on item 120 brings its amount into the base.
      for (int16_t i = 1; i <= kDernierElement; ++i) {
        // Characters 2 and 3 of the code, as every scan reads them: "35" is sub-code 5.
        if (Val(CharMid(std::to_string(c.mElemCode[i]), 2, 2)) != 5 ||
            !CleEgale(c.mElemRub[i], 120)) {
          continue;
        }
        cumul[20] += c.mElemMontant[i];
        c.mElemCode[i] = 0;
        c.mElemMontant[i] = Currency();
        break;
      }
    }
  }
  if (code6 != 4 && c.mTopRub1461 != 1) Rubrique120();
  Rubrique1207();
}

void PasseCharges::Rubrique120() {
  Calc& c = c_;
  auto& cumul = c.mCumul;
  const int16_t code6 = c.mCodesTable2[6];
  Lit(120);
  Currency touv = c.mRubTOUV;
  Currency tpat = c.mRubTPAT * c.mCoefCharges1;
  if (c.mJoursPrec > Currency()) {
    c.mNBIRetenue = ArrondiCur((c.mNBIRetenue * (Entier(30) - c.mJoursPrec)).ToDouble() / 30, 4);
  }
  if (c.mCodesTable2[4] == 4) touv = Currency();
  if (code6 == 2 || c.mTopSansPatronalCNRACL == 1) {
    tpat = Currency();
    c.mTopSansPatronalCNRACL = 0;
  }
  // Index points above those of the grade: the excess of the base over their index salary goes
  // with the NBI, before the base is taken, so that items 120 and 1207 share cell 20 exactly.
  Currency ajout;
  if (c.mCodesTable2[24] == 17 && c.mTabAgent[7] > Currency()) {
    ajout = cumul[20] - c.SalaireIndiciaire(c.mTabAgent[7], c.mIndice100Charges);
    c.mNBIRetenue += ajout;
  }
  const Currency base = cumul[20] - c.mNBIRetenue;
  c.mEcartHebdoPct = Entier(100);
  if (c.mValRub1209 > Currency() && tpat != Currency() && c.mRubT4 > Entier(1) && code6 != 18 &&
      c.mRefHebdo != Currency()) {
    // The employer share follows the hours not worked against the reference week; more hours
    // entered than the reference leave no employer share, never a negative one.
    c.mEcartHebdoPct = ArrondiCur(
        (Entier(100) * (c.mRefHebdo - c.mValRub1209)).ToDouble() / c.mRefHebdo.ToDouble(), 4);
    cumul[97] = Pourcent(cumul[20] - ajout, c.mEcartHebdoPct);
    if (c.mEcartHebdoPct < Currency()) {
      cumul[97] = Currency();
      c.mEcartHebdoPct = Currency();
    }
  }
  if (c.mTopRub1209 == 1) {
    c.mEcartHebdoPct = Entier(100);
    cumul[97] = Currency();
  }
  const Currency montant = Pourcent(base, touv);
  Currency basePat = Pourcent(base, c.mEcartHebdoPct);
  const Currency montantPat = Pourcent(basePat, tpat);
  if (c.mValRub9000 != Currency()) Surcotisation(touv);
  Lit(120);
  c.mBase = base;
  c.mMontant = montant;
  c.mMontantPat = montantPat;
  c.mBasePat = basePat;
  c.mTaux = touv.ToDouble();
  c.mTauxPat = tpat;
  c.mRubZO = 46;
  c.mRubZP = 67;
  if (montantPat == Currency()) c.mTauxPat = c.mBasePat = Currency();
  c.mTauxCNRACL = touv;
  c.EcritLignePatronale();
  c.mBasePatronaleSS = Currency();
  c.mTopBasePatronaleSS = 0;
}

void PasseCharges::Rubrique1207() {
  Calc& c = c_;
  Lit(1207);
  c.mRubZB = 177;
  c.mRubZO = 178;
  c.mRubZP = 179;
  const Currency tpat = c.mRubTPAT * c.mCoefCharges1;
  Currency touv = c.mRubTOUV;
  Currency base = c.mNBIRetenue;
  if (c.mValRub9000 != Currency()) {
    base = c.SalaireIndiciaire(c.mTabAgent[37], c.mIndice100Charges);
    touv = c.mTauxCNRACL;
  }
  c.mBase = base;
  c.mTaux = touv.ToDouble();
  c.mTauxPat = tpat;
  c.mMontant = Pourcent(base, touv);
  c.mBasePat = Pourcent(c.mNBIRetenue, c.mEcartHebdoPct);
  c.mMontantPat = Pourcent(c.mBasePat, tpat);
  if (c.mMontantPat == Currency()) c.mTauxPat = c.mBasePat = Currency();
  c.mCumul[177] += base;
  c.EcritLignePatronale();
  c.mBasePatronaleSS = Currency();
  c.mTopBasePatronaleSS = 0;
}

void PasseCharges::Surcotisation(Currency taux120) {
  Calc& c = c_;
  auto& cumul = c.mCumul;
  Lit(1208);
  if (c.mRubT4 == Currency()) return;
  const Currency taux = ArrondiCur((c.mRubT4 * (Entier(100) - c.mValRub9000)).ToDouble() / 100, 2);
  const Currency base = c.SalaireIndiciaire(c.mTabAgent[6], c.mIndice100Charges) + c.mBase103;
  Currency montant = Pourcent(base, taux);
  cumul[59] = base;
  cumul[60] = montant;
  if (c.mRub110Mt20 != Currency()) cumul[60] = montant = c.mRub110Mt20;
  std::string libelle = c.mRubLibelle;
  if (cumul[59] != Currency()) {
    const double global = taux.ToDouble() + taux120.ToDouble() * (cumul[20] / cumul[59]);
    libelle += " ( " + FormatRegional(global, "0.00") + "% )";
  }
  c.mRubLibelle = libelle;
  c.mBase = base;
  c.mTaux = taux.ToDouble();
  c.mMontant = montant;
  c.mRubZO = 46;
  c.EcritLignePatronale();
  if (c.mRub110Mt19 == Currency()) return;
  Lit(1208);
  c.mBase = c.mRub110Mt19;
  c.mTaux = taux.ToDouble();
  c.mMontant = Pourcent(c.mBase, taux);
  c.mRubZO = 46;
  c.mRubLibelle = "Rappel " + libelle;
  cumul[59] += c.mBase;
  cumul[60] += c.mMontant;
  c.EcritLignePatronale();
}

}  // namespace remuvax
