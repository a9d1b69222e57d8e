// The final steps of the upper pass on a catalogue held in memory: the part-time supplement lines
// of item 40, the miscellaneous items, the gross difference, the allowance named by T(9) and the
// month's sickness allowances, each procedure driven directly, then the final step of the pass with
// its error mode. The expected amounts are worked out in the comments.
#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "driver/calc.h"
#include "passes/catalogue_memoire.h"
#include "passes/haut/passe_haut.h"
#include "passes/haut/passe_haut_acces.h"
#include "reference/ijss.h"
#include "reference/rubriques_col.h"
#include "runtime/engine_context.h"
#include "runtime/log.h"
#include "runtime/vb_error.h"
#include "testing/test_env.h"

namespace remuvax {

namespace {

using testing::Cur;
using testing::L;
using testing::V;
using Ligne = testing::Vue3;

class HautFinTest : public ::testing::Test, public testing::CatalogueMemoire {
 protected:
  void SetUp() override {
    dir_ = testing::MakeTempDir("hautfin");
    InitLog(dir_ + "/fin.log");
    Reprend();
  }

  // A fresh payslip of a full-time contract agent on the small catalogue.
  void Reprend() {
    InitVariablesGlobalesCalc();
    Context().last_error.clear();
    mRubriques = std::make_shared<RubriquesCol>();
    ttypeDefaut_ = "N";
    mArticleTaxe = "6411    ";
    mCleMois = "202606";
    mUC = "3";
    mStatut = 2;
    Rub("40", "Complément temps partiel");
    Rub("88", "Indemnité forfaitaire");
    // CSG 9.20 % on 98.25 % of the pay, CRDS 0.50 % on 98.25 % given as a percentage.
    Rubrique& csg = Rub("400", "CSG");
    csg.TOUV = V("9.20");
    csg.TPAT = V("0.9825");
    Rubrique& crds = Rub("401", "CRDS");
    crds.TOUV = V("0.50");
    crds.TPAT = V("98.25");
    Rub("104", "Sécurité sociale déplafonnée").TOUV = V("0.40");
    Rub("105", "Vieillesse plafonnée").TOUV = V("6.90");
    // The variants of option digit 3 at 20: 20 + 1021 and 20 + 1031.
    Rub("1041", "Sécurité sociale déplafonnée (variante)").TOUV = V("1");
    Rub("1051", "Vieillesse plafonnée (variante)").TOUV = V("2");
    Rub("980PP", "Indemnités journalières de sécurité sociale").BCOT = "001000000000000";
  }

  // One sickness allowance of `montant` received net, paid under item 980PP.
  void Indemnite(const char* montant) {
    mIJSS = std::make_shared<clsIJSSCol>();
    auto ij = std::make_shared<clsIJSS>();
    ij->montant = Cur(montant);
    ij->cleRubPublic = "980PU";
    ij->cleRubPrive = "980PP";
    mIJSS->AjouteLigne(ij);
  }

