// Method 42: a standing element whose entered value changes a parameter of the employee's situation
// for this payslip (a digit of the contribution profile, an employee column, a value of index 100,
// a flag read by the later passes) instead of being paid. The item is looked up in one table of
// rows; a value that its row does not list leaves the element in its slot.
#include <cmath>
#include <initializer_list>
#include <string>
#include <utility>

#include "driver/calc.h"
#include "kernel/lignes_decision.h"
#include "kernel/nom_procedure.h"
#include "runtime/cle_rubrique.h"
#include "runtime/text.h"
#include "runtime/utils_number.h"
#include "runtime/variant.h"

namespace remuvax {

namespace {

// The element's value is exactly the whole number n.
bool Vaut(Currency e, int64_t n) { return e == Currency::FromInt(n); }

// The position of e in the list of whole numbers, or -1.
int Rang(Currency e, std::initializer_list<int64_t> valeurs) {
  int k = 0;
  for (int64_t v : valeurs) {
    if (Vaut(e, v)) return k;
    ++k;
  }
  return -1;
}

}  // namespace

void Calc::MethodeZ() {
  const NomProcedure nomProcedure(mNomProcedure, "MethodeZ");
  mTopElementPris = 1;

  // What a row works on: the entered value and the suffix the family mapping left.
  struct Saisie {
    Currency e;
    std::string suffixe;
  };
  using Ligne = LigneDecision<Saisie>;
  // C(k): option digit k; A(k): employee column k.
  static auto C = [](Calc& c, int k) -> int16_t& { return c.mCodesTable2[k]; };
  static auto A = [](Calc& c, int k) -> Currency& { return c.mTabAgent[k]; };
  static auto NonPris = [](Calc& c) { c.mTopElementPris = 0; };
  // A value chosen in the list gives its digit of the second list; any other is not taken.
  static auto ParValeur = [](Calc& c, Currency e, int k, std::initializer_list<int64_t> valeurs,
                             std::initializer_list<int16_t> chiffres) {
    const int r = Rang(e, valeurs);
    if (r < 0) {
      c.mTopElementPris = 0;
      return;
    }
    c.mCodesTable2[k] = *(chiffres.begin() + r);
  };
  static auto Suffixe = [](const Saisie& s) { return Val(s.suffixe); };
  // Rows 136 and 137's end: the suffix, and the label and share of item key x 10 + suffix.
  static auto FinRub137 = [](Calc& c, Saisie& s) {
    A(c, 22) = Currency::FromDouble(Suffixe(s));
    const double cle = NombreCle(c.mNoRubrique).value_or(0) * 10 + Suffixe(s);
    c.LireRUBTab(Variant(CLng(cle)));
    if (c.mRubT4 == Currency::FromInt(102)) {
      c.mValRub10 =
          Currency::FromDouble(Arrondi(A(c, 25).ToDouble() * c.mRubTPAT.ToDouble() / 100, 2));
      c.mMethodeZTexte1 = c.mRubLibelle;
    }
  };
  static auto Rub9000 = [](Calc& c, Saisie& s) { c.PriseRub9000(s.e); };
  static auto Rub1246 = [](Calc& c, Saisie& s) { c.PriseRub1246(s.e); };
  // The IRCANTEC working time of items 120 and 125: e replaces T(23), which is kept.
  static auto TempsIrcantec = [](Calc& c, Currency e) {
    c.mValRub125 = A(c, 23);
    A(c, 23) = e;
    C(c, 6) = 18;
    C(c, 9) = 8;
    C(c, 20) = 4;
  };

  static const Ligne lignes[] = {
      {198, 198,
       [](Calc& c, Saisie& s) {
         c.mNoRubrique = Variant("198" + std::to_string(static_cast<int64_t>(
                                             std::floor(s.e.ToDouble()))));
         c.Type_URSSAF(c.mNoRubrique);
       }},
      {1923, 1923,
       [](Calc& c, Saisie& s) {
         if (!Vaut(s.e, 258)) return NonPris(c);
         C(c, 4) = 18;
         C(c, 17) = 4;
         C(c, 9) = 1;
         C(c, 26) = 2;
         C(c, 7) = 1;
         C(c, 24) = 5;
         C(c, 10) = 1;
         C(c, 19) = 9;
       }},
      {1, 1, [](Calc& c, Saisie& s) { A(c, 4) = s.e; }},
      {3, 3,
       [](Calc& c, Saisie& s) {
         const int r = Rang(s.e, {1, 2, 3, 11, 12, 13, 21, 22, 23});
         if (r < 0) return NonPris(c);
         const int64_t dizaine = (r / 3) * 10;
         C(c, 8) = static_cast<int16_t>(s.e.ToDouble() - static_cast<double>(dizaine));
         C(c, 9) = dizaine == 0 ? 1 : 0;
         C(c, 17) = dizaine == 20 ? 0 : 1;
       }},
      {5, 5, [](Calc& c, Saisie& s) { ParValeur(c, s.e, 19, {1, 2}, {1, 2}); }},
      {6, 6,
       [](Calc& c, Saisie& s) {
         c.mValeurIndice100 = s.e;
         c.mValeurPointRef = s.e;
         c.mValeurPoint = s.e;
       }},
      {13, 13, [](Calc& c, Saisie&) { C(c, 11) = c.mStatut == 3 ? 1 : 2; }},
      {16, 16,
       [](Calc& c, Saisie& s) {
         if (Vaut(s.e, 0)) {
           c.mTauxResidence = Currency();
         } else if (Vaut(s.e, 1)) {
           C(c, 20) = 7;
         } else {
           NonPris(c);
         }
       }},
      {17, 17,
       [](Calc& c, Saisie& s) {
         if (Rang(s.e, {1, 2, 3, 4, 5, 6, 8, 16}) >= 0) {
           C(c, 20) = static_cast<int16_t>(s.e.ToDouble());
         } else if (Vaut(s.e, 9)) {
           C(c, 25) = 4;
         } else {
           A(c, 8) = s.e;
         }
       }},
      {23, 23,
       [](Calc& c, Saisie& s) {
         if (s.e > Currency::FromInt(100)) {
           c.mParRub17b = s.e;
           C(c, 22) = 0;
         }
       }},
      {40, 40,
       [](Calc& c, Saisie& s) {
         if (Vaut(s.e, 1)) {
           C(c, 6) = 8;
         } else {
           A(c, 7) = s.e;
           C(c, 6) = 7;
         }
       }},
      {100, 100, [](Calc& c, Saisie& s) { ParValeur(c, s.e, 4, {0, 1, 2, 3}, {1, 4, 6, 18}); }},
      {101, 101,
       [](Calc& c, Saisie& s) {
         ParValeur(c, s.e, 5, {0, 1, 2, 3, 4, 5, 6}, {1, 5, 6, 7, 8, 9, 21});
       }},
      {1016, 1016, [](Calc& c, Saisie& s) { ParValeur(c, s.e, 8, {0}, {19}); }},
      {1019, 1019, [](Calc& c, Saisie& s) { ParValeur(c, s.e, 8, {0}, {20}); }},
      {102, 102,
       [](Calc& c, Saisie& s) {
         const int r = Rang(s.e, {2, 3, 4, 5, 6, 7});
         if (r >= 0) {
           ParValeur(c, s.e, 4, {2, 3, 4, 5, 6, 7}, {2, 3, 7, 8, 17, 19});
         } else {
           c.mMethodeZMt1 = s.e;
           NonPris(c);
         }
       }},
      {1024, 1024, [](Calc& c, Saisie& s) { A(c, 16) = s.e; }},
      {103, 103, [](Calc& c, Saisie& s) { ParValeur(c, s.e, 6, {0, 2}, {1, 2}); }},
      {104, 104,
       [](Calc& c, Saisie& s) {
         if (Rang(s.e, {1, 2, 3, 4, 5, 6, 7, 8}) >= 0) {
           C(c, 4) = static_cast<int16_t>(19 + s.e.ToDouble());
         } else if (!s.suffixe.empty()) {
           c.mRubSuffixe104 = CLng(1040 + Suffixe(s));
           c.mMethodeZMt2 = s.e;
         } else {
           NonPris(c);
         }
       }},
      {106, 106,
       [](Calc& c, Saisie& s) {
         if (s.suffixe.empty()) return NonPris(c);
         c.mRubSuffixe106 = CLng(1060 + Suffixe(s));
         c.mMethodeZMt3 = s.e;
       }},
      {107, 107, [](Calc& c, Saisie&) { C(c, 4) = 5; }},
      {114, 114,
       [](Calc& c, Saisie& s) {
         if (Vaut(s.e, 1)) {
           C(c, 5) = 3;
         } else if (Vaut(s.e, 2)) {
           C(c, 5) = 4;
         } else {
           c.mValRub114 = s.e;
         }
       }},
      {115, 115,
       [](Calc& c, Saisie& s) {
         if (Vaut(s.e, 0)) {
           NonPris(c);
         } else if (Vaut(s.e, 1)) {
           C(c, 5) = 2;
         } else if (Vaut(s.e, 5)) {
           c.mMethodeZNum1 = 1;
         } else if (Vaut(s.e, 6)) {
           c.mMethodeZNum1 = 2;
         } else {
           c.mValRub114 = s.e;
         }
       }},
      {1208, 1208, Rub9000},
      {120, 120,
       [](Calc& c, Saisie& s) {
         if (Vaut(s.e, 0)) {
           C(c, 6) = 5;
         } else if (Vaut(s.e, 1)) {
           C(c, 6) = 17;
         } else if (Vaut(s.e, 2)) {
           c.mValRub125 = A(c, 23);
           C(c, 6) = 18;
           C(c, 9) = 8;
           C(c, 20) = 4;
         } else if (s.e > Currency() && s.e < A(c, 23)) {
           TempsIrcantec(c, s.e);
         } else {
           NonPris(c);
         }
       }},
      {121, 121, [](Calc& c, Saisie& s) { ParValeur(c, s.e, 6, {0, 1}, {3, 6}); }},
      {124, 124, [](Calc& c, Saisie& s) { ParValeur(c, s.e, 6, {1}, {4}); }},
      {1246, 1246, Rub1246},
      {1247, 1247,
       [](Calc& c, Saisie& s) {
         if (Vaut(s.e, 1)) {
           C(c, 10) = 3;
         } else if (Vaut(s.e, 2)) {
           C(c, 10) = 4;
         } else {
           c.mValRub124 = s.e;
         }
       }},
      {1248, 1248,
       [](Calc& c, Saisie& s) {
         c.mValRub124b = s.e == Currency() ? Currency::FromInt(-1) : s.e;
       }},
      {125, 125,
       [](Calc& c, Saisie& s) {
         if (Vaut(s.e, 2)) {
           C(c, 6) = 18;
         } else if (s.e > Currency() && s.e < A(c, 23)) {
           TempsIrcantec(c, s.e);
         }
         if (Vaut(s.e, 0)) C(c, 6) = 1;
       }},
      {1252, 1259,
       [](Calc& c, Saisie& s) {
         if (!Vaut(s.e, 0)) return NonPris(c);
         C(c, 24) = static_cast<int16_t>(NombreCle(c.mNoRubrique).value_or(0) - 1250);
       }},
      {130, 130,
       [](Calc& c, Saisie& s) {
         if (!Vaut(s.e, 0)) return NonPris(c);
         c.mParam1 = "N";
       }},
      {131, 131,
       [](Calc& c, Saisie& s) {
         if (!Vaut(s.e, 0)) return NonPris(c);
         c.mTopRub131 = 1;
       }},
      {133, 133, [](Calc& c, Saisie& s) { ParValeur(c, s.e, 6, {9}, {9}); }},
      {134, 134,
       [](Calc& c, Saisie& s) {
         if (Vaut(s.e, 1)) {
           if (C(c, 17) == 0) {
             C(c, 17) = 2;
           } else {
             c.mTopRub134 = 1;
           }
           return;
         }
         ParValeur(c, s.e, 17, {0, 2, 3, 4, 5}, {1, 3, 4, 7, 8});
       }},
      {135, 135,
       [](Calc& c, Saisie& s) {
         A(c, 1) = s.e;
         A(c, 22) = Currency::FromDouble(Suffixe(s));
       }},
      {136, 136,
       [](Calc& c, Saisie& s) {
         A(c, 25) = s.e;
         FinRub137(c, s);
       }},
      {137, 137,
       [](Calc& c, Saisie& s) {
         A(c, 24) = s.e;
         FinRub137(c, s);
       }},
      {1400, 1400,
       [](Calc& c, Saisie& s) { C(c, 11) = Variant(std::floor(s.e.ToDouble())).ToInteger(); }},
      {143, 143,
       [](Calc& c, Saisie& s) {
         if (Vaut(s.e, 0)) {
           C(c, 17) = 5;
         } else if (Vaut(s.e, 1)) {
           c.mTopRub143 = 1;
         } else if (Rang(s.e, {2, 3, 4, 5, 6, 7, 8}) >= 0) {
           c.mNoRub143x = static_cast<int32_t>(1430 + s.e.ToDouble());
         } else {
           NonPris(c);
         }
       }},
      {1431, 1438,
       [](Calc& c, Saisie&) {
         c.mNoRub143x = static_cast<int32_t>(NombreCle(c.mNoRubrique).value_or(0));
       }},
      {146, 146, [](Calc& c, Saisie& s) { ParValeur(c, s.e, 24, {1}, {1}); }},
      {1461, 1461,
       [](Calc& c, Saisie&) {
         c.mTopRub1461 = 1;
         NonPris(c);
       }},
      {1959, 1959, Rub9000},
      {149, 149, [](Calc& c, Saisie& s) { ParValeur(c, s.e, 7, {0}, {5}); }},
      {1718, 1718,
       [](Calc& c, Saisie& s) { c.mValRub1718 = CLng(std::floor(s.e.ToDouble())); }},
      {185, 185, [](Calc& c, Saisie& s) { A(c, 15) = s.e; }},
      {1890, 1890, [](Calc& c, Saisie& s) { ParValeur(c, s.e, 7, {0}, {2}); }},
      {1896, 1896,
       [](Calc& c, Saisie& s) {
         if (s.e == Currency()) return;
         C(c, 7) = 2;
         c.mValRub1896 = s.e;
       }},
      {1897, 1897, [](Calc& c, Saisie& s) { ParValeur(c, s.e, 7, {0}, {3}); }},
      {1898, 1898, [](Calc& c, Saisie& s) { ParValeur(c, s.e, 7, {0}, {4}); }},
      {193, 193, [](Calc& c, Saisie& s) { ParValeur(c, s.e, 7, {1}, {1}); }},
      {195, 195,
       [](Calc& c, Saisie& s) {
         if (Rang(s.e, {1, 2, 3, 4}) >= 0) {
           C(c, 23) = static_cast<int16_t>(s.e.ToDouble());
         } else {
           A(c, 26) = s.e;
         }
       }},
      {1952, 1952,
       [](Calc& c, Saisie& s) {
         if (Vaut(s.e, 1)) C(c, 23) = 4;
       }},
      {1954, 1954,
       [](Calc& c, Saisie& s) {
         A(c, 2) = s.e;
         C(c, 23) = 1;
       }},
      {200, 200,
       [](Calc& c, Saisie& s) {
         ParValeur(c, s.e, 9, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10},
                   {1, 2, 4, 5, 6, 7, 8, 17, 18, 19, 9});
       }},
      {201, 201, [](Calc& c, Saisie& s) { ParValeur(c, s.e, 9, {0}, {3}); }},
      {2015, 2015, [](Calc& c, Saisie& s) { ParValeur(c, s.e, 9, {0, 1}, {20, 20}); }},
      {290, 290, [](Calc& c, Saisie& s) { ParValeur(c, s.e, 4, {0}, {35}); }},
      {34, 34, [](Calc& c, Saisie& s) { A(c, 18) = s.e; }},
      {400, 400,
       [](Calc& c, Saisie& s) {
         ParValeur(c, s.e, 26, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, {1, 2, 3, 4, 5, 17, 6, 8, 18, 9});
       }},
      {401, 401,
       [](Calc& c, Saisie& s) {
         if (Vaut(s.e, 0)) {
           c.mValRub401 = Currency::FromInt(1);
         } else if (Vaut(s.e, 1)) {
           C(c, 26) = 7;
         } else {
           NonPris(c);
         }
       }},
      {600, 600, [](Calc& c, Saisie& s) { ParValeur(c, s.e, 27, {0, 2}, {1, 2}); }},
      {79, 79, [](Calc& c, Saisie& s) { ParValeur(c, s.e, 10, {0, 2}, {1, 9}); }},
  };

