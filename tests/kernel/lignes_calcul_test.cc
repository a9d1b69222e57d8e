// Writing one computed line: its cells, running totals and stored columns, the refusals that leave
// everything as it was, the variation warnings, and the small routines the writers lean on.
#include <gtest/gtest.h>

#include <string>

#include "employee/agent.h"
#include "kernel/ligne_fixture.h"
#include "reference/bulletin.h"
#include "runtime/engine_context.h"
#include "runtime/vb_error.h"

namespace remuvax {
namespace {

TEST_F(LigneTest, EmployerCellRule) {
  struct {
    int16_t zp;
    int cellule;
    Currency attendu;
  } cases[] = {
      {12, 12, Cur(50)},    // a positive cell is lowered: 100 - 50
      {-12, 12, Cur(150)},  // a negative one raises cell 12
      {0, 0, Cur(150)},     // no employer cell: cell 0 collects it
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.zp);
    InitVariablesGlobalesCalc();
    Item("1010");
    mCumul[c.cellule] = Cur(100);
    mMontantPat = Cur(50);
    mRubZP = c.zp;
    LigneEcrit(2);
    EXPECT_EQ(mCumul[c.cellule], c.attendu);
    EXPECT_EQ(mRubZP, 0);
    EXPECT_EQ(mTotalMontantPat, Cur(50));
    EXPECT_EQ(mLigMontPat[1], Cur(50));
  }
  // The multiplier applies to the employer cell, not to the stored employer amount.
  InitVariablesGlobalesCalc();
  Item("1010");
  mRubZP = 12;
  mMontantPat = Cur(50);
  mCoefMontant = Cur(-1);
  LigneEcrit(2);
  EXPECT_EQ(mCumul[12], Cur(50));
  EXPECT_EQ(mLigMontPat[1], Cur(50));
}

TEST_F(LigneTest, EmployerCells76And69) {
  // Cell 76 without T4 is lowered like any other employer cell.
  mRubZP = 76;
  mMontantPat = Cur(200);
  mCumul[76] = Cur(1000);
  LigneEcrit(2);
  EXPECT_EQ(mCumul[76], Cur(800));

  // With T4 as a fraction it becomes a percentage; the share goes into the non-zero bases, and
  // into cell 95 only when it then matches cell 4.
  Item("1011");
  mRubZP = 76;
  mRubT4 = Cur("0.5");
  mMontantPat = Cur(200);
  mCumul[76] = Cur(1000);
  mCumul[4] = Cur(500);
  mCumul[95] = Cur(500);
  LigneEcrit(2);
  EXPECT_EQ(mRubT4, Cur(50));
  EXPECT_EQ(mCumul[76], Cur(1100));
  EXPECT_EQ(mCumul[4], Cur(600));
  EXPECT_EQ(mCumul[95], Cur(600));
  EXPECT_EQ(mCumul[0], Currency());  // no other employer cell is touched

  Item("1012");
  mRubZP = 76;
  mRubT4 = Cur(50);
  mMontantPat = Cur(200);
  mCumul[76] = Currency();
  mCumul[4] = Cur(500);
  mCumul[95] = Cur(10);
  LigneEcrit(2);
  EXPECT_EQ(mCumul[76], Currency());
  EXPECT_EQ(mCumul[4], Cur(600));
  EXPECT_EQ(mCumul[95], Cur(10));

  // Cell 69 seeds cells 21 and 145 on its first line.
  Item("1250");
  mRubZP = 69;
  mMontantPat = Cur(30);
  mBasePat = Cur(2500);
  mCumul[16] = Cur(2400);
  LigneEcrit(3);
  EXPECT_EQ(mCumul[21], Cur(2500));
  EXPECT_EQ(mCumul[145], Cur(2400));
  EXPECT_EQ(mCumul[69], Cur(-30));
  mBasePat = Cur(9999);
  mRubZP = 69;
  mMontantPat = Cur(30);
  LigneEcrit(3);
  EXPECT_EQ(mCumul[21], Cur(2500));
  EXPECT_EQ(mCumul[69], Cur(-60));
}

TEST_F(LigneTest, WorkerCellSignAndRunningTotals) {
  mRubZO = 10;
  mMontant = Cur("100.005");
  LigneEcrit(1);
  EXPECT_EQ(mCumul[10], Cur("100.01"));
  EXPECT_EQ(mLigMontOuv[1], Cur("100.01"));
  EXPECT_EQ(mTotalMontantOuv, Cur("100.01"));

  // The sign multiplier is stored and lowers the cell, but the running total takes the amount
  // without it.
  mRubZO = 10;
  mMontant = Cur(40);
  mSigneMontant = -1;
  LigneEcrit(1);
  EXPECT_EQ(mLigMontOuv[2], Cur(-40));
  EXPECT_EQ(mCumul[10], Cur("60.01"));
  EXPECT_EQ(mTotalMontantOuv, Cur("140.01"));

  // A negative worker cell subtracts.
  mSigneMontant = 1;
  mRubZO = -17;
  mMontant = Cur(5);
  LigneEcrit(1);
  EXPECT_EQ(mCumul[17], Cur(-5));
  EXPECT_EQ(mRubZO, 0);
  EXPECT_EQ(mMontantSigne, Currency());
}

TEST_F(LigneTest, ContributionLinesWithoutWorkerCellGoToCell28) {
  struct {
    const char* cle;
    bool cellule28;
  } cases[] = {{"165", true}, {"1650", true}, {"150", true}, {"190", false}, {"149", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.cle);
    InitVariablesGlobalesCalc();
    Item(c.cle);
    mMontant = Cur(12);
    LigneEcrit(3);
    EXPECT_EQ(mCumul[28], c.cellule28 ? Cur(12) : Currency());
    EXPECT_EQ(mTotalCotis28, c.cellule28 ? Cur(12) : Currency());
  }
  // Only contribution lines.
  InitVariablesGlobalesCalc();
  Item("165");
  mMontant = Cur(12);
  LigneEcrit(1);
  EXPECT_EQ(mCumul[28], Currency());
  // Cell 27 keeps its own total.
  Item("1010");
  mRubZO = 27;
  mMontant = Cur(7);
  LigneEcrit(3);
  EXPECT_EQ(mTotalCotis27, Cur(7));
  EXPECT_EQ(mCumul[27], Cur(7));
}

TEST_F(LigneTest, StoredColumnsOfALine) {
  // An employer-only line keeps no worker base or rate (kind 5 excepted).
  mMontantPat = Cur(10);
  mBase = Cur(1000);
  mTaux = 2.5;
  mTauxPat = Cur("1.23456");
  LigneEcrit(1);
  EXPECT_EQ(mLigBaseOuv[1], Currency());
  EXPECT_EQ(mLigTauxOuv[1], Currency());
  EXPECT_EQ(mLigTauxPat[1], Cur("1.235"));
  EXPECT_EQ(mLigArticle[1], "6413");  // slot 2
  mBase = Cur(1000);
  mTaux = 2.5;
  LigneEcrit(5);
  EXPECT_EQ(mLigBaseOuv[2], Cur(1000));
  EXPECT_EQ(mLigTauxOuv[2], Cur("2.5"));

  // Slot 1 needs an employer amount; "T" and "C" amounts and 19.. items on "W" have no article.
  mRangArticleTaxe = 1;
  mMontant = Cur(1);
  mMontantPat = Currency();
  LigneEcrit(1);
  EXPECT_EQ(mLigArticle[3], "6413");
  mRangArticleTaxe = 1;
  mMontantPat = Cur(1);
  LigneEcrit(2);
  EXPECT_EQ(mLigArticle[4], "6411");
  mRubTTYPE = "TD";
  LigneEcrit(1);
  EXPECT_EQ(mLigArticle[5], "");
  Item("1931");
  mRubPOSRUB = "W";
  LigneEcrit(1);
  EXPECT_EQ(mLigArticle[6], "");

  // Hours items add their base to their hours cell and to cell 75.
  Item("2201");
  mRubZHeures = 14;
  mBase = Cur(8);
  mMontant = Cur(100);
  LigneEcrit(1);
  EXPECT_EQ(mCumul[14], Cur(8));
  EXPECT_EQ(mCumul[75], Cur(8));
  EXPECT_EQ(mRubZHeures, 0);

  // Days at another index: the line shows the month's amount and the share of days.
  Item("1020");
  mArgJoursIndice0 = Cur(100);
  mArgJoursIndice1 = Cur(5);
  mMontant = Cur(1000);
  LigneEcrit(1);
  EXPECT_EQ(mLigTauxOuv[mNbLignes], Cur("0.83"));
  EXPECT_EQ(mLigBaseOuv[mNbLignes], Cur(1200));
  EXPECT_EQ(mNbLignes, 8);
}

TEST_F(LigneTest, RefusedLineChangesNothing) {
  mNbLignes = 100;
  mRubZO = 10;
  mRubZP = 12;
  mMontant = Cur(10);
  mMontantPat = Cur(5);
  const Instantane avant = Prend();
  try {
    LigneEcrit(1);
    FAIL() << "the 101st line was written";
  } catch (const VbError& e) {
    EXPECT_EQ(e.number(), kErrSubscript);
    EXPECT_EQ(e.description(), "Plus de 100 lignes dans le bulletin (rubrique 1010)");
  }
  EXPECT_TRUE(Prend() == avant);

  // A cell outside the array: the item names it, nothing moves.
  struct {
    int16_t zo, zp, heures;
    const char* texte;
  } cellules[] = {{251, 0, 0, "Cellule de cumul 251 hors de 0 à 250 (rubrique 1010)"},
                  {10, -300, 0, "Cellule de cumul 300 hors de 0 à 250 (rubrique 1010)"},
                  {10, 0, 400, "Cellule de cumul 400 hors de 0 à 250 (rubrique 1010)"}};
  mNbLignes = 3;
  for (const auto& c : cellules) {
    SCOPED_TRACE(c.texte);
    mRubZO = c.zo;
    mRubZP = c.zp;
    mRubZHeures = c.heures;
    const Instantane avantCellule = Prend();
    try {
      LigneEcrit(1);
      ADD_FAILURE() << "written";
    } catch (const VbError& e) {
      EXPECT_EQ(e.description(), c.texte);
    }
    EXPECT_TRUE(Prend() == avantCellule);
  }

  // Days at another index of the whole month would divide by zero: refused first too.
  mRubZO = 10;
  mRubZP = 0;
  mRubZHeures = 0;
  mArgJoursIndice0 = Cur(10);
  mArgJoursIndice1 = Cur(30);
  const Instantane avantJours = Prend();
  EXPECT_THROW(LigneEcrit(1), VbError);
  EXPECT_TRUE(Prend() == avantJours);
}

TEST_F(LigneTest, FullTableReachesTheContributionsPassErrorPath) {
  mNbLignes = 100;
  mRubBCOT = "100000000000000";
  mMontant = Cur(10);
  const Instantane avant = Prend();
  EXPECT_EQ(ArreteSurErreur("Calcule_Charges", kCodeErreurPasseCharges, [this] { EcritLigne(); }),
            kCodeErreurPasseCharges);
  EXPECT_NE(Context().last_error.find("Plus de 100 lignes dans le bulletin"), std::string::npos);
  // The writer refused before its working totals moved.
  EXPECT_TRUE(Prend() == avant);
  // Lines the writers drop anyway go their way at a full table: a zero line, an amount that
  // rounds to 0, contribution amounts that cancel.
  mMontant = Currency();
  EXPECT_NO_THROW(EcritLigne());
  mMontantPat = Cur("0.001");
  EXPECT_NO_THROW(EcritLignePatronale());
  mMontant = Cur(10);
  mMontantPat = Cur(-10);
  EXPECT_NO_THROW(EcritLigneCotisation());
  EXPECT_EQ(mNbLignes, 100);
  mMontantPat = Cur(1);
  EXPECT_THROW(EcritLignePatronale(), VbError);
  EXPECT_TRUE(Prend() == avant);
  // In June (unit 12): an employee line that the unit exclusion or the month rule drops is no
  // 101st line; "COMM" keeps no zero line once the month rule has emptied the method text. A line
  // of a listed month is refused.
  struct {
    const char* codes;
    bool refusee;
  } regles[] = {{"-UC12", false}, {"MOIS=05", false}, {"MOIS=05 COMM", false}, {"MOIS=06", true}};
  for (const auto& r : regles) {
    SCOPED_TRACE(r.codes);
    Item("1010");
    mRubCodes = r.codes;
    mMontant = Cur(10);
    if (r.refusee) {
      EXPECT_THROW(EcritLigne(), VbError);
    } else {
      EXPECT_NO_THROW(EcritLigne());
    }
    EXPECT_EQ(mMontant, Currency());
    EXPECT_TRUE(Prend() == avant);
  }
  // The amount tested is the one written, less the days at the previous index: 10.00 less 10.00
  // writes no line of its own (its companion line of item 7 still would, and is refused under its
  // item); 0 less 10.00 writes -10.00, refused before any total moves, as 10.00 less 4.00 is.
  struct {
    const char* cas;
    const char* montant;
    const char* jours;
    const char* rubrique;
  } jours[] = {{"cancelled by the days", "10", "10", "7"},
               {"nothing but the days", "0", "10", "1010"},
               {"less the days", "10", "4", "1010"}};
  for (const auto& j : jours) {
    SCOPED_TRACE(j.cas);
    Item("1010");
    mMontant = Cur(j.montant);
    mArgJoursIndice0 = Cur(j.jours);
    mArgJoursIndice1 = Cur(25);
    try {
      EcritLigne();
      ADD_FAILURE() << "a 101st line was written";
    } catch (const VbError& e) {
      EXPECT_EQ(e.description(),
                std::string("Plus de 100 lignes dans le bulletin (rubrique ") + j.rubrique + ")");
    }
    EXPECT_TRUE(Prend() == avant);
  }
}

TEST_F(LigneTest, RazLigneClearsTheLineButNotTheSecondDates) {
  mBase = mMontant = mMontantPat = mBasePat = mTauxPat = mValMethodeR = Cur(3);
  mTaux = 4;
  mTopPlafonne = mTopPeriode = 1;
  mArticleLigne = mRubLibVar = "x";
  mDtDebut = mDtFin = mDtDebutRegul = mDtFinRegul = 45000;
  mLigneDivers = 5;
  mRubZO = mRubZP = 12;
  mCoefMontant = Cur(-1);
  mSigneMontant = -1;
  RazLigne();
  EXPECT_EQ(mBase, Currency());
  EXPECT_EQ(mMontant, Currency());
  EXPECT_EQ(mMontantPat + mBasePat + mTauxPat + mValMethodeR, Currency());
  EXPECT_EQ(mTaux, 0);
  EXPECT_EQ(mTopPlafonne + mTopPeriode + mRubZO + mRubZP, 0);
  EXPECT_EQ(mArticleLigne + mRubLibVar, "");
  EXPECT_EQ(mDtDebut + mDtFin, 0);
  EXPECT_EQ(mLigneDivers, 0);
  EXPECT_EQ(mCoefMontant, Cur(1));
  EXPECT_EQ(mSigneMontant, 1);
  EXPECT_EQ(mDtDebutRegul, 45000);
  EXPECT_EQ(mDtFinRegul, 45000);
}

TEST_F(LigneTest, ResetsClearTheWritersWorkingFields) {
  for (int rerun = 0; rerun < 2; ++rerun) {
    SCOPED_TRACE(rerun);
    mMontantGreve = mMontant1109 = mCumulEcritLigne1 = mArgJoursIndice0 = mValeurSaisie = Cur(1);
    mModeProrata = 1;
    mMoisCourant = "06";
    mCoefMontant = Cur(-1);
    mSigneMontant = -1;
    if (rerun == 1) {
      InitVariablesRecalculeCalc();
    } else {
      InitVariablesGlobalesCalc();
    }
    EXPECT_EQ(mMontantGreve + mMontant1109 + mCumulEcritLigne1 + mArgJoursIndice0 + mValeurSaisie,
              Currency());
    EXPECT_EQ(mModeProrata, 0);
    EXPECT_EQ(mMoisCourant, "");
    // A line written before any clear is not multiplied by 0.
    EXPECT_EQ(mCoefMontant, Cur(1));
    EXPECT_EQ(mSigneMontant, 1);
  }
}

TEST_F(LigneTest, CommentaireTexts) {
  mMatricule = "A123";
  mTMoisPrec[24] = Cur(2000);
  mRubT4 = Cur(10);
  mMontant = Cur(2150);  // 7.5 %: no warning
  Commentaire(Cur(1931), "Net", 24);
  EXPECT_EQ(mDetail, "");
  mMontant = Cur(2300);  // 15 %
  Commentaire(Cur(1931), "Net", 24);
  EXPECT_EQ(mDetail,
            "            Matricule A123\r\n  Le Net de 2300 Euros\r\n\r\n"
            "      Diffère de plus de  10%\r\n   (Valeur4 de la rubrique 1931)\r\n\r\n"
            " du salaire du mois précédent\r\n            2000 Euros");
  EXPECT_FALSE(mBulletin && !mBulletin->mCommentaire.empty());  // kind 0: no comment

  mDetail = "";
  mRubT4 = Cur("250.5");
  mTMoisPrec[24] = Cur("1999.5");
  Commentaire(Cur(1931), "Net", 24);  // 300.5 above 250.5
  EXPECT_EQ(mDetail,
            "            Matricule A123\r\n  Le Net de 2300 Euros\r\n\r\n"
            "   Diffère de plus de  250.5 Euros\r\n   (Valeur4 de la rubrique 1931)\r\n\r\n"
            " par rapport au salaire du mois\r\n  précédent 1999,5 Euros");

  mDetail = "";
  mRubT4 = Cur(2000);
  mTMoisPrec[24] = Currency();
  mMontant = Cur("2300.25");
  Commentaire(Cur(1931), "Net", 24);
  EXPECT_EQ(mDetail,
            "            Matricule A123\r\n  Le Net de 2300,25 Euros\r\n\r\n"
            " est supérieur au plafond de 2000 Euros \r\n"
            "  défini en Valeur4 de la rubrique 1931");

  // The employee's own number when the employee is loaded.
  mAgent = std::make_shared<Agent>();
  mAgent->mMATRICULE = "00042";
  Commentaire(Cur(1931), "Net", 24);
  EXPECT_EQ(mDetail.substr(0, 33), "            Matricule 00042\r\n  Le");

  // No previous month: a variation cannot be measured.
  mDetail = "";
  mRubT4 = Cur(10);
  Commentaire(Cur(1931), "Net", 24);
  EXPECT_EQ(mDetail, "");
}

TEST_F(LigneTest, SignOfTheCurrentItem) {
  struct {
    const char* ttype;
    int signe;
    const char* apres;
  } cases[] = {{"P ", 1, "PD"}, {"PX", -1, "PX"}, {"ND", -1, "ND"},
               {"N ", 1, "N "}, {"P", -1, "P"},   {"", 1, ""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ttype);
    mRubTTYPE = c.ttype;
    EXPECT_EQ(getSigneCode(), Cur(c.signe));
    EXPECT_EQ(mRubTTYPE, c.apres);
  }
}

TEST_F(LigneTest, ProrataLigne) {
  mProrataTotal = Cur(30);
  mProrataDeduit = Cur(3);
  mMontant = Cur(1000);
  ProrataLigne(2);
  EXPECT_EQ(mMontant, Cur(900));
  EXPECT_EQ(mMontantGreve, Cur(900));

  // Mode 1 replaces the line's signed amount in the strike total by the prorated one.
  mMontantGreve = Cur(500);
  mMontantSigne = Cur(1000);
  mMontant = Cur(1000);
  ProrataLigne(1);
  EXPECT_EQ(mMontant, Cur(900));
  EXPECT_EQ(mMontantGreveBrut, Cur(1000));
  EXPECT_EQ(mMontantGreve, Cur(400));

  // No month length: nothing divides, the amount stays.
  mProrataTotal = Currency();
  mMontantGreve = Currency();
  mMontant = Cur(1000);
  ProrataLigne(1);
  ProrataLigne(2);
  EXPECT_EQ(mMontant, Cur(1000));
  EXPECT_EQ(mMontantGreve, Cur(2000));
}

TEST_F(LigneTest, EmployerPartIntoCsgAndCrdBases) {
  struct {
    const char* t4;
    const char* drapeau;
    Currency cellules4et76;
    Currency cellule95;
    const char* t4Apres;
  } cases[] = {
      {"3", "2", Cur(-6), Cur(-6), "3"},
      {"3", "1", Cur(6), Cur(6), "3"},
      {"150", "1", Cur(200), Currency(), "100"},  // capped: cell 95 left alone
      {"97", "1", Cur(194), Currency(), "97"},
      {"0.5", "1", Cur(1), Cur(1), "0.5"},  // no percentage conversion here
      {"3", "0", Currency(), Currency(), "3"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.t4) + " " + c.drapeau);
    InitVariablesGlobalesCalc();
    Item("1010");
    mRubBCOT = std::string("000") + c.drapeau + "00000000000";
    mRubT4 = Cur(c.t4);
    mRubZP = 76;
    mMontantPat = Cur(200);
    CalculT4Complements();
    EXPECT_EQ(mCumul[4], c.cellules4et76);
    EXPECT_EQ(mCumul[76], c.cellules4et76);
    EXPECT_EQ(mCumul[95], c.cellule95);
    EXPECT_EQ(mRubT4, Cur(c.t4Apres));
    EXPECT_EQ(mRubZP, 0);
    EXPECT_EQ(mRubBCOT, "000000000000000");
  }
}

}  // namespace
}  // namespace remuvax
