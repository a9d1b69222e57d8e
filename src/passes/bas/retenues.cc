// Lower pass: total deductions, the standing elements of the lower position and the benefits
// take-back.
#include <string>

#include "kernel/outils_lignes.h"
#include "passes/bas/passe_bas.h"
#include "passes/charges/passe_charges.h"
#include "runtime/cle_rubrique.h"
#include "runtime/text.h"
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
    c.mMontantRub148Absence =
        ArrondiCur(c.mMontant.ToDouble() * part, 2) - c.mMtTravailHautBas1 - c.mMethodePlusMt1;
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
  const Currency part =
      c.mRubT3 != Currency() ? DiviseEnDouble(c.mRubT3, 100) : Currency::FromRaw(7200);
  const Currency coefficient = c.mRubT4 != Currency() ? DiviseEnDouble(c.mRubT4, 100) : Entier(1);
  const Currency taux = c.mRubTPAT;
  if (option == 2) {
    const Currency base = ArrondiCur((c.mCumul[10] + c.mCumul[49] + c.mTotauxTravail[6]) * part, 2);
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

void PasseBas::ElementsPositionBas() {
  Calc& c = c_;
  for (int16_t i = 1; i <= kDernierElement; ++i) {
    if (c.IsExceptionTaux(c.mElemCode[i]).ToDouble() != 0) continue;
    c.mAbsenceTotal = c.mAbsence;
    c.mCodeElementTexte = std::to_string(c.mElemCode[i]);
    c.mSousCode = static_cast<int16_t>(Val(CharMid(c.mCodeElementTexte, 2, 2)));
    c.mPassageRub = static_cast<int16_t>(Val(CharLeft(c.mCodeElementTexte, 1)));
    const Variant rubrique = c.mElemRub[i];
    if (EstSansRubrique(rubrique) || CleEgale(rubrique, 0) || c.mElemCode[i] == 0 ||
        c.mPassageRub != 4) {
      continue;
    }
    c.mNoRubrique = rubrique;
    c.mMontantSaisi = c.mElemMontant[i];
    // Each element starts from a clear line: what an element that wrote nothing left (a rate, a
    // flat amount) never prices the next one.
    c.RazLigne();
    c.mValeurMO = Currency();
    c.LireRUBTab(c.mNoRubrique);
    c.mPosRecherche = static_cast<int16_t>(CharFind(c.mRubCodes, "="));
    c.mBase = Currency();
    ElementPositionBas();
  }
  // The elected officials' amounts met among the elements call for their computation at once.
  if (c.mTopRub1890 == 1) {
    c.mTopRub1890 = 0;
    LitRubrique(1890);
    CalculElus();
  }
}

void PasseBas::ElementPositionBas() {
  Calc& c = c_;
  const Variant& rubrique = c.mNoRubrique;
  Currency e = c.mMontantSaisi;
  // The elected officials' amounts are collected for their own lines, not written here.
  if (CleEgale(rubrique, 1890) && (c.mSousCode == 0 || c.mSousCode == 1)) {
    (c.mSousCode == 1 ? c.mBaseRub1896 : c.mValRub1898) += e;
    c.mTopRub1890 = 1;
    c.mRubLibelle.clear();
  }
  if (CleEgale(rubrique, 1896) && c.mRubSAISIE == "11") {
    c.mBaseRub1896 += e;
    c.mRubLibelle.clear();
  }
  if (c.mRubLibelle.empty()) return;

  c.mValeurArrondie = 0;
  if (c.mRubT3 != Entier(1)) e = c.ArrondiSelonMasque(e);
  c.mMontantSaisi = e;
  PasseCharges(c).MethodeElementBas();
  if (c.mValeurMO == Currency()) c.mValeurMO = c.mBase;

  if (c.mPosRecherche > 0) {
    // The item's formula prices the line.
    c.Methode_R(Currency(), Currency(), Currency());
    c.EcritLigneCotisation();
    return;
  }
  if (c.mMontant == Currency()) ProrataElementBas();

  // Items 152: no amount in August for those whose second value is 1.
  const int mois = static_cast<int>(Val(CharRight(c.mCleMois, 2)));
  if (CleCommencePar(rubrique, "152") && mois == 8 && c.mRubTPAT == Entier(1)) {
    c.mMontant = c.mMontantPat = Currency();
  }
  // Item 195 gives the month's hours, not a line.
  if (CleEgale(rubrique, 195)) {
    c.mCumul[14] = e;
    c.mMontant = c.mMontantPat = Currency();
  }
  if (c.mRubZO == 29) c.mMutuelle1Mt += c.mMontant;
  if (c.mRubZO == 30) c.mMutuelle2Mt += c.mMontant;
  if (c.mRubZO == 38) c.mPrefonMt += c.mMontant;
  auto valeurAbsolue = [](Currency v) { return v < Currency() ? -v : v; };
  if (valeurAbsolue(c.mMontant) + valeurAbsolue(c.mMontantPat) == Currency()) {
    c.RazLigne();
    return;
  }
  c.EcritLigneCotisation();
}

void PasseBas::ProrataElementBas() {
  Calc& c = c_;
  // Days to take off out of 30: the days paid at another index and half of the half-days; the
  // rest of the proration is the contributions pass's.
  PasseCharges(c).CompleteElementBas(c.mJoursPrec + DiviseEnDouble(c.mCumulQtePrec, 2));
}

}  // namespace remuvax
