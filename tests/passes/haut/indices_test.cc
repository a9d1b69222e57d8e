// Steps K, M and N of the upper pass: the NBI line and its back-pay lines, the differential index
// line and the item-600 top-up with the housing bands, on a catalogue held in memory. A titular at
// index 366 (index salary 5907.34 x 366 / 100 / 12 = 1801.7387, cut to 1801.73), full time unless
// a case says otherwise. Item 600 tops up to index 371: 1826.3526, cut to 1826.35. The expected
// amounts are worked out in the comments.
#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "driver/calc.h"
#include "passes/catalogue_memoire.h"
#include "passes/haut/passe_haut_acces.h"
#include "reference/rappel.h"
#include "reference/rubriques_col.h"
#include "runtime/engine_context.h"
#include "runtime/log.h"
#include "testing/test_env.h"

namespace remuvax {
namespace {

using testing::Cur;
using testing::L;
using testing::V;
using Ligne = testing::Vue3;

const char* const kNbi = "Nouvelle bonification indiciaire";
const char* const kDiff = "Indemnité différentielle SMIC";

class HautIndicesTest : public ::testing::Test, public testing::CatalogueMemoire {
 protected:
  void SetUp() override {
    Prepare("indices", "haut.log");
    ttypeDefaut_ = "N ";
    posrubDefaut_ = "B";
    TitulaireJuin(366);
    Rub("9", kNbi);
    Rub("40", "Indice différentiel");
    Rub("9008", "Rappel sur période");
    Rub("9009", "Régularisation NBI");
    Rub("600", kDiff).T3 = V("371");
    mValeurSM = Cur("1801.73");
    mCumul[11] = Cur("1801.73");
  }

  // The catalogue item `cle`, made anew or taken back with its new label.
  Rubrique& Rub(const std::string& cle, const std::string& libelle) {
    if (auto existante = mRubriques->RubriqueGet(cle)) {
      existante->libelle = libelle;
      return *existante;
    }
    return CatalogueMemoire::Rub(cle, libelle);
  }

