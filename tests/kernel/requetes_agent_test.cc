// Standing items of a loaded employee, found by key and code letter.
#include <gtest/gtest.h>

#include <memory>

#include "driver/calc.h"
#include "employee/agent.h"
#include "fixtures/employer.h"
#include "fixtures/fixture.h"
#include "reference/etablissement.h"
#include "reference/periode.h"
#include "testing/db_support.h"

namespace remuvax {
namespace {

namespace emp = fixtures::employer;

// Both bases are needed: DbTest supplies db(), LoadFixture and ReadLog, and Calc supplies mAgent
// and ExisteRubCodeAgent, so the test fills the calculator's own employee and queries it in place.
class StandingItemTest : public testing::DbTest, public Calc {};

TEST_P(StandingItemTest, FindsItemsByKeyAndSecondCharacterOfTheirCode) {
  fixtures::Fixture f = fixtures::Fixture::Employer();
  // The row gives this employee standing item 4510 with the letter Z; item 4500 with letter 0 is
  // expected to come from the employer fixture itself.
  f.Row("QIRGPRUBAGENT", {{"IDSITU", emp::kFullTimeCivilServant}, {"RUB", "4510"}})
      .Set("METH", "Z");
  LoadFixture(f);
  Periode periode;
  // The period, its enterprise and its establishment are all set before LoadAgent, which takes the
  // period; ReadLog is streamed only to explain a failure.
  ASSERT_TRUE(periode.LoadPeriod(db(), emp::kOpenPeriod));
  periode.IDENTREPRISE = emp::kEnterprise;
  periode.Etablissement = std::make_shared<Etablissement>();
  ASSERT_TRUE(periode.Etablissement->LoadEtablissement(db(), emp::kEstablishment));
  mAgent = std::make_shared<Agent>();
  ASSERT_TRUE(mAgent->LoadAgent(db(), emp::kFullTimeCivilServant, periode)) << ReadLog();
  EXPECT_TRUE(ExisteRubCodeAgent("4510", "Z"));
  // An empty letter accepts the key whatever its code.
  EXPECT_TRUE(ExisteRubCodeAgent("4510", ""));
  EXPECT_FALSE(ExisteRubCodeAgent("4510", "0"));
  EXPECT_TRUE(ExisteRubCodeAgent("4500", "0"));
  EXPECT_FALSE(ExisteRubCodeAgent("9999", ""));
}

REMUVAX_DB_TEST_SUITE(StandingItemTest);

}  // namespace
}  // namespace remuvax
