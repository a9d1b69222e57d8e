// The regularisation steps of the upper pass one by one, on a catalogue held in memory: the lines
// of the days paid at another index, the NBI and base-salary regularisations and the grade lines.
// The employee is at index 366 with the value of index 100 at 5907.34, whose monthly index salary
// is 5907.34 x 366 / 100 = 21620.8644 -> 21620.86 a year, / 12 = 1801.7383 cut to 1801.73. The
// expected amounts are worked out in the comments.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "driver/calc.h"
#include "fixtures/employer.h"
#include "fixtures/fixture.h"
#include "passes/catalogue_memoire.h"
#include "passes/haut/passe_haut.h"
#include "passes/haut/passe_haut_acces.h"
#include "reference/rubriques_col.h"
#include "runtime/cle_rubrique.h"
#include "runtime/db/base_donnees.h"
#include "runtime/engine_context.h"
#include "runtime/log.h"
#include "testing/db_support.h"
#include "testing/test_env.h"

namespace remuvax {

namespace {

using testing::Cur;
using testing::V;

using Ligne = testing::Vue3;

class HautRegulTest : public ::testing::Test, public testing::CatalogueMemoire {
 protected:
  void SetUp() override { Init(); }

  // A fresh employee and catalogue, for the cases of a table.
  void Init() {
    Prepare("hautregul", "haut.log");
    ttypeDefaut_ = "N";
    mMethodePlusMt1 = Currency();
    TitulaireJuin(366);
    mParRub6c = Cur("5907.34");
    Rub("2", "Régularisation");
    Rub("10", "Traitement de base");
    mTabAgent[2] = Cur("151.67");
    mHeuresMensuelles = Cur("151.67");
    mValeurSM = Cur("1801.73");
    mCumul[14] = Cur("151.67");
  }
};

// ---- Pre-calculation: the entries that become the working values of these steps -------------

// Each routed entry fills its fields and leaves the entered-variable table; an item left to the
// later steps stays.
TEST_F(HautRegulTest, PreCalculationRoutesTheEntries) {
  struct Cas {
    const char* nom;
    int rubrique;
    const char* base;
    const char* taux;
    const char* montant;
    bool reste;
    std::function<void()> verifie;
  };
  const Cas cas[] = {
      {"absence", 2, "-3", "0", "0", false,
       [this] {
         EXPECT_EQ(mAbsence, Cur(-3));
         EXPECT_EQ(mModeRub110, 1);
         EXPECT_EQ(mRub110Texte1, "Saisie");
       }},
      {"changement d'indice", 1002, "356", "25", "0", false,
       [this] {
         EXPECT_EQ(mRub110Mt3, Cur(356));
         EXPECT_EQ(mRub110Mt4, Cur(25));
         EXPECT_EQ(mAbsence, Currency());
       }},
      {"montant", 2002, "0", "0", "150", false, [this] { EXPECT_EQ(mRub110Mt5, Cur(150)); }},
      // An absence of item 3690 whose fourth value is 1 is flagged for the lower pass.
      {"absence 3690", 3690, "-2", "0", "0", false,
       [this] {
         EXPECT_EQ(mAbsence, Cur(-2));
         EXPECT_EQ(mModeRub110, 2);
         EXPECT_EQ(mRub110Num1, 1);
         EXPECT_EQ(mRub110Texte9, "Saisie");
         EXPECT_EQ(TexteCle(mRubAbsence110), "3690");
       }},
      {"demi-journées", 8, "4", "0", "250", false,
       [this] {
         EXPECT_EQ(TexteCle(mPrecRub1), "8");
         EXPECT_EQ(mReduction60, Cur(4));
         EXPECT_EQ(mPrecVal1, Cur(250));
         EXPECT_EQ(mPrecLib1, "Saisie");
       }},
      {"1108", 1108, "3", "0", "0", false,
       [this] {
         EXPECT_EQ(TexteCle(mRubPrec), "1108");
         EXPECT_EQ(mUnitesICCSG, Cur(3));
         EXPECT_EQ(mRub110Texte5, "Saisie");
       }},
      // Item 1201's third value is 1: its days are the month's absence.
      {"1201", 1201, "5", "0", "0", false,
       [this] {
         EXPECT_EQ(TexteCle(mPrecRub5), "1201");
         EXPECT_EQ(mJoursICCSG1, Cur(5));
         EXPECT_EQ(mAbsence, Cur(5));
       }},
      {"12059", 12059, "6", "400", "0", false,
       [this] {
         EXPECT_EQ(TexteCle(mPrecRub7), "12059");
         EXPECT_EQ(mPrecJours7, Cur(6));
         EXPECT_EQ(mPrecIndice7, Cur(400));
       }},
      // A recovery month of 10 days: -30 - 10.
      {"reprise", 3627, "10", "0", "0", false,
       [this] {
         EXPECT_EQ(mAbsence, Cur(-40));
         EXPECT_EQ(mTopHaut, 1);
       }},
      {"autre", 2500, "1", "0", "10", true, [] {}},
      // Item 1109 begins with "110" but is not a quantity slot: it has a routing of its own.
      {"1109", 1109, "3", "0", "0", false, [this] { EXPECT_TRUE(EstSansRubrique(mPrecRub3)); }},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.nom);
    Init();
    // Items 1002 and 2002 stand for item 2 entered as "2" and "4" (the entry type is the item's).
    Rub("2", "Régularisation").SAISIE = "1";
    Rub("3690", "Absence").SAISIE = "1";
    mRubriques->RubriqueGet("3690")->T4 = V(1);
    Rub("1201", "Jours").T3 = V(1);
    int rubrique = c.rubrique;
    if (rubrique == 1002 || rubrique == 2002) {
      mRubriques->RubriqueGet("2")->SAISIE = rubrique == 1002 ? "2" : "4";
      rubrique = 2;
    }
    mVar[1].rub = Variant(int32_t{rubrique});
    mVar[1].libelle = "Saisie";
    mVar[1].base = Cur(c.base);
    mVar[1].taux = Cur(c.taux);
    mVar[1].montant = Cur(c.montant);
    mNbVariables = 1;
    EXPECT_EQ(CalcRub110(), 0);
    EXPECT_EQ(EstSansRubrique(mVar[1].rub), !c.reste);
    c.verifie();
  }
}

// The "110x" entries take slot 3, then slot 4; a third replaces slot 4.
TEST_F(HautRegulTest, PreCalculationQuantitySlots) {
  const int rubriques[] = {1104, 1105, 1106};
  for (int k = 0; k < 3; ++k) {
    mVar[k + 1].rub = Variant(int32_t{rubriques[k]});
    mVar[k + 1].base = Cur(k + 1);
  }
  mNbVariables = 3;
  CalcRub110();
  EXPECT_EQ(TexteCle(mPrecRub3), "1104");
  EXPECT_EQ(mPrecQte3, Cur(1));
  EXPECT_EQ(TexteCle(mPrecRub4), "1106");
  EXPECT_EQ(mPrecQte4, Cur(3));
}

// Through the whole pass: an entry of 5 days at the previous index becomes its line after the
// index-salary line, 5 x 1801.73 / 30 = 300.2883 -> 300.29, and is gone from the table.
TEST_F(HautRegulTest, EnteredDaysAtThePreviousIndexThroughThePass) {
  Rub("6", "Valeur annuelle de l'indice 100").TOUV = V("5907.34");
  Rubrique& heures = Rub("195", "Heures mensuelles");
  heures.TOUV = V("151.67");
  heures.T4 = V(35);
  Rub("1201", "Jours à l'indice précédent");
  mVar[1].rub = Variant(int32_t{1201});
  mVar[1].base = Cur(5);
  mNbVariables = 1;
  PasseHautTestAccess p(*this);
  EXPECT_EQ(p.Execute(), 0);
  ASSERT_GE(mNbLignes, 2);
  EXPECT_EQ(LigneOuv(1).cle, "10");
  EXPECT_EQ(LigneOuv(1).montant, Cur("1801.73"));
  EXPECT_EQ(LigneOuv(2),
            (Ligne{"1201", "Jours à l'indice précédent", Cur(5), Currency(), Cur("300.29")}));
  EXPECT_TRUE(EstSansRubrique(mVar[1].rub));
  EXPECT_EQ(GetMessageErreur(), "");
}

// ---- Step G: the days paid at another index
// ------------------------------------------------------

// Each quantity slot is written only for the items it is meant for, in the slots' order.
TEST_F(HautRegulTest, QuantitySlotsAreWrittenForTheirItemsOnly) {
  struct Cas {
    int rub1;
    int rubPrec;
    int rub3;
    std::vector<std::string> attendu;
  };
  const Cas cas[] = {
      {8, 11, 0, {"8", "11"}},
      {9, 1108, 0, {"1108"}},   // slot 1 is for item 8 only
      {0, 12, 1104, {"1104"}},  // slot 2 for items 11 and 1108 only
      {8, 0, 0, {"8"}},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.rubPrec);
    Init();
    for (const char* r : {"8", "11", "1108", "12", "1104"}) Rub(r, std::string("Rubrique ") + r);
    mPrecRub1 = Variant(int32_t{c.rub1});
    mPrecVal1 = Cur(250);
    mReduction60 = Cur(4);
    mRubPrec = Variant(int32_t{c.rubPrec});
    mUnitesICCSG = Cur(3);
    mPrecRub3 = Variant(int32_t{c.rub3});
    mPrecQte3 = Cur(2);
    PasseHautTestAccess p(*this);
    p.G();
    EXPECT_EQ(Rubriques(), c.attendu);
  }
}

