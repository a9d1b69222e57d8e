// Two handles on one thread, each connected to a database of its own: what one payslip reads
// belongs to its handle and its connection. The second database's scripts are older than the
// sickness allowances (version 120: the allowances are not loaded there), the first's are not
// (130). Whatever the order the two handles compute in, each payslip is the one a fresh handle
// computes for that situation alone on its database: the contract agent's June allowance (situation
// 103, "980PP" and its withholding line "9809") neither reaches the civil servant computed after
// her on the same handle, nor vanishes from her payslip because the other handle connected in
// between.
#include <memory>
#include <string>
#include <vector>

#include "gtest/gtest.h"

#include "driver/calc.h"
#include "driver/codes_calc.h"
#include "fixtures/employer.h"
#include "fixtures/fixture.h"
#include "runtime/db/odbc.h"
#include "testing/calc_sur_base.h"
#include "testing/db_support.h"

namespace remuvax {
namespace {

namespace employer = fixtures::employer;
using testing::CalcSurBase;
using testing::TestDatabase;

// The label of the sickness-allowance line and of its withholding line.
constexpr const char* kIndemnites = "Indemnités journalières";

// June's payslip of `situ` as the host reads it (lines, totals, employee record and messages),
// computed without storing it.
std::string Bulletin(Calc& calc, int situ) {
  calc.SetPeriod(static_cast<int16_t>(employer::kOpenPeriod));
  calc.SetSitu(situ);
  const int16_t code = calc.Calcul(false);
  EXPECT_EQ(code, kCodeSucces) << calc.GetMessageErreur();
  int32_t id = 0;
  std::string lignes, cumuls, agent, message;
  calc.GetBulletin(id, lignes, cumuls, agent);
  calc.GetLigneMessage(1, message);
  return lignes + "\n" + cumuls + "\n" + agent + "\nmessages: " + message;
}

class DeuxPoigneesTest : public testing::DbTest {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    LoadFixture(fixtures::Fixture::Employer());
    fixtures::Fixture f = fixtures::Fixture::Employer();
    f.Remove("QIRSCRIPTVERSION", {{"VERSION", 130}});
    ancienne_ = TestDatabase::Create(GetParam(), f);
    ASSERT_NE(ancienne_, nullptr);
  }
  void TearDown() override {
    ancienne_.reset();
    DbTest::TearDown();
  }

  // The payslip of `situ` computed alone by a fresh handle on the first database (`ancienne`
  // false) or on the second.
  std::string Seul(bool ancienne, int situ) {
    CalcSurBase calc(ancienne ? *ancienne_ : database());
    return Bulletin(calc, situ);
  }

  std::unique_ptr<TestDatabase> ancienne_;
};

TEST_P(DeuxPoigneesTest, EachPayslipIsTheOneComputedAlone) {
  struct Etape {
    bool ancienne;  // handle B, on the database of the older scripts
    int situ;
  };
  const int agent = employer::kContractAgent;
  const int titulaire = employer::kFullTimeCivilServant;
  const std::vector<std::vector<Etape>> ordres = {
      {{false, agent}, {true, titulaire}, {false, titulaire}},
      {{false, titulaire}, {true, titulaire}, {false, agent}},
  };
  // The allowance is there to leak: the contract agent's payslip has it, the civil servant's not.
  const std::string seul_agent = Seul(false, agent);
  ASSERT_NE(seul_agent.find(kIndemnites), std::string::npos) << seul_agent;
  ASSERT_EQ(Seul(false, titulaire).find(kIndemnites), std::string::npos);

  for (const std::vector<Etape>& ordre : ordres) {
    CalcSurBase a(database());
    CalcSurBase b(*ancienne_);
    for (const Etape& etape : ordre) {
      SCOPED_TRACE(std::string(etape.ancienne ? "B:" : "A:") + std::to_string(etape.situ));
      const std::string bulletin = Bulletin(etape.ancienne ? b : a, etape.situ);
      EXPECT_EQ(bulletin, Seul(etape.ancienne, etape.situ));
    }
  }
}

REMUVAX_DB_TEST_SUITE(DeuxPoigneesTest);

}  // namespace
}  // namespace remuvax