  std::string Log() const { return testing::ReadFile(dir_ + "/fin.log"); }
};

// The part-time supplement: the share paid above the working time, T(7) given as a paid share in
// percent (or its codes) or as an index, on four bases: the index salary without the NBI (cell 11
// less cell 82), the NBI, the residence allowance (cell 18) and the prorated allowances.
TEST_F(HautFinTest, PartTimeSupplementLines) {
  struct Cas {
    const char* nom;
    const char* t7;
    const char* t23;
    int16_t option5 = 0;  // TABLE2 digit 5
    int16_t statut = 2;
    const char* absence = "0";  // cell 5
    const char* itemValeur2 = "0";
    std::vector<Ligne> lignes;
    const char* total;
    const char* partIndemnites;
  };
  const Cas cas[] = {
      // 6.7 codes the 80 % working time paid 85.714 %: (85.714 - 80) / 80 = 0.071425 -> 0.0714,
      // rate 7.14. 1,900 x 7.14 % = 135.66; 100 x = 7.14; 60 x = 4.284 -> 4.28; 300 x = 21.42.
      // Total 168.50, of which 4.28 + 21.42 = 25.70 on the allowances.
      {"coded 80 %",
       "6.7",
       "80",
       0,
       2,
       "0",
       "0",
       {L("40", "Complément temps partiel", "1900", "7.14", "135.66"),
        L("40", "Complément temps partiel NBI", "100", "7.14", "7.14"),
        L("40", "Complément temps partiel I.R", "60", "7.14", "4.28"),
        L("40", "Complément temps partiel Ind.", "300", "7.14", "21.42")},
       "168.5",
       "25.7"},
      // 600.7 is the same code.
      {"coded 80 %, other form",
       "600.7",
       "80",
       0,
       2,
       "0",
       "0",
       {L("40", "Complément temps partiel", "1900", "7.14", "135.66"),
        L("40", "Complément temps partiel NBI", "100", "7.14", "7.14"),
        L("40", "Complément temps partiel I.R", "60", "7.14", "4.28"),
        L("40", "Complément temps partiel Ind.", "300", "7.14", "21.42")},
       "168.5",
       "25.7"},
      // 32.35 codes 90 % paid 91.4286 %: (91.4286 - 90) / 90 = 0.015873 -> 0.0159; 3 days absent:
      // x 27 / 30 = 0.01431 -> 0.0143, rate 1.43. 1,900 x 1.43 % = 27.17; 100 x = 1.43; 60 x =
      // 0.858 -> 0.86; 300 x = 4.29. Total 33.75, allowances 5.15.
      {"coded 90 % with absence",
       "32.35",
       "90",
       0,
       2,
       "3",
       "0",
       {L("40", "Complément temps partiel", "1900", "1.43", "27.17"),
        L("40", "Complément temps partiel NBI", "100", "1.43", "1.43"),
        L("40", "Complément temps partiel I.R", "60", "1.43", "0.86"),
        L("40", "Complément temps partiel Ind.", "300", "1.43", "4.29")},
       "33.75",
       "5.15"},
      // T(7) = 450, not below the index with the NBI (366 + 20): an index. (450 - 386) x 100 /
      // (80 x 386) = 0.207253 -> 0.2073, rate 20.73; no residence line when item 40's second value
      // is 1. 1,900 x 20.73 % = 393.87; 100 x = 20.73; 300 x = 62.19.
      {"an index, no residence line",
       "450",
       "80",
       0,
       2,
       "0",
       "1",
       {L("40", "Complément temps partiel", "1900", "20.73", "393.87"),
        L("40", "Complément temps partiel NBI", "100", "20.73", "20.73"),
        L("40", "Complément temps partiel Ind.", "300", "20.73", "62.19")},
       "476.79",
       "62.19"},
      // Option digit 5 at 7, half time and no T(7): T(7) = 386 x 1.3 = 501.8, an index: (501.8 -
      // 386) x 100 / (50 x 386) = 0.6, rate 60. Status 5 scales by the hours: cell 14 / T(2) =
      // 75.835 / 151.67 = 0.5: x 0.3, rate 30. 1,900 x 30 % = 570; 100 x = 30; 60 x = 18; 300 x =
      // 90.
      {"half time, status 5",
       "0",
       "50",
       7,
       5,
       "0",
       "0",
       {L("40", "Complément temps partiel", "1900", "30", "570"),
        L("40", "Complément temps partiel NBI", "100", "30", "30"),
        L("40", "Complément temps partiel I.R", "60", "30", "18"),
        L("40", "Complément temps partiel Ind.", "300", "30", "90")},
       "708",
       "108"},
      {"no T(7)", "0", "80", 0, 2, "0", "0", {}, "0", "0"},
      {"option digit 5 at 8", "6.7", "80", 8, 2, "0", "0", {}, "0", "0"},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.nom);
    Reprend();
    mRubriques->RubriqueGet("40")->TPAT = V(c.itemValeur2);
    mStatut = c.statut;
    mCodesTable2[6] = c.option5;
    mTabAgent[2] = Cur("151.67");
    mTabAgent[6] = Cur("366");
    mTabAgent[37] = Cur("20");
    mTabAgent[7] = Cur(c.t7);
    mTabAgent[23] = Cur(c.t23);
    mCumul[5] = Cur(c.absence);
    mCumul[11] = Cur("2000");
    mCumul[82] = Cur("100");
    mCumul[18] = Cur("60");
    mCumul[14] = Cur("75.835");
    mMontantGreveBrut = Cur("300");
    // A total left by an earlier run is reset only by option digit 5 at 8.
    if (c.option5 == 8) mLibNBIMt1 = Cur("12");
    LibelleNBI_IR();
    EXPECT_EQ(LignesOuv(), c.lignes);
    EXPECT_EQ(mLibNBIMt1, Cur(c.total));
    EXPECT_EQ(mLibNBIMt2, Cur(c.partIndemnites));
  }
}

// No supplement when the month has days at a second index, or under the fire-allowance options 1
// and 17 of digit 23; a zero working time divides by zero.
TEST_F(HautFinTest, PartTimeSupplementStopsAndZeroWorkingTime) {
  struct Cas {
    const char* nom;
    const char* t10;
    int16_t option23;
  };
  for (const Cas& c : {Cas{"days at a second index", "4", 0}, Cas{"option 23 at 1", "0", 1},
                       Cas{"option 23 at 17", "0", 17}}) {
    SCOPED_TRACE(c.nom);
    Reprend();
    mTabAgent[7] = Cur("6.7");
    mTabAgent[23] = Cur("80");
    mTabAgent[10] = Cur(c.t10);
    mCodesTable2[24] = c.option23;
    mCumul[11] = Cur("2000");
    LibelleNBI_IR();
    EXPECT_EQ(mNbLignes, 0);
    EXPECT_EQ(mTabAgent[7], Cur("6.7"));
  }
  Reprend();
  mTabAgent[6] = Cur("366");
  mTabAgent[7] = Cur("85");
  mCumul[11] = Cur("2000");
  try {
    LibelleNBI_IR();
    FAIL() << "no error";
  } catch (const VbError& e) {
    EXPECT_EQ(e.number(), kErrDivisionByZero);
  }
  EXPECT_EQ(mNbLignes, 0);
}

TEST_F(HautFinTest, GrossDifference) {
  struct Cas {
    const char* nom;
    int16_t option9;
    int16_t statut;
    const char* attendu;
  };
  // 2,500 written, cell 37 at 300, working total 2 at 40: 2,500 - 300 + 40 = 2,240.
  const Cas cas[] = {
      {"option 9 at 9", 9, 2, "2240"},
      {"status above 4", 0, 5, "2240"},
      {"option 9 at 1 wins over the status", 1, 5, "7"},
      {"neither", 0, 4, "7"},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.nom);
    Reprend();
    mCodesTable2[10] = c.option9;
    mStatut = c.statut;
    mTotalMontantOuv = Cur("2500");
    mCumul[37] = Cur("300");
    mTotauxTravail[2] = Cur("40");
    mEcartBrut = Cur("7");
    CalcEcartBrut();
    EXPECT_EQ(mEcartBrut, Cur(c.attendu));
  }
}

