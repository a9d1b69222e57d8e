// Pre-calculation of the entered variables: before the upper pass prices anything, the entries of
// the items that describe the month rather than pay a line of their own (absence days, an index
// change, the days paid at another index, back pay, family-supplement and residence amounts,
// overtime back pay, the days and hours of a companion line) become the working values the later
// steps read, and leave the entered-variable table. The entries of the other items stay in the
// table for the later steps. The routing is one table of rows, tried in order, the first match
// winning; an item no row names falls to the last row.
#include "rules/precalcul_variables.h"

#include <optional>
#include <string>
#include <utility>

#include "kernel/nom_procedure.h"
#include "runtime/cle_rubrique.h"
#include "runtime/text.h"
#include "runtime/utils_number.h"

namespace remuvax {

using lignes::Entier;

namespace {

// The "no amount entered" marker of the index-salary line and of the family and residence amounts.
constexpr int64_t kSansMontant10 = -9999;
constexpr int64_t kSansMontant = -1000;

}  // namespace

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
  Saisie s{i, c.mVar[i].rub, c.mVar[i].libelle, c.mVar[i].base, c.mVar[i].taux, c.mVar[i].montant};
  for (const Ligne& ligne : kLignes) {
    if (Correspond(ligne, s.rubrique)) {
      ligne.effet(c, s);
      return;
    }
  }
  Autre(c, s);
}

// The month's absence or index change, entered on item 2 (or 3690, whose absence the lower pass
// also sees).
void PrecalculVariables::Absence(Calc& c, Saisie& s, int32_t rubrique) {
  c.mVar[s.i].rub = Variant(int32_t{0});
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

void PrecalculVariables::Rub10(Calc& c, Saisie& s) {
  c.mRub110Mt1 = s.montant == Currency() ? Entier(kSansMontant10) : s.montant;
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
// amount entered, else the item's own (TOUV, or TPAT for the employer's item), read with the entry.
void PrecalculVariables::HeuresSup(Calc& c, const Saisie& s, bool tauxPatronal) {
  c.mRub110Mt22 = s.base;
  c.mRub110Mt21 = s.taux;
  if (s.taux > Currency() && s.taux < s.base) std::swap(c.mRub110Mt22, c.mRub110Mt21);
  if (s.montant > Currency()) {
    c.mRub110Mt23 = s.montant;
  } else {
    c.mRub110Mt23 = tauxPatronal ? c.mRubTPAT : c.mRubTOUV;
  }
}

void PrecalculVariables::Rub1109(Calc& c, Saisie& s) {
  HeuresSup(c, s, false);
  c.mRub110Texte10 = s.libelle;
}

void PrecalculVariables::Rub11091(Calc& c, Saisie& s) {
  HeuresSup(c, s, true);
  c.mRub110Texte11 = s.libelle;
}

// Overtime back pay over a period: hours and amount entered, else those the stored monthly totals
// of the period hold.
void PrecalculVariables::Rub1109R(Calc& c, Saisie& s) {
  c.mRub110Mt25 = s.base;
  c.mRub110Mt24 = s.taux;
  c.mDtDebut1109R = c.mVar[s.i].debut;
  c.mDtFin1109R = c.mVar[s.i].fin;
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
// previous-index quantity slot (3, else 4, replacing what slot 4 held). An item "34xx" linked to a
// housing item gives the rooms supplement; an item based on 11092 adds its base to 11092's.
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
      // Only two quantity slots: an entry already in slot 4 gives way to this one, and is said to
      // be left unpaid rather than dropped silently.
      if (!EstSansRubrique(c.mPrecRub4)) {
        c.SignaleSaisieNonValorisee(c.mPrecRub4, c.mPrecQte4, c.mPrecVal4);
      }
      c.mPrecRub4 = s.rubrique;
      c.mPrecLib4 = s.libelle;
      c.mPrecVal4 = s.montant;
      c.mPrecQte4 = s.base;
    }
    c.mRub4853Num1 = 0;
  }
  if (c.mRubBASEREF == "11092" && TexteCle(s.rubrique) != "0") c.mRub110Mt27 += s.base;
}

int16_t Calc::CalcRub110() {
  const NomProcedure nomProcedure(mNomProcedure, "CalcRub110");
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
    if (EstSansRubrique(mVar[i].rub)) continue;
    const Variant rubrique = mVar[i].rub;
    LireRUBTab(rubrique);
    PrecalculVariables::Route(*this, i);
    const std::optional<double> n = NombreCle(rubrique);
    if (n && *n > 8019 && *n < 8029 && mStatut > 1) mTopRub110 = 1;
    // A routed entry leaves the table, so that no later pass takes it again.
    if (mRub4853Num1 != 1) mVar[i].rub = Variant(int32_t{0});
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
