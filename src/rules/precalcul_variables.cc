// Pre-calculation of the entered variables: before the upper pass prices anything, the entries of
// the items that describe the month rather than pay a line of their own (absence days, an index
// change, the days paid at another index, back pay, family-supplement and residence amounts,
// overtime back pay, the days and hours of a companion line) become the working values the later
// steps read, and leave the entered-variable table. The entries of the other items stay in the
// table for the later steps. The routing is one table of rows, tried in order, the first match
// winning; an item no row names falls to the last row.
#include <array>
#include <memory>
#include <string>
#include <utility>

#include "driver/calc.h"
#include "employee/agent.h"
#include "kernel/outils_lignes.h"
#include "reference/rappel.h"
#include "runtime/cle_rubrique.h"
#include "runtime/text.h"
#include "runtime/utils_number.h"
#include "runtime/vb_error.h"

namespace remuvax {

using lignes::Entier;

namespace {

// The day-slot kinds of CalcSousRub110.
constexpr int16_t kJoursIndicePrecedent = 1;  // days at the previous index (slot 5)
constexpr int16_t kJoursMoisPrecedent = 2;    // days at the previous month's salary (slot 6)
constexpr int16_t kJoursIndiceExplicite = 3;  // days at an explicit index (slot 7)
constexpr int16_t kJoursAutre = 0;            // any other item: kept as a sub-item value

// An entered value above this is a value of index 100, not an index.
constexpr int64_t kSeuilValeurIndice100 = 4000;
// The "no amount entered" marker of the index-salary line and of the family and residence amounts.
constexpr int64_t kSansMontant10 = -9999;
constexpr int64_t kSansMontant = -1000;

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

}  // namespace

// The routing rows and their effects; a friend of Calc, so that each row reads as the fields it
// sets.
class PrecalculVariables {
 public:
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
    c.mDtDebutRegul = c.mVarDebut[s.i];
    c.mDtFinRegul = c.mVarFin[s.i];
  }
  static void RendCourante(Calc& c, const Variant& rubrique) {
    c.mNoRubrique = rubrique;
    c.LireRUBTab(c.mNoRubrique);
  }
  static IndiceSaisi RegleIndice(Calc& c, const Saisie& s, Currency valeurParDefaut);

