// The lower pass's contributions on finished bases, group by group on a small catalogue held in
// memory: the entered values it takes, the employer items 200, 201 and 2015, the solidarity
// contribution and the unemployment insurance lines, the salary tax, the low-pay reduction 290 and
// the provident tax 1475.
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

// Runs the groups of the lower pass one by one.
class PasseBasCotisationsTestAccess {
 public:
  static void Prise(Calc& c) { PasseBas(c).PriseValeursSaisies(); }
  static void Patronales(Calc& c) { PasseBas(c).Patronales200Et201(); }
  static void Solidarite(Calc& c) { PasseBas(c).ContributionSolidarite(); }
  static void Chomage(Calc& c) { PasseBas(c).AssuranceChomage(); }
  static void LigneSolidarite(Calc& c) { PasseBas(c).LigneSolidarite(); }
  static void TaxeSalaires(Calc& c) { PasseBas(c).TaxeSurSalaires(); }
  static void Reduction290(Calc& c) { PasseBas(c).ReductionBasSalaires(); }
  static void Prevoyance(Calc& c) { PasseBas(c).TaxePrevoyance(); }
  static void Cotisations135A137(Calc& c) { PasseBas(c).Cotisations135A137(); }
};

namespace {

using testing::Cur;
using Acces = PasseBasCotisationsTestAccess;
using testing::Cellules;
using testing::Entier;
using testing::P;
using testing::V;
using testing::Vue;

class BasCotisationsTest : public ::testing::Test, public testing::CatalogueMemoire {
 public:
  void SetUp() override {
    Prepare("bascotis", "bascotis.log");
    mAgent = std::make_shared<Agent>();
    mCleMois = "202606";
    mStatut = 2;
    mCoefOption = Cur("12.02");  // hourly minimum wage
    mIndice100Charges = Cur("5907.34");
    // Items 200 and 201 keep their rates 100 times too large: 0.90 % and 0.80 %.
    Ajoute({.cle = "200", .libelle = "Cotisation CNFPT", .tpat = "90"});
    Ajoute({.cle = "201", .libelle = "Cotisation centre de gestion", .tpat = "80"});
    Ajoute({.cle = "133", .libelle = "Seuil de solidarité", .touv = "300"});
    Ajoute({.cle = "134", .libelle = "Contribution de solidarité", .touv = "1", .tpat = "1"});
    Ajoute({.cle = "143", .libelle = "Chômage tranche A", .touv = "2.40", .tpat = "4.05"});
    Ajoute({.cle = "144", .libelle = "Chômage tranche B", .touv = "2.40", .tpat = "4.05"});
  }
};

// Each entered item into its field, the entries taken out of the table (item 0) and the others
// left as they were.
TEST_F(BasCotisationsTest, EnteredValuesIntake) {
  struct Case {
    const char* nom;
    std::function<void()> pose;
    std::function<void()> verifie;
    std::vector<const char*> restent;  // the table's items afterwards, entries 1 on
  };
  const Case cases[] = {
      {"every item into its field",
       [this] {
         Saisie(1, "200", "100");
         Saisie(2, "201", "200");
         Saisie(3, "1339", "10");
         Saisie(4, "1403", "1");
         Saisie(5, "4500", "9", "9");
         Saisie(6, "1404", "2");
         Saisie(7, "1405", "3");
         Saisie(8, "1898", "4");
         Saisie(9, "1899", "5");
         Saisie(10, "1869", "6");
         Saisie(11, "1859", "7");
         Saisie(12, "1890", "99", "8");
         Saisie(13, "1339", "5");
       },
       [this] {
         EXPECT_EQ(mBaseRub200, Entier(100));
         EXPECT_EQ(mBaseRub201, Entier(200));
         EXPECT_EQ(mTrancheBas0, Entier(15));  // two entries of 1339 add up
         EXPECT_EQ(mTrancheBas1, Entier(1));
         EXPECT_EQ(mTrancheBas2, Entier(2));
         EXPECT_EQ(mTrancheBas3, Entier(3));
         EXPECT_EQ(mBaseRub1898, Entier(4));
         EXPECT_EQ(mBaseRub1899, Entier(5));
         EXPECT_EQ(mBaseRub1869, Entier(6));
         EXPECT_EQ(mBaseRub1859, Entier(7));
         EXPECT_EQ(mMtRub1890, Entier(8));  // the amount, not the base
       },
       {"0", "0", "0", "0", "4500", "0", "0", "0", "0", "0", "0", "0", "0"}},
      {"two entries of 200: the second wins; an entry past the count is not read",
       [this] {
         Saisie(1, "200", "100");
         Saisie(2, "200", "300");
         Saisie(3, "201", "50");
         mNbVariables = 2;
       },
       [this] {
         EXPECT_EQ(mBaseRub200, Entier(300));
         EXPECT_EQ(mBaseRub201, Currency());
       },
       {"0", "0", "201"}},
      {"143 with base 0: its amount",
       [this] { Saisie(1, "143", "0", "150"); },
       [this] {
         EXPECT_EQ(mBaseRub143, Currency());
         EXPECT_EQ(mMtRub143, Entier(150));
       },
       {"0"}},
      {"143 with a base: the amount field keeps its value",
       [this] {
         mMtRub143 = Entier(7);
         Saisie(1, "143", "1000", "150");
       },
       [this] {
         EXPECT_EQ(mBaseRub143, Entier(1000));
         EXPECT_EQ(mMtRub143, Entier(7));
       },
       {"0"}},
      // 10 hours x 12.02.
      {"3099 entered as hours",
       [this] {
         Ajoute({.cle = "3099", .libelle = "Crédit d'impôt", .saisie = "1"});
         Saisie(1, "3099", "10", "55");
       },
       [this] {
         EXPECT_EQ(mTop3099, 1);
         EXPECT_EQ(mRub110Mt16, Cur("120.20"));
       },
       {"0"}},
      {"3099 entered as an amount",
       [this] {
         Ajoute({.cle = "3099", .libelle = "Crédit d'impôt", .saisie = "4"});
         Saisie(1, "3099", "10", "55");
       },
       [this] { EXPECT_EQ(mRub110Mt16, Entier(55)); },
       {"0"}},
      {"3099 of another entry type: the tax credit stays",
       [this] {
         Ajoute({.cle = "3099", .libelle = "Crédit d'impôt", .saisie = "2"});
         mRub110Mt16 = Entier(3);
         Saisie(1, "3099", "10", "55");
       },
       [this] {
         EXPECT_EQ(mTop3099, 1);
         EXPECT_EQ(mRub110Mt16, Entier(3));
       },
       {"0"}},
      {"1896 of an elected official",
       [this] {
         mStatut = 3;
         Saisie(1, "1896", "800");
       },
       [this] { EXPECT_EQ(mBaseRub1896, Entier(800)); },
       {"0"}},
      {"1896 of another employee stays for the later groups",
       [this] { Saisie(1, "1896", "800"); },
       [this] { EXPECT_EQ(mBaseRub1896, Currency()); },
       {"1896"}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.nom);
    SetUp();
    k.pose();
    Acces::Prise(*this);
    k.verifie();
    for (size_t i = 0; i < k.restent.size(); ++i) {
      EXPECT_EQ(mVar[static_cast<int16_t>(i + 1)].rub.ToText(), k.restent[i]) << "entry " << i + 1;
    }
  }
}

// The bases of items 200 (A) and 201 (B) by code 9, one row per row of its table. Cells 10 =
// 1,000, 11 = 900, 12 = 2,000, 13 = 300, 15 = 400, 16 = 500, 90 = 1,500, working total 8 = 10,
// index bonus 50 less 20: the start value is 2,000 + 300 + 10 = 2,310. Rates 0.90 % and 0.80 %:
// 2,310 gives 20.79 and 18.48; 1,010 (gross + 10) 9.09 and 8.08; 940 (50 + 400 + 500 - 20 + 10)
// 8.46 and 7.52; 910 (index salary + 10) 8.19 and 7.28; 1,510 (cell 90 + 10) 13.59 and 12.08; 310
// (cell 13 + 10) 2.79 and 2.48.
TEST_F(BasCotisationsTest, EmployerItems200And201ByCode9) {
  struct Case {
    int16_t code9;
    const char* a;  // employer amount of item 200, "" for no line
    const char* b;  // of item 201
  };
  const Case cases[] = {
      {0, "20.79", "18.48"}, {1, "", ""},
      {2, "", "18.48"},      {3, "20.79", ""},
      {4, "9.09", "8.08"},   {5, "9.09", "18.48"},
      {6, "9.09", "18.48"},  {7, "8.46", "7.52"},
      {8, "8.19", "7.28"},   {17, "13.59", "12.08"},
      {18, "13.59", ""},     {19, "", "12.08"},
      {100, "2.79", "2.48"}, {42, "20.79", "18.48"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.code9);
    SetUp();
    mCodesTable2[9] = k.code9;
    mCumul[10] = Entier(1000);
    mCumul[11] = Entier(900);
    mCumul[12] = Entier(2000);
    mCumul[13] = Entier(300);
    mCumul[15] = Entier(400);
    mCumul[16] = Entier(500);
    mCumul[90] = Entier(1500);
    mTotauxTravail[8] = Entier(10);
    mLibNBIMt1 = Entier(50);
    mLibNBIMt2 = Entier(20);
    Acces::Patronales(*this);
    std::vector<std::string> attendu, obtenu;
    if (*k.a) attendu.push_back("200 " + std::string(k.a));
    if (*k.b) attendu.push_back("201 " + std::string(k.b));
    for (const Vue& v : Lignes()) obtenu.push_back(v.cle + " " + v.montantPat.ToString());
    EXPECT_EQ(obtenu, attendu);
  }
}

// The entered bases, the weekly-hours percentage, item 2015 and the guard. Cell 12 = 2,000 unless a
// row says otherwise: 0.90 % of 2,000 = 18.00, 0.80 % = 16.00.
TEST_F(BasCotisationsTest, EmployerItems200201And2015) {
  struct Case {
    const char* nom;
    std::function<void()> pose;
    std::vector<Vue> lignes;
    Cellules cellules;
    int16_t code9;  // afterwards
  };
  const Case cases[] = {
      // The employer cells 79 and 80 receive the amounts.
      {"the lines and their cells",
       nullptr,
       {P("200", "Cotisation CNFPT", "2000", "0.90", "18"),
        P("201", "Cotisation centre de gestion", "2000", "0.80", "16")},
       {{79, "18"}, {80, "16"}},
       0},
      {"an elected official without code 9: no line", [this] { mStatut = 3; }, {}, {}, 0},
      // The entered bases alone: 500 x 0.90 % = 4.50, 300 x 0.80 % = 2.40.
      {"code 9 = 1 with entered bases",
       [this] {
         mCodesTable2[9] = 1;
         mBaseRub200 = Entier(500);
         mBaseRub201 = Entier(300);
       },
       {P("200", "Cotisation CNFPT", "500", "0.90", "4.50"),
        P("201", "Cotisation centre de gestion", "300", "0.80", "2.40")},
       {},
       1},
      {"a negative percentage halves item 200 only",
       [this] { mEcartHebdoPct2 = Entier(-50); },
       {P("200", "Cotisation CNFPT", "1000", "0.90", "9"),
        P("201", "Cotisation centre de gestion", "2000", "0.80", "16")},
       {},
       0},
      {"a positive percentage scales both",
       [this] { mEcartHebdoPct2 = Entier(50); },
       {P("200", "Cotisation CNFPT", "1000", "0.90", "9"),
        P("201", "Cotisation centre de gestion", "1000", "0.80", "8")},
       {},
       0},
      {"99999: no hours, no base", [this] { mEcartHebdoPct2 = Entier(99999); }, {}, {}, 0},
      {"-99999 leaves item 201 whole",
       [this] { mEcartHebdoPct2 = Entier(-99999); },
       {P("201", "Cotisation centre de gestion", "2000", "0.80", "16")},
       {},
       0},
      // Item 201 on R((2,000 + 100) x 50 / 100) = 1,050: 8.40; item 2015 on B = 2,000 at 0.50 %
      // (not divided again) = 10.00, its line's rate 0.005; code 9 becomes 20.
      {"item 201 linked to 2015",
       [this] {
         Ajoute({.cle = "201",
                 .libelle = "Cotisation centre de gestion",
                 .tpat = "80",
                 .rublie = 2015});
         Ajoute({.cle = "2015", .libelle = "Cotisation CDFPT", .tpat = "0.50"});
         mBaseRub201 = Entier(100);
         mEcartHebdoPct2 = Entier(50);
       },
       {P("200", "Cotisation CNFPT", "1000", "0.90", "9"),
        P("201", "Cotisation centre de gestion", "1050", "0.80", "8.40"),
        P("2015", "Cotisation CDFPT", "2000", "0.005", "10")},
       {{80, "18.40"}},
       20},
      {"code 9 = 20 from the employee's data",
       [this] {
         Ajoute({.cle = "2015", .libelle = "Cotisation CDFPT", .tpat = "0.50"});
         mCodesTable2[9] = 20;
       },
       {P("200", "Cotisation CNFPT", "2000", "0.90", "18"),
        P("201", "Cotisation centre de gestion", "2000", "0.80", "16"),
        P("2015", "Cotisation CDFPT", "2000", "0.005", "10")},
       {},
       20},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.nom);
    SetUp();
    mCumul[12] = Entier(2000);
    if (k.pose) k.pose();
    Acces::Patronales(*this);
    EXPECT_EQ(Lignes(), k.lignes);
    VerifieCellules(k.cellules);
    EXPECT_EQ(mCodesTable2[9], k.code9);
  }
}

