// Making a catalogue item current: every normalisation of the current-item fields, on a catalogue
// loaded from the database (SQLite and MariaDB).
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "driver/calc.h"
#include "employee/agent.h"
#include "fixtures/fixture.h"
#include "reference/rubriques_col.h"
#include "runtime/log.h"
#include "testing/db_support.h"
#include "testing/test_env.h"

namespace remuvax {
namespace {

using fixtures::Field;
using testing::Cur;

constexpr const char* kSansCumul = "000000000000000";

struct Item {
  const char* cle;
  const char* libelle = "Rubrique";
  const char* article = nullptr;
  const char* groupe = nullptr;
  const char* rublie = nullptr;
  const char* methode = nullptr;
  const char* methode2 = nullptr;
  const char* bcot = nullptr;
  const char* type = "N";
  int enterprise = 1;
};

// Catalogue items of the tests; each row names the rule it exercises.
const Item kItems[] = {
    {.cle = "500", .rublie = "500", .methode = " comm ", .methode2 = "imp"},  // self link
    {.cle = "600", .rublie = "2251"},
    {.cle = "601", .rublie = "11092"},
    {.cle = "602", .rublie = "1210", .enterprise = 0},  // a common item
    {.cle = "603", .rublie = "450"},
    {.cle = "700", .methode = "7", .methode2 = " montant=sb "},
    {.cle = "701", .methode = " 7"},
    {.cle = "702", .methode = "8"},
    {.cle = "703", .methode = "9"},
    {.cle = "800", .methode = "+tit", .bcot = "100000000000000"},
    {.cle = "801", .methode2 = "-TIT", .bcot = "100000000000000"},
    {.cle = "802", .bcot = "   "},
    {.cle = "900", .libelle = "Indemnité ####"},
    {.cle = "901", .libelle = "Prime ########"},
    {.cle = "902", .libelle = "Nuit ##"},
    {.cle = "903", .libelle = "Astreinte ###  "},
    {.cle = "904", .libelle = "Forfait #####"},
    {.cle = "1000", .article = "64?1"},
    {.cle = "1001", .article = "65?1"},
    {.cle = "1002", .article = "641#"},
    {.cle = "1003", .article = "0000"},
    {.cle = "1004", .article = "AB12"},
    {.cle = "1005", .article = "12"},
    {.cle = "1006", .article = "6451", .groupe = "G1"},
    {.cle = "1007", .article = "64111"},
    {.cle = "1008", .article = "6458"},
    {.cle = "1100", .type = "H"},
    {.cle = "115A", .libelle = "Clé texte"},
};

class LireRubTabTest : public testing::DbTest, public Calc {
 protected:
  void SetUp() override {
    testing::DbTest::SetUp();
    InitVariablesGlobalesCalc();
    fixtures::Fixture f;
    for (const Item& i : kItems) {
      auto& row = f.Add("QIRGPRUB", {{"IDENTREPRISE", i.enterprise},
                                     {"CLERUB", i.cle},
                                     {"LIBELLE", i.libelle},
                                     {"IDTYPMONTANT", i.type},
                                     {"IDSENS", "D"},
                                     {"IDSAISIE", "S"},
                                     {"IDIMP", "1"}});
      if (i.article) row.Set("ARTICLE", i.article);
      if (i.groupe) row.Set("GROUPE", i.groupe);
      if (i.rublie) row.Set("RUBLIE", i.rublie);
      if (i.bcot) row.Set("BCOT", i.bcot);
      if (i.methode) {
        f.Add("QIRGPRUBMETH", {{"IDENTREPRISE", i.enterprise},
                               {"CLERUB", i.cle},
                               {"NORDRE", 1},
                               {"METHODE", i.methode}});
      }
      if (i.methode2) {
        f.Add("QIRGPRUBMETH", {{"IDENTREPRISE", i.enterprise},
                               {"CLERUB", i.cle},
                               {"NORDRE", 2},
                               {"METHODE", i.methode2}});
      }
    }
    // One item with every column set.
    f.Add("QIRGPRUB", {{"IDENTREPRISE", 1},
                       {"CLERUB", "1360"},
                       {"LIBELLE", "Cotisation"},
                       {"TOUV_E", Cur("925")},
                       {"TPAT_E", Cur("450")},
                       {"T3_E", Cur("12.5")},
                       {"T4_E", Cur("1000")},
                       {"PREV_E", Cur("250")},
                       {"VAL6", Cur("1234")},
                       {"VAL7", Cur("7")},
                       {"ZO", 412},
                       {"ZP", 413},
                       {"ZB", 20},
                       {"POSRUB", "C"},
                       {"ORDRE", "AB"},
                       {"URSSAF", "100"},
                       {"NUMEDIT", 3},
                       {"BCOT", "12"},
                       {"IDTYPMONTANT", "P"},
                       {"IDSENS", " "},
                       {"IDSAISIE", "M"},
                       {"IDIMP", "2"},
                       {"OBS2", "obs"},
                       {"VERSEXCEPTDSN", 1}});
    f.Add("QIRGPRUBART", {{"GROUPE", "G1"},
                          {"IDNOMEN", "M57"},
                          {"ART_A1", "64111"},
                          {"ART_A2", "64131"},
                          {"ART_R1", "64112"},
                          {"ART_R2", "64132"},
                          {"ART_R3", nullptr}});
    LoadFixture(f);
    mRubriques = std::make_shared<RubriquesCol>();
    ASSERT_TRUE(mRubriques->LoadRubriques(db(), 1)) << ReadLog();
    mAgent = std::make_shared<Agent>();
    mAgent->mARTICLE = "64111";
    mNomen = "M57";
    mStatut = 1;
    // Item 148's article, then the employee's: characters 9 to 16 are the salary-tax article.
    mArticleTaxe = "64511   64111   ";
  }
};

TEST_P(LireRubTabTest, CopiesAndNormalisesEveryField) {
  mNomProcedure = "Appelant";
  LireRUBTab(Variant("1360"));
  EXPECT_EQ(mRubLibelle, "Cotisation");
  EXPECT_EQ(mRubTOUV, Cur("9.25"));  // rates divided by 100
  EXPECT_EQ(mRubTPAT, Cur("4.5"));
  EXPECT_EQ(mRubT3, Cur("0.125"));
  EXPECT_EQ(mRubT4, Cur("10"));
  EXPECT_EQ(mRubPREV, Cur("2.5"));
  EXPECT_EQ(mRubVAL6, Cur("1234"));  // values 6 to 10 are not divided
  EXPECT_EQ(mRubVAL7, Cur("7"));
  EXPECT_EQ(mRubZO, 12);  // cells of C412, C413, C20
  EXPECT_EQ(mRubZP, 13);
  EXPECT_EQ(mRubZB, 20);
  EXPECT_EQ(mRubPOSRUB, "C");
  EXPECT_EQ(mRubORDRE, "AB");
  EXPECT_EQ(mRubURSSAF, "100");
  EXPECT_EQ(mRubNUMEDIT, 3);
  EXPECT_EQ(mRubBCOT, "12             ");  // padded to 15
  EXPECT_EQ(mRubTTYPE, "P ");
  EXPECT_EQ(mRubSAISIE, "M2");
  EXPECT_EQ(mRubTypeSaisie, "M");
  EXPECT_EQ(mRubOBS2, "obs");
  EXPECT_EQ(mRubCodes, "");
  EXPECT_EQ(mRubZHeures, 0);
  EXPECT_EQ(mRangArticleTaxe, 2);
  EXPECT_EQ(getRUBLibelle(Variant(int32_t{1360})), "Cotisation");
  EXPECT_EQ(mNomProcedure, "Appelant");  // the caller's name is back

  // A numeric key finds the same item; mRubLibVar replaces the label.
  mRubLibVar = "Libellé de la variable";
  LireRUBTab(Variant(int16_t{1360}));
  EXPECT_EQ(mRubLibelle, "Libellé de la variable");
  EXPECT_EQ(mRubTPAT, Cur("4.5"));
}

TEST_P(LireRubTabTest, NoItemKeysChangeNothing) {
  LireRUBTab(Variant("1360"));
  mNomProcedure = "Appelant";
  for (const Variant& cle : {Variant(int32_t{0}), Variant(int16_t{0}), Variant(""), Variant()}) {
    LireRUBTab(cle);
    EXPECT_EQ(mRubLibelle, "Cotisation");
    EXPECT_EQ(mRubORDRE, "AB");  // not even the mask is cleared
    EXPECT_EQ(mRubZO, 12);
    EXPECT_EQ(mNomProcedure, "Appelant");
  }
}

TEST_P(LireRubTabTest, MissingKeyLoadsTheEmptyItemWithATraceLine) {
  remuvax::SetNiveauTrace(2);
  LireRUBTab(Variant("1360"));
  LireRUBTab(Variant("4242"));
  EXPECT_EQ(mRubLibelle, "");
  EXPECT_EQ(mRubCodes, "");
  EXPECT_EQ(mRubBCOT, kSansCumul);
  EXPECT_EQ(mRubZO, 0);
  EXPECT_EQ(mRubZP, 0);
  EXPECT_EQ(mRubZB, 0);
  EXPECT_EQ(mRubTOUV, Currency());
  EXPECT_EQ(mRubTPAT, Currency());
  EXPECT_EQ(mRubVAL6, Currency());
  EXPECT_EQ(mRubORDRE, "");
  EXPECT_EQ(mRubTTYPE, "");
  EXPECT_EQ(mRangArticleTaxe, 2);
  EXPECT_NE(ReadLog().find("LireRUBTab : rubrique 4242 absente du catalogue"), std::string::npos);
  EXPECT_EQ(getRUBLibelle(Variant("4242")), "");

  // The label of the entered variable and a standing element's rate still apply.
  mRubLibVar = "Saisie";
  mElemRub[7] = Variant(int32_t{4242});
  mElemCode[7] = 237;
  mElemMontant[7] = Cur("3.5");
  LireRUBTab(Variant("4242"));
  EXPECT_EQ(mRubLibelle, "Saisie");
  EXPECT_EQ(mRubTOUV, Cur("3.5"));
}

TEST_P(LireRubTabTest, Links) {
  struct {
    const char* cle;
    int16_t rublie;
    const char* baseref;
  } cases[] = {
      {"500", 0, ""}, {"600", 0, "2251"}, {"601", 0, "11092"}, {"602", 0, "1210"}, {"603", 450, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.cle);
    LireRUBTab(Variant(c.cle));
    EXPECT_EQ(mRubRUBLIE, c.rublie);
    EXPECT_EQ(mRubBASEREF, c.baseref);
  }
  // The self link compares as numbers: item 500 asked for by number.
  LireRUBTab(Variant(int32_t{500}));
  EXPECT_EQ(mRubRUBLIE, 0);
}

TEST_P(LireRubTabTest, MethodTextsAndInputTypes) {
  struct {
    const char* cle;
    const char* type_saisie;
    const char* methode;
    const char* methode2;
    const char* codes;
  } cases[] = {
      {"500", "S", "COMM", "IMP", "COMM  IMP"},      // the blanks inside stay
      {"700", "7", "", "MONTANT=SB", "MONTANT=SB"},  // method 7 is the input type
      {"701", "S", "7", "", "7"},                    // " 7" is not
      {"702", "8", "", "", ""},
      {"703", "S", "9", "", "9"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.cle);
    LireRUBTab(Variant(c.cle));
    EXPECT_EQ(mRubTypeSaisie, c.type_saisie);
    EXPECT_EQ(mRubMETHODE, c.methode);
    EXPECT_EQ(mRubMETHODE2, c.methode2);
    EXPECT_EQ(mRubCodes, c.codes);
  }
}

TEST_P(LireRubTabTest, StatusRuleOfTheRunningTotals) {
  struct {
    const char* cle;
    int16_t statut;
    const char* bcot;
  } cases[] = {
      {"800", 1, "100000000000000"},  {"800", 2, kSansCumul},  // "+TIT": titular staff only
      {"801", 1, kSansCumul},         {"801", 2, "100000000000000"},
      {"802", 1, kSansCumul},  // blank flags
      {"1360", 2, "12             "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.cle) + " status " + std::to_string(c.statut));
    mStatut = c.statut;
    LireRUBTab(Variant(c.cle));
    EXPECT_EQ(mRubBCOT, c.bcot);
  }
}

TEST_P(LireRubTabTest, LabelMaskAndHoursType) {
  struct {
    const char* cle;
    const char* libelle;
    const char* ordre;
  } cases[] = {
      {"900", "Indemnité", "####"},   {"901", "Prime", "########"},
      {"902", "Nuit ##", ""},          // two "#" are no mask
      {"903", "Astreinte ##", "###"},  // the cut counts the untrimmed label's trailing blanks
      {"904", "Forfait", "#####"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.cle);
    LireRUBTab(Variant(c.cle));
    EXPECT_EQ(mRubLibelle, c.libelle);
    EXPECT_EQ(mRubORDRE, c.ordre);
  }
  LireRUBTab(Variant("1100"));
  EXPECT_EQ(mRubTTYPE, "ND");
  EXPECT_EQ(mRubZHeures, 14);
  LireRUBTab(Variant("900"));
  EXPECT_EQ(mRubTTYPE, "ND");
  EXPECT_EQ(mRubZHeures, 0);
  // A text key is read like any other.
  LireRUBTab(Variant("115A"));
  EXPECT_EQ(mRubLibelle, "Clé texte");
}

TEST_P(LireRubTabTest, ArticlesWildcardsAndSlots) {
  struct {
    const char* cle;
    const char* taxe;     // article slots before the item is read
    const char* article;  // mRubArticle after
    int16_t rang;
    const char* taxe_apres;
  } cases[] = {
      // "?" in position 3 takes the tax article's third character when the first two agree...
      {"1000", "64511   64111   ", "6411", 3, "64511   64111   6411    "},
      // ... else the whole tax article, whose slot is slot 2.
      {"1001", "64511   64111   ", "64111   ", 2, "64511   64111   "},
      // "#" in position 4: only in the 6411 family, then as "?".
      {"1002", "64511   64111   ", "6411", 3, "64511   64111   6411    "},
      {"1002", "64511   63111   ", "", 2, "64511   63111   "},
      // No number, the number 0, fewer than 3 characters: slot 2.
      {"1003", "64511   64111   ", "", 2, "64511   64111   "},
      {"1004", "64511   64111   ", "", 2, "64511   64111   "},
      {"1005", "64511   64111   ", "12", 2, "64511   64111   "},
      // The group of the employee's article replaces the item's.
      {"1006", "64511   64111   ", "64112", 3, "64511   64111   64112   "},
      // An article already in a slot takes that slot.
      {"1007", "64511   64111   ", "64111", 2, "64511   64111   "},
      {"1008", "64511   64111   6458    ", "6458", 3, "64511   64111   6458    "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.cle) + " / " + c.taxe);
    mArticleTaxe = c.taxe;
    LireRUBTab(Variant(c.cle));
    EXPECT_EQ(mRubArticle, c.article);
    EXPECT_EQ(mRangArticleTaxe, c.rang);
    EXPECT_EQ(mArticleTaxe, c.taxe_apres);
  }
}

