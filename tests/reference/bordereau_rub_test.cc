/*
 * Checks how the statements of an enterprise are turned into a list searched by pay item. The
 * Statements fixture builds funds, statements of enterprise 3 and of the common enterprise 0,
 * their columns of items and their links to CSG and URSSAF ids. LoadBordereauRub flattens these
 * into one entry per item and link. BordereauRubGet picks an entry by item key, URSSAF id and CSG
 * id. A failed query must empty the list and log both the routine and the database's text.
 */
#include "reference/bordereau_rub.h"

#include <string>
#include <vector>

#include "gtest/gtest.h"

#include "fixtures/fixture.h"
#include "runtime/text.h"
#include "testing/db_support.h"

namespace remuvax {
namespace {

using fixtures::FieldValue;
using fixtures::Fixture;
using testing::DbTest;

class BordereauRubTest : public DbTest {
 protected:
  static void Statement(Fixture& f, int id, int ent, FieldValue title, FieldValue fund, int etat,
                        std::vector<std::vector<const char*>> columns) {
    f.Add(
        "QIRGPBORDEREAU",
        {{"ID", id}, {"IDENTREPRISE", ent}, {"TITRE1", title}, {"CODEFOUR", fund}, {"ETAT", etat}});
    // Column ids are the statement id times 10 plus the column's place, so statement 10's columns
    // are 100 and 101. These cannot meet statement 11's 110 while a statement has fewer than ten
    // columns.
    int col = id * 10;
    for (const auto& items : columns) {
      f.Add("QIRGPBORDCOL", {{"ID", col}, {"IDBORDEREAU", id}});
      for (const char* item : items) f.Add("QIRGPBORDRUB", {{"IDCOL", col}, {"CLERUB", item}});
      ++col;
    }
  }
  static void Link(Fixture& f, int id, const char* transversal, FieldValue csg, FieldValue urssaf) {
    f.Add(
        "QIRGPBORDDUCS",
        {{"IDBORDEREAU", id}, {"TRANSVERSAL", transversal}, {"IDCSG", csg}, {"IDURSSAF", urssaf}});
  }
  static Fixture Statements() {
    Fixture f;
    f.Add("QIRGPRFOUR", {{"IDFOUR", "U1"}, {"TYP_PERIODE", "M"}});
    f.Add("QIRGPRFOUR", {{"IDFOUR", "O'K"}, {"TYP_PERIODE", nullptr}});
    f.Add("QIRGPRFOUR", {{"IDFOUR", "R"}, {"TYP_PERIODE", "T"}});
    // The fund code is padded with spaces, yet the expected entries carry U1's period M. Item 1210
    // sits in both columns but still yields one entry per link.
    Statement(f, 10, 3, "URSSAF", " U1 ", 0, {{"1210", "115A"}, {"1210"}});
    Link(f, 10, "0", "C1", "");
    Link(f, 10, "0", nullptr, "U9");
    // A link with neither id adds no entry, and neither does the transversal link below: only the
    // C1 and U9 links show up.
    Link(f, 10, "0", nullptr, nullptr);
    Link(f, 10, "1", "T1", "T2");
    Statement(f, 11, 3, "RETRAITE", "R", 1, {{"2000"}});
    Statement(f, 20, 0, "URSSAF", "U1", 0, {{"1210"}});   // shadowed
    Statement(f, 21, 0, "RETRAITE", "R", 0, {{"2000"}});  // its namesake is not in use
    Statement(f, 22, 0, "IRCANTEC", "O'K", 0, {{"1210"}});
    Link(f, 22, "0", "", "");
    Statement(f, 23, 0, "DIVERS", nullptr, 0, {{"3000"}});
    Statement(f, 24, 0, "ABANDON", "U1", 1, {{"3000"}});
    return f;
  }
  // Flattens each entry to enterprise/statement/title/item/CSG/URSSAF/period so that a whole load
  // compares as one list.
  std::vector<std::string> Items() const {
    std::vector<std::string> out;
    for (const auto& b : col_) {
      out.push_back(std::to_string(b->IDENTREPRISE) + "/" + std::to_string(b->IDBORDEREAU) + "/" +
                    b->TITRE + "/" + b->CLERUB + "/" + b->IdCsg + "/" + b->IdUrssaf + "/" +
                    b->TypePeriode);
    }
    return out;
  }
  BordereauRubCol col_;
};

TEST_P(BordereauRubTest, EnterpriseStatementsThenUnshadowedCommonOnes) {
  LoadFixture(Statements());
  ASSERT_TRUE(col_.LoadBordereauRub(db(), 3)) << ReadLog();
  // Statements 11 and 24 (state 1) are left out. Fund O'K, whose period type is null, gives the
  // text NULL, while statement 23 has no fund and gets an empty period.
  EXPECT_EQ(Items(),
            (std::vector<std::string>{"3/10/URSSAF/115A/C1//M", "3/10/URSSAF/115A//U9/M",
                                      "3/10/URSSAF/1210/C1//M", "3/10/URSSAF/1210//U9/M",
                                      "0/21/RETRAITE/2000///T", "0/22/IRCANTEC/1210///NULL",
                                      "0/23/DIVERS/3000///"}));

  struct Case {
    const char* rub;
    const char* urssaf;
    const char* csg;
    int statement;  // 0: none
    const char* csg_found;
  } cases[] = {
      {"1210", "X", "C1", 10, "C1"},  // CSG id matches, URSSAF differs
      {"1210", "U9", "zz", 10, ""},
      {"1210", "no", "no", 22, ""},  // a statement without links applies to everyone
      {"115A", "no", "no", 0, ""},
      {"115a", "U9", "C1", 0, ""},  // exact text
      {"2000", "", "", 21, ""},
      {"9999", "", "", 0, ""},
  };
  for (const Case& c : cases) {
    // An entry is found when its CSG or its URSSAF id equals the one asked. Otherwise the search
    // goes on to other statements, as the third case falls to statement 22, whose link is empty.
    auto b = col_.BordereauRubGet(c.rub, c.urssaf, c.csg);
    SCOPED_TRACE(c.rub);
    if (c.statement == 0) {
      EXPECT_EQ(b, nullptr);
      continue;
    }
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->IDBORDEREAU, c.statement);
    EXPECT_EQ(b->IdCsg, c.csg_found);
  }