// The solidarity contribution on a contract agent's gross of 2,000 (cells 10, 12 and 16), ceiling
// 4,005, employee deductions 8 + 138 + 56 = 202 (cells 44, 45, 47). Comparison base: item 133's 300
// points, 5,907.34 x 300 / 100 = 17,722.02 a year, 1,476.835 a month cut to 1,476.83. Trigger base
// 2,000 - 202 = 1,798 (no absence regularisation, so no share), above it: the base is 2,000 - 202
// = 1,798, at 1 %: 17.98.
class SolidariteTest : public BasCotisationsTest {
 public:
  void SetUp() override {
    BasCotisationsTest::SetUp();
    mCumul[9] = Entier(4005);
    mCumul[10] = mCumul[12] = mCumul[16] = Entier(2000);
    mCumul[44] = Entier(8);
    mCumul[45] = Entier(138);
    mCumul[47] = Entier(56);
  }
};

// The chain's three groups in their order: the held solidarity line goes with the first
// unemployment line (under its item), offset by an employer amount of the same size on a base of
// 0.0001 so that the writer keeps it; the unemployment cells are set and the line's own cells off.
// 2.40 % and 4.05 % of 2,000: 48.00 and 81.00.
TEST_F(SolidariteTest, ContractAgentSolidarityWithTheUnemploymentLine) {
  Acces::Solidarite(*this);
  EXPECT_EQ(mReserve134Montant, Cur("17.98"));
  Acces::Chomage(*this);
  Acces::LigneSolidarite(*this);
  const std::vector<Vue> attendu = {
      V("143", "Chômage tranche A", "2000", "2.40", "48", "2000", "4.05", "81"),
      V("143", "Contribution de solidarité", "1798", "1", "17.98", "0.0001", "0", "-17.98")};
  EXPECT_EQ(Lignes(), attendu);
  VerifieCellules({{104, "1476.83"},
                   {105, "1798"},
                   {36, "1798"},
                   {43, "17.98"},
                   {155, "2000"},
                   {157, "81"},
                   {159, "48"}});
  EXPECT_EQ(mReserve134Base, Currency());
  EXPECT_EQ(mReserve134Montant, Currency());
}