  void Rappel(const char* base, const char* montant, const std::string& libelle, double debut,
              double fin) {
    auto r = std::make_shared<clsRappel>();
    r->Base_Ouv = Cur(base);
    r->Montant_Ouv = Cur(montant);
    r->libelle = libelle;
    r->Rappel_Per_Debut = debut;
    r->Rappel_Per_Fin = fin;
    mObjetTravail.push_back(r);
  }
};

// The NBI line is the difference of the two index salaries each prorated and rounded: 10 points at
// 80 %: SI(376) = 22211.60 / 12 = 1850.96 -> x 0.8 = 1480.768 -> 1480.77; SI(366) x 0.8 =
// 1441.384 -> 1441.38; 39.39 (10 points alone would give 49.22 x 0.8 = 39.38). The line, cell 82,
// the index and the monthly salary take it; option 38 moves it to item 9000 + the option, and the
// index-100 presentation shows the points as the rate.
TEST_F(HautIndicesTest, NbiLineIsTheDifferenceOfTheRoundedProratedSalaries) {
  struct Cas {
    const char* nom;
    int16_t option38;
    const char* methode;
    const char* urssaf;
    Ligne ligne;
  };
  const Cas cas[] = {
      {"item 9", 0, "", "", L("9", kNbi, "10", "0", "39.39")},
      {"option 38", 2, "", "", L("9002", "NBI 2", "10", "0", "39.39")},
      {"index-100 method", 0, "INDICE100", "", L("9", kNbi, "5907.34", "10", "39.39")},
      {"URSSAF code 1", 0, "", " 1 ", L("9", kNbi, "5907.34", "10", "39.39")},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.nom);
    SetUp();
    Rubrique& r9 = Rub("9", kNbi);
    r9.METHODE = c.methode;
    r9.URSSAF = c.urssaf;
    Rub("9002", "NBI 2").T4 = V("2");
    mTabAgent[23] = Cur(80);
    mTabAgent[37] = Cur(10);
    mValeurSM = Cur("1441.38");
    mCumul[11] = Cur("1441.38");
    mCodesTable2[38] = c.option38;
    PasseHautTestAccess(*this).K();

    EXPECT_EQ(LignesOuv(), std::vector<Ligne>{c.ligne});
    EXPECT_EQ(mCumul[82], Cur("39.39"));
    EXPECT_EQ(mCumul[11], Cur("1480.77"));  // the line's own cell
    EXPECT_EQ(mValeurSM, Cur("1480.77"));
    EXPECT_EQ(mIndiceAgent, Cur(376));
    EXPECT_EQ(mCumulRegul, Cur("39.39"));
    EXPECT_EQ(mNoRubNBI, c.option38 == 0 ? 9 : 9002);
    EXPECT_EQ(mRubT4Indice, c.option38 == 0 ? Currency() : Cur(2));
  }
}

TEST_F(HautIndicesTest, NoNbiPointsNoLine) {
  PasseHautTestAccess(*this).K();
  EXPECT_TRUE(LignesOuv().empty());
  EXPECT_EQ(mCumul[82], Currency());
  EXPECT_EQ(mIndiceAgent, Cur(366));
  EXPECT_EQ(mNoRubNBI, 0);
}

// The back-pay amounts prepared for the month are scaled by the working time (50 %), the
// sixtieths (30 / 60) and the days (15 / 30) when they have a base: 100 -> 50 -> 25 -> 12.50 for
// the NBI back pay, 30 -> 15 -> 7.50 -> 3.75 for the 9009 line; without a base, unscaled. Every
// amount goes into cell 82 and the regularisation total; the 9009 line and the records also into
// the back-pay total that the residence allowance reads.
TEST_F(HautIndicesTest, BackPayLinesScaledByWorkingTimeAndDays) {
  struct Cas {
    const char* nom;
    const char* baseNbi;
    const char* texte2;
    std::vector<Ligne> lignes;
  };
  const Cas cas[] = {
      {"with a base, the NBI item's label",
       "50",
       "",
       {L("9", kNbi, "10", "0", "24.61"),
        L("9", "Rappel Nouvelle bonification indiciaire", "50", "0", "12.50"),
        L("9009", "Régul. NBI avril", "350", "0", "3.75")}},
      {"without a base, its own label",
       "0",
       "Rappel NBI mai",
       {L("9", kNbi, "10", "0", "24.61"), L("9", "Rappel NBI mai", "0", "0", "100"),
        L("9009", "Régul. NBI avril", "350", "0", "3.75")}},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.nom);
    SetUp();
    // 10 points at 50 %: R(1850.96 x 0.5) - R(1801.73 x 0.5) = 925.48 - 900.87 (900.865) = 24.61.
    mTabAgent[23] = Cur(50);
    mTabAgent[37] = Cur(10);
    mUnitesICCSG = Cur(30);
    mJoursICCSG1 = Cur(15);
    mRub110Mt17 = Cur(100);
    mRub110Mt31 = Cur(c.baseNbi);
    mRub110Texte2 = c.texte2;
    mRub110Mt18 = Cur(30);
    mIndiceRub110 = Cur(350);
    mRub110Texte3 = "Régul. NBI avril";
    PasseHautTestAccess p(*this);
    p.K();

    EXPECT_EQ(LignesOuv(), c.lignes);
    const Currency rappel = c.lignes[1].montant;
    EXPECT_EQ(mRub110Mt17, rappel);
    EXPECT_EQ(mRub110Mt18, Cur("3.75"));
    EXPECT_EQ(mCumul[82], Cur("24.61") + rappel + Cur("3.75"));
    EXPECT_EQ(mCumulRegul, mCumul[82]);
    EXPECT_EQ(p.TotalBaseRappel(), Cur("3.75"));
    EXPECT_TRUE(mRub110Texte2.empty());
    EXPECT_TRUE(mRub110Texte3.empty());
  }
}

// One 9008 line per record, in order, with the record's period: scaled at 50 % when it has a base,
// kept (rounded) when not, its label or the item's. The records are left as they were made, so a
// second run of the step writes the same amounts again.
TEST_F(HautIndicesTest, BackPayRecordsBecomeLinesWithTheirPeriod) {
  mTabAgent[23] = Cur(50);
  Rappel("100", "60", "Rappel janvier", 46023, 46053);
  Rappel("0", "12.345", "", 46054, 46081);
  PasseHautTestAccess p(*this);
  p.K();

  const std::vector<Ligne> attendu = {L("9008", "Rappel janvier", "100", "0", "30"),
                                      L("9008", "Rappel sur période", "0", "0", "12.35")};
  EXPECT_EQ(LignesOuv(), attendu);
  EXPECT_EQ(mLigDtDebut[1], 46023);
  EXPECT_EQ(mLigDtFin[1], 46053);
  EXPECT_EQ(mLigDtDebut[2], 46054);
  EXPECT_EQ(mCumul[82], Cur("42.35"));
  EXPECT_EQ(mMtTravailHautChargesBas2, Cur("42.35"));
  EXPECT_EQ(p.TotalBaseRappel(), Cur("42.35"));

  p.K();
  EXPECT_EQ(mObjetTravail[0]->Montant_Ouv, Cur(60));
  EXPECT_EQ(mLigMontOuv[3], Cur(30));
  EXPECT_EQ(mMtTravailHautChargesBas2, Cur("84.70"));
}

