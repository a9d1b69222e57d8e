// Contributions pass: the complementary pension of contract staff on its two brackets and the
// compensation fund.
#include "kernel/outils_lignes.h"
#include "passes/charges/passe_charges.h"
#include "runtime/utils_number.h"

namespace remuvax {

using lignes::Entier;

// Worked example: base 125 tries item 1253. A non-empty label means the catalogue has it, and
// mRubStatutUtilise records the variant; otherwise item 125 is loaded.
void PasseCharges::LitVarianteStatut(int32_t base) {
  Calc& c = c_;
  if (c.mStatut == 3) {
    // Elected officials have their own rates when the catalogue holds the item "<base>3".
    const int32_t variante = base * 10 + 3;
    Lit(variante);
    if (!c.mRubLibelle.empty()) {
      c.mRubStatutUtilise = variante;
      return;
    }
  }
  Lit(base);
}

// The line keeps the variant's rates but is written under the base item number.
void PasseCharges::RetourRubriqueBase(int32_t base) {
  Calc& c = c_;
  if (c.mRubStatutUtilise > 0) {
    c.mNoRubrique = Variant(base);
    c.mRubStatutUtilise = 0;
  }
}

// Status 31 is priced as status 3. An employee with a pension base gets the civil-servant pension
// instead of the brackets; otherwise cells 13 and 15 are emptied. A code 24 from 2 to 9 loads 1250
// + code 24 and clears the variant mark, so that item's own number stays on the line.
void PasseCharges::RetraiteTrancheA() {
  Calc& c = c_;
  auto& cumul = c.mCumul;
  if (c.mStatut == 31) c.mStatut = 3;
  if (cumul[20] > Currency()) {
    c.mTopCNRACL = 1;
    PensionsFonctionnaires();
    return;
  }
  cumul[13] = cumul[15] = Currency();
  if (cumul[21] == Currency()) return;
  const int16_t code4 = c.mCodesTable2[4];
  const int16_t code6 = c.mCodesTable2[6];
  const int16_t code24 = c.mCodesTable2[24];
  LitVarianteStatut(125);
  if (code24 >= 2 && code24 <= 9) {
    Lit(1250 + code24);
    c.mRubStatutUtilise = 0;
  }
  // A first bracket entered as an amount: the rest of the two brackets goes to the second.
  if (c.mBaseElem125 != Currency()) {
    cumul[22] = cumul[21] + cumul[22];
    cumul[21] = c.mBaseElem125;
    // Worked example: brackets of 1000 and 500 with 1200 entered give A = 1200 and B = 300.
    cumul[22] = cumul[22] - cumul[21];
  }
  c.mRubZO = 47;
  const Currency base = cumul[21];
  if (code4 == 4 || code6 == 5) c.mRubTOUV = Currency();
  if (code6 == 2) c.mRubTPAT = Currency();
  Currency basePat;
  // With 1209 hours, the employer base is the weekly-hours share of bracket A, kept in cell 97.
  // Otherwise the employer base stays at its default.
  if (c.mValRub1209 > Currency() && c.mRubT4 > Entier(1) && code6 != 18) {
    basePat = ArrondiCur((base * c.mEcartHebdoPct).ToDouble() / 100, 2);
    cumul[97] = basePat;
    c.mTopBasePatronaleSS = 1;
  } else {
    c.mTopBasePatronaleSS = 0;
  }
  c.mRubZP = 69;
  RetourRubriqueBase(125);
  c.mBase = base;
  c.mBasePat = basePat;
  CompleteLigneCotisation();
  c.mTopBasePatronaleSS = 0;
}

// The bracket-B line is written only when cell 22 is nonzero. Item 129 then takes both brackets
// together as its employer base, and only when bracket A is nonzero.
void PasseCharges::RetraiteTrancheB() {
  Calc& c = c_;
  auto& cumul = c.mCumul;
  const int16_t code6 = c.mCodesTable2[6];
  const int16_t code24 = c.mCodesTable2[24];
  if (cumul[22] != Currency()) {
    LitVarianteStatut(126);
    if (code24 >= 2 && code24 <= 9) {
      Lit(1260 + code24);
      c.mRubStatutUtilise = 0;
    }
    c.mRubZO = 48;
    c.mRubZP = 70;
    if (code6 == 2) c.mRubTPAT = Currency();
    RetourRubriqueBase(126);
    c.mBase = cumul[22];
    CompleteLigneCotisation();
  }
  if (cumul[21] != Currency()) {
    LitVarianteStatut(129);
    c.mRubZP = 71;
    RetourRubriqueBase(129);
    c.mBasePat = cumul[21] + cumul[22];
    CompleteLigneCotisation();
  }
}

}  // namespace remuvax