// The pricing of a quantity slot: the day divisor, item 1108 without the NBI, an absence item and
// a divisor of 0.
TEST_F(HautRegulTest, QuantitySlotPricing) {
  Rub("11", "Jours ancien indice");
  Rub("1108", "Jours ancien indice hors NBI");
  mMontantNBIMois = Cur(100);

  // An entered value is the amount itself; the quantity is the base. Divisor 60: rate 3000 / 60.
  mPrecRub1 = Variant(int32_t{8});
  Rub("8", "Demi-journées");
  mPrecVal1 = Cur(250);
  mReduction60 = Cur(4);
  // Item 1108 for 3 half-days: (1801.73 - 100) x 3 / 60 = 85.0865 -> 85.09; its NBI share
  // 100 x 3 / 60 = 5.00 goes to cell 184.
  mRubPrec = Variant(int32_t{1108});
  mUnitesICCSG = Cur(3);
  PasseHautTestAccess p(*this);
  p.G();
  ASSERT_EQ(mNbLignes, 2);
  EXPECT_EQ(LigneOuv(1), (Ligne{"8", "Demi-journées", Cur(4), Cur(50), Cur(250)}));
  EXPECT_EQ(LigneOuv(2),
            (Ligne{"1108", "Jours ancien indice hors NBI", Cur(3), Cur(50), Cur("85.09")}));
  EXPECT_EQ(mCumul[184], Cur(5));
  // A titular: the amounts and half-days are carried for the later passes, the lines go to cell 17.
  EXPECT_EQ(mCumulPrec, Cur("335.09"));
  EXPECT_EQ(mCumulQtePrec, Cur(7));
  EXPECT_EQ(mQtePrec, Currency());
  EXPECT_EQ(mModeHoraire, 1);
  EXPECT_EQ(mCumul[17], Cur("335.09"));

  // Item 11 prices the whole salary: 1801.73 x 3 / 60 = 90.0865 -> 90.09.
  Init();
  Rub("11", "Jours ancien indice");
  mMontantNBIMois = Cur(100);
  mRubPrec = Variant(int32_t{11});
  mUnitesICCSG = Cur(3);
  PasseHautTestAccess q(*this);
  q.G();
  ASSERT_EQ(mNbLignes, 1);
  EXPECT_EQ(LigneOuv(1).montant, Cur("90.09"));
}