// The solidarity group alone: the threshold, the titular's base, code 17, the ceiling, the totals
// of the "CSGTOT", "CETJOUR" and "CETRAFP" lines and the guards.
TEST_F(SolidariteTest, SolidarityBaseAndAmount) {
  struct Case {
    const char* nom;
    std::function<void()> pose;
    const char* montant;  // held amount, also in cell 43
    Cellules cellules;
  };
  const Case cases[] = {
      {"above the threshold", nullptr, "17.98", {{104, "1476.83"}, {105, "1798"}, {36, "1798"}}},
      // Deductions 523.18: trigger base 1,476.82, one cent below.
      {"one cent below the threshold: nothing",
       [this] {
         mCumul[44] = Cur("523.18");
         mCumul[45] = mCumul[47] = Currency();
       },
       "0",
       {{104, "0"}, {105, "1476.82"}, {36, "0"}}},
      // 1,476.83 exactly reaches it: 2,000 - 523.17 at 1 % = 14.7683.
      {"exactly at the threshold",
       [this] {
         mCumul[44] = Cur("523.17");
         mCumul[45] = mCumul[47] = Currency();
       },
       "14.77",
       {{104, "1476.83"}, {105, "1476.83"}, {36, "1476.83"}}},
      // Below the threshold, an entered bracket amount still makes the base.
      {"below the threshold with an entered bracket amount",
       [this] {
         mCumul[44] = Cur("523.18");
         mCumul[45] = mCumul[47] = Currency();
         mTrancheBas0 = Entier(100);
       },
       "1",
       {{104, "1476.83"}, {36, "100"}}},
      // First base 1,969.11 + 19.69 = 1,988.80 whatever the gross of 2,269.11; deductions 200:
      // trigger 1,788.80; base 2,269.11 - 200 = 2,069.11, 20.6911.
      {"titular: index salary and residence",
       [this] {
         mStatut = 1;
         mCumul[10] = Cur("2269.11");
         mCumul[11] = Cur("1969.11");
         mCumul[18] = Cur("19.69");
         mCumul[44] = mCumul[45] = mCumul[47] = Currency();
         mCumul[46] = Entier(200);
       },
       "20.69",
       {{105, "1788.80"}, {36, "2069.11"}}},
      // The absence regularisation of 100 bears its share of the deductions: 100 / 2,000 x 202 =
      // 10.10 in the trigger base, with the 100 itself: 2,000 + 10.10 + 100 - 202.
      {"an absence regularisation's share",
       [this] { mMtTravailHautBas1 = Entier(100); },
       "17.98",
       {{105, "1908.10"}}},
      // No comparison base: deductions 1,900 leave a trigger base of 100, a base of 100.
      {"code 17 = 2",
       [this] {
         mCodesTable2[17] = 2;
         mCumul[44] = Entier(1900);
         mCumul[45] = mCumul[47] = Currency();
       },
       "1",
       {{105, "100"}, {36, "100"}}},
      {"4 times the ceiling at most",
       [this] {
         mCumul[9] = Entier(1000);
         mCumul[10] = Entier(5000);
         mCumul[44] = mCumul[45] = mCumul[47] = Currency();
       },
       "40",
       {{36, "4000"}}},
      // Code 17 = 3: the capped bases at item 134's employer value, 1 % of 2,000.
      {"code 17 = 3",
       [this] {
         mCodesTable2[17] = 3;
         mCumul[15] = Entier(1500);
         mCumul[16] = Entier(500);
       },
       "20",
       {{36, "2000"}}},
      // A "CSGTOT" line of 100 comes off the base, a "CETJOUR" line of 50 off the gross, a
      // "CETRAFP" line of 30 into the deductions: 2,000 - 202 + 30 - 50 - 100 = 1,678.
      {"lines picked by their method code",
       [this] {
         const char* codes[] = {"CSGTOT", "CETJOUR", "CETRAFP"};
         const char* montants[] = {"100", "50", "30"};
         for (int n = 0; n < 3; ++n) {
           const std::string cle = std::to_string(2600 + n);
           Ajoute({.cle = cle, .libelle = codes[n]});
           mRubriques->RubriqueGet(cle)->METHODE = codes[n];
           mNoRubrique = Variant(cle);
           LireRUBTab(mNoRubrique);
           mMontant = Cur(montants[n]);
           EcritLigne();
         }
       },
       "16.78",
       {{36, "1678"}}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.nom);
    SetUp();
    if (k.pose) k.pose();
    mCumul[43] = Currency();
    Acces::Solidarite(*this);
    EXPECT_EQ(mReserve134Montant, Cur(k.montant));
    EXPECT_EQ(mCumul[43], Cur(k.montant));
    VerifieCellules(k.cellules);
  }
}