TEST_P(LireRubTabTest, RateExceptionsOfStandingElements) {
  mElemRub[3] = Variant(int32_t{1360});
  mElemCode[3] = 136;  // employer rate
  mElemMontant[3] = Cur("12.5");
  mElemRub[4] = Variant("1360");
  mElemCode[4] = 237;  // employee rate
  mElemMontant[4] = Cur("3");
  mElemRub[5] = Variant("1360");
  mElemCode[5] = 236;  // a second employer override: the first one wins
  mElemMontant[5] = Cur("99");
  LireRUBTab(Variant("1360"));
  EXPECT_EQ(mRubTPAT, Cur("12.5"));
  EXPECT_EQ(mRubTOUV, Cur("3"));
  EXPECT_EQ(getRUB_VAL(Variant("1360"), 2), Cur("12.5"));
  EXPECT_EQ(getRUB_VAL(Variant("1360"), 1), Cur("3"));
  EXPECT_EQ(IsExceptionTaux(136).currency_value(), Cur("-1"));
  EXPECT_EQ(IsExceptionTaux(237).currency_value(), Cur("-1"));

  // Other method numbers leave the catalogue's rates.
  mElemCode[3] = 138;
  mElemCode[4] = 36;
  mElemCode[5] = 0;
  LireRUBTab(Variant("1360"));
  EXPECT_EQ(mRubTPAT, Cur("4.5"));
  EXPECT_EQ(mRubTOUV, Cur("9.25"));
}

TEST_P(LireRubTabTest, ValuesOfAnyItem) {
  mNomProcedure = "Appelant";
  LireRUBTab(Variant("900"));
  const Currency defaut = Cur("7");
  EXPECT_EQ(getRUB_VAL(Variant("1360"), 6, defaut), Cur("12.34"));  // value 6 is divided here
  EXPECT_EQ(getRUB_VAL(Variant("1360"), 4, defaut), Cur("10"));
  EXPECT_EQ(getRUB_VAL(Variant("1360"), 8, defaut), defaut);  // VAL8 0: the default
  EXPECT_EQ(getRUB_VAL(Variant("4242"), 6, defaut), defaut);
  EXPECT_EQ(getRUB_VAL(Variant(""), 6, defaut), defaut);
  EXPECT_EQ(getRUB_VAL(Variant(int32_t{1360}), 6), Cur("12.34"));
  EXPECT_EQ(mNomProcedure, "Appelant");  // the caller's name is back
  EXPECT_EQ(mRubLibelle, "Indemnité");   // the current item is untouched
}

REMUVAX_DB_TEST_SUITE(LireRubTabTest);

}  // namespace
}  // namespace remuvax
