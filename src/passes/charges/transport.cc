// Contributions pass: housing fund, transport and work-accident employer contributions.
#include <optional>

#include "kernel/outils_lignes.h"
#include "passes/charges/passe_charges.h"
#include "runtime/utils_number.h"

namespace remuvax {

using lignes::Contient;
using lignes::Entier;

// The base item stays unless an override applies. A table-2 code 4 between 20 and 29 gives
// variante + (code4 − 19); for example, code 22 with variante 1300 gives 1303. Next, when avec106
// is set, the 106 suffix replaces that with suffix + (variante − 1060), but only if mMethodeZMt3
// is zero. The 104 suffix is checked last and wins over both: suffix 5000 with variante 1130 gives
// 5070.
int32_t PasseCharges::RubriqueVariante(int32_t base, int32_t variante, bool avec106) const {
  const Calc& c = c_;
  int32_t rubrique = base;
  const int16_t code4 = c.mCodesTable2[4];
  if (code4 >= 20 && code4 <= 29) rubrique = variante + (code4 - 19);
  if (avec106 && c.mRubSuffixe106 > 0 && c.mMethodeZMt3 == Currency()) {
    rubrique = c.mRubSuffixe106 + (variante - 1060);
  }
  if (c.mRubSuffixe104 > 0 && c.mMethodeZMt2 == Currency()) {
    rubrique = c.mRubSuffixe104 + (variante - 1040);
  }
  return rubrique;
}

void PasseCharges::FondsLogement() {
  Calc& c = c_;
  auto& cumul = c.mCumul;
  // Table-2 code 5 equal to 21 skips the housing-fund line, as it skips the other groups of this
  // file.
  if (c.mCodesTable2[5] == 21) return;
  const Currency plafonnee = cumul[15] + cumul[16] + c.mTotauxTravail[10];
  if (plafonnee == Currency()) return;
  c.mTopBasePatronaleSS = 0;
  // Item 112 applies to status 8 and item 113 to the others. Either may be replaced by its 1130
  // variant.
  Lit(RubriqueVariante(c.mStatut == 8 ? 112 : 113, 1130, true));
  // Code 5 equal to 6 stops here, after the item has already been read into the line fields.
  if (c.mCodesTable2[5] == 6) return;
  Currency basePat = cumul[15] + cumul[16] + c.mMontant1013 + c.mTotauxTravail[10];
  // Only an employee whose elements chose the housing-fund mode (1 or 2 from item 1013) has the
  // line; the mode selects the base and is never a rate.
  if (c.mValRub113 == Currency()) {
    basePat = Currency();
    c.mCoefCharges3 = Currency();
    if (c.mMontant1013 != Currency()) basePat = c.mMontant1013;
  }
  // Code 4 equal to 19 takes the first charges coefficient; every other code takes the third.
  const Currency coef = c.mCodesTable2[4] == 19 ? c.mCoefCharges1 : c.mCoefCharges3;
  c.mRubTPAT = c.mRubTPAT * coef;
  c.mRubZP = 65;
  c.mTopRub1129 = 1;
  if (c.mValRub113 != Currency() && c.mValRub113 != Entier(1) && c.mValRub113 != Entier(2)) {
    c.mRubTPAT = c.mValRub113;
  }
  c.mBasePat = basePat;
  CompleteLigneCotisation();
  // An entered 1013 amount gives a second line on the same item. That line keeps the rate just
  // priced, takes the entered amount as its base and puts "Rappel" before its label.
  if (c.mSaisie1013 != Currency()) {
    c.mBasePat = c.mSaisie1013;
    c.mRubZP = 65;
    c.mRubLibelle = "Rappel " + c.mRubLibelle;
    CompleteLigneCotisation();
  }
}

// The base is the cell 12 and 13 bases, or cells 15 and 16 when those are zero, plus working total
// 10. mTopVar1127 then changes it: 1 adds the entered 1127 amount, and when that amount is zero no
// 1127 line is written. 2 replaces the base with that amount.
void PasseCharges::TransportAdditionnel() {
  Calc& c = c_;
  auto& cumul = c.mCumul;
  if (c.mCodesTable2[5] == 21) return;
  Currency basePat = cumul[12] + cumul[13];
  if (basePat == Currency()) basePat = cumul[15] + cumul[16];
  basePat += c.mTotauxTravail[10];
  bool arret = false;
  if (c.mTopVar1127 == 1) {
    basePat += c.mMontantVar1127;
    arret = c.mMontantVar1127 == Currency();
  } else if (c.mTopVar1127 == 2) {
    basePat = c.mMontantVar1127;
  }
  if (c.mCodesTable2[5] == 6 && c.mTopVar1127 == 0) arret = true;
  // mTopRub1127 becomes 1 once the line is done for a UC code or a zero rate, so a later call
  // writes no second 1127 line.
  if (!arret && c.mTopRub1127 == 0) {
    Lit(1127);
    const Currency coef = c.mCodesTable2[4] == 19 ? c.mCoefCharges1 : c.mCoefCharges3;
    c.mRubTPAT = c.mRubTPAT * coef;
    c.mRubZP = 109;
    c.mTopRub1129 = 1;
    if (c.mValRub1127 != Currency()) c.mRubTPAT = c.mValRub1127;
    const bool fait = Contient(c.mRubCodes, "-UC" + c.mUC) || c.mRubTPAT == Currency();
    c.mBasePat = basePat;
    CompleteLigneCotisation();
    if (fait) c.mTopRub1127 = 1;
  }
  if (c.mTopVar1127 == 3) {
    c.mBasePat = cumul1129_;
    Lit(1129);
    c.mRubZP = 109;
    CompleteLigneCotisation();
    // cumul1129_ is cleared here, so Ligne1129Cumulee, which runs later in the chain, writes no
    // second 1129 line.
    cumul1129_ = c.mMontantVar1127 = Currency();
    c.mTopVar1127 = 0;
  }
  if (c.mTopVar11210 == 3) {
    c.mBasePat = cumul11210_;
    Lit(11210);
    c.mRubZP = 109;
    CompleteLigneCotisation();
    cumul11210_ = Currency();
    c.mTopVar11210 = 0;
  }
}

void PasseCharges::TransportEtAccidentsTravail() {
  if (c_.mCodesTable2[5] == 21) return;
  Transport();
  AccidentsTravail();
}

void PasseCharges::Transport() {
  Calc& c = c_;
  auto& cumul = c.mCumul;
  if (c.mParam1 == "N") return;
  Currency basePat = cumul[12] + cumul[13] + c.mTotauxTravail[11];
  // A negative working total 11 with zero bases is dropped from both the total and the base.
  if (cumul[12] + cumul[13] == Currency() && c.mTotauxTravail[11] < Currency()) {
    c.mTotauxTravail[11] = basePat = Currency();
  }
  if (c.mCodesTable2[5] == 6) basePat = c.mMtTravailHautChargesBas3;
  // A mTopRub1021 of 1 gives no transport line. A value of 2 leaves only the entered 1021 amount
  // as base.
  if (c.mTopRub1021 == 1) return;
  if (c.mTopRub1021 == 2) basePat = Currency();
  const int32_t rubrique = RubriqueVariante(c.mStatut == 8 ? 132 : 130, 1300, true);
  Lit(rubrique);
  basePat += c.mMontant1021;
  c.mRubTPAT = c.mRubTPAT * c.mCoefCharges4;
  c.mRubZP = 66;
  c.mTopRub1129 = 1;
  // The base and the linked item are kept before the back-pay line overwrites mBasePat and Lit
  // reads another item.
  const Currency baseLiee = basePat;
  const int16_t liee = c.mRubRUBLIE;
  c.mBasePat = basePat;
  CompleteLigneCotisation();
  if (c.mRappelBase130 != Currency()) {
    c.mBasePat = c.mRappelBase130;
    c.mRubZP = 66;
    c.mRubLibelle = "Rappel " + c.mRubLibelle;
    CompleteLigneCotisation();
    c.mRappelBase130 = Currency();
  }
  // The linked item is priced on the same base, in cell 162.
  if (liee > 0) {
    Lit(liee);
    c.mBasePat = baseLiee;
    c.mRubZP = 162;
    CompleteLigneCotisation();
  }
}

void PasseCharges::AccidentsTravail() {
  Calc& c = c_;
  auto& cumul = c.mCumul;
  const int16_t code4 = c.mCodesTable2[4];
  const int16_t code5 = c.mCodesTable2[5];
  // Item 119 applies to status 8 and item 115 to the others. Code 5 equal to 3 or 4 gives 114.
  // Code 4 from 20 to 29 gives 1150 + (code4 − 19); for example, 23 gives 1154. A 104 suffix gives
  // suffix + 110 and overrides all of these.
  int32_t rubrique = c.mStatut == 8 ? 119 : 115;
  if (code5 == 3 || code5 == 4) rubrique = 114;
  if (code4 >= 20 && code4 <= 29) rubrique = 1150 + (code4 - 19);
  if (c.mRubSuffixe104 > 0 && c.mMethodeZMt2 == Currency()) rubrique = c.mRubSuffixe104 + 110;
  if (code5 == 3 || code5 == 4 || (code4 >= 20 && code4 <= 29)) {
    c.mNoRubOrigine = Variant(int32_t{0});
  }
  // The work-accident variant an element routed replaces the item.
  Variant cle(rubrique);
  const std::optional<double> origine = NombreCle(c.mNoRubOrigine);
  if (origine && *origine > 0) cle = c.mNoRubOrigine;
  const Currency neutre = Entier(999);
  // For statuses 1 and 9, a zero work-accident rate means no line; 999 still goes on.
  if (c.mValRub114 != neutre && (c.mStatut == 1 || c.mStatut == 9) && c.mValRub114 == Currency()) {
    return;
  }
  c.mNoRubrique = cle;
  c.LireRUBTab(c.mNoRubrique);
  if (code5 == 2 || code5 == 4) c.mRubTPAT = c.mRubTOUV;
  Currency coef = c.mCoefCharges2 == Currency() ? Entier(1) : c.mCoefCharges2;
  if (code4 == 19) coef = c.mCoefCharges1;
  // 999 asks for the item's rate with the coefficient, as no rate does.
  if (c.mValRub114 == Currency() || c.mValRub114 == neutre) c.mValRub114 = c.mRubTPAT * coef;
  if (c.mValRub114 == Currency()) return;
  Currency basePat;
  c.mTopBaseAT = 0;
  // The base is taken from the first that applies: the element amount, then the patronal SS base
  // when item 1209 or 1210 has a positive value, then cell 13 or cell 12 depending on code 6.
  if (c.mElemMt1 != Currency() && c.mTopRub1011 != 1 && c.mStatut != 1) {
    basePat = c.mElemMt1;
    c.mTopBaseAT = 1;
  } else if (c.mValRub1210 > Currency() || c.mValRub1209 > Currency()) {
    basePat = c.mBasePatronaleSS;
    c.mTopBaseAT = 1;
  } else {
    basePat = c.mCodesTable2[6] == 6 ? cumul[13] : cumul[12];
  }
  // An element base routed by RouteMontantSaisi overrides the choice above and is used only once.
  if (c.mBaseElem114 != Currency()) {
    basePat = c.mBaseElem114;
    c.mBaseElem114 = Currency();
  }
  if (code5 == 6 || code5 == 9) {
    if (c.mMtTravailHautChargesBas3 == Currency()) return;
    basePat = c.mMtTravailHautChargesBas3;
  }
  // A flat item, whose fourth value is 1, takes cell 90 or cells 12 and 13, whatever was chosen
  // before.
  if (c.mRubT4 == Entier(1)) basePat = c.mModeBaseAT == 2 ? cumul[90] : cumul[12] + cumul[13];
  if (basePat != Currency()) {
    c.mReportCharges2 += c.mValRub114;
    c.mTopReportPatronal = 1;
    cumul[92] = c.mValRub114;
    c.mRubTPAT = c.mTauxPat = c.mValRub114;
    c.mRubZP = 63;
    c.mTopRub1129 = 1;
    c.mMethodeZNum1 = 2;
    c.mBasePat = basePat;
    CompleteLigneCotisation();
  }
  // Cleared so that the next line does not price on this base.
  c.mBasePat = Currency();
}

}  // namespace remuvax
