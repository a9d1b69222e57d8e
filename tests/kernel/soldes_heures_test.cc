// Hours balances: the information lines of the acquired, used and balance hours, the balance
// carried from the year to date, an entered balance and its "999" reset; the training rights.
#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "driver/calc.h"
#include "reference/rubriques_col.h"
#include "runtime/text.h"
#include "testing/test_env.h"

namespace remuvax {
namespace {

using testing::Cur;

// One written line reduced to its integer key and worker base; the operators let EXPECT_EQ compare
// line lists and print them on failure.
struct Ligne {
  int cle;
  Currency base;
  friend bool operator==(const Ligne&, const Ligne&) = default;
  friend std::ostream& operator<<(std::ostream& os, const Ligne& l) {
    return os << l.cle << ":" << l.base.ToString();
  }
};

class HoursBalanceTest : public ::testing::Test, public Calc {
 protected:
  void SetUp() override {
    InitVariablesGlobalesCalc();
    mRubriques = std::make_shared<RubriquesCol>();
    for (const char* cle : {"1914", "1963", "1964", "1965", "1966", "1916", "1917", "1967"}) {
      auto rub = std::make_shared<Rubrique>();
      rub->CLERUB = cle;
      rub->libelle = std::string("Compteur ") + cle;
      rub->TTYPE = "I";
      mRubriques->AjouteRubrique(rub);
    }
  }

  // Rows run from 1 to mNbLignes, so an empty table gives an empty list.
  std::vector<Ligne> Lines() const {
    std::vector<Ligne> lignes;
    for (int16_t n = 1; n <= mNbLignes; ++n) {
      lignes.push_back({mLigRub[n].ToInteger(), mLigBaseOuv[n]});
    }
    return lignes;
  }
};

TEST_F(HoursBalanceTest, RestHoursBalance) {
  using Lignes = std::vector<Ligne>;
  // clang-format off
  struct {
    const char* nom;
    Currency acquis, pris, saisi;
    Currency ytdAcquis, ytdPris, ytdSolde;
    Lignes lignes;
    Currency solde;
  } cases[] = {
      {"balance of the year to date only", {}, {}, {}, {}, {}, Cur("10"), {{1964, Cur("10")}},
       Cur("10")},
      {"this month's hours move the balance", Cur("5"), Cur("2"), {}, Cur("20"), Cur("8"),
       Cur("3"), {{1914, Cur("5")}, {1963, Cur("2")}, {1964, Cur("18")}}, Cur("18")},
      {"a balance of 0 writes no balance line", Cur("2"), Cur("7"), {}, {}, {}, Cur("5"),
       {{1914, Cur("2")}, {1963, Cur("7")}}, Currency()},
      {"an entered balance replaces the carried one", Cur("5"), {}, Cur("42"), Cur("20"), {},
       {}, {{1914, Cur("5")}, {1964, Cur("42")}}, Cur("42")},
      {"an entered 999 resets the balance", {}, {}, Cur("999"), Cur("20"), Cur("8"), Cur("3"),
       {}, Currency()},
      {"the reset keeps this month's hours", Cur("4"), Cur("1"), Cur("999"), Cur("20"), {}, {},
       {{1914, Cur("4")}, {1963, Cur("1")}, {1964, Cur("3")}}, Cur("3")},
      {"any balance whose text begins with 999 resets", {}, {}, Cur("9995.5"), Cur("20"), {},
       {}, {}, Currency()},
      {"99.9 is an entered balance", {}, {}, Cur("99.9"), Cur("20"), {}, {},
       {{1964, Cur("99.9")}}, Cur("99.9")},
  };
  // clang-format on

  for (const auto& c : cases) {
    SCOPED_TRACE(c.nom);
    // Each case starts from reset globals so no lines or cells leak from the previous one.
    InitVariablesGlobalesCalc();
    mCumulPlafA1 = c.acquis;
    mCumulPlafA2 = c.pris;
    mCumulPlafA3 = c.saisi;
    mTcc4[117] = c.ytdAcquis;
    mTcc4[118] = c.ytdPris;
    mTcc4[119] = c.ytdSolde;
    CotisPlafonneeA();
    EXPECT_EQ(Lines(), c.lignes);
    EXPECT_EQ(mCumul[117], c.acquis);
    EXPECT_EQ(mCumul[118], c.pris);
    EXPECT_EQ(mCumul[119], c.solde);
    // Only an entered balance whose text begins with 999 is cleared after use.
    if (CharLeft(Variant(c.saisi).ToText(), 3) == "999") {
      EXPECT_EQ(mCumulPlafA3, Currency());
    }
  }
}

TEST_F(HoursBalanceTest, ReducedTimeHoursUseTheirOwnItemsAndCells) {
  mCumulPlafB1 = Cur("7");
  mCumulPlafB2 = Cur("3.5");
  mTcc4[126] = Cur("14");
  mTcc4[128] = Cur("6");
  mTcc4[127] = Cur("1");
  mTcc4[117] = Cur("1000");  // the rest-hours cells play no part
  CotisPlafonneeB();
  EXPECT_EQ(Lines(),
            (std::vector<Ligne>{{1965, Cur("7")}, {1966, Cur("3.5")}, {1916, Cur("12.5")}}));
  EXPECT_EQ(mCumul[126], Cur("7"));
  EXPECT_EQ(mCumul[128], Cur("3.5"));
  EXPECT_EQ(mCumul[127], Cur("12.5"));
  EXPECT_EQ(mLigLibelle[3], "Compteur 1916");

  InitVariablesGlobalesCalc();
  // A 999 entry writes no line, gives a zero rights cell and clears itself, even with 14 carried
  // in cell 126.
  mCumulPlafB3 = Cur("999");
  mTcc4[126] = Cur("14");
  CotisPlafonneeB();
  EXPECT_EQ(mNbLignes, 0);
  EXPECT_EQ(mCumul[127], Currency());
  EXPECT_EQ(mCumulPlafB3, Currency());
}

TEST_F(HoursBalanceTest, TrainingRightsHaveNoBalanceLine) {
  mCumulEcart = Cur("4");
  mCumulEcart2 = Cur("1");
  mTcc4[120] = Cur("10");
  mTcc4[122] = Cur("3");
  mTcc4[121] = Cur("500");  // the rights are recomputed, not carried
  CalcEcartCumuls();
  EXPECT_EQ(Lines(), (std::vector<Ligne>{{1917, Cur("4")}, {1967, Cur("1")}}));
  EXPECT_EQ(mCumul[120], Cur("4"));
  EXPECT_EQ(mCumul[122], Cur("1"));
  EXPECT_EQ(mCumul[121], Cur("10"));

  InitVariablesGlobalesCalc();
  mTcc4[120] = Cur("10");
  mTcc4[122] = Cur("3");
  // With nothing this month no line is written, yet the rights are still 10 - 3 = 7.
  CalcEcartCumuls();
  EXPECT_EQ(mNbLignes, 0);
  EXPECT_EQ(mCumul[121], Cur("7"));
}

}  // namespace
}  // namespace remuvax
