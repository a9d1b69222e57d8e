// Queries over the computed lines: pattern lists with alternatives, wildcards, exclusions and
// trimmed keys; the copies they return; the sums; the method query; the "149" entered variables.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "driver/calc.h"
#include "reference/bulletin.h"
#include "reference/rubriques_col.h"
#include "runtime/log.h"
#include "testing/test_env.h"

namespace remuvax {
namespace {

using testing::Cur;

class LineQueryTest : public ::testing::Test, public Calc {
 protected:
  void SetUp() override {
    InitVariablesGlobalesCalc();
    mRubriques = std::make_shared<RubriquesCol>();
  }

  void Item(const std::string& cle, const std::string& methode, Currency prev = Currency()) {
    auto rub = std::make_shared<Rubrique>();
    rub->CLERUB = cle;
    rub->METHODE = methode;
    rub->PREV = prev;
    mRubriques->AjouteRubrique(rub);
  }

  // A computed line, set straight into the table.
  void Line(const Variant& cle, Currency base, Currency ouvrier, Currency patron = Currency(),
            Currency taux = Currency()) {
    const int16_t n = ++mNbLignes;
    mLigRub[n] = cle;
    mLigBaseOuv[n] = base;
    mLigMontOuv[n] = ouvrier;
    mLigMontPat[n] = patron;
    mLigTauxOuv[n] = taux;
  }

  std::vector<std::string> Keys(const std::string& inclusions, const std::string& exclusions) {
    std::vector<std::string> cles;
    for (const auto& l : getLignesCalcByRubrique(inclusions, exclusions)) {
      cles.push_back(l->mNRUBRIQUE);
    }
    return cles;
  }
};

TEST_F(LineQueryTest, PatternsExclusionsAndTrimmedKeys) {
  Line(int32_t{1040}, Cur("100"), Cur("1"));
  Line(int32_t{1041}, Cur("100"), Cur("2"));
  Line(int32_t{1162}, Cur("100"), Cur("4"));
  Line("1163", Cur("100"), Cur("8"));
  Line("115A", Cur("100"), Cur("16"));
  Line(" 200 ", Cur("100"), Cur("32"));
  using Cles = std::vector<std::string>;
  struct {
    const char* inclusions;
    const char* exclusions;
    Cles expected;
  } cases[] = {
      {"104*|116*", "1041&1162", {"1040", "1163"}},
      {" 104* |  116* ", " 1041 & 1162 ", {"1040", "1163"}},  // both lists trimmed
      {"104*|116*", "", {"1040", "1041", "1162", "1163"}},    // an empty exclusion excludes nothing
      {"104*|116*", "1041&", {"1040", "1162", "1163"}},       // an empty piece excludes no line
      {"", "", {}},                                           // an empty inclusion selects nothing
      {"115?", "", {"115A"}},
      {"115*", "", {"115A"}},
      {"115#", "", {}},  // "#" is a digit
      {"11[56]*", "1163", {"1162", "115A"}},
      {"200", "", {" 200 "}},  // the line's key is trimmed for the match; the copy keeps it
      {"200", "200", {}},
      {"1040|1040", "", {"1040"}},  // a line is taken once
      {"*", "1040&1041&1162&1163&115A&200", {}},
      {"115a", "", {}},  // case-sensitive
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.inclusions) + " / " + c.exclusions);
    EXPECT_EQ(Keys(c.inclusions, c.exclusions), c.expected);
  }
}

TEST_F(LineQueryTest, CopiesCarryTheLineFields) {
  Line(1040.0, Cur("1500.5"), Cur("-12.34"), Cur("56.78"), Cur("0.75"));
  const int16_t n = mNbLignes;
  mLigLibelle[n] = "Cotisation";
  mLigBasePat[n] = Cur("1400");
  mLigTauxPat[n] = Cur("4.05");
  mLigDtDebut[n] = 46000;
  mLigDtFin[n] = 46030;
  mLigPosRub[n] = "C";
  mLigTypeMontant[n] = "R";
  mLigVersExceptDSN[n] = 1;
  mLigDivers[n] = 77;
  const auto lignes = getLignesCalcByRubrique("1040", "");
  ASSERT_EQ(lignes.size(), 1u);
  const clsLigneBulletin& l = *lignes[0];
  EXPECT_EQ(l.mNRUBRIQUE, "1040");  // a number is written without decimals
  EXPECT_EQ(l.mLIBELLE, "Cotisation");
  EXPECT_EQ(l.mBASEOUV, Cur("1500.5"));
  EXPECT_EQ(l.mTauxOuv, Cur("0.75"));
  EXPECT_EQ(l.mMONTOUV, Cur("-12.34"));
  EXPECT_EQ(l.mBASEPAT, Cur("1400"));
  EXPECT_EQ(l.mTauxPat, Cur("4.05"));
  EXPECT_EQ(l.mMONTPAT, Cur("56.78"));
  EXPECT_EQ(l.mDtPerDebut, 46000);
  EXPECT_EQ(l.mDtPerFin, 46030);
  EXPECT_EQ(l.mPosRub, "C");
  EXPECT_EQ(l.mTypeMontant, "R");
  EXPECT_TRUE(l.mVersExceptDSN);
  EXPECT_EQ(l.mIdVariable, 77);
  // A copy is a new record: changing it leaves the table alone.
  lignes[0]->mMONTOUV = Cur("1");
  EXPECT_EQ(mLigMontOuv[n], Cur("-12.34"));
}