// T(9): an amount of item 88, or 8.8xx naming item 88xx, paid at its first value or, when it has
// a linked item, at the bracket that covers the pay written so far (less the housing benefit).
TEST_F(HautFinTest, AllowanceNamedByColumn9) {
  auto catalogue = [this](const char* valeur1, int16_t liee) {
    Rubrique& r = Rub("8812", "Indemnité de logement");
    r.TOUV = V(valeur1);
    r.RUBLIE = liee;
    // The brackets: up to 1,000, 2,000 and 3,000 of pay; one unit, each further unit.
    const char* plafonds[] = {"1000", "2000", "3000"};
    const char* un[] = {"100", "150", "200"};
    const char* unite[] = {"80", "120", "160"};
    for (int i = 0; i < 3; ++i) {
      Rubrique& t = Rub(std::to_string(8850 + i), "Tranche");
      t.TPAT = V(plafonds[i]);
      t.T3 = V(un[i]);
      t.T4 = V(unite[i]);
    }
  };
  struct Cas {
    const char* nom;
    const char* t9;
    const char* valeur1;
    int16_t liee;
    const char* paye;  // written so far; cell 32 holds 200 of housing benefit
    std::vector<Ligne> lignes;
  };
  const Cas cas[] = {
      {"an amount", "150", "0", 0, "1700", {L("88", "Indemnité forfaitaire", "0", "0", "150")}},
      // 8.812 names item 8812; without a first value item 88 pays 8.812 -> 8.81.
      {"88xx without value",
       "8.812",
       "0",
       0,
       "1700",
       {L("88", "Indemnité forfaitaire", "0", "0", "8.81")}},
      {"88xx without link",
       "8.812",
       "45",
       0,
       "1700",
       {L("8812", "Indemnité de logement", "0", "0", "45")}},
      {"88xx negative value",
       "8.812",
       "-45",
       8850,
       "1700",
       {L("8812", "Indemnité de logement", "0", "0", "-45")}},
      // 1,700 - 200 = 1,500: the second bracket; two units pay 2 x 120.
      {"two units, second bracket",
       "8.812",
       "2",
       8850,
       "1700",
       {L("8812", "Indemnité de logement", "0", "0", "240")}},
      // One unit pays the bracket's value 3.
      {"one unit, first bracket",
       "8.812",
       "1",
       8850,
       "1200",
       {L("8812", "Indemnité de logement", "0", "0", "100")}},
      // 5,000 - 200 passes every bracket: the chain ends at 8853, which the catalogue lacks, and
      // the last bracket holds: three units pay 3 x 160.
      {"beyond the last bracket",
       "8.812",
       "3",
       8850,
       "5000",
       {L("8812", "Indemnité de logement", "0", "0", "480")}},
      {"nothing", "0", "2", 8850, "1700", {}},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.nom);
    Reprend();
    catalogue(c.valeur1, c.liee);
    mTabAgent[9] = Cur(c.t9);
    mTotalMontantOuv = Cur(c.paye);
    mCumul[32] = Cur("200");
    EcritLignesRub();
    EXPECT_EQ(LignesOuv(), c.lignes);
  }
  EXPECT_NE(Log().find("EcritLignesRub : aucune tranche de la rubrique 8812 ne couvre 4800"),
            std::string::npos);
  // The walk leaves the bracket found.
  Reprend();
  catalogue("2", 8850);
  mTabAgent[9] = Cur("8.812");
  mTotalMontantOuv = Cur("2700");
  mCumul[32] = Cur("200");
  EcritLignesRub();
  EXPECT_EQ(mLogementValeur1.ToText(), "8852");
  EXPECT_EQ(mLogementMt1, Cur("160"));
  EXPECT_EQ(mLogementMt2, Cur("160"));
}