TEST_F(HautRegulTest, AbsenceSlotWithAReducedRateAndThreeChildren) {
  // Item 1104 is an absence ("ND") at a reduced rate of 25 % for a family of three children: the
  // divisor is 3000 / (100 - Arrondi(4 x 25 / 3, 2)) = 3000 / 66.67 = 44.9978. For 3 half-days:
  // 1801.73 x 3 / 44.9978 = 120.1213 -> 120.12, rate 3000 / 44.9978 = 66.67; the writer deducts
  // it (direction "D").
  Rubrique& r = Rub("1104", "Absence demi-traitement");
  r.TTYPE = "ND";
  r.T3 = V(25);
  mTabAgent[8] = Cur(3);
  mMontantNBIMois = Cur(100);
  mPrecRub3 = Variant(int32_t{1104});
  mPrecQte3 = Cur(3);
  PasseHautTestAccess p(*this);
  p.G();
  ASSERT_EQ(mNbLignes, 1);
  EXPECT_EQ(LigneOuv(1),
            (Ligne{"1104", "Absence demi-traitement", Cur(3), Cur("66.67"), Cur("-120.12")}));
  // 3 half-days are 1.5 days; their hours 151.67 x 3 / 30 = 15.167 -> 15.17 leave the month's
  // overtime reference (136.50); cell 14 loses 151.67 x 3 / 44.9978 = 10.1118 -> 10.11.
  EXPECT_EQ(mCumul[5], Cur("1.5"));
  EXPECT_EQ(mIndPrecMt1, Cur("15.17"));
  EXPECT_EQ(mHeuresMoisHS, Cur("136.50"));
  EXPECT_EQ(mCumul[14], Cur("141.56"));
  // The month's NBI keeps 28.5 days of 30: 100 x 28.5 / 30 = 95.00.
  EXPECT_EQ(mMontantNBIMois, Cur(95));
}

