// The checked table: every index outside 0..Last raises error 9, whatever its integer type.
#include "runtime/tab.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "runtime/vb_error.h"

namespace remuvax {
namespace {

TEST(TabTest, IndexOutsideTheBoundsRaisesSubscriptError) {
  // Last is 250, so valid indices run from 0 through 250 inclusive: 251 is the first bad index.
  // Any integer type may index.
  Tab<int, 250> t{};
  t[0] = 1;
  t[int16_t{250}] = 2;
  t[size_t{3}] = 3;
  EXPECT_EQ(t[0] + t[250] + t[3], 6);
  struct Case {
    long long index;
  };
  // Each index lies outside 0..250, below or above, and the cases include both int16 limits. The
  // write must throw before storing.
  for (const Case c : {Case{-1}, Case{251}, Case{32767}, Case{-32768}}) {
    SCOPED_TRACE(c.index);
    try {
      t[c.index] = 9;
      FAIL() << "no error";
    } catch (const VbError& e) {
      EXPECT_EQ(e.number(), kErrSubscript);
      EXPECT_EQ(e.description(), "L'indice n'appartient pas à la sélection");
    }
  }
  // Reads through a const reference are checked the same way.
  const Tab<int, 250>& lecture = t;
  EXPECT_THROW(static_cast<void>(lecture[size_t{251}]), VbError);
  using Petite = Tab<int, 4>;
  EXPECT_FALSE(Petite::Contains(-1));
  EXPECT_TRUE(Petite::Contains(4u));
  EXPECT_EQ(Petite::size(), 5);
}

}  // namespace
}  // namespace remuvax
