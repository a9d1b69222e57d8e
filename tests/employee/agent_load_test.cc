/*
 * Tests the employee record (Agent): first without a database (reset values, bounds of the
 * readers, the copy and clearing of the year totals), then by loading situations of the small
 * employer fixture on each database the suite runs on. Each database test may edit fixture_ first,
 * then Prepare loads the fixture and a period carrying an establishment, and Load fills the shared
 * agent_ with LoadAgent against periode_. Between loads, tests change rows or the schema with Exec
 * and check fields, totals, Context().last_error, the log and mAnomaliesChargement. A schema
 * change is followed by Disconnect and Connect, since the session learns the table's shape when it
 * starts.
 */
#include <memory>
#include <string>

#include "gtest/gtest.h"

#include "employee/agent.h"
#include "fixtures/employer.h"
#include "fixtures/fixture.h"
#include "reference/etablissement.h"
#include "reference/periode.h"
#include "reference/rubriques_col.h"
#include "runtime/engine_context.h"
#include "runtime/log.h"
#include "runtime/vb_date.h"
#include "testing/db_support.h"
#include "testing/test_env.h"

namespace remuvax {
namespace {

using testing::Cur;

namespace employer = fixtures::employer;
using fixtures::FieldValue;
using fixtures::Fixture;

// Builds a whole amount, so Int(35) is 35.00 and compares with Cur("35").
Currency Int(int n) { return Currency::FromInt(n); }

// The record without a database: reset values, accessors and the derivation of the totals.
TEST(AgentTest, FreshRecordHoldsTheResetValues) {
  // The readers are also probed past their ends: item slot 41 and -1 give "0", code slot 1 gives
  // "00" but 41 gives "0", and total cells 0 and 251 give zero, just outside the 1 to 250 that
  // SetTcc4 fills.
  Agent a;
  EXPECT_EQ(a.mUC, "1");
  EXPECT_EQ(a.mHRHEBAG, Int(35));
  EXPECT_EQ(a.mHRHEBPOSTE, Int(35));
  EXPECT_EQ(a.mTABLE2, std::string(28, '0'));
  EXPECT_EQ(a.GetElementTRUB(1), "0");
  EXPECT_EQ(a.GetElementTRUB(41), "0");
  EXPECT_EQ(a.GetElementTRUB(-1), "0");
  EXPECT_EQ(a.GetElementTCODE(1), "00");
  EXPECT_EQ(a.GetElementTCODE(41), "0");
  EXPECT_EQ(a.GetElementTMONTANT(41), Currency());
  EXPECT_EQ(a.GetElementTcc4(0), Currency());
  EXPECT_EQ(a.GetElementTcc4(251), Currency());
  // False on a fresh record; setting mPretValPat to 1.00 alone makes it true.
  EXPECT_FALSE(a.VerifMontPret());
  a.mPretValPat = Int(1);
  EXPECT_TRUE(a.VerifMontPret());
  bool ok = false;
  // A default BaseDonnees that was never connected still lets TestAgent answer true and allow the
  // computation of a fresh record.
  BaseDonnees db;
  EXPECT_TRUE(a.TestAgent(db, 1, ok));
  EXPECT_TRUE(ok);
}

TEST(AgentTest, SetTcc4CopiesCells1To250AndAffectClearsWithoutYearTotals) {
  Agent a;
  // Each cell from 0 to kNbCumul holds its own index, so a copied cell is checked by its value:
  // cell 1 holds 1.00 and cell 250 holds 250.00.
  Agent::CumulArray t{};
  for (int i = 0; i <= Agent::kNbCumul; ++i) t[i] = Int(i);
  a.SetTcc4(t);
  EXPECT_EQ(a.GetElementTcc4(1), Int(1));
  EXPECT_EQ(a.GetElementTcc4(250), Int(250));
  Periode p;
  // A default period read no month-0 row, so the call still succeeds and leaves every total at
  // zero.
  EXPECT_TRUE(a.AffectCumulCalcul(p));  // no month-0 row was read
  EXPECT_EQ(a.GetElementTcc4(1), Currency());
  EXPECT_EQ(a.GetElementTcc4(250), Currency());
}

TEST(AgentTest, CumulColumnNames) {
  // A cell's column is "C" followed by 400 plus its number: 2 gives C402, 94 gives C494 and 250
  // gives C650.
  EXPECT_EQ(Agent::NomColonneCumul(2), "C402");
  EXPECT_EQ(Agent::NomColonneCumul(94), "C494");
  EXPECT_EQ(Agent::NomColonneCumul(250), "C650");
}

// Loading situations of the small employer, on SQLite and on MariaDB.
class AgentLoadTest : public testing::DbTest {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    // Cleared so each refusal text checked later comes from this test's loads only.
    Context().last_error.clear();
  }