  Saisie s{mValeurSaisie, ""};
  // Families: the item of a family member and its last characters as the suffix.
  struct Famille {
    int32_t prefixe;
    int32_t borne;
    bool superieur;  // the item is above the bound (else below it)
    size_t longueurSuffixe;
    bool origine;  // the member's own item is kept in mNoRubOrigine
  };
  static const Famille familles[] = {
      {135, 1349, true, 1, false}, {136, 1359, true, 1, false}, {137, 1369, true, 1, false},
      {115, 1160, false, 1, true}, {114, 1150, false, 1, true}, {106, 1059, true, 1, false},
      {104, 1039, true, 1, false}, {198, 1980, true, 2, false},
  };
  for (const Famille& f : familles) {
    const std::optional<double> n = NombreCle(mNoRubrique);
    if (!n || NombreDebutCle(mNoRubrique, 3) != f.prefixe) continue;
    if (f.superieur ? !(*n > f.borne) : !(*n < f.borne)) continue;
    s.suffixe = CharRight(TexteCle(mNoRubrique), f.longueurSuffixe);
    if (f.origine) mNoRubOrigine = mNoRubrique;
    mNoRubrique = Variant(f.prefixe);
  }

  if (!AppliqueLigneDecision<Saisie>(lignes, mNoRubrique, *this, s)) mTopElementPris = 0;
}

void Calc::PriseRub9000(Currency e) { mValRub9000 = e == Currency() ? mTabAgent[23] : e; }

void Calc::PriseRub1246(Currency e) {
  mEcartRub1246 = e - CumulAnnee(124);
  mValRub1246 = e;
  mTabAgent[13] = Currency();
  mTabAgent[14] = Currency();
  mNoRubrique = Variant(int32_t{124});
  LireRUBTab(mNoRubrique);
  if (mValRub124 == Currency()) {
    mValRub124 = mRubTOUV;
    mValRub124b = mRubT3;
  }
}

}  // namespace remuvax