// A rate that leaves no divisor (75 % with three children: 100 - 100) cannot be priced: the slot's
// line is left out with the error reported, and the next slot is written.
TEST_F(HautRegulTest, SlotWithoutADivisorIsLeftOut) {
  Rubrique& r = Rub("1104", "Absence");
  r.T3 = V(75);
  Rub("1105", "Jours");
  mTabAgent[8] = Cur(3);
  mPrecRub3 = Variant(int32_t{1104});
  mPrecQte3 = Cur(3);
  mPrecRub4 = Variant(int32_t{1105});
  mPrecQte4 = Cur(3);
  PasseHautTestAccess p(*this);
  p.G();
  ASSERT_EQ(mNbLignes, 1);
  // 1801.73 x 3 / 90 = 60.0577 -> 60.06.
  EXPECT_EQ(LigneOuv(1), (Ligne{"1105", "Jours", Cur(3), Cur("33.33"), Cur("60.06")}));
  EXPECT_NE(Context().last_error.find("Division par zéro"), std::string::npos);
  EXPECT_NE(Context().last_error.find("1104"), std::string::npos);
}

TEST_F(HautRegulTest, DaysAtThePreviousIndexLeaveTheNoPresenceMarker) {
  // 30 days at the current salary: 30 x 1801.73 / 30 = 1801.73; the hours of presence fall to 0,
  // which becomes the no-presence marker 0.001.
  Rubrique& r = Rub("1201", "Jours");
  r.TPAT = V(30);
  r.T4 = V(1);
  mPrecRub5 = Variant(int32_t{1201});
  mPrecLib5 = "Jours à l'ancien indice";
  mJoursICCSG1 = Cur(30);
  PasseHautTestAccess p(*this);
  p.G();
  ASSERT_EQ(mNbLignes, 1);
  EXPECT_EQ(LigneOuv(1),
            (Ligne{"1201", "Jours à l'ancien indice", Cur(30), Currency(), Cur("1801.73")}));
  EXPECT_EQ(mPrecLib5, "");
  EXPECT_EQ(mCumul[14], Cur("0.001"));
  EXPECT_EQ(mCumul[5], Cur(30));
  EXPECT_EQ(mJoursPrec, Cur(30));
  EXPECT_EQ(mIndPrecMt1, Cur("151.67"));
  EXPECT_EQ(mProrataTotal, Cur(30));
  EXPECT_EQ(mProrataDeduit, Cur(30));
  EXPECT_EQ(mModeHoraire, 1);
}

// Days at the previous month's salary: only with "PREC" and a known previous value above 4200;
// item 1205 with PREV 2 switches to the second hours mode. Step B leaves the previous value in
// mParRub6c, where the index salary of a "PREC" item takes it.
TEST_F(HautRegulTest, DaysAtThePreviousMonthsSalary) {
  struct Cas {
    const char* valeurPrec;
    const char* montant;
  };
  const Cas cas[] = {
      // Previous index 350 at 4300: 4300 x 350 / 100 = 15050.00, / 12 = 1254.1667 -> 1254.16 at
      // the previous part-time rate 100; 2 days: 2 x 1254.16 / 30 = 83.6107 -> 83.61.
      {"4300", "83.61"},
      // 4200 is not above 4200: the current index 366 at 4200: 15372 / 12 = 1281.00;
      // 2 x 1281 / 30 = 85.40.
      {"4200", "85.40"},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.valeurPrec);
    Init();
    Rubrique& r = Rub("1205", "Jours mois précédent");
    r.METHODE = "PREC";
    r.PREV = V(2);
    mTMoisPrec[94] = Cur(c.valeurPrec);
    mTMoisPrec[93] = Cur(100);
    mParRub6c = Cur(c.valeurPrec);
    mAncInd = Cur(350);
    mPrecRub6 = Variant(int32_t{1205});
    mJoursICCSG2 = Cur(2);
    mJoursPrec = Cur(1);
    PasseHautTestAccess p(*this);
    p.G();
    ASSERT_EQ(mNbLignes, 1);
    EXPECT_EQ(LigneOuv(1).montant, Cur(c.montant));
    EXPECT_EQ(mJoursPrec, Cur(3));
    EXPECT_EQ(mModeHoraire, 2);
    EXPECT_EQ(mNumTravailNoyauBas2, 1);
  }
}

