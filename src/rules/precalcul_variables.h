// The routing rows of the pre-calculation of the entered variables (Calc::CalcRub110), shared by
// the files that hold their effects: one static member per row, a friend of Calc.
#ifndef REMUVAX_RULES_PRECALCUL_VARIABLES_H_
#define REMUVAX_RULES_PRECALCUL_VARIABLES_H_

#include <array>
#include <cstdint>
#include <string>

#include "driver/calc.h"
#include "kernel/outils_lignes.h"
#include "runtime/currency.h"
#include "runtime/variant.h"

namespace remuvax {

// The routing rows and their effects; a friend of Calc, so that each row reads as the fields it
// sets.
class PrecalculVariables {
 public:
  // The entry being routed.
  struct Saisie {
    int i = 0;
    Variant rubrique;
    std::string libelle;
    Currency base;
    Currency taux;
    Currency montant;
  };

  // Index and value of index 100 an index entry without amount is priced at.
  struct IndiceSaisi {
    Currency indice;
    Currency valeur;
  };

  // Routes entry i by the first row its item matches.
  static void Route(Calc& c, int i);

 private:
  using Effet = void (*)(Calc&, Saisie&);
  struct Ligne {
    std::array<int32_t, 6> rubriques;  // items compared as numbers, 0 ends the list
    const char* texte;                 // an item compared as text, or nullptr
    Effet effet;
  };
  static const Ligne kLignes[];

  static bool Correspond(const Ligne& ligne, const Variant& rubrique);
  static void Periode(Calc& c, const Saisie& s) {
    c.mDtDebutRegul = c.mVar[s.i].debut;
    c.mDtFinRegul = c.mVar[s.i].fin;
  }
  static void RendCourante(Calc& c, const Variant& rubrique) {
    c.mNoRubrique = rubrique;
    c.LireRUBTab(c.mNoRubrique);
  }
  static IndiceSaisi RegleIndice(Calc& c, const Saisie& s, Currency valeurParDefaut);

  static void Absence(Calc& c, Saisie& s, int32_t rubrique);
  static void Rub2(Calc& c, Saisie& s) { Absence(c, s, 2); }
  static void Rub3690(Calc& c, Saisie& s) { Absence(c, s, 3690); }
  static void Rub10(Calc& c, Saisie& s);
  static void Rub3613(Calc& c, Saisie& s);
  static void Rub4(Calc& c, Saisie& s) { c.mRub110Mt13 = s.montant; }
  static void Rub5(Calc& c, Saisie& s) {
    c.mCodesTable2[19] = 1;
    c.mRub110Mt13 = s.montant;
  }
  static void Rub6(Calc& c, Saisie& s) {
    c.mValeurPointRef = c.mValeurIndice100 = c.mValeurPoint = s.base;
  }
  static void Rub7(Calc& c, Saisie& s);
  static void Rub8(Calc& c, Saisie& s);
  static void Rub9(Calc& c, Saisie& s);
  static void Rub9008(Calc& c, Saisie& s);
  static void Rub9009(Calc& c, Saisie& s);
  static void Rub11(Calc& c, Saisie& s);
  static void Rub12(Calc& c, Saisie& s);
  static void Rub1205(Calc& c, Saisie& s);
  static void Rub12059(Calc& c, Saisie& s);
  static void Rub15(Calc& c, Saisie& s);
  static void Residence(Calc& c, const Saisie& s);
  static void Rub1609(Calc& c, Saisie& s);
  static void Rub16(Calc& c, Saisie& s);
  static void Rub1709(Calc& c, Saisie& s);
  static void Rub1708(Calc& c, Saisie& s);
  static void Rub19(Calc& c, Saisie& s);
  static void Rub1024(Calc& c, Saisie& s) { c.mTabAgent[16] = s.base; }
  static void HeuresSup(Calc& c, const Saisie& s, bool tauxPatronal);
  static void Rub1109(Calc& c, Saisie& s);
  static void Rub1109R(Calc& c, Saisie& s);
  static void Rub11091(Calc& c, Saisie& s);
  static void Rub11092(Calc& c, Saisie& s) {
    c.mRub110Mt27 += s.base;
    c.mRub110Texte13 = s.libelle;
  }
  static void Rub1246(Calc& c, Saisie& s) { c.mValRub1246 = s.base; }
  static void Rub1959(Calc& c, Saisie& s) { c.mValRub9000 = s.base; }
  static void Rub1208(Calc& c, Saisie& s) {
    c.mRub110Mt19 = s.base;
    c.mRub110Mt20 = s.montant;
  }
  static void Rub3099(Calc& c, Saisie& s);
  static void Rub3627(Calc& c, Saisie& s);
  static void Rub3617(Calc& c, Saisie& s);
  static void Rub3619(Calc& c, Saisie& s);
  static void Rub154(Calc& c, Saisie& s);
  static void Autre(Calc& c, Saisie& s);
};

}  // namespace remuvax

#endif  // REMUVAX_RULES_PRECALCUL_VARIABLES_H_