  // Loads the fixture and the period `id` of the establishment (withholding in force).
  void Prepare(int period = employer::kOpenPeriod) {
    // Pas is set nonzero; the short-contract test shows that a nonzero Pas makes the load read the
    // withholding columns and that 0 skips them.
    LoadFixture(fixture_);
    periode_.Etablissement = std::make_shared<Etablissement>();
    periode_.Etablissement->Pas = 2;
    // The period must load before any situation, because LoadAgent takes periode_ with its
    // establishment and enterprise.
    ASSERT_TRUE(periode_.LoadPeriod(db(), static_cast<int16_t>(period))) << ReadLog();
    periode_.IDENTREPRISE = employer::kEnterprise;
  }

  // The same agent_ serves every call, so a field the next load does not set keeps the earlier
  // load's value, as the category does in the null-columns test.
  bool Load(int situation) { return agent_.LoadAgent(db(), situation, periode_); }

  Fixture fixture_ = Fixture::Employer();
  Periode periode_;
  Agent agent_;
};

TEST_P(AgentLoadTest, LoadsTheFullTimeCivilServantForJune) {
  Prepare();
  ASSERT_TRUE(Load(employer::kFullTimeCivilServant)) << ReadLog();
  EXPECT_EQ(agent_.mIdEtab, employer::kEstablishment);
  EXPECT_EQ(agent_.mUC, "3");
  EXPECT_EQ(agent_.mNOM, "LEFÈVRE Hélène");
  EXPECT_EQ(agent_.mCCAL, "1");
  EXPECT_EQ(agent_.mMATRICULE, "2012-0457");
  EXPECT_EQ(agent_.mINDM, Int(582));
  EXPECT_EQ(agent_.mC302, Cur("151.67"));
  EXPECT_EQ(agent_.mC323, Int(100));
  EXPECT_EQ(agent_.mNomen, "M57");
  EXPECT_EQ(agent_.mIdGrade, "ATTPR");
  EXPECT_EQ(agent_.mCadreEmploi, "ATT");
  EXPECT_EQ(agent_.mCategorieCadre, "A");
  EXPECT_EQ(agent_.mDSU_CODEPOP, "43");
  EXPECT_EQ(agent_.mDTENTREECOLL, *TryMakeDate(2012, 9, 1));
  EXPECT_EQ(agent_.mHRHEBAG, Int(35));
  EXPECT_EQ(agent_.EtatPaie(), 0);
  // Two standing items fill slots 1 and 2; slot 3 holding "0" shows that no third was loaded.
  EXPECT_EQ(agent_.GetElementTRUB(1), "4500");
  EXPECT_EQ(agent_.GetElementTMONTANT(1), Int(450));
  EXPECT_EQ(agent_.GetElementTRUB(2), "4510");
  EXPECT_EQ(agent_.GetElementTRUB(3), "0");
  // Previous index from May's row; the totals before June are the year totals of January to May.
  EXPECT_EQ(agent_.mANCIND, Int(582));
  EXPECT_EQ(agent_.mANCIND100, Cur("5907.34"));
  EXPECT_FALSE(agent_.ExisteCumulMois());
  EXPECT_TRUE(agent_.ExisteCumulMois0());
  // January to May each carry 3315.06 in cell 10, so the year total before June is 5 x 3315.06 =
  // 16575.30; cell 93 is a level and keeps 100, not a sum.
  EXPECT_EQ(agent_.GetElementTcc4(10), Cur("3315.06") * Int(5));
  EXPECT_EQ(agent_.GetElementTcc4(93), Int(100));
  EXPECT_EQ(agent_.GetElementTMoisPrec(10), Cur("3315.06"));
  bool may = false;
  // TestAgent reports June as computable for this employee; the result is read through may.
  agent_.TestAgent(db(), employer::kFullTimeCivilServant, may);
  EXPECT_TRUE(may);
}

TEST_P(AgentLoadTest, PeriodComputedBeforeIsTakenOutOfTheYearTotals) {
  // June already stored once; cell 20 of a row also holds the CNRACL base on NBI (cell 177).
  const int civil_servant = employer::kFullTimeCivilServant;
  // June's row is already stored: cell 10 is 100, cell 20 is 1000, cell 177 is 50 and cell 11 is
  // null.
  fixture_.Add("QIRGPCUMUL", {{"IDPERIODE", employer::kOpenPeriod},
                              {"ID", 99},
                              {"IDSITU", civil_servant},
                              {"NBI", 12},
                              {"C410", "100"},
                              {"C420", "1000"},
                              {"C577", "50"},
                              {"C493", "50"},
                              {"C494", "1"},
                              {"C411", nullptr}});
  Prepare();
  ASSERT_TRUE(Load(employer::kFullTimeCivilServant)) << ReadLog();
  EXPECT_TRUE(agent_.ExisteCumulMois());
  EXPECT_EQ(agent_.NBIMois(), Int(12));
  // Month cell 20 adds cell 177 to its own column: 1000 + 50 = 1050; the null cell 11 reads as
  // zero.
  EXPECT_EQ(agent_.GetElementCumulMois(20), Int(1050));
  EXPECT_EQ(agent_.GetElementCumulMois(177), Int(50));
  EXPECT_EQ(agent_.GetElementCumulMois(11), Currency());
  // The month just read is taken out of the year totals: 16575.30 - 100 = 16475.30 for cell 10,
  // and 5 x 2865.06 - 1050 = 13275.30 for cell 20.
  EXPECT_EQ(agent_.GetElementTcc4(10), Cur("3315.06") * Int(5) - Int(100));
  EXPECT_EQ(agent_.GetElementTcc4(20), Cur("2865.06") * Int(5) - Int(1050));
  EXPECT_EQ(agent_.GetElementTcc4(93), Int(100));  // levels are taken as stored
  // Cell 94 keeps the May level 5907.34 although June's row holds 1 there, as the level cell 93
  // keeps 100.
  EXPECT_EQ(agent_.GetElementTcc4(94), Cur("5907.34"));
}

TEST_P(AgentLoadTest, SituationWithNullColumnsTakesTheDefaults) {
  Prepare();
  ASSERT_TRUE(Load(employer::kFullTimeCivilServant)) << ReadLog();
  // The full-time servant was loaded first so that agent_ already holds a category; the part-time
  // situation 102 then loses its hours, NBI, grade, registration number, index, entry date, budget
  // and archive flag.
  Exec(
      "UPDATE QIRGPSITU SET NBHREAG = NULL, NBHREPOST = NULL, NBI = NULL, IDGRADE = NULL, "
      "MATRICULE = NULL, IDBRUT = NULL, DTE_ENTREE_COLL = NULL, CDBUDGET = NULL, ARCHIVE = NULL "
      "WHERE ID = 102");
  ASSERT_TRUE(Load(employer::kPartTimeCivilServant)) << ReadLog();
  EXPECT_EQ(agent_.mHRHEBAG, Int(35));
  EXPECT_EQ(agent_.mHRHEBPOSTE, Int(35));
  EXPECT_EQ(agent_.mNBI, Currency());
  EXPECT_EQ(agent_.mMATRICULE, "");
  EXPECT_EQ(agent_.mINDM, Currency());
  EXPECT_EQ(agent_.mDTENTREECOLL, 0);
  EXPECT_EQ(agent_.mBudget, "0");
  EXPECT_EQ(agent_.mNomen, "");
  EXPECT_EQ(agent_.Archive(), "0");
  // No grade: no job framework, while the category stays from the employee loaded before.
  EXPECT_EQ(agent_.mCadreEmploi, "");
  EXPECT_EQ(agent_.mCategorieCadre, "A");
  // With agent hours at 0, the post's 28 hours serve for both; NBI 12 fills both mC337 and mNBI.
  Exec("UPDATE QIRGPSITU SET NBHREAG = 0, NBHREPOST = 28, NBI = 12 WHERE ID = 102");
  ASSERT_TRUE(Load(employer::kPartTimeCivilServant)) << ReadLog();
  EXPECT_EQ(agent_.mHRHEBAG, Int(28));
  EXPECT_EQ(agent_.mHRHEBPOSTE, Int(28));
  EXPECT_EQ(agent_.mC337, Int(12));
  EXPECT_EQ(agent_.mNBI, Int(12));
}

TEST_P(AgentLoadTest, QuoteInBudgetCodeCannotBreakTheQuery) {
  Prepare();
  // Pasted into the query as it is, this code would match the employer's budget.
  Exec("UPDATE QIRGPSITU SET CDCOL = '0'' OR ''1' WHERE ID = 101");
  ASSERT_TRUE(Load(employer::kFullTimeCivilServant)) << ReadLog();
  EXPECT_EQ(agent_.mCDCOL, "0' OR '1");
  EXPECT_EQ(agent_.mNomen, "");
}

TEST_P(AgentLoadTest, RefusedLoadsSetTheirTexts) {
  Prepare();
  // An unknown situation logs "Situation introuvable" but no person line, since no person was
  // looked up.
  EXPECT_FALSE(Load(999));
  EXPECT_EQ(Context().last_error, "Erreur au chargement de l'agent dans QIRGPSITU");
  EXPECT_NE(ReadLog().find("Situation introuvable : 999"), std::string::npos);
  EXPECT_EQ(ReadLog().find("Personne introuvable"), std::string::npos);

  // A situation whose person row is missing: the same texts, and a line naming that row.
  Exec("DELETE FROM QIRGPERS WHERE ID = 1002");
  EXPECT_FALSE(Load(employer::kPartTimeCivilServant));
  const std::string personne =
      "Personne introuvable : aucune ligne de QIRGPERS pour IDPERS = 1002 (situation 102)";
  EXPECT_EQ(Context().last_error, "Erreur au chargement de l'agent dans QIRGPSITU\r\n" + personne);
  EXPECT_NE(ReadLog().find("Situation introuvable : 102"), std::string::npos);
  EXPECT_NE(ReadLog().find("++ERREUR++ " + personne), std::string::npos) << ReadLog();

  // A situation of declaration type 2 is refused, naming the situation to compute instead
  // (IDSITUINIT, here 15).
  Exec("UPDATE QIRGPSITU SET IDSITUINIT_TYPE = 2, IDSITUINIT = 15 WHERE ID = 102");
  EXPECT_FALSE(Load(employer::kPartTimeCivilServant));
  EXPECT_EQ(Context().last_error,
            "Calcul de paie impossible pour la situation: 102 créée pour la déclaration N4DS."
            "Veuillez utiliser la situation en cours : 15");
  // Older schemas hold no declaration situation: without the columns the test passes, and the
  // log names each once per connection.
  Exec("ALTER TABLE QIRGPSITU DROP COLUMN IDSITUINIT_TYPE");
  db().Disconnect();
  ASSERT_TRUE(db().Connect());
  Exec("UPDATE QIRGPSITU SET IDSITUINIT = 15 WHERE ID = 101");
  EXPECT_TRUE(Load(employer::kFullTimeCivilServant)) << ReadLog();
  EXPECT_TRUE(Load(employer::kFullTimeCivilServant)) << ReadLog();
  const std::string facultative =
      "Colonne facultative QIRGPSITU.IDSITUINIT_TYPE absente de la base : valeur prise 0";
  const std::string log = ReadLog();
  ASSERT_NE(log.find(facultative), std::string::npos) << log;
  EXPECT_EQ(log.find(facultative, log.find(facultative) + 1), std::string::npos) << log;

  // The period belongs to establishment 3 and the contract agent's situation now to 4, so the load
  // stops and names both.
  Exec("UPDATE QIRGPSITU SET IDETABLISSEMENT = 4 WHERE ID = 103");
  EXPECT_FALSE(Load(employer::kContractAgent));
  EXPECT_EQ(Context().last_error, "Incohérence établissement, période: 3 <> situation: 4");
}

TEST_P(AgentLoadTest, EmployeeTestRefusals) {
  Prepare();
  struct Case {
    const char* archive;
    const char* forbidden;
    // The table shows a pay state of 6 gives "déjà mandaté" even when archived, while state 7
    // gives the same text as the forbidden flag.
    int state;  // 0: no pay-state row
    bool may;
    const char* text;
  } cases[] = {
      {"0", "0", 0, true, ""},
      {"0", "0", 2, true, ""},
      {"1", "0", 0, false, "Agent non calculable : archivé"},
      {"0", "1", 0, false, "Agent non calculable : interdit de calcul"},
      {"1", "0", 6, false, "Agent non calculable : déjà mandaté"},
      {"0", "0", 7, false, "Agent non calculable : interdit de calcul"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.archive) + c.forbidden + std::to_string(c.state));
    Exec(std::string("UPDATE QIRGPSITU SET ARCHIVE = '") + c.archive + "', CALCULPAIEINTERDIT = '" +
         c.forbidden + "' WHERE ID = 104");
    // The delete runs before the optional insert, so situation 104 holds at most one pay-state row
    // for the period; state 0 leaves none.
    Exec("DELETE FROM QIRXETATPAIE WHERE IDSITU = 104 AND IDPERIODE = 2606");
    if (c.state != 0) {
      Exec("INSERT INTO QIRXETATPAIE (IDPERIODE, IDSITU, ETAT, MAJ) VALUES (2606, 104, " +
           std::to_string(c.state) + ", 1)");
    }
    Context().last_error.clear();
    ASSERT_TRUE(Load(employer::kElectedOfficial)) << ReadLog();
    EXPECT_EQ(agent_.EtatPaie(), c.state);
    bool may = false;
    // TestAgent returns true in every case; a refusal shows only in may and in last_error.
    EXPECT_TRUE(agent_.TestAgent(db(), employer::kElectedOfficial, may));
    EXPECT_EQ(may, c.may);
    EXPECT_EQ(Context().last_error, c.text);
  }
}