TEST_F(HautRegulTest, DaysAtAnExplicitIndex) {
  struct Cas {
    int rubrique;
    int16_t mode;
  };
  // Only item 12059 looks at PREV.
  const Cas cas[] = {{12059, 2}, {1206, 0}};
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.rubrique);
    Init();
    Rub(std::to_string(c.rubrique), "Jours").PREV = V(2);
    mPrecRub7 = Variant(int32_t{c.rubrique});
    mPrecJours7 = Cur(6);
    mPrecIndice7 = Cur(400);
    PasseHautTestAccess p(*this);
    p.G();
    ASSERT_EQ(mNbLignes, 1);
    // Index 400: 5907.34 x 4 = 23629.36 / 12 = 1969.1133 -> 1969.11; 6 days: 393.822 -> 393.82.
    EXPECT_EQ(LigneOuv(1), (Ligne{std::to_string(c.rubrique), "Jours indice: 400", Cur(6),
                                  Currency(), Cur("393.82")}));
    EXPECT_EQ(mModeHoraire, c.mode);
    EXPECT_EQ(mNumTravailNoyauBas2, c.mode == 2 ? 1 : 0);
  }
}

// ---- Step H: NBI and base-salary regularisations ---------------------------------------------

TEST_F(HautRegulTest, RegularisationEntryTests) {
  // A recovery month, a month with nothing to regularise, status 5: no line, no cell.
  struct Cas {
    const char* nom;
    int16_t topHaut;
    int16_t statut;
    int16_t mode;
    const char* statut5;
  };
  const Cas cas[] = {
      {"reprise", 1, 1, 1, "0"},
      {"rien", 0, 1, 0, "0"},
      {"statut 5", 0, 5, 1, "1"},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.nom);
    Init();
    mTopHaut = c.topHaut;
    mStatut = c.statut;
    mModeRub110 = c.mode;
    mAbsence = Cur(-5);
    mCumul[82] = Cur(100);
    PasseHautTestAccess p(*this);
    p.H();
    EXPECT_EQ(mNbLignes, 0);
    EXPECT_EQ(mCumul[11], Currency());
    EXPECT_EQ(mCumul[82], Cur(100));
    EXPECT_EQ(mRegulStatut5, Cur(c.statut5));
  }
}

// An absence of 5 days with a month's NBI of 100.00: the NBI share -5 x 100 / 30 = -16.6667 ->
// -16.67, and the base salary's share -5 x 1801.73 / 30 = -300.2883 -> -300.29 less the NBI share:
// -283.62.
TEST_F(HautRegulTest, AbsenceRegularisationSplitsTheNbi) {
  struct Cas {
    const char* nom;
    int16_t statut;
    int16_t ligneF;
    std::string texte7;
    std::vector<Ligne> lignes;
  };
  const Ligne nbi{"9", "Régul. NBI (-5 Jours)", Currency(), Currency(), Cur("-16.67")};
  const Ligne base{"10", "Régul. Traitement de Base", Cur(-5), Currency(), Cur("-283.62")};
  const Ligne base3617{"3617", "Absence saisie", Cur(-5), Currency(), Cur("-283.62")};
  const Cas cas[] = {
      {"titulaire", 1, 0, "", {nbi, base}},
      // Statuses 3 and above: only the NBI line is written.
      {"statut 3", 3, 0, "", {nbi}},
      // Step F wrote the base salary's share already.
      {"ligne de F", 1, 1, "", {nbi}},
      {"libellé saisi", 1, 0, "Absence saisie", {nbi, base3617}},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.nom);
    Init();
    mStatut = c.statut;
    mModeRub110 = 1;
    mAbsence = Cur(-5);
    mCumul[82] = Cur(100);
    // Item 9009 has no label: the line goes to the month's NBI item.
    mNoRubNBI = 9;
    mRub110Texte7 = c.texte7;
    PasseHautTestAccess p(*this);
    p.LigneAbsenceEcrite() = c.ligneF;
    p.H();
    ASSERT_EQ(mNbLignes, static_cast<int>(c.lignes.size()));
    for (size_t i = 0; i < c.lignes.size(); ++i) {
      EXPECT_EQ(LigneOuv(static_cast<int>(i) + 1), c.lignes[i]);
    }
    EXPECT_EQ(mCumul[82], Cur("83.33"));
    EXPECT_EQ(mCumulRegul, Cur("-16.67"));
    EXPECT_EQ(mMethodePlusMt1, Cur("-16.67"));
    EXPECT_EQ(mLibNBITexte1, "Régularisation");
    EXPECT_EQ(p.LigneAbsenceEcrite(), 0);
    if (c.ligneF == 0) {
      EXPECT_EQ(mMtTravailHautBas1, Cur("-283.62"));
      EXPECT_EQ(mCumul[11], Cur("-300.29"));
    } else {
      EXPECT_EQ(mCumul[11], Cur("-16.67"));
    }
  }
}