  // Enterprise 0 itself: every titled common statement shadows itself.
  ASSERT_TRUE(col_.LoadBordereauRub(db(), 0));
  // The reload keeps none of the seven earlier entries.
  EXPECT_EQ(col_.Count(), 0);
}

TEST_P(BordereauRubTest, FailedQueries) {
  LoadFixture(Statements());
  // Links or a fund's period type that cannot be read are not "none": the load fails whole.
  Exec("ALTER TABLE QIRGPBORDDUCS RENAME TO QIRGPBORDDUCS_X");
  EXPECT_FALSE(col_.LoadBordereauRub(db(), 3));
  EXPECT_EQ(col_.Count(), 0);
  // The database's answer names the table (in lower case on a server).
  EXPECT_NE(UpperCase(ReadLog()).find("LOADBORDEREAURUB : ["), std::string::npos) << ReadLog();
  EXPECT_NE(UpperCase(ReadLog()).find("QIRGPBORDDUCS"), std::string::npos) << ReadLog();
  Exec("ALTER TABLE QIRGPBORDDUCS_X RENAME TO QIRGPBORDDUCS");
  Exec("ALTER TABLE QIRGPRFOUR RENAME TO QIRGPRFOUR_X");
  EXPECT_FALSE(col_.LoadBordereauRub(db(), 3));
  EXPECT_EQ(col_.Count(), 0);
  Exec("ALTER TABLE QIRGPRFOUR_X RENAME TO QIRGPRFOUR");
  ASSERT_TRUE(col_.LoadBordereauRub(db(), 3));
  EXPECT_EQ(col_.Count(), 7);  // as in EnterpriseStatementsThenUnshadowedCommonOnes

  Exec("DROP TABLE QIRGPBORDCOL");
  // A failed load after a successful one also empties the list instead of keeping the seven
  // entries.
  EXPECT_FALSE(col_.LoadBordereauRub(db(), 3));
  EXPECT_EQ(col_.Count(), 0);
  const std::string log = ReadLog();
  // The failure is logged under the inner routine and again under the outer one.
  EXPECT_NE(log.find("LoadBordereauRubEntreprise : "), std::string::npos);
  EXPECT_NE(log.find("LoadBordereauRub : ["), std::string::npos) << log;
}

REMUVAX_DB_TEST_SUITE(BordereauRubTest);

}  // namespace
}  // namespace remuvax
