// `remuvax batch` run as a program on both databases: what it prints and the exit status it gives.
#include "batch_command.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "gtest/gtest.h"

#include "driver/bulletins_stockes.h"
#include "driver/codes_calc.h"
#include "fixtures/employer.h"
#include "fixtures/fixture.h"
#include "host_common.h"
#include "runtime/db/attentes.h"
#include "runtime/db/base_donnees.h"
#include "runtime/db/odbc.h"
#include "runtime/db/odbc_test_seam.h"
#include "runtime/db/schema.h"
#include "runtime/db/verrou.h"
#include "runtime/text.h"
#include "testing/db_support.h"
#include "testing/disque_plein.h"
#include "testing/rubriques_fixture.h"
#include "testing/test_env.h"
#include "tools/run_host.h"

namespace remuvax {
namespace {

namespace employer = fixtures::employer;
using fixtures::Fixture;
using testing::DbTest;

struct Sortie {
  int status = -1;
  std::string out;
};

// The command-line program built beside this test program.
std::string Programme() {
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe");
  return (self.parent_path().parent_path() / "tools" / "remuvax").string();
}

// Where the commands printed for a run given --connexion with a password say the password is.
constexpr char kNoteMotDePasse[] =
    "with the password in $REMUVAX_PASSWORD (this run had it from --connexion)";

class BatchCommandTest : public DbTest {
 protected:
  // The connection text of the test's database, as a host passes it.
  std::string Base() {
    BaseDonnees b;
    database().Configure(b);
    const std::string sep = "\xC2\xA4";
    std::string text =
        b.NomBase() + sep + b.UserBase() + sep + b.MotPasseBase() + sep + b.DriverBase();
    if (!IsSqlite()) text += sep + b.HostBase() + sep + b.PortBase();
    return text;
  }

  // The same database named by the field options, as `remuvax calc` takes them.
  std::vector<std::string> Champs() {
    BaseDonnees b;
    database().Configure(b);
    std::vector<std::string> champs = {"--base", b.NomBase(), "--driver", b.DriverBase()};
    if (IsSqlite()) return champs;
    for (const std::string& c :
         {std::string("--host"), b.HostBase(), std::string("--port"), b.PortBase(),
          std::string("--user"), b.UserBase(), std::string("--password"), b.MotPasseBase()}) {
      champs.push_back(c);
    }
    return champs;
  }

  // This database as the commands the runner prints give it, after their own options, for a run
  // given --connexion Base(): on a server the password is left to REMUVAX_PASSWORD.
  // `note`: with the shell comment that names where the password is, as a line to paste ends.
  std::string Collees(bool note = true) {
    BaseDonnees b;
    database().Configure(b);
    if (IsSqlite()) return "--sqlite " + b.NomBase();
    return "--base " + b.NomBase() + " --driver " + b.DriverBase() + " --user " + b.UserBase() +
           " --host " + b.HostBase() + " --port " + b.PortBase() +
           (note ? "  # " + std::string(kNoteMotDePasse) : "");
  }
  // The one number `sql` reads.
  int64_t Compte(const std::string& sql) { return Query(sql).Get(size_t{0}).ToLong(); }
  // The command the runner prints to resume batch `id`.
  std::string Reprise(int id) {
    return "remuvax batch --id " + std::to_string(id) + " --resume " + Collees();
  }

  // What follows `after` in `out`, to the end of its line ("" when `out` does not hold it).
  static std::string Suite(const std::string& out, const std::string& after) {
    const size_t at = out.find(after);
    if (at == std::string::npos) return "";
    const size_t start = at + after.size();
    return out.substr(start, out.find('\n', start) - start);
  }

  // Runs `line`, a command the runner printed, as the operator pastes it: through /bin/sh, in the
  // test's working folder, the built `remuvax` first on the PATH and, on a server, the password in
  // REMUVAX_PASSWORD as the printed line asks. Its output (stderr joined) and its exit status.
  Sortie Colle(const std::string& line) {
    BaseDonnees b;
    database().Configure(b);
    const std::string bin = std::filesystem::path(Programme()).parent_path().string();
    const std::string cmd =
        "TEMP=" + tools::ShellWord(testing::MakeTempDir("cli")) + " PATH=" + tools::ShellWord(bin) +
        ":\"$PATH\"" +
        (IsSqlite() ? "" : " REMUVAX_PASSWORD=" + tools::ShellWord(b.MotPasseBase())) +
        " /bin/sh -c " + tools::ShellWord(line) + " 2>&1";
    Sortie run;
    FILE* pipe = popen(cmd.c_str(), "r");
    if (pipe == nullptr) return run;
    char buf[4096];
    size_t n = 0;
    while ((n = fread(buf, 1, sizeof buf, pipe)) > 0) run.out.append(buf, n);
    const int raw = pclose(pipe);
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return run;
  }

