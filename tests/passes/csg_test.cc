// The CSG and the CRDS: the bases the contributions pass prepares (cells 4, 95, 96, 99, 76) by code
// 26 and the variant items, and the lines the lower pass writes from them, on a small catalogue
// held in memory.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "driver/calc.h"
#include "passes/bas/passe_bas.h"
#include "passes/catalogue_memoire.h"
#include "passes/charges/passe_charges.h"
#include "reference/rubriques_col.h"
#include "runtime/engine_context.h"
#include "runtime/log.h"
#include "testing/test_env.h"

namespace remuvax {

// Runs the CSG group of the contributions pass and the CSG lines of the lower pass alone.
class PasseCSGTestAccess {
 public:
  static void BaseCSG(Calc& c, Currency smicMensuel) {
    PasseCharges p(c);
    p.smicMensuel_ = smicMensuel;
    p.BaseCSG();
  }
  static void LignesCSG(Calc& c) { PasseBas(c).LignesCSGEtCRDS(); }
  static void SaisiesPositionC(Calc& c) { PasseBas(c).VariablesEtElementsPositionC(); }
};

namespace {

using testing::Cur;
using Acces = PasseCSGTestAccess;
using testing::Entier;

class CSGTest : public ::testing::Test, public testing::CatalogueMemoire {
 public:
  void SetUp() override {
    Prepare("csg", "csg.log");
    mCleMois = "202606";
    mStatut = 2;
    // Item 400's second value is the taxed share of the gross as a factor; item 401's is a
    // percentage.
    Ajoute({.cle = "400",
            .libelle = "CSG",
            .touv = "9.20",
            .tpat = "0.9825",
            .t3 = "6.80",
            .t4 = "6.20"});
    Ajoute({.cle = "401", .libelle = "CRDS", .touv = "0.50", .tpat = "98.25"});
    Ajoute({.cle = "10", .libelle = "Traitement de base"});
  }