TEST_P(AgentLoadTest, StandingItemsComeWithTheCompanyPositionAndStopAt40) {
  // The elected official's own standing items are removed, so the slots hold only the ones added
  // below.
  fixture_.Remove("QIRGPRUBAGENT", {{"IDSITU", employer::kElectedOfficial}});
  auto item = [&](int enterprise, const std::string& key, FieldValue pos) {
    fixture_.Add("QIRGPRUB", {{"IDENTREPRISE", enterprise}, {"CLERUB", key}, {"POSRUB", pos}});
  };
  auto standing = [&](const std::string& key, const char* value, FieldValue meth) {
    fixture_.Add(
        "QIRGPRUBAGENT",
        {{"IDSITU", employer::kElectedOfficial}, {"RUB", key}, {"VALEUR", value}, {"METH", meth}});
  };
  item(0, "9001", "W");
  // 9001 is in the common catalogue (enterprise 0) with W and in the enterprise's with C; the
  // loaded code must reflect the enterprise row.
  item(employer::kEnterprise, "9001", "C");  // shadows the common item
  standing("9001", "12.5", "12");
  item(0, "9002", nullptr);
  standing("9002", "3", nullptr);
  standing("9003", "7", "1");  // in no catalogue: not loaded
  // The 43 items 9010 to 9052 join 9001 and 9002, so slots 3 to 40 take 9010 to 9047, and the five
  // from 9048 to 9052 fall beyond the 40th.
  for (int k = 10; k < 53; ++k) {
    item(0, "90" + std::to_string(k), "B");
    standing("90" + std::to_string(k), "1", "0");
  }
  Prepare();
  // Raising the trace level makes the log hold the lines checked below.
  SetNiveauTrace(1);
  // Read with the catalogue's union, and alone with the loaded catalogue giving the positions.
  RubriquesCol catalogue;
  ASSERT_TRUE(catalogue.LoadRubriques(db(), static_cast<int16_t>(employer::kEnterprise)))
      << ReadLog();
  // A null catalogue makes the load read the catalogue union itself, while the loaded catalogue
  // supplies the positions; both reads must give the same slots and messages.
  const RubriquesCol* const lectures[] = {nullptr, &catalogue};
  for (const RubriquesCol* avec : lectures) {
    SCOPED_TRACE(avec ? "catalogue" : "union");
    agent_.Catalogue(avec);
    // The log size before the load lets each pass search only the lines its own load wrote.
    const size_t avant = ReadLog().size();
    ASSERT_TRUE(Load(employer::kElectedOfficial)) << ReadLog();
    EXPECT_EQ(agent_.GetElementTRUB(0), "0");
    EXPECT_EQ(agent_.GetElementTRUB(1), "9001");
    EXPECT_EQ(agent_.GetElementTCODE(1), "312");
    EXPECT_EQ(agent_.GetElementTMONTANT(1), Cur("12.5"));
    EXPECT_EQ(agent_.GetElementTRUB(2), "9002");
    EXPECT_EQ(agent_.GetElementTCODE(2), "10");
    EXPECT_EQ(agent_.GetElementTRUB(3), "9010");
    EXPECT_EQ(agent_.GetElementTRUB(40), "9047");
    EXPECT_EQ(agent_.GetElementTCODE(40), "10");
    // What is not loaded is said, each at level 0 and in the messages: 9048 to 9052 (the 41st to
    // 45th) in one message, 9003 (in no catalogue) with its amount.
    const std::string log = ReadLog().substr(avant);
    for (int k = 48; k < 53; ++k) {
      EXPECT_NE(
          log.find("++ERREUR++ AGENT LoadRubAgent( " + std::to_string(employer::kElectedOfficial) +
                   ") : élément permanent 90" + std::to_string(k) + " au-delà du 40e, non chargé"),
          std::string::npos)
          << k << log;
    }
    // The amount is written with a decimal comma and two places, so 7 appears as 7,00.
    const std::string hors = "Situation " + std::to_string(employer::kElectedOfficial) +
                             " : élément permanent de la rubrique 9003 absente du catalogue, non "
                             "chargé (montant 7,00)";
    // The out-of-catalogue message comes before the over-40 message, and the five extra keys share
    // one message.
    EXPECT_EQ(agent_.mAnomaliesChargement,
              (std::vector<std::string>{
                  hors,
                  "Éléments permanents au-delà du 40e non chargés : 9048, 9049, 9050, 9051, "
                  "9052"}));
    EXPECT_NE(log.find("++ERREUR++ AGENT LoadAgent : " + hors), std::string::npos) << log;
  }
  // Resets the agent to reading the union before the local catalogue goes out of scope.
  agent_.Catalogue(nullptr);
  // A second load starts its list afresh.
  fixture_.Remove("QIRGPRUBAGENT", {{"IDSITU", employer::kElectedOfficial}});
  // Both are cleared: the fixture to match, and the table because the fixture was already loaded
  // into the database.
  Exec("DELETE FROM QIRGPRUBAGENT WHERE IDSITU = " + std::to_string(employer::kElectedOfficial));
  ASSERT_TRUE(Load(employer::kElectedOfficial)) << ReadLog();
  EXPECT_TRUE(agent_.mAnomaliesChargement.empty());
}