  // The run exited with `status` and printed `part`.
  static ::testing::AssertionResult Dit(const Sortie& run, int status, const std::string& part) {
    if (run.status == status && run.out.find(part) != std::string::npos) {
      return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "status " << run.status << " (expected " << status
                                         << "), expected a part \"" << part << "\" in:\n"
                                         << run.out;
  }

  // Runs the program with its output into a pipe (not a terminal); stderr joins stdout. Without
  // `connexion`, `args` name the database.
  Sortie Lance(const std::string& args, bool connexion = true) {
    const std::string dir = testing::MakeTempDir("cli");
    const std::string cmd = "TEMP=" + dir + " '" + Programme() + "' batch " +
                            (connexion ? "--connexion '" + Base() + "' " : "") + args + " 2>&1";
    Sortie run;
    FILE* pipe = popen(cmd.c_str(), "r");
    if (pipe == nullptr) return run;
    char buf[4096];
    size_t n = 0;
    while ((n = fread(buf, 1, sizeof buf, pipe)) > 0) run.out.append(buf, n);
    const int raw = pclose(pipe);
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return run;
  }

  // Runs `remuvax batch` with `args` (after "batch") in this process, so that the test's seams
  // reach its engine; its output (not a terminal), stderr joining stdout, into a file.
  static Sortie LanceIci(std::vector<std::string> args) {
    const std::string out = testing::MakeTempDir("cli") + "/out";
    std::fflush(stdout);
    std::fflush(stderr);
    const int garde_out = dup(1), garde_err = dup(2);
    const int f = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    EXPECT_TRUE(f >= 0 && dup2(f, 1) == 1 && dup2(f, 2) == 2);
    close(f);
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    Sortie run;
    run.status = tools::BatchCommand(static_cast<int>(args.size()), argv.data());
    std::fflush(stdout);
    std::fflush(stderr);
    dup2(garde_out, 1);
    dup2(garde_err, 2);
    close(garde_out);
    close(garde_err);
    run.out = testing::ReadFile(out);
    return run;
  }

  // A live runner of batch `id`: a connection of its own holding the batch's run lock.
  struct Vivant {
    BaseDonnees base;
    std::optional<VerrouExecution> verrou;
  };
  // The runner holds the lock while the result lives.
  std::unique_ptr<Vivant> TientLeBatch(int id) {
    auto vivant = std::make_unique<Vivant>();
    database().Configure(vivant->base);
    EXPECT_TRUE(vivant->base.Connect());
    vivant->verrou.emplace(vivant->base, "lot." + std::to_string(id));
    EXPECT_EQ(vivant->verrou->Prend(), VerrouExecution::Resultat::kTenu);
    return vivant;
  }
};

TEST_P(BatchCommandTest, ReportsWhatRanAndExitsWithItsStatus) {
  Fixture f = Fixture::Employer();
  f.Row("QIRGPBATCH", {{"ID", employer::kQueuedBatch}}).Set("DATEB", "2099-01-01");
  LoadFixture(f);

  Sortie none = Lance("");
  EXPECT_EQ(none.status, 0) << none.out;
  EXPECT_NE(none.out.find("No batch is due."), std::string::npos) << none.out;

  Sortie missing = Lance("--id 77");
  EXPECT_EQ(missing.status, 1) << missing.out;
  EXPECT_NE(missing.out.find("Batch 77: the batch could not be read (-50)\n"
                             "  Erreur à la lecture du batch\n  Le batch 77 n'existe pas\n"),
            std::string::npos)
      << missing.out;

  Sortie done = Lance("--id 1");
  EXPECT_EQ(done.status, 1) << done.out;
  EXPECT_NE(done.out.find("(-51)"), std::string::npos) << done.out;

  // Ids are 32-bit: one past 16 bits is looked for, one past 32 bits is refused.
  Sortie large = Lance("--id 70000");
  EXPECT_EQ(large.status, 1) << large.out;
  EXPECT_NE(large.out.find("Batch 70000: the batch could not be read (-50)"), std::string::npos)
      << large.out;

  for (const char* id : {"zero", "0", "2147483648", "12x", ""}) {
    SCOPED_TRACE(id);
    Sortie wrong = Lance(std::string("--id '") + id + "'");
    EXPECT_EQ(wrong.status, 2) << wrong.out;
    EXPECT_EQ(wrong.out, std::string("remuvax batch: --id wants a number from 1 to 2147483647, "
                                     "not '") +
                             id + "' (see remuvax batch --help)\n");
  }
}

// What became of each payslip of the run, in the summary and in the exit status: a failed payslip
// or a situation left out is status 5, a payslip stored with a warning is counted as stored.
TEST_P(BatchCommandTest, ExitStatusAndSummarySayWhatBecameOfEachPayslip) {
  struct Case {
    const char* name;
    std::function<void(Fixture&)> donnees;
    const char* apres;  // SQL run once the fixture is loaded, or nullptr
    int status;
    std::vector<std::string> dits;  // parts of the output
    std::string logb = "";          // a part of the batch's log text
  } cases[] = {
      {"every payslip stored",
       nullptr,
       nullptr,
       0,
       {"finished (2)\n",
        "situations: 5, computed: 4, computed with errors: 0, refused by the test: 1, failed: 0\n"}},
      {"closed period: every payslip fails",
       [](Fixture& f) {
         f.Row("QIRGPERIOD", {{"ID", employer::kOpenPeriod}}).Set("FERME", "1");
       },
       nullptr,
       5,
       {"finished (2)\n",
        "situations: 5, computed: 0, computed with errors: 0, refused by the test: 0, failed: 5\n"
        "  failed situations:\n"
        "    5 situations, code -21: La période de paie à calculer est fermée!\n"
        "      situations 100, 101, 102, 103, 104\n  time: "}},
      {"a situation that does not exist",
       [](Fixture& f) {
         f.Add("QIRGPBATCHAGENT", {{"IDBATCH", employer::kQueuedBatch}, {"IDSITU", 999}});
       },
       nullptr,
       5,
       {"situations: 5, computed: 4, computed with errors: 0, refused by the test: 1, failed: 0\n",
        "  left out: situation(s) 999 of the batch, not in QIRGPSITU\n"},
       "Situations du batch absentes de QIRGPSITU, non calculées : 999"},
      {"no snapshot table: stored with a warning",
       nullptr,
       "DROP TABLE QIRGPSITU_HISTO",
       0,
       {"situations: 5, computed: 4, computed with errors: 0, refused by the test: 1, failed: 0\n",
        "  warning: 4 payslip(s) stored without the situation snapshot, QIRGPSITU_HISTO (code "
        "30)\n"},
       // Stored, so computed: the batch's log counts them as the summary does.
       "agents calculés = 4, en erreur de calcul = 0,"},
  };
  bool premier = true;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh database for each case.
    if (!std::exchange(premier, false)) {
      TearDown();
      SetUp();
    }
    Fixture f = Fixture::Employer();
    if (c.donnees) c.donnees(f);
    LoadFixture(f);
    if (c.apres != nullptr) Exec(c.apres);
    Sortie run = Lance("");
    for (const std::string& dit : c.dits) EXPECT_TRUE(Dit(run, c.status, dit));
    const std::string logb =
        Query("SELECT LOGB FROM QIRGPBATCH WHERE ID = 2").Get(size_t{0}).ToText();
    EXPECT_NE(logb.find(c.logb), std::string::npos) << logb;
  }
}

// Item 4530 (MONTANT= a formula) given to situations 101 (standing) and 103 (entered for June),
// its formula broken: both payslips are stored, each formula counting 0, but never told as clean.
void FormuleCassee(Fixture& f) {
  f.Add("QIRGPRUBAGENT", {{"IDSITU", employer::kFullTimeCivilServant},
                          {"RUB", "4530"},
                          {"VALEUR", "0"},
                          {"METH", "0"}});
  f.Add("QIRGPVARIABLES", {{"IDSITU", employer::kContractAgent},
                           {"IDENTREPRISE", employer::kEnterprise},
                           {"NRUBRIQUE", "4530"},
                           {"NORDRE", 1},
                           {"PDEBUT", "2026-06-01"},
                           {"PFIN", "2026-06-30"},
                           {"MONT_E", "0"}});
  f.Row("QIRGPRUBMETH", {{"CLERUB", "4530"}}).Set("METHODE", "MONTANT=SM*15/0");
}

std::string Rapport(int situation) {
  return "Situation " + std::to_string(situation) +
         " : rubrique 4530 : la formule \"MONTANT=SM*15/0\" ne peut pas être évaluée (erreur 11 : "
         "Division par zéro), elle vaut 0";
}

// A payslip stored with a report of the engine is computed with errors: counted and named apart
// with its first report, recorded with it instead of "Calculé", said in LOGB, and the batch (and
// `calc`) exits with 6.
TEST_P(BatchCommandTest, APayslipWithAReportOfTheEngineIsComputedWithErrors) {
  Fixture f = Fixture::Employer();
  FormuleCassee(f);
  LoadFixture(f);
  Sortie run = Lance("");
  // One cause for both: the report without the situation's id, then the situations.
  std::string commun = Rapport(101);
  commun.replace(commun.find("101"), 3, "<situation>");
  EXPECT_TRUE(Dit(run, 6,
                  "finished (2)\n  situations: 5, computed: 2, computed with errors: 2, refused by "
                  "the test: 1, failed: 0\n  computed with errors (stored; the first report of the "
                  "engine):\n    2 situations: " +
                      commun + "\n      situations 101, 103\n  refused by the test:\n"));
  // The progress line marks them too.
  EXPECT_TRUE(Dit(run, 6,
                  " 40 %  situation 101  code 0 (computed with errors)\n"
                  " 60 %  situation 102  code 0\n"
                  " 80 %  situation 103  code 0 (computed with errors)\n"));
  RowSet rs = Query(
      "SELECT IDSITU, STATUT, MESSAGE FROM QIRGPBATCHAGENT WHERE IDBATCH = 2 AND "
      "IDSITU IN (101, 102) ORDER BY IDSITU");
  ASSERT_FALSE(rs.AtEnd());
  EXPECT_EQ(rs.Get("STATUT").ToLong(), 0);
  EXPECT_EQ(rs.Get("MESSAGE").ToText(), Rapport(101));
  rs.Next();
  EXPECT_EQ(rs.Get("MESSAGE").ToText(), "Calculé");
  const std::string logb =
      Query("SELECT LOGB FROM QIRGPBATCH WHERE ID = 2").Get(size_t{0}).ToText();
  EXPECT_NE(logb.find("*** Situation=101 calculée avec erreurs : " + Rapport(101)),
            std::string::npos)
      << logb;
  EXPECT_NE(logb.find("calculés avec erreurs = 2"), std::string::npos) << logb;

  // `calc`, a preview or an update, exits with 6 and names the report on stderr.
  for (const char* update : {"", "--update"}) {
    SCOPED_TRACE(update);
    std::vector<std::string> args = {"calc",
                                     "--connexion",
                                     Base(),
                                     "--situation",
                                     "101",
                                     "--period",
                                     std::to_string(employer::kOpenPeriod)};
    if (*update != '\0') args.emplace_back(update);
    testing::HostOutput calc = testing::RunHost(args);
    EXPECT_EQ(calc.status, 6) << calc.out << calc.err;
    EXPECT_NE(calc.out.find("Return code: 0\n"), std::string::npos) << calc.out;
    EXPECT_NE(calc.err.find("remuvax calc: payslip computed with errors (" +
                            std::string(*update != '\0' ? "stored" : "not stored") +
                            "): " + Rapport(101) + "\n"),
              std::string::npos)
        << calc.err;
  }
  testing::HostOutput propre =
      testing::RunHost({"calc", "--connexion", Base(), "--situation", "102", "--period",
                        std::to_string(employer::kOpenPeriod)});
  EXPECT_EQ(propre.status, 0) << propre.out << propre.err;

  // Its snapshot not written either (30): recorded 0 with its report first, then that failure, cut
  // to the column, so that it still counts computed with errors (a resume reads it so).
  Exec("DROP TABLE QIRGPSITU_HISTO");
  Exec("UPDATE QIRGPBATCH SET STATUT = 0 WHERE ID = 2");
  EXPECT_TRUE(Dit(Lance(""), 6, "computed with errors: 2, refused by the test: 1, failed: 0\n"));
  rs = Query("SELECT STATUT, MESSAGE FROM QIRGPBATCHAGENT WHERE IDBATCH = 2 AND IDSITU = 101");
  EXPECT_EQ(rs.Get("STATUT").ToLong(), 0);
  const std::string message = rs.Get("MESSAGE").ToText();
  EXPECT_EQ(message.rfind(Rapport(101) + "\r\nErreur à l'historisation de la situation\r\n", 0), 0u)
      << message;
  EXPECT_LE(CharLength(message), 255u) << message;
}

// The run that finishes a resumed batch tells the whole batch: what its earlier runs recorded (a
// failure, a payslip computed with errors, a refusal) is counted, named and sets the exit status.
TEST_P(BatchCommandTest, AResumedBatchReportsTheEarlierRunsToo) {
  struct Cas {
    const char* nom;
    int statut;
    std::string message;
    int exit;
    std::string dit;
    // The summary's counts in the batch's log text, which a host reads.
    const char* logb;
  } cas[] = {
      {"an earlier failure", -27, "Verrou situation 101 : non obtenu après 30 s", 5,
       "situations: 5 in the batch, 4 by this run, computed: 3, computed with errors: 0, refused "
       "by the test: 1, failed: 1\n  failed situations:\n    situation 101, code -27: Verrou "
       "situation 101 : non obtenu après 30 s\n  refused by the test:\n    situation 100: Agent "
       "non calculable : archivé\n",
       "agents calculés = 4, en erreur de calcul = 1, nombre d'agents dans le batch = 5"},
      // A text of two lines reads as the first run printed it, its line break a space.
      {"an earlier failure told on two lines", -27,
       "Erreur à la mise à jour de l'état calculé de l'agent\r\nVerrou situation 101 : non "
       "obtenu après 30 s",
       5,
       "  failed situations:\n    situation 101, code -27: Erreur à la mise à jour de l'état "
       "calculé de l'agent Verrou situation 101 : non obtenu après 30 s\n",
       "agents calculés = 4, en erreur de calcul = 1, nombre d'agents dans le batch = 5"},
      {"an earlier payslip computed with errors", 0, Rapport(101), 6,
       "situations: 5 in the batch, 4 by this run, computed: 3, computed with errors: 1, refused "
       "by the test: 1, failed: 0\n  computed with errors (stored; the first report of the "
       "engine):\n    situation 101: " +
           Rapport(101) + "\n",
       "agents calculés = 4, en erreur de calcul = 0, calculés avec erreurs = 1, nombre d'agents "
       "dans le batch = 5"},
  };
  bool premier = true;
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.nom);
    if (!std::exchange(premier, false)) {
      TearDown();
      SetUp();
    }
    Fixture f = Fixture::Employer();
    f.Row("QIRGPBATCH", {{"ID", employer::kQueuedBatch}}).Set("STATUT", 1);
    f.Row("QIRGPBATCHAGENT",
          {{"IDBATCH", employer::kQueuedBatch}, {"IDSITU", employer::kFullTimeCivilServant}})
        .Set("STATUT", c.statut)
        .Set("MESSAGE", c.message);
    LoadFixture(f);
    Sortie run = Lance("--id 2 --resume");
    EXPECT_TRUE(Dit(run, c.exit, c.dit));
    EXPECT_EQ(run.out.find("situation 101  code"), std::string::npos) << run.out;
    EXPECT_EQ(Compte("SELECT STATUT FROM QIRGPBATCH WHERE ID = 2"), 2);
    const std::string logb =
        Query("SELECT LOGB FROM QIRGPBATCH WHERE ID = 2").Get(size_t{0}).ToText();
    EXPECT_NE(logb.find(c.logb), std::string::npos) << logb;
  }
}

// A run that fails says so on stderr, stdout keeping only what is not a failure; a batch that was
// not started, or resumed, says why from its state.
TEST_P(BatchCommandTest, AFailedRunSaysSoOnStderrWithTheBatchsState) {
  Fixture f = Fixture::Employer();
  f.Add("QIRGPBATCH", {{"ID", 7},
                       {"NOM", "Annulé"},
                       {"IDETABLISSEMENT", employer::kEstablishment},
                       {"IDPERIODE", employer::kOpenPeriod},
                       {"NIVEAULOG", 0},
                       {"DATEB", "2026-06-01"},
                       {"HEUREB", 0},
                       {"STATUT", 3}});
  f.Add("QIRGPBATCH", {{"ID", 8},
                       {"NOM", "Échoué"},
                       {"IDETABLISSEMENT", employer::kEstablishment},
                       {"IDPERIODE", employer::kOpenPeriod},
                       {"NIVEAULOG", 0},
                       {"DATEB", "2026-06-01"},
                       {"HEUREB", 0},
                       {"STATUT", -52}});
  LoadFixture(f);
  struct Cas {
    std::vector<std::string> args;
    std::string err;
  } cas[] = {
      {{"--id", "77"}, "Batch 77: the batch could not be read (-50)\n"},
      {{"--id", "1"},
       "Batch 1 \"Paie de mai 2026\": not started: the batch has finished (STATUT "
       "2) (-51)\n"},
      {{"--id", "1", "--resume"},
       "Batch 1 \"Paie de mai 2026\": not resumed: the batch has finished (STATUT 2) (-51)\n"},
      {{"--id", "7", "--resume"},
       "Batch 7 \"Annulé\": not resumed: the batch was cancelled (STATUT 3) (-51)\n"},
      {{"--id", "8", "--resume"},
       "Batch 8 \"Échoué\": not resumed: the batch has ended failed (STATUT -52) (-51)\n"
       "  once its cause is mended, queue it again: UPDATE QIRGPBATCH SET STATUT = 0, ANNULER = "
       "NULL WHERE ID = 8\n"},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.args[1] + (c.args.size() > 2 ? " " + c.args[2] : ""));
    std::vector<std::string> args = {"batch", "--connexion", Base()};
    args.insert(args.end(), c.args.begin(), c.args.end());
    testing::HostOutput run = testing::RunHost(args);
    EXPECT_EQ(run.status, 1) << run.out << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err.rfind(c.err, 0), 0u) << run.err;
    // A refusal told from the state says why on its own: nothing follows it.
    if (c.err.ends_with("(-51)\n") || c.err.ends_with("WHERE ID = 8\n")) {
      EXPECT_EQ(run.err, c.err);
    }
  }
  if (!IsSqlite()) return;
  const std::string absent = testing::MakeTempDir("absent") + "/paie.db";
  testing::HostOutput sans_fichier = testing::RunHost({"batch", "--sqlite", absent});
  EXPECT_EQ(sans_fichier.status, 1);
  EXPECT_EQ(sans_fichier.out, "");
  EXPECT_EQ(sans_fichier.err.rfind("Batch: no connection to the database (-1000)\n", 0), 0u)
      << sans_fichier.err;
}

