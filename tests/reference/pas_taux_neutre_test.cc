/*
 * Tests clsPasTauxNeutreCol. LoadPasTauxNeutre reads every QIRGPPASTAUXNEUTRE row, and
 * PasTauxNeutreGet(year, amount) returns the TAUX of a band of that year whose MONTANT_MINI to
 * MONTANT_MAX range holds the amount, or -1 when no band does. Where bands overlap, the one with
 * the lower minimum wins, and an amount whose whole part is 0 gives 0 even without a band.
 */
#include "reference/pas_taux_neutre.h"

#include <string>

#include "gtest/gtest.h"

#include "fixtures/fixture.h"
#include "testing/db_support.h"

namespace remuvax {
namespace {

using fixtures::Fixture;
using testing::DbTest;

Currency C(const char* text) { return *Currency::Parse(text); }

class PasTauxNeutreTest : public DbTest {
 protected:
  clsPasTauxNeutreCol col_;
};

TEST_P(PasTauxNeutreTest, BandLookupAtItsBoundaries) {
  Fixture f;
  f.Add("QIRGPPASTAUXNEUTRE",
        {{"ANNEE", 2026}, {"MONTANT_MINI", "0"}, {"MONTANT_MAX", "1620.99"}, {"TAUX", "0"}});
  f.Add("QIRGPPASTAUXNEUTRE",
        {{"ANNEE", 2026}, {"MONTANT_MINI", "1621"}, {"MONTANT_MAX", "1683.99"}, {"TAUX", "0.5"}});
  f.Add("QIRGPPASTAUXNEUTRE",
        {{"ANNEE", 2026}, {"MONTANT_MINI", "1650"}, {"MONTANT_MAX", "9999"}, {"TAUX", "7"}});
  f.Add("QIRGPPASTAUXNEUTRE",
        {{"ANNEE", 2025}, {"MONTANT_MINI", "-100"}, {"MONTANT_MAX", "-1"}, {"TAUX", "3"}});
  f.Add("QIRGPPASTAUXNEUTRE",
        {{"ANNEE", 2024}, {"MONTANT_MINI", "1"}, {"MONTANT_MAX", nullptr}, {"TAUX", nullptr}});
  LoadFixture(f);
  ASSERT_TRUE(col_.LoadPasTauxNeutre(db())) << ReadLog();
  // All five rows are kept, including the one with NULL columns.
  EXPECT_EQ(col_.Count(), 5u);

  struct Case {
    int annee;
    const char* montant;
    const char* taux;
  } cases[] = {
      {2026, "0.99", "0"},                               // whole part 0: zero rate without a band
      {2026, "1", "0"},                                  // first band
      {2026, "1620.99", "0"},                            // upper bound with cents
      {2026, "1620.9999", "0"},                          // cents never reach the next band
      {2026, "1621", "0.5"},                             // lower bound
      {2026, "1683.5", "0.5"},                           // overlap: the lower minimum wins
      {2026, "1684", "7"},      {2026, "9999.99", "7"},  // upper bound of the last band
      {2026, "10000", "-1"},                             // above every band
      {2023, "500", "-1"},                               // year absent
      {2025, "-0.5", "3"},                               // rounds down to -1
      {2026, "-0.5", "-1"},     {2024, "5", "-1"},       // NULL upper bound read as 0
  };
  // The amount is rounded down to a whole number before the comparison. So 1620.9999 stays in the
  // first band, 9999.99 stays in the last, and -0.5 becomes -1.
  for (const Case& c : cases) {
    EXPECT_EQ(col_.PasTauxNeutreGet(static_cast<int16_t>(c.annee), C(c.montant)), C(c.taux))
        << c.annee << " " << c.montant;
  }
}

TEST_P(PasTauxNeutreTest, AFailedQueryLeavesAnEmptyScale) {
  Fixture f;
  f.Add("QIRGPPASTAUXNEUTRE",
        {{"ANNEE", 2026}, {"MONTANT_MINI", "0"}, {"MONTANT_MAX", "100"}, {"TAUX", "1"}});
  LoadFixture(f);
  ASSERT_TRUE(col_.LoadPasTauxNeutre(db()));
  Exec("DROP TABLE QIRGPPASTAUXNEUTRE");
  // A failed load empties the scale. Lookups then give -1, except 0 for an amount whose whole part
  // is 0.
  EXPECT_FALSE(col_.LoadPasTauxNeutre(db()));
  EXPECT_EQ(col_.Count(), 0u);
  EXPECT_EQ(col_.PasTauxNeutreGet(2026, C("50")), C("-1"));
  EXPECT_EQ(col_.PasTauxNeutreGet(2026, C("0.5")), C("0"));
  EXPECT_NE(ReadLog().find("LoadPasTauxNeutre : "), std::string::npos);
}

REMUVAX_DB_TEST_SUITE(PasTauxNeutreTest);

}  // namespace
}  // namespace remuvax
