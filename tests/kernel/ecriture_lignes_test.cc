// The line writers by kind: exclusions, options, zero lines, the item's flags and multipliers, the
// grouping list, the direct cell writer, and the keyword methods they apply.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "kernel/ligne_fixture.h"
#include "reference/bulletin.h"
#include "reference/rubriques_col.h"
#include "runtime/engine_context.h"
#include "runtime/vb_error.h"

namespace remuvax {
namespace {

class EcritureTest : public LigneTest {
 protected:
  using Ecrivain = std::function<void()>;
  std::string CommentaireBulletin() const { return mBulletin ? mBulletin->mCommentaire : ""; }
};

TEST_F(EcritureTest, UnitExclusionClearsTheLine) {
  struct {
    const char* nom;
    Ecrivain ecrivain;
  } ecrivains[] = {{"employee", [this] { EcritLigne(); }},
                   {"employer", [this] { EcritLignePatronale(); }},
                   {"contribution", [this] { EcritLigneCotisation(); }},
                   {"information", [this] { EcritLigneInfo(); }}};
  for (const auto& e : ecrivains) {
    for (const char* unite : {"12", "13"}) {
      SCOPED_TRACE(std::string(e.nom) + " unit " + unite);
      InitVariablesGlobalesCalc();
      Item("1010");
      mUC = unite;
      mRubCodes = "-UC12";
      mMontant = Cur(100);
      mMontantPat = Cur(40);
      e.ecrivain();
      const bool exclu = std::string(unite) == "12";
      EXPECT_EQ(mNbLignes, exclu ? 0 : 1);
      EXPECT_EQ(mMontant, Currency());  // cleared either way
      EXPECT_EQ(mMontantPat, Currency());
    }
  }
  // Kind 5 has no exclusion.
  mUC = "12";
  mRubCodes = "-UC12";
  mMontant = Cur(1);
  EcritLigneType5();
  EXPECT_EQ(mNbLignes, 2);
}

TEST_F(EcritureTest, EmployeeLineOptionsAndZeroLines) {
  struct {
    const char* cas;
    const char* codes;
    const char* cleMois;
    const char* montant;
    int lignes;
    const char* stocke;
  } cases[] = {
      {"listed month keeps the amount", "MOIS=06 COMM", "202606", "100", 1, "100"},
      {"other month: amount 0, method text gone", "MOIS=06 COMM", "202607", "100", 0, ""},
      {"COMM writes a zero line", "COMM", "202606", "0", 1, "0"},
      {"IMP writes a zero line", "IMP=1", "202606", "0", 1, "0"},
      {"a zero line is dropped", "", "202606", "0", 0, ""},
      {"amounts are rounded", "", "202606", "10.005", 1, "10.01"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.cas);
    InitVariablesGlobalesCalc();
    Item("1010");
    mCleMois = c.cleMois;
    mRubCodes = c.codes;
    mMontant = Cur(c.montant);
    EcritLigne();
    EXPECT_EQ(mNbLignes, c.lignes);
    if (c.lignes == 1) {
      EXPECT_EQ(mLigMontOuv[1], Cur(c.stocke));
    }
    EXPECT_EQ(mMontant, Currency());
  }
  // The month filter also drops item 1898's amount for status 3.
  mStatut = 3;
  mValRub1898 = Cur(5);
  mCleMois = "202607";
  mRubCodes = "MOIS=06";
  mMontant = Cur(1);
  EcritLigne();
  EXPECT_EQ(mValRub1898, Currency());
  EXPECT_EQ(mMoisCourant, "07");
}

// A month list is read as the month's two digits anywhere in the text; one in which no month 01 to
// 12 occurs pays the item in no month and is reported, the amount staying 0.
TEST_F(EcritureTest, MonthListsThatNameNoMonthAreReported) {
  struct {
    const char* codes;
    const char* cleMois;
    bool paye;
    bool signale;
  } cases[] = {
      {"MOIS=13", "202611", false, true},       {"MOIS=", "202611", false, true},
      {"MOIS=NOVEMBRE", "202611", false, true}, {"MOIS=11/0", "202611", true, false},
      {"MOIS=11/0", "202610", false, false},    {"MOIS=06-12", "202612", true, false},
      {"MOIS=0612", "202606", true, false},     {"MOIS=06,12", "202607", false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.codes) + " in " + c.cleMois);
    InitVariablesGlobalesCalc();
    mBulletin = std::make_shared<clsBulletin>();
    mIdSitu = 101;
    Item("4510");
    mCleMois = c.cleMois;
    mRubCodes = c.codes;
    mMontant = Cur(600);
    EcritLigne();
    EXPECT_EQ(mNbLignes, c.paye ? 1 : 0);
    const std::string rapport = std::string("Situation 101 : rubrique 4510 : la liste de mois \"") +
                                c.codes +
                                "\" ne contient aucun mois de 01 à 12, la rubrique vaut 0";
    EXPECT_EQ(mBulletin->mSignalements,
              c.signale ? std::vector<std::string>{rapport} : std::vector<std::string>{});
  }
}

TEST_F(EcritureTest, PBlankBecomesPDWithBothMultipliers) {
  mRubTTYPE = "P ";
  mRubZO = 10;
  mMontant = Cur(100);
  EcritLigne();
  EXPECT_EQ(mRubTTYPE, "PD");
  EXPECT_EQ(mLigMontOuv[1], Cur(100));
  EXPECT_EQ(mCumul[10], Cur(100));
  EXPECT_EQ(mTotalMontantOuv, Cur(-100));
  EXPECT_EQ(mCoefMontant, Cur(1));  // cleared after the line
  // "P" alone: sign -1 only.
  Item("1011");
  mRubTTYPE = "PX";
  mMontant = Cur(100);
  EcritLigne();
  EXPECT_EQ(mLigMontOuv[2], Cur(-100));
  EXPECT_EQ(mTotalMontantOuv, Currency());
}

TEST_F(EcritureTest, EmployerAndContributionZeroLines) {
  Item("99");
  EcritLignePatronale();
  EXPECT_EQ(mNbLignes, 1);  // item 99 is written without amounts
  Item("98");
  EcritLignePatronale();
  EXPECT_EQ(mNbLignes, 1);

  // Employer line: a base from the worker base, slot 1 for an employer amount on slot 2.
  Item("1100");
  mMontantPat = Cur("12.345");
  mBase = Cur(1000);
  EcritLignePatronale();
  EXPECT_EQ(mNbLignes, 2);
  EXPECT_EQ(mLigMontPat[2], Cur("12.35"));
  EXPECT_EQ(mLigBasePat[2], Cur(1000));
  EXPECT_EQ(mLigArticle[2], "6411");

  // Amounts that cancel make no contribution line, unless it is a capped one.
  Item("1040");
  mMontant = Cur(10);
  mMontantPat = Cur(-10);
  EcritLigneCotisation();
  EXPECT_EQ(mNbLignes, 2);
  mMontant = Cur(10);
  mMontantPat = Cur(-10);
  mTopPlafonne = 1;
  EcritLigneCotisation();
  EXPECT_EQ(mNbLignes, 3);
  EXPECT_EQ(mTopPlafonne, 0);
  EXPECT_EQ(mLigBasePat[3], Currency());
}

TEST_F(EcritureTest, FlagsOfTheItemMoveTheWorkingTotals) {
  // `methode2` is the catalogue's second method text of the item. The current item's texts stay
  // empty, as a formula target leaves them: "CSGTOT" is still seen in the catalogue's text.
  struct {
    const char* cas;
    const char* methode2;
    Ecrivain ecrivain;
    Currency total1, total5, total7;
  } cases[] = {
      {"employee line", "", [this] { EcritLigne(); }, Cur(100), Cur(100), Cur(-100)},
      {"CSGTOT skips total 7", "CSGTOT", [this] { EcritLigne(); }, Cur(100), Cur(100), Currency()},
      {"employer line: positions 4 to 6", "", [this] { EcritLignePatronale(); }, Currency(),
       Cur(100), Currency()},
      {"contribution line", "", [this] { EcritLigneCotisation(); }, Cur(100), Cur(100), Cur(-100)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.cas);
    InitVariablesGlobalesCalc();
    mRubriques = std::make_shared<RubriquesCol>();
    auto rub = std::make_shared<Rubrique>();
    rub->CLERUB = "1010";
    rub->METHODE2 = c.methode2;
    mRubriques->AjouteRubrique(rub);
    Item("1010");
    mRubBCOT = "100010200000000";
    mMontant = Cur(100);
    c.ecrivain();
    EXPECT_EQ(mTotauxTravail[1], c.total1);
    EXPECT_EQ(mTotauxTravail[5], c.total5);
    EXPECT_EQ(mTotauxTravail[7], c.total7);
  }
}

TEST_F(EcritureTest, RunningAmountsOfTheWriters) {
  // Keyword "IND", items 135 to 139 and items 29.. keep their own sums.
  Item("1370");
  mRubMOTCLE = "IND";
  mMontant = Cur(10);
  EcritLigne();
  EXPECT_EQ(mCumulMotCleIND, Cur(10));
  EXPECT_EQ(mCumul135a139, Cur(10));
  Item("2905");
  mMontant = Cur(7);
  EcritLigne();
  EXPECT_EQ(mCumulEcritLigne1, Cur(7));
  EXPECT_EQ(mCumul135a139, Cur(10));

  // A line of the strike total adds its signed amount.
  Item("1500");
  mRubTTYPE = "P";
  mModeProrata = 1;
  mMontant = Cur(30);
  EcritLigne();
  EXPECT_EQ(mMontantGreve, Cur(-30));
  EXPECT_EQ(mModeProrata, 0);

  // Items on "B": strike flag "A", hours of family 1109, rest hours.
  Item("2201");
  mRubPOSRUB = "B";
  mRubBCOT = "0A0002000000000";
  mRubT4 = Cur(2);
  mMontantSigne = Cur(5);
  mMontantGreve = Currency();
  mMontant = Cur(50);
  mBase = Cur(4);
  EcritLigne();
  EXPECT_EQ(mMontantGreve, Cur(-5));
  EXPECT_EQ(mMontant1109, Cur(50));
  EXPECT_EQ(mHeures1109, Cur(4));
  Item("2202");
  mRubPOSRUB = "B";
  mRubBCOT = "010000000000000";
  mRubMETHODE = "REPOS";
  mRubCodes = "REPOS";
  mRubT4 = Cur(2);
  mMontant = Cur(50);
  mBase = Cur(4);
  EcritLigne();
  EXPECT_EQ(mCumulPlafA1, Cur(8));
  EXPECT_EQ(mTotauxTravail[2], Currency());  // the flag was consumed
  EXPECT_EQ(mRubMETHODE, "");
}

TEST_F(EcritureTest, GroupingList) {
  mCodesGroupe[1] = "500";
  mCodesGroupe[2] = "510";
  mCodesGroupe[3] = "510";
  mCodesGroupe[4] = "";
  mCodesGroupe[5] = "520";
  Item("510");
  mMontant = Cur(7);
  EcritLigne();
  EXPECT_EQ(mCumulEcritLigne2, Cur(14));  // once per matching entry
  EXPECT_EQ(mNbLignes, 1);
  Item("520");  // past the empty entry
  mMontant = Cur(7);
  EcritLigne();
  EXPECT_EQ(mCumulEcritLigne2, Cur(14));

  // The grouping item: no line without an amount or outside its own step; the line is left as it
  // was for the caller.
  Item("500");
  mBase = Cur(3);
  EcritLigne();
  EXPECT_EQ(mBase, Cur(3));
  mMontant = Cur(14);
  EcritLigne();
  EXPECT_EQ(mNbLignes, 2);
  EXPECT_EQ(mMontant, Cur(14));
  mTopLigne = 1;
  EcritLigne();
  EXPECT_EQ(mNbLignes, 3);
  EXPECT_EQ(mLigMontOuv[3], Cur(14));
}

TEST_F(EcritureTest, DaysAtAnotherIndex) {
  Item("1020");
  mRubZO = 11;
  mMontant = Cur(1000);
  mArgJoursIndice0 = Cur(100);
  mArgJoursIndice1 = Cur(5);
  mArgJoursIndice2 = Cur(500);
  EcritLigne();
  ASSERT_EQ(mNbLignes, 2);
  EXPECT_EQ(mLigLibelle[1], "Rubrique 1020 ( 25 Jours)");
  EXPECT_EQ(mLigMontOuv[1], Cur(900));
  EXPECT_EQ(mLigTauxOuv[1], Cur("0.83"));
  EXPECT_EQ(mLigBaseOuv[1], Cur(1080));
  EXPECT_EQ(mCumul[11], Cur(900));
  // The companion line: item 7, no cell.
  EXPECT_EQ(mLigRub[2].ToText(), "7");
  EXPECT_EQ(mLigLibelle[2], " Plus 5 Jours à l'indice 500");
  EXPECT_EQ(mLigMontOuv[2], Cur(100));
  EXPECT_EQ(mLigTauxOuv[2], Cur("0.17"));
  EXPECT_EQ(mLigBaseOuv[2], Cur(600));
  EXPECT_EQ(mTotalMontantOuv, Cur(1000));
  EXPECT_EQ(mMontantGreve, Cur(100));
  EXPECT_EQ(mArgJoursIndice0, Currency());
}

TEST_F(EcritureTest, CompanionDayAndHourLines) {
  auto rub = std::make_shared<Rubrique>();
  rub->CLERUB = "3619";
  rub->libelle = "Jours";
  rub->TTYPE = "ND";
  rub->ZO = Cur(10);
  mRubriques->AjouteRubrique(rub);
  struct {
    const char* cas;
    const char* methode;
    Currency jours, heures, jours2, quotite;
    const char* libelle;
    Currency montant;
  } cases[] = {
      {"days", "/30", Cur(3), Currency(), Currency(), Currency(), "Jours (- 3 Jours)", Cur(-60)},
      {"hours", "/151.67", Currency(), Cur(10), Currency(), Cur(100), "Jours (- 10 Heures)",
       Cur("-39.56")},
      {"days on the item", "/30", Currency(), Currency(), Cur(3), Currency(),
       "Rubrique 1010 (- 3 Jours)", Cur(-3)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.cas);
    InitVariablesGlobalesCalc();
    Item("1010");
    mRubMETHODE = c.methode;
    mNbJoursLigne = c.jours;
    mNbHeuresLigne = c.heures;
    mNbJoursLigne2 = c.jours2;
    mTabAgent[23] = c.quotite;
    mMontant = Cur(600);
    EcritLigne();
    ASSERT_EQ(mNbLignes, 2);
    EXPECT_EQ(mLigLibelle[2], c.libelle);
    EXPECT_EQ(mLigMontOuv[2], c.montant);
    EXPECT_EQ(mMontantRef, Currency());
  }
  // Hours without a working-time share cannot be priced: the error reaches the pass.
  InitVariablesGlobalesCalc();
  Item("1010");
  mRubMETHODE = "/151.67";
  mNbHeuresLigne = Cur(10);
  mMontant = Cur(600);
  EXPECT_THROW(EcritLigne(), VbError);
  EXPECT_EQ(mNbLignes, 1);
  // The failed companion line leaves the line being built cleared (the hours branch had set base
  // 600 and rate 10) and its reference amount dropped: the next line carries only its own amount
  // and raises nothing.
  EXPECT_EQ(mBase, Currency());
  EXPECT_EQ(mTaux, 0);
  EXPECT_EQ(mMontantRef, Currency());
  Item("1020");
  mMontant = Cur(50);
  EcritLigne();
  ASSERT_EQ(mNbLignes, 2);
  EXPECT_EQ(mLigRub[2].ToText(), "1020");
  EXPECT_EQ(mLigBaseOuv[2], Currency());
  EXPECT_EQ(mLigTauxOuv[2], Currency());
  EXPECT_EQ(mLigMontOuv[2], Cur(50));
  mNbLignes = 1;
  // No reference amount: no companion line.
  Item("1010");
  mMontantRef = Currency();
  mNbJoursLigne = Cur(3);
  mMontant = Cur(600);
  EcritLigne();
  EXPECT_EQ(mNbLignes, 2);
}

// An error in the companion line, through the upper pass's error path: the text names the item and
// the companion line's procedure, not the step that wrote the item; the step's name is back after.
TEST_F(EcritureTest, CompanionLineErrorNamesItsProcedure) {
  auto rub = std::make_shared<Rubrique>();
  rub->CLERUB = "3619";
  rub->libelle = "Jours";
  rub->TTYPE = "ND";
  mRubriques->AjouteRubrique(rub);
  struct {
    const char* cas;
    const char* methode;
    Currency jours, heures, montant;
    const char* description;
  } cases[] = {
      // 10 hours with no working-time share: no monthly hours to divide by.
      {"hours without share", "/151.67", Currency(), Cur(10), Cur(600), "Division par zéro"},
      // 600 x 100,000,000,000,000 days / 30 lies beyond the amount type.
      {"days beyond the amount type", "/30", Cur("100000000000000"), Currency(), Cur(600),
       "Dépassement de capacité"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.cas);
    InitVariablesGlobalesCalc();
    Item("1010");
    mRubMETHODE = c.methode;
    mNbJoursLigne = c.jours;
    mNbHeuresLigne = c.heures;
    mMontant = c.montant;
    mNomProcedure = "SALAIRE_BASE";
    EXPECT_FALSE(ReprendSurErreur("B", [this] { EcritLigne(); }));
    EXPECT_EQ(Context().last_error, std::string("Erreur Calcule_Haut \r\nRubrique 3619\r\n") +
                                        " Fonction EcritLigneJoursHeures\r\n" + c.description);
    EXPECT_EQ(mNomProcedure, "SALAIRE_BASE");
  }
}

TEST_F(EcritureTest, CatalogueItemThroughLireRUBTab) {
  // A contribution item as the catalogue holds it: worker cell 44, employer cell 61, total 1, the
  // employer article on slot 1.
  auto rub = std::make_shared<Rubrique>();
  rub->CLERUB = "1040";
  rub->libelle = "Sécurité sociale";
  rub->ZO = Cur(44);
  rub->ZP = Cur(61);
  rub->BCOT = "1";
  rub->TTYPE = "N";
  rub->TOUV = Cur("6.9");
  rub->TPAT = Cur(13);
  rub->ARTICLE = "6451";
  mRubriques->AjouteRubrique(rub);
  mCumul[61] = Cur(1000);
  mNoRubrique = Variant(int32_t{1040});
  LireRUBTab(mNoRubrique);
  mBase = Cur(2000);
  mTaux = mRubTOUV.ToDouble() * 100;
  mMontant = Cur(2000) * mRubTOUV;
  mTauxPat = mRubTPAT * Cur(100);
  mMontantPat = Cur(2000) * mRubTPAT;
  EcritLigneCotisation();
  ASSERT_EQ(mNbLignes, 1);
  EXPECT_EQ(mLigLibelle[1], "Sécurité sociale");
  EXPECT_EQ(mLigMontOuv[1], Cur(138));
  EXPECT_EQ(mLigMontPat[1], Cur(260));
  EXPECT_EQ(mLigTauxOuv[1], Cur("6.9"));
  EXPECT_EQ(mLigBasePat[1], Cur(2000));
  EXPECT_EQ(mLigArticle[1], "6451");
  EXPECT_EQ(mCumul[44], Cur(138));
  EXPECT_EQ(mCumul[61], Cur(740));  // the employer cell is lowered
  EXPECT_EQ(mTotauxTravail[1], Cur(138));
  EXPECT_EQ(mTotalMontantOuv, Cur(138));
  EXPECT_EQ(mTotalMontantPat, Cur(260));
}

TEST_F(EcritureTest, AjouteCumulKeepsCells21And22Together) {
  struct {
    int16_t statut;
    int16_t code;
    int16_t cellule1, cellule2;
    Currency montant, c21, c22;
  } cases[] = {
      {1, 0, 21, 20, Cur(30), Cur(130), Cur(20)},
      {9, 0, 21, 20, Cur(200), Cur(300), Currency()},
      {1, 30, 21, 20, Cur(120), Cur(120), Cur(30)},  // code 30 sets the cell
      {1, 30, 21, 20, Currency(), Currency(), Currency()},
      {2, 0, 20, 21, Cur(30), Cur(130), Cur(20)},  // other statuses take the second cell
      {2, 0, 21, 22, Cur(30), Cur(100), Cur(80)},  // cell 22 itself: added plainly
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.statut) + " " + std::to_string(c.code));
    mStatut = c.statut;
    mCumul[21] = Cur(100);
    mCumul[22] = Cur(50);
    AjouteCumul(c.code, c.cellule1, c.cellule2, c.montant);
    EXPECT_EQ(mCumul[21], c.c21);
    EXPECT_EQ(mCumul[22], c.c22);
  }
  mStatut = 2;
  EXPECT_THROW(AjouteCumul(0, 21, 251, Cur(1)), VbError);
}