// A run that could not use the database is headed with what happened, the engine's text on the
// next lines: a file of several names, another program's file. Nothing is written.
TEST_P(BatchCommandTest, ARefusedDatabaseFileIsHeadedWithWhatHappened) {
  if (!IsSqlite()) GTEST_SKIP() << "SQLite files";
  LoadFixture(Fixture::Employer());
  const std::string dir = testing::MakeTempDir("fichiers");
  const std::string lien = dir + "/paie.sqlite", autre = dir + "/autre.sqlite";
  std::filesystem::create_hard_link(database().name(), lien);
  {
    Connection cnx;
    cnx.Open("DRIVER=SQLite3;DATABASE=" + autre);
    Command(&cnx, "CREATE TABLE CLIENTS (ID INTEGER PRIMARY KEY, NOM TEXT)").Execute();
    cnx.Close();
  }
  struct Case {
    std::string file;
    std::string says;
  } cases[] = {
      {lien,
       "Batch: storing refused: the SQLite file has several names (hard links) (-1000)\n  La "
       "base SQLite " +
           lien + " a 2 noms (liens physiques)"},
      {autre,
       "Batch: the file is not a payroll database (another program's file?), left as it was "
       "(-1000)\n  Erreur de connexion à la base " +
           autre + "\n  Le fichier " + autre + " n'est pas une base de paie"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    EXPECT_TRUE(Dit(Lance("--sqlite '" + c.file + "'", false), 1, c.says));
  }
  std::filesystem::remove(lien);
  EXPECT_EQ(Compte("SELECT STATUT FROM QIRGPBATCH WHERE ID = 2"), 0);
}

// The summary names the failed situations by cause: a code and a text that reads the same once the
// situation's id is taken out, with every situation it struck, the most struck first; past ten
// causes it counts the rest. The demo's batch with two copies of its staff (31 situations),
// resumed: its earlier runs recorded two situations that waited for their lock and ten distinct
// failures, and the period closed meanwhile fails the nineteen others.
TEST_P(BatchCommandTest, TheSummaryGroupsFailuresByCause) {
  Fixture f = Fixture::DemoEmployer(3);
  f.Row("QIRGPERIOD", {{"ID", employer::kOpenPeriod}}).Set("FERME", "1");
  f.Row("QIRGPBATCH", {{"ID", employer::kDemoBatch}}).Set("STATUT", 1);
  for (int s = employer::kFullTimeCivilServant; s < employer::kLastDemoSituation; ++s) {
    const bool verrou = s <= employer::kPartTimeCivilServant;
    f.Row("QIRGPBATCHAGENT", {{"IDBATCH", employer::kDemoBatch}, {"IDSITU", s}})
        .Set("STATUT", verrou ? -27 : -22)
        .Set("MESSAGE", verrou
                            ? "Verrou situation " + std::to_string(s) + " : non obtenu après 30 s"
                            : "Cause " + std::string(1, static_cast<char>('A' + s - 103)));
  }
  LoadFixture(f);
  Sortie run = Lance("--id " + std::to_string(employer::kDemoBatch) + " --resume");
  std::string seules;
  for (int s = 103; s <= 110; ++s) {
    seules += "    situation " + std::to_string(s) + ", code -22: Cause " +
              std::string(1, static_cast<char>('A' + s - 103)) + "\n";
  }
  EXPECT_TRUE(
      Dit(run, 5,
          "situations: 31 in the batch, 19 by this run, computed: 0, computed with errors: "
          "0, refused by the test: 0, failed: 31\n  failed situations:\n"
          "    19 situations, code -21: La période de paie à calculer est fermée!\n"
          "      situations 113, 1105, 1106, 1107, 1108, 1109, 1110, 1111, 1112, 1113, 2105,"
          " 2106, 2107, 2108,\n"
          "                 2109, 2110, 2111, 2112, 2113\n"
          "    2 situations, code -27: Verrou situation <situation> : non obtenu après 30 s\n"
          "      situations 101, 102\n" +
              seules +
              "    and 2 more situation(s), 2 other cause(s): each situation's code and "
              "cause are in QIRGPBATCHAGENT (STATUT, MESSAGE)\n  time: "));
}

// A preload that fails says why; a batch left running that no runner holds, asked for by its id,
// comes with the command that resumes it.
TEST_P(BatchCommandTest, FailuresOfTheBatchSayTheirCause) {
  Fixture f = Fixture::Employer();
  f.Row("QIRGPBATCH", {{"ID", employer::kQueuedBatch}}).Set("IDPERIODE", 2699);
  LoadFixture(f);
  EXPECT_TRUE(Dit(Lance(""), 1,
                  "(-52)\n  Erreur au chargement global du batch \n"
                  "  Erreur au chargement des périodes \n  2699, période inexistante\n"
                  "  Une fois la cause corrigée, remettez le batch en attente : UPDATE QIRGPBATCH "
                  "SET STATUT = 0, ANNULER = NULL WHERE ID = 2\n"));

  Exec("UPDATE QIRGPBATCH SET STATUT = 1, IDPERIODE = " + std::to_string(employer::kOpenPeriod) +
       " WHERE ID = 2");
  // The refusal says why the batch was not started: the step's own line, which says only that it
  // failed, is left out.
  EXPECT_TRUE(Dit(Lance("--id 2"), 1,
                  "not started: the batch is running (STATUT 1) (-51)\n"
                  "  Batch 2 is left running (STATUT 1) and no runner holds it now (a runner "
                  "reconnecting to the database takes it back within 65 s): resume it with " +
                      Reprise(2) + "\n"));
  // A batch that has ended gets no such line.
  Sortie done = Lance("--id 1");
  EXPECT_EQ(done.out.find("resume it"), std::string::npos) << done.out;
}

// The batches no run takes are named even when nothing or something else runs: a due batch whose
// ANNULER is set (named; nothing written), and after the due batch's run a batch left running with
// no live runner (exit status 4 for a run otherwise clean).
TEST_P(BatchCommandTest, NamesTheBatchesNoRunTakes) {
  Fixture f = Fixture::Employer();
  f.Row("QIRGPBATCH", {{"ID", employer::kQueuedBatch}}).Set("ANNULER", "1");
  // Cancelled too, but not due yet: nothing to say of it.
  testing::BatchEnAttente(f, 9, 0, "Paie de juin 2026, reprise");
  f.Row("QIRGPBATCH", {{"ID", 9}}).Set("DATEB", "2099-01-01").Set("ANNULER", "1");
  f.Add("QIRGPBATCHAGENT", {{"IDBATCH", 9}, {"IDSITU", employer::kPartTimeCivilServant}});
  LoadFixture(f);
  const std::string etat = "SELECT STATUT, DATEDCALC, LOGB FROM QIRGPBATCH WHERE ID = 2";
  Sortie annule = Lance("");
  EXPECT_EQ(annule.status, 0) << annule.out;
  EXPECT_EQ(annule.out,
            "No batch is due.\nBatch 2 has ANNULER set and will not run (to run it, set its "
            "ANNULER to NULL)\n");
  RowSet rs = Query(etat);
  EXPECT_EQ(rs.Get("STATUT").ToLong(), 0);
  EXPECT_TRUE(rs.Get("DATEDCALC").IsNull());
  EXPECT_TRUE(rs.Get("LOGB").IsNull());

  // Batch 2 left running by a runner that died; batch 9 due, and run.
  Exec("UPDATE QIRGPBATCH SET STATUT = 1, ANNULER = NULL WHERE ID = 2");
  Exec("UPDATE QIRGPBATCH SET DATEB = '2026-06-01', ANNULER = NULL WHERE ID = 9");
  Sortie autre = Lance("");
  EXPECT_TRUE(Dit(autre, 4,
                  "Batch 9 \"Paie de juin 2026, reprise\": finished (2)\n"
                  "  situations: 1, computed: 1,"));
  EXPECT_NE(autre.out.find("Batch 2 is left running (STATUT 1) and no runner holds it now (a "
                           "runner reconnecting to the database takes it back within 65 s): "
                           "resume it with " +
                           Reprise(2) + "\n"),
            std::string::npos)
      << autre.out;
  EXPECT_EQ(Compte("SELECT STATUT FROM QIRGPBATCH WHERE ID = 9"), 2);

  // Held by a live runner, it is running indeed.
  Exec("UPDATE QIRGPBATCH SET STATUT = 0 WHERE ID = 9");
  const std::unique_ptr<Vivant> vivant = TientLeBatch(2);
  Sortie tenue = Lance("");
  EXPECT_TRUE(Dit(tenue, 0, "Batch 9 \"Paie de juin 2026, reprise\": finished (2)\n"));
  EXPECT_EQ(tenue.out.find("is left running"), std::string::npos) << tenue.out;
}

// The batches no run takes that cannot be read are a failure, never "none": the table is replaced
// by a view whose column cannot be computed on the rows of that list alone (a due batch whose
// ANNULER is set; a batch left running), which GetBatch never reads.
TEST_P(BatchCommandTest, TheBatchesNoRunTakesThatCannotBeReadAreAFailure) {
  if (!IsSqlite()) GTEST_SKIP() << "the view's failing column is SQLite's";
  struct Cas {
    const char* batch;  // the batch's row, as the list reads it
    const char* vue;    // the view's columns
    const char* dit;
  };
  const char* const kEchoue = "abs(-9223372036854775808)";
  LoadFixture(Fixture::Employer());
  for (const Cas& c : {
           Cas{"ANNULER = '1'",
               "ID, STATUT, CASE WHEN ANNULER = '1' THEN $ ELSE HEUREB END AS HEUREB",
               "remuvax batch: the batches whose ANNULER is set could not be read: "},
           Cas{"STATUT = 1, ANNULER = NULL",
               "CASE WHEN STATUT = 1 THEN $ ELSE ID END AS ID, STATUT, HEUREB",
               "remuvax batch: the batches left running could not be read: "},
       }) {
    SCOPED_TRACE(c.batch);
    Exec(std::string("UPDATE QIRGPBATCH SET ") + c.batch +
         " WHERE ID = " + std::to_string(employer::kQueuedBatch));
    Exec("ALTER TABLE QIRGPBATCH RENAME TO QIRGPBATCH_T");
    Exec("CREATE VIEW QIRGPBATCH AS SELECT " + ReplaceAll(c.vue, "$", kEchoue) +
         ", NOM, DATEB, ANNULER FROM QIRGPBATCH_T");
    testing::HostOutput run = testing::RunHost({"batch", "--connexion", Base()});
    EXPECT_EQ(run.status, 1) << run.out << run.err;
    EXPECT_EQ(run.out, "No batch is due.\n");
    EXPECT_EQ(run.err.rfind(c.dit, 0), 0u) << run.err;
    EXPECT_NE(run.err.find("overflow"), std::string::npos) << run.err;
    Exec("DROP VIEW QIRGPBATCH");
    Exec("ALTER TABLE QIRGPBATCH_T RENAME TO QIRGPBATCH");
  }
}

TEST_P(BatchCommandTest, PrintsProgressLinesAndASummary) {
  LoadFixture(Fixture::Employer());
  Sortie run = Lance("");
  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_NE(run.out.find(" 20 %  situation 100  code -60\n"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("100 %  situation 104  code "), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("Batch 2 \"Paie de juin 2026\": finished (2)"), std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("situations: 5, computed: "), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("refused by the test: 1, failed: "), std::string::npos) << run.out;
  EXPECT_NE(run.out.find(" ms per payslip"), std::string::npos) << run.out;
}

// Written to a file (a cron job's log), progress is a line per percent at most, whatever the size
// of the batch; the summary still names every situation. The log renamed while the batch runs (a
// rotation that moves it aside) loses no line: the lines go on in the new file at its name.
TEST_P(BatchCommandTest, ProgressToAFileIsALinePerPercentAndTheLogMayBeRotated) {
  if (!IsSqlite()) GTEST_SKIP() << "neither depends on the database";
  // 150 situations of a closed period, which fail at once: many situations, little time.
  Fixture f = Fixture::Employer();
  f.Row("QIRGPERIOD", {{"ID", employer::kOpenPeriod}}).Set("FERME", "1");
  const std::vector<fixtures::Field> modele = f.Row("QIRGPSITU", {{"ID", 102}}).fields;
  for (int situ = 5000; situ < 5145; ++situ) {
    f.Add("QIRGPSITU", modele).Set("ID", situ);
    f.Add("QIRGPBATCHAGENT", {{"IDBATCH", employer::kQueuedBatch}, {"IDSITU", situ}});
  }
  LoadFixture(f);
  const std::string dir = testing::MakeTempDir("cli");
  const std::string log = dir + "/Qir_Remuvax.log";
  const pid_t pid = testing::StartHost({"batch", "--connexion", Base()}, dir);
  // Moved aside twice, once the batch has begun to write its payslips' lines.
  int deplaces = 0;
  for (int i = 0; i < 20000 && deplaces < 2; ++i) {
    const std::string texte = testing::ReadFile(log);
    if (texte.find("Calcul unitaire Situation=") != std::string::npos) {
      ++deplaces;
      std::filesystem::rename(log, log + "." + std::to_string(deplaces));
    } else {
      usleep(500);
    }
  }
  const testing::HostOutput run = testing::WaitHost(pid, dir);
  EXPECT_EQ(run.status, 5) << run.out << run.err;
  // The progress lines come before the summary's first line.
  const std::string progression =
      run.out.substr(0, run.out.find("Batch 2 \"Paie de juin 2026\": "));
  const auto lignes = std::count(progression.begin(), progression.end(), '\n');
  EXPECT_LE(lignes, 101) << progression;
  EXPECT_GE(lignes, 99) << progression;
  EXPECT_EQ(progression.rfind("100 %  situation 5144  code -21\n"), progression.size() - 32)
      << progression;
  EXPECT_NE(run.out.find("failed: 150\n"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("situations 100, 101, 102, 103, 104, 5000, 5001,"), std::string::npos)
      << run.out;
  // Every payslip's line once, in one of the three files; the last in the file at the log's name.
  ASSERT_EQ(deplaces, 2) << "the batch ended before its log was moved aside";
  std::string tous;
  for (const std::string& nom : {log + ".1", log + ".2", log}) tous += testing::ReadFile(nom);
  std::map<int, int> vus;
  int total = 0;
  for (size_t p = 0; (p = tous.find("Calcul unitaire Situation=", p)) != std::string::npos; ++p) {
    ++vus[std::stoi(tous.substr(p + 26))];
    ++total;
  }
  for (int situ : {100, 101, 102, 103, 104, 5000, 5072, 5144}) EXPECT_EQ(vus[situ], 1) << situ;
  EXPECT_EQ(total, 150);
  EXPECT_NE(testing::ReadFile(log).find("Calcul unitaire Situation=5144,"), std::string::npos);
}

// Another program's write transaction on the SQLite file while one payslip of a batch is stored:
// that payslip waits in vain and fails, nothing of it written, and the batch goes on. It counts
// failed (status 5: the batch is finished, so running it again computes nothing), and the summary
// names it apart, "try later", with the command that computes it again, which then stores it.
TEST_P(BatchCommandTest, APayslipWhoseStoreWaitedInVainIsToTryLater) {
  if (!IsSqlite()) GTEST_SKIP() << "another program's write transaction on the SQLite file";
  // The batch's first payslip stored is situation 101's (the archived 100 taken out).
  Fixture f = Fixture::Employer();
  f.Remove("QIRGPBATCHAGENT", {{"IDSITU", employer::kArchivedSituation}});
  LoadFixture(f);
  // A statement waits a tenth of a second for the locked file, not 15 s.
  testing::WriteFile(std::string(std::getenv("REMUVAX_ROOT")) + "/QIRDRAN/BIN32/QIRWWWSRV.INI",
                     "[qirpaie]\nDriverodbcSQLite=DRIVER=SQLite3;DATABASE=$BD;Timeout=100\n");
  namespace seam = odbc_test_seam;
  const std::unique_ptr<Connection> autre = testing::OpenConnection(database());
  // The other program begins its write as situation 101's payslip is about to be stored (its
  // first statement makes it the database's writer), and ends it as the batch records that
  // payslip's result.
  seam::AvantRequete("DELETE FROM QIRXETATPAIE WHERE 1 = 0", [&] {
    Command(autre.get(), "BEGIN IMMEDIATE").Execute();
    seam::AvantRequete("QIRGPBATCHAGENT", [&] { Command(autre.get(), "ROLLBACK").Execute(); });
  });
  const Sortie run = LanceIci({"--connexion", Base()});
  seam::Reinitialise();
  EXPECT_TRUE(Dit(run, 5,
                  "situations: 4, computed: 3, computed with errors: 0, refused by the test: 0, "
                  "failed: 1\n  failed situations:\n    situation 101, code "));
  // The command names this run's database: pasted as printed, it stores the payslip.
  const std::string commande =
      "remuvax calc --situation 101 --period 2606 --update --sqlite " + database().name();
  EXPECT_TRUE(Dit(run, 5,
                  "  try later: 1 failed payslip(s) waited in vain to be stored, nothing of them "
                  "written: another program is writing the database (or a runner is storing): try "
                  "again later\n    compute it again:\n      " +
                      commande + "\n"));
  EXPECT_TRUE(Dit(run, 5, "database is locked"));
  const std::string stocke = "SELECT * FROM QIRGPCUMUL WHERE IDSITU = 101 AND IDPERIODE = 2606";
  EXPECT_TRUE(Query(stocke).empty());
  const std::string temp = testing::MakeTempDir("cli");
  FILE* pipe = popen(("TEMP=" + temp + " '" + Programme() + "'" +
                      commande.substr(std::string("remuvax").size()) + " >/dev/null 2>&1")
                         .c_str(),
                     "r");
  ASSERT_NE(pipe, nullptr);
  const int raw = pclose(pipe);
  EXPECT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 0) << raw;
  EXPECT_FALSE(Query(stocke).empty());
}

// Situation 101's lock waits in vain (on SQLite another engine keeps it past the waits, shortened
// here; on a server its request is answered as a wait that ran out): its payslip is to try later,
// and the "try later" lines name this run's database, on a server where its password is; pasted as
// printed once the lock is free, the command stores the payslip.
TEST_P(BatchCommandTest, ASituationKeptByAnotherEngineIsToComputeAgainWithThisRunsDatabase) {
  Fixture f = Fixture::Employer();
  f.Remove("QIRGPBATCHAGENT", {{"IDSITU", employer::kArchivedSituation}});
  LoadFixture(f);
  BaseDonnees autre;
  database().Configure(autre);
  ASSERT_TRUE(autre.Connect());
  Sortie run;
  if (IsSqlite()) {
    ASSERT_TRUE(VerrouSituation::Prend(autre, employer::kFullTimeCivilServant, 0));
    PlafonneAttentes(1);
    run = LanceIci({"--connexion", Base(), "--id", "2"});
    PlafonneAttentes(0);
    VerrouSituation::Libere(autre);
  } else {
    // The first situation lock's request: situation 101's, the batch's first.
    odbc_test_seam::DepasseAttente("GET_LOCK(?");
    run = LanceIci({"--connexion", Base(), "--id", "2"});
    odbc_test_seam::Reinitialise();
  }
  EXPECT_TRUE(Dit(run, 5,
                  std::string("    compute it again") +
                      (IsSqlite() ? "" : ", " + std::string(kNoteMotDePasse)) +
                      ":\n      remuvax calc --situation 101 --period 2606 --update " +
                      Collees(false) + "\n"));
  EXPECT_TRUE(Dit(Colle(Suite(run.out, "      ")), 0, ""));
  EXPECT_EQ(Compte("SELECT ETAT FROM QIRXETATPAIE WHERE IDSITU = 101 AND IDPERIODE = 2606"), 2);
}

// Another program that keeps the database written past every wait of the run (the waits shortened
// here) stops the batch, left running: the summary says so with the words of the claim's and
// `calc --update`'s same cause, and the batch is resumed once the other program is done.
TEST_P(BatchCommandTest, AWriteLockHeldPastTheWaitsIsSaidAsTryLater) {
  if (!IsSqlite()) GTEST_SKIP() << "another program's write transaction on the SQLite file";
  LoadFixture(Fixture::Employer());
  testing::WriteFile(std::string(std::getenv("REMUVAX_ROOT")) + "/QIRDRAN/BIN32/QIRWWWSRV.INI",
                     "[qirpaie]\nDriverodbcSQLite=DRIVER=SQLite3;DATABASE=$BD;Timeout=100\n");
  namespace seam = odbc_test_seam;
  const std::unique_ptr<Connection> autre = testing::OpenConnection(database());
  // The other program begins its write as the first payslip is about to be stored, and keeps it.
  seam::AvantRequete("DELETE FROM QIRXETATPAIE WHERE 1 = 0",
                     [&] { Command(autre.get(), "BEGIN IMMEDIATE").Execute(); });
  PlafonneAttentes(1);
  const Sortie run = LanceIci({"--connexion", Base()});
  PlafonneAttentes(0);
  seam::Reinitialise();
  Command(autre.get(), "ROLLBACK").Execute();
  for (const std::string& dit :
       {std::string("left running, resume it with " + Reprise(2) + "\n"),
        std::string("database is locked"),
        std::string("\n  another program is writing the database (or a runner is storing): try "
                    "again later\n")}) {
    EXPECT_TRUE(Dit(run, 4, dit));
  }
  EXPECT_EQ(Compte("SELECT STATUT FROM QIRGPBATCH WHERE ID = 2"), 1);
  EXPECT_TRUE(Dit(Lance("--id 2 --resume"), 0, "finished (2)"));
}

// A batch table that cannot be read is a failure with the database's reason, never "No batch is
// due."; a missing SQLite file is a connection failure, and the file is not created.
TEST_P(BatchCommandTest, UnreadableBatchTableFails) {
  // The engine's database (one of its tables, and its script version: without it the connection
  // itself fails, -1001), without the batch tables.
  Exec(CreateTableIfMissingSql("QIRGPERIOD",
                               IsSqlite() ? SqlDialect::kSqlite : SqlDialect::kMariaDb));
  Exec("CREATE TABLE QIRSCRIPTVERSION (SCRIPT VARCHAR(10), VERSION INTEGER)");
  Sortie sans_table = Lance("");
  EXPECT_EQ(sans_table.status, 1) << sans_table.out;
  EXPECT_EQ(sans_table.out.find("No batch is due."), std::string::npos) << sans_table.out;
  EXPECT_NE(sans_table.out.find("Batch: the batch could not be read (-50)\n"
                                "  Erreur à la lecture du batch\n  ["),
            std::string::npos)
      << sans_table.out;
  EXPECT_NE(LowerCase(sans_table.out).find("qirgpbatch"), std::string::npos) << sans_table.out;

  if (!IsSqlite()) return;
  const std::string absent = testing::MakeTempDir("absent") + "/paie.db";
  Sortie sans_fichier = Lance("--sqlite '" + absent + "'");
  EXPECT_EQ(sans_fichier.status, 1) << sans_fichier.out;
  EXPECT_NE(sans_fichier.out.find("no connection to the database (-1000)"), std::string::npos)
      << sans_fichier.out;
  EXPECT_NE(sans_fichier.out.find("Le fichier de la base SQLite n'existe pas : " + absent),
            std::string::npos)
      << sans_fichier.out;
  EXPECT_FALSE(std::filesystem::exists(absent));
}

// A complete batch whose end status cannot be written stays running, never marked failed: the
// command says so and exits with 4, and the resume, with nothing left to compute, writes its end.
// A resume whose start fails says why, with the database's answer, and clears nothing.
TEST_P(BatchCommandTest, TheEndAndTheStartOfABatchAreToldAsTheyAre) {
  LoadFixture(Fixture::Employer());
  auto situations = [&] {
    return testing::Lignes(*db().mCnx(), "QIRGPBATCHAGENT", "IDBATCH = 2", {});
  };
  auto statut = [&] {
    return Query("SELECT STATUT FROM QIRGPBATCH WHERE ID = 2").Get(size_t{0}).ToLong();
  };
  Refuse("refus_fin", "UPDATE", "QIRGPBATCH", "NEW.STATUT = 2");
  Sortie fin = Lance("");
  EXPECT_TRUE(
      Dit(fin, 4,
          "situations: 5 in the batch, 5 by this run, computed: 4, computed with errors: 0, "
          "refused by the test: 1, failed: 0\n"));
  EXPECT_TRUE(Dit(fin, 4,
                  "Batch 2 \"Paie de juin 2026\": the end status could not be written (-52): left "
                  "running, resume it with " +
                      Reprise(2) +
                      "\n  Le batch 2 reste en "
                      "cours (STATUT 1) : sa reprise écrira sa fin\n  ["));
  // The database's answer: the trigger's.
  EXPECT_TRUE(Dit(fin, 4, "]refus"));
  EXPECT_EQ(statut(), 1);
  Exec("DROP TRIGGER refus_fin");

  // Every update of the batch's row refused: the resume cannot take the batch back.
  Refuse("refus_reprise", "UPDATE", "QIRGPBATCH");
  const std::string enregistrees = situations();
  Sortie refus = Lance("--id 2 --resume");
  EXPECT_TRUE(Dit(refus, 1,
                  "Batch 2 \"Paie de juin 2026\": not resumed (-54)\n  Erreur à la reprise du "
                  "batch 2 : la reprise du batch (LOGB, DATEFCALC) a échoué ; le batch 2 reste tel "
                  "qu'il était\n  ["));
  EXPECT_TRUE(Dit(refus, 1, "]refus"));
  EXPECT_EQ(statut(), 1);
  EXPECT_EQ(situations(), enregistrees);
  Exec("DROP TRIGGER refus_reprise");

  EXPECT_TRUE(Dit(Lance("--id 2 --resume"), 0,
                  "finished (2)\n  situations: 5 in the batch, 0 by this run, computed: 4, "
                  "computed with errors: 0, refused by the test: 1, failed: 0\n"));
  EXPECT_EQ(statut(), kCodeBatchTermine);
}

// The queued batch left running by a runner that died after its first situation; then the same
// batch while this process holds its run lock, as a live runner does.
TEST_P(BatchCommandTest, ResumesADeadRunnersBatchButNotALiveOnes) {
  Fixture f = Fixture::Employer();
  f.Row("QIRGPBATCH", {{"ID", employer::kQueuedBatch}}).Set("STATUT", 1);
  f.Row("QIRGPBATCHAGENT",
        {{"IDBATCH", employer::kQueuedBatch}, {"IDSITU", employer::kArchivedSituation}})
      .Set("STATUT", -60)
      .Set("MESSAGE", "Agent non calculable : archivé");
  LoadFixture(f);

  Sortie sans_id = Lance("--resume");
  EXPECT_EQ(sans_id.status, 2) << sans_id.out;
  EXPECT_NE(sans_id.out.find("--resume needs the batch's --id"), std::string::npos) << sans_id.out;

  {
    const std::unique_ptr<Vivant> vivant = TientLeBatch(employer::kQueuedBatch);
    Sortie refus = Lance("--id 2 --resume");
    EXPECT_EQ(refus.status, 1) << refus.out;
    EXPECT_NE(refus.out.find("not resumed (-54)"), std::string::npos) << refus.out;
    EXPECT_NE(refus.out.find("Reprise refusée : le batch 2 est en cours dans un autre traitement"),
              std::string::npos)
        << refus.out;
  }

  Sortie reprise = Lance("--id 2 --resume");
  EXPECT_EQ(reprise.status, 0) << reprise.out;
  EXPECT_EQ(reprise.out.find("situation 100 "), std::string::npos) << reprise.out;
  EXPECT_NE(reprise.out.find("100 %  situation 104  code "), std::string::npos) << reprise.out;
  // The earlier run's refusal is the batch's too.
  EXPECT_NE(
      reprise.out.find("situations: 5 in the batch, 4 by this run, computed: 4, computed with "
                       "errors: 0, refused by the test: 1, failed: 0\n  refused by the test:\n"
                       "    situation 100: Agent non calculable : archivé\n"),
      std::string::npos)
      << reprise.out;
  EXPECT_NE(reprise.out.find("Batch 2 \"Paie de juin 2026\": finished (2)"), std::string::npos)
      << reprise.out;
  RowSet rs = Query("SELECT STATUT FROM QIRGPBATCH WHERE ID = 2");
  EXPECT_EQ(rs.Get(size_t{0}).ToLong(), 2);
}

// A runner whose connection is lost while another run ends its batch stops, headed with what
// happened, never "not resumed": it resumed nothing.
TEST_P(BatchCommandTest, ARunnerWhoseBatchWasTakenOverSaysSo) {
  // The statement marked below is the SQLite writers' own; the headline is the same on a server,
  // where the take-over itself is the reconnection tests'.
  if (!IsSqlite()) GTEST_SKIP() << "a statement of the SQLite writers";
  namespace seam = odbc_test_seam;
  LoadFixture(Fixture::Employer());
  const std::unique_ptr<Connection> autre = testing::OpenConnection(database());
  // As the first payslip is about to be stored, another run ends the batch, and the runner's
  // connection is then lost.
  seam::AvantRequete("DELETE FROM QIRXETATPAIE WHERE 1 = 0", [&] {
    Command(autre.get(), "UPDATE QIRGPBATCH SET STATUT = 2 WHERE ID = 2").Execute();
    seam::PerdConnexion("QIRXETATPAIE");
  });
  const Sortie run = LanceIci({"--connexion", Base()});
  seam::Reinitialise();
  EXPECT_TRUE(Dit(run, 1,
                  "Batch 2 \"Paie de juin 2026\": another runner took the batch over while this "
                  "run's connection was lost (-54)\n  Le batch 2 a été repris par un autre "
                  "traitement pendant la perte de la connexion (statut 2)"));
  EXPECT_EQ(run.out.find("not resumed"), std::string::npos) << run.out;
}

// Two runners started at once find the same batch due: the one that loses the claim (the other
// holds the batch's run lock, or took its row between the search and the claim) runs as if it had
// started a moment later: the next due batch, or nothing due. It never says it failed.
TEST_P(BatchCommandTest, TheRunnerThatLosesTheClaimTakesTheNextDueBatch) {
  namespace seam = odbc_test_seam;
  const std::string lot = std::to_string(employer::kQueuedBatch);
  struct Case {
    const char* nom;
    bool suivant;  // a second batch is due
    bool verrou;   // the other runner holds the run lock (else it takes the row at the claim)
    std::string dit;
  } cases[] = {
      {"run lock held, a next batch", true, true,
       "Batch 3 \"Deuxième paie de juin\": finished (2)"},
      {"row taken at the claim, a next batch", true, false,
       "Batch 3 \"Deuxième paie de juin\": finished (2)"},
      {"run lock held, nothing else due", false, true, "No batch is due.\n"},
      {"row taken at the claim, nothing else due", false, false, "No batch is due.\n"},
  };
  bool premier = true;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.nom);
    if (!std::exchange(premier, false)) {
      TearDown();
      SetUp();
    }
    Fixture f = Fixture::Employer();
    if (c.suivant) {
      f.Add("QIRGPBATCH", {{"ID", 3},
                           {"NOM", "Deuxième paie de juin"},
                           {"IDETABLISSEMENT", employer::kEstablishment},
                           {"IDPERIODE", employer::kOpenPeriod},
                           {"NIVEAULOG", 1},
                           {"DATEB", "2026-06-23"},
                           {"HEUREB", 20},
                           {"STATUT", 0}});
      f.Add("QIRGPBATCHAGENT", {{"IDBATCH", 3}, {"IDSITU", employer::kFullTimeCivilServant}});
    }
    LoadFixture(f);
    std::unique_ptr<Vivant> vivant;
    std::unique_ptr<Connection> autre;
    if (c.verrou) {
      vivant = TientLeBatch(employer::kQueuedBatch);
    } else {
      // The other runner's claim goes through just before this one's, and its run ends the batch.
      autre = testing::OpenConnection(database());
      seam::AvantRequete("DATEDCALC = ?", [&] {
        Command(autre.get(), "UPDATE QIRGPBATCH SET STATUT = 2 WHERE ID = " + lot).Execute();
      });
    }
    const Sortie run = LanceIci({"--connexion", Base()});
    seam::Reinitialise();
    EXPECT_TRUE(Dit(run, 0, c.dit));
    EXPECT_EQ(run.out.find("not started"), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("Batch 2"), std::string::npos) << run.out;
    EXPECT_EQ(Compte("SELECT STATUT FROM QIRGPBATCH WHERE ID = " + lot), c.verrou ? 0 : 2);
  }
}