// Item 40 for option 6 = 8: SI(T(7)) - SI(T(6)) on the base T(6), into cell 11; a second index
// below the first gives a negative line. Step M then runs step N (its item-600 line); the exits
// skip item 40 only, a recovered month skips both.
TEST_F(HautIndicesTest, DifferentialIndexLineThenItem600) {
  struct Cas {
    const char* nom;
    int16_t option6;
    const char* t7;
    int16_t option24;
    int16_t topHaut;
    std::vector<Ligne> lignes;
  };
  // SI(350) = 20675.69 / 12 = 1722.9741 -> 1722.97; 1722.97 - 1801.73 = -78.76. SI(400) =
  // 23629.36 / 12 = 1969.1133 -> 1969.11; +167.38. Item 600 then tops up what cell 11 lacks:
  // 1826.35 - (1801.73 - 78.76) = 103.38; with +167.38 nothing is due.
  const Ligne m600 = L("600", kDiff, "0", "0", "24.62");
  const Cas cas[] = {
      {"lower second index",
       8,
       "350",
       0,
       0,
       {L("40", "Indice différentiel", "366", "0", "-78.76"), L("600", kDiff, "0", "0", "103.38")}},
      {"higher second index",
       8,
       "400",
       0,
       0,
       {L("40", "Indice différentiel", "366", "0", "167.38")}},
      {"option 6 not 8", 7, "400", 0, 0, {m600}},
      {"no second index", 8, "0", 0, 0, {m600}},
      {"option 24 is 1", 8, "400", 1, 0, {m600}},
      {"option 24 is 17", 8, "400", 17, 0, {m600}},
      {"recovered month", 8, "400", 0, 1, {}},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.nom);
    SetUp();
    mCodesTable2[6] = c.option6;
    mTabAgent[7] = Cur(c.t7);
    mCodesTable2[24] = c.option24;
    mTopHaut = c.topHaut;
    PasseHautTestAccess(*this).M();
    EXPECT_EQ(LignesOuv(), c.lignes);
  }
}

// More than one child: the days of the second index go to the index-days companion of the line.
TEST_F(HautIndicesTest, DifferentialIndexNamesTheSecondIndexForTwoChildren) {
  mCodesTable2[6] = 8;
  mTabAgent[7] = Cur(400);
  mTabAgent[8] = Cur("1.5");
  PasseHautTestAccess(*this).M();
  EXPECT_EQ(mArgJoursIndice2, Currency());
  SetUp();
  mCodesTable2[6] = 8;
  mTabAgent[7] = Cur(400);
  mTabAgent[8] = Cur(2);
  PasseHautTestAccess(*this).M();
  EXPECT_EQ(mArgJoursIndice2, Cur(400));
}

// Item 600 pays what the index amount of its T3 (at the working-time share) exceeds the month's
// index salary less its NBI share; with days of absence, the amount loses those sixtieths and
// cell 17 joins the deduction. Nothing is paid when the difference is not positive.
TEST_F(HautIndicesTest, Item600TopsUpToTheIndexOfItsThirdValue) {
  struct Cas {
    const char* nom;
    const char* cellule11;
    const char* cellule82;
    const char* t23;
    const char* absence;
    const char* cellule17;
    const char* t3;       // item 600's T3 (0: the amount is the minimum wage of item 1)
    const char* minimum;  // the monthly minimum wage that item 1 left
    int16_t sansQuotite;
    const char* montant600;
  };
  const Cas cas[] = {
      // 1826.35 - 1801.73.
      {"below index 371", "1801.73", "0", "100", "0", "0", "371", "1823.03", 0, "24.62"},
      // The NBI is left out of the comparison: 1826.35 - (1841.12 - 39.39).
      {"NBI left out", "1841.12", "39.39", "100", "0", "0", "371", "1823.03", 0, "24.62"},
      // 80 %: 1826.35 x 0.8 = 1461.08; less 1441.38.
      {"part time", "1441.38", "0", "80", "0", "0", "371", "1823.03", 0, "19.70"},
      // 3 days absent: 1826.35 x 54 / 60 = 1643.715, less 1621.56 + 10.00 of cell 17: 12.155.
      {"absence", "1621.56", "0", "100", "-3", "10", "371", "1823.03", 0, "12.16"},
      // Without T3 the minimum wage of item 1 is the amount: 1823.03 x 0.8 = 1458.424 - 1441.38.
      {"minimum wage of item 1", "1441.38", "0", "80", "0", "0", "0", "1823.03", 0, "17.04"},
      // Not prorated: 1823.03 - 1441.38.
      {"without the share", "1441.38", "0", "80", "0", "0", "0", "1823.03", 1, "381.65"},
      // 1750.00 against an index salary of 1800.00.
      {"index salary above", "1800", "0", "100", "0", "0", "0", "1750", 0, "0"},
      {"index salary equal", "1826.35", "0", "100", "0", "0", "371", "1823.03", 0, "0"},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.nom);
    SetUp();
    Rub("600", kDiff).T3 = V(c.t3);
    mCumul[11] = mValeurSM = Cur(c.cellule11);
    mCumul[82] = Cur(c.cellule82);
    mTabAgent[23] = Cur(c.t23);
    mAbsence = Cur(c.absence);
    mCumul[17] = Cur(c.cellule17);
    mParRubArrondib = Cur(c.minimum);
    mTopSansQuotite = c.sansQuotite;
    PasseHautTestAccess(*this).N();

    const Currency montant = Cur(c.montant600);
    EXPECT_EQ(mMontant600, montant);
    EXPECT_EQ(mValeurSM, Cur(c.cellule11) + montant);
    if (montant == Currency()) {
      EXPECT_TRUE(LignesOuv().empty());
    } else {
      EXPECT_EQ(LignesOuv(), (std::vector<Ligne>{{"600", kDiff, Currency(), Currency(), montant}}));
    }
  }
}

