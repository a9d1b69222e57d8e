// Lower pass: total deductions, the standing elements of the lower position and the benefits take-back.
#include "kernel/outils_lignes.h"
#include "passes/passe_bas.h"
#include "runtime/utils_number.h"

namespace remuvax {

using lignes::Entier;

// Item 148: the worker amounts of every line written since the gross salary line become one
// deduction line, with the employer amounts beside it; the employer total joins the gross in cell
// 84, and the mutual insurance and the supplementary pension join the total deductions (cell 49).
void PasseBas::TotalRetenues() {
  Calc& c = c_;
  Tab<Currency, kDerniereCellule>& cumul = c.mCumul;
  c.mMontant = -c.mTotalMontantOuv;
  c.mMontantPat = c.mTotalMontantPat;
  cumul[84] = cumul[10] + c.mTotalMontantPat;
  c.mNoRubrique = Variant(int32_t{148});
  c.LireRUBTab(c.mNoRubrique);
  c.mRubZO = 49;
  c.mTauxPat = Currency();
  c.mTopPlafonne = 1;
  // A whole month of absence (-30 days) has no share to compute: the last one stays.
  if (c.mAbsence != Currency() && c.mAbsence != Entier(-30)) {
    const double part = 1.0 - 30.0 / (c.mAbsence + Entier(30)).ToDouble();
    c.mMontantRub148Absence = ArrondiCur(c.mMontant.ToDouble() * part, 2) -
                              c.mMtTravailHautBas1 - c.mMethodePlusMt1;
  }
  c.EcritLigneCotisation();
  // The lines written from here on start a new employer total.
  c.mTotalMontantPat = Currency();
  cumul[49] += cumul[29] + cumul[30] + cumul[38];
}

// Item 149, for the options 2 and 5 of employees other than elected officials: option 2 a worker
// line on the share (value 3, 72 % by default) of the salary net of deductions above value 1;
// option 5 an employer line on the gross pay (times value 4) less that share.
void PasseBas::Rubrique149() {
  Calc& c = c_;
  const int16_t option = c.mCodesTable2[7];
  if (c.mStatut == 3 || (option != 2 && option != 5)) return;
  c.mNoRubrique = Variant(int32_t{149});
  c.LireRUBTab(c.mNoRubrique);
  // The catalogue values are divided once more: a stored 7200 is a share of 0.72.
  const Currency part = c.mRubT3 != Currency() ? DiviseEnDouble(c.mRubT3, 100)
                                               : Currency::FromRaw(7200);
  const Currency coefficient = c.mRubT4 != Currency() ? DiviseEnDouble(c.mRubT4, 100) : Entier(1);
  const Currency taux = c.mRubTPAT;
  if (option == 2) {
    const Currency base =
        ArrondiCur((c.mCumul[10] + c.mCumul[49] + c.mTotauxTravail[6]) * part, 2);
    // At or below value 1 the share owes nothing: no line.
    if (base <= c.mRubTOUV) return;
    c.mBase = base - c.mRubTOUV;
    c.mTaux = taux.ToDouble();
    c.mMontant = ArrondiCur((c.mBase * taux).ToDouble() / 100, 2);
    c.EcritLigneCotisation();
    return;
  }
  c.mBase = ArrondiCur(c.mCumul[10] * coefficient * (Entier(1) - part), 2);
  c.mTaux = taux.ToDouble();
  c.mMontantPat = ArrondiCur((c.mBase * taux).ToDouble() / 100, 2);
  c.mTauxPat = taux;
  c.EcritLigneCotisation();
}

void PasseBas::ElementsPositionBas() {}

void PasseBas::RepriseAvantages() {}

}  // namespace remuvax