// A live runner's batch is never told left running, nor resumed beside it, whatever is done where
// earlier engines kept their lock file beside a SQLite database (a clean-up job removing or
// replacing it, a FIFO, a link to nothing, a folder): the run lock is on the database file. Nothing
// there is opened, so nothing waits for a FIFO either.
TEST_P(BatchCommandTest, ALiveRunnersBatchIsNeverToldLeftRunning) {
  if (!IsSqlite()) GTEST_SKIP() << "a server's locks are not files";
  namespace fs = std::filesystem;
  Fixture f = Fixture::Employer();
  f.Row("QIRGPBATCH", {{"ID", employer::kQueuedBatch}}).Set("STATUT", 1);
  LoadFixture(f);
  const std::string ancien = database().name() + ".verrous";
  const struct {
    const char* nom;
    std::function<void()> fait;
  } ailleurs[] = {
      {"removed", [] {}},
      {"replaced", [&] { testing::WriteFile(ancien, std::string(8, '\0')); }},
      {"a FIFO", [&] { ASSERT_EQ(mkfifo(ancien.c_str(), 0600), 0); }},
      {"a link to nothing", [&] { fs::create_symlink(ancien + ".absent", ancien); }},
      {"a folder", [&] { fs::create_directory(ancien); }},
  };
  const std::unique_ptr<Vivant> vivant = TientLeBatch(employer::kQueuedBatch);
  for (const auto& a : ailleurs) {
    SCOPED_TRACE(a.nom);
    fs::remove_all(ancien);
    a.fait();
    const Sortie regarde = Lance("");
    EXPECT_TRUE(Dit(regarde, 0, "No batch is due.")) << regarde.out;
    EXPECT_EQ(regarde.out.find("is left running"), std::string::npos) << regarde.out;
    EXPECT_TRUE(Dit(Lance("--id 2 --resume"), 1,
                    "Reprise refusée : le batch 2 est en cours dans un autre traitement"));
  }
  fs::remove_all(ancien);
  EXPECT_EQ(Compte("SELECT STATUT FROM QIRGPBATCH WHERE ID = 2"), 1);
}

