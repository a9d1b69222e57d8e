/*
 * Checks how clsHsVarColl::getHsVar picks an entry from its mCollIHsVar list by key and grouping
 * flag. The entries are pushed into the list directly rather than loaded.
 */
#include "reference/hs_var.h"

#include <memory>

#include "gtest/gtest.h"

#include "runtime/vb_error.h"

namespace remuvax {
namespace {

// Builds one list entry, with the key in Rubrique and the flag in regroupe.
std::shared_ptr<clsHsVar> Entry(Variant key, bool regroupe) {
  auto hs = std::make_shared<clsHsVar>();
  hs->Rubrique = std::move(key);
  hs->regroupe = regroupe;
  return hs;
}

TEST(HsVarCollTest, FirstEntryOfTheSameKeyAndFlag) {
  clsHsVarColl coll;
  EXPECT_EQ(coll.getHsVar("2201", true), nullptr);
  auto grouped = Entry("2201", true);
  auto alone = Entry("2201", false);
  // This entry has the same key and flag as grouped but is pushed later, so getting grouped back
  // shows that the earliest match wins.
  auto second = Entry("2201", true);
  auto numeric = Entry(int32_t{2251}, false);
  auto lower = Entry("115a", false);
  for (const auto& e : {grouped, alone, second, numeric, lower}) coll.mCollIHsVar.push_back(e);

  EXPECT_EQ(coll.getHsVar("2201", true), grouped);
  EXPECT_EQ(coll.getHsVar("2201", false), alone);
  EXPECT_EQ(coll.getHsVar("02201", true), nullptr);        // leading zero counts
  EXPECT_EQ(coll.getHsVar(int32_t{2201}, true), nullptr);  // a text never equals a number
  // The stored int32_t 2251 matches the double 2251.0 by value, while the text "2251" matches
  // nothing.
  EXPECT_EQ(coll.getHsVar(2251.0, false), numeric);        // numbers by value
  EXPECT_EQ(coll.getHsVar("2251", false), nullptr);
  EXPECT_EQ(coll.getHsVar("115A", false), nullptr);  // letter case counts
  EXPECT_EQ(coll.getHsVar("115a", false), lower);
  EXPECT_EQ(coll.getHsVar(Variant::Null(), false), nullptr);
}

TEST(HsVarCollTest, AnEmptySlotIsAnError) {
  clsHsVarColl coll;
  // A null slot makes the lookup throw VbError instead of being skipped.
  coll.mCollIHsVar.push_back(nullptr);
  EXPECT_THROW(coll.getHsVar("2201", false), VbError);
}

}  // namespace
}  // namespace remuvax
