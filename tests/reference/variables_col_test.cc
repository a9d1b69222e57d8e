/*
 * Tests Variablescol::LoadVariables, which loads a situation's entered elements from
 * QIRGPVARIABLES valid in a pay period. It joins them to the item catalogue, where an enterprise's
 * own row shadows the common row of enterprise 0. Elements are named "@" + key + "_" + ID and come
 * out ordered by the catalogue's POSRUB and ORDRE, then by ID. Elements whose item is missing, or
 * whose amounts do not fit, are left out but logged at level 0 and listed by Anomalies. Every load
 * replaces the previous content and anomaly list, and a failed query leaves the collection empty.
 */
#include "reference/variables_col.h"

#include <string>
#include <vector>

#include "gtest/gtest.h"

#include "fixtures/fixture.h"
#include "runtime/log.h"
#include "runtime/vb_date.h"
#include "testing/db_support.h"

namespace remuvax {
namespace {

using fixtures::Fixture;
using testing::DbTest;

class VariablesColTest : public DbTest {
 protected:
  // June 2026.
  static Periode Juin() {
    Periode p;
    p.DateDebut = DateSerial(2026, 6, 1);
    p.DateFin = DateSerial(2026, 6, 30);
    return p;
  }
  static void Rub(Fixture& f, int ent, const char* key, const char* pos, const char* ordre,
                  const char* label) {
    f.Add("QIRGPRUB", {{"IDENTREPRISE", ent},
                       {"CLERUB", key},
                       {"POSRUB", pos},
                       {"ORDRE", ordre},
                       {"LIBELLE", label}});
  }
  // Every element carries base 1.5 and amount 100.25; a null `debut` or `fin` stores NULL, which
  // counts as an open bound.
  static void Var(Fixture& f, int id, int situ, const char* key, const char* debut,
                  const char* fin) {
    auto& row = f.Add("QIRGPVARIABLES", {{"ID", id},
                                         {"IDSITU", situ},
                                         {"NRUBRIQUE", key},
                                         {"BASE_E", "1.5"},
                                         {"MONT_E", "100.25"}});
    row.Set("PDEBUT", debut ? fixtures::FieldValue(debut) : fixtures::FieldValue(nullptr));
    row.Set("PFIN", fin ? fixtures::FieldValue(fin) : fixtures::FieldValue(nullptr));
  }
  // Ids in iteration order, which is the order the loader gives.
  std::vector<std::string> Ids() const {
    std::vector<std::string> ids;
    for (const auto& v : col_) ids.push_back(v->Id);
    return ids;
  }
  Variablescol col_;
};

TEST_P(VariablesColTest, ShadowingOrderValidityAndLabels) {
  Fixture f;
  Rub(f, 3, "1210", "B", "020", "Heures enterprise");
  Rub(f, 0, "1210", "A", "001", "Heures commun");
  Rub(f, 0, "115a", "A", "010", "Prime commune");
  Rub(f, 0, "M", "A", "000", "Marqueur");
  Rub(f, 0, "5'0", "C", "001", "Retenue");
  Var(f, 1, 7, "1210", nullptr, nullptr);            // open bounds: valid
  // Validity overlaps the period with both ends inclusive: ID 2 starts on 30 June and ID 3 ends on
  // 1 June, and both load; IDs 4 and 5 fall entirely outside.
  Var(f, 2, 7, "115a", "2026-06-30", "2026-07-31");  // starts on the last day
  Var(f, 3, 7, "115a", "2026-01-01", "2026-06-01");  // ends on the first day
  Var(f, 4, 7, "115a", "2026-07-01", nullptr);       // after the period
  Var(f, 5, 7, "115a", nullptr, "2026-05-31");       // before the period
  Var(f, 6, 7, "M", nullptr, nullptr);               // never loaded
  Var(f, 7, 8, "1210", nullptr, nullptr);            // another situation
  Var(f, 8, 7, "9999", nullptr, nullptr);            // pay item in no catalogue
  Var(f, 9, 7, "9998", "2026-07-01", nullptr);       // the same, after the period
  Var(f, 40000, 7, "5'0", nullptr, nullptr);
  f.Row("QIRGPVARIABLES", {{"ID", 2}}).Set("LIBELLE", "Prime d'été");
  f.Row("QIRGPVARIABLES", {{"ID", 3}}).Set("LIBELLE", "");
  LoadFixture(f);

  SetNiveauTrace(1);
  ASSERT_TRUE(col_.LoadVariables(db(), 3, 7, Juin())) << ReadLog();
  // 1210 sorts after 115a because enterprise 3's own row (B, 020) gives its position rather than
  // the common (A, 001), and 5'0 comes last with POSRUB C.
  EXPECT_EQ(Ids(), (std::vector<std::string>{"@115a_2", "@115a_3", "@1210_1", "@5'0_40000"}));
  // Left out by the join, but said at level 0 and for the payslip's messages, with its amounts:
  // the element of the period, not the one after it.
  const std::string log = ReadLog();
  const std::string hors =
      "Situation 7 : élément saisi de la rubrique 9999 absente du catalogue, "
      "non chargé (base 1,50, montant 100,25)";
  // Amounts in the message use the French decimal comma: 1.5 prints as "1,50" and 100.25 as
  // "100,25".
  EXPECT_NE(log.find("++ERREUR++ VARIABLESCOL LoadVariables(7) : " + hors), std::string::npos)
      << log;
  EXPECT_EQ(col_.Anomalies(), std::vector<std::string>{hors});
  // 9998 also lacks a catalogue entry, but it starts after the period and so is not reported.
  EXPECT_EQ(log.find("rubrique 9998"), std::string::npos);
  EXPECT_EQ(log.find("rubrique M "), std::string::npos);

  auto v1 = col_.VariableGet("@1210_1");
  ASSERT_NE(v1, nullptr);
  EXPECT_EQ(v1->libelle, "Heures enterprise");
  // nOrdre is the element ID as a 16-bit number: 1 here, and 0 for ID 40000, which does not fit.
  EXPECT_EQ(v1->nOrdre, 1);
  EXPECT_EQ(v1->IDVar, 1);
  EXPECT_EQ(v1->BASE_E, *Currency::Parse("1.5"));
  EXPECT_EQ(v1->MONT_E, *Currency::Parse("100.25"));
  EXPECT_EQ(v1->TAUX_E, Currency());
  EXPECT_EQ(v1->FONCTION, "");
  EXPECT_EQ(v1->PREFDEBUT, 0);

  EXPECT_EQ(col_.VariableGet("@115A_2")->libelle, "Prime d'été");    // any letter case
  // An own label wins when non-empty; an empty one falls back to the catalogue label.
  EXPECT_EQ(col_.VariableGet("@115a_3")->libelle, "Prime commune");  // empty own label
  // Lookup by position is 1-based: four elements, so 4 finds the last one while 0 and 5 give null.
  auto big = col_.VariableGet(4);
  ASSERT_NE(big, nullptr);
  EXPECT_EQ(big->nOrdre, 0);  // beyond 16 bits
  EXPECT_EQ(big->IDVar, 40000);
  EXPECT_EQ(col_.VariableGet(5), nullptr);
  EXPECT_EQ(col_.VariableGet(0), nullptr);
  EXPECT_EQ(col_.VariableGet("@M_6"), nullptr);

  // Enterprise 0: the common items only.
  ASSERT_TRUE(col_.LoadVariables(db(), 0, 7, Juin()));
  EXPECT_EQ(col_.VariableGet("@1210_1")->libelle, "Heures commun");
  EXPECT_EQ(col_.Count(), 4);
}

TEST_P(VariablesColTest, ReloadReplacesAndAFailedQueryLeavesNothing) {
  Fixture f;
  Rub(f, 0, "1210", "A", "001", "Heures");
  Var(f, 1, 7, "1210", "2026-06-01", "2026-06-30");
  Var(f, 2, 7, "1210", "2026-07-01", "2026-07-31");
  f.Row("QIRGPVARIABLES", {{"ID", 1}}).Set("PREFDEBUT", "2025-01-01");
  LoadFixture(f);
  ASSERT_TRUE(col_.LoadVariables(db(), 3, 7, Juin()));
  EXPECT_EQ(Ids(), (std::vector<std::string>{"@1210_1"}));
  // PREFDEBUT is read as a date when set, and 0 otherwise (as for v1 in the first test).
  EXPECT_EQ(col_.VariableGet(1)->PREFDEBUT, DateSerial(2025, 1, 1));

  Periode juillet;
  juillet.DateDebut = DateSerial(2026, 7, 1);
  juillet.DateFin = DateSerial(2026, 7, 31);
  ASSERT_TRUE(col_.LoadVariables(db(), 3, 7, juillet));
  EXPECT_EQ(Ids(), (std::vector<std::string>{"@1210_2"}));

  // A situation with no elements loads successfully and leaves the collection empty.
  ASSERT_TRUE(col_.LoadVariables(db(), 3, 99, juillet));
  EXPECT_EQ(col_.Count(), 0);

  ASSERT_TRUE(col_.LoadVariables(db(), 3, 7, juillet));
  Exec("DROP TABLE QIRGPVARIABLES");
  // After the table is dropped, the query fails: the call returns false, the earlier content is
  // gone, and the log names the situation number given.
  EXPECT_FALSE(col_.LoadVariables(db(), 3, -7, juillet));
  EXPECT_EQ(col_.Count(), 0);
  EXPECT_NE(ReadLog().find("VARIABLESCOL LoadVariables(-7) : "), std::string::npos) << ReadLog();
}

// A base, rate or amount the amount type cannot hold (above some 9.2e14) leaves its element out,
// as a failed read does, but it is logged at level 0 and named for the payslip's messages; the
// other elements load, and the next load starts its list afresh.
TEST_P(VariablesColTest, AmountsBeyondTheAmountTypeAreLeftOutAndSaid) {
  // Elements 1 to 3 each get one value too large for a Currency (montant, base, taux); element 4
  // keeps the fixture amounts and must still load.
  Fixture f;
  Rub(f, 0, "4700", "B", "001", "Prime");
  Var(f, 1, 7, "4700", nullptr, nullptr);
  Var(f, 2, 7, "4700", nullptr, nullptr);
  Var(f, 3, 7, "4700", nullptr, nullptr);
  Var(f, 4, 7, "4700", nullptr, nullptr);
  f.Row("QIRGPVARIABLES", {{"ID", 1}}).Set("MONT_E", "999999999999999");
  f.Row("QIRGPVARIABLES", {{"ID", 2}}).Set("BASE_E", "-999999999999999");
  f.Row("QIRGPVARIABLES", {{"ID", 3}}).Set("TAUX_E", "999999999999999");
  LoadFixture(f);
  ASSERT_TRUE(col_.LoadVariables(db(), 3, 7, Juin())) << ReadLog();
  EXPECT_EQ(Ids(), (std::vector<std::string>{"@4700_4"}));
  const std::vector<std::string> textes = {
      "Élément saisi 4700 non chargé : montant 999999999999999 hors des limites d'un montant",
      "Élément saisi 4700 non chargé : base -999999999999999 hors des limites d'un montant",
      "Élément saisi 4700 non chargé : taux 999999999999999 hors des limites d'un montant"};
  // One anomaly per rejected element, in load order, each naming the field and the value as
  // stored.
  EXPECT_EQ(col_.Anomalies(), textes);
  const std::string log = ReadLog();
  for (const std::string& texte : textes) {
    EXPECT_NE(log.find("++ERREUR++ VARIABLESCOL LoadVariables(7) : " + texte), std::string::npos)
        << log;
  }
  // A load for another situation starts a fresh anomaly list.
  ASSERT_TRUE(col_.LoadVariables(db(), 3, 8, Juin()));
  EXPECT_TRUE(col_.Anomalies().empty());
}

REMUVAX_DB_TEST_SUITE(VariablesColTest);

}  // namespace
}  // namespace remuvax