TEST_P(BatchCommandTest, TakesTheConnectionOptionsOfCalcAndATraceFrom0To3) {
  LoadFixture(Fixture::Employer());
  std::string champs;
  for (const std::string& c : Champs()) champs += "'" + c + "' ";
  Sortie run = Lance(champs + "--trace 3", false);
  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_NE(run.out.find("Batch 2 \"Paie de juin 2026\": finished (2)"), std::string::npos)
      << run.out;

  for (const char* trace : {"9", "-1", "deux"}) {
    SCOPED_TRACE(trace);
    Sortie wrong = Lance(std::string("--trace ") + trace);
    EXPECT_EQ(wrong.status, 2) << wrong.out;
    EXPECT_NE(
        wrong.out.find(std::string("--trace expects a level from 0 to 3, not '") + trace + "'"),
        std::string::npos)
        << wrong.out;
  }
}

// A running batch is sent a real signal while the runner is held at its first progress line: its
// output goes into a pipe filled beforehand, which the test drains only after the signal. The
// first situation is then recorded and no later one is begun, whatever the speed of the machine.
struct Interrompu {
  int status = -1;
  int signal = 0;  // the signal that ended the runner, 0 when it exited
  std::string out, err;
};

class BatchSignalTest : public BatchCommandTest {
 protected:
  // With `second`, that signal follows the first at once.
  // `base`: the options that name the database, --connexion Base() when empty.
  Interrompu LanceEtInterromps(int signal_number, int second = 0,
                               const std::vector<std::string>& base = {}) {
    return LanceEtArrete(
        [&](pid_t pid) {
          EXPECT_EQ(kill(pid, signal_number), 0);
          if (second != 0) {
            EXPECT_EQ(kill(pid, second), 0);
          }
        },
        base);
  }