TEST_F(HautRegulTest, EnteredRegularisationAmount) {
  mModeRub110 = 1;
  mRub110Mt5 = Cur(150);
  mRub110Texte1 = "Rappel saisi";
  PasseHautTestAccess p(*this);
  p.H();
  ASSERT_EQ(mNbLignes, 1);
  EXPECT_EQ(LigneOuv(1), (Ligne{"2", "Rappel saisi", Currency(), Currency(), Cur(150)}));
  EXPECT_EQ(mCumul[11], Cur(150));
  EXPECT_EQ(mMtTravailHautBas1, Cur(150));
}

// A change of the value of index 100 within the month: 10 days at 5907.34 (item 2's first weight),
// 20 days at 5850 and the value 5800 before (item 3's values, prepared by step D).
TEST_F(HautRegulTest, ChangeOfTheValueOfIndex100) {
  mParRub6c = Cur(5850);
  mParRub6b = Cur(5800);
  mTabAgent[8] = Cur(2);
  mIndiceSFT = Cur(449);
  mParRub17c = Cur(717);
  mTauxResidence = Cur(3);
  PasseHautTestAccess p(*this);
  p.Poids(Cur(10), Cur(20), Currency());
  p.D();
  // Step D: ((5907.34 - 5850) x 10 + (5850 - 5800) x 20) / 20 = 78.67.
  ASSERT_EQ(p.Correction(), Cur("78.67"));
  ASSERT_EQ(p.NbValeursPoint(), 2);
  p.H();
  // Sub-period 2: index 366 at 5850 (21411 / 12 = 1784.25) against 5800 (21228 / 12 = 1769.00),
  // 15.25 over both sub-periods' 30 days: 457.50. Sub-period 1: 1801.73 against 1784.25, 17.48
  // over its 10 days: 174.80. In all 632.30; no days of an increase.
  ASSERT_EQ(mNbLignes, 1);
  EXPECT_EQ(LigneOuv(1), (Ligne{"2", "Régularisation", Currency(), Currency(), Cur("632.30")}));
  // The line goes to cell 11.
  EXPECT_EQ(mMtTravailHautBas1, Cur("632.30"));
  EXPECT_EQ(mCumul[11], Cur("632.30"));
  // The residence allowance's base moves as the salary at full time.
  EXPECT_EQ(mRub110Mt14, Cur("632.30"));
  // Two children: 3 % of the index salary at the floor 449, cut to the cent. At 5850:
  // 26266.50 / 12 = 2188.87 -> 65.66; at 5800: 26042 / 12 = 2170.16 -> 65.10; at 5907.34:
  // 26523.96 / 12 = 2210.33 -> 66.30. (65.66 - 65.10) x 30 + (66.30 - 65.66) x 10 = 23.20.
  EXPECT_EQ(mSFTDiffMt1, Cur("23.20"));
  // The routine leaves the value of the month and the situation as they were.
  EXPECT_EQ(mValeurPoint, Cur("5907.34"));
  EXPECT_EQ(mIndiceCourant, Cur(366));
  EXPECT_EQ(mBorneBasseSFT, Cur(449));
  EXPECT_EQ(mBorneHauteSFT, Cur(717));
}

// An increase of 10 index points, weighted by the days of its first tranche.
TEST_F(HautRegulTest, IndexPointIncrease) {
  struct Cas {
    const char* tranche;
    int lignes;
    const char* montant;
  };
  const Cas cas[] = {
      // 1801.73 against index 356 (21030.13 / 12 = 1752.51): 49.22 for a weight of 1, at 80 %:
      // 80 x 49.22 / 100 = 39.376 -> 39.38.
      {"1", 1, "39.38"},
      // Without tranche days every sub-period weighs 0: nothing to write.
      {"0", 0, "0"},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.tranche);
    Init();
    mTabAgent[23] = Cur(80);
    mParRub10 = Cur(10);
    mParRub10b = Cur(c.tranche);
    PasseHautTestAccess p(*this);
    p.Poids(Cur(30), Currency(), Currency());
    p.D();
    p.H();
    ASSERT_EQ(mNbLignes, c.lignes);
    EXPECT_EQ(mMtTravailHautBas1, Cur(c.montant));
    if (c.lignes == 1) {
      EXPECT_EQ(mCumul[11], Cur(c.montant));
    }
  }
}

