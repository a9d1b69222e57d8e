// The lower pass's overtime groups on a small catalogue held in memory: the month's reduction line
// (11091 or 1109) with the annual tax-exempt ceiling and the CSG on the exempt part, the back-pay
// line, the employer line 11092 and the degressive employer exemption of element 1211.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "driver/calc.h"
#include "employee/agent.h"
#include "passes/bas/passe_bas.h"
#include "passes/catalogue_memoire.h"
#include "reference/rubriques_col.h"
#include "runtime/engine_context.h"
#include "runtime/log.h"
#include "testing/test_env.h"

namespace remuvax {

class PasseBasHeuresSupTestAccess {
 public:
  static void Reduction(Calc& c) { PasseBas(c).ReductionHeuresSup(); }
  static void Patronale(Calc& c) { PasseBas(c).PatronaleHeuresSup(); }
  static void Degressive(Calc& c) { PasseBas(c).ExonerationDegressive(); }
};

namespace {

using testing::Cur;
using Acces = PasseBasHeuresSupTestAccess;
using testing::Cellules;
using testing::Entier;
using testing::P;
using testing::V;
using testing::Vue;

class BasHeuresSupTest : public ::testing::Test, public testing::CatalogueMemoire {
 public:
  void SetUp() override {
    Prepare("basheuressup", "basheuressup.log");
    // No amount type on the items, so the cells receive the amounts with their own signs.
    ttypeDefaut_ = "";
    mAgent = std::make_shared<Agent>();
    mCleMois = "202606";
    mStatut = 2;
    mTcc4 = {};
    // Contract staff: 11.50 % of the overtime pay, value 4 unset, value 5 for the population codes;
    // the employer takes 0.50 per hour off. Titular: 11.10 %, one point less without solidarity.
    Ajoute({.cle = "1109", .libelle = "Réduction HS", .touv = "11.50", .t3 = "0.50", .prev = "6"});
    Ajoute({.cle = "11091",
            .libelle = "Réduction HS titulaire",
            .tpat = "11.10",
            .t3 = "0.50",
            .bcot = "000000200000000"});
    Ajoute({.cle = "11092", .libelle = "Déduction patronale HS", .tpat = "1.50"});
    Ajoute({.cle = "1931", .libelle = "Prélèvement à la source"});
    Ajoute({.cle = "1934", .libelle = "CSG sur HS"});
    Ajoute({.cle = "400", .libelle = "CSG", .t3 = "6.80"});
    // The CSG lines left 2.40 + 0.50 non-deductible.
    mTauxCsgNonDeductible = Cur("2.90");
    mTauxCsgTotal = Entier(2);
    mMontant1109 = Entier(200);
    mHeures1109 = Entier(10);
  }