  // `arrete` acts on the runner held at its first progress line.
  Interrompu LanceEtArrete(const std::function<void(pid_t)>& arrete,
                           std::vector<std::string> base = {}) {
    if (base.empty()) base = {"--connexion", Base()};
    const std::string dir = testing::MakeTempDir("cli");
    int tube[2];
    EXPECT_EQ(pipe2(tube, O_CLOEXEC), 0);
    // Full to the brim: the runner's first write waits for the test to read.
    EXPECT_EQ(fcntl(tube[1], F_SETFL, O_NONBLOCK), 0);
    const std::string bourre(4096, '.');
    size_t bourrage = 0;
    for (size_t taille : {size_t{4096}, size_t{1}}) {
      for (ssize_t n; (n = write(tube[1], bourre.data(), taille)) > 0;)
        bourrage += static_cast<size_t>(n);
    }
    EXPECT_EQ(fcntl(tube[1], F_SETFL, 0), 0);
    const std::string programme = Programme(), err_path = dir + "/stderr";
    std::vector<std::string> mots = {programme, "batch"};
    mots.insert(mots.end(), base.begin(), base.end());
    std::vector<char*> argv;
    for (std::string& mot : mots) argv.push_back(mot.data());
    argv.push_back(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
      const int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      if (err < 0 || dup2(tube[1], 1) < 0 || dup2(err, 2) < 0) _exit(126);
      setenv("TEMP", dir.c_str(), 1);
      execv(argv[0], argv.data());
      _exit(127);
    }
    close(tube[1]);
    Interrompu run;
    // The first situation recorded: the runner is at its progress line, or on its way to it. A
    // runner that records none within a minute (stuck before it, or recording nowhere) fails the
    // test instead of holding it.
    const auto echeance = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    for (;;) {
      int wstatus = 0;
      if (waitpid(pid, &wstatus, WNOHANG) != 0) {
        ADD_FAILURE() << "the runner ended before the signal";
        close(tube[0]);
        return run;
      }
      if (std::chrono::steady_clock::now() >= echeance) {
        ADD_FAILURE() << "no situation recorded within a minute: " << testing::ReadFile(err_path);
        kill(pid, SIGKILL);
        waitpid(pid, &wstatus, 0);
        close(tube[0]);
        return run;
      }
      RowSet faits = Query(
          "SELECT COUNT(*) FROM QIRGPBATCHAGENT WHERE IDBATCH = 2"
          " AND STATUT IS NOT NULL AND STATUT <> 1");
      if (faits.Get(size_t{0}).ToLong() > 0) break;
      usleep(10000);
    }
    arrete(pid);
    char buf[4096];
    for (ssize_t n; (n = read(tube[0], buf, sizeof buf)) != 0;) {
      if (n > 0) run.out.append(buf, static_cast<size_t>(n));
    }
    close(tube[0]);
    run.out = run.out.substr(std::min(bourrage, run.out.size()));
    int wstatus = 0;
    if (waitpid(pid, &wstatus, 0) == pid) {
      if (WIFEXITED(wstatus)) run.status = WEXITSTATUS(wstatus);
      if (WIFSIGNALED(wstatus)) run.signal = WTERMSIG(wstatus);
    }
    run.err = testing::ReadFile(err_path);
    return run;
  }
};

TEST_P(BatchSignalTest, ASignalStopsBetweenTwoPayslipsAndLeavesTheBatchToResume) {
  LoadFixture(Fixture::Employer());
  const std::string recorded =
      "SELECT COUNT(*) FROM QIRGPBATCHAGENT WHERE IDBATCH = 2 AND STATUT IS NOT NULL AND STATUT <> "
      "1";
  for (int signal_number : {SIGINT, SIGTERM, SIGHUP}) {
    const std::string name = signal_number == SIGINT    ? "SIGINT"
                             : signal_number == SIGTERM ? "SIGTERM"
                                                        : "SIGHUP";
    SCOPED_TRACE(name);
    Interrompu run = LanceEtInterromps(signal_number);
    EXPECT_EQ(run.status, 3) << run.out << run.err;
    EXPECT_EQ(run.out.rfind(" 20 %  situation 100  code -60\n", 0), 0u) << run.out;
    EXPECT_NE(run.out.find("Batch 2 \"Paie de juin 2026\": interrupted by " + name +
                           " (3): left running, resume it with " + Reprise(2) + "\n"),
              std::string::npos)
        << run.out;
    // The batch as it is, not as if it were as small as this run.
    EXPECT_NE(run.out.find("situations: 5 in the batch, 1 by this run, computed: 0, computed with "
                           "errors: 0, refused by the test: 1, failed: 0"),
              std::string::npos)
        << run.out;
    // Its own batch, left running, is not named again as another one.
    EXPECT_EQ(run.out.find("is left running"), std::string::npos) << run.out;
    EXPECT_EQ(run.err,
              "remuvax batch: stopping after the payslip in progress (a second signal stops at "
              "once)\nremuvax batch: batch 2 interrupted by " +
                  name + ": resume it with " + Reprise(2) + "\n");
    EXPECT_EQ(Compte("SELECT STATUT FROM QIRGPBATCH WHERE ID = 2"), 1);
    EXPECT_EQ(Compte(recorded), 1);
    EXPECT_EQ(Compte("SELECT COUNT(*) FROM QIRXETATPAIE WHERE IDPERIODE = " +
                     std::to_string(employer::kOpenPeriod)),
              0);
    EXPECT_NE(Query("SELECT LOGB FROM QIRGPBATCH WHERE ID = 2")
                  .Get(size_t{0})
                  .ToText()
                  .find("INTERRUPTION DU CALCUL BATCH, à reprendre"),
              std::string::npos);

    if (signal_number == SIGINT) {
      // Asked for by its id, it is not started again; the summary gives the resume command.
      EXPECT_TRUE(Dit(Lance("--id 2"), 1, "resume it with " + Reprise(2) + "\n"));
      // Nothing is due, but the batch no runner holds is named, with the way to finish it.
      Sortie plain = Lance("");
      EXPECT_EQ(plain.status, 4) << plain.out;
      EXPECT_NE(plain.out.find("No batch is due.\nBatch 2 is left running (STATUT 1) and no runner "
                               "holds it now (a runner reconnecting to the database takes it "
                               "back within 65 s): resume it with " +
                               Reprise(2) + "\n"),
                std::string::npos)
          << plain.out;
      // A batch a live runner holds is running indeed: nothing to say.
      const std::unique_ptr<Vivant> vivant = TientLeBatch(2);
      Sortie held = Lance("");
      EXPECT_EQ(held.status, 0) << held.out;
      EXPECT_EQ(held.out, "No batch is due.\n");
    }

    Sortie reprise = Lance("--id 2 --resume");
    EXPECT_EQ(reprise.status, 0) << reprise.out;
    EXPECT_EQ(reprise.out.find("situation 100 "), std::string::npos) << reprise.out;
    EXPECT_NE(reprise.out.find("finished (2)"), std::string::npos) << reprise.out;
    EXPECT_EQ(Compte("SELECT STATUT FROM QIRGPBATCH WHERE ID = 2"), 2);
    EXPECT_EQ(Compte(recorded), 5);
    // Queued again for the next signal.
    Exec("UPDATE QIRGPBATCH SET STATUT = 0 WHERE ID = 2");
    Exec("UPDATE QIRGPBATCHAGENT SET STATUT = NULL, MESSAGE = NULL WHERE IDBATCH = 2");
    Exec("DELETE FROM QIRXETATPAIE WHERE IDPERIODE = " + std::to_string(employer::kOpenPeriod));
  }
}

// The resume line a signal leaves, pasted into a shell as printed, finishes the batch: it names
// the run's own database (a SQLite path with a space and a quote, quoted for the shell; on a server
// the password left to REMUVAX_PASSWORD).
TEST_P(BatchSignalTest, TheResumeLinePastedAsPrintedFinishesTheBatch) {
  LoadFixture(Fixture::Employer());
  std::vector<std::string> base = {"--connexion", Base()};
  if (IsSqlite()) {
    const std::string lien = testing::MakeTempDir("cli") + "/la paie d'essai.db";
    ASSERT_EQ(symlink(database().name().c_str(), lien.c_str()), 0);
    base = {"--sqlite", lien};
  }
  const Interrompu run = LanceEtInterromps(SIGTERM, 0, base);
  EXPECT_EQ(run.status, 3) << run.out << run.err;
  const std::string ligne = Suite(run.err, "interrupted by SIGTERM: resume it with ");
  EXPECT_EQ(ligne.rfind("remuvax batch --id 2 --resume ", 0), 0u) << run.err;
  if (IsSqlite()) {
    EXPECT_NE(ligne.find("'\\''essai.db'"), std::string::npos) << ligne;
  }
  const Sortie reprise = Colle(ligne);
  EXPECT_TRUE(Dit(reprise, 0, "finished (2)"));
  EXPECT_EQ(Compte("SELECT STATUT FROM QIRGPBATCH WHERE ID = 2"), 2);
  EXPECT_EQ(Compte("SELECT COUNT(*) FROM QIRGPBATCHAGENT WHERE IDBATCH = 2 AND STATUT IS NOT NULL "
                   "AND STATUT <> 1"),
            5);
}