// Every guard leaves the cells as they were and holds nothing; code 2 = 9 is no guard.
TEST_F(SolidariteTest, SolidarityGuards) {
  struct Case {
    const char* nom;
    std::function<void()> pose;
    bool calcule;
  };
  const Case cases[] = {
      {"code 2 = 1", [this] { mCodesTable2[2] = 1; }, false},
      {"code 2 = 9", [this] { mCodesTable2[2] = 9; }, true},
      {"code 17 = 4", [this] { mCodesTable2[17] = 4; }, false},
      {"code 17 = 4 with item 134 chosen",
       [this] {
         mCodesTable2[17] = 4;
         mTopRub134 = 1;
       },
       true},
      {"item 143 chosen", [this] { mTopRub143 = 1; }, false},
      {"elected official", [this] { mStatut = 3; }, false},
      {"status 4", [this] { mStatut = 4; }, false},
      {"status 4 with item 1461",
       [this] {
         mStatut = 4;
         mTopRub1461 = 1;
       },
       true},
      {"code 17 = 17", [this] { mCodesTable2[17] = 17; }, false},
      {"a variant of item 143", [this] { mNoRub143x = 1431; }, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.nom);
    SetUp();
    k.pose();
    mCumul[104] = mCumul[105] = mCumul[36] = Entier(7);
    Acces::Solidarite(*this);
    EXPECT_EQ(mCumul[104] != Entier(7), k.calcule);
    EXPECT_EQ(mCumul[36] != Entier(7), k.calcule);
    EXPECT_EQ(mReserve134Montant != Currency(), k.calcule);
  }
}

// The titular's held line is written by the last of the three groups, under item 134, without its
// amount going into cell 43 a second time.
TEST_F(SolidariteTest, HeldLineWrittenUnderItem134) {
  mStatut = 1;
  mCumul[11] = Entier(2000);
  Acces::Solidarite(*this);
  Acces::Chomage(*this);
  Acces::LigneSolidarite(*this);
  EXPECT_EQ(Lignes(),
            std::vector<Vue>{V("134", "Contribution de solidarité", "1798", "1", "17.98")});
  EXPECT_EQ(mCumul[43], Cur("17.98"));
}