// The sickness allowance grossed up by the rates the item's fourth value chooses. Pay written so
// far 2,000 (ceiling 4,005), 100.00 received. CSG and CRDS: 9.20 x 0.9825 + 0.50 x 98.25 / 100 =
// 9.53025 %; social rates 0.40 + 6.90 = 7.30 %.
TEST_F(HautFinTest, SicknessAllowanceGrossUp) {
  struct Cas {
    const char* nom;
    int16_t statut;
    const char* valeur1;
    const char* valeur3;
    const char* valeur4;
    const char* valeur5;
    int16_t option3;
    const char* montant;
    const char* total7;
    const char* total3;
  };
  const Cas cas[] = {
      // 16.83025 %: 10,000 / 83.16975 = 120.236 -> 120.24. k0 = 2,000 x 7.30 % = 146; k = (2,000 -
      // 120.24) x 7.30 % = 137.2225; total 7: 120.24 - 8.78 = 111.46. Flag 3 is cleared for a
      // contract agent: total 3 untouched.
      {"social and CSG rates", 2, "0", "0", "0", "0", 0, "120.24", "111.46", "0"},
      // Value 4 at 3 adds value 5: 17.83025 %: 10,000 / 82.16975 = 121.699 -> 121.70; k0 - k =
      // 121.70 x 7.30 % = 8.8841 -> 8.88; total 7 112.82.
      {"and value 5", 2, "0", "0", "3", "1", 0, "121.7", "112.82", "0"},
      // The item's own CSG rate (value 3 above 5): 7.30 + 8 = 15.30 %: 10,000 / 84.70 = 118.064 ->
      // 118.06; k0 - k = 118.06 x 7.30 % = 8.6184 -> 8.62; total 7 109.44.
      {"the item's CSG rate", 2, "0", "8", "0", "0", 0, "118.06", "109.44", "0"},
      // Option digit 3 at 20: items 1041 and 1051 give 1 + 2 = 3 %: 12.53025 %: 10,000 / 87.46975 =
      // 114.3252 -> 114.33; k0 - k = 114.33 x 3 % = 3.4299 -> 3.43; total 7 110.90.
      {"variant social rates", 2, "0", "0", "0", "0", 20, "114.33", "110.9", "0"},
      // A titular has no social rate; value 4 at 1 takes value 1 as the rate: 10,000 / 90 =
      // 111.111 -> 111.11; nothing to take off total 7; total 3 gains the line (flag 3 stays and
      // the writer adds it again: 222.22).
      {"titular at the item's rate", 1, "10", "0", "1", "0", 0, "111.11", "111.11", "222.22"},
      // Value 4 at 1 for a contract agent leaves value 2 at 0: the allowance as received.
      // k0 - k = 100 x 7.30 % = 7.30; total 7 92.70.
      {"contract agent at value 4 of 1", 2, "10", "0", "1", "0", 0, "100", "92.7", "0"},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.nom);
    Reprend();
    Rubrique& ij = *mRubriques->RubriqueGet("980PP");
    ij.TOUV = V(c.valeur1);
    ij.T3 = V(c.valeur3);
    ij.T4 = V(c.valeur4);
    ij.PREV = V(c.valeur5);
    mStatut = c.statut;
    mCodesTable2[4] = c.option3;
    mTotalMontantOuv = Cur("2000");
    mCumul[9] = Cur("4005");
    Indemnite("100");
    CalcIJSS();
    EXPECT_EQ(LignesOuv(),
              std::vector<Ligne>{
                  L("980PP", "Indemnités journalières de sécurité sociale", "0", "0", c.montant)});
    EXPECT_EQ(mCumulIJSS, Cur("100"));
    EXPECT_EQ(mMontantIJSS, Cur(c.montant));
    EXPECT_EQ(mRubIJSS, "980PP");
    EXPECT_EQ(mCumul[73], Cur("100"));
    EXPECT_EQ(mCumul[74], Cur(c.montant));
    EXPECT_EQ(mTotauxTravail[7], Cur(c.total7));
    EXPECT_EQ(mTotauxTravail[3], Cur(c.total3));
  }
}

