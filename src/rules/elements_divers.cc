// The employee's miscellaneous items: amounts and rates coded in the employee's columns and option
// digits become lines, some of them priced on an index salary (RUB4853).
#include <string>

#include "driver/calc.h"
#include "kernel/nom_procedure.h"
#include "kernel/outils_lignes.h"
#include "runtime/utils_number.h"

namespace remuvax {

using lignes::Entier;

namespace {

// Option digit 14: the item and the value (1 to 4) whose rate prices cell 11.
struct LigneTaux {
  int16_t chiffre;
  int32_t rubrique;
  int16_t valeur;
};
constexpr LigneTaux kTauxChiffre14[] = {
    {1, 60, 2},  {2, 60, 1},  {3, 62, 1},  {4, 62, 2},  {5, 61, 1},  {6, 61, 2},
    {7, 63, 1},  {8, 63, 2},  {17, 60, 3}, {18, 60, 4}, {19, 61, 3}, {20, 61, 4},
    {21, 62, 3}, {23, 62, 4}, {24, 63, 3}, {25, 63, 4},
};

}  // namespace

void Calc::RUB4853(Currency& coef, int16_t& mode) {
  const NomProcedure nomProcedure(mNomProcedure, "RUB4853");
  const Currency zero;
  // The rate: value 2 as a percentage in mTaux, as a fraction in TPAT.
  if (mRubTPAT == zero) {
    mBase = zero;
    mTaux = 0;
    mRubTPAT = Entier(1);
  } else if (mRubTPAT > Entier(1)) {
    mTaux = mRubTPAT.ToDouble();
    mRubTPAT = DiviseEnDouble(mRubTPAT, 100);
  } else {
    mTaux = mRubTPAT.ToDouble() * 100;
  }
  if (mRubMETHODE >= "6" || mRubTypeSaisie >= "6") {
    mIndiceCourant = mIndiceAgent > zero ? mIndiceAgent : mRubTOUV;
    if (mRubT3 == Entier(1)) mIndiceCourant = mRubTOUV;
    // Value 4 above 200 is a ceiling index.
    if (mRubT4 > Entier(200) && mIndiceCourant > mRubT4) mIndiceCourant = mRubT4;
    mRub4853Mt1 = SalaireIndiciaire(mIndiceCourant, mValeurIndiceCalc);
    if (mRubTypeSaisie == "7" || mRubTypeSaisie == "8") {
      mRub4853Mt1 += Ind_Residence(mIndiceCourant, mValeurIndice100);
    }
    if (mRubTypeSaisie == "8") {
      Currency sft;
      SupplemenFamilial(mTabAgent[8], mIndiceCourant, mValeurIndice100, sft);
      mRub4853Mt1 += sft;
    }
    mBase = ArrondiCur(mRub4853Mt1, 2);
  } else {
    mBase = mRubTOUV;
  }
  mModeProrata = 2;
  mMontant = ArrondiCur(mBase * mRubTPAT, 2);
  if (mode == 1) {
    mBase = mMontant;
    mRub4853Num1 = 0;
    mTaux = coef.ToDouble();
    mMontant = ArrondiCur(mBase.ToDouble() * mTaux, 2);
  }
}

void Calc::EcranDivers() {
  const NomProcedure nomProcedure(mNomProcedure, "Ecran Divers");
  const Currency zero;
  auto lit = [this](const Variant& rubrique) {
    mNoRubrique = rubrique;
    LireRUBTab(mNoRubrique);
  };
  auto litN = [&lit](int32_t rubrique) { lit(Variant(rubrique)); };
  auto R = [](double x) { return ArrondiCur(x, 2); };
  auto pourcent = [](Currency a, Currency taux) { return a.ToDouble() * taux.ToDouble() / 100; };
  auto salaire = [this](Currency points) { return SalaireIndiciaire(points, mValeurIndiceCalc); };
  // A line of the current item priced at `taux` percent of `base`, part of the prorated pay.
  auto auTaux = [&](Currency base, Currency taux) {
    mBase = base;
    mTaux = taux.ToDouble();
    mMontant = R(pourcent(base, taux));
    mModeProrata = 1;
  };

  // Digit 13.
  const int16_t chiffre13 = mCodesTable2[14];
  if (chiffre13 > 0) {
    switch (chiffre13) {
      case 1:
      case 2:
        litN(66);
        mMontant = chiffre13 == 1 ? mRubTOUV : mRubTPAT;
        break;
      case 3:
        litN(39);
        mIndiceCourant = mRubTPAT != zero ? mRubTPAT : mTabAgent[6];
        auTaux(salaire(mIndiceCourant), mRubTOUV);
        break;
      case 5:
      case 6:
        litN(58);
        mMontant = chiffre13 == 5 ? mRubTOUV : mRubTPAT;
        break;
      default:
        break;
    }
    EcritLigne();
  }

  // T(5) and T(19): an amount of item 48 (53), or 4.8xx (5.3xx) naming an index-based item.
  auto colonneIndiciaire = [&](Currency valeur, double bas, double haut, int32_t rubriqueMontant) {
    if (valeur <= zero) return;
    const double v = valeur.ToDouble();
    if (v > bas && v < haut) {
      litN(static_cast<int32_t>(Arrondi(v * 1000, 0)));
      if (!mRubLibelle.empty()) {
        Currency coef;
        int16_t mode = 0;
        RUB4853(coef, mode);
        EcritLigne();
        return;
      }
    }
    litN(rubriqueMontant);
    mMontant = valeur;
    EcritLigne();
  };
  colonneIndiciaire(mTabAgent[5], 4.8, 4.9, 48);
  colonneIndiciaire(mTabAgent[19], 5.3, 5.4, 53);

  // T(12): 5.1xx names an item paid at its first value; else item 51 (its first value, when
  // positive, divides the amount).
  const Currency t12 = mTabAgent[12];
  if (t12 > zero) {
    const double v = t12.ToDouble();
    if (v > 5.1 && v < 5.2) {
      litN(static_cast<int32_t>(Arrondi(v * 1000, 0)));
      mMontant = mRubTOUV;
    } else {
      litN(51);
      if (mRubTOUV == zero) {
        mMontant = t12;
      } else if (mRubTOUV > zero) {
        mBase = t12;
        mTaux = mRubTOUV.ToDouble();
        mMontant = R(DiviseDouble(t12.ToDouble(), mRubTOUV.ToDouble()));
      }
    }
    EcritLigne();
  }

  // Digit 12, on the index salary with the residence allowance (c) or on the index salary.
  const int16_t chiffre12 = mCodesTable2[13];
  if (chiffre12 > 0) {
    const Currency c = mCumul[11] + mCumul[18];
    switch (chiffre12) {
      case 2:
        litN(55);
        mMontant = mRubTOUV;
        break;
      case 3:
        litN(46);
        mTaux = mRubTOUV.ToDouble();
        mMontant = R(pourcent(c, mRubTOUV));
        mModeProrata = 1;
        EcritLigne();
        litN(58);
        if (mRubTOUV != zero) {
          mMontant = mRubTOUV;
        } else {
          mMontant = R(pourcent(c, mRubTPAT));
          mModeProrata = 1;
        }
        break;
      case 4:
        litN(46);
        mMontant = mRubTOUV;
        break;
      case 5:
        litN(64);
        mMontant = R(pourcent(mTabAgent[23], mRubTOUV));
        break;
      case 7:
        litN(69);
        auTaux(salaire(mRubTOUV), mRubTPAT);
        break;
      case 8:
        litN(55);
        auTaux(mCumul[11], mRubTPAT);
        break;
      case 17:
        litN(47);
        mMontant = R(pourcent(mCumul[11], mRubTOUV));
        mModeProrata = 1;
        break;
      default:
        break;
    }
    EcritLigne();
  }

  // Digit 11, on the index salary (or, without one, the pay written so far). A line given by its
  // base and rate is priced by `fin`; one given with its amount is written as it is.
  const int16_t chiffre11 = mCodesTable2[12];
  if (chiffre11 > 0) {
    mModeProrata = 0;
    const Currency b = mCumul[11] > zero ? mCumul[11] : mTotalMontantOuv;
    auto fin = [&] {
      mMontant = R(mBase.ToDouble() * mTaux / 100);
      if (mMontant == zero) mBase = zero;
      mModeProrata = 1;
      EcritLigne();
    };
    auto baseTaux = [&](int32_t rubrique, Currency base, bool valeur2) {
      litN(rubrique);
      mBase = base;
      mTaux = (valeur2 ? mRubTPAT : mRubTOUV).ToDouble();
    };
    auto avecMontant = [&](int32_t rubrique, Currency base, bool valeur2) {
      baseTaux(rubrique, base, valeur2);
      mMontant = R(mBase.ToDouble() * mTaux / 100);
      EcritLigne();
    };
    switch (chiffre11) {
      case 1:
        baseTaux(52, b, false);
        break;
      case 2:
        avecMontant(68, b, false);
        baseTaux(71, b, false);
        break;
      case 3:
        avecMontant(68, b + mCumul[18], true);
        baseTaux(71, b, true);
        break;
      case 4:
        avecMontant(52, b, false);
        baseTaux(62, b, false);
        break;
      case 5:
        avecMontant(52, b, true);
        baseTaux(62, b, false);
        break;
      case 6:
        baseTaux(68, b + mCumul[18], true);
        break;
      default:
        break;
    }
    fin();
  }

  // Digit 14: one line on cell 11 at the rate its row names.
  const int16_t chiffre14 = mCodesTable2[15];
  if (chiffre14 > 0) {
    double taux = mTaux;
    const LigneTaux* ligne = nullptr;
    for (const LigneTaux& l : kTauxChiffre14) {
      if (l.chiffre == chiffre14) ligne = &l;
    }
    if (ligne) {
      litN(ligne->rubrique);
      const Currency valeurs[] = {mRubTOUV, mRubTPAT, mRubT3, mRubT4};
      taux = valeurs[ligne->valeur - 1].ToDouble();
    } else {
      lit(mNoRubrique);
    }
    mBase = mCumul[11];
    mTaux = taux;
    mMontant = R(mCumul[11].ToDouble() * taux / 100);
    mModeProrata = 1;
    EcritLigne();
  }

  // Digit 17: item 67dd (67 when that one is missing or entered), on index points (value 1) at the
  // rate of value 2.
  const int16_t chiffre17 = mCodesTable2[18];
  if (chiffre17 > 0) {
    mRubLibelle.clear();
    lit(Variant("67" + std::string(chiffre17 < 10 ? "0" : "") + std::to_string(chiffre17)));
    if (mRubTypeSaisie > "0") mRubLibelle.clear();
    if (mRubLibelle.empty()) litN(67);
    auTaux(salaire(mRubTOUV), mRubTPAT);
    EcritLigne();
  }
}

}  // namespace remuvax
