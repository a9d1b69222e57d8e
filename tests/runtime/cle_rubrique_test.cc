#include "runtime/cle_rubrique.h"

#include "gtest/gtest.h"

#include "testing/test_env.h"

namespace remuvax {
namespace {

using testing::Cur;

// A free slot is a key without item, or the text "0" the loader leaves in unused slots, which
// compares with 0 as a number; any other text, blank included, holds an item.
TEST(CleRubriqueTest, NoItemKeys) {
  struct {
    Variant cle;
    bool sans;
    bool libre;
  } cases[] = {
      {Variant(), true, true},
      {Variant::Null(), true, true},
      {Variant(int16_t{0}), true, true},
      {Variant(int32_t{0}), true, true},
      {Variant(0.0), true, true},
      {Variant(Currency()), true, true},
      {Variant(""), true, true},
      {Variant("0"), false, true},
      {Variant(" "), false, false},
      {Variant("115A"), false, false},
      {Variant(int32_t{1210}), false, false},
      {Variant("0.0"), false, true},
      {Variant("1210"), false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(TexteCle(c.cle));
    EXPECT_EQ(EstSansRubrique(c.cle), c.sans);
    EXPECT_EQ(EmplacementLibre(c.cle), c.libre);
  }
}

TEST(CleRubriqueTest, TextOfAKey) {
  EXPECT_EQ(TexteCle(Variant(int16_t{1210})), "1210");
  EXPECT_EQ(TexteCle(Variant(1210.0)), "1210");
  EXPECT_EQ(TexteCle(Variant(Cur("1210"))), "1210");
  EXPECT_EQ(TexteCle(Variant(12.5)), "12.5");  // point decimal, never the regional comma
  EXPECT_EQ(TexteCle(Variant("115A")), "115A");
  EXPECT_EQ(TexteCle(Variant()), "");
  EXPECT_EQ(TexteCle(Variant::Null()), "");
}

TEST(CleRubriqueTest, KeysCompareAsNumbersAndTextNeverMismatches) {
  struct {
    Variant a;
    Variant b;
    bool egales;
  } cases[] = {
      {Variant("1210"), Variant(int32_t{1210}), true},
      {Variant(int16_t{1210}), Variant(1210.0), true},
      {Variant("0100"), Variant(int32_t{100}), true},  // as numbers
      {Variant("0100"), Variant("100"), true},
      {Variant("115A"), Variant(int32_t{115}), false},  // a text key never equals a number
      {Variant("115A"), Variant("115A"), true},
      {Variant("115A"), Variant("115a"), false},  // texts: case-sensitive
      {Variant("ICCSG"), Variant("ICCSR"), false},
      {Variant(), Variant(""), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(TexteCle(c.a) + " / " + TexteCle(c.b));
    EXPECT_EQ(ClesEgales(c.a, c.b), c.egales);
    EXPECT_EQ(ClesEgales(c.b, c.a), c.egales);
  }
  EXPECT_TRUE(CleEgale(Variant("1210"), 1210));
  EXPECT_TRUE(CleEgale(Variant(" 99 "), 99));
  EXPECT_FALSE(CleEgale(Variant("115A"), 115));
  EXPECT_FALSE(CleEgale(Variant(), 0));  // the empty key is no item, not item 0
  EXPECT_FALSE(NombreCle(Variant("1109R")).has_value());
  EXPECT_EQ(NombreCle(Variant(int32_t{11092})), 11092);
  // Text comparison where a rule asks for it.
  EXPECT_FALSE(ClesEgalesTexte(Variant("0100"), Variant(int32_t{100})));
  EXPECT_TRUE(ClesEgalesTexte(Variant("100"), Variant(int32_t{100})));
}

TEST(CleRubriqueTest, PrefixesAreText) {
  EXPECT_TRUE(CleCommencePar(Variant(int32_t{1495}), "149"));
  EXPECT_TRUE(CleCommencePar(Variant("149"), "149"));
  EXPECT_FALSE(CleCommencePar(Variant("14"), "149"));
  EXPECT_TRUE(CleCommencePar(Variant("HC12"), "HC"));
  EXPECT_EQ(NombreDebutCle(Variant(int32_t{1650}), 3), 165);
  EXPECT_EQ(NombreDebutCle(Variant("165"), 3), 165);
  EXPECT_EQ(NombreDebutCle(Variant("115A"), 4), 115);
  EXPECT_EQ(NombreDebutCle(Variant("ICCSG"), 3), 0);
  EXPECT_EQ(NombreDebutCle(Variant(), 3), 0);
}

}  // namespace
}  // namespace remuvax