// Value 4 at 2: the CSG rate alone, no social share off total 7, and the flags of totals 5 and 8
// cleared so the line does not count in them; flag 7 is always cleared (total 7 is set directly).
TEST_F(HautFinTest, SicknessAllowanceAtTheCsgRateOnly) {
  Rubrique& ij = *mRubriques->RubriqueGet("980PP");
  ij.T4 = V("2");
  ij.BCOT = "000011110000000";
  mTotalMontantOuv = Cur("2000");
  mCumul[9] = Cur("4005");
  Indemnite("100");
  CalcIJSS();
  // 10,000 / 90.46975 = 110.534 -> 110.53.
  EXPECT_EQ(mMontantIJSS, Cur("110.53"));
  EXPECT_EQ(mTotauxTravail[7], Cur("110.53"));
  EXPECT_EQ(mTotauxTravail[5], Cur("0"));
  EXPECT_EQ(mTotauxTravail[8], Cur("0"));
  // Flag 6 is not touched: the writer counts the line there. Flag 3 at 0: total 3 gains it.
  EXPECT_EQ(mTotauxTravail[6], Cur("110.53"));
  EXPECT_EQ(mTotauxTravail[3], Cur("110.53"));
}

// Entered allowance items give the line its label and are consumed; without allowances nothing
// happens, the entered items stay; a rate of 100 % divides by zero before any line.
TEST_F(HautFinTest, SicknessAllowanceEntriesAndErrors) {
  mVar[1].rub = Variant(std::string("980AB"));
  mVar[1].libelle = "IJ maladie de mai";
  mVar[2].rub = Variant(std::string("4500"));
  mVar[2].libelle = "IFSE";
  Indemnite("0");
  CalcIJSS();
  EXPECT_EQ(mNbLignes, 0);
  EXPECT_EQ(mVar[1].rub.ToText(), "980AB");
  EXPECT_EQ(mRubIJSS, "980PP");

  Indemnite("100");
  mTotalMontantOuv = Cur("2000");
  mCumul[9] = Cur("4005");
  CalcIJSS();
  ASSERT_EQ(mNbLignes, 1);
  EXPECT_EQ(mLigLibelle[1], "IJ maladie de mai");
  EXPECT_EQ(mVar[1].rub.ToText(), "0");
  EXPECT_EQ(mVar[1].libelle, "");
  EXPECT_EQ(mVar[2].rub.ToText(), "4500");

  Reprend();
  Rubrique& ij = *mRubriques->RubriqueGet("980PP");
  ij.TOUV = V("100");
  ij.T4 = V("1");
  mStatut = 1;
  Indemnite("100");
  try {
    CalcIJSS();
    FAIL() << "no error";
  } catch (const VbError& e) {
    EXPECT_EQ(e.number(), kErrDivisionByZero);
  }
  EXPECT_EQ(mNbLignes, 0);
  // A rerun of the passes starts from the reset's 0, not from the allowance already counted.
  Reprend();
  Indemnite("100");
  mTotalMontantOuv = Cur("2000");
  mCumul[9] = Cur("4005");
  CalcIJSS();
  InitVariablesRecalculeCalc();
  mTotalMontantOuv = Cur("2000");
  mCumul[9] = Cur("4005");
  CalcIJSS();
  EXPECT_EQ(mCumulIJSS, Cur("100"));
  EXPECT_EQ(mMontantIJSS, Cur("120.24"));
}

