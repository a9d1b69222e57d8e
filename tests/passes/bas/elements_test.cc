// The lower pass's entered variables and standing elements, group by group on a small catalogue
// held in memory: the two shared base selectors, the entered variables of the "C" position with the
// standing elements priced on their value 3, the standing elements of the lower position and the
// benefits take-back with the entered variables left for the end of the pass.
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
class PasseBasElementsTestAccess {
 public:
  static void BaseValeur3(Calc& c) { PasseBas(c).CalcBaseValeur3(); }
  static void BaseMethode(Calc& c) { PasseBas(c).CalcBaseMethode(); }
  static void VariablesPositionC(Calc& c, int32_t filtre = 0) {
    PasseBas p(c);
    p.nRubFiltre = filtre;
    p.VariablesEtElementsPositionC();
  }
  static void Cotisations135A137(Calc& c) { PasseBas(c).Cotisations135A137(); }
  static void ElementsPositionBas(Calc& c) { PasseBas(c).ElementsPositionBas(); }
  static void RepriseAvantages(Calc& c) { PasseBas(c).RepriseAvantages(); }
};

namespace {

using testing::Cur;
using Acces = PasseBasElementsTestAccess;
using testing::Cellules;
using testing::Entier;
using testing::V;
using testing::Vue;

class BasElementsTest : public ::testing::Test, public testing::CatalogueMemoire {
 public:
  void SetUp() override {
    Prepare("baselements", "baselements.log");
    mAgent = std::make_shared<Agent>();
    mCleMois = "202606";
    mStatut = 2;
    mTabAgent[23] = Entier(100);
    mHeuresMensuelles = Cur("151.67");
    mIndice100Charges = Cur("5907.34");
  }