// The unemployment lines alone (no solidarity amount). Gross and total base 5,000, capped base
// 4,005, ceiling 4,005 (nothing to date): bracket A 4,005, 2.40 % = 96.12 and 4.05 % = 162.2025 ->
// 162.20; bracket B 995, 23.88 and 40.2975 -> 40.30.
TEST_F(BasCotisationsTest, UnemploymentInsurance) {
  struct Case {
    const char* nom;
    std::function<void()> pose;
    std::vector<Vue> lignes;
    Cellules cellules;
  };
  const Vue a = V("143", "Chômage tranche A", "4005", "2.40", "96.12", "4005", "4.05", "162.20");
  const Vue b = V("144", "Chômage tranche B", "995", "2.40", "23.88", "995", "4.05", "40.30");
  const Case cases[] = {
      // Without a solidarity amount, cell 43 takes bracket A's employee amount and cell 36 its
      // base.
      {"two brackets",
       nullptr,
       {a, b},
       {{155, "4005"},
        {156, "995"},
        {157, "162.20"},
        {158, "40.30"},
        {159, "96.12"},
        {160, "23.88"},
        {43, "96.12"},
        {36, "4005"}}},
      {"titular: nothing", [this] { mStatut = 1; }, {}, {{155, "7"}, {43, "0"}}},
      {"elected official: nothing", [this] { mStatut = 3; }, {}, {{155, "7"}}},
      {"status 4: nothing", [this] { mStatut = 4; }, {}, {{155, "7"}}},
      {"code 17 = 4: nothing", [this] { mCodesTable2[17] = 4; }, {}, {{155, "7"}}},
      {"code 17 = 5: nothing", [this] { mCodesTable2[17] = 5; }, {}, {{155, "7"}}},
      // 1,500 x 2.40 % = 36.00, x 4.05 % = 60.75; the rest 3,500: 84.00, 141.75.
      {"an entered base for bracket A",
       [this] { mBaseRub143 = Entier(1500); },
       {V("143", "Chômage tranche A", "1500", "2.40", "36", "1500", "4.05", "60.75"),
        V("144", "Chômage tranche B", "3500", "2.40", "84", "3500", "4.05", "141.75")},
       {{155, "1500"}, {156, "3500"}}},
      // An entered amount of 10 is added to the employer amount.
      {"an entered amount",
       [this] { mMtRub143 = Entier(10); },
       {V("143", "Chômage tranche A", "4005", "2.40", "96.12", "4005", "4.05", "172.20"), b},
       {{157, "172.20"}}},
      // Four ceilings to date: ceiling to date 20,025 + 4,005 = 24,030, four times 96,120; total
      // base to date 92,000: min(5,000 + 92,000, 96,120) - 92,000 = 4,120 (98.88, 166.86), the
      // rest 880 (21.12, 35.64).
      {"four ceilings counted from January",
       [this] {
         Ajoute({.cle = "143",
                 .libelle = "Chômage tranche A",
                 .touv = "2.40",
                 .tpat = "4.05",
                 .t4 = "4"});
         mTcc4[9] = Entier(20025);
         mTcc4[12] = Entier(92000);
       },
       {V("143", "Chômage tranche A", "4120", "2.40", "98.88", "4120", "4.05", "166.86"),
        V("144", "Chômage tranche B", "880", "2.40", "21.12", "880", "4.05", "35.64")},
       {{155, "4120"}, {156, "880"}}},
      // The variant chosen by a method is written under its own items; the cells stay.
      {"variant 1436",
       [this] {
         Ajoute({.cle = "1436", .libelle = "Chômage 1436", .touv = "2.40", .tpat = "4.05"});
         Ajoute({.cle = "1446", .libelle = "Chômage 1446", .touv = "2.40", .tpat = "4.05"});
         mNoRub143x = 1436;
       },
       {V("1436", "Chômage 1436", "4005", "2.40", "96.12", "4005", "4.05", "162.20"),
        V("1446", "Chômage 1446", "995", "2.40", "23.88", "995", "4.05", "40.30")},
       {{155, "7"}, {160, "7"}}},
      // Code 17 = 19 names items 1433 and 1443, which the catalogue lacks.
      {"a variant without a label: items 143 and 144",
       [this] { mCodesTable2[17] = 19; },
       {a, b},
       {{155, "4005"}}},
      // Code 4 = 6 takes the employer rate from the third value, 3.00 %: 120.15 and 29.85 (bracket
      // B keeps the second value).
      {"code 4 = 6",
       [this] {
         Ajoute({.cle = "143",
                 .libelle = "Chômage tranche A",
                 .touv = "2.40",
                 .tpat = "4.05",
                 .t3 = "3"});
         mCodesTable2[4] = 6;
       },
       {V("143", "Chômage tranche A", "4005", "2.40", "96.12", "4005", "3", "120.15"), b},
       {}},
      {"items without rates: nothing",
       [this] { Ajoute({.cle = "143", .libelle = "Chômage tranche A"}); },
       {},
       {{155, "7"}}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.nom);
    SetUp();
    mCumul[9] = Entier(4005);
    mCumul[10] = mCumul[12] = Entier(5000);
    mCumul[16] = Entier(4005);
    for (int cellule = 155; cellule <= 160; ++cellule) mCumul[cellule] = Entier(7);
    if (k.pose) k.pose();
    Acces::Chomage(*this);
    EXPECT_EQ(Lignes(), k.lignes);
    VerifieCellules(k.cellules);
  }
}

// Without a total social-security base no line, but the gross becomes item 143's base for the
// later groups when a solidarity amount exists.
TEST_F(BasCotisationsTest, UnemploymentWithoutTotalBase) {
  mCumul[10] = Entier(2000);
  mCumul[43] = Entier(5);
  Acces::Chomage(*this);
  EXPECT_TRUE(Lignes().empty());
  EXPECT_EQ(mBaseRub143, Entier(2000));
}

