// New-base conversion of the coded standing pay into explicit standing elements. Records are shown
// with ";" for the character of code 2 that opens each one and "|" for the character of code 1
// between its fields: source|kind|item|amount|method|method value.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "kernel/ligne_fixture.h"
#include "reference/rubriques_col.h"
#include "runtime/cle_rubrique.h"
#include "runtime/text.h"

namespace remuvax {
namespace {

class NouvelleBaseTest : public LigneTest {
 protected:
  void SetUp() override {
    LigneTest::SetUp();
    // Catalogue values are stored multiplied by 100.
    const struct {
      const char* cle;
      const char* touv;
      const char* tpat;
    } items[] = {
        {"242", "1", "0"},       {"252", "0", "0"},        {"232", "0", "2"},
        {"237", "0", "0"},       {"52", "1200", "0"},      {"62", "850", "0"},
        {"23", "0", "350"},      {"55", "700", "250"},     {"39", "410", "0"},
        {"66", "120", "60"},     {"4801", "20000", "150"}, {"4802", "300", "0"},
        {"4803", "40000", "50"}, {"5105", "9900", "0"},    {"51", "400", "0"},
        {"8805", "4500", "0"},
    };
    for (const auto& i : items) {
      auto r = std::make_shared<Rubrique>();
      r->CLERUB = i.cle;
      r->TOUV = Cur(i.touv);
      r->TPAT = Cur(i.tpat);
      mRubriques->AjouteRubrique(r);
    }
  }
  std::string Lisible(const std::string& texte) {
    return ReplaceAll(ReplaceAll(texte, "\x02", ";"), "\x01", "|");
  }
  void Raz() {
    mElemRub = {};
    mElemMontant = {};
    mElemCode = {};
    mTabAgent = {};
    mCodesTable2 = {};
  }
};

TEST_F(NouvelleBaseTest, NothingCodedGivesAnEmptyText) {
  EXPECT_EQ(NouvelleBase(), "");
  EXPECT_TRUE(EstSansRubrique(mElemRub[1]));
  EXPECT_EQ(getNouvelleBase(), "");
}

TEST_F(NouvelleBaseTest, OneDigitBecomesOneRecordAndOneElement) {
  // TABLE2 digit 7 (element 8) at 2: item 3, amount 2, method "Z" (code 90 - 48 = 42), kind 1:
  // code 1 x 100 + 42 = 142. The digits are cleared afterwards, the status code with them. The
  // unused slots hold the text "0", as the loader leaves them: slot 2 is free.
  mCodesTable2[1] = 1;
  mCodesTable2[8] = 2;
  for (int k = 2; k <= kDernierElement; ++k) mElemRub[k] = Variant("0");
  mElemRub[1] = Variant("1010");
  EXPECT_EQ(NouvelleBase(),
            "\x02"
            "8\x01"
            "1\x01"
            "3\x01"
            "2\x01"
            "Z\x01"
            "42");
  EXPECT_TRUE(CleEgale(mElemRub[2], 3));
  EXPECT_EQ(mElemMontant[2], Cur(2));
  EXPECT_EQ(mElemCode[2], 142);
  EXPECT_EQ(mCodesTable2[8], 0);
  EXPECT_EQ(mCodesTable2[1], 0);
}

TEST_F(NouvelleBaseTest, DigitsTable) {
  // Each case: one digit at one value, the records the conversion table gives for it.
  struct Cas {
    int16_t chiffre;
    int16_t valeur;
    const char* attendu;
  };
  const Cas cas[] = {
      // Bracket items 242, 252, 232, 237, kept when value 1 + value 2 > 0 (242 and 232 here).
      {1, 2, ";2|3|242|0|7|7;2|3|232|0|7|7"},
      {1, 1, ""},
      {26, 1, ";27|1|600|0|0|0"},
      {26, 2, ";27|1|600|2|Z|42"},
      {7, 3, ";8|1|3|3|Z|42"},
      {7, 19, ";8|1|1016|0|Z|42"},
      {7, 20, ";8|1|1019|0|Z|42"},
      {7, 4, ""},
      {19, 6, ";20|1|17|6|Z|42"},
      {19, 8, ";20|1|17|8|Z|42"},
      {19, 7, ";20|1|16|1|Z|42"},
      {19, 9, ";20|1|16|0|Z|42"},
      {10, 2, ";11|1|13|0|Z|42"},
      {10, 9, ";11|1|1400|9|Z|42"},
      {24, 2, ";25|3|147|0|3|3"},
      {24, 3, ";25|3|147|0|7|7"},
      {24, 4, ";25|3|17|9|Z|42"},
      // Amounts are the items' first values (52: 12, 62: 8.5, 68 and 71 not in the catalogue: 0).
      {11, 1, ";12|1|52|12|1|1"},
      {11, 3, ";12|1|68|0|1|1;12|1|71|0|1|1"},
      {11, 5, ";12|1|52|12|1|1;12|1|62|8,5|1|1"},
      {11, 6, ";12|1|68|0|1|1"},
      {21, 4, ";22|1|23|3,5|Z|42"},  // item 23's second value
      {22, 3, ";23|1|195|3|Z|42"},
      // Letter "A" is method 65 - 48 = 17.
      {17, 2, ";18|1|6702|0|A|17"},
      {17, 5, ";18|2|6705|0|A|17"},
      {17, 9, ";18|2|6709|0|A|17"},
      {17, 8, ";18|2|6708|1|A|17"},
      {12, 1, ";13|4|152|0|0|0"},
      {12, 2, ";13|2|55|7|0|0"},
      {12, 3, ";13|2|46|0|D|20"},
      {12, 7, ";13|2|69|0|A|17"},
      {12, 8, ";13|2|55|2,5|1|1"},
      {12, 17, ";13|2|47|0|1|1"},
      {13, 1, ";14|2|66|1,2|0|0"},
      {13, 2, ";14|2|66|0,6|0|0"},
      {13, 3, ";14|2|39|4,1|1|1"},  // item 39 has no second value: method "1"
      {13, 4, ";14|4|152|100|3|3"},
      {13, 7, ";14|4|162|100|3|3"},
      {20, 2, ";21|4|155|100|4|4"},
      {14, 18, ";15|2|60|0|1|1"},
      {14, 23, ";15|2|62|0|1|1"},
      {14, 19, ";15|2|61|0|1|1"},
      {14, 25, ";15|2|63|0|1|1"},
      {14, 22, ""},
      {9, 4, ";10|1|1247|2|Z|42"},
      {9, 9, ";10|1|79|2|Z|42"},
      {6, 1, ";7|4|193|1|Z|42"},
      {6, 4, ";7|4|1898|0|Z|42"},
      {3, 3, ";4|3|102|3|Z|42"},
      {3, 8, ";4|3|102|5|Z|42"},
      {3, 17, ";4|3|102|6|Z|42"},
      {3, 18, ";4|3|100|3|Z|42"},
      {3, 23, ";4|3|104|4|Z|42"},
      {3, 35, ";4|3|290|0|Z|42"},
      {4, 2, ";5|3|115|1|Z|42"},
      {4, 4, ";5|3|114|2|Z|42"},
      {4, 9, ";5|3|101|5|Z|42"},
      {4, 21, ";5|3|101|6|Z|42"},
      {5, 4, ";6|3|124|1|Z|42"},
      {5, 8, ";6|3|40|1|Z|42"},
      {5, 18, ";6|3|120|2|Z|42"},
      {16, 4, ";17|3|134|3|Z|42"},
      {16, 6, ";17|3|143|1|Z|42"},
      {16, 8, ";17|3|134|5|Z|42"},
      {16, 17, ";17|3|1431|1|Z|42"},
      {16, 19, ";17|3|143|3|Z|42"},
      {25, 4, ";26|3|400|3|Z|42"},
      {25, 7, ";26|3|401|1|Z|42"},
      {25, 18, ";26|3|400|8|Z|42"},
      {8, 3, ";9|3|201|0|Z|42"},
      {8, 8, ";9|3|200|6|Z|42"},
      {8, 19, ";9|3|200|9|Z|42"},
      {8, 20, ";9|3|2015|1|Z|42"},
      {23, 1, ";24|3|146|1|Z|42"},
      {23, 9, ";24|3|1259|0|Z|42"},
      {18, 2, ";19|3|5|2|Z|42"},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(std::to_string(c.chiffre) + " at " + std::to_string(c.valeur));
    Raz();
    mCodesTable2[c.chiffre + 1] = c.valeur;
    EXPECT_EQ(Lisible(NouvelleBase()), c.attendu);
  }
  // Item 39 with a second value takes method "B" (66 - 48 = 18).
  Raz();
  mCodesTable2[14] = 3;
  mRubriques->RubriqueGet("39")->TPAT = Cur(100);
  EXPECT_EQ(Lisible(NouvelleBase()), ";14|2|39|4,1|B|18");
  EXPECT_EQ(mElemCode[1], 218);
}

TEST_F(NouvelleBaseTest, DigitsGoInTheConversionOrder) {
  // Digit 1 first, then 26, ..., 18 last, whatever their positions.
  mCodesTable2[19] = 1;  // digit 18
  mCodesTable2[27] = 1;  // digit 26
  mCodesTable2[4] = 1;   // digit 3
  EXPECT_EQ(Lisible(NouvelleBase()), ";27|1|600|0|0|0;4|3|100|0|Z|42;19|3|5|1|Z|42");
  EXPECT_EQ(mElemCode[1], 10);  // method "0": kind x 10
  EXPECT_EQ(mElemCode[3], 342);
}

TEST_F(NouvelleBaseTest, MonthlyHoursDigitRewritesTheWorkingTime) {
  // Digit 22 at 1: the working time and the weekly hours as elements, then T(23) = 80 / 35 =
  // 2.2857 (2.285714, to four decimals) and T(2) = 35 x 52 / 12 = 151.6667.
  mCodesTable2[23] = 1;
  mTabAgent[23] = Cur(80);
  mTabAgent[2] = Cur(35);
  EXPECT_EQ(Lisible(NouvelleBase()), ";23|1|1954|80|0|0;23|1|1954|35|Z|42");
  EXPECT_EQ(mTabAgent[23], Cur("2.2857"));
  EXPECT_EQ(mTabAgent[2], Cur("151.6667"));
}

TEST_F(NouvelleBaseTest, ColumnsTable) {
  // Each case: one column at one value (and the columns it reads), its records and what the
  // column holds afterwards.
  struct Cas {
    const char* nom;
    int16_t k;
    const char* valeur;
    const char* attendu;
    const char* reste;
  };
  const Cas cas[] = {
      {"bracket item", 1, "2", ";301|3|135|2|Z|42", "0"},
      {"simple column", 3, "1500.5", ";303|1|10|1500,5|0|0", "0"},
      {"simple column", 4, "12", ";304|1|1|12|0|0", "0"},
      {"simple column", 11, "3", ";311|4|151|3|0|0", "0"},
      {"simple column", 16, "3", ";316|3|1024|3|Z|42", "0"},
      {"simple column", 17, "3", ";317|3|1024|3|Z|42", "0"},
      {"simple column", 18, "3", ";318|2|34|3|Z|42", "0"},
      {"simple column", 21, "3", ";321|4|186|3|0|0", "0"},
      {"simple column", 26, "3", ";326|1|195|3|Z|42", "0"},
      {"bracket item 137", 24, "1", ";324|3|137|1|Z|42", "0"},
      {"bracket item 136", 25, "1", ";325|3|136|1|Z|42", "0"},
      // 4.801 names item 4801: TPAT 1.5 is a rate in percent, 0.015 of TOUV 200: 3.
      {"item 48xx at its rate", 5, "4.801", ";305|1|4801|3|0|0", "0"},
      // 4.803: TPAT 0.5 is kept as a rate: 400 x 0.5 = 200.
      {"item 48xx, rate below 1", 5, "4.803", ";305|1|4803|200|0|0", "0"},
      // 4.802: no rate, so a rate of 1 on the first value: 3.
      {"item 48xx without rate", 5, "4.802", ";305|1|4802|3|0|0", "0"},
      {"item 48", 5, "75", ";305|1|48|75|0|0", "0"},
      {"item 53", 19, "75", ";319|1|53|75|0|0", "0"},
      {"item 88xx", 9, "8.805", ";309|1|8805|45|0|0", "0"},
      {"item 88", 9, "20", ";309|1|88|20|0|0", "0"},
      // The bounds name no item: 8.8 goes to 88 as it is, 5.2 to 51 (5.2 / 4 = 1.3), 4.9 to 48.
      {"item 88 at the bound", 9, "8.8", ";309|1|88|8,8|0|0", "0"},
      {"item 51 at the bound", 12, "5.2", ";312|1|51|1,3|0|0", "0"},
      {"item 48 at the bound", 5, "4.9", ";305|1|48|4,9|0|0", "0"},
      {"item 51xx", 12, "5.105", ";312|1|5105|99|0|0", "0"},
      // Item 51 has a first value 4: 10 / 4 = 2.5.
      {"item 51", 12, "10", ";312|1|51|2,5|0|0", "0"},
      {"share of the children", 8, "2.1", ";305|1|17|2,1|Z|42", "2"},
      {"whole children", 8, "2", "", "2"},
      {"no record, cleared", 14, "7", "", "0"},
      {"loans without amount", 15, "7", "", "7"},
      {"not converted", 6, "382", "", "382"},
      {"part-time supplement without digit 6", 7, "50", "", "50"},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(std::string(c.nom) + " " + std::to_string(c.k));
    Raz();
    mTabAgent[c.k] = *Currency::Parse(c.valeur);
    EXPECT_EQ(Lisible(NouvelleBase()), c.attendu);
    EXPECT_EQ(mTabAgent[c.k], *Currency::Parse(c.reste));
  }

  // With its companions: the variant digit of the bracket item, the loans of column 15, digit 6
  // of column 7 (cleared with it), columns 13 and 14 as one amount.
  Raz();
  mTabAgent[1] = Cur(2);
  mTabAgent[22] = Cur(3);
  mTabAgent[15] = Cur(40);
  mTabAgent[20] = Cur(1);
  mTabAgent[7] = Cur(50);
  mCodesTable2[7] = 7;
  mTabAgent[13] = Cur(5);
  mTabAgent[14] = Cur(6);
  EXPECT_EQ(Lisible(NouvelleBase()),
            ";301|3|1353|2|Z|42;307|1|40|50|Z|42;313|1|1246|11|Z|42;315|4|185|40|Z|42");
  EXPECT_EQ(mTabAgent[22], Cur(3));
  EXPECT_EQ(mTabAgent[14], Currency());
  EXPECT_EQ(mCodesTable2[7], 0);
}

TEST_F(NouvelleBaseTest, NoFreeStandingElementLeavesEverythingAsItWas) {
  for (int k = 1; k <= 40; ++k) {
    mElemRub[k] = Variant(int32_t{5000 + k});
    mElemMontant[k] = Cur(k);
    mElemCode[k] = 111;
  }
  // Column 8 has no item to enter and would be converted; column 4 then finds no free element.
  mTabAgent[4] = Cur(12);
  mTabAgent[8] = Cur("2.1");
  mCodesTable2[8] = 2;
  const auto rub = mElemRub;
  const auto tab = mTabAgent;
  EXPECT_EQ(NouvelleBase(), "");
  EXPECT_EQ(mTabAgent, tab);
  EXPECT_EQ(mCodesTable2[8], 2);
  for (int k = 1; k <= 40; ++k) EXPECT_TRUE(mElemRub[k].SameAs(rub[k])) << k;

  // One free element: the first record takes it, the next one fails, and the element is given
  // back.
  mElemRub[40] = Variant();
  EXPECT_EQ(NouvelleBase(), "");
  EXPECT_TRUE(mElemRub[40].IsEmpty());
  EXPECT_EQ(mTabAgent[4], Cur(12));
}

}  // namespace
}  // namespace remuvax