// A runner whose SQLite file is renamed away while it runs stops before its next write, says so,
// and exits with 1, however many situations are left.
TEST_P(BatchSignalTest, ARunnerWhoseFileLeftItsNameStopsAndSaysSo) {
  if (!IsSqlite()) GTEST_SKIP() << "a server's database has no file";
  LoadFixture(Fixture::Employer());
  const std::string nom = database().name();
  Interrompu run = LanceEtArrete(
      [&](pid_t) { EXPECT_EQ(std::rename(nom.c_str(), (nom + ".parti").c_str()), 0); });
  EXPECT_EQ(std::rename((nom + ".parti").c_str(), nom.c_str()), 0);
  EXPECT_EQ(run.status, 1) << run.out << run.err;
  EXPECT_NE(run.err.find("stopped (-1000): the SQLite file it was storing into is no longer at its "
                         "name; nothing more was written, into that file or into what is now at "
                         "the name\n"),
            std::string::npos)
      << run.err;
  EXPECT_NE(run.err.find("n'est plus à ce nom"), std::string::npos) << run.err;
  EXPECT_EQ(Compte("SELECT COUNT(*) FROM QIRGPBATCHAGENT WHERE IDBATCH = 2 AND STATUT IS NOT NULL "
                   "AND STATUT <> 1"),
            1);
  // The next step, on stderr and in the summary: the file back at its name, then the resume,
  // which, pasted as printed, finishes the batch.
  const std::string etape =
      "with every engine on the database stopped, put the file it was storing into back at its "
      "name, or restore the database there if that file is gone (see \"Backing up and restoring "
      "a SQLite database\" in the README), then resume it with " +
      Reprise(2) + "\n";
  EXPECT_NE(run.err.find("\n  " + etape), std::string::npos) << run.err;
  EXPECT_NE(run.out.find("Batch 2 stopped, its SQLite file no longer at its name: " + etape),
            std::string::npos)
      << run.out;
  EXPECT_TRUE(Dit(Colle(Suite(run.err, "then resume it with ")), 0, "finished (2)"));
  EXPECT_EQ(Compte("SELECT STATUT FROM QIRGPBATCH WHERE ID = 2"), 2);
}

// A batch cancelled (ANNULER) while it runs: the summary tells the batch as it is; cancelled before
// its list was read, only what the run did.
TEST_P(BatchSignalTest, ACancelledRunCountsTheBatchAsItIs) {
  LoadFixture(Fixture::Employer());
  Interrompu run =
      LanceEtArrete([&](pid_t) { Exec("UPDATE QIRGPBATCH SET ANNULER = '1' WHERE ID = 2"); });
  EXPECT_EQ(run.status, 3) << run.out << run.err;
  EXPECT_NE(run.out.find("Batch 2 \"Paie de juin 2026\": cancelled (3)\n  situations: 5 in the "
                         "batch, 1 by this run, computed: 0, computed with errors: 0, refused by "
                         "the test: 1, failed: 0\n"),
            std::string::npos)
      << run.out;
  EXPECT_EQ(Compte("SELECT STATUT FROM QIRGPBATCH WHERE ID = 2"), 3);

  Exec("UPDATE QIRGPBATCH SET STATUT = 0 WHERE ID = 2");
  EXPECT_TRUE(Dit(Lance("--id 2"), 3,
                  "Batch 2 \"Paie de juin 2026\": cancelled (3)\n  situations: 0 by this run, "
                  "computed: 0,"));
}

// A second stop signal of another kind than the first ends the runner at once, as a killed one.
TEST_P(BatchSignalTest, ASecondSignalOfAnotherKindStopsAtOnce) {
  LoadFixture(Fixture::Employer());
  Interrompu run = LanceEtInterromps(SIGINT, SIGTERM);
  EXPECT_EQ(run.status, -1) << run.out << run.err;
  EXPECT_EQ(run.signal, SIGTERM) << run.out << run.err;
  EXPECT_EQ(run.out.find("interrupted by"), std::string::npos) << run.out;
  EXPECT_EQ(Compte("SELECT STATUT FROM QIRGPBATCH WHERE ID = 2"), 1);
}

// The summary names no log file the engine could not write; stderr said why at the start.
TEST_P(BatchCommandTest, NoLogPathWhenTheLogIsRefused) {
  LoadFixture(Fixture::Employer());
  const std::string folder = testing::MakeTempDir("cli") + "/absent";
  testing::HostOutput run = testing::RunHost({"batch", "--connexion", Base()},
                                             testing::MakeTempDir("cli"), {{"TEMP", folder}});
  EXPECT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_NE(run.out.find("finished (2)"), std::string::npos) << run.out;
  EXPECT_EQ(run.out.find("  log: "), std::string::npos) << run.out;
  EXPECT_EQ(run.err.rfind("remuvax batch: the log is not written: cannot write " + folder, 0), 0u)
      << run.err;
}

// The runner's session is killed mid-payslip while its login is refused: past its tries it stops,
// leaves the batch running, says why and how to resume it, and exits with 4.
TEST_P(BatchCommandTest, ADatabaseOutOfReachLeavesTheBatchToResume) {
  if (IsSqlite()) GTEST_SKIP() << "a SQLite file does not go out of reach";
  LoadFixture(Fixture::Employer());
  const std::string compte =
      "'rxcli_" + database().name().substr(database().name().size() - 8) + "'@'%'";
  Exec("CREATE USER " + compte + " IDENTIFIED BY 'rx'");
  const std::unique_ptr<Connection> admin = testing::OpenConnection(database());
  struct Nettoyage {
    Connection& admin;
    std::string compte;
    ~Nettoyage() { Command(&admin, "DROP USER IF EXISTS " + compte).Execute(); }
  } nettoyage{*admin, compte};
  Exec("GRANT ALL ON " + database().name() + ".* TO " + compte);
  // The gate: the first total stored waits for the test's named lock.
  const std::string porte = "porte." + database().name();
  Exec("CREATE TRIGGER porte AFTER INSERT ON QIRGPCUMUL FOR EACH ROW BEGIN DO GET_LOCK('" + porte +
       "', 30); DO RELEASE_LOCK('" + porte + "'); END");
  ASSERT_EQ(Compte("SELECT GET_LOCK('" + porte + "', 0)"), 1);
  BaseDonnees b;
  database().Configure(b);
  const std::string sep = "\xC2\xA4", user = compte.substr(1, compte.find('\'', 1) - 1);
  const std::string dir = testing::MakeTempDir("cli");
  const pid_t pid = testing::StartHost({"batch", "--id", "2", "--connexion",
                                        b.NomBase() + sep + user + sep + "rx" + sep + "mysql" +
                                            sep + b.HostBase() + sep + b.PortBase()},
                                       dir);
  const std::string attente =
      "SELECT ID FROM information_schema.PROCESSLIST WHERE STATE = "
      "'User lock' AND DB = '" +
      database().name() + "'";
  bool arrive = false;
  for (int i = 0; i < 1000 && !arrive; ++i) {
    arrive = !Query(attente).empty();
    if (!arrive) usleep(10000);
  }
  ASSERT_TRUE(arrive);
  Exec("ALTER USER " + compte + " ACCOUNT LOCK");
  Exec("KILL CONNECTION " + Query(attente).Get(size_t{0}).ToText());
  Query("SELECT RELEASE_LOCK('" + porte + "')");
  const testing::HostOutput run = testing::WaitHost(pid, dir);
  EXPECT_EQ(run.status, 4) << run.out << run.err;
  // The run's failure on stderr, its counts on stdout.
  // The run's own database and user, its password left to the variable.
  EXPECT_NE(run.err.find("no connection to the database (-1000): left running, resume it with "
                         "remuvax batch --id 2 --resume --base " +
                         b.NomBase() + " --driver mysql --user " + user + " --host " +
                         b.HostBase() + " --port " + b.PortBase() +
                         "  # with the password in $REMUVAX_PASSWORD (this run had it from "
                         "--connexion)\n"),
            std::string::npos)
      << run.err;
  EXPECT_NE(run.err.find("non rétablie après 4 essais"), std::string::npos) << run.err;
  EXPECT_NE(run.out.find("  situations: 5 in the batch, 1 by this run, computed: 0,"),
            std::string::npos)
      << run.out;
  EXPECT_EQ(Compte("SELECT STATUT FROM QIRGPBATCH WHERE ID = 2"), 1);
}

// A full disk refuses the record of situation 102 (its payslip's, then the record written again
// twice), then has room again for the end's write: a cause that passes by itself, so the batch is
// left running (exit 4), its text naming the resume, never ended failed out of the resume's reach.
// Space freed, that resume completes the month as a clean run leaves it, records and payslips.
TEST_P(BatchCommandTest, AFullDiskAtARecordLeavesTheBatchToTheResumeItNames) {
  if (!IsSqlite()) GTEST_SKIP() << "a full disk under SQLite's own files";
  testing::DisquePlein::Installe();
  LoadFixture(Fixture::Employer());
  const std::vector<int> situations = {100, 101, 102, 103, 104};
  ASSERT_TRUE(Dit(LanceIci({"--connexion", Base(), "--id", "2"}), 0, "finished (2)"));
  const std::string fiches = testing::Lignes(*db().mCnx(), "QIRGPBATCHAGENT", "IDBATCH = 2", {});
  const std::map<int, std::string> propres = testing::Bulletins(*db().mCnx(), situations);
  Exec("UPDATE QIRGPBATCH SET STATUT = 0 WHERE ID = 2");
  Exec(
      "CREATE TRIGGER DISQUE_PLEIN AFTER UPDATE OF STATUT ON QIRGPBATCHAGENT WHEN NEW.IDSITU = "
      "102 AND NEW.STATUT IS NOT NULL BEGIN SELECT remuvax_disque_plein('commit'); END");
  // Refused for as long as the run writes that record; the end's write is another table's.
  testing::DisquePlein::Refus(20);
  const int refusees = testing::DisquePlein::Refusees();
  const Sortie arret = LanceIci({"--connexion", Base(), "--id", "2"});
  EXPECT_GT(testing::DisquePlein::Refusees(), refusees);
  testing::DisquePlein::Refus(0);
  Exec("DROP TRIGGER DISQUE_PLEIN");
  // The headline says what happened: a situation's record, refused by the full disk.
  EXPECT_TRUE(Dit(arret, 4,
                  "Batch 2 \"Paie de juin 2026\": a situation's result could not be recorded: the "
                  "disk is full (-53): left running, resume it with " +
                      Reprise(2) + "\n"));
  EXPECT_TRUE(Dit(arret, 4, "Erreur à l'enregistrement du résultat de la situation 102"));
  EXPECT_EQ(Compte("SELECT STATUT FROM QIRGPBATCH WHERE ID = 2"), 1);
  EXPECT_TRUE(Dit(LanceIci({"--connexion", Base(), "--id", "2", "--resume"}), 0, "finished (2)"));
  EXPECT_EQ(Compte("SELECT STATUT FROM QIRGPBATCH WHERE ID = 2"), 2);
  EXPECT_EQ(testing::Lignes(*db().mCnx(), "QIRGPBATCHAGENT", "IDBATCH = 2", {}), fiches);
  const std::map<int, std::string> stockes = testing::Bulletins(*db().mCnx(), situations);
  for (const int situ : situations) {
    EXPECT_EQ(testing::Ecarts(stockes.at(situ), propres.at(situ)), "") << "situation " << situ;
  }
}

// A full disk refuses the claim's commit: nothing was written and the cause passes by itself, so
// the run is told as one (exit 4), with the command that runs the batch again, which, pasted as
// printed once the disk has room, computes the month.
TEST_P(BatchCommandTest, AFullDiskAtTheClaimNamesTheCommandThatRunsTheBatchLater) {
  if (!IsSqlite()) GTEST_SKIP() << "a full disk under SQLite's own files";
  testing::DisquePlein::Installe();
  LoadFixture(Fixture::Employer());
  Exec(
      "CREATE TRIGGER DISQUE_PLEIN AFTER UPDATE OF STATUT ON QIRGPBATCH WHEN NEW.STATUT = 1 BEGIN "
      "SELECT remuvax_disque_plein('commit'); END");
  testing::DisquePlein::Refus(20);
  const int refusees = testing::DisquePlein::Refusees();
  const Sortie arret = LanceIci({"--connexion", Base()});
  EXPECT_GT(testing::DisquePlein::Refusees(), refusees);
  testing::DisquePlein::Refus(0);
  Exec("DROP TRIGGER DISQUE_PLEIN");
  EXPECT_TRUE(Dit(arret, 4,
                  "Batch 2 \"Paie de juin 2026\": not started: the claim failed, the disk is full "
                  "(a cause that passes by itself), nothing was written; the batch is still "
                  "waiting (STATUT 0) (-51)\n  run it again later with remuvax batch --id 2 " +
                      Collees() + "\n"));
  EXPECT_EQ(Compte("SELECT STATUT FROM QIRGPBATCH WHERE ID = 2"), 0);
  EXPECT_TRUE(Dit(Colle(Suite(arret.out, "run it again later with ")), 0, "finished (2)"));
  EXPECT_EQ(Compte("SELECT COUNT(*) FROM QIRXETATPAIE WHERE ETAT = 2 AND IDPERIODE = " +
                   std::to_string(employer::kOpenPeriod)),
            4);
}