// An index-based item: value 2 as its rate (0 and 1: 100 %, above 1: a percentage), its base the
// first value or, for input types "6" to "8", the index salary at the employee's index capped by
// value 4, "7" with the residence allowance. Index 100 at 5,907.34.
TEST_F(HautFinTest, IndexBasedItem) {
  struct Cas {
    const char* nom;
    const char* tpat;
    const char* saisie;
    int16_t mode;
    const char* base;
    double taux;
    const char* montant;
    const char* methode;
    const char* t3;
    const char* enfants;
  };
  // At index 350 (the ceiling below the employee's 366): 5,907.34 x 350 / 100 = 20,675.69 a year,
  // / 12 = 1,722.974 -> 1,722.97; the residence allowance at 1 %: 17.2297 cut to 17.22.
  const Cas cas[] = {
      {"rate 1: the first value", "1", "", 0, "250", 100, "250", "", "0", "0"},
      {"rate 3 %", "3", "", 0, "250", 3, "7.5", "", "0", "0"},
      {"no rate: 100 %", "0", "", 0, "250", 0, "250", "", "0", "0"},
      {"index salary at the ceiling", "1", "6", 0, "1722.97", 100, "1722.97", "", "0", "0"},
      {"with the residence allowance", "1", "7", 0, "1740.19", 100, "1740.19", "", "0", "0"},
      // Mode 1 prices the amount again: 7.50 at 0.5 gives 3.75.
      {"mode 1", "3", "", 1, "7.5", 0.5, "3.75", "", "0", "0"},
      // A method text from "6" up (compared as text; "6" to "8" are read as the type) asks for the
      // index salary as well.
      {"index salary named by the method", "1", "", 0, "1722.97", 100, "1722.97", "9", "0", "0"},
      // Value 3 at 1: value 1 is the index. 5,907.34 x 250 / 100 = 14,768.35 a year, / 12 =
      // 1,230.695 -> 1,230.69.
      {"value 1 as the index", "1", "6", 0, "1230.69", 100, "1230.69", "", "1", "0"},
      // Type 8 adds the family supplement, one child: 2.29; 1,722.97 + 17.22 + 2.29 = 1,742.48.
      {"with the family supplement", "1", "8", 0, "1742.48", 100, "1742.48", "", "0", "1"},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.nom);
    Reprend();
    mValeurIndice100 = Cur("5907.34");
    mIndiceAgent = Cur("366");
    mTabAgent[23] = Cur("100");
    mTauxResidence = Cur("1");
    mParSFT1 = Cur("2.29");
    mTabAgent[8] = Cur(c.enfants);
    Rubrique& r = Rub("4853", "Indemnité indiciaire");
    r.TOUV = V("250");
    r.TPAT = V(c.tpat);
    r.T3 = V(c.t3);
    r.T4 = V("350");
    r.SAISIE = c.saisie;
    r.METHODE = c.methode;
    mNoRubrique = Variant(int32_t{4853});
    LireRUBTab(mNoRubrique);
    Currency coef = Cur("0.5");
    int16_t mode = c.mode;
    RUB4853(coef, mode);
    EXPECT_EQ(mBase, Cur(c.base));
    EXPECT_EQ(mTaux, c.taux);
    EXPECT_EQ(mMontant, Cur(c.montant));
    EXPECT_EQ(mModeProrata, 2);
  }
}