  using Vue = testing::VueBase;
};

const Currency kSmic = Currency::FromRaw(18230700);  // monthly minimum wage 1,823.07

// The CSG group by code 26, one row per line of its summary table, on a gross of 2,000.00 (index
// salary 2,000.00 in cell 11, above the minimum wage) unless a row says otherwise. Cells 4, 76 and
// 99 start at 11, 22 and 33 so that a cell the group leaves alone shows. Factor 0.9825 of item
// 400, 98.25 % of item 401; item 400's fourth value 6.20 is the reduced rate of codes 4, 5, 8, 9,
// 17, 18.
TEST_F(CSGTest, BaseByCode26) {
  struct Case {
    const char* nom;
    int16_t code26;
    std::function<void()> pose;
    const char* cellule4;
    const char* cellule95;
    const char* cellule96;
    const char* cellule76;
    const char* cellule99;
  };
  const Case cases[] = {
      // R(2,000 x 0.9825) = 1,965.00; CRDS 2,000 x 98.25 / 100.
      {"other code: the taxed share of the gross", 0, nullptr, "1965", "0", "0", "1965", "2000"},
      // The entered base (here entered as item 1004, which also gives the CRDS base).
      {"1: the entered base", 1, [this] { mMtTravailChargesBas2 = mBaseSaisie401 = Entier(1000); },
       "1000", "0", "0", "2947.5", "2000"},  // (2,000 + 1,000) x 0.9825
      {"1 with a fixed base: CRDS on cell 4", 1,
       [this] {
         mMtTravailChargesBas2 = Entier(1000);
         mTabAgent[16] = Entier(1500);
       },
       "1000", "0", "0", "1000", "2000"},
      {"2 without an entered base: nothing", 2, nullptr, "11", "0", "0", "22", "33"},
      {"2 with an entered base: no CRDS base", 2, [this] { mMtTravailChargesBas2 = Entier(1000); },
       "1000", "0", "0", "22", "2000"},
      // 1,500 + position-4 lines 100.
      {"6 with a fixed base", 6,
       [this] {
         mTabAgent[16] = Entier(1500);
         mTotauxTravail[4] = Entier(100);
       },
       "1600", "0", "0", "1600", "2100"},
      {"6 without: the whole gross and the elements", 6,
       [this] { mMontantElementsCSG = Entier(50); }, "2050", "0", "0", "2050", "2050"},
      {"7: the whole gross", 7, nullptr, "2000", "0", "0", "2000", "2000"},
      {"7 below the minimum wage: no CSG base, the CRDS base stands", 7,
       [this] { mCumul[10] = Entier(1500); }, "0", "0", "0", "1500", "1500"},
      // The whole base at item 400's fourth value; no CRDS.
      {"8: the gross at the reduced rate", 8, nullptr, "2000", "2000", "6.2", "22", "2000"},
      {"9 with a fixed base: CRDS on the reduced-rate base", 9,
       [this] { mTabAgent[16] = Entier(1800); }, "1800", "1800", "6.2", "1800", "2000"},
      // With an index bonus of 100.00 no case of code 26 applies: the minimum-wage test.
      {"3 with an index bonus: nothing set aside", 3, [this] { mLibNBIMt1 = Entier(100); }, "1965",
       "0", "0", "1965", "2000"},
      // 100 + R(1,900 x 0.9825) = 1,966.75, and the same for the CRDS.
      {"other code with an index bonus: set aside whole", 0, [this] { mLibNBIMt1 = Entier(100); },
       "1966.75", "0", "0", "1966.75", "2000"},
      // Cell 11 1,500 + 100 below 1,823.07: R(1,900 x 0.9825), the bonus left out.
      {"other code with an index bonus below the minimum wage", 0,
       [this] {
         mLibNBIMt1 = Entier(100);
         mCumul[11] = Entier(1500);
       },
       "1866.75", "0", "0", "1966.75", "2000"},
      {"a points back pay counts as above the minimum wage", 0,
       [this] {
         mLibNBIMt1 = Entier(100);
         mCumul[11] = Entier(1500);
         mRappelPointsMt1 = Entier(1);
       },
       "1966.75", "0", "0", "1966.75", "2000"},
      // The bonus is the reduced-rate base, at item 400's fourth value.
      {"4: the index bonus at the reduced rate", 4, [this] { mLibNBIMt1 = Entier(100); }, "1966.75",
       "100", "6.2", "1966.75", "2000"},
      {"4 below the minimum wage: the bonus added back", 4,
       [this] {
         mLibNBIMt1 = Entier(100);
         mCumul[11] = Entier(1500);
       },
       "1966.75", "100", "6.2", "1966.75", "2000"},
      // CRDS (cell 99 - cell 95) x 98.25 / 100 = 1,866.75.
      {"5", 5, [this] { mLibNBIMt1 = Entier(100); }, "1966.75", "100", "6.2", "1866.75", "2000"},
      // CRDS cell 4 - cell 95.
      {"17", 17, [this] { mLibNBIMt1 = Entier(100); }, "1966.75", "100", "6.2", "1866.75", "2000"},
      {"18", 18, [this] { mLibNBIMt1 = Entier(100); }, "1966.75", "100", "6.2", "1965", "2000"},
      {"18 below the minimum wage: no reduced-rate base", 18,
       [this] {
         mLibNBIMt1 = Entier(100);
         mCumul[11] = Entier(1500);
       },
       "1866.75", "0", "6.2", "1965", "2000"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.nom);
    SetUp();
    mCodesTable2[26] = k.code26;
    mCumul[10] = mCumul[11] = Entier(2000);
    mCumul[4] = Entier(11);
    mCumul[76] = Entier(22);
    mCumul[99] = Entier(33);
    mCumul[14] = Cur("151.67");
    if (k.pose) k.pose();
    Acces::BaseCSG(*this, kSmic);
    EXPECT_EQ(mCumul[4], Cur(k.cellule4));
    EXPECT_EQ(mCumul[95], Cur(k.cellule95));
    EXPECT_EQ(mCumul[96], Cur(k.cellule96));
    EXPECT_EQ(mCumul[76], Cur(k.cellule76));
    EXPECT_EQ(mCumul[99], Cur(k.cellule99));
    EXPECT_EQ(mTopBaseCSG, 0);
  }
}

// The variant items of code 4, the employee's own amount, the hourly base, the hours of presence,
// the "CSGTOT" lines and the CRDS exits.
TEST_F(CSGTest, BaseVariantsAndEmployeeValues) {
  struct Case {
    const char* nom;
    std::function<void()> pose;
    std::vector<std::pair<int, const char*>> cellules;
    std::function<void()> verifie;
  };
  const Case cases[] = {
      // Item 4004's first value is the reduced rate of the whole entered base; CRDS item 4014
      // takes all of the gross (second value 0 is 100 %).
      {"code 4 = 23 with item 4004",
       [this] {
         mCodesTable2[4] = 23;
         mCodesTable2[26] = 1;
         mMtTravailChargesBas2 = Entier(1000);
         Ajoute({.cle = "4004", .libelle = "CSG réduite", .touv = "6.60"});
         Ajoute({.cle = "4014", .libelle = "CRDS réduite", .touv = "0.50"});
       },
       {{4, "1000"}, {95, "1000"}, {96, "6.6"}, {76, "2000"}},
       [this] {
         EXPECT_EQ(mNoRubrique.ToText(), "4014");
         EXPECT_EQ(mTauxCsgNormal, Cur("9.2"));
         EXPECT_EQ(mTauxCsgReduit, Cur("6.6"));
       }},
      {"code 4 = 23 with item 4004 unlabelled: no reduced rate, items 400 and 401",
       [this] {
         mCodesTable2[4] = 23;
         mCodesTable2[26] = 1;
         mMtTravailChargesBas2 = Entier(1000);
         Ajoute({.cle = "4004", .libelle = "", .touv = "6.60"});
       },
       {{4, "1000"}, {95, "0"}, {96, "0"}, {76, "1965"}},
       [this] {
         EXPECT_EQ(mNoRubrique.ToText(), "401");
         EXPECT_EQ(mTauxCsgReduit, Currency());
       }},
      {"code 4 = 23 unlabelled with code 26 = 8: item 400's fourth value",
       [this] {
         mCodesTable2[4] = 23;
         mCodesTable2[26] = 8;
       },
       {{4, "2000"}, {95, "2000"}, {96, "6.2"}},
       nullptr},
      {"a variant with item 400's rate is no reduced rate",
       [this] {
         mCodesTable2[4] = 23;
         Ajoute({.cle = "4004", .libelle = "CSG bis", .touv = "9.20", .tpat = "0.9825"});
       },
       {{4, "1965"}, {95, "0"}, {96, "0"}},
       nullptr},
      // Codes 19 and 30 are outside 20 to 29: items 4000 and 4011 are not read.
      {"code 4 = 19",
       [this] {
         mCodesTable2[4] = 19;
         Ajoute({.cle = "4000", .libelle = "CSG 4000", .touv = "6.60"});
       },
       {{4, "1965"}, {95, "0"}, {76, "1965"}},
       [this] { EXPECT_EQ(mNoRubrique.ToText(), "401"); }},
      {"code 4 = 30",
       [this] {
         mCodesTable2[4] = 30;
         Ajoute({.cle = "4011", .libelle = "CRDS 4011", .touv = "0.50"});
       },
       {{4, "1965"}, {95, "0"}, {76, "1965"}},
       [this] { EXPECT_EQ(mNoRubrique.ToText(), "401"); }},
      // Item 1600 prices the base (factor 0.95) and the element total is dropped.
      {"employee cell 11 = 1.6",
       [this] {
         mTabAgent[11] = Cur("1.6");
         mMontantElementsCSG = Entier(50);
         Ajoute({.cle = "1600", .libelle = "CSG 95 %", .tpat = "0.95"});
       },
       {{4, "1900"}, {99, "2000"}, {76, "1965"}},
       [this] { EXPECT_EQ(mMontantElementsCSG, Currency()); }},
      // R(4,000 x 0.9825) = 3,930.00.
      {"employee cell 11 = 2,000",
       [this] {
         mTabAgent[11] = Entier(2000);
         mMontantElementsCSG = Entier(50);
       },
       {{4, "3930"}, {99, "4000"}, {76, "3930"}},
       [this] { EXPECT_EQ(mMontantElementsCSG, Entier(2000)); }},
      // 12 x 151.67; the CRDS then takes cell 4.
      {"hourly base into the fixed base",
       [this] { mTabAgent[17] = Entier(12); },
       {{4, "1965"}, {76, "1965"}},
       [this] { EXPECT_EQ(mTabAgent[16], Cur("1820.04")); }},
      {"hours of presence from the working time",
       [this] {
         mCumul[14] = Currency();
         mStatut = 1;
         mTabAgent[23] = Entier(50);
       },
       {{14, "75.835"}},
       nullptr},
      {"hours of presence from the month's hours",
       [this] {
         mCumul[14] = Currency();
         mHeuresMensuelles = Cur("151.67");
         mTabAgent[23] = Entier(80);
       },
       {{14, "121.336"}},
       nullptr},
      {"an elected official keeps no hours",
       [this] {
         mCumul[14] = Currency();
         mStatut = 3;
         mTabAgent[23] = Entier(50);
       },
       {{14, "0"}},
       nullptr},
      // A line of 100.00 under "CSGTOT" counts whole: 100 + R(1,900 x 0.9825).
      {"the CSGTOT lines",
       [this] {
         Ajoute({.cle = "2600", .libelle = "Prime", .methode = "CSGTOT"});
         mNoRubrique = Variant(std::string("2600"));
         LireRUBTab(mNoRubrique);
         mMontant = Entier(100);
         EcritLigne();
       },
       {{4, "1966.75"}, {76, "1966.75"}},
       nullptr},
      {"item 401 set to no CRDS",
       [this] { mValRub401 = Entier(1); },
       {{4, "1965"}, {76, "22"}},
       nullptr},
      {"item 401 without a first value: no CRDS base",
       [this] { Ajoute({.cle = "401", .libelle = "CRDS", .tpat = "98.25"}); },
       {{76, "22"}},
       nullptr},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.nom);
    SetUp();
    mCumul[10] = mCumul[11] = Entier(2000);
    mCumul[76] = Entier(22);
    mCumul[14] = Cur("151.67");
    k.pose();
    Acces::BaseCSG(*this, kSmic);
    for (const auto& [cellule, valeur] : k.cellules) {
      EXPECT_EQ(mCumul[cellule], Cur(valeur)) << "cell " << cellule;
    }
    if (k.verifie) k.verifie();
  }
}

// The lower pass's lines. Item 400: 9.20 % of which 6.80 % deductible, reduced rate 6.20 % of which
// (value 5) 3.80 % deductible unless a row says otherwise; CRDS 0.50 %.
TEST_F(CSGTest, CSGAndCRDSLines) {
  struct Case {
    const char* nom;
    const char* cellule4;
    const char* cellule95;
    const char* cellule76;
    std::function<void()> pose;
    std::vector<Vue> lignes;
    std::vector<std::pair<int, const char*>> cellules;
    const char* tauxNonDeductible;  // mTauxCsgNonDeductible
    const char* tauxTotal;          // mTauxCsgTotal
  };
  const Case cases[] = {
      // 2,229.40 x 2.40 % = 53.5056; x 6.80 % = 151.5992; x 0.50 % = 11.147.
      {"normal base",
       "2229.40",
       "0",
       "2229.40",
       nullptr,
       {{"400", "CSG non déductible", Cur("2229.40"), Cur("53.51")},
        {"400", "CSG déductible", Cur("2229.40"), Cur("151.60")},
        {"401", "CRDS", Cur("2229.40"), Cur("11.15")}},
       {{7, "151.60"}, {8, "205.11"}, {77, "11.15"}, {96, "0"}},
       "2.9",
       "9.7"},
      // Cell 4 = cell 95: the normal lines have no amount and are dropped; the reduced rate's
      // deductible part is value 5.
      {"everything at the reduced rate",
       "1000",
       "1000",
       "1000",
       [this] {
         Ajoute({.cle = "400",
                 .libelle = "CSG",
                 .touv = "9.20",
                 .tpat = "0.9825",
                 .t3 = "6.80",
                 .t4 = "6.20",
                 .prev = "3.80"});
       },
       {{"400", "CSG non déductible", Entier(1000), Cur("24")},
        {"400", "CSG déductible", Entier(1000), Cur("38")},
        {"401", "CRDS", Entier(1000), Cur("5")}},
       {{7, "38"}, {8, "62"}, {96, "62"}, {77, "5"}},
       "2.9",
       "6.7"},
      // Value 5 at 0: the deductible reduced rate is 6.20 - 2.40 = 3.80.
      {"reduced-rate item without a deductible rate",
       "3000",
       "1000",
       "3000",
       nullptr,
       {{"400", "CSG non déductible", Entier(2000), Cur("48")},
        {"400", "CSG déductible", Entier(2000), Cur("136")},
        {"400", "CSG non déductible", Entier(1000), Cur("24")},
        {"400", "CSG déductible", Entier(1000), Cur("38")},
        {"401", "CRDS", Entier(3000), Cur("15")}},
       {{7, "174"}, {8, "246"}, {96, "62"}, {77, "15"}},
       "2.9",
       "6.7"},
      // Column 26 = 5: the deductible reduced line at the normal 6.80 %, and a CRDS line on the
      // reduced-rate base.
      {"column 26 = 5",
       "3000",
       "1000",
       "2000",
       [this] { mCodesTable2[26] = 5; },
       {{"400", "CSG non déductible", Entier(2000), Cur("48")},
        {"400", "CSG déductible", Entier(2000), Cur("136")},
        {"400", "CSG non déductible", Entier(1000), Cur("24")},
        {"400", "CSG déductible", Entier(1000), Cur("68")},
        {"401", "CRDS", Entier(2000), Cur("10")},
        {"401", "CRDS (100%)", Entier(1000), Cur("5")}},
       {{7, "204"}, {8, "276"}, {96, "92"}, {76, "3000"}, {77, "15"}},
       "2.9",
       "9.7"},
      {"the variant item of code 4 = 23",
       "2000",
       "0",
       "0",
       [this] {
         mCodesTable2[4] = 23;
         Ajoute({.cle = "4004", .libelle = "CSG réduite", .touv = "6.60", .t3 = "4.20"});
       },
       {{"4004", "CSG réduite non déductible", Entier(2000), Cur("48")},
        {"4004", "CSG réduite déductible", Entier(2000), Cur("84")}},
       {{7, "84"}, {8, "132"}, {77, "0"}},
       "2.4",
       "7.1"},
      {"code 4 = 23 with item 4004 unlabelled",
       "2000",
       "0",
       "0",
       [this] {
         mCodesTable2[4] = 23;
         Ajoute({.cle = "4004", .libelle = "", .touv = "6.60", .t3 = "4.20"});
       },
       {{"400", "CSG non déductible", Entier(2000), Cur("48")},
        {"400", "CSG déductible", Entier(2000), Cur("136")}},
       {{7, "136"}, {8, "184"}},
       "2.4",
       "9.7"},
      // Item 4008 entered for 500.00: its number and rates (value 4 at 0: its first and third
      // values), the CSG item's label stems.
      {"item 4008 entered",
       "2000",
       "0",
       "0",
       [this] {
         mBaseRub4008 = Entier(500);
         Ajoute({.cle = "4008", .libelle = "CSG 4008", .touv = "6.60", .t3 = "4.20"});
       },
       {{"400", "CSG non déductible", Entier(2000), Cur("48")},
        {"400", "CSG déductible", Entier(2000), Cur("136")},
        {"4008", "CSG non déductible", Entier(500), Cur("12")},
        {"4008", "CSG déductible", Entier(500), Cur("21")}},
       {{7, "157"}, {8, "217"}, {95, "500"}, {96, "33"}},
       "2.4",
       "7.1"},
      // Item 402 on an entered base of 1,000.00 (second value 0 counts as 1): 2.40 % then 6.80 %.
      {"item 402",
       "0",
       "0",
       "0",
       [this] {
         mMtTravailChargesBas2 = Entier(1000);
         Ajoute({.cle = "402", .libelle = "CSG sur base saisie", .touv = "2.40", .t3 = "6.80"});
       },
       {{"402", "CSG sur base saisie", Entier(1000), Cur("24")},
        {"402", "CSG sur base saisie", Entier(1000), Cur("68")}},
       {{7, "68"}, {8, "92"}},
       "0",
       "9.7"},
      {"no CRDS for the employee",
       "2000",
       "0",
       "2000",
       [this] { mValRub401 = Entier(1); },
       {{"400", "CSG non déductible", Entier(2000), Cur("48")},
        {"400", "CSG déductible", Entier(2000), Cur("136")}},
       {{76, "2000"}, {77, "7"}},
       "2.4",
       "9.2"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.nom);
    SetUp();
    mCumul[4] = Cur(k.cellule4);
    mCumul[95] = Cur(k.cellule95);
    mCumul[76] = Cur(k.cellule76);
    mCumul[77] = Entier(7);
    mCumul[96] = Cur("6.2");  // the reduced rate the contributions pass may leave
    if (k.pose) k.pose();
    Acces::LignesCSG(*this);
    EXPECT_EQ(LignesBase(), k.lignes);
    for (const auto& [cellule, valeur] : k.cellules) {
      EXPECT_EQ(mCumul[cellule], Cur(valeur)) << "cell " << cellule;
    }
    EXPECT_EQ(mTauxCsgNonDeductible, Cur(k.tauxNonDeductible));
    EXPECT_EQ(mTauxCsgTotal, Cur(k.tauxTotal));
  }
}

// The non-deductible amounts (and the CRDS) count in working total 6, the deductible ones not;
// column 20 = 6 or 16 leaves the payslip without CSG or CRDS.
TEST_F(CSGTest, DeductibleFlagAndExcludedEmployees) {
  mCumul[4] = mCumul[76] = Cur("2229.40");
  Acces::LignesCSG(*this);
  EXPECT_EQ(mTotauxTravail[6], Cur("64.66"));  // 53.51 + 11.15

  for (int16_t code : {int16_t{6}, int16_t{16}}) {
    SCOPED_TRACE(code);
    SetUp();
    mCodesTable2[20] = code;
    mCumul[4] = mCumul[76] = Entier(2000);
    mCumul[7] = Entier(1);
    mCumul[8] = Entier(2);
    mCumul[77] = Entier(3);
    mMtTravailChargesBas2 = Entier(1000);
    Ajoute({.cle = "402", .libelle = "CSG sur base saisie", .touv = "2.40", .t3 = "6.80"});
    Acces::LignesCSG(*this);
    EXPECT_EQ(mNbLignes, 0);
    EXPECT_EQ(mCumul[7], Entier(1));
    EXPECT_EQ(mCumul[8], Entier(2));
    EXPECT_EQ(mCumul[76], Entier(2000));
    EXPECT_EQ(mCumul[77], Entier(3));
  }
}

// The entered CSG base of the contributions pass is already in cell 4: through the lower pass it
// makes no item-402 line; an entered item 402 (or 4008) of the payslip does, and is consumed.
TEST_F(CSGTest, EnteredCSGBaseIsChargedOnce) {
  Ajoute({.cle = "402", .libelle = "CSG sur base saisie", .touv = "2.40", .t3 = "6.80"});
  mCumul[4] = Entier(1000);
  mMtTravailChargesBas2 = Entier(1000);  // left by the contributions pass (entered item 4009)
  mValRub401 = Entier(1);
  ASSERT_EQ(Calcule_Bas(), 0) << GetMessageErreur();
  // The CSG lines, then the total-deductions and net-pay lines every payslip gets (and the lines
  // after the net pay).
  std::vector<Vue> csg = LignesBase();
  ASSERT_GE(csg.size(), 4u);
  EXPECT_EQ(csg[2].cle, "148");
  EXPECT_EQ(csg[3].cle, "190");
  csg.resize(2);
  EXPECT_EQ(csg, (std::vector<Vue>{{"400", "CSG non déductible", Entier(1000), Cur("24")},
                                   {"400", "CSG déductible", Entier(1000), Cur("68")}}));

  SetUp();
  Ajoute({.cle = "402", .libelle = "CSG sur base saisie", .touv = "2.40", .t3 = "6.80"});
  mValRub401 = Entier(1);
  mNbVariables = 3;
  mVar[1].rub = Variant(int32_t{402});
  mVar[1].base = Entier(500);
  mVar[2].rub = Variant(int32_t{4008});
  mVar[2].base = Entier(300);
  mVar[3].rub = Variant(int32_t{10});
  Acces::SaisiesPositionC(*this);
  EXPECT_EQ(mMtTravailChargesBas2, Entier(500));
  EXPECT_EQ(mBaseRub4008, Entier(300));
  EXPECT_EQ(mVar[1].rub.ToText(), "0");
  EXPECT_EQ(mVar[2].rub.ToText(), "0");
  EXPECT_EQ(mVar[3].rub.ToText(), "10");
  Acces::LignesCSG(*this);
  // 4008 has no catalogue item here: the reduced-rate lines price on an empty record, no amount.
  EXPECT_EQ(LignesBase(),
            (std::vector<Vue>{{"402", "CSG sur base saisie", Entier(500), Cur("12")},
                              {"402", "CSG sur base saisie", Entier(500), Cur("34")}}));
}

// Both resets clear the fields of the CSG group and lines.
TEST_F(CSGTest, ResetsClearTheCSGFields) {
  for (const auto& reset : std::vector<std::function<void()>>{
           [this] { InitVariablesGlobalesCalc(); }, [this] { InitVariablesRecalculeCalc(); }}) {
    mTauxCsgNormal = mTauxCsgReduit = mBaseRub4008 = Entier(1);
    mTauxCsgNonDeductible = mTauxCsgTotal = mLibNBIMt1 = mRappelPointsMt1 = mValRub401 = Entier(1);
    mTopBaseCSG = 1;
    mLibNBITexte1 = "CSG";
    reset();
    EXPECT_EQ(mTauxCsgNormal, Currency());
    EXPECT_EQ(mTauxCsgReduit, Currency());
    EXPECT_EQ(mBaseRub4008, Currency());
    EXPECT_EQ(mTauxCsgNonDeductible, Currency());
    EXPECT_EQ(mTauxCsgTotal, Currency());
    EXPECT_EQ(mLibNBIMt1, Currency());
    EXPECT_EQ(mRappelPointsMt1, Currency());
    EXPECT_EQ(mValRub401, Currency());
    EXPECT_EQ(mTopBaseCSG, 0);
    EXPECT_TRUE(mLibNBITexte1.empty());
  }
}

}  // namespace
}  // namespace remuvax