// A look at the SQLite file's name that fails with EIO (the file never left) is a cause that
// passes, wherever it is made: at the run lock (a first run, a resume), at the claim's writers'
// turn, before a situation, before a payslip's writes. Nothing is written, the run exits with 4 and
// prints the command that runs it again, the look's failure in its text, never stopped as if the
// file had moved nor told as a lost connection; the batch is left as it was (waiting, or running
// for the resume). The file that did leave its name at the claim stops the run as a move, with its
// next step. Run as printed, the commands then complete the batch.
TEST_P(BatchCommandTest, ALookAtTheFilesNameThatFailsLeavesTheBatchToResume) {
  if (!IsSqlite()) GTEST_SKIP() << "a server's database has no file";
  LoadFixture(Fixture::Employer());
  const std::string nom = database().name();
  const std::string tete = "Batch 2 \"Paie de juin 2026\": ";
  const std::string encore = "\n  run it again later with remuvax batch --id 2 " + Collees() + "\n";
  struct Cas {
    const char* lieu;
    int rang;         // the look at that place that fails (1 the first)
    bool reprise;     // a resume, else a first run
    bool quitte;      // the file moved away during the look instead (and back after it)
    int status;       // the exit status
    std::string dit;  // the headline and the command printed
    int statut;       // the batch's STATUT after
  };
  const std::vector<Cas> cas = {
      {"verrou", 1, false, false, 4,
       tete + "not started: the request for its run lock failed, nothing was written (-51)" +
           encore,
       0},
      {"tour d'écriture", 1, false, false, 4,
       tete +
           "not started: the claim failed, the SQLite file could not be looked at at its name (a "
           "cause that passes by itself), nothing was written; the batch is still waiting "
           "(STATUT 0) (-51)" +
           encore,
       0},
      {"tour d'écriture", 1, false, true, 1,
       tete +
           "stopped (-51): the SQLite file it was storing into is no longer at its name; nothing "
           "more was written, into that file or into what is now at the name\n  with every engine "
           "on the database stopped, put the file it was storing into back at its name, or "
           "restore the database there if that file is gone (see \"Backing up and restoring a "
           "SQLite database\" in the README), then resume it with " +
           Reprise(2) + "\n",
       0},
      {"écriture", 1, false, false, 4,
       tete +
           "the SQLite file could not be looked at at its name (-1000): left running, resume it "
           "with " +
           Reprise(2) + "\n",
       1},
      {"verrou", 1, true, false, 4,
       tete + "not resumed (-54): left running, resume it with " + Reprise(2) + "\n", 1},
      {"avant la situation du lot", 2, true, false, 4,
       tete +
           "the SQLite file could not be looked at at its name (-1000): left running, resume it "
           "with " +
           Reprise(2) + "\n",
       1},
  };
  Sortie arret;
  for (const Cas& c : cas) {
    SCOPED_TRACE(std::string(c.lieu) + " #" + std::to_string(c.rang) +
                 (c.reprise ? " (resume)" : "") + (c.quitte ? " (moved)" : ""));
    int vus = 0;
    odbc_test_seam::RegardsNom([&](const std::string& lieu, bool fin) {
      if (lieu != c.lieu || (fin ? vus != c.rang : ++vus != c.rang)) return;
      if (!c.quitte) {
        if (!fin) odbc_test_seam::EchoueRegardNom(EIO);
      } else {
        const std::string de = fin ? nom + ".parti" : nom;
        const std::string vers = fin ? nom : nom + ".parti";
        EXPECT_EQ(std::rename(de.c_str(), vers.c_str()), 0);
      }
    });
    std::vector<std::string> args = {"--connexion", Base(), "--id", "2"};
    if (c.reprise) args.emplace_back("--resume");
    arret = LanceIci(args);
    odbc_test_seam::Reinitialise();
    EXPECT_TRUE(Dit(arret, c.status, c.dit));
    EXPECT_TRUE(Dit(arret, c.status,
                    c.quitte ? "n'est plus à ce nom" : "n'a pas pu être examiné à son nom"));
    if (!c.quitte) {
      EXPECT_EQ(arret.out.find("no longer at its name"), std::string::npos) << arret.out;
      EXPECT_EQ(arret.out.find("no connection"), std::string::npos) << arret.out;
    }
    EXPECT_EQ(Compte("SELECT STATUT FROM QIRGPBATCH WHERE ID = 2"), c.statut);
  }
  EXPECT_TRUE(Dit(Colle(Suite(arret.out, "resume it with ")), 0, "finished (2)"));
}

// A finished batch whose situations do not all have a clean stored payslip (102 refused by the
// database, 101 and 103 computed with errors, 999 left out) names the statements that queue
// exactly those as a new batch, one transaction: run as printed (through the sqlite3 shell; on a
// server statement by statement), they make the batch the printed command runs next, before
// another batch due earlier. 100 and the refused 104 stay out; once it ran, June is complete. The
// second statement finds the new batch by what the first wrote, never by the highest id.
TEST_P(BatchCommandTest, AFinishedBatchNamesTheStatementsThatComputeWhatItLeft) {
  Fixture f = Fixture::Employer();
  FormuleCassee(f);
  f.Add("QIRGPBATCHAGENT", {{"IDBATCH", employer::kQueuedBatch}, {"IDSITU", 999}});
  // Another application's batch, due since January.
  f.Add("QIRGPBATCH", {{"ID", 7},
                       {"NOM", "Autre"},
                       {"IDETABLISSEMENT", employer::kEstablishment},
                       {"IDPERIODE", employer::kOpenPeriod},
                       {"NIVEAULOG", 0},
                       {"DATEB", "2026-01-01"},
                       {"HEUREB", 0},
                       {"STATUT", 0}});
  f.Add("QIRGPBATCHAGENT", {{"IDBATCH", 7}, {"IDSITU", employer::kFullTimeCivilServant}});
  LoadFixture(f);
  Refuse("refus_102", "INSERT", "QIRGPLIGNES", "NEW.IDSITU = 102");
  const Sortie run = LanceIci({"--connexion", Base(), "--id", "2"});
  const std::string tete =
      "  4 situation(s) of batch 2 failed, computed with errors or not computed: once their cause "
      "is mended, queue them as a new batch, due before every batch given a due date:\n";
  const std::string suite = "\n  then run it with remuvax batch " + Collees() + "\n";
  ASSERT_TRUE(Dit(run, 5, tete + "    BEGIN;\n    INSERT INTO QIRGPBATCH "));
  ASSERT_TRUE(Dit(run, 5, "    COMMIT;" + suite));
  const size_t debut = run.out.find(tete) + tete.size();
  const std::string texte =
      ReplaceAll(run.out.substr(debut, run.out.find(suite, debut) - debut), "    ", "");
  Exec("DROP TRIGGER refus_102");
  const int64_t lot = Compte("SELECT MAX(ID) FROM QIRGPBATCH") + 1;
  {
    // Pasted into the client the README names, in the C locale a cron job or a bare shell has
    // (the mariadb client then reads what it is given as latin1).
    const std::string fichier = testing::MakeTempDir("cli") + "/requeue.sql";
    testing::WriteFile(fichier, texte + "\n");
    const std::string sortie = testing::MakeTempDir("cli") + "/out";
    BaseDonnees b;
    database().Configure(b);
    const std::string client =
        IsSqlite() ? "sqlite3 " + tools::ShellWord(database().name())
                   : "MYSQL_PWD=" + tools::ShellWord(b.MotPasseBase()) + " mariadb --host " +
                         tools::ShellWord(b.HostBase()) + " --port " + b.PortBase() + " --user " +
                         tools::ShellWord(b.UserBase()) + " " + tools::ShellWord(b.NomBase());
    const int raw = std::system(
        ("LC_ALL=C " + client + " < " + tools::ShellWord(fichier) + " > " + sortie + " 2>&1")
            .c_str());
    EXPECT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 0) << raw;
    EXPECT_EQ(testing::ReadFile(sortie), "");
  }
  EXPECT_EQ(testing::Lignes(*db().mCnx(), "QIRGPBATCHAGENT", "IDBATCH = " + std::to_string(lot),
                            {"STATUT", "MESSAGE"}),
            "QIRGPBATCHAGENT|IDBATCH=" + std::to_string(lot) +
                "|IDSITU=101|\nQIRGPBATCHAGENT|IDBATCH=" + std::to_string(lot) +
                "|IDSITU=102|\nQIRGPBATCHAGENT|IDBATCH=" + std::to_string(lot) +
                "|IDSITU=103|\nQIRGPBATCHAGENT|IDBATCH=" + std::to_string(lot) + "|IDSITU=999|\n");
  // The printed command runs it, not the batch due since January; 102 is stored, the formula is
  // still to be mended.
  const Sortie suivant = Colle(Suite(run.out, "then run it with "));
  EXPECT_TRUE(Dit(suivant, 5,
                  "Batch " + std::to_string(lot) +
                      " \"Paie de juin 2026\": finished (2)\n  situations: 3, computed: 1, "
                      "computed with errors: 2, refused by the test: 0, failed: 0\n"));
  EXPECT_EQ(Compte("SELECT STATUT FROM QIRGPBATCH WHERE ID = " + std::to_string(lot)), 2);
  EXPECT_EQ(Compte("SELECT STATUT FROM QIRGPBATCH WHERE ID = 7"), 0);
  EXPECT_EQ(Compte("SELECT COUNT(*) FROM QIRXETATPAIE WHERE ETAT = 2 AND IDPERIODE = " +
                   std::to_string(employer::kOpenPeriod)),
            4);
  // Even run one by one, out of their transaction, with another program's batch queued between
  // them, the second statement gives the situations to the batch the first made.
  std::vector<std::string> instructions;
  for (size_t at = texte.find("INSERT"); at != std::string::npos;
       at = texte.find("INSERT", at + 1)) {
    instructions.push_back(texte.substr(at, texte.find(';', at) - at));
  }
  ASSERT_EQ(instructions.size(), 2u) << texte;
  Exec(instructions[0]);
  Exec("INSERT INTO QIRGPBATCH (ID, NOM, IDPERIODE, DATEB, HEUREB, STATUT) VALUES (" +
       std::to_string(lot + 2) + ", 'Autre', 2606, '2026-01-01', 0, 0)");
  Exec(instructions[1]);
  for (const auto& [id, nombre] : {std::pair{lot + 1, 4}, std::pair{lot + 2, 0}}) {
    EXPECT_EQ(Compte("SELECT COUNT(*) FROM QIRGPBATCHAGENT WHERE IDBATCH = " + std::to_string(id)),
              nombre)
        << id;
  }
}

REMUVAX_DB_TEST_SUITE(BatchCommandTest);
REMUVAX_DB_TEST_SUITE(BatchSignalTest);

}  // namespace
}  // namespace remuvax
