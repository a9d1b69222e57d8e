// Contributions pass: the standing elements of this position. Each element of the pass becomes a
// contribution line: its base comes from the base codes of its item's method text ("+SB", "-MA"
// ...) or from its sub-code, its amounts from the item's values, bounded by a reference item under
// "PLF", and the contribution-line writer completes and writes it.
#include <array>
#include <string>

#include "kernel/outils_lignes.h"
#include "passes/charges/passe_charges.h"
#include "runtime/cle_rubrique.h"
#include "runtime/text.h"
#include "runtime/utils_number.h"
#include "runtime/utils_string.h"

namespace remuvax {

using lignes::Contient;
using lignes::Entier;

namespace {

// Working total 9 counts in the base of the items whose worker cell is one of these.
bool CelluleTotal9(int16_t zo) { return zo == 29 || zo == 30 || zo == 38; }

// The items whose element is an overtime amount, priced on the upper pass's overtime base.
bool ElementHeuresSup(const Variant& rubrique) {
  for (int r : {1048, 1058, 1088, 1098, 1158}) {
    if (CleEgale(rubrique, r)) return true;
  }
  return false;
}

}  // namespace

void PasseCharges::ElementsPositionC() {
  Calc& c = c_;
  for (int16_t i = 1; i <= kDernierElement; ++i) {
    if (c.IsExceptionTaux(c.mElemCode[i]).ToDouble() != 0) continue;
    c.mSigneNBI = c.mSigneMA = 0;
    c.mTopElementTraite = 0;
    const std::string code = std::to_string(c.mElemCode[i]);
    c.mSousCode = static_cast<int16_t>(Val(CharMid(code, 2, 2)));
    c.mPassageRub = static_cast<int16_t>(Val(CharLeft(code, 1)));
    if (c.mPassageRub != c.mPassageVar) continue;
    // Each element starts from a clear line: what an element without a line left (its base by
    // sub-code) never reaches the next one.
    c.mBase = c.mMontant = c.mMontantPat = c.mTauxPat = c.mBasePat = Currency();
    c.mTaux = 0;
    c.mBaseComplement = Currency();
    elementHeuresSup_ = false;

    c.mNoRubrique = c.mElemRub[i];
    c.mMontantSaisi = c.mElemMontant[i];
    c.mRubLibelle.clear();
    c.LireRUBTab(c.mNoRubrique);
    c.mPosRecherche = Position(1, c.mRubCodes, "=");
    // Only the items 135 to 137 take their base from the base codes in this pass.
    const std::string debut = CharLeft(TexteCle(c.mNoRubrique), 3);
    if (debut > "134" && debut < "138" && !TrimSpaces(c.mRubCodes).empty()) {
      CodesBaseGroupe1();
      CodesBaseGroupe2();
      if (c.mTopCodeBase == 1) {
        c.mTopCodeBase = 0;
        c.mBase += c.mBaseComplement;
        c.mBaseComplement = Currency();
        LigneElement();
        c.mTopElementTraite = 1;
      }
    }
    if (c.mRubLibelle.empty()) c.mTopElementTraite = 1;
    if (!(CleEgale(c.mNoRubrique, 120) && c.mSousCode == 5)) BaseParSousCode();
    LigneElement();
  }
}

void PasseCharges::CodesBaseGroupe1() {
  Calc& c = c_;
  const auto& cumul = c.mCumul;
  c.mTopCodeBase = 0;
  auto code = [&c](const char* texte, Currency base) {
    if (!Contient(c.mRubCodes, texte)) return;
    c.mBase = base;
    c.mTopCodeBase = 1;
  };
  // In this order: the last code present wins.
  code("+SI", cumul[11]);
  code("+RE", cumul[20] + cumul[21]);
  code("+SB", cumul[10]);
  code("+SP", cumul[10] - c.mMontantDeduitSP);
  code("+SS", cumul[15] + cumul[16]);
  code("+MO", c.mMontantSaisi);
  if (CelluleTotal9(c.mRubZO)) c.mBase += c.mTotauxTravail[9];
}

void PasseCharges::CodesBaseGroupe2() {
  Calc& c = c_;
  const auto& cumul = c.mCumul;
  // One row per code of the second base: the cells it adds (sign +1) or takes off (-1); a code
  // with a sign field counts only when its cell is not 0, and records its sign there.
  struct Code {
    const char* texte;
    std::array<int16_t, 3> cellules;  // 0 ends the list
    int16_t signe;
    int16_t EtatCharges::*champSigne;
  };
  static const Code kCodes[] = {
      {"+IR", {18, 0, 0}, 1, nullptr},
      {"+MA", {17, 0, 0}, 1, &EtatCharges::mSigneMA},
      {"+NB", {82, 0, 0}, 1, &EtatCharges::mSigneNBI},
      {"+SF", {19, 0, 0}, 1, nullptr},
      {"-IR", {18, 0, 0}, -1, nullptr},
      {"-MA", {17, 0, 0}, -1, &EtatCharges::mSigneMA},
      {"-NB", {82, 0, 0}, -1, &EtatCharges::mSigneNBI},
      {"-SF", {19, 0, 0}, -1, nullptr},
      {"+GR", {100, 0, 0}, 1, nullptr},
      {"-GR", {100, 0, 0}, -1, nullptr},
      {"+HS", {33, 34, 35}, 1, nullptr},
      {"-HS", {33, 34, 35}, -1, nullptr},
      {"+HC", {130, 0, 0}, 1, nullptr},
      {"-HC", {130, 0, 0}, -1, nullptr},
  };
  EtatCharges& etat = c;
  c.mBaseComplement = Currency();
  for (const Code& k : kCodes) {
    if (!Contient(c.mRubCodes, k.texte)) continue;
    Currency valeur;
    for (int16_t cellule : k.cellules) {
      if (cellule != 0) valeur += cumul[cellule];
    }
    if (k.champSigne != nullptr) {
      if (valeur == Currency()) continue;
      etat.*k.champSigne = k.signe;
    }
    c.mBaseComplement += k.signe > 0 ? valeur : -valeur;
  }
  if (Contient(c.mRubCodes, "-PR")) c.mBaseComplement -= c.mTotauxTravail[9];
  // With both an NBI and an absence code, the NBI of the cell gives way to the pass's own NBI.
  if (c.mSigneNBI != 0 && c.mSigneMA != 0) {
    const Currency signe = Entier(c.mSigneNBI);
    c.mBaseComplement = c.mBaseComplement - signe * cumul[82] + signe * c.mNBIRetenue;
  }
}

void PasseCharges::BaseParSousCode() {
  Calc& c = c_;
  auto& cumul = c.mCumul;
  switch (c.mSousCode) {
    case 0:
      c.mBase = c.mMontantSaisi;
      if (CleEgale(c.mNoRubrique, 120)) cumul[20] = c.mMontantSaisi;
      if (CleCommencePar(c.mNoRubrique, "125")) cumul[21] = c.mMontantSaisi;
      break;
    case 1:
      c.mBase = cumul[12] + cumul[13];
      break;
    case 2:
      c.mBase = cumul[15] + cumul[16];
      break;
    case 3:
      c.mBase = cumul[20] + cumul[21];
      break;
    case 4:
      c.mBase = cumul[22];
      break;
    case 5:
    case 18:
      c.mBase = Currency();
      break;
    case 6:
      c.mBase = cumul[20] + cumul[21] + cumul[22];
      break;
    case 7:
      c.mBase = cumul[10];
      break;
    case 8:
      c.mBase = cumul[15] + cumul[16] - cumul[90];
      // An entered -1 asks for the base with its sign changed.
      if (c.mMontantSaisi == Entier(-1)) {
        c.mMontantSaisi = Currency();
        c.mBase = -c.mBase;
      }
      break;
    case 17:
      c.mIndiceCourant = c.mMontantSaisi > Currency() ? c.mMontantSaisi : c.mTabAgent[6];
      c.mBase = c.SalaireIndiciaire(c.mIndiceCourant, c.mIndice100Charges);
      break;
    case 22:
      c.mBase = c.mMontantSaisi;
      break;
    case 35: {
      const Currency part = c.mMontantSaisi == Currency() ? Entier(100) : c.mMontantSaisi;
      const Currency valeur = DiviseEnDouble(part * c.mParRubArrondib, 100);
      c.mBase = valeur < Currency() ? cumul[12] + cumul[13] + valeur : valeur;
      break;
    }
    default:
      break;
  }
  c.mValeurMO = c.mBase;
  if (c.mPosRecherche > 0) {
    // A formula of the item computes the line; the base codes no longer apply.
    c.Methode_R(c.mBase, Currency(), c.mMontantSaisi);
    c.mBaseComplement = Currency();
    c.mSigneMA = c.mSigneNBI = 0;
  }
  if (CelluleTotal9(c.mRubZO) && c.mRubTypeSaisie == "1") c.mBase += c.mTotauxTravail[9];
}

void PasseCharges::LigneElement() {
  Calc& c = c_;
  if (c.mTopElementTraite == 1) return;
  auto& cumul = c.mCumul;
  if (CleEgale(c.mNoRubrique, 1461)) {
    c.mTopRub1461 = 1;
    c.mRubZO = 46;
    c.mRubZP = 67;
    cumul[20] = c.mBase;
    if (c.mRubT4 == Entier(2)) {
      c.mBase -= cumul[82];
      cumul[20] = c.mBase;
    }
  }
  c.mTaux = c.mRubTOUV.ToDouble();
  if (c.mTaux == 0) c.mTaux = c.mRubTPAT.ToDouble();
  if (c.mBaseComplement != Currency()) {
    c.mBase += c.mBaseComplement;
    c.mBaseComplement = Currency();
  }
  // The second base already holds the NBI substitution of an element with both an NBI and an
  // absence code: applying it again here would take the NBI out of the base twice.
  c.mMontantSaisi = c.ArrondiSelonMasque(c.mMontantSaisi);
  if (CleEgale(c.mNoRubrique, 400) || CleEgale(c.mNoRubrique, 401)) c.mRubTPAT = Currency();
  if (c.mRubT3 + c.mRubT4 > Currency() && ElementHeuresSup(c.mNoRubrique)) {
    c.mBase = c.mHSJourMt1;
    c.mRubTPAT = Entier(100) * c.mRubT4;
    c.mRubTOUV = Entier(100) * c.mRubT3;
    elementHeuresSup_ = true;
  }
  const Currency v1 = c.mRubTOUV;
  const Currency v2 = c.mRubTPAT;
  if (c.mMontant == Currency() && v1 == Entier(1)) {
    // A first value of exactly 1 makes the element an amount.
    c.mMontant = c.mBase;
    c.mBase = Currency();
    c.mTaux = 0;
  } else {
    // An amount a formula of the item left stands.
    if (c.mMontant == Currency()) c.mMontant = ArrondiCur((c.mBase * v1).ToDouble() / 100, 2);
    c.mMontantPat = ArrondiCur((c.mBase * v2).ToDouble() / 100, 2);
    c.mTauxPat = v2;
    if (c.mMontantPat != Currency()) c.mBasePat = c.mBase;
    if (c.mMontant == Currency()) c.mBase = Currency();
  }
  PlancherPlafond();
  SuiteLigneElement();
}

void PasseCharges::PlancherPlafond() {
  Calc& c = c_;
  if (!Contient(c.mRubMETHODE + c.mRubMETHODE2, "PLF")) return;
  if (c.mRubBASEREF.empty()) {
    c.mRubBASEREF = std::to_string(c.mRubRUBLIE);
    c.mRubRUBLIE = 0;
  }
  // The bounds are values 1 to 4 of the reference item; a reference of 0 loads nothing and leaves
  // the element's own values.
  const Currency reference = StrToCur(c.mRubBASEREF);
  c.LireRUBTab(Variant(reference));
  const Currency v1 = c.mRubTOUV, v2 = c.mRubTPAT, v3 = c.mRubT3, v4 = c.mRubT4;
  auto borneOuvriere = [&c](Currency borne) {
    c.mMontant = borne;
    c.mBase = Currency();
    c.mTaux = 0;
  };
  if (v1 > Currency() && c.mMontant < v1) borneOuvriere(v1);
  if (v2 > Currency() && c.mMontant > v2) borneOuvriere(v2);
  if (c.mMontantPat > Currency()) {
    auto bornePatronale = [&c](Currency borne) {
      c.mMontantPat = borne;
      c.mBasePat = c.mTauxPat = Currency();
    };
    if (v3 > Currency() && c.mMontantPat < v3) bornePatronale(v3);
    if (v4 > Currency() && c.mMontantPat > v4) bornePatronale(v4);
  }
  c.LireRUBTab(c.mNoRubrique);
}

}  // namespace remuvax
