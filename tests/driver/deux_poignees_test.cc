// Two handles on one thread, each connected to a database of its own: what one payslip reads
// belongs to its handle and its connection. The second database's scripts are older than the
// sickness allowances (version 120: the allowances are not loaded there), the first's are not
// (130). Whatever the order the two handles compute in, each payslip is the one a fresh handle
// computes for that situation alone on its database: the contract agent's June allowance (situation
// 103, "980PP" and its withholding line "9809") neither reaches the civil servant computed after
// her on the same handle, nor vanishes from her payslip because the other handle connected in
// between. And one handle given another database by the host reads that database's reference
// data, not the first one's kept under the same ids.
#include <memory>
#include <string>
#include <vector>

#include "gtest/gtest.h"

#include "driver/calc.h"
#include "driver/codes_calc.h"
#include "driver/texte_connexion.h"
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

  // The payslip of `situ` computed alone by a fresh handle on `base`.
  static std::string Seul(const TestDatabase& base, int situ) {
    CalcSurBase calc(base);
    return Bulletin(calc, situ);
  }
  // The same on the first database (`ancienne` false) or on the second.
  std::string Seul(bool ancienne, int situ) {
    return Seul(ancienne ? *ancienne_ : database(), situ);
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
  struct Ordre {
    // One handle pointed again at each step's database, instead of a handle per database.
    bool une_poignee;
    std::vector<Etape> etapes;
  };
  const std::vector<Ordre> ordres = {
      {false, {{false, agent}, {true, titulaire}, {false, titulaire}}},
      {false, {{false, titulaire}, {true, titulaire}, {false, agent}}},
      // The older scripts load no allowance: nothing of the agent's may be left to the next
      // payslip of the handle.
      {true, {{false, agent}, {true, titulaire}}},
  };
  // The allowance is there to leak: the contract agent's payslip has it, the civil servant's not.
  const std::string seul_agent = Seul(false, agent);
  ASSERT_NE(seul_agent.find(kIndemnites), std::string::npos) << seul_agent;
  ASSERT_EQ(Seul(false, titulaire).find(kIndemnites), std::string::npos);

  for (const Ordre& ordre : ordres) {
    CalcSurBase a(database());
    CalcSurBase b(*ancienne_);
    for (const Etape& etape : ordre.etapes) {
      SCOPED_TRACE(std::string(ordre.une_poignee ? "one handle, " : "") +
                   (etape.ancienne ? "B:" : "A:") + std::to_string(etape.situ));
      if (ordre.une_poignee) (etape.ancienne ? *ancienne_ : database()).Configure(a.Base());
      const std::string bulletin =
          Bulletin(etape.ancienne && !ordre.une_poignee ? b : a, etape.situ);
      EXPECT_EQ(bulletin, Seul(etape.ancienne, etape.situ));
    }
  }
}

// The connection text a host gives for `base`.
std::string TexteConnexion(const TestDatabase& base) {
  if (base.kind() == testing::DbKind::kSqlite) {
    return AssembleConnexion({base.name(), "u", "p", "sqlite"});
  }
  testing::MariaDbServer serveur;
  EXPECT_TRUE(testing::GetMariaDbServer(serveur));
  return AssembleConnexion(
      {base.name(), serveur.user, serveur.password, "mysql", serveur.host, serveur.port});
}

// One handle given another database by the host: the other one has the same period,
// establishment and enterprise ids, but the commune's mobility contribution (item 130) is at 3 %
// there instead of 2 %. Each payslip is the one a fresh handle computes on the database the handle
// was last given, whether a preload came first or not. A connection opened again on the same
// database keeps what the handle read there, as a preload's data is kept: a rate changed meanwhile
// is not read again.
TEST_P(DeuxPoigneesTest, AnotherDatabaseIsReadAgainTheSameOneIsKept) {
  const int situ = employer::kFullTimeCivilServant;
  // 3 %, stored multiplied by 100.
  const std::string taux = "300";
  fixtures::Fixture f = fixtures::Fixture::Employer();
  f.Row("QIRGPRUB", {{"IDENTREPRISE", employer::kEnterprise}, {"CLERUB", "130"}})
      .Set("TPAT_E", taux);
  const std::unique_ptr<TestDatabase> autre = TestDatabase::Create(GetParam(), f);
  const std::string premiere = Seul(database(), situ);
  const std::string seconde = Seul(*autre, situ);
  ASSERT_NE(premiere, seconde);

  for (const bool precharge : {false, true}) {
    SCOPED_TRACE(precharge ? "preloaded" : "not preloaded");
    Calc calc;
    calc.SetBaseDonnes(TexteConnexion(database()));
    if (precharge) {
      ASSERT_TRUE(calc.ChargeGlobal(static_cast<int16_t>(employer::kOpenPeriod)))
          << calc.GetMessageErreur();
    }
    EXPECT_EQ(Bulletin(calc, situ), premiere);
    calc.SetBaseDonnes(TexteConnexion(*autre));
    EXPECT_EQ(Bulletin(calc, situ), seconde);
    calc.SetBaseDonnes(TexteConnexion(database()));
    EXPECT_EQ(Bulletin(calc, situ), premiere);
  }

  Calc calc;
  calc.SetBaseDonnes(TexteConnexion(database()));
  EXPECT_EQ(Bulletin(calc, situ), premiere);
  Exec("UPDATE QIRGPRUB SET TPAT_E = " + taux +
       " WHERE IDENTREPRISE = " + std::to_string(employer::kEnterprise) + " AND CLERUB = '130'");
  ASSERT_EQ(Seul(database(), situ), seconde);
  calc.SetBaseDonnes(TexteConnexion(database()));
  EXPECT_EQ(Bulletin(calc, situ), premiere);
}

REMUVAX_DB_TEST_SUITE(DeuxPoigneesTest);

}  // namespace
}  // namespace remuvax