// The days paid elsewhere count as absence: 15 days at the other index (mJoursICCSG1) take 30
// sixtieths off, 20 sixtieths of units take 20 more: 1826.35 x 10 / 60 = 304.3917, less the index
// salary of the days paid here (200.00) and cell 17 (0).
TEST_F(HautIndicesTest, Item600DaysPaidElsewhere) {
  mCumul[11] = Cur(200);
  mJoursICCSG1 = Cur(15);
  mUnitesICCSG = Cur(20);
  PasseHautTestAccess(*this).N();
  EXPECT_EQ(mMontant600, Cur("104.39"));
}

TEST_F(HautIndicesTest, Item600Exits) {
  struct Cas {
    const char* nom;
    const char* cellule11;
    int16_t option27;
  };
  const Cas cas[] = {{"no index salary", "0", 0}, {"option 27", "1801.73", 1}};
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.nom);
    SetUp();
    mCumul[11] = Cur(c.cellule11);
    mCodesTable2[27] = c.option27;
    mMontant600 = Cur(7);
    mParRubArrondib = Cur("1823.03");
    mLogementBande = Cur(8801);
    PasseHautTestAccess(*this).N();
    EXPECT_TRUE(LignesOuv().empty());
    EXPECT_EQ(mMontant600, Cur(7));
    EXPECT_EQ(mParRubArrondib, Cur("1823.03"));
    EXPECT_EQ(mLogementBande, Cur(8801));
  }
}

// The housing bands start at the item step A found; the pay written so far less cell 32 (1500.00)
// passes the first band's limit 1000 and stops at the second's 2000: one room is worth its T3,
// more rooms T4 each. Item 600 is current again afterwards, and an item 600 without a label writes
// no line but still resolves the bands. A chain that no band closes gives no value.
TEST_F(HautIndicesTest, HousingBandsResolvedBeforeItem600) {
  struct Cas {
    const char* nom;
    const char* pieces;
    bool libelle600;
    bool chaineFermee;
    const char* valeur;
    size_t lignes;
  };
  const Cas cas[] = {
      {"one room", "1", true, true, "80", 1},
      {"three rooms", "3", true, true, "135", 1},
      {"no item-600 label", "3", false, true, "135", 0},
      {"unclosed chain", "3", true, false, "0", 1},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.nom);
    SetUp();
    Rub("600", c.libelle600 ? kDiff : "").T3 = V("371");
    Rubrique& b1 = Rub("8851", "Tranche 1");
    b1.TPAT = V("1000");
    b1.T3 = V("50");
    b1.T4 = V("30");
    if (c.chaineFermee) {
      Rubrique& b2 = Rub("8852", "Tranche 2");
      b2.TPAT = V("2000");
      b2.T3 = V("80");
      b2.T4 = V("45");
    }
    mTotalMontantOuv = Cur(1600);
    mCumul[32] = Cur(100);
    mLogementBande = Cur(8851);
    mLogementPieces = Cur(c.pieces);
    PasseHautTestAccess(*this).N();

    EXPECT_EQ(mLogementPieces, Cur(c.valeur));
    EXPECT_EQ(mLogementBande, Currency());
    EXPECT_EQ(mNoRubriqueSauve.ToText(), "600");
    EXPECT_EQ(LignesOuv().size(), c.lignes);
  }
  EXPECT_NE(testing::ReadFile(dir_ + "/haut.log").find("ne couvre"), std::string::npos);
}

}  // namespace
}  // namespace remuvax