// The days of an index change go to the latest sub-periods first; the first takes what is left,
// even more than it had. The whole amount is worked out but this path writes no amount.
TEST_F(HautRegulTest, SubPeriodDistribution) {
  struct Cas {
    int jours;
    int w3;
    const char* w1;
    const char* w2;
    const char* w3Apres;
  };
  const Cas cas[] = {
      {15, 0, "0", "15", "0"},   // within the second sub-period
      {25, 0, "5", "20", "0"},   // 5 days left for the first
      {45, 0, "25", "20", "0"},  // more than the first had
      {5, 8, "0", "0", "5"},     // within the third
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.jours);
    Init();
    mParRub6c = Cur(5850);
    mParRub6b = Cur(5800);
    mParRub6 = Cur(5800);
    mModeRub110 = 1;
    mRub110Mt3 = Cur(356);
    mRub110Mt4 = Cur(c.jours);
    PasseHautTestAccess p(*this);
    p.Poids(Cur(10), Cur(20), Cur(c.w3));
    p.D();
    p.H();
    EXPECT_EQ(p.PoidsA(), Cur(c.w1));
    EXPECT_EQ(p.PoidsB(), Cur(c.w2));
    EXPECT_EQ(p.PoidsC(), Cur(c.w3Apres));
    EXPECT_EQ(mNbLignes, 0);
  }
  // 25 days: (5907.34 - 5850) x 5 + (5850 - 5800) x 20 = 1286.70; 10 points at that value:
  // 128.67 / 12 = 10.7225 -> 10.72, whole amount -11. Logged, as no line carries it.
  Init();
  // The log's own trace level (Calc's member of the same name is the public interface's).
  const int32_t niveau = remuvax::NiveauTrace();
  remuvax::SetNiveauTrace(1);
  mParRub6c = Cur(5850);
  mParRub6b = Cur(5800);
  mModeRub110 = 1;
  mRub110Mt3 = Cur(356);
  mRub110Mt4 = Cur(25);
  PasseHautTestAccess p(*this);
  p.Poids(Cur(10), Cur(20), Currency());
  p.D();
  p.H();
  remuvax::SetNiveauTrace(niveau);
  EXPECT_EQ(mRegulPointsEntier, -11);
  EXPECT_NE(Log().find("sous-périodes: -11"), std::string::npos);
}

// ---- Step I: option-dependent index-salary lines ---------------------------------------------

// The grade item of a status-3 employee by option 11, priced at an entered item-1401 rate of 40
// (TPAT forced to 1): 1801.73 x 40 / 100 = 720.692 -> 720.69.
TEST_F(HautRegulTest, GradeItemByOption) {
  struct Cas {
    int16_t option;
    const char* rubrique;
    int16_t option9;
  };
  const Cas cas[] = {
      {0, "14", 0},    {1, "13", 0},  {3, "1400", 0},
      {12, "1409", 0}, {14, "14", 0},  // above 12 the code itself, not 1411
      {20, "20", 1},                   // above 16: option 9 is set
      {18, "18", 1},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.option);
    Init();
    mStatut = 3;
    mCodesTable2[11] = c.option;
    mValRub1401 = Cur(40);
    PasseHautTestAccess p(*this);
    p.I();
    ASSERT_EQ(mNbLignes, 1);
    EXPECT_EQ(LigneOuv(1), (Ligne{c.rubrique, "", Cur("1801.73"), Cur(40), Cur("720.69")}));
    EXPECT_EQ(mValeurSM, Cur("720.69"));
    EXPECT_EQ(mCumul[161], Cur("720.69"));
    EXPECT_EQ(mCodesTable2[9], c.option9);
  }
}

// Options 2 and 13 write the item-13 line for every status (and nothing else); other statuses
// than 3 have no grade line.
TEST_F(HautRegulTest, ItemThirteenLine) {
  struct Cas {
    int16_t option;
    int16_t statut;
    std::vector<std::string> rubriques;
  };
  const Cas cas[] = {{2, 1, {"13"}}, {13, 3, {"13"}}, {3, 1, {}}, {3, 3, {"1400"}}};
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.option * 10 + c.statut);
    Init();
    // Item 13 holds its index, 300, and a rate of 0.01: index 300 is 17722.02 / 12 = 1476.835,
    // cut to 1476.83; 0.01 x 1476.83 x 100 = 1476.83.
    Rubrique& r = Rub("13", "Indemnité");
    r.TOUV = V(300);
    r.TPAT = V("0.01");
    Rub("1400", "Grade").TOUV = V(40);
    mStatut = c.statut;
    mCodesTable2[11] = c.option;
    PasseHautTestAccess p(*this);
    p.I();
    EXPECT_EQ(Rubriques(), c.rubriques);
    if (c.rubriques == std::vector<std::string>{"13"}) {
      EXPECT_EQ(LigneOuv(1),
                (Ligne{"13", "Indemnité", Cur("1476.83"), Cur("0.01"), Cur("1476.83")}));
      EXPECT_EQ(mCumul[161], Cur("1476.83"));
    }
  }
}

