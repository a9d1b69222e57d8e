// Lower pass: the family supplement take-back, items 151 to 157, and the loan and advance
// deductions with the taxable-allowances cell.
#include <string>

#include "kernel/outils_lignes.h"
#include "passes/bas/passe_bas.h"
#include "runtime/log.h"
#include "runtime/text.h"
#include "runtime/utils_number.h"

namespace remuvax {

using lignes::Entier;

// Employees of option 8 (code 20) give back the family supplement of the children they no longer
// keep: T(8) holds the children count in its integer part and the count kept in its first decimal.
// The take-back is net of the CSG and of the second rate, less the pension part (item 1215's rate)
// when the employee pays the RAFP.
void PasseBas::RepriseSFT() {
  Calc& c = c_;
  Tab<Currency, kDerniereCellule>& cumul = c.mCumul;
  if (c.mCodesTable2[20] != 8) return;

  const Currency colonne8 = c.mTabAgent[8];
  const Currency n = TronqueCur(colonne8);
  // Fixed-point arithmetic: 3.1 - 3 is exactly 0.1, so the kept count 1 compares exactly.
  Currency k = (colonne8 - n) * Entier(10);
  c.mValeurENF = n;
  c.mSFTIRMt1 = k;
  if (n == Currency()) {
    // No children to share the supplement between: nothing can be taken back, and the payslip
    // says so rather than stopping the whole pass on the division.
    const std::string texte =
        "Reprise du supplément familial impossible : nombre d'enfants nul (T8 = " +
        Variant(colonne8).ToText() + ")";
    c.SignaleAuBulletin(texte);
    return;
  }
  if (k == n) {
    k = Currency::FromDouble(n.ToDouble() / 2);
    c.mSFTIRMt1 = k;
  }

  const Currency supplement = cumul[19];
  LitRubrique(1215);
  const double tauxPension = c.mRubTOUV.ToDouble() / 100;
  const Currency partPension =
      Currency::FromDouble((k - n) / n * supplement.ToDouble() * tauxPension);

  c.mNoRubrique = Variant(std::string("17REV"));
  c.LireRUBTab(c.mNoRubrique);
  c.mRubLibelle = "Reprise " + c.mRubLibelle + " (" + Variant(n - k).ToText() + " Enf.)";
  c.mMontant = ArrondiCur((supplement * (k - n)) / n, 2);
  const Currency csg = Currency::FromDouble(c.mTauxCsgTotal.ToDouble() * 0.9825);
  c.mMontant = MultiplieEnDouble(c.mMontant, 1 - (csg + c.mSFTIRMt2).ToDouble() / 100);
  if (cumul[57] != Currency()) c.mMontant -= partPension;
  c.mRubMETHODE.clear();
  cumul[28] -= c.mMontant;
  c.EcritLigneCotisation();
}

// Items 151 (or the coded item 1511 to 1699 that T(11) names), 152, 162, 154, 155, 156 and 157,
// each under its own option, in this order.
void PasseBas::Rubriques151A157() {
  Calc& c = c_;
  Tab<Currency, kDerniereCellule>& cumul = c.mCumul;
  const Currency zero;

  // T(11) above 1.699 is an amount; between 1.51 (excluded) and 1.699 it codes an item number
  // (1.52 is item 1520) whose first value is the amount.
  const Currency colonne11 = c.mTabAgent[11];
  if (colonne11 > Currency::FromRaw(16990)) {
    LitRubrique(151);
    c.mMontant = colonne11;
    c.EcritLigneCotisation();
  } else if (colonne11 > Currency::FromRaw(15100)) {
    LitRubrique(static_cast<int32_t>(Arrondi(colonne11 * Entier(1000), 0)));
    c.mMontant = c.mRubTOUV;
    c.EcritLigneCotisation();
  }

  if (c.mCodesTable2[14] == 4 || c.mCodesTable2[13] == 3 || c.mCodesTable2[13] == 1) {
    LitRubrique(152);
    c.mMontant = c.mRubTOUV;
    // The item's second value names a month: its line is left out that month.
    const Currency mois = Currency::FromDouble(Val(CharRight(c.mCleMois, 2)));
    if (c.mRubTPAT * mois != Entier(8)) {
      c.EcritLigneCotisation();
    } else {
      c.RazLigne();
    }
  }

  if (c.mCodesTable2[14] == 7) {
    LitRubrique(162);
    const Currency heures = c.mRubTPAT == zero ? cumul[14] : c.mRubTPAT;
    // A month without hours and no reference hours: nothing to prorate, no line, rather than a
    // division by zero stopping the whole pass.
    c.mMontant = heures == zero ? zero : ArrondiCur((c.mRubTOUV * cumul[14]) / heures, 2);
    if (heures == zero) EcritLog(1, "Rubrique 162 : aucune heure dans le mois, pas de ligne");
    c.EcritLigneCotisation();
  }

  if (c.mRub110Mt28 != zero) {
    LitRubrique(154);
    c.mMontant = ArrondiCur(c.mRub110Mt28 * c.mRubTOUV, 2);
    c.mBase = c.mRub110Mt28;
    c.mTaux = c.mRubTOUV.ToDouble();
    c.mMontantRub154 += c.mMontant;
    c.EcritLigneCotisation();
    c.mRub110Mt28 = zero;
  }

  if (c.mCodesTable2[21] != 0) {
    LitRubrique(155);
    c.mMontant = c.mCodesTable2[21] == 1 ? c.mRubTOUV : c.mRubTPAT;
    c.EcritLigneCotisation();
  }

  if (c.mCodesTable2[13] == 9) {
    LitRubrique(156);
    c.mMontant = c.mRubTOUV;
    c.EcritLigneCotisation();
  }

  if (c.mCodesTable2[13] == 6) {
    LitRubrique(157);
    c.mMontant = c.mRubTOUV;
    c.EcritLigneCotisation();
  }
}

// Items 178 and 180, the instalments of the two loans (T(15) on 185 or the loan's own item 1851 to
// 1859, T(21) above 10 on 186), capped by the amount still owed T(20) when the item's second value
// is 1, item 1869, then the taxable allowances (cell 27) recomputed from the gross pay.
void PasseBas::PretsEtAvances() {
  Calc& c = c_;
  Tab<Currency, kDerniereCellule>& cumul = c.mCumul;
  const Currency zero;
  const Currency un = Entier(1);

  if (c.mCodesTable2[13] == 7) {
    LitRubrique(178);
    c.mMontant = c.mRubTOUV;
    c.EcritLigneCotisation();
  }

  // The upper pass's advance stays for later when item 180 is not active.
  if (c.mMtTravailHautBas2 != zero) {
    LitRubrique(180);
    if (c.mRubTOUV > zero) {
      c.mMontant = c.mMtTravailHautBas2;
      c.mMtTravailHautBas2 = zero;
      c.EcritLigneCotisation();
    }
  }

  const Currency resteDu = c.mTabAgent[20];
  const Currency colonne21 = c.mTabAgent[21];
  if (c.mTabAgent[15] != zero) {
    int32_t rubrique = 185;
    if (colonne21 > zero && colonne21 < Entier(10)) {
      rubrique = 1850 + static_cast<int32_t>(Arrondi(colonne21, 0));
    }
    c.mMontant = c.mTabAgent[15];
    LitRubrique(rubrique);
    if (c.mRubTPAT == un) {
      if (resteDu > c.mMontant) {
        c.mMtTravailNoyauBas1 = c.mMontant;
      } else {
        c.mMontant = resteDu;
        c.mMtTravailNoyauBas1 = resteDu;
      }
    }
    c.EcritLigneCotisation();
  }

  if (colonne21 > Entier(10)) {
    c.mMontant = colonne21;
    LitRubrique(186);
    if (c.mRubTPAT == un) {
      if (resteDu > c.mMontant) {
        c.mMtTravailNoyauBas1 += c.mMontant;
      } else {
        c.mMtTravailNoyauBas1 = resteDu;
        c.mMontant = resteDu;
      }
    }
    c.EcritLigneCotisation();
  }

  // Item 1869 is priced on its entered base less the working amount; every line above clears the
  // working line, so it is priced only with an amount an earlier step left on it. An entered base
  // that is not priced is never dropped silently.
  if (c.mBaseRub1869 != zero) {
    if (c.mMontant != zero) {
      c.mBaseRub1869 -= c.mMontant;
      c.mBase = c.mBaseRub1869;
      LitRubrique(1869);
      c.mTopPlafonne = 1;
      c.EcritLigneCotisation();
    } else {
      const std::string texte = "Rubrique 1869 : la base saisie " +
                                Variant(c.mBaseRub1869).ToText() + " n'a pas été valorisée";
      c.SignaleAuBulletin(texte);
    }
  }

  cumul[27] = ArrondiCur(c.mMtEluBase4 + c.mMtEluBase1 + cumul[10] - cumul[11] - cumul[17] -
                             cumul[18] - cumul[19] - cumul[32] - cumul[33] - cumul[34] - cumul[35] -
                             cumul[37] - cumul[28],
                         2);
  c.mNumTravailNoyauBas2 = 0;
}

}  // namespace remuvax