TEST_F(EcritureTest, Keywords) {
  struct {
    const char* methode;
    const char* methode2;
    Currency base;
    double taux;
    Currency tauxPat;
    Currency montantRef;
  } cases[] = {
      {"TAUX", "TAUX", Cur(100), 2, Cur(12), Currency()},  // exchanged twice
      {"TAUX", "", Cur(2), 100, Cur(12), Currency()},
      {"TAUXBASE", "", Cur(2), 100, Cur(12), Currency()},  // no entered value: as TAUX
      {"", "TAUXBASE", Cur(100), 2, Cur(12), Currency()},  // first block only
      {"/100", "", Cur(100), 0.02, Cur("0.12"), Currency()},
      {"*100", "", Cur(100), 2, Cur(12), Currency()},  // both above 1
      {"TEMPS", "", Cur("151.67"), 15, Cur(12), Currency()},
      {"/30", "", Cur(100), 2, Cur(12), Cur(600)},
      {"/60", "", Cur(100), 2, Cur(12), Cur(300)},
      {"/90", "", Cur(100), 2, Cur(12), Cur(200)},
      {"/180", "/151.67", Cur(100), 2, Cur(12), Cur(600)},
      {"INCONNU", "", Cur(100), 2, Cur(12), Currency()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.methode) + "|" + c.methode2);
    mRubMETHODE = c.methode;
    mRubMETHODE2 = c.methode2;
    mBase = Cur(100);
    mTaux = 2;
    mTauxPat = Cur(12);
    mMontant = Cur(600);
    mMontantRef = Currency();
    mCumul[14] = Cur("151.67");
    mValeurTH = Cur(15);
    mCoefMontant = Cur(-1);
    MethodeLG();
    EXPECT_EQ(mBase, c.base);
    EXPECT_DOUBLE_EQ(mTaux, c.taux);
    EXPECT_EQ(mTauxPat, c.tauxPat);
    EXPECT_EQ(mMontantRef, c.montantRef);
  }
  // TAUX resets the multiplier and consumes its text; TEMPS stays.
  mRubMETHODE = "TAUX";
  mRubMETHODE2 = "TEMPS";
  mCoefMontant = Cur(-1);
  MethodeLG();
  EXPECT_EQ(mCoefMontant, Cur(1));
  EXPECT_EQ(mRubMETHODE, "");
  EXPECT_EQ(mRubMETHODE2, "TEMPS");

  // With an entered value, TAUXBASE rescales the base on it.
  mRubMETHODE = "TAUXBASE";
  mRubMETHODE2 = "";
  mBase = Cur(100);
  mTaux = 2;
  mValeurSaisie = Cur(4);
  MethodeLG();
  EXPECT_EQ(mBase, Cur(50));
  EXPECT_DOUBLE_EQ(mTaux, 4);

  // The comparisons with 1 are strict, and fractions of a percent are scaled up.
  mRubMETHODE = "/100";
  mTaux = 0.5;
  mTauxPat = Cur(1);
  MethodeLG();
  EXPECT_DOUBLE_EQ(mTaux, 0.5);
  EXPECT_EQ(mTauxPat, Cur(1));
  mRubMETHODE = "*100";
  mTauxPat = Cur("0.5");
  MethodeLG();
  EXPECT_DOUBLE_EQ(mTaux, 50);
  EXPECT_EQ(mTauxPat, Cur(50));

  // Both texts empty: a rate below 0.01 is scaled twice, for the passes' own items only.
  mRubMETHODE = mRubMETHODE2 = "";
  mPassageRub = 1;
  mTaux = 0.005;
  MethodeLG();
  EXPECT_DOUBLE_EQ(mTaux, 50);
  mPassageRub = 0;
  mTaux = 0.005;
  MethodeLG();
  EXPECT_DOUBLE_EQ(mTaux, 0.005);

  // Item 10's "NON" switches every keyword off.
  mMethodeRub10 = "NON";
  mRubMETHODE = "TAUX";
  mBase = Cur(100);
  MethodeLG();
  EXPECT_EQ(mBase, Cur(100));
  EXPECT_EQ(mRubMETHODE, "TAUX");
}