// Kept as the load always took them, but said: a standing amount the amount type cannot hold
// (above some 9.2e14; its element is left out, the others stay), a negative working time (priced
// as it stands), a column the situation table lacks (its default taken).
TEST_P(AgentLoadTest, WhatTheLoadDropsOrTakesAsItStandsIsSaid) {
  fixture_.Add("QIRGPRUB", {{"IDENTREPRISE", 0}, {"CLERUB", "9101"}, {"POSRUB", "B"}});
  fixture_.Add("QIRGPRUB", {{"IDENTREPRISE", 0}, {"CLERUB", "9102"}, {"POSRUB", "B"}});
  // 999999999999999 is about 1e15, past the amount type's limit of some 9.2e14, so 9101 is
  // dropped; 9102 with 2.5 must still load.
  fixture_.Add("QIRGPRUBAGENT", {{"IDSITU", employer::kFullTimeCivilServant},
                                 {"RUB", "9101"},
                                 {"VALEUR", "999999999999999"},
                                 {"METH", "0"}});
  fixture_.Add("QIRGPRUBAGENT", {{"IDSITU", employer::kFullTimeCivilServant},
                                 {"RUB", "9102"},
                                 {"VALEUR", "2.5"},
                                 {"METH", "0"}});
  Prepare();
  Exec("UPDATE QIRGPSITU SET TEMPS_REM = -50 WHERE ID = " +
       std::to_string(employer::kFullTimeCivilServant));
  SetNiveauTrace(1);
  ASSERT_TRUE(Load(employer::kFullTimeCivilServant)) << ReadLog();
  bool found_9102 = false;
  // Every slot up to kNbRubAgent is scanned, since the dropped item may shift where 9102 lands.
  for (int16_t i = 1; i <= Agent::kNbRubAgent; ++i) {
    EXPECT_NE(agent_.GetElementTRUB(i), "9101") << i;
    if (agent_.GetElementTRUB(i) == "9102") {
      found_9102 = true;
      EXPECT_EQ(agent_.GetElementTMONTANT(i), Cur("2.5"));
    }
  }
  EXPECT_TRUE(found_9102);
  // The negative working time is kept as stored, and the salary is priced on it.
  EXPECT_EQ(agent_.mC323, Int(-50));
  const std::string situation = "Situation " + std::to_string(employer::kFullTimeCivilServant) +
                                " : temps rémunéré négatif (TEMPS_REM = -50), le traitement est "
                                "calculé sur ce temps";
  const std::string montant =
      "Élément permanent 9101 non chargé : montant 999999999999999 hors des limites d'un montant";
  EXPECT_EQ(agent_.mAnomaliesChargement, (std::vector<std::string>{situation, montant}));
  const std::string log = ReadLog();
  EXPECT_NE(log.find("++ERREUR++ AGENT LoadAgent : " + situation), std::string::npos) << log;
  EXPECT_NE(log.find("++ERREUR++ AGENT LoadAgent : " + montant), std::string::npos) << log;
  // Before the column is dropped, nothing may report a column missing from QIRGPSITU.
  EXPECT_EQ(log.find("absente de QIRGPSITU"), std::string::npos) << log;

  // A situation table without IDBRUT: no majored index would pay no salary. The load fails as a
  // failed statement does, naming the table and the column, and the connection remembers it.
  Exec("ALTER TABLE QIRGPSITU DROP COLUMN IDBRUT");
  db().Disconnect();  // a table of another shape is one the session starts with
  ASSERT_TRUE(db().Connect());
  // ErreurBase carries state 42S22 with the table and column, and EchecInstruction appends the
  // label of the failed statement.
  EXPECT_FALSE(Load(employer::kFullTimeCivilServant));
  const std::string absente =
      "[42S22] Colonne QIRGPSITU.IDBRUT absente du schéma de la base de données";
  EXPECT_EQ(db().ErreurBase(), absente);
  EXPECT_EQ(db().EchecInstruction(), absente + "\r\ncolonnes de QIRGPSITU");
  EXPECT_NE(ReadLog().find("++ERREUR++ AGENT LoadSituation( " +
                           std::to_string(employer::kFullTimeCivilServant) + ") : " + absente),
            std::string::npos)
      << ReadLog();
}