TEST_F(HautRegulTest, GradeLineFollowers) {
  // With 2 days of absence: the back pay is the days at the month's total so far,
  // -2 x 720.69 / 30 = -48.046 -> -48.05, under the grade item; the absence is used up.
  Rub("1400", "Grade").TOUV = V(40);
  mStatut = 3;
  mCodesTable2[11] = 3;
  mAbsence = Cur(-2);
  mMtTravailHautBas1 = Cur(100);
  PasseHautTestAccess p(*this);
  p.I();
  ASSERT_EQ(mNbLignes, 2);
  EXPECT_EQ(LigneOuv(2), (Ligne{"1400", "Rappel Grade", Currency(), Currency(), Cur("-48.05")}));
  EXPECT_EQ(mAbsence, Currency());
  EXPECT_EQ(mRappelMt1, Cur(-2));

  // Without absence, the grade's share of the base regularisation, 40 x 1 x 100 / 100 = 40.00, on
  // item 2 in the grade's cell.
  Init();
  Rub("1400", "Grade").TOUV = V(40);
  mStatut = 3;
  mCodesTable2[11] = 3;
  mMtTravailHautBas1 = Cur(100);
  PasseHautTestAccess q(*this);
  q.I();
  ASSERT_EQ(mNbLignes, 2);
  EXPECT_EQ(LigneOuv(2), (Ligne{"2", "Régularisation", Currency(), Currency(), Cur(40)}));
  EXPECT_EQ(mCumul[161], Cur("760.69"));
}

// ---- Through the driver, on the small employer's database ---------------------------------------

class HautRegulBaseTest : public testing::DbTest, public Calc {};

// An entry of 5 days at the previous index for the full-time titular at index 366 (its item key
// read from the database as text): the days line 5 x 1801.73 / 30 = 300.2883 -> 300.29 follows the
// index-salary line, once.
TEST_P(HautRegulBaseTest, EnteredDaysAtThePreviousIndex) {
  namespace employer = fixtures::employer;
  constexpr int kSitu = employer::kFullTimeCivilServant;
  fixtures::Fixture f = fixtures::Fixture::Employer();
  f.Remove("QIRGPRUBAGENT", {{"IDSITU", kSitu}});
  f.Add("QIRGPRUB", {{"IDENTREPRISE", employer::kEnterprise},
                     {"CLERUB", "1201"},
                     {"LIBELLE", "Jours à l'indice précédent"},
                     {"IDTYPMONTANT", "N"},
                     {"VERSEXCEPTDSN", 0}});
  f.Add("QIRGPVARIABLES", {{"ID", 50},
                           {"IDSITU", kSitu},
                           {"IDENTREPRISE", employer::kEnterprise},
                           {"NRUBRIQUE", "1201"},
                           {"NORDRE", 1},
                           {"LIBELLE", nullptr},
                           {"PDEBUT", "2026-06-01"},
                           {"PFIN", "2026-06-30"},
                           {"BASE_E", "5"},
                           {"ADDDATE", "2026-06-10 09:15:00"},
                           {"ADDUSER", "test"}});
  LoadFixture(f);
  mBaseDonnees = std::make_shared<BaseDonnees>();
  database().Configure(*mBaseDonnees);
  SetPeriod(static_cast<int16_t>(employer::kOpenPeriod));
  SetSitu(kSitu);
  Exec("UPDATE QIRGPSITU SET IDBRUT = 404, TEMPS_REM = 100 WHERE ID = " + std::to_string(kSitu));
  ASSERT_EQ(Calcul(false), 0) << GetMessageErreur();
  ASSERT_GE(mNbLignes, 2);
  EXPECT_EQ(mLigRub[1].ToText(), "10");
  EXPECT_EQ(mLigMontOuv[1], Cur("1801.73"));
  int jours = 0;
  for (int n = 1; n <= mNbLignes; ++n) {
    if (mLigRub[n].ToText() != "1201") continue;
    ++jours;
    EXPECT_EQ(n, 2);
    EXPECT_EQ(mLigLibelle[n], "Jours à l'indice précédent");
    EXPECT_EQ(mLigBaseOuv[n], Cur(5));
    EXPECT_EQ(mLigMontOuv[n], Cur("300.29"));
  }
  EXPECT_EQ(jours, 1);
  EXPECT_EQ(GetMessageErreur(), "");
}

REMUVAX_DB_TEST_SUITE(HautRegulBaseTest);

}  // namespace
}  // namespace remuvax