  // A fresh calculation with the degressive exemption's catalogue (the minimum wage, item 1211 at
  // the employer rate `taux1211` and its three items) for an employee of element 1211 whose gross
  // is `brut` over 151.67 hours.
  void Exoneration(const char* taux1211, const char* brut) {
    SetUp();
    Ajoute({.cle = "1", .libelle = "SMIC", .touv = "10", .t4 = "1516.70"});
    Ajoute({.cle = "1211", .libelle = "Exonération", .tpat = taux1211});
    Ajoute({.cle = "12111", .libelle = "Exonération maladie", .tpat = "13"});
    Ajoute({.cle = "12112", .libelle = "Exonération vieillesse", .tpat = "5.25"});
    Ajoute({.cle = "12113", .libelle = "Exonération famille", .tpat = "8.75"});
    mElemRub[3] = Variant(int32_t{1211});
    mCumul[10] = Cur(brut);
    mCumul[14] = Cur("151.67");
  }
};

// The month's line: 200.00 of overtime over 10 hours unless a case says otherwise.
TEST_F(BasHeuresSupTest, MonthReductionLine) {
  struct Case {
    const char* nom;
    std::function<void()> pose;
    std::vector<Vue> lignes;
    Cellules cellules;  // 132 hours, 133 exempt amount, 134 / 135 the line's amounts, 203 rate
  };
  const Case cases[] = {
      // 200 x 11.50 / 100 = 23.00; employer -(0.50 x 10) = -5.00.
      {"contract staff: item 1109 at value 1",
       [] {},
       {V("1109", "Réduction HS (10 hrs)", "200", "11.5", "23", "0.5", "10", "-5")},
       {{132, "10"}, {133, "200"}, {134, "23"}, {135, "-5"}, {203, "11.5"}}},
      // 11.10 - 1 (no solidarity deduction, flag 7 "2") - 2.00 x 0.9825 = 8.135;
      // 200 x 8.135 / 100 = 16.27.
      {"titular: item 11091, solidarity point and CSG option",
       [this] {
         mStatut = 1;
         mCodesTable2[26] = 2;
         mRub110Texte11 = "Réduction titulaire";
       },
       {V("11091", "Réduction titulaire (10 hrs)", "200", "8.135", "16.27", "0.5", "10", "-5")},
       {{134, "16.27"}, {135, "-5"}, {203, "8.135"}}},
      // Value 4 wins over value 2, a solidarity deduction keeps the point: 200 x 9 / 100 = 18.00.
      {"titular: value 4 with a solidarity deduction",
       [this] {
         mStatut = 1;
         mCumul[43] = Entier(3);
         Ajoute({.cle = "11091",
                 .libelle = "Réduction HS titulaire",
                 .tpat = "11.10",
                 .t3 = "0.50",
                 .t4 = "9",
                 .bcot = "000000200000000"});
       },
       {V("11091", "Réduction HS titulaire (10 hrs)", "200", "9", "18", "0.5", "10", "-5")},
       {{203, "9"}}},
      {"status 4: no employer amount",
       [this] { mStatut = 4; },
       {V("1109", "Réduction HS (10 hrs)", "200", "11.5", "23", "0", "10", "0")},
       {{134, "23"}, {135, "0"}}},
      // Value 5: 200 x 6 / 100 = 12.00.
      {"population code 13 takes value 5",
       [this] {
         mAgent->mDSU_CODEPOP = "13";
         mRub110Texte10 = "Réduction salariale";
       },
       {V("1109", "Réduction salariale (10 hrs)", "200", "6", "12", "0.5", "10", "-5")},
       {{203, "6"}}},
      // Base capped at the RAFP base 150: 150 x 11.50 / 100 = 17.25; cell 133 keeps 200.
      {"base capped by the RAFP base",
       [this] { mCumul[56] = Entier(150); },
       {V("1109", "Réduction HS (10 hrs)", "150", "11.5", "17.25", "0.5", "10", "-5")},
       {{132, "10"}, {133, "200"}, {134, "17.25"}}},
      // 300 x 10 / 100 = 30.00; employer -(0.50 x 15) = -7.50; working total 6: 50 - 200.
      {"entered base, hours and rate",
       [this] {
         mRub110Mt21 = Entier(300);
         mRub110Mt22 = Entier(15);
         mRub110Mt23 = Entier(10);
         mTotauxTravail[6] = Entier(50);
       },
       {V("1109", "Réduction HS (15 hrs)", "300", "10", "30", "0.5", "15", "-7.5")},
       {{132, "15"}, {133, "200"}, {134, "30"}, {135, "-7.5"}, {203, "10"}}},
      // The hours are written as plain text, with a decimal comma; employer -(0.50 x 12.5) =
      // -6.25.
      {"fractional hours in the label",
       [this] { mHeures1109 = Cur("12.5"); },
       {V("1109", "Réduction HS (12,5 hrs)", "200", "11.5", "23", "0.5", "12.5", "-6.25")},
       {{132, "12.5"}, {135, "-6.25"}}},
      // No hours: the label says so and the rate cell is left alone; 100 x 10 / 100 = 10.00.
      {"entered base without hours",
       [this] {
         mMontant1109 = Currency();
         mHeures1109 = Currency();
         mRub110Mt21 = Entier(100);
         mRub110Mt23 = Entier(10);
         mCumul[203] = Entier(7);
       },
       {V("1109", "Réduction HS (Rappel)", "100", "10", "10", "0.5", "0", "0")},
       {{132, "0"}, {133, "0"}, {203, "7"}}},
      {"entered item 1109 stops the line",
       [this] { mTopRub1109 = 1; },
       {},
       {{132, "0"}, {133, "0"}}},
      // The zero line still goes to the writer, which drops it.
      {"no overtime: no line",
       [this] {
         mMontant1109 = Currency();
         mHeures1109 = Currency();
       },
       {},
       {{134, "0"}, {135, "0"}}},
      {"item 1109 missing from the catalogue: no line",
       [this] { mRubriques = std::make_shared<RubriquesCol>(); },
       {},
       {{134, "0"}}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.nom);
    SetUp();
    k.pose();
    Acces::Reduction(*this);
    EXPECT_EQ(Lignes(), k.lignes);
    VerifieCellules(k.cellules);
    EXPECT_EQ(mTopRub1109, 0);
    EXPECT_EQ(mTauxCsgNonDeductible, Currency());
  }
  // The entered case took the month's overtime off working total 6.
  SetUp();
  mRub110Mt23 = Entier(10);
  mTotauxTravail[6] = Entier(50);
  Acces::Reduction(*this);
  EXPECT_EQ(mTotauxTravail[6], Entier(-150));
}

// 800.00 of overtime over 40 hours against what the year already exempted (year-to-date cell 133).
// CSG on the exempt part at 2.90 on 98.25 % of it, or at item 400's 6.80 taken off.
TEST_F(BasHeuresSupTest, AnnualCeilingAndCsgOnExemptPart) {
  struct Case {
    const char* nom;
    const char* deja;     // year-to-date cell 133
    const char* plafond;  // value 3 of item 1931, 0: 5,000
    const char* v1934;    // value 1 of item 1934
    const char* exonere;
    const char* horsPlafond;
    const char* impot;
    Cellules cellules;
  };
  const Case cases[] = {
      // 800 x 2.90 x 0.9825 / 100 = 22.794 -> 22.79.
      {"inside the ceiling",
       "0",
       "0",
       "0",
       "800",
       "0",
       "22.79",
       {{132, "40"}, {133, "800"}, {148, "2.9"}, {149, "22.79"}}},
      // 4,500 + 800 = 5,300: 300 beyond, 500 exempt; 500 x 2.90 x 0.9825 / 100 = 14.24625.
      {"crossing the default ceiling",
       "4500",
       "0",
       "0",
       "500",
       "300",
       "14.25",
       {{132, "40"}, {133, "500"}, {148, "2.9"}, {149, "14.25"}}},
      {"ceiling already reached",
       "5000",
       "0",
       "0",
       "0",
       "800",
       "0",
       {{132, "0"}, {133, "0"}, {148, "2.9"}, {149, "0"}}},
      // 5,300 stays under 7,500; -(800 x 6.80 x 0.9825 / 100) = -53.448; cells 148 and 149 kept.
      {"item 1931's ceiling, CSG at item 400's rate",
       "4500",
       "7500",
       "1",
       "800",
       "0",
       "-53.45",
       {{133, "800"}, {148, "1"}, {149, "2"}}},
      {"item 1934 negative: no CSG", "0", "0", "-1", "800", "0", "3", {{148, "1"}, {149, "2"}}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.nom);
    SetUp();
    Ajoute({.cle = "1931", .libelle = "Prélèvement à la source", .t3 = k.plafond});
    Ajoute({.cle = "1934", .libelle = "CSG sur HS", .touv = k.v1934});
    mTcc4[133] = Cur(k.deja);
    mMontant1109 = Entier(800);
    mHeures1109 = Entier(40);
    mCumul[148] = Entier(1);
    mCumul[149] = Entier(2);
    mImpotCsgHS = Entier(3);
    Acces::Reduction(*this);
    EXPECT_EQ(mHSExonere, Cur(k.exonere));
    EXPECT_EQ(mHSHorsPlafond, Cur(k.horsPlafond));
    EXPECT_EQ(mImpotCsgHS, Cur(k.impot));
    VerifieCellules(k.cellules);
  }
}

// A back pay of 100.00 over 5 hours after the month's 200.00 over 10 hours, unless a case says
// otherwise. The CSG on the exempt part is worked out once on the month's and the back pay's
// exempt amounts together.
TEST_F(BasHeuresSupTest, BackPayLineTakesTheCsgOnceOnTheWholeExemptPartAndItsRateInCell203) {
  struct Case {
    const char* nom;
    std::function<void()> pose;
    std::vector<Vue> lignes;
    const char* exonere;
    const char* horsPlafond;
    const char* impot;
    Cellules cellules;
  };
  const Case cases[] = {
      // Month at value 4: 200 x 5 / 100 = 10.00. Back pay at value 1 always: 100 x 11.50 / 100 =
      // 11.50, employer -(0.50 x 5) = -2.50. 200 + 100 stays under 5,000: the exempt amount is the
      // month's; its CSG 200 x 2.90 x 0.9825 / 100 = 5.6985 -> 5.70, not twice that. Cell 203
      // ends with the back pay's rate (the writer has cleared the line's rate by then).
      {"contract staff: the back pay ignores value 4",
       [this] {
         Ajoute(
             {.cle = "1109", .libelle = "Réduction HS", .touv = "11.50", .t3 = "0.50", .t4 = "5"});
       },
       {V("1109", "Réduction HS (10 hrs)", "200", "5", "10", "0.5", "10", "-5"),
        V("1109", "Rappel HS (5 hrs)", "100", "11.5", "11.5", "0.5", "5", "-2.5")},
       "200",
       "0",
       "5.7",
       {{132, "10"}, {133, "200"}, {134, "21.5"}, {135, "-7.5"}, {149, "5.7"}, {203, "11.5"}}},
      // Month: 800 x 11.50 / 100 = 92.00, employer -20.00; 4,000 + 800 = 4,800 under the ceiling.
      // Back pay 300 over 10 hours: 4,800 + 300 = 5,100, 100 beyond, 200 more exempt: 1,000.
      // 300 x 11.50 / 100 = 34.50; CSG 1,000 x 2.90 x 0.9825 / 100 = 28.4925 -> 28.49.
      {"back pay crossing the ceiling",
       [this] {
         mTcc4[133] = Entier(4000);
         mMontant1109 = Entier(800);
         mHeures1109 = Entier(40);
         mRub110Mt24 = Entier(300);
         mRub110Mt25 = Entier(10);
       },
       {V("1109", "Réduction HS (40 hrs)", "800", "11.5", "92", "0.5", "40", "-20"),
        V("1109", "Rappel HS (10 hrs)", "300", "11.5", "34.5", "0.5", "10", "-5")},
       "1000",
       "100",
       "28.49",
       {{132, "50"}, {133, "1000"}, {149, "28.49"}}},
      // 11.10 - 1 = 10.10: 200 x 10.10 / 100 = 20.20; the back pay's own rate 9: 9.00. CSG at
      // item 400's rate: -(200 x 6.80 x 0.9825 / 100) = -13.362; cells 149 and 203 as the month
      // left them.
      {"titular back pay at its entered rate, CSG at item 400's rate",
       [this] {
         mStatut = 1;
         mRub110Mt26 = Entier(9);
         Ajoute({.cle = "1934", .libelle = "CSG sur HS", .touv = "1"});
       },
       {V("11091", "Réduction HS titulaire (10 hrs)", "200", "10.1", "20.2", "0.5", "10", "-5"),
        V("11091", "Rappel HS (5 hrs)", "100", "9", "9", "0.5", "5", "-2.5")},
       "200",
       "0",
       "-13.36",
       {{149, "0"}, {203, "10.1"}}},
      {"status 4: no employer amounts",
       [this] { mStatut = 4; },
       {V("1109", "Réduction HS (10 hrs)", "200", "11.5", "23", "0", "10", "0"),
        V("1109", "Rappel HS (5 hrs)", "100", "11.5", "11.5", "0", "5", "0")},
       "200",
       "0",
       "5.7",
       {{135, "0"}}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.nom);
    SetUp();
    mRub110Mt24 = Entier(100);
    mRub110Mt25 = Entier(5);
    mRub110Texte12 = "Rappel HS";
    mDtDebut1109R = 46023;  // 1 January 2026
    mDtFin1109R = 46053;    // 31 January 2026
    k.pose();
    Acces::Reduction(*this);
    EXPECT_EQ(Lignes(), k.lignes);
    EXPECT_EQ(mHSExonere, Cur(k.exonere));
    EXPECT_EQ(mHSHorsPlafond, Cur(k.horsPlafond));
    EXPECT_EQ(mImpotCsgHS, Cur(k.impot));
    VerifieCellules(k.cellules);
    // The back-pay line carries its period, the month's line none.
    ASSERT_EQ(mNbLignes, 2);
    EXPECT_EQ(mLigDtDebut[1], 0);
    EXPECT_EQ(mLigDtDebut[2], 46023);
    EXPECT_EQ(mLigDtFin[2], 46053);
    EXPECT_EQ(mDtDebut, 0);
  }
}

TEST_F(BasHeuresSupTest, EmployerLine11092) {
  struct Case {
    const char* nom;
    const char* heures;
    const char* libelle;
    std::vector<Vue> lignes;
    Cellules cellules;
  };
  const Case cases[] = {
      {"no hours: no line", "0", "", {}, {{191, "9"}, {192, "9"}}},
      {"negative hours: no line", "-3", "", {}, {{191, "9"}, {192, "9"}}},
      // 10 hours x 1.50 = 15.00.
      {"entered label",
       "10",
       "Déduction forfaitaire",
       {P("11092", "Déduction forfaitaire", "10", "1.5", "15")},
       {{191, "10"}, {192, "15"}}},
      // 12.5 x 1.50 = 18.75.
      {"catalogue label",
       "12.5",
       "",
       {P("11092", "Déduction patronale HS", "12.5", "1.5", "18.75")},
       {{191, "12.5"}, {192, "18.75"}}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.nom);
    SetUp();
    mCumul[191] = Entier(9);
    mCumul[192] = Entier(9);
    mRub110Mt27 = Cur(k.heures);
    mRub110Texte13 = k.libelle;
    Acces::Patronale(*this);
    EXPECT_EQ(Lignes(), k.lignes);
    VerifieCellules(k.cellules);
  }
}

// Monthly minimum wage 1,516.70 (value 4 of item 1): hourly 10.0000, thresholds 1.5 x 10 x 151.67
// = 2,275.05 and 2.4 x 10 x 151.67 = 3,640.08. Item 1211's rate 27 gives F = 27 / 100 / 0.9 = 0.3;
// the three items exempt 13, 5.25 and 8.75. Cell 14: 151.67 hours.
TEST_F(BasHeuresSupTest, DegressiveEmployerExemption) {
  struct Case {
    const char* nom;
    const char* brut;  // cell 10
    std::function<void()> pose;
    std::vector<Vue> lignes;
  };
  const std::vector<Vue> sous2000 = {P("12111", "Exonération maladie", "-260", "100", "-260"),
                                     P("12112", "Exonération vieillesse", "-105", "100", "-105"),
                                     P("12113", "Exonération famille", "-175", "100", "-175")};
  std::vector<Vue> deuxFois = sous2000;
  deuxFois.insert(deuxFois.end(), sous2000.begin(), sous2000.end());
  const Case cases[] = {
      // 2,000 x 13 / 100 = 260.00, x 5.25 / 100 = 105.00, x 8.75 / 100 = 175.00.
      {"below 1.5 minimum wages: full exemption", "2000", [] {}, sous2000},
      // 2,275.05 x 13 / 100 = 295.7565, x 5.25 / 100 = 119.440125, x 8.75 / 100 = 199.066875.
      {"at exactly 1.5 minimum wages: full exemption",
       "2275.05",
       [] {},
       {P("12111", "Exonération maladie", "-295.76", "100", "-295.76"),
        P("12112", "Exonération vieillesse", "-119.44", "100", "-119.44"),
        P("12113", "Exonération famille", "-199.07", "100", "-199.07")}},
      // K = (151.67 x 15 x 2.4 / 3,000 - 1.5) x 0.3 = 0.32004 x 0.3 = 0.096012 -> 0.096;
      // E = 3,000 x 0.096 = 288; 288 x 13 / 27 = 138.666..., x 5.25 / 27 = 56, x 8.75 / 27 =
      // 93.333... (unrounded K would give 288.036 and 138.68 on the first line).
      {"between the thresholds: coefficient rounded first",
       "3000",
       [] {},
       {P("12111", "Exonération maladie", "-138.67", "100", "-138.67"),
        P("12112", "Exonération vieillesse", "-56", "100", "-56"),
        P("12113", "Exonération famille", "-93.33", "100", "-93.33")}},
      {"at exactly 2.4 minimum wages: zero lines dropped", "3640.08", [] {}, {}},
      {"above: nothing", "5000", [] {}, {}},
      {"no element 1211: nothing", "2000", [this] { mElemRub[3] = Variant(int32_t{0}); }, {}},
      {"a second element writes the lines again", "2000",
       [this] { mElemRub[7] = Variant(std::string("1211")); }, deuxFois},
      // A month without gross is below the band: no coefficient, so no division by zero.
      {"no gross: no line and no error", "0", [] {}, {}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.nom);
    Exoneration("27", k.brut);
    k.pose();
    EXPECT_NO_THROW(Acces::Degressive(*this));
    EXPECT_EQ(Lignes(), k.lignes);
  }
}

// Item 1211 without an employer rate: from the lower threshold up the shares are divided by it,
// which stops the pass. Its rate 0 also makes F and K 0, so the exempted base is 0 there and the
// division is 0 / 0 (error 6); below the threshold the divisor is 100 and the full exemption is
// written.
TEST_F(BasHeuresSupTest, DegressiveExemptionWithoutItsRateStopsThePass) {
  struct Case {
    const char* brut;
    int erreur;  // 0: no error
  };
  for (const Case k : {Case{"2000", 0}, Case{"3000", 6}, Case{"5000", 6}}) {
    SCOPED_TRACE(k.brut);
    Exoneration("0", k.brut);
    int erreur = 0;
    try {
      Acces::Degressive(*this);
    } catch (const VbError& e) {
      erreur = e.number();
    }
    EXPECT_EQ(erreur, k.erreur);
    // 2,000 x 13 / 100 = 260.00 on the first line below the threshold.
    if (k.erreur == 0) {
      EXPECT_EQ(Lignes().at(0), P("12111", "Exonération maladie", "-260", "100", "-260"));
    }
  }
}

}  // namespace
}  // namespace remuvax
