// New-base conversion: the coded form of an employee's standing pay (the TABLE2 option digits and
// the numeric columns T(1) to T(26)) turned into explicit standing elements, returned to the host
// as a text of records and entered into the employee's standing-element table.
#include <array>
#include <span>
#include <string>

#include "driver/calc.h"
#include "kernel/outils_lignes.h"
#include "runtime/cle_rubrique.h"
#include "runtime/error_path.h"
#include "runtime/text.h"
#include "runtime/texte_delimite.h"
#include "runtime/utils_number.h"
#include "runtime/variant.h"
#include "runtime/vb_error.h"

namespace remuvax {

using lignes::D;
using lignes::Entier;

namespace {

// How a TABLE2 row gives the element's amount.
enum class Montant {
  kFixe,     // the row's amount
  kValeur,   // the digit's value
  kSuite,    // the row's amount for the first value, one more for each value after it
  kValeur1,  // the item's first value (the item is read)
  kValeur2,  // the item's second value (the item is read)
};

// One row of the TABLE2 conversion: values `de` to `a` of a digit give one record. With `suite`
// the item follows the value (item for `de`, one more for each value after it).
struct ChiffreTable2 {
  int16_t chiffre;
  int16_t de;
  int16_t a;
  int32_t rubrique;
  bool suite;
  Montant montant;
  int32_t fixe;
  int16_t nature;
  const char* methode;
  bool lue;  // the item is read before the record, whatever gives its amount
};

using M = Montant;

// The digits in the order they are converted. Digit 1 (the bracket contributions), digit 22's
// value 1 (the monthly hours) and digit 13's value 3 (a method chosen by the item) are converted by
// code; every other record comes from the rows below.
constexpr std::array<int16_t, 24> kOrdreChiffres = {1,  26, 7, 19, 10, 24, 11, 21, 22, 17, 12, 13,
                                                    20, 14, 9, 6,  3,  4,  5,  16, 25, 8,  23, 18};

// clang-format off
constexpr ChiffreTable2 kChiffresTable2[] = {
    // digit, values, item, item follows the value, amount, kind, method, read
    {26, 1, 1, 600, false, M::kFixe, 0, 1, "0", false},
    {26, 2, 2, 600, false, M::kFixe, 2, 1, "Z", false},
    {7, 1, 3, 3, false, M::kValeur, 0, 1, "Z", false},
    {7, 19, 19, 1016, false, M::kFixe, 0, 1, "Z", false},
    {7, 20, 20, 1019, false, M::kFixe, 0, 1, "Z", false},
    {19, 1, 6, 17, false, M::kValeur, 0, 1, "Z", false},
    {19, 8, 8, 17, false, M::kValeur, 0, 1, "Z", false},
    {19, 7, 7, 16, false, M::kFixe, 1, 1, "Z", false},
    {19, 9, 9, 16, false, M::kFixe, 0, 1, "Z", false},
    {10, 1, 2, 13, false, M::kFixe, 0, 1, "Z", false},
    {10, 3, 9, 1400, false, M::kValeur, 0, 1, "Z", false},
    {24, 2, 2, 147, false, M::kFixe, 0, 3, "3", false},
    {24, 3, 3, 147, false, M::kFixe, 0, 3, "7", false},
    {24, 4, 4, 17, false, M::kFixe, 9, 3, "Z", false},
    {11, 1, 1, 52, false, M::kValeur1, 0, 1, "1", true},
    {11, 2, 3, 68, false, M::kValeur1, 0, 1, "1", true},
    {11, 2, 3, 71, false, M::kValeur1, 0, 1, "1", true},
    {11, 4, 5, 52, false, M::kValeur1, 0, 1, "1", true},
    {11, 4, 5, 62, false, M::kValeur1, 0, 1, "1", true},
    {11, 6, 6, 68, false, M::kValeur1, 0, 1, "1", true},
    {21, 2, 4, 23, false, M::kValeur2, 0, 1, "Z", true},
    {22, 2, 3, 195, false, M::kValeur, 0, 1, "Z", false},
    {17, 2, 2, 6702, false, M::kFixe, 0, 1, "A", false},
    {17, 3, 7, 6703, true, M::kFixe, 0, 2, "A", false},
    {17, 9, 9, 6709, false, M::kFixe, 0, 2, "A", false},
    {17, 8, 8, 6708, false, M::kFixe, 1, 2, "A", false},
    {12, 1, 1, 152, false, M::kValeur1, 0, 4, "0", true},
    {12, 2, 2, 55, false, M::kValeur1, 0, 2, "0", true},
    {12, 3, 3, 46, false, M::kFixe, 0, 2, "D", true},
    {12, 4, 4, 46, false, M::kValeur1, 0, 2, "0", true},
    {12, 5, 5, 64, false, M::kValeur1, 0, 2, "0", true},
    {12, 6, 6, 157, false, M::kValeur1, 0, 4, "0", true},
    {12, 7, 7, 69, false, M::kFixe, 0, 2, "A", true},
    {12, 8, 8, 55, false, M::kValeur2, 0, 2, "1", true},
    {12, 9, 9, 156, false, M::kValeur1, 0, 2, "0", true},
    {12, 17, 17, 47, false, M::kValeur1, 0, 2, "1", true},
    {13, 1, 1, 66, false, M::kValeur1, 0, 2, "0", true},
    {13, 2, 2, 66, false, M::kValeur2, 0, 2, "0", true},
    {13, 5, 5, 58, false, M::kValeur1, 0, 2, "0", true},
    {13, 6, 6, 58, false, M::kValeur2, 0, 2, "0", true},
    {13, 4, 4, 152, false, M::kFixe, 100, 4, "3", false},
    {13, 7, 7, 162, false, M::kFixe, 100, 4, "3", false},
    {20, 1, 1, 155, false, M::kFixe, 100, 4, "3", false},
    {20, 2, 2, 155, false, M::kFixe, 100, 4, "4", false},
    {14, 1, 2, 60, false, M::kFixe, 0, 2, "1", false},
    {14, 17, 18, 60, false, M::kFixe, 0, 2, "1", false},
    {14, 3, 4, 62, false, M::kFixe, 0, 2, "1", false},
    {14, 21, 21, 62, false, M::kFixe, 0, 2, "1", false},
    {14, 23, 23, 62, false, M::kFixe, 0, 2, "1", false},
    {14, 5, 6, 61, false, M::kFixe, 0, 2, "1", false},
    {14, 19, 20, 61, false, M::kFixe, 0, 2, "1", false},
    {14, 7, 8, 63, false, M::kFixe, 0, 2, "1", false},
    {14, 24, 25, 63, false, M::kFixe, 0, 2, "1", false},
    {9, 1, 1, 79, false, M::kFixe, 0, 1, "Z", false},
    {9, 3, 3, 1247, false, M::kFixe, 1, 1, "Z", false},
    {9, 4, 4, 1247, false, M::kFixe, 2, 1, "Z", false},
    {9, 9, 9, 79, false, M::kFixe, 2, 1, "Z", false},
    {6, 1, 1, 193, false, M::kFixe, 1, 4, "Z", false},
    {6, 2, 2, 1890, false, M::kFixe, 0, 4, "Z", false},
    {6, 3, 3, 1897, false, M::kFixe, 0, 4, "Z", false},
    {6, 4, 4, 1898, false, M::kFixe, 0, 4, "Z", false},
    {3, 1, 1, 100, false, M::kFixe, 0, 3, "Z", false},
    {3, 2, 3, 102, false, M::kValeur, 0, 3, "Z", false},
    {3, 4, 4, 100, false, M::kFixe, 1, 3, "Z", false},
    {3, 5, 5, 107, false, M::kFixe, 0, 3, "Z", false},
    {3, 6, 6, 100, false, M::kFixe, 2, 3, "Z", false},
    {3, 7, 8, 102, false, M::kSuite, 4, 3, "Z", false},
    {3, 17, 17, 102, false, M::kFixe, 6, 3, "Z", false},
    {3, 18, 18, 100, false, M::kFixe, 3, 3, "Z", false},
    {3, 19, 19, 102, false, M::kFixe, 7, 3, "Z", false},
    {3, 20, 23, 104, false, M::kSuite, 1, 3, "Z", false},
    {3, 35, 35, 290, false, M::kFixe, 0, 3, "Z", false},
    {4, 1, 1, 101, false, M::kFixe, 0, 3, "Z", false},
    {4, 2, 2, 115, false, M::kFixe, 1, 3, "Z", false},
    {4, 3, 4, 114, false, M::kSuite, 1, 3, "Z", false},
    {4, 5, 9, 101, false, M::kSuite, 1, 3, "Z", false},
    {4, 21, 21, 101, false, M::kFixe, 6, 3, "Z", false},
    {5, 1, 1, 103, false, M::kFixe, 0, 3, "Z", false},
    {5, 2, 2, 103, false, M::kFixe, 2, 3, "Z", false},
    {5, 3, 3, 121, false, M::kFixe, 0, 3, "Z", false},
    {5, 4, 4, 124, false, M::kFixe, 1, 3, "Z", false},
    {5, 5, 5, 120, false, M::kFixe, 0, 3, "Z", false},
    {5, 6, 6, 121, false, M::kFixe, 1, 3, "Z", false},
    {5, 7, 7, 40, false, M::kFixe, 0, 3, "Z", false},
    {5, 8, 8, 40, false, M::kFixe, 1, 3, "Z", false},
    {5, 9, 9, 133, false, M::kFixe, 1, 3, "Z", false},
    {5, 17, 17, 120, false, M::kFixe, 1, 3, "Z", false},
    {5, 18, 18, 120, false, M::kFixe, 2, 3, "Z", false},
    {16, 1, 4, 134, false, M::kSuite, 0, 3, "Z", false},
    {16, 5, 6, 143, false, M::kSuite, 0, 3, "Z", false},
    {16, 7, 8, 134, false, M::kSuite, 4, 3, "Z", false},
    {16, 17, 17, 1431, false, M::kFixe, 1, 3, "Z", false},
    {16, 18, 19, 143, false, M::kSuite, 2, 3, "Z", false},
    {25, 1, 4, 400, false, M::kSuite, 0, 3, "Z", false},
    {25, 5, 5, 401, false, M::kFixe, 0, 3, "Z", false},
    {25, 6, 6, 400, false, M::kFixe, 6, 3, "Z", false},
    {25, 7, 7, 401, false, M::kFixe, 1, 3, "Z", false},
    {25, 8, 8, 400, false, M::kFixe, 7, 3, "Z", false},
    {25, 9, 9, 400, false, M::kFixe, 4, 3, "Z", false},
    {25, 17, 17, 400, false, M::kFixe, 5, 3, "Z", false},
    {25, 18, 18, 400, false, M::kFixe, 8, 3, "Z", false},
    {8, 1, 1, 200, false, M::kFixe, 0, 3, "Z", false},
    {8, 2, 2, 200, false, M::kFixe, 1, 3, "Z", false},
    {8, 3, 3, 201, false, M::kFixe, 0, 3, "Z", false},
    {8, 4, 8, 200, false, M::kSuite, 2, 3, "Z", false},
    {8, 17, 19, 200, false, M::kSuite, 7, 3, "Z", false},
    {8, 20, 20, 2015, false, M::kFixe, 1, 3, "Z", false},
    {23, 1, 1, 146, false, M::kFixe, 1, 3, "Z", false},
    {23, 2, 9, 1252, true, M::kFixe, 0, 3, "Z", false},
    {18, 1, 1, 5, false, M::kFixe, 1, 3, "Z", false},
    {18, 2, 2, 5, false, M::kFixe, 2, 3, "Z", false},
};
// clang-format on

// Columns converted to one record with the column's value as amount and nothing else to do.
struct ColonneSimple {
  int16_t k;
  const char* rubrique;
  int16_t nature;
  const char* methode;
};
constexpr ColonneSimple kColonnesSimples[] = {
    {3, "10", 1, "0"},    {4, "1", 1, "0"},   {11, "151", 4, "0"}, {16, "1024", 3, "Z"},
    {17, "1024", 3, "Z"}, {18, "34", 2, "Z"}, {21, "186", 4, "0"}, {26, "195", 1, "Z"},
};

// The amount of a TABLE2 row for the digit's value v; valeur1 and valeur2 are the values of the
// item just read.
Currency MontantChiffre(const ChiffreTable2& r, int16_t v, Currency valeur1, Currency valeur2) {
  switch (r.montant) {
    case Montant::kFixe:
      return Entier(r.fixe);
    case Montant::kValeur:
      return Entier(v);
    case Montant::kSuite:
      return Entier(r.fixe + v - r.de);
    case Montant::kValeur1:
      return valeur1;
    case Montant::kValeur2:
      return valeur2;
  }
  return {};
}

// The whole number nearest to value x 1000 (4.801 gives 4801), as the text of an item key.
std::string RubriqueMillieme(Currency valeur) {
  return Num(static_cast<int64_t>(Arrondi(valeur * Entier(1000), 0)));
}

}  // namespace

std::string Calc::getNouvelleBase() const { return ""; }

std::string Calc::NouvelleBase() {
  mNouvelleBase.clear();
  // The conversion works on the employee's own tables; when it fails they get back what they held,
  // so that the next computation on this employee is not made on a half-converted situation.
  const auto elemRub = mElemRub;
  const auto elemMontant = mElemMontant;
  const auto elemCode = mElemCode;
  const auto tabAgent = mTabAgent;
  const auto codesTable2 = mCodesTable2;
  const bool converti = TrapVbError("NouvelleBase", [&] {
    for (int16_t k = 1; k <= 26; ++k) {
      if (mTabAgent[k] != Currency()) CalculNouvelleBaseRub(k, mTabAgent[k]);
    }
    ConvertitChiffresTable2();
  });
  if (!converti) {
    mElemRub = elemRub;
    mElemMontant = elemMontant;
    mElemCode = elemCode;
    mTabAgent = tabAgent;
    mCodesTable2 = codesTable2;
    mNouvelleBase.clear();
    return "";
  }
  // A later computation on the same loaded employee no longer applies the digits.
  RazTabInt(std::span<int16_t>(mCodesTable2.begin(), mCodesTable2.end()));
  return mNouvelleBase;
}

void Calc::AjouteNouvelleBase(int16_t source, int16_t nature, const std::string& rubrique,
                              Currency montant, const std::string& methode) {
  int16_t x = 0;
  if (!rubrique.empty()) {
    int k = 1;
    while (k <= kDernierElement && !EmplacementLibre(mElemRub[k])) ++k;
    if (k > kDernierElement) {
      throw VbError(kErrSubscript, "Plus de " + std::to_string(kDernierElement) +
                                       " éléments permanents (rubrique " + rubrique + ")");
    }
    x = CInt(EstNumerique(methode) ? Val(methode) : CharCode(methode) - 48);
    mElemMontant[k] = montant;
    mElemRub[k] = Variant(Val(rubrique));
    mElemCode[k] = CInt(x < 10 ? nature * 10 + x : nature * 100 + x);
  }
  // The record opens with the record character; its fields are separated by the field character.
  const std::string champs[] = {Num(source), Num(nature), rubrique, Variant(montant).ToText(),
                                methode,     Num(x)};
  mNouvelleBase += kSeparateurEnregistrement;
  for (size_t i = 0; i < std::size(champs); ++i) {
    if (i > 0) mNouvelleBase += kSeparateurChamp;
    AjouteChamp(mNouvelleBase, champs[i]);
  }
}

// Columns 5 and 19: an amount of the form 4.8xx (5.3xx) names the item 48xx (53xx) that prices it
// at its own rate; any other amount goes to item 48 (53) as it is.
void Calc::NouvelleBaseRubTaux(int16_t k, Currency valeur, int32_t rubrique, Currency bas,
                               Currency haut) {
  const auto source = static_cast<int16_t>(300 + k);
  if (!(valeur > bas && valeur < haut)) {
    AjouteNouvelleBase(source, 1, Num(rubrique), valeur, "0");
    return;
  }
  const std::string cle = RubriqueMillieme(valeur);
  LireRUBTab(Variant(cle));
  if (mRubTPAT == Currency()) {
    mBase = Currency();
    mTaux = 0;
    mRubTPAT = Entier(1);
  } else if (mRubTPAT > Entier(1)) {
    mTaux = D(mRubTPAT);
    mRubTPAT = DiviseEnDouble(mRubTPAT, 100);
  } else {
    mTaux = D(mRubTPAT * Entier(100));
  }
  if (mRubMETHODE < "6" && mRubTypeSaisie < "6") mBase = mRubTOUV;
  AjouteNouvelleBase(source, 1, cle, ArrondiCur(mBase * mRubTPAT, 2), "0");
}

void Calc::CalculNouvelleBaseRub(int16_t k, Currency valeur) {
  const auto source = static_cast<int16_t>(300 + k);
  for (const ColonneSimple& c : kColonnesSimples) {
    if (c.k != k) continue;
    AjouteNouvelleBase(source, c.nature, c.rubrique, valeur, c.methode);
    mTabAgent[k] = Currency();
    return;
  }
  // Columns 9 and 12: an amount strictly between `bas` and `haut` names the item of its
  // thousandths (8.805 names 8805), entered at that item's first value.
  auto rubriqueNommee = [&](const char* bas, const char* haut) {
    if (!(valeur > Currency::Parse(bas).value() && valeur < Currency::Parse(haut).value())) {
      return false;
    }
    const std::string cle = RubriqueMillieme(valeur);
    LireRUBTab(Variant(cle));
    AjouteNouvelleBase(source, 1, cle, mRubTOUV, "0");
    return true;
  };
  // Columns 1, 24 and 25: the bracket item, followed by the variant digit T(22) when it has one.
  auto tranche = [&](const std::string& rubrique) {
    const Currency t22 = mTabAgent[22];
    const bool variante = t22 > Currency() && t22 < Entier(10);
    AjouteNouvelleBase(source, 3, variante ? rubrique + Variant(t22).ToText() : rubrique, valeur,
                       "Z");
  };
  switch (k) {
    case 1:
      tranche("135");
      break;
    case 24:
      tranche("137");
      break;
    case 25:
      tranche("136");
      break;
    case 5:
      NouvelleBaseRubTaux(k, valeur, 48, Currency::Parse("4.8").value(),
                          Currency::Parse("4.9").value());
      break;
    case 19:
      NouvelleBaseRubTaux(k, valeur, 53, Currency::Parse("5.3").value(),
                          Currency::Parse("5.4").value());
      break;
    case 7:
      // Only with option digit 6 at 7, which the element replaces.
      if (mCodesTable2[7] != 7) return;
      AjouteNouvelleBase(source, 1, "40", valeur, "Z");
      mCodesTable2[7] = 0;
      break;
    case 8:
      // A fraction of children (the share of the supplement) becomes item 17; the count stays.
      if (valeur == TronqueCur(valeur)) return;
      AjouteNouvelleBase(305, 1, "17", valeur, "Z");
      mTabAgent[8] = TronqueCur(valeur);
      return;
    case 9:
      if (!rubriqueNommee("8.8", "8.9")) AjouteNouvelleBase(source, 1, "88", valeur, "0");
      break;
    case 12:
      if (!rubriqueNommee("5.1", "5.2")) {
        LireRUBTab(Variant(int32_t{51}));
        Currency montant = valeur;
        if (mRubTOUV > Currency()) {
          mBase = valeur;
          mTaux = D(mRubTOUV);
          montant = ArrondiCur(valeur / mRubTOUV, 2);
        }
        AjouteNouvelleBase(source, 1, "51", montant, "0");
      }
      break;
    case 13:
      AjouteNouvelleBase(source, 1, "1246", mTabAgent[13] + mTabAgent[14], "Z");
      break;
    case 14:
      break;
    case 15:
      if (!(mTabAgent[20] > Currency())) return;
      AjouteNouvelleBase(source, 4, "185", valeur, "Z");
      break;
    default:
      return;
  }
  mTabAgent[k] = Currency();
}

void Calc::ConvertitChiffresTable2() {
  for (const int16_t chiffre : kOrdreChiffres) {
    const int16_t v = mCodesTable2[chiffre + 1];
    ChiffreParticulierNouvelleBase(chiffre, v);
    for (const ChiffreTable2& r : kChiffresTable2) {
      if (r.chiffre != chiffre || v < r.de || v > r.a) continue;
      const std::string cle = Num(r.suite ? r.rubrique + (v - r.de) : r.rubrique);
      if (r.lue) LireRUBTab(Variant(cle));
      AjouteNouvelleBase(static_cast<int16_t>(chiffre + 1), r.nature, cle,
                         MontantChiffre(r, v, mRubTOUV, mRubTPAT), r.methode);
    }
  }
}

void Calc::ChiffreParticulierNouvelleBase(int16_t chiffre, int16_t v) {
  const auto source = static_cast<int16_t>(chiffre + 1);
  if (chiffre == 1 && v >= 2) {
    // The four bracket contributions of the code, each only when the catalogue gives it a rate.
    for (const int32_t ecart : {240, 250, 230, 235}) {
      const std::string cle = Num(v + ecart);
      LireRUBTab(Variant(cle));
      if (mRubTOUV + mRubTPAT > Currency()) AjouteNouvelleBase(source, 3, cle, Currency(), "7");
    }
  }
  if (chiffre == 22 && v == 1) {
    // The monthly hours: the working time and the weekly hours as two elements, then the working
    // time as a share of the weekly hours and the weekly hours made monthly.
    AjouteNouvelleBase(source, 1, "1954", mTabAgent[23], "0");
    AjouteNouvelleBase(source, 1, "1954", mTabAgent[2], "Z");
    mTabAgent[23] = CCur(Variant(mTabAgent[23] / mTabAgent[2]));
    mTabAgent[2] = DiviseEnDouble(mTabAgent[2] * Entier(52), 12);
  }
  if (chiffre == 13 && v == 3) {
    LireRUBTab(Variant(int32_t{39}));
    AjouteNouvelleBase(source, 2, "39", mRubTOUV, mRubTPAT != Currency() ? "B" : "1");
  }
}

}  // namespace remuvax
