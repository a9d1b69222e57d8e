// Bracket contribution lines by the employee's contribution code, and the provident base of the
// lines of a method.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "driver/calc.h"
#include "reference/rubriques_col.h"
#include "runtime/text.h"
#include "testing/test_env.h"

namespace remuvax {
namespace {

using testing::Cur;

class BracketTest : public ::testing::Test, public Calc {
 protected:
  void SetUp() override {
    InitVariablesGlobalesCalc();
    mRubriques = std::make_shared<RubriquesCol>();
  }

  // A catalogue item; rates and values as the catalogue stores them (x 100).
  std::shared_ptr<Rubrique> Item(const std::string& cle, const char* touv, const char* tpat,
                                 const char* t3 = "0", const char* t4 = "0",
                                 const std::string& methode = "") {
    auto rub = std::make_shared<Rubrique>();
    rub->CLERUB = cle;
    rub->libelle = "Tranche " + cle;
    rub->TOUV = Cur(touv);
    rub->TPAT = Cur(tpat);
    rub->T3 = Cur(t3);
    rub->T4 = Cur(t4);
    rub->METHODE = methode;
    rub->TTYPE = "C";
    mRubriques->AjouteRubrique(rub);
    return rub;
  }

  void Cells() {
    mCumul[10] = Cur("2000");
    mCumul[11] = Cur("1500");
    mCumul[12] = Cur("1000");
    mCumul[13] = Cur("500");
    mCumul[21] = Cur("800");
    mCumul[22] = Cur("300");
    mTrancheBas0 = Cur("10");
    mTrancheBas1 = Cur("1");
    mTrancheBas2 = Cur("2");
    mTrancheBas3 = Cur("3");
  }
};

TEST_F(BracketTest, CodeThreeWritesItsFourItemsInOrder) {
  Item("243", "100", "200");                    // base: cell 36 = cell 10
  Item("253", "100", "0", "0", "0", "3");       // METHODE "3": cell 11 whatever the base
  Item("233", "60", "60", "0", "400");          // T4 4: cell 21
  Item("238", "100", "0", "1000", "500", "7");  // "7" is no selector: T4 5 gives cell 22; T3 10 %
  Cells();
  mCodesTable2[2] = 3;
  EXPECT_EQ(CalcCotisationsTranches(), 0);
  EXPECT_EQ(mCumul[36], Cur("2000"));
  ASSERT_EQ(mNbLignes, 4);
  const struct {
    int cle;
    const char* base;
    const char* ouvrier;
    const char* patron;
  } expected[] = {
      {243, "2012", "20.12", "40.24"},  // 2000 + 10 + 2
      {253, "1513", "15.13", "0"},      // 1500 + 10 + 3
      {233, "811", "4.87", "4.87"},     // 800 + 10 + 1 at 0.6 %
      {238, "279.9", "2.8", "0"},       // (300 + 10 + 1) less 10 %
  };
  for (int16_t n = 1; n <= 4; ++n) {
    const auto& e = expected[n - 1];
    SCOPED_TRACE(e.cle);
    EXPECT_EQ(mLigRub[n].ToInteger(), e.cle);
    EXPECT_EQ(mLigBaseOuv[n], Cur(e.base));
    EXPECT_EQ(mLigMontOuv[n], Cur(e.ouvrier));
    EXPECT_EQ(mLigMontPat[n], Cur(e.patron));
  }
  EXPECT_EQ(mLigTauxOuv[3], Cur("0.6"));
}

TEST_F(BracketTest, NoLineForCodesZeroOneAndNine) {
  Item("240", "100", "100");
  Item("241", "100", "100");
  Item("249", "100", "100");
  for (int16_t code : {int16_t{0}, int16_t{1}, int16_t{9}}) {
    SCOPED_TRACE(code);
    InitVariablesGlobalesCalc();
    Cells();
    mCodesTable2[2] = code;
    EXPECT_EQ(CalcCotisationsTranches(), 0);
    EXPECT_EQ(mNbLignes, 0);
    EXPECT_EQ(mCumul[36], Currency());
  }
}

TEST_F(BracketTest, BaseSelectorOfCode24) {
  // Code 2: only item 252 has a rate, so it makes the one line.
  Item("252", "100", "0");
  struct {
    int16_t selecteur;
    const char* cellule21;
    const char* cellule36;
    const char* base252;
  } cases[] = {
      {0, "800", "2000", "2013"},  // gross pay; the second line on gross pay too
      {2, "800", "800", "313"},    // bracket A; the second line on bracket B
      {2, "0", "1500", "313"},     // no bracket A: the social-security bases
      {3, "800", "1500", "1513"},  // the index salary for both
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.selecteur) + "/" + c.cellule21);
    InitVariablesGlobalesCalc();
    Cells();
    mCumul[21] = Cur(c.cellule21);
    mCodesTable2[24] = c.selecteur;
    mCodesTable2[2] = 2;
    CalcCotisationsTranches();
    EXPECT_EQ(mCumul[36], Cur(c.cellule36));
    ASSERT_EQ(mNbLignes, 1);
    EXPECT_EQ(mLigRub[1].ToInteger(), 252);
    EXPECT_EQ(mLigBaseOuv[1], Cur(c.base252));
  }
}

TEST_F(BracketTest, SelectorsOfTheItem) {
  struct {
    const char* t4;
    const char* methode;
    const char* base;
  } cases[] = {
      {"100", "", "1500"},  // 1: social-security bases
      {"200", "", "2000"},    {"300", "", "1500"}, {"400", "", "800"},
      {"500", "", "300"},     {"600", "", "99"},    // other values keep the base
      {"0", "3", "1500"},     {"100", "4", "800"},  // the method text wins over T4
      {"200", "05", "300"},                         // "05" sorts between "0" and "5": 5
      {"200", "5", "2000"},                         // "5" is an input type: T4 decides
      {"200", "ABC", "2000"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.t4) + "/" + c.methode);
    InitVariablesGlobalesCalc();
    mRubriques = std::make_shared<RubriquesCol>();
    Item("260", "100", "0", "0", c.t4, c.methode);
    Cells();
    mNoRubrique = Variant(int32_t{260});
    mBase = Cur("99");
    CalcCotisationTranche(Currency());
    ASSERT_EQ(mNbLignes, 1);
    EXPECT_EQ(mLigBaseOuv[1], Cur(c.base));
  }
}

TEST_F(BracketTest, ProvidentBaseOfTheLinesOfAMethod) {
  // The catalogue's PREV is the percentage of the amount; 5 and 100 are the bounds.
  struct {
    const char* prev;
    const char* cellule88;
  } cases[] = {{"4", "0"}, {"5", "5"}, {"100", "100"}, {"101", "0"}, {"12.5", "12.5"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.prev);
    InitVariablesGlobalesCalc();
    mRubriques = std::make_shared<RubriquesCol>();
    Item("400", "0", "0", "0", "0", "CSGTOT")->PREV = Cur(c.prev);
    Item("401", "0", "0", "0", "0", "")->PREV = Cur("100");  // not a CSGTOT item
    mNbLignes = 2;
    mLigRub[1] = int32_t{400};
    mLigMontOuv[1] = Cur("100");
    mLigRub[2] = int32_t{401};
    mLigMontOuv[2] = Cur("100");
    PrevoyanceForMethode("CSGTOT");
    EXPECT_EQ(mCumul[88], Cur(c.cellule88));
    EXPECT_EQ(mNbLignes, 2);  // no line is written
  }
}

}  // namespace
}  // namespace remuvax