// The miscellaneous items: the employee's columns 5, 12 and 19, and one case per row of the option
// digits' tables. Cell 11 at 2,000, cell 18 at 20, working time 80 %, index 100 at 5,907.34 (100
// points: 492.27 a month; 200 points: 11,814.68 / 12 = 984.556 -> 984.55).
TEST_F(HautFinTest, MiscellaneousItems) {
  struct Cas {
    const char* nom;
    int16_t element;  // element of mCodesTable2 (digit + 1), or employee column when negative
    const char* valeur;
    std::vector<Ligne> lignes;
  };
  const Cas cas[] = {
      // Columns. Item 4853: 250 at 3 % = 7.50.
      {"T(5) names item 4853", -5, "4.853", {L("4853", "I4853", "250", "3", "7.5")}},
      {"T(5) at 4.9 is an amount", -5, "4.9", {L("48", "I48", "0", "0", "4.9")}},
      {"T(5) names a missing item", -5, "4.861", {L("48", "I48", "0", "0", "4.86")}},
      {"T(19) names item 5312", -19, "5.312", {L("5312", "I5312", "250", "3", "7.5")}},
      {"T(19) an amount", -19, "80", {L("53", "I53", "0", "0", "80")}},
      {"T(12) names item 5150", -12, "5.15", {L("5150", "I5150", "0", "0", "30")}},
      // Item 51's first value 4 divides: 90 / 4 = 22.50.
      {"T(12) on item 51", -12, "90", {L("51", "I51", "90", "4", "22.5")}},
      // Digit 13: item 66 or 58 at value 1 or 2; item 39 on 100 points at 5 %: 24.6135 -> 24.61.
      {"digit 13 at 1", 14, "1", {L("66", "I66", "0", "0", "10")}},
      {"digit 13 at 2", 14, "2", {L("66", "I66", "0", "0", "20")}},
      {"digit 13 at 3", 14, "3", {L("39", "I39", "492.27", "5", "24.61")}},
      {"digit 13 at 4", 14, "4", {}},
      {"digit 13 at 5", 14, "5", {L("58", "I58", "0", "0", "7")}},
      {"digit 13 at 6", 14, "6", {L("58", "I58", "0", "0", "8")}},
      // Digit 12 (c = 2,020): 46 at 2 % of c = 40.40; 64 at 50 x 80 / 100 = 40; 69 on 100 points
      // at 10 %: 49.227 -> 49.23; 55 at 3 % of cell 11 = 60; 47 at 4 % of cell 11 = 80.
      {"digit 12 at 2", 13, "2", {L("55", "I55", "0", "0", "11")}},
      {"digit 12 at 3", 13, "3", {L("46", "I46", "0", "2", "40.4"), L("58", "I58", "0", "0", "7")}},
      {"digit 12 at 4", 13, "4", {L("46", "I46", "0", "0", "2")}},
      {"digit 12 at 5", 13, "5", {L("64", "I64", "0", "0", "40")}},
      {"digit 12 at 7", 13, "7", {L("69", "I69", "492.27", "10", "49.23")}},
      {"digit 12 at 8", 13, "8", {L("55", "I55", "2000", "3", "60")}},
      {"digit 12 at 17", 13, "17", {L("47", "I47", "0", "0", "80")}},
      {"digit 12 at 9", 13, "9", {}},
      // Digit 11 on b = cell 11 (items 52: 1 and 2 %, 62: 1 %, 68: 3 and 4 %, 71: 5 and 6 %).
      {"digit 11 at 1", 12, "1", {L("52", "I52", "2000", "1", "20")}},
      {"digit 11 at 2",
       12,
       "2",
       {L("68", "I68", "2000", "3", "60"), L("71", "I71", "2000", "5", "100")}},
      {"digit 11 at 3",
       12,
       "3",
       {L("68", "I68", "2020", "4", "80.8"), L("71", "I71", "2000", "6", "120")}},
      {"digit 11 at 4",
       12,
       "4",
       {L("52", "I52", "2000", "1", "20"), L("62", "I62", "2000", "1", "20")}},
      {"digit 11 at 5",
       12,
       "5",
       {L("52", "I52", "2000", "2", "40"), L("62", "I62", "2000", "1", "20")}},
      {"digit 11 at 6", 12, "6", {L("68", "I68", "2020", "4", "80.8")}},
      // Digit 17: item 67dd on value 1's points at value 2; an entered one or a missing one gives
      // item 67: 984.55 at 4 % = 39.382 -> 39.38.
      {"digit 17 at 3", 18, "3", {L("6703", "I6703", "492.27", "10", "49.23")}},
      {"digit 17 at 5, entered item", 18, "5", {L("67", "I67", "984.55", "4", "39.38")}},
      {"digit 17 at 4, missing item", 18, "4", {L("67", "I67", "984.55", "4", "39.38")}},
  };
  auto catalogue = [this] {
    struct Valeurs {
      const char* cle;
      const char* v1;
      const char* v2;
    };
    const Valeurs items[] = {
        {"39", "5", "100"},   {"46", "2", "0"},    {"47", "4", "0"},      {"48", "0", "0"},
        {"51", "4", "0"},     {"52", "1", "2"},    {"53", "0", "0"},      {"55", "11", "3"},
        {"58", "7", "8"},     {"64", "50", "0"},   {"66", "10", "20"},    {"67", "200", "4"},
        {"68", "3", "4"},     {"69", "100", "10"}, {"71", "5", "6"},      {"4853", "250", "3"},
        {"5312", "250", "3"}, {"5150", "30", "0"}, {"6703", "100", "10"}, {"6705", "100", "10"},
    };
    for (const Valeurs& v : items) {
      Rubrique& r = Rub(v.cle, std::string("I") + v.cle);
      r.TOUV = V(v.v1);
      r.TPAT = V(v.v2);
    }
    mRubriques->RubriqueGet("6705")->SAISIE = "1";
    for (int k = 60; k <= 63; ++k) {
      Rubrique& r = Rub(std::to_string(k), "I" + std::to_string(k));
      r.TOUV = V("1");
      r.TPAT = V("2");
      r.T3 = V("3");
      r.T4 = V("4");
    }
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.nom);
    Reprend();
    catalogue();
    mValeurIndice100 = Cur("5907.34");
    mTabAgent[23] = Cur("80");
    mCumul[11] = Cur("2000");
    mCumul[18] = Cur("20");
    if (c.element < 0) {
      mTabAgent[-c.element] = Cur(c.valeur);
    } else {
      mCodesTable2[c.element] = static_cast<int16_t>(std::stoi(c.valeur));
    }
    EcranDivers();
    EXPECT_EQ(LignesOuv(), c.lignes);
  }
}

