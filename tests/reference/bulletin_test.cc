/*
 * Checks the payslip record: the defaults of a new payslip and line, the copy of cumulative cells,
 * and the ranking of lines within their pay item.
 */
#include "reference/bulletin.h"

#include <string>
#include <vector>

#include "gtest/gtest.h"

namespace remuvax {
namespace {

TEST(BulletinTest, NewRecordsHaveTheirDefaults) {
  clsBulletin b;
  EXPECT_EQ(b.mMATR, "0");
  EXPECT_TRUE(b.mTestAgent);
  EXPECT_TRUE(b.collLignes.empty());
  clsLigneBulletin l;
  EXPECT_EQ(l.mAA, 1900);
  EXPECT_EQ(l.mMM, 1);
  EXPECT_EQ(l.mDtPerDebut, 0);
}

TEST(BulletinTest, CopyOfCumulativeCellsIgnoresCellZeroAndOutOfRange) {
  clsBulletin::CellulesT4 t4{};
  for (int i = 0; i <= 250; ++i) t4[i] = Currency::FromInt(i + 1000);
  clsBulletin b;
  b.SetT4(t4);
  // Cell 0 of the source array holds 1000, yet reads as empty: only cells 1 to 250 are kept.
  EXPECT_EQ(b.GetElementT4(0), Currency());
  EXPECT_EQ(b.GetElementT4(251), Currency());
  EXPECT_EQ(b.GetElementT4(1), Currency::FromInt(1001));
  EXPECT_EQ(b.GetElementT4(250), Currency::FromInt(1250));
}

TEST(BulletinTest, LinesAreRankedWithinTheirPayItemWhateverTheirPlace) {
  const std::vector<std::pair<std::vector<std::string>, std::vector<int>>> cases = {
      {{}, {}},
      {{"A", "A", "B", "A"}, {1, 2, 1, 3}},
      {{"A", "B", "A", "B"}, {1, 1, 2, 2}},
      {{"a", "A"}, {1, 1}},
  };
  for (const auto& [keys, ranks] : cases) {
    clsBulletin b;
    for (const auto& k : keys) {
      auto l = b.AjouteLigne();
      l->mNRUBRIQUE = k;
      // Every line starts at rank 9, so the check proves that MajNUMORDRE overwrites it. Keys
      // compare with case, as "a" and "A" each rank 1.
      l->mNORDRE = 9;
    }
    b.MajNUMORDRE();
    for (size_t i = 0; i < keys.size(); ++i) EXPECT_EQ(b.collLignes[i]->mNORDRE, ranks[i]) << i;
  }
}

}  // namespace
}  // namespace remuvax
