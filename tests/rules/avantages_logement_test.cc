// The housing benefit in kind: the band of the base, the value of the rooms and the reductions.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>

#include "kernel/ligne_fixture.h"
#include "reference/rubriques_col.h"
#include "runtime/log.h"
#include "testing/test_env.h"

namespace remuvax {
namespace {

class LogementTest : public LigneTest {
 protected:
  // Item `cle` with its values as the calculation reads them.
  void Rub(const char* cle, const char* tpat, const char* t3, const char* t4, int16_t rublie = 0) {
    auto rub = mRubriques->RubriqueGet(cle);
    if (!rub) {
      rub = std::make_shared<Rubrique>();
      rub->CLERUB = cle;
      mRubriques->AjouteRubrique(rub);
    }
    rub->libelle = cle;
    rub->TPAT = Cur(tpat) * Cur(100);
    rub->T3 = Cur(t3) * Cur(100);
    rub->T4 = Cur(t4) * Cur(100);
    rub->RUBLIE = rublie;
  }
};

TEST_F(LogementTest, BandRoomsAndReductions) {
  struct Case {
    const char* nom;
    const char* t3Logement;  // the housing item's T3
    const char* t4Logement;  // 1: the base is cell 11
    const char* pieces;
    const char* base;
    const char* montant;
    const char* baseLigne;
  };
  const Case cases[] = {
      // Base 1,500 less cell 32 (100) = 1,400: above the first band (1,000), within the second.
      {"three rooms of the second band", "0", "0", "3", "1500", "150", "1500"},
      {"one room: the one-room value", "0", "0", "1", "1500", "60", "1500"},
      // 3.30 rooms: 3 rooms less 30 %.
      {"decimals of the room count", "0", "0", "3.30", "1500", "105", "1500"},
      {"the housing item's T3 of 25 replaces the decimals", "25", "0", "3.30", "1500", "112.50",
       "1500"},
      {"T3 of 10 is no reduction", "10", "0", "3", "1500", "150", "1500"},
      {"T3 of 60 is no reduction", "60", "0", "3", "1500", "150", "1500"},
      // Base 900 - 100: the first band (its own TPAT of 1,000 is not passed).
      {"first band", "0", "0", "2", "900", "40", "900"},
      // Cell 11 (5,000) - 100: the band item 8804 is missing and passed over; 8805 covers it.
      {"base from cell 11 past a missing band", "0", "1", "2", "1500", "90", "5000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.nom);
    SetUp();
    mCumul[32] = Cur(100);
    mCumul[11] = Cur(5000);
    Rub("8800", "0", c.t3Logement, c.t4Logement, 8801);
    Rub("8801", "1000", "25", "20");
    Rub("8802", "2000", "60", "50");
    Rub("8803", "3000", "70", "60");
    Rub("8805", "99999", "80", "45");
    Currency base = Cur(c.base);
    EXPECT_EQ(AvantagesLogement(8800, Cur(c.pieces), base), 0);
    EXPECT_EQ(mMontant, Cur(c.montant));
    EXPECT_EQ(mBase, Cur(c.baseLigne));
    EXPECT_EQ(base, Cur(c.baseLigne));
    EXPECT_EQ(mRubRUBLIE, 0);
  }
}

// Missing band items read as empty ones and are passed over: the walk goes on up to the hundredth
// band item after the housing item (8801 to 8900), where a band covering 1,500 gives two rooms at
// 45.00 = 90.00; the same band one item further is out of reach, so no value.
TEST_F(LogementTest, TheBandWalkPassesOverMissingItemsUpToTheHundredthBand) {
  const std::string dir = testing::MakeTempDir("logement");
  for (const auto& [couvrante, montant] : {std::pair{"8900", "90"}, std::pair{"8901", "0"}}) {
    SCOPED_TRACE(couvrante);
    SetUp();
    InitLog(dir + "/logement.log");
    Rub("8800", "0", "0", "0", 8801);
    Rub("8801", "1000", "25", "20");
    Rub(couvrante, "99999", "80", "45");
    Currency base = Cur(1500);
    AvantagesLogement(8800, Cur(2), base);
    EXPECT_EQ(mMontant, Cur(montant));
  }
}

TEST_F(LogementTest, NoRoomsNoChainAndAnUnclosedChain) {
  const std::string dir = testing::MakeTempDir("logement");
  InitLog(dir + "/logement.log");
  Rub("8800", "0", "0", "0", 8801);
  Rub("8801", "1000", "25", "20");
  Currency base = Cur(1500);
  mMontant = Cur(7);
  // No rooms: the line is left as it was.
  AvantagesLogement(8800, Currency(), base);
  EXPECT_EQ(mMontant, Cur(7));
  // No band covers 1,500: no value, and the log says so, where the catalogue alone would loop.
  AvantagesLogement(8800, Cur(2), base);
  EXPECT_EQ(mMontant, Currency());
  EXPECT_EQ(mRubRUBLIE, 0);
  EXPECT_NE(testing::ReadFile(dir + "/logement.log")
                .find("++ERREUR++ AvantagesLogement : aucune tranche"),
            std::string::npos);
}

}  // namespace
}  // namespace remuvax