TEST_P(AgentLoadTest, HistoryOfAnotherPeriod) {
  // Only situation 999 has a row for period 2604; its cells 33 and 35 hold 10 and 5, and cell 34
  // is null.
  fixture_.Add("QIRGPCUMUL", {{"IDPERIODE", 2604},
                              {"ID", 98},
                              {"IDSITU", 999},
                              {"C433", "10"},
                              {"C434", nullptr},
                              {"C435", "5"}});
  Prepare();
  ASSERT_TRUE(Load(employer::kFullTimeCivilServant)) << ReadLog();
  // No row exists for period 2612, so the call returns false and leaves the history equal to the
  // current values: the majored index and month cell 124.
  EXPECT_FALSE(agent_.LoadHistorique(db(), employer::kFullTimeCivilServant, 2612));
  EXPECT_EQ(agent_.mHistINDM, agent_.mINDM);
  EXPECT_EQ(agent_.mHistCapitalRembourse, agent_.GetElementCumulMois(124));
  ASSERT_TRUE(agent_.LoadHistorique(db(), employer::kFullTimeCivilServant, 2604));
  EXPECT_EQ(agent_.mHistINDM, Int(582));
  EXPECT_EQ(agent_.mHistBrut, Cur("3315.06"));
  EXPECT_EQ(agent_.mHistIndice100, Cur("5907.34"));
  ASSERT_TRUE(agent_.LoadHistorique(db(), 999, 2604));
  // The hours add 10 + 5 with the null cell as zero, giving 15; situation 999 has no majored
  // index, so it reads zero.
  EXPECT_EQ(agent_.mHistHS, Int(15));
  EXPECT_EQ(agent_.mHistINDM, Currency());
  // A history that cannot be read is not a month without one: logged, then raised.
  Exec("ALTER TABLE QIRGPCUMUL RENAME TO QIRGPCUMUL_X");
  // Renaming the table makes the query fail; that failure is logged, then raised as VbError, and
  // the name is restored afterwards.
  EXPECT_THROW((void)agent_.LoadHistorique(db(), employer::kFullTimeCivilServant, 2604), VbError);
  EXPECT_NE(ReadLog().find("++ERREUR++ TABLE4 LoadHistorique( 101 / 2604) : "), std::string::npos);
  Exec("ALTER TABLE QIRGPCUMUL_X RENAME TO QIRGPCUMUL");
}

