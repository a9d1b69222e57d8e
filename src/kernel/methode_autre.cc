// The entered methods of the standing elements other than method 42: method 24 makes the element an
// entered variable, then one table of rows stores the entered value in a field the passes read,
// sets a digit of the contribution profile, or splits item 2905 around its ceiling. A value its row
// does not take leaves the element in its slot, to be paid as any other standing element.
#include <cmath>
#include <optional>
#include <string>

#include "driver/calc.h"
#include "kernel/lignes_decision.h"
#include "kernel/nom_procedure.h"
#include "runtime/cle_rubrique.h"
#include "runtime/text.h"
#include "runtime/utils_number.h"
#include "runtime/variant.h"
#include "runtime/vb_error.h"

namespace remuvax {

// mTopElementPris starts at 1. A row that calls NonPris, or the absence of any matching row, puts
// it back to 0.
void Calc::MethodeAutre(int16_t slot) {
  const NomProcedure nomProcedure(mNomProcedure, "MethodeAutre");
  mTopElementPris = 1;

  // Holds the entered value, the method (mSousCode) and the element's slot, and is passed to every
  // row.
  struct Saisie {
    Currency e;
    int16_t methode;
    int16_t slot;
  };
  using Ligne = LigneDecision<Saisie>;
  // None of these lambdas captures anything, so each table row's lambda converts to the plain
  // function pointer that LigneDecision::effet holds. C and A return references so that rows can
  // assign fields.
  static auto C = [](Calc& c, int k) -> int16_t& { return c.mCodesTable2[k]; };
  static auto A = [](Calc& c, int k) -> Currency& { return c.mTabAgent[k]; };
  static auto NonPris = [](Calc& c) { c.mTopElementPris = 0; };
  static auto Zero = [](Currency e) { return e == Currency(); };
  static auto Vaut = [](Currency e, int64_t n) { return e == Currency::FromInt(n); };
  static auto Rub9000 = [](Calc& c, Saisie& s) { c.PriseRub9000(s.e); };
  // Value 2 of the element's own item (the family member), as the base of item 114.
  static auto Valeur2Origine = [](Calc& c, const Variant& rubrique) {
    c.LireRUBTab(rubrique);
    // LireRUBTab is given the member's own item, so mRubTPAT is that item's value 2.
    c.mValRub114 = c.mRubTPAT;
  };
  // A zero entry becomes 999.
  static auto SaisieOu999 = [](Calc& c, Saisie& s) {
    c.mValRub114 = Zero(s.e) ? Currency::FromInt(999) : s.e;
  };

  // No two ranges overlap, so the order of the rows never changes which effect runs.
  static const Ligne lignes[] = {
      {1, 1,
       [](Calc& c, Saisie& s) {
         // A zero or negative entry for item 1 leaves the element untaken.
         if (s.e > Currency()) {
           A(c, 4) = s.e;
         } else {
           NonPris(c);
         }
       }},
      {6, 6,
       [](Calc& c, Saisie& s) {
         c.mValeurPointRef = s.e;
         c.mValeurIndice100 = s.e;
         c.mValeurPoint = s.e;
       }},
      {10, 10,
       [](Calc& c, Saisie& s) {
         // Only method 5 treats the entry as the index: it sets field 6 and makes mValRub10b equal
         // to the index plus field 37. Any other method stores the entry in field 3.
         if (s.methode != 5) {
           A(c, 3) = s.e;
           return;
         }
         A(c, 6) = s.e;
         c.mIndiceAgent = s.e;
         c.mValRub10b = A(c, 6) + A(c, 37);
         if (c.mAgent) c.mAgent->mINDM = A(c, 6);
         c.mTopRub10 = 1;
       }},
      {16, 16,
       [](Calc& c, Saisie& s) {
         if (Zero(s.e)) c.mTauxResidence = Currency();
       }},
      {23, 23,
       [](Calc& c, Saisie& s) {
         // Only entries above 100 are taken.
         if (s.e > Currency::FromInt(100)) {
           c.mParRub17b = s.e;
           C(c, 22) = 0;
         } else {
           NonPris(c);
         }
       }},
      {79, 79,
       [](Calc& c, Saisie& s) {
         if (!Zero(s.e)) {
           // Code 10 becomes 9 for a non-zero entry and 1 for a zero entry; the element stays
           // taken in both cases.
           C(c, 10) = 9;
           c.mValRub79 = s.e;
         } else {
           C(c, 10) = 1;
         }
       }},
      {1109, 1109,
       [](Calc& c, Saisie& s) {
         if (Zero(s.e)) c.mTopRub1109 = 1;
       }},
      {1127, 1127,
       [](Calc& c, Saisie& s) {
         // Only method 0 acts, and every other method still leaves the element taken.
         if (s.methode != 0) return;
         if (!Zero(s.e)) {
           c.mValRub1127 = s.e;
         } else {
           c.mTopRub1127 = 1;
         }
       }},
      {1128, 1128,
       [](Calc& c, Saisie& s) {
         if (s.methode != 0) return;
         if (!Zero(s.e)) {
           c.mValRub1128 = s.e;
         } else {
           c.mTopRub1128 = 1;
         }
       }},
      {113, 113,
       [](Calc& c, Saisie& s) {
         // A zero entry is stored as 1.
         if (s.methode == 0) c.mValRub113 = Zero(s.e) ? Currency::FromInt(1) : s.e;
       }},
      {115, 115,
       [](Calc& c, Saisie& s) {
         // Member 1158 is never taken. A positive method reads value 2 of the member; methods 1
         // and 35 set the type, methods 22 and 7 leave the element untaken, and a positive entry
         // overrides the value that was read.
         if (CleEgale(c.mNoRubOrigine, 1158)) return NonPris(c);
         if (s.methode > 0) {
           Valeur2Origine(c, c.mNoRubOrigine);
           if (s.methode == 1) c.mTypeRub114 = 1;
           if (s.methode == 35) c.mTypeRub114 = 2;
           if (s.methode == 22 || s.methode == 7) NonPris(c);
           if (s.e > Currency()) c.mValRub114 = s.e;
         } else {
           SaisieOu999(c, s);
         }
       }},
      {114, 114,
       [](Calc& c, Saisie& s) {
         if (s.methode == 0) return SaisieOu999(c, s);
         Valeur2Origine(c, c.mNoRubOrigine);
         if (s.methode == 1) c.mTypeRub114 = 1;
       }},
      {119, 119,
       [](Calc& c, Saisie& s) {
         // Item 119 reads its own value 2, not that of a member.
         if (s.methode > 0) return Valeur2Origine(c, Variant(int32_t{119}));
         SaisieOu999(c, s);
       }},
      {1210, 1210, [](Calc& c, Saisie& s) { c.mValRub1210 = s.e; }},
      {1209, 1209,
       [](Calc& c, Saisie& s) {
         // A zero entry for item 1209 leaves the element untaken.
         if (Zero(s.e)) return NonPris(c);
         c.mValRub1209 = s.e;
       }},
      {125, 125,
       [](Calc& c, Saisie& s) {
         // Items 125, 130, 1890 and 600 are taken only with a zero entry.
         if (!Zero(s.e)) return NonPris(c);
         C(c, 6) = 1;
       }},
      {13, 13,
       [](Calc& c, Saisie& s) {
         C(c, 11) = 1;
         c.mValRub1401 = s.e;
       }},
      {130, 130,
       [](Calc& c, Saisie& s) {
         if (!Zero(s.e)) return NonPris(c);
         c.mParam1 = "N";
       }},
      {1400, 1406,
       [](Calc& c, Saisie& s) {
         // Code 11 is the item minus 1397: item 1400 gives 3 and item 1406 gives 9. Item 13 sets
         // the code to 1.
         C(c, 11) = static_cast<int16_t>(NombreCle(c.mNoRubrique).value_or(0) - 1400 + 3);
         c.mValRub1401 = s.e;
       }},
      {1461, 1461,
       [](Calc& c, Saisie&) {
         // Item 1461 only raises its flag and is never taken.
         c.mTopRub1461 = 1;
         NonPris(c);
       }},
      {120, 120,
       [](Calc& c, Saisie& s) {
         // The entry is stored only for method 18, and the element is left untaken in every case.
         if (s.methode == 18) c.mValRub120 = s.e;
         NonPris(c);
       }},
      {1024, 1024, [](Calc& c, Saisie& s) { A(c, 16) = s.e; }},
      {1890, 1890,
       [](Calc& c, Saisie& s) {
         if (!Zero(s.e)) return NonPris(c);
         C(c, 7) = 2;
       }},
      {1898, 1898,
       [](Calc& c, Saisie& s) {
         c.mTopRub1898 = 1;
         // Method 1 reads the entry as a percentage of the index salary: with a salary of 2000.00
         // and an entry of 10, the value is 200.00.
         if (s.methode != 1) {
           c.mValRub1898 = s.e;
           return;
         }
         const Currency si = c.SalaireIndiciaire(A(c, 6), c.mValeurPoint);
         c.mValRub1898 = Currency::FromDouble(Arrondi(si.ToDouble() * s.e.ToDouble() / 100, 2));
       }},
      {1954, 1954,
       [](Calc& c, Saisie& s) {
         // Only a positive entry with method 0 is taken.
         if (s.e > Currency() && s.methode == 0) {
           A(c, 23) = s.e;
         } else {
           NonPris(c);
         }
       }},
      {1951, 1951, [](Calc& c, Saisie& s) { c.mValRub1951 = s.e; }},
      {1959, 1959, Rub9000},
      {1208, 1208, Rub9000},
      {1246, 1246, [](Calc& c, Saisie& s) { c.PriseRub1246(s.e); }},
      {1247, 1247, [](Calc& c, Saisie& s) { c.mValRub124 = s.e; }},
      {1248, 1248, [](Calc& c, Saisie& s) { c.mValRub124b = s.e; }},
      {1718, 1718, [](Calc& c, Saisie& s) { c.mValRub1718 = CLng(std::floor(s.e.ToDouble())); }},
      {2905, 2905,
       [](Calc& c, Saisie& s) {
         // Makes 2905 the current item and reads its values: value 4 is the ceiling and PREV is
         // the rate.
         c.mNoRubrique = Variant(int32_t{2905});
         c.LireRUBTab(c.mNoRubrique);
         const Currency plafond = c.mRubT4;
         const Currency taux = c.mRubPREV;
         // Worked example: ceiling 1000 and entry 1500 queue 500 as item 2906, set the slot amount
         // to 1000 and set code 4 to 26. A ceiling of 0 keeps the whole entry as 2905.
         if (plafond > Currency() && s.e > plafond) {
           // The excess is queued first: a full table refuses it before anything changes.
           c.AjouteRubTable2("2906", s.e - plafond, std::to_string(s.methode), 0, Variant(""));
           c.mValRub2905 = plafond;
           c.mValRub2906 = s.e - plafond;
           c.mElemMontant[s.slot] = plafond;
           C(c, 4) = 26;
         } else {
           c.mValRub2905 = s.e;
         }
         // Variable 115A receives the smaller of the two shares at the rate. With entry 1500,
         // ceiling 1000 and rate 2, that is min(30, 20) = 20.
         const Currency partSaisie = Currency::FromDouble(s.e.ToDouble() * taux.ToDouble() / 100);
         const Currency partPlafond =
             Currency::FromDouble(plafond.ToDouble() * taux.ToDouble() / 100);
         c.PrepareVariablePeriode("115A", "", MinCur(partSaisie, partPlafond), Currency(),
                                  Currency(), 0, Variant(""));
         // Item 2905 always leaves the element untaken, and its amounts travel through the fields
         // set above.
         NonPris(c);
       }},
      {2906, 2906,
       [](Calc& c, Saisie& s) {
         c.mValRub2906 = s.e;
         NonPris(c);
       }},
      {400, 400,
       [](Calc& c, Saisie& s) {
         // With method 0, an entry of 0 gives code 1 and an entry of 1 gives code 2. Any other
         // entry, or any other method, leaves the element untaken.
         if (s.methode != 0) return NonPris(c);
         if (Vaut(s.e, 0)) {
           C(c, 26) = 1;
         } else if (Vaut(s.e, 1)) {
           C(c, 26) = 2;
         } else {
           NonPris(c);
         }
       }},
      {600, 600,
       [](Calc& c, Saisie& s) {
         if (!Zero(s.e)) return NonPris(c);
         C(c, 27) = 1;
       }},
      {9001, 9007,
       [](Calc& c, Saisie& s) {
         // Code 38 is the item minus 9000 and is set even for a zero entry. A non-zero entry with
         // a method other than 0 clears the code again and leaves the element untaken.
         C(c, 38) = static_cast<int16_t>(NombreCle(c.mNoRubrique).value_or(0) - 9000);
         if (Zero(s.e)) return;
         if (s.methode == 0) {
           A(c, 37) = s.e;
         } else {
           C(c, 38) = 0;
           NonPris(c);
         }
       }},
  };

  // Families 1150-1159 and 1140-1149: the member's own item is kept, the family item is applied.
  const std::optional<double> n = NombreCle(mNoRubrique);
  if (n) {
    const double prefixe = NombreDebutCle(mNoRubrique, 3);
    // Worked example: member 1153 has prefix 115 and is below 1160, so the row for item 115
    // applies and mNoRubOrigine keeps 1153.
    if ((prefixe == 115 && *n < 1160) || (prefixe == 114 && *n < 1150)) {
      mNoRubOrigine = mNoRubrique;
      mNoRubrique = Variant(static_cast<int32_t>(prefixe));
    }
  }

  Saisie s{mValeurSaisie, mSousCode, slot};
  // Method 24 adds an entered variable before the row applies. The count is checked before it is
  // incremented, so a full table refuses the element without changing anything.
  if (mSousCode == 24) {
    // The element also becomes an entered variable; a full table refuses it before anything
    // changes.
    if (mNbVariables >= kDerniereVariable) {
      throw VbError(kErrSubscript, "Plus de " + std::to_string(kDerniereVariable) +
                                       " variables saisies (rubrique " + TexteCle(mNoRubrique) +
                                       ")");
    }
    // Variables are stored from index 1. The base is the entry, or agent field 2 when the entry is
    // zero.
    ++mNbVariables;
    mTopRub114 = 1;
    mVar[mNbVariables] = {};
    mVar[mNbVariables].rub = mNoRubrique;
    mVar[mNbVariables].base = Zero(s.e) ? A(*this, 2) : s.e;
  }

  // When no row matches, the element is left untaken.
  if (!AppliqueLigneDecision<Saisie>(lignes, mNoRubrique, *this, s)) mTopElementPris = 0;
}

}  // namespace remuvax