  static void Absence(Calc& c, Saisie& s, int32_t rubrique);
  static void Rub2(Calc& c, Saisie& s) { Absence(c, s, 2); }
  static void Rub3690(Calc& c, Saisie& s) { Absence(c, s, 3690); }
  static void Rub10(Calc& c, Saisie& s) {
    c.mRub110Mt1 = s.montant == Currency() ? Entier(kSansMontant10) : s.montant;
  }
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
  static void HeuresSup(Calc& c, const Saisie& s, int32_t rubrique, bool tauxPatronal);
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

// In the order the rows are tried.
const PrecalculVariables::Ligne PrecalculVariables::kLignes[] = {
    {{2}, nullptr, &Rub2},
    {{10}, nullptr, &Rub10},
    {{3690}, nullptr, &Rub3690},
    {{3613}, nullptr, &Rub3613},
    {{4}, nullptr, &Rub4},
    {{5}, nullptr, &Rub5},
    {{6}, nullptr, &Rub6},
    {{7}, nullptr, &Rub7},
    {{8}, nullptr, &Rub8},
    {{9}, nullptr, &Rub9},
    {{9008}, nullptr, &Rub9008},
    {{9009}, nullptr, &Rub9009},
    {{11, 1108}, nullptr, &Rub11},
    {{12, 1201, 1202, 1203, 1204}, nullptr, &Rub12},
    {{1205}, nullptr, &Rub1205},
    {{12059}, nullptr, &Rub12059},
    {{15, 1501, 1502, 1503, 1504, 1505}, nullptr, &Rub15},
    {{1609}, nullptr, &Rub1609},
    {{16}, nullptr, &Rub16},
    {{1709}, nullptr, &Rub1709},
    {{1708}, nullptr, &Rub1708},
    {{19}, nullptr, &Rub19},
    {{1024}, nullptr, &Rub1024},
    {{1109}, nullptr, &Rub1109},
    {{}, "1109R", &Rub1109R},
    {{11091}, nullptr, &Rub11091},
    {{11092}, nullptr, &Rub11092},
    {{1246}, nullptr, &Rub1246},
    {{1959}, nullptr, &Rub1959},
    {{1208}, nullptr, &Rub1208},
    {{3099}, nullptr, &Rub3099},
    {{3627}, nullptr, &Rub3627},
    {{3617}, nullptr, &Rub3617},
    {{3619}, nullptr, &Rub3619},
    {{154}, nullptr, &Rub154},
};

bool PrecalculVariables::Correspond(const Ligne& ligne, const Variant& rubrique) {
  if (ligne.texte != nullptr) return TexteCle(rubrique) == ligne.texte;
  for (int32_t n : ligne.rubriques) {
    if (n == 0) break;
    if (CleEgale(rubrique, n)) return true;
  }
  return false;
}

void PrecalculVariables::Route(Calc& c, int i) {
  Saisie s{i, c.mVarRub[i], c.mVarLibelle[i], c.mVarBase[i], c.mVarTaux[i], c.mVarMontant[i]};
  for (const Ligne& ligne : kLignes) {
    if (Correspond(ligne, s.rubrique)) {
      ligne.effet(c, s);
      return;
    }
  }
  Autre(c, s);
}

// Index entries without amount: the base is the index at the default value of index 100, unless
// one of the two figures is itself a value of index 100. An entry without rate also raises the
// employee's NBI points by its base.
IndiceSaisi PrecalculVariables::RegleIndice(Calc& c, const Saisie& s, Currency valeurParDefaut) {
  IndiceSaisi r{s.base, valeurParDefaut};
  const Currency seuil = Entier(kSeuilValeurIndice100);
  if (s.taux > seuil) r.valeur = s.taux;
  if (s.base > seuil) {
    r.valeur = s.base;
    r.indice = s.taux;
  }
  if (s.taux == Currency()) {
    if (!c.mAgent) throw VbError(kErrObjectNotSet);
    c.mAgent->mNBI += s.base;
  }
  return r;
}

// The month's absence or index change, entered on item 2 (or 3690, whose absence the lower pass
// also sees).
void PrecalculVariables::Absence(Calc& c, Saisie& s, int32_t rubrique) {
  c.mVarRub[s.i] = Variant(int32_t{0});
  RendCourante(c, Variant(rubrique));
  c.mModeRub110 = rubrique == 2 ? 1 : 2;
  Periode(c, s);
  c.mRub110Texte1 = s.libelle;
  if (c.mRubTypeSaisie == "1") {
    c.mAbsence = s.base;
    if (c.mRubT4 == Entier(1)) {
      c.mRub110Num1 = 1;
      c.mRub110Texte9 = s.libelle;
      c.mRubAbsence110 = Variant(rubrique);
    }
  } else if (c.mRubTypeSaisie == "2" && rubrique == 2) {
    if (s.taux != Currency()) {
      // Index points of the change and its days.
      c.mRub110Mt3 = s.base;
      c.mRub110Mt4 = s.taux;
    } else if (c.mStatut >= 5) {
      c.mNbJoursLigne2 = s.base;
      c.mJoursICCSG1 = s.base;
    } else {
      c.mAbsence = s.base;
    }
  } else if (c.mRubTypeSaisie == "4") {
    c.mRub110Mt5 = s.montant;
  }
}

// A second working-time share: the weekly hours at last month's part-time rate (cell 93).
void PrecalculVariables::Rub3613(Calc& c, Saisie& s) {
  const Currency p = c.CumulMoisPrec(93);
  c.mRub110Mt6 = DiviseEnDouble(c.mHeuresHebdo * p, 100);
  c.mRub110Mt7 = s.base;
  c.mRub110Mt8 = p;
}

// A second index: a rate up to 100 is a percentage of the month, above it an index.
void PrecalculVariables::Rub7(Calc& c, Saisie& s) {
  c.mRub110Mt9 = s.base;
  c.mRub110Mt10 = s.taux;
  if (s.taux <= Entier(100)) {
    c.mRub110Mt8 = s.taux;
    c.mRub110Mt10 = Currency();
    c.mRub110Mt7 = s.base;
    c.mRub110Mt9 = Currency();
  }
}

void PrecalculVariables::Rub8(Calc& c, Saisie& s) {
  c.mPrecRub1 = Variant(int32_t{8});
  c.mPrecVal1 = s.montant;
  c.mReduction60 = s.base;
  c.mPrecLib1 = s.libelle;
}

// NBI back pay: the amount entered, else the index salary of the entered index.
void PrecalculVariables::Rub9(Calc& c, Saisie& s) {
  Periode(c, s);
  if (s.montant != Currency()) {
    c.mRub110Mt17 = s.montant;
  } else {
    const IndiceSaisi r = RegleIndice(c, s, c.mValeurIndice100);
    c.mRub110Mt17 = c.SalaireIndiciaire(r.indice, r.valeur);
    c.mRub110Mt31 = r.indice;
    c.mValeurPoint = c.mValeurIndice100;
  }
  c.mRub110Texte2 = s.libelle;
}

// One back-pay record per entry, priced at the previous value of index 100 by default.
void PrecalculVariables::Rub9008(Calc& c, Saisie& s) {
  auto r = std::make_shared<clsRappel>();
  r->Rappel_Per_Debut = c.mVarDebut[s.i];
  r->Rappel_Per_Fin = c.mVarFin[s.i];
  if (s.montant != Currency()) {
    r->Montant_Ouv = s.montant;
  } else {
    const IndiceSaisi x = RegleIndice(c, s, c.mParRub6c);
    c.mIndiceCourant = x.indice;
    c.mValeurPoint = x.valeur;
    r->Montant_Ouv = c.SalaireIndiciaire(c.mIndiceCourant, c.mValeurPoint);
    r->Base_Ouv = c.mIndiceCourant;
    c.mValeurPoint = c.mValeurIndice100;
  }
  r->libelle = s.libelle;
  c.mObjetTravail.push_back(std::move(r));
}

// NBI regularisation.
void PrecalculVariables::Rub9009(Calc& c, Saisie& s) {
  Periode(c, s);
  if (s.montant != Currency()) {
    c.mRub110Mt18 = s.montant;
  } else {
    const IndiceSaisi x = RegleIndice(c, s, c.mValeurIndice100);
    c.mIndiceCourant = x.indice;
    c.mValeurPoint = x.valeur;
    c.mRub110Mt18 = c.SalaireIndiciaire(c.mIndiceCourant, c.mValeurPoint);
    c.mIndiceRub110 = c.mIndiceCourant;
    c.mValeurPoint = c.mValeurIndice100;
  }
  c.mRub110Texte3 = s.libelle;
}

void PrecalculVariables::Rub11(Calc& c, Saisie& s) {
  c.mRubPrec = CleEgale(s.rubrique, 11) ? Variant(int32_t{11}) : Variant(int32_t{1108});
  c.mPrecVal2 = s.montant;
  c.mUnitesICCSG = s.base;
  c.mRub110Texte5 = s.libelle;
}

void PrecalculVariables::Rub12(Calc& c, Saisie& s) {
  Currency zero;
  c.CalcSousRub110(kJoursIndicePrecedent, s.rubrique, s.libelle, s.base, zero);
  Periode(c, s);
}

void PrecalculVariables::Rub1205(Calc& c, Saisie& s) {
  Currency zero;
  c.CalcSousRub110(kJoursMoisPrecedent, s.rubrique, s.libelle, s.base, zero);
}

void PrecalculVariables::Rub12059(Calc& c, Saisie& s) {
  c.CalcSousRub110(kJoursIndiceExplicite, s.rubrique, s.libelle, s.base, s.taux);
}

void PrecalculVariables::Rub15(Calc& c, Saisie& s) {
  Currency zero;
  c.CalcSousRub110(kJoursAutre, s.rubrique, s.libelle, s.base, zero);
}

// Residence allowance: an entry of type "1" gives the absence base, any other adds its amount;
// nothing left (-1000) clears the allowance's own amount.
void PrecalculVariables::Residence(Calc& c, const Saisie& s) {
  if (c.mRubTypeSaisie == "1") {
    c.mRub110Mt14 = s.base;
    if (s.base == Currency()) c.mRub110Mt11 = Entier(kSansMontant);
  } else {
    c.mRub110Mt11 += s.montant;
    if (c.mRub110Mt11 == Currency()) c.mRub110Mt11 = Entier(kSansMontant);
  }
}

void PrecalculVariables::Rub1609(Calc& c, Saisie& s) {
  Periode(c, s);
  c.mRub110Texte6 = s.libelle;
  c.mNoRubAuxiliaire = 1609;
  if (s.montant != Currency()) c.mRubTypeSaisie = "4";
  Residence(c, s);
}

void PrecalculVariables::Rub16(Calc& c, Saisie& s) {
  Periode(c, s);
  c.mRub110Texte6 = s.libelle;
  Residence(c, s);
}

// Family supplement entered as an amount (-1000: none).
void PrecalculVariables::Rub1709(Calc& c, Saisie& s) {
  Periode(c, s);
  c.mNoRubCalc110 = 1709;
  c.mRub110Texte8 = s.libelle;
  c.mMtSFT1 = s.montant == Currency() ? Entier(kSansMontant) : s.montant;
  if (c.mStatut == 5) c.mRub110Mt2 = c.mMtSFT1;
}

// Family-supplement back pay: its base and rate, both needed.
void PrecalculVariables::Rub1708(Calc& c, Saisie& s) {
  Periode(c, s);
  c.mNoRubCalc110 = 1708;
  c.mRub110Texte8 = s.libelle;
  if (s.taux > Currency() && s.base > Currency()) {
    c.mRub110Mt12 = s.base;
    c.mArgRappelSFT = s.taux;
  }
}

void PrecalculVariables::Rub19(Calc& c, Saisie& s) {
  Periode(c, s);
  c.mNoRubCalc110 = 19;
  c.mRub110Texte8 = s.libelle;
  c.mMtSFT1 = s.montant;
}

// Overtime of items 1109 and 11091: the hours are the smaller of base and rate; the rate is the
// amount entered, else the item's own (TOUV, or TPAT for the employer's item).
void PrecalculVariables::HeuresSup(Calc& c, const Saisie& s, int32_t rubrique, bool tauxPatronal) {
  c.mRub110Mt22 = s.base;
  c.mRub110Mt21 = s.taux;
  if (s.taux > Currency() && s.taux < s.base) std::swap(c.mRub110Mt22, c.mRub110Mt21);
  if (s.montant > Currency()) {
    c.mRub110Mt23 = s.montant;
  } else {
    c.LireRUBTab(Variant(rubrique));
    c.mRub110Mt23 = tauxPatronal ? c.mRubTPAT : c.mRubTOUV;
  }
}

void PrecalculVariables::Rub1109(Calc& c, Saisie& s) {
  HeuresSup(c, s, 1109, false);
  c.mRub110Texte10 = s.libelle;
}

void PrecalculVariables::Rub11091(Calc& c, Saisie& s) {
  HeuresSup(c, s, 11091, true);
  c.mRub110Texte11 = s.libelle;
}

// Overtime back pay over a period: hours and amount entered, else those the stored monthly totals
// of the period hold.
void PrecalculVariables::Rub1109R(Calc& c, Saisie& s) {
  c.mRub110Mt25 = s.base;
  c.mRub110Mt24 = s.taux;
  c.mDtDebut1109R = c.mVarDebut[s.i];
  c.mDtFin1109R = c.mVarFin[s.i];
  if (c.mDtDebut1109R > 0 && c.mDtFin1109R > 0) {
    if (c.mRub110Mt25 == Currency()) {
      c.mRub110Mt25 = c.getSommeCumul439(c.mDtDebut1109R, c.mDtFin1109R);
    }
    if (c.mRub110Mt24 == Currency()) {
      c.mRub110Mt24 = c.getSommeCumul433(c.mDtDebut1109R, c.mDtFin1109R);
    }
  }
  if (s.montant > Currency()) c.mRub110Mt26 = s.montant;
  c.mRub110Texte12 = s.libelle;
}

// Tax credit: an amount, or a number of hours at the hourly minimum wage.
void PrecalculVariables::Rub3099(Calc& c, Saisie& s) {
  c.mTop3099 = 1;
  if (c.mRubTypeSaisie == "4") {
    c.mRub110Mt16 = s.montant;
  } else if (c.mRubTypeSaisie == "1") {
    c.mRub110Mt16 = s.base * c.mCoefOption;
  }
}

// A month written as a recovery: the days of presence are the base.
void PrecalculVariables::Rub3627(Calc& c, Saisie& s) {
  Periode(c, s);
  c.mAbsence = Entier(-30) - s.base;
  c.mTopHaut = 1;
}

void PrecalculVariables::Rub3617(Calc& c, Saisie& s) {
  Periode(c, s);
  c.mAbsence = s.base;
  c.mRub110Texte7 = s.libelle;
}

// The days ("/30") or hours ("/151.67") of item 3619's companion line, which the line writer adds
// after the line that leaves its reference amount. With any other method the entry stays.
void PrecalculVariables::Rub3619(Calc& c, Saisie& s) {
  RendCourante(c, s.rubrique);
  if (c.mRubMETHODE == "/30") {
    c.mNbJoursLigne = s.base;
    c.mRubMETHODE.clear();
  } else if (c.mRubMETHODE == "/151.67") {
    c.mNbHeuresLigne = s.base;
    c.mRubMETHODE.clear();
  } else {
    c.mRub4853Num1 = 1;
  }
}

// Item 154 with a third value: its base for the lower pass and the exempt amount at the hourly
// minimum wage. Without one the entry stays.
void PrecalculVariables::Rub154(Calc& c, Saisie& s) {
  RendCourante(c, s.rubrique);
  c.mRub4853Num1 = 1;
  if (c.mRubT3 > Currency()) {
    c.mRub110Mt28 = s.base;
    c.mRub4853Num1 = 0;
    c.mRub110Mt15 = ArrondiCur(s.base * c.mRubT3 * c.mCoefOption, 2);
  }
}

// Any other item stays in the table, except a four-character "110x" item, which takes a free
// previous-index quantity slot (3, else 4). An item "34xx" linked to a housing item gives the rooms
// supplement; an item based on 11092 adds its base to 11092's.
void PrecalculVariables::Autre(Calc& c, Saisie& s) {
  c.mRub4853Num1 = 1;
  if (CleCommencePar(s.rubrique, "34")) {
    RendCourante(c, s.rubrique);
    const Variant liee(int32_t{c.mRubRUBLIE});
    if (CleCommencePar(liee, "88")) {
      RendCourante(c, liee);
      c.mRub110Mt29 = c.mRubTOUV;
      c.mRub110Mt30 = s.base;
    }
  }
  if (CleCommencePar(s.rubrique, "110") && CharLength(TexteCle(s.rubrique)) == 4) {
    if (EstSansRubrique(c.mPrecRub3)) {
      c.mPrecRub3 = s.rubrique;
      c.mPrecLib3 = s.libelle;
      c.mPrecVal3 = s.montant;
      c.mPrecQte3 = s.base;
    } else {
      c.mPrecRub4 = s.rubrique;
      c.mPrecLib4 = s.libelle;
      c.mPrecVal4 = s.montant;
      c.mPrecQte4 = s.base;
    }
    c.mRub4853Num1 = 0;
  }
  if (c.mRubBASEREF == "11092" && TexteCle(s.rubrique) != "0") c.mRub110Mt27 += s.base;
}

int16_t Calc::CalcSousRub110(int16_t mode, Variant& rubrique, std::string& libelle,
                             Currency& montant, Currency& montant2) {
  switch (mode) {
    case kJoursIndicePrecedent:
      mPrecRub5 = rubrique;
      mPrecLib5 = libelle;
      mJoursICCSG1 = montant;
      LireRUBTab(rubrique);
      // An item whose third value is 1 counts its days as the month's absence.
      if (mRubT3 == Entier(1)) mAbsence = mJoursICCSG1;
      break;
    case kJoursMoisPrecedent:
      mPrecRub6 = rubrique;
      mPrecLib6 = libelle;
      mJoursICCSG2 = montant;
      LireRUBTab(rubrique);
      break;
    case kJoursIndiceExplicite:
      mPrecRub7 = rubrique;
      mPrecLib7 = libelle;
      mPrecJours7 = montant;
      mPrecIndice7 = montant2;
      LireRUBTab(rubrique);
      break;
    default:
      LireRUBTab(rubrique);
      mSousRubLibelle = libelle;
      mSousRubMontant = montant;
      mSousRubMethode = mRubMETHODE;
      if (mRubT3 == Entier(1)) mAbsence2 = montant;
      break;
  }
  return 0;
}

int16_t Calc::CalcRub110() {
  mNomProcedure = "CalcRub110";
  // A rerun of the payslip routes the same entries again: the NBI points they raise start again
  // from the points as loaded.
  if (mAgent) {
    if (mNBIAvantSaisies) {
      mAgent->mNBI = *mNBIAvantSaisies;
    } else {
      mNBIAvantSaisies = mAgent->mNBI;
    }
  }
  for (int i = 1; i <= kDerniereVariable; ++i) {
    // An empty entry matches no item and adds nothing.
    if (EstSansRubrique(mVarRub[i])) continue;
    const Variant rubrique = mVarRub[i];
    LireRUBTab(rubrique);
    PrecalculVariables::Route(*this, i);
    const std::optional<double> n = NombreCle(rubrique);
    if (n && *n > 8019 && *n < 8029 && mStatut > 1) mTopRub110 = 1;
    // A routed entry leaves the table, so that no later pass takes it again.
    if (mRub4853Num1 != 1) mVarRub[i] = Variant(int32_t{0});
    mRub4853Num1 = 0;
  }
  GroupeLigne();
  return 0;
}

void Calc::DecodeCodeNum(Currency& resultat) {
  resultat = Currency();
  for (int i = 1; i <= kDernierElement; ++i) {
    const int16_t code = mElemCode[i];
    if (IsExceptionTaux(code).ToCurrency() != Currency()) continue;
    const std::string texte = std::to_string(code);
    mPassageRub = static_cast<int16_t>(Val(texte.substr(0, 1)));
    if (texte[0] != '1') continue;
    mSousCode = static_cast<int16_t>(Val(texte.substr(1)));
    mElemCode[i] = static_cast<int16_t>(mSousCode < 10 ? 20 + mSousCode : 200 + mSousCode);
  }
}

}  // namespace remuvax
