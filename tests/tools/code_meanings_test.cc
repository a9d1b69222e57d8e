// The command line's explanation of a negative code: after the engine's own text, what the code
// means (the README's code table, row by row) and which situation, period or database it was.
#include "code_meanings.h"

#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "gtest/gtest.h"

#include "driver/codes_calc.h"
#include "fixtures/employer.h"
#include "fixtures/fixture.h"
#include "testing/db_support.h"
#include "testing/test_env.h"
#include "tools/run_host.h"

namespace remuvax {
namespace {

namespace employer = fixtures::employer;
using tools::CodeMeanings;
using tools::ExplainCode;

// True when part occurs anywhere in text; the README checks below wrap part in newlines so that
// only a whole line matches.
bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// Every negative code a payslip can return has its row, once, and the README's code table holds
// each row as it is written in the tool.
TEST(CodeMeanings, OneRowPerCodeAsTheReadmeSaysIt) {
  // Every negative code a payslip can return. A new code needs an entry here and a row in
  // CodeMeanings(), or the set comparison below fails.
  const std::vector<int16_t> codes = {kCodeErreurConnexion,
                                      kCodeErreurInitConnexion,
                                      kCodeErreurPeriode,
                                      kCodePeriodeFermee,
                                      kCodeMoisUlterieurCalcule,
                                      kCodeErreurEtablissement,
                                      kCodeErreurRubriques,
                                      kCodeErreurAgent,
                                      kCodeRefusTestAgent,
                                      kCodeErreurVariables,
                                      kCodeErreurAbsences,
                                      kCodeAgentNonCalculable,
                                      kCodeNetCibleNonAtteint,
                                      kCodeErreurExecution,
                                      kCodeErreurPasseCharges,
                                      kCodeErreurPasseBas,
                                      kCodeMajAgentErreurSuppressionCumul,
                                      kCodeMajAgentErreurSuppressionLignes,
                                      kCodeMajAgentErreurInsertionLignes,
                                      kCodeMajAgentErreurInsertionCumuls,
                                      kCodeMajAgentErreurEtat,
                                      kCodeMajAgentErreurEtatSuivi};
  std::set<int16_t> seen;
  for (const tools::CodeMeaning& row : CodeMeanings()) {
    // set::insert gives false in .second for a code already seen, so a second row for the same
    // code fails and the message names that code.
    EXPECT_TRUE(seen.insert(row.code).second) << "two rows for " << row.code;
  }
  // Equality checks both directions: no listed code lacks a row, and no row carries a code outside
  // the list.
  EXPECT_EQ(seen, std::set<int16_t>(codes.begin(), codes.end()));

  const char* source = std::getenv("REMUVAX_TEST_SOURCE_DIR");
  // Stops the test when the variable is unset, since building a path from a null pointer below
  // would be undefined.
  ASSERT_NE(source, nullptr);
  const std::string readme = testing::ReadFile(std::string(source) + "/README.md");
  // An empty read stops the test here, instead of failing every row check below with a less
  // telling message.
  ASSERT_FALSE(readme.empty());
  for (const tools::CodeMeaning& row : CodeMeanings()) {
    // Builds the table line exactly as the README must hold it; a row with code -21 gives a line
    // starting "| -21 | ", followed by the row's meaning and " |".
    const std::string line = "| " + std::to_string(row.code) + " | " + row.meaning + " |";
    // The newlines on both sides make the match a whole README line, so a row that is only the
    // start of a longer line does not pass.
    EXPECT_TRUE(Contains(readme, "\n" + line + "\n")) << line;
  }
  for (const tools::CauseMeaning& row : tools::CauseMeanings()) {
    // Cause rows are written with the code, the word "with" and the quoted marker, e.g. "| -27
    // with \"marker\" | meaning |".
    const std::string line =
        "| " + std::to_string(row.code) + " with \"" + row.marker + "\" | " + row.meaning + " |";
    EXPECT_TRUE(Contains(readme, "\n" + line + "\n")) << line;
    // when_storing may be null; such a row has only its table line checked.
    if (row.when_storing != nullptr) {
      // Looser than the line checks: the text only has to follow "; " somewhere in the README.
      EXPECT_TRUE(Contains(readme, std::string("; ") + row.when_storing)) << row.when_storing;
    }
  }
}

TEST(CodeMeanings, NamesTheIdsOfTheCode) {
  // The three IDs are the database, the situation and the period, as the expected texts below show
  // them.
  const tools::CodeIds ids = {"/srv/paie.sqlite", 100, 2606};
  // Which IDs are named depends on the code: a period error names only the period.
  EXPECT_EQ(ExplainCode(kCodeErreurPeriode, ids),
            "period not found, or its read failed (period 2606)");
  EXPECT_EQ(ExplainCode(kCodeRefusTestAgent, ids),
            "employee refused by the test: archived, forbidden, paid or refused; nothing written "
            "(situation 100)");
  // A connection failure names only the database, not the situation or period.
  EXPECT_EQ(ExplainCode(kCodeErreurConnexion, ids),
            "connection failed (database /srv/paie.sqlite)");
  // A failure inside the lower pass names both the situation and the period.
  EXPECT_EQ(ExplainCode(kCodeErreurPasseBas, ids),
            "a run-time error stopped the lower pass (situation 100, period 2606)");
  // -27 means what its cause says: the situation's lock past its wait writes nothing at all.
  EXPECT_EQ(ExplainCode(kCodeMajAgentErreurEtat, ids,
                        "Erreur à la mise à jour de l'état calculé de l'agent\r\nVerrou situation "
                        "100 : non obtenu après 30 s"),
            "storing: another engine kept the situation locked past the wait; nothing written, "
            "not even a pay state (situation 100, period 2606)");
  // A lock request that failed otherwise is told as such, with its cause in the engine's text.
  EXPECT_EQ(ExplainCode(kCodeMajAgentErreurEtat, ids,
                        "Erreur à la mise à jour de l'état calculé de l'agent\r\nVerrou situation "
                        "100 : la demande du verrou a échoué : GET_LOCK : NULL, demande "
                        "interrompue par le serveur"),
            "storing: the request for the situation's lock failed (the server's answer follows "
            "the engine's text); nothing written, not even a pay state (situation 100, period "
            "2606)");
  // Engine text with no lock marker in it gets the code's own storing row, not one of the lock
  // causes above.
  EXPECT_EQ(ExplainCode(kCodeMajAgentErreurEtat, ids, "Erreur à la mise à jour de l'état"),
            "storing: the pay state not written; nothing stored (situation 100, period 2606)");
  // Success and a code with no row both give an empty string, so nothing is added after the
  // engine's text.
  EXPECT_EQ(ExplainCode(kCodeSucces, ids), "");
  EXPECT_EQ(ExplainCode(-12345, ids), "");
}

// After a lost connection the line says what became of the payslip: a commit whose outcome is
// unknown is neither "not computed" nor "nothing stored", whether no new connection could be
// opened or only the question on it failed; a rerun that lost its connection too stored nothing;
// a withholding rate that could not be read is no missing rate.
TEST(CodeMeanings, TellsWhatALostConnectionLeft) {
  // The database is named "paie" here, the same name the engine's texts below use.
  const tools::CodeIds ids = {"paie", 100, 2606};
  // Shared start of the two unknown-outcome cases; they differ only in what follows "issue
  // inconnue, ".
  const std::string commit =
      "Connexion à la base paie perdue pendant la validation (COMMIT) du bulletin (situation 100, "
      "période 2606) : issue inconnue, ";
  // Each case pairs a code and an engine text with the outcome phrase FailureOutcome must give and
  // the explanation ExplainCode must give.
  const struct {
    int16_t code;
    std::string error;
    const char* outcome;
    const char* meaning;
  } cases[] = {
      {kCodeErreurConnexion,
       commit + "connexion non rétablie ; le bulletin est peut-être enregistré. ...\r\nConnexion "
                "à la base paie perdue, non rétablie après 4 essais en 5 s",
       "payslip computed, whether it was stored is unknown",
       "the connection was lost at the payslip's commit and could not be opened again: whether "
       "the payslip was stored is unknown (the engine's text names the row that tells); "
       "computing it again is safe (database paie)"},
      {kCodeErreurConnexion,
       commit + "connexion rétablie mais la lecture de son enregistrement a échoué ; le bulletin "
                "est peut-être enregistré. ...",
       "payslip computed, whether it was stored is unknown",
       "the connection was lost at the payslip's commit and opened again, but reading whether "
       "the payslip was stored failed: that is unknown (the engine's text names the row that "
       "tells); computing it again is safe (database paie)"},
      {kCodeErreurConnexion,
       "Connexion à la base paie perdue à nouveau pendant le calcul du bulletin (situation 100, "
       "période 2606), déjà repris une fois sur une nouvelle connexion : rien n'en a été "
       "enregistré",
       "payslip not computed",
       "the connection was lost again by the payslip's rerun on a new connection: nothing of it "
       "stored (a payslip stored earlier for the period stays as it was); computing it again is "
       "safe (database paie)"},
      {kCodeErreurConnexion, "Erreur de connexion à la base paie", "payslip not computed",
       "connection failed (database paie)"},
      {kCodeAgentNonCalculable,
       "Erreur au chargement du taux de prélèvement à la source\r\n[08S01] Lost connection",
       "payslip not computed",
       "the withholding rate's read failed (the database's answer follows the engine's text) "
       "(situation 100, period 2606)"},
      {kCodeAgentNonCalculable,
       "Agent non calculable : aucun taux renseigné pour le prélèvement à la source",
       "payslip not computed",
       "no withholding rate where one is due, or nothing to pay (situation 100, period 2606)"},
  };
  // The first four cases share one code, yet their expected outcomes and explanations differ, so
  // both functions must choose by the engine's text and not by the code alone.
  for (const auto& c : cases) {
    // Names the engine text in any failure message, since several cases share the same code.
    SCOPED_TRACE(c.error);
    EXPECT_EQ(tools::FailureOutcome(c.code, c.error), c.outcome);
    EXPECT_EQ(ExplainCode(c.code, ids, c.error), c.meaning);
  }
}

// The host on the fixture employer: the engine's text is kept as it is, the explanation follows.
class CodeMeaningsTest : public testing::DbTest {};

// Runs once per database the suite is parameterized on; the fixture employer supplies the
// situations and the open period.
TEST_P(CodeMeaningsTest, CalcExplainsTheCodeAfterTheEnginesText) {
  LoadFixture(fixtures::Fixture::Employer());
  std::vector<std::string> connection = {"--base", database().name()};
  if (IsSqlite()) {
    // SQLite needs only the driver; the database's name is already passed with --base.
    connection.insert(connection.end(), {"--driver", "sqlite"});
  } else {
    testing::MariaDbServer s;
    // The test stops when no MariaDB server is configured for it.
    ASSERT_TRUE(testing::GetMariaDbServer(s));
    connection.insert(connection.end(), {"--driver", "mysql", "--host", s.host, "--port", s.port,
                                         "--user", s.user, "--password", s.password});
  }
  const std::string situ = std::to_string(employer::kFullTimeCivilServant);
  const std::string open = std::to_string(employer::kOpenPeriod);
  // The closed-period explanation shared by the last two cases; the one run with --update adds
  // what that update wrote.
  const std::string closed =
      "the period is closed: no payslip of it is computed or stored; compute a later month, or "
      "reopen the period (FERME '0' in QIRGPERIOD)";
  struct Case {
    int situation, period;
    std::vector<std::string> more;
    // The mixed spacing of the field comments is left as written.
    std::string error;                 // the whole line on stderr
    // Statements that change the database for this case and for every case after it.
    std::vector<std::string> prepare;  // run on the database before the case
  } cases[] = {
      {employer::kFullTimeCivilServant,
       2699,
       {},
       "remuvax calc: payslip not computed (code -20): Erreur au chargement de la période! -- "
       "period not found, or its read failed (period 2699)",
       {}},
      {employer::kArchivedSituation,
       employer::kOpenPeriod,
       {},
       "remuvax calc: payslip not computed (code -60): Agent non calculable : archivé -- "
       "employee refused by the test: archived, "
       "forbidden, paid or refused; nothing written (situation " +
           std::to_string(employer::kArchivedSituation) + ")",
       {}},
      // A situation that is not there is told from one whose read failed.
      {999,
       employer::kOpenPeriod,
       {},
       "remuvax calc: payslip not computed (code -100): Erreur au chargement de l'agent dans "
       "QIRGPSITU -- the situation is not in QIRGPSITU: its read ran and found no row of that ID; "
       "nothing written (situation 999)",
       {}},
      {employer::kFullTimeCivilServant,
       employer::kOpenPeriod,
       {},
       "the situation's read in QIRGPSITU failed (the database's answer follows the engine's "
       "text); nothing written (situation " +
           situ + ")",
       {"ALTER TABLE QIRGPSITU RENAME TO QIRGPSITU_AILLEURS"}},
      // A closed period: what to do, and what an update wrote.
      {employer::kFullTimeCivilServant,
       employer::kOpenPeriod,
       {},
       "remuvax calc: payslip not computed (code -21): La période de paie à calculer est "
       "fermée! -- " +
           closed + " (situation " + situ + ", period " + open + ")",
       {"ALTER TABLE QIRGPSITU_AILLEURS RENAME TO QIRGPSITU",
        "UPDATE QIRGPERIOD SET FERME = '1' WHERE ID = " + open}},
      {employer::kFullTimeCivilServant,
       employer::kOpenPeriod,
       {"--update"},
       "remuvax calc: payslip not computed (code -21): La période de paie à calculer est "
       "fermée! -- " +
           closed +
           "; the situation's pay state for the period is now 3 (failed) in QIRXETATPAIE, unless "
           "it was 6 (paid); a payslip stored before keeps its lines and totals (situation " +
           situ + ", period " + open + ")",
       {}},
  };
  // Cases run in order on one database: the fourth renames QIRGPSITU so the situation's read
  // fails, the fifth renames it back and closes the period, and the sixth relies on the period
  // staying closed. Reordering them breaks the expectations.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    // Most cases have no statements to run, so the database stays as the previous case left it.
    ExecAll(c.prepare);
    std::vector<std::string> args = {"calc", "--situation", std::to_string(c.situation), "--period",
                                     std::to_string(c.period)};
    args.insert(args.end(), c.more.begin(), c.more.end());
    // Connection options go after the case's own extra options, such as --update.
    args.insert(args.end(), connection.begin(), connection.end());
    testing::HostOutput run = testing::RunRemuvax(args);
    // Each case is a failed payslip, and the host exits with status 1 for each of them.
    EXPECT_EQ(run.status, 1);
    // Expected texts starting with the tool's prefix are the whole stderr line. The renamed-table
    // case fixes only the tail, because the engine's text before it holds the database's answer,
    // which the case does not spell out.
    if (c.error.starts_with("remuvax calc: ")) {
      EXPECT_EQ(run.err, c.error + "\n");
    } else {
      // The " -- " separator makes sure the explanation follows the engine's text rather than
      // appearing somewhere else in it.
      EXPECT_TRUE(run.err.ends_with(" -- " + c.error + "\n")) << run.err;
    }
  }
  // As the last line said: the update wrote the failed pay state.
  EXPECT_EQ(
      Query("SELECT ETAT FROM QIRXETATPAIE WHERE IDSITU = " + situ + " AND IDPERIODE = " + open)
          .Get(size_t{0})
          .ToLong(),
      3);
}

// The TEST_P above runs only once its suite is instantiated, which this line does.
REMUVAX_DB_TEST_SUITE(CodeMeaningsTest);

}  // namespace
}  // namespace remuvax
