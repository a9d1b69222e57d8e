/*
 * Tests KeyedCollection. Keys compare without regard to letter case, accented letters included, so
 * a second Add under "115a" returns false and keeps "first". An unkeyed Add still stores its
 * object, Get on a missing or empty key gives nullptr, and At counts from 1, giving nullptr at 0
 * and past the end.
 */
#include "reference/keyed_collection.h"

#include "gtest/gtest.h"

namespace remuvax {
namespace {

TEST(KeyedCollectionTest, FirstObjectUnderAKeyWinsAndKeysIgnoreCase) {
  KeyedCollection<std::string> col;
  EXPECT_TRUE(col.Add(std::make_shared<std::string>("first"), "115A"));
  EXPECT_FALSE(col.Add(std::make_shared<std::string>("second"), "115a"));
  EXPECT_TRUE(col.Add(std::make_shared<std::string>("unkeyed")));
  EXPECT_TRUE(col.Add(std::make_shared<std::string>("accented"), "Prime été"));
  ASSERT_EQ(col.Count(), 3u);
  EXPECT_EQ(*col.Get("115a"), "first");
  EXPECT_EQ(*col.Get("PRIME ÉTÉ"), "accented");
  EXPECT_EQ(col.Get("missing"), nullptr);
  EXPECT_EQ(col.Get(""), nullptr);
  EXPECT_EQ(*col.At(2), "unkeyed");
  EXPECT_EQ(col.At(0), nullptr);
  EXPECT_EQ(col.At(4), nullptr);
}

}  // namespace
}  // namespace remuvax