TEST_F(LineQueryTest, SumsAndTheLastBase) {
  Line(int32_t{1040}, Cur("100"), Cur("10"), Cur("20"), Cur("0.5"));
  Line(int32_t{1041}, Cur("200"), Cur("11"), Cur("21"), Cur("0.25"));
  Line(int32_t{1162}, Cur("300"), Cur("12"), Cur("22"), Cur("1"));
  EXPECT_EQ(getSommeLigneCalcByRubrique("104*|116*", "1041"), Cur("22"));
  EXPECT_EQ(getMtOuvLigneCalcByRubrique("104*"), Cur("21"));
  EXPECT_EQ(getMtPatLigneCalcByRubrique("104*"), Cur("41"));
  EXPECT_EQ(getTauxOuvLigneCalcByRubrique("104*"), Cur("0.75"));
  // The base is the last selected line's, not a sum.
  EXPECT_EQ(getBaseOuvLigneCalcByRubrique("104*"), Cur("200"));
  EXPECT_EQ(getBaseOuvLigneCalcByRubrique("999"), Currency());
  EXPECT_EQ(getMtOuvLigneCalcByRubrique(""), Currency());
}

TEST_F(LineQueryTest, AnOverflowingSumIsLoggedAndReturnsWhatItHad) {
  InitLog(testing::MakeTempDir("requetes") + "/test.log");
  Line(int32_t{1040}, Cur("0"), Currency::Max());
  Line(int32_t{1041}, Cur("0"), Cur("1"));
  EXPECT_EQ(getMtOuvLigneCalcByRubrique("104*"), Currency::Max());
  EXPECT_NE(testing::ReadFile(NomFichierLog()).find("getMtOuvLigneCalcByRubrique: "),
            std::string::npos);
}

TEST_F(LineQueryTest, MethodQueryReadsTheItemsMethodText) {
  Item("400", "csgtot");  // method texts are compared upper-cased
  Item("401", "BASE=SB CSGTOT");
  Item("402", "");
  Line(int32_t{400}, Cur("1000"), Cur("-24"));
  Line(int32_t{402}, Cur("1000"), Cur("-5"));
  Line(int32_t{401}, Cur("1000"), Cur("-68"));
  Line(int32_t{999}, Cur("1000"), Cur("-1"));  // not in the catalogue: no method
  const auto lignes = getLignesCalcByMethode("CSGTOT");
  ASSERT_EQ(lignes.size(), 2u);
  EXPECT_EQ(lignes[0]->mNRUBRIQUE, "400");
  EXPECT_EQ(lignes[1]->mNRUBRIQUE, "401");
  EXPECT_EQ(getMtOuvLigneCalcByMethode("CSGTOT"), Cur("-92"));
  EXPECT_EQ(getMtOuvLigneCalcByMethode("RDS"), Currency());
}

TEST_F(LineQueryTest, EnteredVariablesOfThe149Family) {
  Item("1495", "", Cur("250"));
  EXPECT_FALSE(ExisteVariable149());
  EXPECT_EQ(getMontantVariables149(), Currency());
  mVar[3].rub = int32_t{1149};  // 149 is a prefix, not a part of the key
  EXPECT_FALSE(ExisteVariable149());
  mVar[7].rub = "1495";
  mVar[9].rub = int32_t{1490};
  EXPECT_TRUE(ExisteVariable149());
  EXPECT_EQ(getMontantVariables149(), Cur("2.5"));  // PREV / 100 of the first one
  mVar[7].rub = int32_t{1498};                      // not in the catalogue
  mVar[9].rub = int32_t{1495};
  EXPECT_TRUE(ExisteVariable149());
  EXPECT_EQ(getMontantVariables149(), Currency());
}

}  // namespace
}  // namespace remuvax