TEST_F(EcritureTest, LabelTemplates) {
  struct {
    const char* modele;
    const char* montant;
    const char* message;
  } cases[] = {
      {"<BASE> x <TAUX> = <MON>", "2500.5", "1000 x 2,5 = 2500,5"},
      {"Prime <MON=0> (non versée; versée)", "0", "Primenon versée"},
      {"Prime <MON=0> (non versée; versée)", "12", "Primeversée"},
      {"A <MON=0> (x; y) reste", "12", "Ay"},
      {"<MON=0> (rien; tout)", "0", "rien"},
      {"Taux <MON=0> (sans parenthèse fermante; ni rien", "0",
       "Taux <MON=0> (sans parenthèse fermante; ni rien"},
      {"Taux <MON=0> (sans point-virgule)", "0", "Taux <MON=0> (sans point-virgule)"},
      {"Texte fixe", "0", "Texte fixe"},
      {"<MON> et <MON>", "3", "3 et <MON>"},  // the first occurrence only
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.modele);
    mBulletin.reset();
    mDetail = "";
    mRubMETHODE = "COMM=OBS";
    mRubOBS2 = c.modele;
    mBase = Cur(1000);
    mTaux = 2.5;
    mMontant = Cur(c.montant);
    MethodeLG();
    EXPECT_EQ(CommentaireBulletin(), c.message);
    EXPECT_EQ(mBase, Currency());
    EXPECT_EQ(mTaux, 0);
    EXPECT_EQ(mRubMETHODE, "COMM=OBS");
  }

  // Nothing to post: an empty or blank template, item 7911 without base and rate.
  for (const char* modele : {"", " "}) {
    mBulletin.reset();
    mDetail = "";
    mRubOBS2 = modele;
    MethodeLG();
    EXPECT_EQ(CommentaireBulletin(), "");
  }
  Item("7911");
  mRubMETHODE = "COMM=OBS";
  mRubOBS2 = "Rien";
  MethodeLG();
  EXPECT_EQ(CommentaireBulletin(), "");

  // An earlier text in the first block is posted as it is, base and rate kept; the second block
  // always builds its own.
  Item("1010");
  mDetail = "Texte de l'étape";
  mRubMETHODE = "COMM=OBS2";
  mRubMETHODE2 = "";
  mRubOBS2 = "Modèle";
  mBase = Cur(5);
  MethodeLG();
  EXPECT_EQ(CommentaireBulletin(), "Texte de l'étape");
  EXPECT_EQ(mBase, Cur(5));
  EXPECT_EQ(mRubMETHODE, "COMM=OBS");
  mRubMETHODE = "";
  mRubMETHODE2 = "COMM=OBS";
  MethodeLG();
  EXPECT_EQ(CommentaireBulletin(), "Modèle");
  // "COMM=OBS2" is only a keyword of the first text.
  mBulletin.reset();
  mRubMETHODE2 = "COMM=OBS2";
  MethodeLG();
  EXPECT_EQ(CommentaireBulletin(), "");
}

// A prorated pay line (POSRUB "B", BCOT position 2 "B") on a month of 30 days with 3 deducted:
// 1000 x 27 / 30 = 900.00 on the line, in cell 10 and in working total 1, which takes the
// prorated amount as the line does.
TEST_F(EcritureTest, ProratedLineTotalsTakeTheProratedAmount) {
  mRubPOSRUB = "B";
  mRubBCOT = "1B0000000000000";
  mRubZO = 10;
  mProrataTotal = Cur(30);
  mProrataDeduit = Cur(3);
  mMontant = Cur(1000);
  EcritLigne();
  ASSERT_EQ(mNbLignes, 1);
  EXPECT_EQ(mLigMontOuv[1], Cur(900));
  EXPECT_EQ(mCumul[10], Cur(900));
  EXPECT_EQ(mTotauxTravail[1], Cur(900));
}

}  // namespace
}  // namespace remuvax