TEST_P(AgentLoadTest, FirstPeriodOfTheYearCarriesTheRepaidCapitalOver) {
  // A year row (MM 0) and a December period are added, both closed, so a first period of the year
  // has rows to ignore or carry.
  fixture_.Add("QIRGPERIOD", {{"ID", 2500},
                              {"IDETABLISSEMENT", employer::kEstablishment},
                              {"DATEDEBUT", "2025-01-01"},
                              {"DATEFIN", "2025-12-31"},
                              {"AA", 2025},
                              {"MM", 0},
                              {"FERME", "1"}});
  fixture_.Add("QIRGPERIOD", {{"ID", 2512},
                              {"IDETABLISSEMENT", employer::kEstablishment},
                              {"DATEDEBUT", "2025-12-01"},
                              {"DATEFIN", "2025-12-31"},
                              {"AA", 2025},
                              {"MM", 12},
                              {"FERME", "1"}});
  const int situ = employer::kFullTimeCivilServant;
  fixture_.Add("QIRGPCUMUL", {{"IDPERIODE", 2512}, {"ID", 97}, {"IDSITU", situ}, {"C410", "3000"}});
  fixture_.Add(
      "QIRGPCUMUL",
      {{"IDPERIODE", 2500}, {"ID", 96}, {"IDSITU", situ}, {"C410", "36000"}, {"C524", "77"}});
  // With the first month, the period is the year's first; the load must then start its totals
  // afresh.
  Prepare(employer::PeriodOfMonth(1));
  ASSERT_TRUE(periode_.FirstPeriode);
  ASSERT_TRUE(Load(employer::kFullTimeCivilServant)) << ReadLog();
  // December's 3000 and the year row's 36000 in cell 10 are not carried; only cell 124 (C524 = 77)
  // carries over, into both the year totals and month-0, not the month.
  EXPECT_EQ(agent_.GetElementTcc4(10), Currency());
  EXPECT_EQ(agent_.GetElementTcc4(124), Int(77));
  EXPECT_EQ(agent_.GetElementCumulMois0(124), Int(77));
  EXPECT_EQ(agent_.GetElementCumulMois(124), Currency());
  // The previous period's row is not read across the change of year.
  EXPECT_EQ(agent_.GetElementTMoisPrec(10), Currency());
}