  void Element(int16_t i, const char* rubrique, int16_t code, const char* montant) {
    mElemRub[i] = Variant(std::string(rubrique));
    mElemCode[i] = code;
    mElemMontant[i] = Cur(montant);
  }
};

// The value-3 selector on the cells of one payslip: 10 gross 2,000, 11 index salary 1,600, 12 and
// 13 the social-security bases 1,900 and 100, 15 and 16 the capped bases 1,000 and 500, 17 the
// absences 50, 18 the residence allowance 40, 19 the family supplement 30, 20 and 21 the pension
// bases 1,200 and 300, 28 and 29 the non-taxable allowances 25 and the first mutual 15, 72 the
// mutual base 700, 82 the index bonus 60.
TEST_F(BasElementsTest, BaseByValue3) {
  struct Case {
    const char* nom;
    const char* v3;
    const char* v4;
    std::function<void()> pose;
    const char* base;  // mBase after the selector, the caller having left 100
    int16_t signeNBI;
  };
  const Case cases[] = {
      {"1: the NBI amount and the capped bases", "1", "0", [this] { mLibNBIMt1 = Entier(10); },
       "1510", 0},
      {"2: status 1, the CNRACL base", "2", "0", [this] { mStatut = 1; }, "1200", 0},
      {"2: contract staff, the family supplement and IRCANTEC", "2", "0", [] {}, "330", 0},
      {"2: contract staff with value 4 = 3, IRCANTEC alone", "2", "3", [] {}, "300", 0},
      {"2: value 4 = 2 overrides the status branch", "2", "2", [this] { mStatut = 1; }, "1540", -1},
      {"3: the mutual base and the NBI kept", "3", "0", [this] { mNBIRetenue = Entier(20); }, "720",
       0},
      // 2,000 + 80 written so far - 25 + 15.
      {"4: the gross with the lines written so far", "4", "0",
       [this] { mTotalMontantOuv = Entier(80); }, "2070", 0},
      {"5: the three pension bases", "5", "0", [] {}, "1530", 0},
      {"6 is no case: the caller's base", "6", "0", [] {}, "100", 0},
      {"2.5 is no case", "2.5", "0", [] {}, "100", 0},
      {"12 is no case", "12", "0", [] {}, "100", 0},
      // 1,600 / 80 x 100 = 2,000; value 4 = 2 adds 40 x 100 / 80 = 50.
      {"7: the index salary brought to full time", "7", "0", [this] { mTabAgent[23] = Entier(80); },
       "2000", 0},
      {"7: with the residence allowance", "7", "2", [this] { mTabAgent[23] = Entier(80); }, "2050",
       0},
      {"7: no index salary, the gross at half time", "7", "0",
       [this] {
         mCumul[11] = Currency();
         mCumul[10] = Entier(1500);
         mTabAgent[23] = Entier(50);
       },
       "3000", 0},
      // A zero working-time share would divide by zero: the caller's base stays.
      {"7: no working-time share", "7", "0", [this] { mTabAgent[23] = Currency(); }, "100", 0},
      {"8: index salary and family supplement", "8", "0", [] {}, "1630", 0},
      {"8: value 4 = 2, the residence allowance instead", "8", "2", [] {}, "1640", 0},
      {"8: value 4 = 3, the gross less the supplement", "8", "3", [] {}, "1970", 0},
      {"8: no index salary", "8", "0", [this] { mCumul[11] = Currency(); }, "2000", 0},
      {"9: the index salary", "9", "0", [] {}, "1600", 0},
      {"9: value 4 = 2, less the index bonus", "9", "2", [] {}, "1540", -1},
      {"10: the IRCANTEC base without strike", "10", "0", [] {}, "300", 0},
      {"10: the strike deductions", "10", "0", [this] { mMontantGreve = Entier(35); }, "35", 0},
      {"11: the gross", "11", "0", [] {}, "2000", 0},
      {"a sickness-insured item adds the absences", "11", "0", [this] { mRubURSSAF = " 1 "; },
       "2050", 0},
      {"MAL in the method adds them to an unlisted value too", "6", "0",
       [this] { mRubMETHODE = "MAL"; }, "150", 0},
  };
  for (const Case& k : cases) {
    SetUp();
    PoseCellules({{10, "2000"},
                  {11, "1600"},
                  {12, "1900"},
                  {13, "100"},
                  {15, "1000"},
                  {16, "500"},
                  {17, "50"},
                  {18, "40"},
                  {19, "30"},
                  {20, "1200"},
                  {21, "300"},
                  {28, "25"},
                  {29, "15"},
                  {72, "700"},
                  {82, "60"}});
    mRubT3 = Cur(k.v3);
    mRubT4 = Cur(k.v4);
    mRubURSSAF = "";
    mRubMETHODE = "";
    mSigneNBI = 0;
    mBase = Entier(100);
    k.pose();
    Acces::BaseValeur3(*this);
    EXPECT_EQ(mBase, Cur(k.base)) << k.nom;
    EXPECT_EQ(mSigneNBI, k.signeNBI) << k.nom;
  }
}

TEST_F(BasElementsTest, BaseByMethod) {
  const std::pair<const char*, const char*> cases[] = {
      {"9", "2000"},  // cells 12 + 13
      {"8", "1470"},  // cells 15 + 16 less the upper pass's 30
      {"6", "1500"},  // cells 20 + 21
      {"7", "2100"},  // the gross
      {"5", "123"},   // the entered base
      {"B", "0"},    {"", "0"},
  };
  for (const auto& [methode, base] : cases) {
    SetUp();
    PoseCellules({{10, "2100"},
                  {12, "1900"},
                  {13, "100"},
                  {15, "1000"},
                  {16, "500"},
                  {20, "1200"},
                  {21, "300"}});
    mMtTravailHautChargesBas3 = Entier(30);
    mVar[2].base = Entier(123);
    mEtapeFin = 2;
    mBase = Entier(999);
    mRubMETHODE = methode;
    Acces::BaseMethode(*this);
    EXPECT_EQ(mBase, Cur(base)) << methode;
  }
}

// Entered variables of items positioned "C": each one a contribution line, the variable consumed.
TEST_F(BasElementsTest, EnteredVariablesOfTheCPosition) {
  struct Case {
    const char* nom;
    std::function<void()> pose;
    std::vector<Vue> lignes;
    const char* baseStockee;  // mVar[1].base afterwards
    bool consommee;
  };
  const Case cases[] = {
      // The entered rate is a plain multiplier: 100 x 2 = 200.00.
      {"an entered rate multiplies the base",
       [this] {
         Ajoute({.cle = "650", .libelle = "Cotisation", .touv = "1", .posrub = "C"});
         Saisie(1, "650", "100", "0", "2");
       },
       {V("650", "Cotisation", "100", "2", "200")},
       "100",
       true},
      // The product of the base and the entered rate is rounded once, to the cent:
      // 10.99 x 1.005 = 11.04495 -> 11.04 (brought to four decimals first, 11.0450, it would
      // become 11.05).
      {"an entered rate's product is rounded once",
       [this] {
         Ajoute({.cle = "650", .libelle = "Cotisation", .touv = "1", .posrub = "C"});
         Saisie(1, "650", "10.99", "0", "1.005");
       },
       {V("650", "Cotisation", "10.99", "1.005", "11.04")},
       "10.99",
       true},
      // 1,000 at the item's 1.5 % and 3 %.
      {"an entered base at the catalogue rates",
       [this] {
         Ajoute({.cle = "650", .libelle = "Cotisation", .touv = "1.5", .tpat = "3", .posrub = "C"});
         Saisie(1, "650", "1000");
       },
       {V("650", "Cotisation", "1000", "1.5", "15", "1000", "3", "30")},
       "1000",
       true},
      {"an employer-only item",
       [this] {
         Ajoute({.cle = "650", .libelle = "Cotisation", .tpat = "2", .posrub = "C"});
         Saisie(1, "650", "1000");
       },
       {V("650", "Cotisation", "0", "0", "0", "1000", "2", "20")},
       "1000",
       true},
      // No entered base: method 9 gives cells 12 + 13 = 2,000, kept in the table; 0.5 % = 10.00.
      {"no base: the method's base, stored back",
       [this] {
         Ajoute(
             {.cle = "650", .libelle = "Cotisation", .touv = "0.5", .posrub = "C", .methode = "9"});
         Saisie(1, "650", "0");
         mCumul[12] = Entier(1900);
         mCumul[13] = Entier(100);
       },
       {V("650", "Cotisation", "2000", "0.5", "10")},
       "2000",
       true},
      // Input type 4 of an employer-only item: the amount entered is the employer's.
      {"an entered amount of an employer-only item",
       [this] {
         Ajoute({.cle = "650",
                 .libelle = "Cotisation",
                 .tpat = "5",
                 .saisie = "4",
                 .posrub = "C",
                 .methode = "B"});
         Saisie(1, "650", "0", "80");
       },
       {V("650", "Cotisation", "0", "0", "0", "0", "0", "80")},
       "0",
       true},
      // Input type 4 with an employee rate: the worker amount 80, and 5 % of it for the employer.
      {"an entered amount with an employer share",
       [this] {
         Ajoute({.cle = "650",
                 .libelle = "Cotisation",
                 .touv = "1",
                 .tpat = "5",
                 .saisie = "4",
                 .posrub = "C",
                 .methode = "B"});
         Saisie(1, "650", "0", "80");
       },
       {V("650", "Cotisation", "0", "0", "80", "80", "5", "4")},
       "0",
       true},
      {"an item of another position is left alone",
       [this] {
         Ajoute({.cle = "650", .libelle = "Cotisation", .touv = "1", .posrub = "B"});
         Saisie(1, "650", "1000");
       },
       {},
       "1000",
       false},
      // Zero amounts are no line, the variable is taken all the same.
      {"nothing to price: no line, consumed",
       [this] {
         Ajoute({.cle = "650", .libelle = "Cotisation", .touv = "1", .posrub = "C"});
         Saisie(1, "650", "0");
       },
       {},
       "0",
       true},
  };
  for (const Case& k : cases) {
    SetUp();
    k.pose();
    Acces::VariablesPositionC(*this);
    EXPECT_EQ(Lignes(), k.lignes) << k.nom;
    EXPECT_EQ(mVar[1].base, Cur(k.baseStockee)) << k.nom;
    EXPECT_EQ(mVar[1].rub.ToText(), k.consommee ? "0" : "650") << k.nom;
  }
}

// A text item key ("115A") is priced like a number: 1,000 at 1.5 % = 15.00.
TEST_F(BasElementsTest, ATextItemKeyOfTheCPositionIsPriced) {
  Ajoute({.cle = "115A", .libelle = "Cotisation", .touv = "1.5", .posrub = "C"});
  Saisie(1, "115A", "1000");
  Acces::VariablesPositionC(*this);
  EXPECT_EQ(Lignes(), std::vector<Vue>{V("115A", "Cotisation", "1000", "1.5", "15")});
  EXPECT_EQ(mVar[1].rub.ToText(), "0");
}

// The entered low-pay reduction and CSG items only give their values, under a restriction too;
// the hours cell is filled from the monthly hours when empty (not for elected officials).
TEST_F(BasElementsTest, SpecialEntriesAndHours) {
  for (int32_t filtre : {0, 135}) {
    SetUp();
    Saisie(1, "290", "0", "120");
    Saisie(2, "402", "500");
    Saisie(3, "4008", "300");
    Acces::VariablesPositionC(*this, filtre);
    EXPECT_EQ(mMtRub290, Entier(120)) << filtre;
    EXPECT_EQ(mMtTravailChargesBas2, Entier(500)) << filtre;
    EXPECT_EQ(mBaseRub4008, Entier(300)) << filtre;
    for (int16_t i = 1; i <= 3; ++i) EXPECT_EQ(mVar[i].rub.ToText(), "0") << filtre << " " << i;
    EXPECT_EQ(mCumul[14], Cur("151.67"));
    EXPECT_TRUE(Lignes().empty());
  }
  SetUp();
  mStatut = 3;
  Acces::VariablesPositionC(*this);
  EXPECT_EQ(mCumul[14], Currency());
  SetUp();
  mCumul[14] = Entier(120);
  Acces::VariablesPositionC(*this);
  EXPECT_EQ(mCumul[14], Entier(120));
}

// Restricted to one item, only that item's variables are priced; one of them that gets no line
// here stays for the entered variables of the end of the pass, and the elements wait for the
// unrestricted run.
TEST_F(BasElementsTest, RestrictedToOneItem) {
  Ajoute({.cle = "135", .libelle = "Mutuelle", .touv = "1", .posrub = "C"});
  Ajoute({.cle = "136", .libelle = "Complémentaire", .touv = "1", .posrub = "C"});
  Ajoute({.cle = "137", .libelle = "Prévoyance", .touv = "1", .posrub = "B"});
  Ajoute({.cle = "600", .libelle = "Élément", .touv = "1", .t3 = "11"});
  Saisie(1, "136", "300");
  Saisie(2, "135", "200");
  Saisie(3, "137", "100");
  Element(1, "600", 401, "0");
  mCumul[10] = Entier(2000);
  Acces::VariablesPositionC(*this, 135);
  EXPECT_EQ(Lignes(), (std::vector<Vue>{V("135", "Mutuelle", "200", "1", "2")}));
  EXPECT_EQ(mVar[1].rub.ToText(), "136");
  EXPECT_EQ(mVar[2].rub.ToText(), "0");
  EXPECT_EQ(mElemRub[1].ToText(), "600");
  Acces::VariablesPositionC(*this, 137);
  EXPECT_EQ(mNbLignes, 1);
  EXPECT_EQ(mVar[3].rub.ToText(), "137");
  // Unrestricted: item 136's variable, then the element on the gross (value 3 = 11).
  Acces::VariablesPositionC(*this);
  EXPECT_EQ(Lignes(), (std::vector<Vue>{V("135", "Mutuelle", "200", "1", "2"),
                                        V("136", "Complémentaire", "300", "1", "3"),
                                        V("600", "Élément", "2000", "1", "20")}));
  EXPECT_EQ(mVar[3].rub.ToText(), "137");
  EXPECT_EQ(mElemRub[1].ToText(), "0");
}

// Items 135 to 137 take their own entered variables first: the entered amount 7 of item 135, then
// item 135 itself, which has no base on these empty cells and writes nothing.
TEST_F(BasElementsTest, Items135To137TakeTheirEntries) {
  Ajoute({.cle = "135",
          .libelle = "Mutuelle",
          .touv = "2",
          .saisie = "4",
          .posrub = "C",
          .methode = "B"});
  Saisie(1, "135", "0", "7");
  mTabAgent[1] = Entier(5);
  Acces::Cotisations135A137(*this);
  EXPECT_EQ(Lignes(), (std::vector<Vue>{V("135", "Mutuelle", "0", "0", "7")}));
  EXPECT_EQ(mVar[1].rub.ToText(), "0");
}

// Standing elements of the lower position priced on their value 3.
TEST_F(BasElementsTest, ElementsByValue3) {
  Ajoute({.cle = "600", .libelle = "Élément", .touv = "1", .tpat = "2", .t3 = "11"});
  Ajoute({.cle = "601", .libelle = "Sans valeur 3", .touv = "1"});
  Ajoute({.cle = "602", .libelle = "Base nulle", .touv = "1", .t3 = "10"});
  mCumul[10] = Entier(2000);
  // A rate-exception code, though it begins with 4 (on an item of its own: the code also sets
  // that item's rates).
  Ajoute({.cle = "604", .libelle = "Exception", .touv = "1", .t3 = "11"});
  Element(1, "604", 436, "3");
  Element(2, "600", 301, "0");  // the contributions pass's
  Element(3, "601", 401, "0");
  Element(4, "602", 401, "0");  // cell 21 and the strikes 0: base 0
  Element(5, "600", 401, "0");
  // A slot without item: nothing, though item 600 was read last.
  mElemRub[6] = Variant();
  mElemCode[6] = 401;
  Acces::VariablesPositionC(*this);
  EXPECT_EQ(Lignes(),
            (std::vector<Vue>{V("600", "Élément", "2000", "1", "20", "2000", "2", "40")}));
  const char* restent[] = {"604", "600", "601", "602", "0"};
  for (int16_t i = 1; i <= 5; ++i) EXPECT_EQ(mElemRub[i].ToText(), restent[i - 1]) << i;
}

// Standing elements of the lower position by sub-code, with the prorata of a base that has no
// amount yet: item 650 with a first value 10 and a second 4, cells 10 and 11 2,000 and 1,600.
TEST_F(BasElementsTest, LowerPositionElements) {
  struct Case {
    const char* nom;
    int16_t code;
    const char* montant;
    std::function<void()> pose;
    std::vector<Vue> lignes;
  };
  const Case cases[] = {
      {"sub-code 0: the element's amount, no prorata",
       400,
       "45",
       [this] { mAbsence = Entier(-3); },
       {V("650", "Prime", "0", "0", "45")}},
      {"sub-code 0 without amount: the first value",
       400,
       "0",
       [] {},
       {V("650", "Prime", "0", "0", "10")}},
      // 2 % of the index salary, a flat element: no absence nor working time.
      {"sub-code 1: a rate of the index salary",
       401,
       "2",
       [this] {
         mAbsence = Entier(-3);
         mTabAgent[23] = Entier(80);
       },
       {V("650", "Prime", "1600", "2", "32", "1600", "4", "64")}},
      {"sub-code 2: a rate of the gross",
       402,
       "1.5",
       [] {},
       {V("650", "Prime", "2000", "1.5", "30", "2000", "4", "80")}},
      // 500 x 27 / 30 x 80 % = 360.00 at 10 %.
      {"sub-code 3: 3 days of absence at 80 %",
       403,
       "500",
       [this] {
         mAbsence = Entier(-3);
         mTabAgent[23] = Entier(80);
       },
       {V("650", "Prime", "360", "10", "36")}},
      {"sub-code 3 with 100: the first value as amount",
       403,
       "100",
       [this] { mAbsence = Entier(-3); },
       {V("650", "Prime", "0", "0", "10")}},
      // 5 days at another index and 2 half-days: 6 days off, 500 x 24 / 30 = 400.00.
      {"days at another index",
       403,
       "500",
       [this] {
         mJoursPrec = Entier(5);
         mCumulQtePrec = Entier(2);
       },
       {V("650", "Prime", "400", "10", "40")}},
      // 500 x 45 / 60 = 375.00.
      {"sixtieths deducted",
       403,
       "500",
       [this] { mReduction60 = Entier(15); },
       {V("650", "Prime", "375", "10", "37.5")}},
      {"sub-code 4: the second value as rate",
       404,
       "500",
       [] {},
       {V("650", "Prime", "500", "4", "20")}},
      {"sub-code 5: with the employer rate",
       405,
       "500",
       [] {},
       {V("650", "Prime", "500", "10", "50", "500", "4", "20")}},
      {"an unknown sub-code has no base: no line", 409, "500", [] {}, {}},
      {"nothing to price: no line",
       400,
       "0",
       [this] { Ajoute({.cle = "650", .libelle = "Prime", .tpat = "4"}); },
       {}},
      {"an element of the contributions pass", 303, "500", [] {}, {}},
      {"a rate exception", 436, "500", [] {}, {}},
      {"item 195 gives the hours",
       403,
       "120",
       [this] { Ajoute({.cle = "195", .libelle = "Heures", .touv = "1"}); },
       {}},
      {"item 152x in August with a second value 1",
       403,
       "500",
       [this] {
         mCleMois = "202608";
         Ajoute({.cle = "1521", .libelle = "Indemnité", .touv = "10", .tpat = "1"});
       },
       {}},
      {"item 152x in another month",
       403,
       "500",
       [this] { Ajoute({.cle = "1521", .libelle = "Indemnité", .touv = "10", .tpat = "1"}); },
       {V("1521", "Indemnité", "500", "10", "50")}},
  };
  for (const Case& k : cases) {
    SetUp();
    Ajoute({.cle = "650", .libelle = "Prime", .touv = "10", .tpat = "4"});
    mCumul[10] = Entier(2000);
    mCumul[11] = Entier(1600);
    k.pose();
    const char* rubrique = "650";
    if (mRubriques->RubriqueGet("195")) rubrique = "195";
    if (mRubriques->RubriqueGet("1521")) rubrique = "1521";
    Element(1, rubrique, k.code, k.montant);
    Acces::ElementsPositionBas(*this);
    EXPECT_EQ(Lignes(), k.lignes) << k.nom;
  }
}

// The elected officials' elements are collected, not written, and start the elected officials'
// computation at once (its flag is down again after it; option 7 at 3 leaves that computation
// nothing to change here); the hours and the mutual insurance
// amounts go to their fields; an element that wrote nothing leaves nothing for the next one.
TEST_F(BasElementsTest, LowerPositionCollectedAmounts) {
  Ajoute({.cle = "1890", .libelle = "Indemnité élu", .touv = "1"});
  Ajoute({.cle = "1896", .libelle = "Frais élu", .saisie = "11"});
  Ajoute({.cle = "195", .libelle = "Heures", .touv = "1"});
  Ajoute({.cle = "660", .libelle = "Mutuelle", .touv = "1", .zo = 29});
  Ajoute({.cle = "661", .libelle = "Prévoyance", .touv = "1", .zo = 38});
  Ajoute({.cle = "662", .libelle = "Forfait", .touv = "7"});
  Element(1, "1890", 400, "300");
  Element(2, "1890", 401, "200");
  Element(3, "1896", 403, "50");
  Element(4, "195", 403, "120");
  Element(5, "660", 403, "2000");  // 1 % of 2,000
  Element(6, "661", 403, "500");
  Element(7, "662", 409, "0");  // no sub-code: nothing priced
  Element(8, "662", 400, "0");  // the flat 7.00 of its first value
  mCodesTable2[7] = 3;
  Acces::ElementsPositionBas(*this);
  EXPECT_EQ(mValRub1898, Entier(300));
  EXPECT_EQ(mBaseRub1896, Entier(250));
  EXPECT_EQ(mTopRub1890, 0);
  EXPECT_EQ(mCumul[14], Entier(120));
  EXPECT_EQ(mMutuelle1Mt, Entier(20));
  EXPECT_EQ(mPrefonMt, Entier(5));
  EXPECT_EQ(Lignes(), (std::vector<Vue>{V("660", "Mutuelle", "2000", "1", "20"),
                                        V("661", "Prévoyance", "500", "1", "5"),
                                        V("662", "Forfait", "0", "0", "7")}));
}

}  // namespace
}  // namespace remuvax