// Digit 14, row by row: item 60 to 63 on cell 11 at the value the row names (values 1 to 4 are 1 to
// 4 %: 20 per point); a digit without a row reads the current item again and keeps the rate.
TEST_F(HautFinTest, MiscellaneousItemsRatesOfDigit14) {
  struct Cas {
    int16_t chiffre;
    const char* rubrique;
    const char* taux;
  };
  const Cas cas[] = {
      {1, "60", "2"},  {2, "60", "1"},  {3, "62", "1"},  {4, "62", "2"},
      {5, "61", "1"},  {6, "61", "2"},  {7, "63", "1"},  {8, "63", "2"},
      {17, "60", "3"}, {18, "60", "4"}, {19, "61", "3"}, {20, "61", "4"},
      {21, "62", "3"}, {23, "62", "4"}, {24, "63", "3"}, {25, "63", "4"},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.chiffre);
    Reprend();
    for (int k = 60; k <= 63; ++k) {
      Rubrique& r = Rub(std::to_string(k), "I" + std::to_string(k));
      r.TOUV = V("1");
      r.TPAT = V("2");
      r.T3 = V("3");
      r.T4 = V("4");
    }
    mCumul[11] = Cur("2000");
    mCodesTable2[15] = c.chiffre;
    EcranDivers();
    const std::string montant = std::to_string(20 * std::stoi(c.taux));
    const std::string libelle = std::string("I") + c.rubrique;
    EXPECT_EQ(LignesOuv(),
              std::vector<Ligne>{L(c.rubrique, libelle.c_str(), "2000", c.taux, montant.c_str())});
  }
  // Digit 9 has no row: the current item (60) at the current rate, 1.5 %: 30.
  Reprend();
  Rub("60", "I60");
  mNoRubrique = Variant(int32_t{60});
  mTaux = 1.5;
  mCumul[11] = Cur("2000");
  mCodesTable2[15] = 9;
  EcranDivers();
  EXPECT_EQ(LignesOuv(), std::vector<Ligne>{L("60", "I60", "2000", "1.5", "30")});
}

// The final step: an error in one procedure is recorded and the next one runs; an entered item
// 149x keeps the gross difference from being computed.
TEST_F(HautFinTest, FinalStepGoesOnAfterAnErrorAndSkipsTheGrossDifference) {
  mTabAgent[6] = Cur("366");
  mTabAgent[7] = Cur("85");  // a paid share with a zero working time: division by zero
  mStatut = 5;
  mTotalMontantOuv = Cur("2000");
  mCumul[9] = Cur("4005");
  mVar[1].rub = Variant(int32_t{1491});
  Indemnite("100");
  PasseHautTestAccess p(*this);
  p.Fin();
  EXPECT_NE(GetMessageErreur().find("Erreur Calcule_Haut"), std::string::npos);
  EXPECT_EQ(mEcartBrut, Cur("0"));
  ASSERT_EQ(mNbLignes, 1);
  EXPECT_EQ(mLigRub[1].ToText(), "980PP");

  Reprend();
  mStatut = 5;
  mTotalMontantOuv = Cur("2000");
  PasseHautTestAccess q(*this);
  q.Fin();
  EXPECT_EQ(GetMessageErreur(), "");
  EXPECT_EQ(mEcartBrut, Cur("2000"));
}

}  // namespace
}  // namespace remuvax