// Salary tax 147 by the establishment's flag and code 25. Item 147: 4.25 % employer, bands 8.50 %
// and 13.60 %, thresholds 7,491 (the default) and 14,960 (2 x 7,491 - 22).
TEST_F(BasCotisationsTest, SalaryTax147) {
  struct Case {
    const char* nom;
    int16_t taxe;
    int16_t code25;
    const char* t3;
    std::vector<Vue> lignes;
  };
  const Case cases[] = {
      {"no tax, code 25 = 0", 0, 0, "8.50", {}},
      // Cells 12 + 13 = 2,000, 24,000 a year: 7,491 x 4.25 + 7,469 x 8.50 + 9,040 x 13.60 =
      // 218,267.25, over 1,200 = 181.889 -> 182, at 100 x 182 / 2,000 = 9.1 %.
      {"the establishment pays it",
       1,
       0,
       "8.50",
       {P("147", "Taxe sur les salaires", "2000", "9.1", "182")}},
      // Cells 20 + 21 = 1,600 at 4.25 % = 68.00.
      {"code 25 = 2", 0, 2, "8.50", {P("147", "Taxe sur les salaires", "1600", "4.25", "68")}},
      // Item 147's own third value (1) chooses the plain tax on the gross of 3,000: 127.50, even
      // though the item read before it had a third value of 5.
      {"code 25 = 3, plain",
       0,
       3,
       "1",
       {P("147", "Taxe sur les salaires", "3000", "4.25", "127.50")}},
      // 36,000 a year: 7,491 x 4.25 + 7,469 x 8.50 + 21,040 x 13.60 = 381,467.25 / 1,200 =
      // 317.889 -> 318, 10.6 % of 3,000.
      {"code 25 = 3, annual",
       0,
       3,
       "8.50",
       {P("147", "Taxe sur les salaires", "3000", "10.6", "318")}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.nom);
    SetUp();
    Ajoute({.cle = "147",
            .libelle = "Taxe sur les salaires",
            .tpat = "4.25",
            .t3 = k.t3,
            .t4 = "13.60"});
    mTaxeSal = k.taxe;
    mCodesTable2[25] = k.code25;
    mCumul[10] = Entier(3000);
    mCumul[12] = Entier(2000);
    mCumul[20] = Entier(1500);
    mCumul[21] = Entier(100);
    mRubT3 = Entier(5);
    Acces::TaxeSalaires(*this);
    EXPECT_EQ(Lignes(), k.lignes);
  }
}

// Item 290: the entered amount, or the gap to 1.2 times the minimum wage of the hours worked. Hours
// 151.67 at 12.02: R(1.2 x 1,823.0734) = R(2,187.688) = 2,188; gross 1,900: base 288, at 0.26 =
// 74.88 -> 75, negated.
TEST_F(BasCotisationsTest, LowPayReduction290) {
  struct Case {
    const char* nom;
    const char* tpat;
    std::function<void()> pose;
    std::vector<Vue> lignes;
  };
  const Case cases[] = {
      {"computed", "0.26", nullptr, {P("290", "Réduction bas salaires", "288", "0.26", "-75")}},
      {"a percentage above 1",
       "26",
       nullptr,
       {P("290", "Réduction bas salaires", "288", "0.26", "-75")}},
      {"entered amount",
       "0.26",
       [this] { mMtRub290 = Entier(120); },
       {P("290", "Réduction bas salaires", "0", "0", "-120")}},
      {"gross above 1.2 times the minimum wage", "0.26", [this] { mCumul[10] = Entier(2500); }, {}},
      {"code 4 other than 35", "0.26", [this] { mCodesTable2[4] = 30; }, {}},
      {"no general-scheme employer part", "0.26", [this] { mCumul[61] = Currency(); }, {}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.nom);
    SetUp();
    Ajoute({.cle = "290", .libelle = "Réduction bas salaires", .tpat = k.tpat});
    mCodesTable2[4] = 35;
    mCumul[10] = Entier(1900);
    mCumul[14] = Cur("151.67");
    mCumul[61] = Entier(100);
    if (k.pose) k.pose();
    Acces::Reduction290(*this);
    EXPECT_EQ(Lignes(), k.lignes);
  }
}

// Item 1475 at 8 % on cell 88 (1,000: 80.00), and a second line for the provident base the
// contributions pass left (500: 40.00) under its own label, added to cells 88 and 89 and, through
// its flag 4 turned from "2" to "0", to the CSG base of cell 4.
TEST_F(BasCotisationsTest, ProvidentTax1475) {
  for (bool seconde : {false, true}) {
    SCOPED_TRACE(seconde);
    SetUp();
    Ajoute({.cle = "1475", .libelle = "Taxe prévoyance", .tpat = "8", .bcot = "000200000000000"});
    mCumul[88] = Entier(1000);
    mCumul[89] = Entier(3);
    mCumul[4] = Entier(1000);
    if (seconde) {
      mMtTravailChargesBas6 = Entier(500);
      mLibelleRub1475 = "Prévoyance complémentaire";
    }
    Acces::Prevoyance(*this);
    std::vector<Vue> attendu = {P("1475", "Taxe prévoyance", "1000", "8", "80")};
    if (seconde) attendu.push_back(P("1475", "Prévoyance complémentaire", "500", "8", "40"));
    EXPECT_EQ(Lignes(), attendu);
    EXPECT_EQ(mNumTravailNoyauBas1, 1);
    EXPECT_EQ(mCumul[88], Entier(seconde ? 1500 : 1000));
    EXPECT_EQ(mCumul[89], Entier(seconde ? 120 : 80));
    EXPECT_EQ(mCumul[4], Entier(seconde ? 1500 : 1000));
    EXPECT_EQ(mMtTravailChargesBas6, Currency());
    EXPECT_EQ(mLibelleRub1475, "");
  }
}