TEST_P(AgentLoadTest, ShortContractIsReadOnlyWithWithholdingAtSource) {
  Prepare();
  // With Pas nonzero the short-contract flag and the cross-border code are read from situation
  // 103.
  Exec("UPDATE QIRGPSITU SET CONTRATCOURT = 1, S21_G00_30_022 = '02' WHERE ID = 103");
  ASSERT_TRUE(Load(employer::kContractAgent)) << ReadLog();
  EXPECT_TRUE(agent_.mCONTRATCOURT);
  EXPECT_EQ(agent_.mFRONTALIER, "02");
  // With Pas at 0 the same situation loads with the flag false and the code empty, although the
  // previous load had set them.
  periode_.Etablissement->Pas = 0;
  ASSERT_TRUE(Load(employer::kContractAgent)) << ReadLog();
  EXPECT_FALSE(agent_.mCONTRATCOURT);
  EXPECT_EQ(agent_.mFRONTALIER, "");
  // A column read only with withholding at source fails only the loads that read it.
  Exec("ALTER TABLE QIRGPSITU DROP COLUMN CONTRATCOURT");
  db().Disconnect();
  ASSERT_TRUE(db().Connect());
  EXPECT_TRUE(Load(employer::kContractAgent)) << ReadLog();
  periode_.Etablissement->Pas = 1;
  EXPECT_FALSE(Load(employer::kContractAgent));
  EXPECT_EQ(db().ErreurBase(),
            "[42S22] Colonne QIRGPSITU.CONTRATCOURT absente du schéma de la base de données");
}

TEST_P(AgentLoadTest, FailedLoaderQueryStopsTheLoadWithItsText) {
  Prepare();
  // Without the standing-items table the load fails at that step; last_error names the table, and
  // the log names the step with situation 101.
  Exec("DROP TABLE QIRGPRUBAGENT");
  EXPECT_FALSE(Load(employer::kFullTimeCivilServant));
  EXPECT_EQ(Context().last_error,
            "Erreur au chargement des rubrique de l'agent dans QIRGPRUBAGENT");
  EXPECT_NE(ReadLog().find("AGENT LoadRubAgent( 101) : "), std::string::npos);
  periode_.Etablissement.reset();  // a period without its establishment cannot load a situation
  // Without an establishment the period cannot load a situation, and the failure carries the
  // situation-table text.
  EXPECT_FALSE(Load(employer::kFullTimeCivilServant));
  EXPECT_EQ(Context().last_error, "Erreur au chargement de l'agent dans QIRGPSITU");
}

REMUVAX_DB_TEST_SUITE(AgentLoadTest);

}  // namespace
}  // namespace remuvax
