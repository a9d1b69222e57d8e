/*
 * Tests ParametresCol::LoadParametres, which reads every PARAMETRES row into a collection keyed by
 * the unit code UC and searched with ParametreGet. A repeated code keeps its first row, NULL
 * columns take defaults, and integer columns are rounded half to even and must fit in 16 bits. A
 * reload replaces the content, while a failed query returns false, keeps the old content and logs
 * an error.
 */
#include "reference/parametres.h"

#include <string>
#include <vector>

#include "gtest/gtest.h"

#include "fixtures/fixture.h"
#include "runtime/log.h"
#include "testing/db_support.h"

namespace remuvax {
namespace {

using fixtures::Fixture;
using testing::DbKind;
using testing::DbTest;

class ParametresTest : public DbTest {
 protected:
  ParametresCol col_;
};

TEST_P(ParametresTest, LoadsEveryRowWithTheDefaultsOfNullColumns) {
  Fixture f;
  f.Add("PARAMETRES", {{"UC", "3"},
                       {"M12", 1},
                       {"AM1", 2},
                       {"M14", 3},
                       {"TRANS", "O"},
                       {"COEFIR", "1,5"},
                       {"NOMEN", "M57"}});
  f.Add("PARAMETRES", {{"UC", nullptr},
                       {"M12", nullptr},
                       {"AM1", nullptr},
                       {"M14", nullptr},
                       {"TRANS", nullptr},
                       {"COEFIR", nullptr},
                       {"NOMEN", nullptr}});
  f.Add("PARAMETRES", {{"UC", "3"}, {"M14", 9}, {"NOMEN", "M4"}});  // same unit code: dropped
  // This code is found later through "AB", so keys ignore case, and the quote in NOMEN comes back
  // intact.
  f.Add("PARAMETRES", {{"UC", "ab"}, {"NOMEN", "M'14"}});
  LoadFixture(f);
  // At trace level 2 the routine logs its SELECT text under its own name.
  SetNiveauTrace(2);
  ASSERT_TRUE(col_.LoadParametres(db())) << ReadLog();
  EXPECT_NE(ReadLog().find("LoadParametres :->SELECT  UC,M12,AM1,M14,TRANS,COEFIR, NOMEN  FROM "
                           "PARAMETRES"),
            std::string::npos);
  EXPECT_EQ(col_.Count(), 3);

  auto p3 = col_.ParametreGet("3");
  ASSERT_NE(p3, nullptr);
  EXPECT_EQ(p3->UC, "3");
  EXPECT_EQ(p3->M12, 1);
  EXPECT_EQ(p3->AM1, 2);
  EXPECT_EQ(p3->M14, 3);
  EXPECT_EQ(p3->TRANS, "O");
  EXPECT_EQ(p3->COEFIR, "1,5");
  EXPECT_EQ(p3->NOMEN, "M57");
  EXPECT_EQ(p3->nInd, 1);
  EXPECT_EQ(p3->ETX, "");

  auto p1 = col_.ParametreGet("1");  // a NULL unit code is stored as "1"
  ASSERT_NE(p1, nullptr);
  EXPECT_EQ(p1->UC, "1");
  // NULL columns read as 0, "N", "0" and "M14".
  EXPECT_EQ(p1->M12, 0);
  EXPECT_EQ(p1->TRANS, "N");
  EXPECT_EQ(p1->COEFIR, "0");
  EXPECT_EQ(p1->NOMEN, "M14");
  EXPECT_EQ(p1->nInd, 1);

  auto pab = col_.ParametreGet("AB");
  ASSERT_NE(pab, nullptr);
  EXPECT_EQ(pab->NOMEN, "M'14");
  EXPECT_EQ(col_.ParametreGet("2"), nullptr);

  std::vector<std::string> order;
  // Iteration follows load order, and the duplicate "3" row never appears.
  for (const auto& p : col_) order.push_back(p->UC);
  EXPECT_EQ(order, (std::vector<std::string>{"3", "1", "ab"}));
}

TEST_P(ParametresTest, IntegersRoundHalfToEvenAndBadValuesStayZero) {
  // A table of an older layout, whose integer columns accept decimals and text.
  Exec(
      "CREATE TABLE PARAMETRES (UC VARCHAR(10), M12 NUMERIC, AM1 NUMERIC, M14 VARCHAR(10), "
      "TRANS VARCHAR(1), COEFIR VARCHAR(10), NOMEN VARCHAR(10))");
  // These rows show the conversion. By half-to-even rounding, 2.5 gives 2, 3.5 gives 4 and -2.5
  // gives -2. 40000 does not fit in 16 bits and 'x' is not a number, so both stay 0, while the
  // text 7 reads as 7.
  Exec("INSERT INTO PARAMETRES (UC, M12, AM1, M14) VALUES ('1', 2.5, 3.5, 'x')");
  Exec("INSERT INTO PARAMETRES (UC, M12, AM1, M14) VALUES ('2', 40000, -2.5, 7)");
  ASSERT_TRUE(col_.LoadParametres(db()));
  auto p1 = col_.ParametreGet("1");
  auto p2 = col_.ParametreGet("2");
  ASSERT_TRUE(p1 && p2);
  EXPECT_EQ(p1->M12, 2);
  EXPECT_EQ(p1->AM1, 4);
  EXPECT_EQ(p1->M14, 0);
  EXPECT_EQ(p2->M12, 0);  // beyond 16 bits
  EXPECT_EQ(p2->AM1, -2);
  EXPECT_EQ(p2->M14, 7);
}

TEST_P(ParametresTest, ReloadReplacesAndAFailedLoadKeepsTheCollection) {
  ParametresCol never_loaded;
  EXPECT_EQ(never_loaded.Count(), 0);
  EXPECT_EQ(never_loaded.ParametreGet("3"), nullptr);

  Fixture f;
  f.Add("PARAMETRES", {{"UC", "3"}});
  f.Add("PARAMETRES", {{"UC", "4"}});
  LoadFixture(f);
  ASSERT_TRUE(col_.LoadParametres(db()));
  Exec("DELETE FROM PARAMETRES WHERE UC = '3'");
  // The reload drops unit 3, so loading replaces the collection rather than adding to it.
  ASSERT_TRUE(col_.LoadParametres(db()));
  EXPECT_EQ(col_.Count(), 1);
  EXPECT_EQ(col_.ParametreGet("3"), nullptr);

  Exec("DROP TABLE PARAMETRES");
  // The failed query returns false and keeps the unit loaded before, logging under ++ERREUR++
  // PARAMETRES.
  EXPECT_FALSE(col_.LoadParametres(db()));
  EXPECT_EQ(col_.Count(), 1);
  EXPECT_NE(ReadLog().find("++ERREUR++ PARAMETRES LoadParametres : "), std::string::npos);
}

// This suite runs on SQLite only.
INSTANTIATE_TEST_SUITE_P(Sqlite, ParametresTest, ::testing::Values(DbKind::kSqlite),
                         testing::DbKindName);

}  // namespace
}  // namespace remuvax