// Items 135, 136 and 137 priced with employee cells 1, 25 and 24. Gross 2,000 (cell 10), index
// salary 1,800 (cell 11), pension bases 1,500 and 300 (cells 20 and 21).
TEST_F(BasCotisationsTest, Items135To137) {
  struct Case {
    const char* nom;
    std::function<void()> pose;
    std::vector<Vue> lignes;
  };
  const Case cases[] = {
      {"no employee cell: no line",
       [this] { Ajoute({.cle = "135", .libelle = "Mutuelle", .touv = "5"}); },
       {}},
      // Value 3 (the first value) 0: the cell is the amount.
      {"value 3 = 0",
       [this] {
         Ajoute({.cle = "135", .libelle = "Mutuelle"});
         mTabAgent[1] = Entier(5);
       },
       {V("135", "Mutuelle", "0", "0", "5")}},
      // Value 3 = 5: cells 21 + 20 + 19 = 1,800 at the cell's 2.5 % = 45.00; the third value 4 is
      // the employer's share of that rate: R(4 x 2.5 / 100, 3) = 0.1 %, 1.80.
      {"value 3 = 5 with an employer share",
       [this] {
         Ajoute({.cle = "137", .libelle = "Prévoyance", .touv = "5", .t3 = "4"});
         mTabAgent[24] = Cur("2.5");
       },
       {V("137", "Prévoyance", "1800", "2.5", "45", "1800", "0.1", "1.8")}},
      // The employer value 50 above 20 is a percentage of the employee rate: 1 %, half of 36.00.
      {"value 3 = 5 with an employer percentage",
       [this] {
         Ajoute({.cle = "137", .libelle = "Prévoyance", .touv = "5", .tpat = "50"});
         mTabAgent[24] = Entier(2);
       },
       {V("137", "Prévoyance", "1800", "2", "36", "1800", "1", "18")}},
      {"a cell above 10 is an amount, not a rate",
       [this] {
         Ajoute({.cle = "137", .libelle = "Prévoyance", .touv = "5"});
         mTabAgent[24] = Entier(25);
       },
       {V("137", "Prévoyance", "0", "0", "25")}},
      // Value 3 = 6: the cell is the base, the second value its rate: 1 x 12 / 100 = 0.12, a base
      // of exactly 1 makes it 12.00.
      {"value 3 = 6",
       [this] {
         Ajoute({.cle = "135", .libelle = "Mutuelle", .touv = "6", .tpat = "12"});
         mTabAgent[1] = Entier(1);
       },
       {V("135", "Mutuelle", "1", "12", "12")}},
      // Value 3 = 1 with a second value of exactly 1: the social-security bases (cell 12, 2,000)
      // at the third value 0.5 % = 10.00 and the fourth 1.5 % = 30.00.
      {"value 3 = 1 on the social-security bases",
       [this] {
         Ajoute({.cle = "135",
                 .libelle = "Mutuelle",
                 .touv = "1",
                 .tpat = "1",
                 .t3 = "0.5",
                 .t4 = "1.5"});
         mTabAgent[1] = Entier(1);
         mCumul[12] = Entier(2000);
       },
       {V("135", "Mutuelle", "2000", "0", "10", "2000", "1.5", "30")}},
      // "=SB" is read as the code "+SB": the gross at the item's own rates, 1.5 % and 3 %.
      {"a base named after =",
       [this] {
         Ajoute({.cle = "136",
                 .libelle = "Complémentaire",
                 .touv = "1.5",
                 .tpat = "3",
                 .methode = "=SB"});
         mTabAgent[25] = Entier(1);
       },
       {V("136", "Complémentaire", "2000", "1.5", "30", "2000", "3", "60")}},
      {"+SI with the sickness flag: the index salary and the absences",
       [this] {
         Ajoute({.cle = "136",
                 .libelle = "Complémentaire",
                 .touv = "1.5",
                 .methode = "+SI",
                 .urssaf = "1"});
         mTabAgent[25] = Entier(1);
         mCumul[17] = Entier(200);
       },
       {V("136", "Complémentaire", "2000", "1.5", "30")}},
      {"+SB less the overtime",
       [this] {
         Ajoute({.cle = "136", .libelle = "Complémentaire", .touv = "1.5", .methode = "+SB -HS"});
         mTabAgent[25] = Entier(1);
         mCumul[33] = Entier(100);
       },
       {V("136", "Complémentaire", "1900", "1.5", "28.5")}},
      // "-NB" takes the index bonus of cell 82 (100) off, less the upper pass's back pay in it
      // (30 + 20): 2,000 - 50 = 1,950; "+RNB" of item 137 adds the back pay: 2,050.
      {"the index bonus and its back pay",
       [this] {
         Ajoute({.cle = "136", .libelle = "Complémentaire", .touv = "1", .methode = "+SB -NB"});
         Ajoute({.cle = "137", .libelle = "Prévoyance", .touv = "1", .methode = "+SB +RNB"});
         mTabAgent[25] = mTabAgent[24] = Entier(1);
         mCumul[82] = Entier(100);
         mRub110Mt17 = Entier(30);
         mMtTravailHautChargesBas2 = Entier(20);
       },
       {V("136", "Complémentaire", "1950", "1", "19.5"),
        V("137", "Prévoyance", "2050", "1", "20.5")}},
      // Cell 22 = 2.5: the variant 2135 when the catalogue labels it, else 135.
      {"the variant of cell 22",
       [this] {
         Ajoute({.cle = "135", .libelle = "Mutuelle", .touv = "0.5", .methode = "+SB"});
         Ajoute({.cle = "2135", .libelle = "Mutuelle cadres", .touv = "1", .methode = "+SB"});
         mTabAgent[1] = Entier(1);
         mTabAgent[22] = Cur("2.5");
       },
       {V("2135", "Mutuelle cadres", "2000", "1", "20")}},
      {"the variant without a label",
       [this] {
         Ajoute({.cle = "135", .libelle = "Mutuelle", .touv = "0.5", .methode = "+SB"});
         mTabAgent[1] = Entier(1);
         mTabAgent[22] = Cur("2.5");
       },
       {V("135", "Mutuelle", "2000", "0.5", "10")}},
      // 0.6 % of 2,000 = 12.00, raised to the reference item's floor of 15.00.
      {"a floor from the reference item",
       [this] {
         Ajoute({.cle = "135",
                 .libelle = "Mutuelle",
                 .touv = "0.6",
                 .methode = "+SB PLF",
                 .baseref = "1210"});
         Ajoute({.cle = "1210", .libelle = "Plancher", .touv = "15"});
         mTabAgent[1] = Entier(1);
       },
       {V("135", "Mutuelle", "0", "0", "15")}},
      {"no reference item: no floor",
       [this] {
         Ajoute({.cle = "135", .libelle = "Mutuelle", .touv = "0.6", .methode = "+SB PLF"});
         Ajoute({.cle = "1210", .libelle = "Plancher", .touv = "15"});
         mTabAgent[1] = Entier(1);
       },
       {V("135", "Mutuelle", "2000", "0.6", "12")}},
      // Read as item 0 the reference would leave the item's own values as limits, its second value
      // 5 a ceiling below the 12.00.
      {"a reference that is no item number: no floor",
       [this] {
         Ajoute({.cle = "135",
                 .libelle = "Mutuelle",
                 .touv = "0.6",
                 .tpat = "5",
                 .methode = "+SB PLF",
                 .baseref = "PLANCHER"});
         mTabAgent[1] = Entier(1);
       },
       {V("135", "Mutuelle", "2000", "0.6", "12", "2000", "5", "100")}},
      // The linked item on the same base at its own rates, 1 % and 2 %; linked back to 135, the
      // chain stops there.
      {"a linked item",
       [this] {
         Ajoute({.cle = "135",
                 .libelle = "Mutuelle",
                 .touv = "0.5",
                 .rublie = 1351,
                 .methode = "+SB"});
         Ajoute({.cle = "1351",
                 .libelle = "Mutuelle option",
                 .touv = "1",
                 .tpat = "2",
                 .rublie = 135});
         mTabAgent[1] = Entier(1);
       },
       {V("135", "Mutuelle", "2000", "0.5", "10"),
        V("1351", "Mutuelle option", "2000", "1", "20", "2000", "2", "40")}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.nom);
    SetUp();
    mCumul[10] = Entier(2000);
    mCumul[11] = Entier(1800);
    mCumul[20] = Entier(1500);
    mCumul[21] = Entier(300);
    k.pose();
    Acces::Cotisations135A137(*this);
    EXPECT_EQ(Lignes(), k.lignes);
  }
}

// Without a base code, the item's first value picks the base; the rows the cases above leave out.
// Employee cell 1 = 1, so the amount is 1 % of the base. Cells 10 = 2,000, 11 = 1,800, 18 = 40,
// 19 = 60, 20 = 1,500, 21 = 300, 28 = 25, 29 = 15, 72 = 500, 82 = 100; pension share of the index
// bonus 30; lines of the pass so far 200.
TEST_F(BasCotisationsTest, Items135To137BaseByFirstValue) {
  struct Case {
    const char* nom;
    const char* valeur;  // first value
    const char* t4;      // fourth value
    const char* methode;
    std::function<void()> pose;
    const char* base;
    const char* montant;
  };
  const Case cases[] = {
      {"2, contract agent: cells 19 + 21", "2", "0", "", nullptr, "360", "3.60"},
      {"2, fourth value 3: cell 21 alone", "2", "3", "", nullptr, "300", "3"},
      // 1,500 - 30.
      {"2, titular, fourth value 2: cell 20 less the pension share of the bonus", "2", "2", "",
       [this] { mStatut = 1; }, "1470", "14.70"},
      {"3: cell 72 and the pension share of the bonus", "3", "0", "", nullptr, "530", "5.30"},
      // 2,000 + 200 - 25 + 15.
      {"4: gross and lines, cell 28 off, cell 29 on", "4", "0", "", nullptr, "2190", "21.90"},
      {"7, fourth value 2: index salary and residence", "7", "2", "", nullptr, "1840", "18.40"},
      // The gross replaces the index salary and stops the additions: no residence, no "+IR".
      {"7 without index salary: the gross alone", "7", "2", "+IR",
       [this] { mCumul[11] = Currency(); }, "2000", "20"},
      // With the index salary "+IR" adds the residence: 1,800 + 40.
      {"7 with +IR", "7", "0", "+IR", nullptr, "1840", "18.40"},
      {"8: index salary and family supplement", "8", "0", "", nullptr, "1860", "18.60"},
      {"8, fourth value 2: the residence instead", "8", "2", "", nullptr, "1840", "18.40"},
      {"8, fourth value 3: the index salary alone", "8", "3", "", nullptr, "1800", "18"},
      {"9, fourth value 2: index salary less the bonus", "9", "2", "", nullptr, "1700", "17"},
      {"10 without strike: cell 21", "10", "0", "", nullptr, "300", "3"},
      {"10 with a strike amount", "10", "0", "", [this] { mMontantGreve = Entier(250); }, "250",
       "2.50"},
      {"11: the gross, no additions", "11", "0", "+IR", nullptr, "2000", "20"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.nom);
    SetUp();
    Ajoute(
        {.cle = "135", .libelle = "Mutuelle", .touv = k.valeur, .t4 = k.t4, .methode = k.methode});
    mTabAgent[1] = Entier(1);
    mCumul[10] = Entier(2000);
    mCumul[11] = Entier(1800);
    mCumul[18] = Entier(40);
    mCumul[19] = Entier(60);
    mCumul[20] = Entier(1500);
    mCumul[21] = Entier(300);
    mCumul[28] = Entier(25);
    mCumul[29] = Entier(15);
    mCumul[72] = Entier(500);
    mCumul[82] = Entier(100);
    mNBIRetenue = Entier(30);
    mTotalMontantOuv = Entier(200);
    if (k.pose) k.pose();
    Acces::Cotisations135A137(*this);
    EXPECT_EQ(Lignes(), std::vector<Vue>{V("135", "Mutuelle", k.base, "1", k.montant)});
  }
}

}  // namespace
}  // namespace remuvax
