#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "gtest/gtest.h"

#include "employee/agent.h"
#include "fixtures/employer.h"
#include "fixtures/fixture.h"
#include "reference/bulletin.h"
#include "reference/etablissement.h"
#include "reference/periode.h"
#include "runtime/db/odbc.h"
#include "runtime/db/odbc_test_seam.h"
#include "runtime/engine_context.h"
#include "runtime/log.h"
#include "runtime/text.h"
#include "runtime/vb_date.h"
#include "testing/db_support.h"
#include "testing/disque_plein.h"

namespace remuvax {
namespace {

namespace employer = fixtures::employer;
using fixtures::Fixture;

Currency Int(int n) { return Currency::FromInt(n); }

const int kSitu = employer::kFullTimeCivilServant;
const int kPeriod = employer::kOpenPeriod;
const std::vector<std::string> kTables = {"QIRGPLIGNES", "QIRGPCUMUL",      "QIRXETATSUIVI",
                                          "QIRGPPACOM",  "QIRGPSITU_HISTO", "QIRXETATPAIE"};

// Storing payslips of the small employer's civil servant for June, on SQLite and MariaDB.
class AgentWriteTest : public testing::DbTest {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    Context().last_error.clear();
    LoadFixture(fixture_);
    periode_.Etablissement = std::make_shared<Etablissement>();
    periode_.Etablissement->Pas = 2;
    ASSERT_TRUE(periode_.LoadPeriod(db(), static_cast<int16_t>(kPeriod))) << ReadLog();
    periode_.IDENTREPRISE = employer::kEnterprise;
    other_ = testing::OpenConnection(database());
  }

  // A fresh load of the employee, as the driver does before each payslip.
  // The start of a payslip: what failed before it (a refused write of the previous case) is
  // forgotten, as the driver forgets it.
  std::unique_ptr<Agent> Load(int situ = kSitu) {
    db().OublieEchecs();
    auto a = std::make_unique<Agent>();
    EXPECT_TRUE(a->LoadAgent(db(), situ, periode_)) << ReadLog();
    return a;
  }

  // A payslip of `n` lines; cell i of the totals holds i + `shift`.
  clsBulletin Bulletin(int n, int shift = 0, int situ = kSitu) {
    clsBulletin b;
    b.mIdPeriode = kPeriod;
    b.mIdPeriodeMois0 = employer::kMonth0Period;
    b.mAA = employer::kYear;
    b.mMM = 6;
    b.mMATR = "2012-0457";
    b.mIdSitu = situ;
    b.mIdEtablissement = employer::kEstablishment;
    b.mIND = Int(582);
    b.mNBI = Int(10);
    b.mCCAL = Int(1);
    b.mPeriodeDebut = DateSerial(employer::kYear, 6, 1);
    b.mPeriodeFin = DateSerial(employer::kYear, 6, 30);
    b.mCommentaire = "Rappel de l'agent\r\nsur mai";
    b.mBorderaux = std::make_shared<BordereauRubCol>();
    Agent::CumulArray t4{};
    for (int i = 1; i <= Agent::kNbCumul; ++i) t4[i] = Int(i + shift);
    b.SetT4(t4);
    for (int i = 0; i < n; ++i) {
      auto l = b.AjouteLigne();
      l->mNRUBRIQUE = std::to_string(1000 + i % 7);
      l->mLIBELLE = "  Ligne " + std::to_string(i);
      l->mMONTOUV = Int(i + 1);
      l->mTYPE = "P+";
    }
    b.MajNUMORDRE();
    return b;
  }

  int64_t Count(const std::string& table, const std::string& where) {
    RowSet rs = Command(other_.get(), "SELECT COUNT(*) FROM " + table + " WHERE " + where).Query();
    return rs.Get(size_t{0}).ToLong();
  }

  // Every row of the written tables, as seen from the second connection.
  std::string Dump(bool with_state = true) {
    std::string out;
    for (const auto& t : kTables) {
      if (!with_state && t == "QIRXETATPAIE") continue;
      RowSet rs = Command(other_.get(), "SELECT * FROM " + t + " ORDER BY 1, 2").Query();
      out += t + "\n";
      for (; !rs.AtEnd(); rs.Next()) {
        for (size_t c = 0; c < rs.column_count(); ++c) {
          const Variant& v = rs.Get(c);
          out += v.IsNull() ? "NULL" : v.ToInvariantText();
          out += "|";
        }
        out += "\n";
      }
    }
    return out;
  }

  int Etat(int situ = kSitu) {
    RowSet rs = Command(other_.get(),
                        "SELECT ETAT FROM QIRXETATPAIE WHERE IDSITU = " + std::to_string(situ) +
                            " AND IDPERIODE = " + std::to_string(kPeriod))
                    .Query();
    return rs.empty() ? -1 : rs.Get(size_t{0}).ToLong();
  }

  Currency Month0(const std::string& column) {
    RowSet rs =
        Command(other_.get(), "SELECT " + column +
                                  " FROM QIRGPCUMUL WHERE IDSITU = " + std::to_string(kSitu) +
                                  " AND IDPERIODE = " + std::to_string(employer::kMonth0Period))
            .Query();
    return rs.Get(size_t{0}).ToCurrency();
  }

  // Polls the server's process list until a session matching `where` is there (`present`) or
  // gone; false after 30 seconds.
  static bool WaitFor(Connection* admin, const std::string& where, bool present) {
    for (int i = 0; i < 3000; ++i) {
      RowSet rs =
          Command(admin, "SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE " + where)
              .Query();
      if ((rs.Get(size_t{0}).ToLong() > 0) == present) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }

  Fixture fixture_ = Fixture::Employer();
  Periode periode_;
  std::unique_ptr<Connection> other_;
};

const std::string kPayslip =
    "IDSITU = " + std::to_string(kSitu) + " AND IDPERIODE = " + std::to_string(kPeriod);

TEST_P(AgentWriteTest, WritingAgainReplacesLinesAndTotalsWithoutDuplicates) {
  const Currency c410_before = Month0("C410");
  ASSERT_EQ(Load()->MajAgent(db(), *std::make_unique<clsBulletin>(Bulletin(12))), 0) << ReadLog();
  EXPECT_EQ(Etat(), 2);
  EXPECT_EQ(Count("QIRGPLIGNES", kPayslip), 12);
  EXPECT_EQ(Count("QIRGPCUMUL", kPayslip), 1);
  EXPECT_EQ(Count("QIRXETATSUIVI", kPayslip), 1 + 7);  // fixed row, then each item's first line
  EXPECT_EQ(Count("QIRGPPACOM", "IDSITU = " + std::to_string(kSitu) + " AND MOTEUR = '1'"), 1);
  EXPECT_EQ(Count("QIRGPSITU_HISTO",
                  "ID = " + std::to_string(kSitu) + " AND IDPERIODE = " + std::to_string(kPeriod)),
            1);
  EXPECT_EQ(Month0("C410"), c410_before + Int(10));
  const Currency month0_rate = Month0("C493");
  EXPECT_EQ(month0_rate, Int(93));

  // Computed again with other totals and fewer lines: the old ones are replaced.
  const Currency c411 = Month0("C411");
  SetNiveauTrace(2);
  clsBulletin again = Bulletin(5, 1);
  ASSERT_EQ(Load()->MajAgent(db(), again), 0) << ReadLog();
  // The terms of the indexed salary's year total, written as plain numbers.
  const auto texte = [](Currency c) { return ReplaceAll(c.ToString(), ".", ","); };
  EXPECT_NE(ReadLog().find("C411: " + texte(c411 + Int(1)) + " = " + texte(c411) + " - 11 + 12"),
            std::string::npos)
      << ReadLog();
  EXPECT_EQ(Count("QIRGPLIGNES", kPayslip), 5);
  EXPECT_EQ(Count("QIRGPCUMUL", kPayslip), 1);
  EXPECT_EQ(Count("QIRXETATSUIVI", kPayslip), 1 + 5);
  EXPECT_EQ(Count("QIRGPPACOM", "IDSITU = " + std::to_string(kSitu) + " AND MOTEUR = '1'"), 1);
  EXPECT_EQ(Count("QIRGPSITU_HISTO", "ID = " + std::to_string(kSitu)), 1);
  EXPECT_EQ(Month0("C410"), c410_before + Int(11));  // this period counted once
  EXPECT_EQ(Month0("C493"), Int(94));                // a rate: the last period's
  EXPECT_EQ(again.mCommentaire, "Rappel de l'agent sur mai");
  RowSet lib = Command(other_.get(),
                       "SELECT LIBELLE FROM QIRGPPACOM WHERE IDSITU = " + std::to_string(kSitu))
                   .Query();
  EXPECT_EQ(lib.Get(size_t{0}).ToText(), "Rappel de l'agent sur mai");
  EXPECT_NE(ReadLog().find("Durées :  SuppressionLignes: "), std::string::npos);
}

// The read under the write lock tells which of the payslip's rows are there: a first computation
// deletes none, a rerun deletes the lines, follow-up rows and engine comments it replaces.
TEST_P(AgentWriteTest, OnlyRowsThatAreThereAreDeleted) {
  SetNiveauTrace(2);
  auto deletes = [](const std::string& log) {
    // On a server a rerun deletes its lines and follow-up rows in one statement.
    const bool les_deux =
        log.find("->DELETE L, S FROM (SELECT 0 AS K UNION ALL SELECT 1) D") != std::string::npos;
    std::string found;
    for (const std::string table : {"QIRGPLIGNES", "QIRGPCUMUL", "QIRXETATSUIVI", "QIRGPPACOM"}) {
      const bool joint = les_deux && (table == "QIRGPLIGNES" || table == "QIRXETATSUIVI");
      if (joint || log.find("->DELETE  FROM " + table) != std::string::npos) found += table + " ";
    }
    return found;
  };
  clsBulletin first = Bulletin(3);
  first.mCommentaire = "";
  ASSERT_EQ(Load()->MajAgent(db(), first), 0) << ReadLog();
  const std::string log_first = ReadLog();
  EXPECT_EQ(deletes(log_first), "");

  clsBulletin second = Bulletin(2);  // with a comment this time
  ASSERT_EQ(Load()->MajAgent(db(), second), 0) << ReadLog();
  const std::string log_second = ReadLog().substr(log_first.size());
  EXPECT_EQ(deletes(log_second), "QIRGPLIGNES QIRGPCUMUL QIRXETATSUIVI ");

  clsBulletin third = Bulletin(1);
  third.mCommentaire = "";
  ASSERT_EQ(Load()->MajAgent(db(), third), 0) << ReadLog();
  EXPECT_EQ(deletes(ReadLog().substr(log_first.size() + log_second.size())),
            "QIRGPLIGNES QIRGPCUMUL QIRXETATSUIVI QIRGPPACOM ");
  EXPECT_EQ(Count("QIRGPLIGNES", kPayslip), 1);
  EXPECT_EQ(Count("QIRGPPACOM", "IDSITU = " + std::to_string(kSitu) + " AND MOTEUR = '1'"), 0);
}

// Two engines loaded the employee before either stored a payslip: the second finds the first's
// rows and replaces them, as a rerun would, instead of adding a second period row and a second
// year-totals row.
TEST_P(AgentWriteTest, PayslipStoredByAnotherEngineSinceLoadingIsReplaced) {
  Exec("DELETE FROM QIRGPCUMUL WHERE IDSITU = " + std::to_string(kSitu));
  auto premier = Load();
  auto second = Load();
  ASSERT_FALSE(second->ExisteCumulMois());
  ASSERT_FALSE(second->ExisteCumulMois0());
  clsBulletin a = Bulletin(8);
  ASSERT_EQ(premier->MajAgent(db(), a), 0) << ReadLog();
  clsBulletin b = Bulletin(5, 1);
  ASSERT_EQ(second->MajAgent(db(), b), 0) << ReadLog();
  EXPECT_EQ(Count("QIRGPCUMUL", kPayslip), 1);
  EXPECT_EQ(Count("QIRGPCUMUL", "IDSITU = " + std::to_string(kSitu) +
                                    " AND IDPERIODE = " + std::to_string(employer::kMonth0Period)),
            1);
  EXPECT_EQ(Count("QIRGPLIGNES", kPayslip), 5);
  EXPECT_EQ(Month0("C410"), Int(11));  // the second payslip alone, as after a rerun
  EXPECT_EQ(Etat(), 2);
}

// Storing the same payslip again writes its year totals' stored values again, which a driver
// without the found-rows flag reports as an update of no row: the rerun still works with the
// README's template and with that template less the flag.
TEST_P(AgentWriteTest, RerunWorksWithTheDocumentedTemplates) {
  if (IsSqlite()) GTEST_SKIP() << "the templates in question are the server's";
  const char* source = std::getenv("REMUVAX_TEST_SOURCE_DIR");
  ASSERT_NE(source, nullptr);
  std::ifstream readme(std::string(source) + "/README.md");
  std::string modele;
  for (std::string line; std::getline(readme, line) && modele.empty();) {
    const size_t debut = line.find("`DRIVER=MariaDB Unicode;");
    if (debut != std::string::npos)
      modele = line.substr(debut + 1, line.find('`', debut + 1) - debut - 1);
  }
  ASSERT_NE(modele.find("$PWDBD"), std::string::npos) << modele;
  const std::string sans_option = ReplaceAll(modele, ";OPTION=2", "");
  ASSERT_NE(sans_option, modele);
  const std::string racine = testing::MakeTempDir("racine");
  setenv("REMUVAX_ROOT", racine.c_str(), 1);
  std::filesystem::create_directories(racine + "/QIRDRAN/BIN32");
  for (const std::string& texte : {modele, sans_option}) {
    SCOPED_TRACE(texte);
    std::ofstream(racine + "/QIRDRAN/BIN32/QIRWWWSRV.INI")
        << "[qirpaie]\nDriverodbcMySQL=" << texte << "\n";
    ASSERT_TRUE(db().Connect()) << ReadLog();
    ASSERT_NE(db().CnxString().find("MariaDB Unicode"), std::string::npos);
    for (int run = 0; run < 2; ++run) {
      clsBulletin b = Bulletin(4);
      EXPECT_EQ(Load()->MajAgent(db(), b), 0) << run << "\n" << ReadLog();
      EXPECT_EQ(Etat(), 2);
    }
  }
}

// Every step that aborts the writing: rolled back, only pay state 3 added. The text gives the
// step's message, then the step, its table and the database's answer (the trigger's "refus").
TEST_P(AgentWriteTest, FailureInTheMiddleLeavesTheDatabaseAsItWasPlusState3) {
  struct Case {
    const char* event;
    const char* table;
    int16_t code;
    const char* message;
    const char* step;
  };
  const std::vector<Case> cases = {
      {"DELETE", "QIRGPLIGNES", -24, "Erreur à la suppression des lignes", "SuppressionLignes"},
      {"DELETE", "QIRGPCUMUL", -23, "Erreur à la suppression des cumuls mois en-cours",
       "SuppressionCumul"},
      {"UPDATE", "QIRGPCUMUL", -26, "Erreur à l'insertion ou à la modification des cumuls",
       "InsertionCumuls"},
      {"INSERT", "QIRGPLIGNES", -25, "Erreur à l'insertion des lignes", "InsertionLignes"},
      {"DELETE", "QIRXETATSUIVI", -28, "Erreur à l'insertion du suivi des bordereaux",
       "SuppressionEtatSuivi"},
      {"INSERT", "QIRXETATSUIVI", -28, "Erreur à l'insertion du suivi des bordereaux",
       "InsertionEtatSuivi"},
      {"UPDATE", "QIRXETATPAIE", -27, "Erreur à la mise à jour de l'état calculé de l'agent",
       "MajEtatAgent"},
  };
  ASSERT_EQ(Load()->MajAgent(db(), *std::make_unique<clsBulletin>(Bulletin(6))), 0) << ReadLog();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    Exec("UPDATE QIRXETATPAIE SET ETAT = 2");
    const std::string before = Dump(false);
    // Refuse only the engine's statement: the pay state 3 of the error path still goes through.
    const std::string when = std::string(c.table) == "QIRXETATPAIE" ? "NEW.ETAT = 2" : "1 = 1";
    Refuse("refus", c.event, c.table, when);
    auto agent = Load();
    clsBulletin b = Bulletin(6, 3);
    EXPECT_EQ(agent->MajAgent(db(), b), c.code);
    const std::string& texte = Context().last_error;
    const std::string tete = c.message + std::string("\r\n") + c.step + " : " + c.table + " : ";
    EXPECT_TRUE(texte.starts_with(tete)) << texte;
    EXPECT_NE(texte.find("refus", tete.size()), std::string::npos) << texte;
    EXPECT_EQ(Dump(false), before);
    EXPECT_EQ(Etat(), 3);
    EXPECT_EQ(db().TransactionDepth(), 0);
    Exec("DROP TRIGGER refus");
  }
}

// A transaction the database refuses to begin: nothing is written, and the text gives the
// database's answer after the step's message. SQLite refuses a BEGIN inside a transaction left open
// on the connection; the server's refusal of auto-commit off is injected.
TEST_P(AgentWriteTest, ATransactionTheDatabaseRefusesToBeginGivesItsAnswer) {
  const std::string before = Dump(false);
  std::string reponse;
  if (IsSqlite()) {
    Exec("BEGIN");
    reponse = "within a transaction";
  } else {
    odbc_test_seam::EchoueRequete("SET autocommit=0");
    reponse = "Échec injecté";
  }
  clsBulletin b = Bulletin(6, 3);
  EXPECT_EQ(Load()->MajAgent(db(), b), -27);
  odbc_test_seam::Arrete();
  const std::string& texte = Context().last_error;
  const std::string tete =
      "Erreur à la mise à jour de l'état calculé de l'agent\r\nDebutTransaction : la base a "
      "refusé le début de la transaction : ";
  EXPECT_TRUE(texte.starts_with(tete)) << texte;
  EXPECT_NE(texte.find(reponse, tete.size()), std::string::npos) << texte;
  EXPECT_NE(ReadLog().find("la base a refusé le début de la transaction : "), std::string::npos);
  // The transaction left open is rolled back before the failed pay state is written.
  EXPECT_EQ(Dump(false), before);
  EXPECT_EQ(Etat(), 3);
  EXPECT_EQ(db().TransactionDepth(), 0);
}

// A value its DECIMAL column cannot hold is named with the column, on both databases alike.
TEST_P(AgentWriteTest, ValueTooLargeForTheCumulativeRowRollsBack) {
  const std::string before = Dump(false);
  clsBulletin b = Bulletin(3);
  b.mCCAL = Int(100);  // CCAL holds two digits
  EXPECT_EQ(Load()->MajAgent(db(), b), -26);
  EXPECT_EQ(Context().last_error,
            "Erreur à l'insertion ou à la modification des cumuls\r\n"
            "InsertionCumuls : QIRGPCUMUL.CCAL : Dépassement de capacité");
  EXPECT_EQ(Dump(false), before);
  EXPECT_EQ(Etat(), 3);
  // Cell 84 (C484, DECIMAL(10,2)) holds up to 99,999,999.99: 100,000,000 is one unit too many.
  clsBulletin c = Bulletin(3);
  Agent::CumulArray t4{};
  t4[84] = Int(100000000);
  c.SetT4(t4);
  EXPECT_EQ(Load()->MajAgent(db(), c), -26);
  EXPECT_EQ(Context().last_error,
            "Erreur à l'insertion ou à la modification des cumuls\r\n"
            "InsertionCumuls : QIRGPCUMUL.C484 : Dépassement de capacité");
  EXPECT_EQ(Dump(false), before);
}

// A table the payslip is written to that does not exist: the text names the step that read it
// first and carries the database's answer, which names the table.
TEST_P(AgentWriteTest, MissingTableIsNamedInTheText) {
  for (const std::string table : {"QIRGPLIGNES", "QIRXETATSUIVI", "QIRGPPACOM"}) {
    SCOPED_TRACE(table);
    Exec("CREATE TABLE KEPT AS SELECT * FROM " + table);
    Exec("DROP TABLE " + table);
    clsBulletin b = Bulletin(3);
    EXPECT_EQ(Load()->MajAgent(db(), b), -26);
    const std::string& texte = Context().last_error;
    const std::string tete =
        "Erreur à la relecture des cumuls et des identifiants du bulletin\r\nRelitCumuls : "
        "QIRGPCUMUL, QIRGPLIGNES, QIRXETATSUIVI, QIRGPPACOM : ";
    EXPECT_TRUE(texte.starts_with(tete)) << texte;
    EXPECT_NE(UpperCase(texte.substr(tete.size())).find(table), std::string::npos) << texte;
    Exec("CREATE TABLE " + table + " AS SELECT * FROM KEPT");
    Exec("DROP TABLE KEPT");
    db().Disconnect();  // the statements prepared on the dropped table go with the connection
    ASSERT_TRUE(db().Connect());
  }
}

// An item key wider than the line's item column (a catalogue of an older database) stops the
// payslip before anything is written, the item named; the database is never asked to store it.
TEST_P(AgentWriteTest, ItemKeyWiderThanTheLineColumnIsRefusedByName) {
  ASSERT_EQ(Load()->MajAgent(db(), *std::make_unique<clsBulletin>(Bulletin(2))), 0) << ReadLog();
  Exec("UPDATE QIRXETATPAIE SET ETAT = 2");
  const std::string before = Dump(false);
  clsBulletin b = Bulletin(3);
  b.collLignes[1]->mNRUBRIQUE = "PRIME6";
  EXPECT_EQ(Load()->MajAgent(db(), b), -25);
  EXPECT_EQ(
      Context().last_error,
      "Erreur à l'insertion des lignes\r\nInsertionLignes : QIRGPLIGNES.NRUBRIQUE : la clé de la "
      "rubrique PRIME6 dépasse 5 caractères");
  EXPECT_EQ(Dump(false), before);
  EXPECT_EQ(Etat(), 3);
  // Five characters, accented ones counted once, are stored.
  clsBulletin c = Bulletin(3);
  c.collLignes[1]->mNRUBRIQUE = "PRIMÉ";
  EXPECT_EQ(Load()->MajAgent(db(), c), 0) << Context().last_error;
  EXPECT_EQ(Count("QIRGPLIGNES", "NRUBRIQUE = 'PRIMÉ'"), 1);
}

TEST_P(AgentWriteTest, YearTotalsRowGoneSinceLoadingRollsBack) {
  auto agent = Load();
  ASSERT_TRUE(agent->ExisteCumulMois0());
  Exec("DELETE FROM QIRGPCUMUL WHERE IDPERIODE = " + std::to_string(employer::kMonth0Period));
  const std::string before = Dump(false);
  clsBulletin b = Bulletin(3);
  EXPECT_EQ(agent->MajAgent(db(), b), -26);
  EXPECT_EQ(Dump(false), before);
  EXPECT_NE(ReadLog().find("aucune ligne mise à jour"), std::string::npos);
}

TEST_P(AgentWriteTest, CommentAndSnapshotFailuresStillCommit) {
  Refuse("refus_com", "INSERT", "QIRGPPACOM");
  clsBulletin b = Bulletin(4);
  EXPECT_EQ(Load()->MajAgent(db(), b), 29);
  EXPECT_TRUE(Context().last_error.starts_with(
      "Erreur à l'insertion du commentaire moteur\r\nInsertionCommentaire : QIRGPPACOM : "))
      << Context().last_error;
  EXPECT_EQ(Etat(), 2);
  EXPECT_EQ(Count("QIRGPLIGNES", kPayslip), 4);

  Refuse("refus_histo", "INSERT", "QIRGPSITU_HISTO");
  clsBulletin c = Bulletin(4);
  EXPECT_EQ(Load()->MajAgent(db(), c), 30);  // the later failure's code
  EXPECT_TRUE(Context().last_error.starts_with(
      "Erreur à l'historisation de la situation\r\nHistoriseSituation : QIRGPSITU_HISTO : "))
      << Context().last_error;
  EXPECT_EQ(Count("QIRGPLIGNES", kPayslip), 4);
  EXPECT_EQ(Etat(), 2);
}

// A full disk met by SQLite at the comment, a step whose failure is tolerated: SQLite rolled the
// payslip back, and the rows after that step would each be committed on their own. The payslip
// is stored not at all instead; only the failure's pay state is written.
TEST_P(AgentWriteTest, AFullDiskAtATolerableStepStoresNothingOfThePayslip) {
  if (!IsSqlite()) GTEST_SKIP() << "a full disk under SQLite's own files";
  testing::DisquePlein::Installe();
  // A connection opened from now on meets the full disk.
  ASSERT_TRUE(db().Connect()) << ReadLog();
  Exec(
      "CREATE TRIGGER DISQUE_PLEIN AFTER INSERT ON QIRGPPACOM "
      "BEGIN SELECT remuvax_disque_plein('instruction'); END");
  const std::string before = Dump(false);
  testing::DisquePlein::Refus(1);
  const int refusees = testing::DisquePlein::Refusees();
  clsBulletin b = Bulletin(4);
  EXPECT_LT(Load()->MajAgent(db(), b), 0) << Context().last_error;
  EXPECT_EQ(testing::DisquePlein::Refusees(), refusees + 1);
  EXPECT_EQ(Dump(false), before);
  EXPECT_EQ(Etat(), 3);
}

// The failure's pay state is written in a transaction of its own: a BEGIN SQLite refuses leaves
// it unwritten rather than written on its own, maybe over a payslip stored meanwhile.
TEST_P(AgentWriteTest, TheFailuresPayStateIsNotWrittenWithoutItsTransaction) {
  if (!IsSqlite()) GTEST_SKIP() << "a BEGIN refused by SQLite itself";
  testing::DisquePlein::Installe();
  ASSERT_TRUE(db().Connect()) << ReadLog();
  clsBulletin b = Bulletin(2);
  ASSERT_EQ(Load()->MajAgent(db(), b), 0) << ReadLog();
  auto agent = Load();
  testing::DisquePlein::RefuseTransaction("BEGIN", 1);
  EXPECT_FALSE(agent->MajEtatEchec(db(), kSitu, kPeriod, 3, ""));
  testing::DisquePlein::RefuseTransaction("BEGIN", 0);
  EXPECT_EQ(Etat(), 2);
}

// A missing snapshot table: the payslip is stored (30) and the text carries the database's answer,
// which names the table, as for a trigger or a narrow column on it.
TEST_P(AgentWriteTest, MissingSnapshotTableGivesTheDatabasesAnswer) {
  Exec("DROP TABLE QIRGPSITU_HISTO");
  clsBulletin b = Bulletin(3);
  EXPECT_EQ(Load()->MajAgent(db(), b), 30);
  const std::string& texte = Context().last_error;
  const std::string tete =
      "Erreur à l'historisation de la situation\r\nHistoriseSituation : QIRGPSITU_HISTO : ";
  EXPECT_TRUE(texte.starts_with(tete)) << texte;
  EXPECT_NE(UpperCase(texte.substr(std::min(tete.size(), texte.size()))).find("QIRGPSITU_HISTO"),
            std::string::npos)
      << texte;
  EXPECT_EQ(Count("QIRGPLIGNES", kPayslip), 3);
  EXPECT_EQ(Etat(), 2);
}

// A commit the database refuses fails the payslip with -27 and rolls it back. The text names the
// first step that failed before it with the database's answer then, and the commit's own answer
// after it. First the transaction broken inside the snapshot step (SQLite rolls a whole
// transaction back on a full disk, modelled by a trigger doing so; a server's session is killed
// while it inserts), then a commit refused on its own (a deferred constraint on SQLite, the
// session killed just before the commit on a server).
TEST_P(AgentWriteTest, RefusedCommitNamesTheFirstFailingStepAndTheAnswers) {
  ASSERT_EQ(Load()->MajAgent(db(), *std::make_unique<clsBulletin>(Bulletin(6))), 0) << ReadLog();
  Exec("UPDATE QIRXETATPAIE SET ETAT = 2");
  const std::string before = Dump(false);
  const std::string tete = "Erreur à la mise à jour de l'état calculé de l'agent\r\n";
  auto admin = testing::OpenConnection(database());
  // Kills the engine's session from another one once `where` holds for it, and waits until it is
  // gone.
  auto tue = [&](int64_t id, const std::string& where) {
    if (!WaitFor(admin.get(), where + " AND ID = " + std::to_string(id), true)) return;
    Command(admin.get(), "KILL " + std::to_string(id)).Execute();
    WaitFor(admin.get(), "ID = " + std::to_string(id), false);
  };
  {
    SCOPED_TRACE("snapshot");
    int64_t id = 0;
    if (IsSqlite()) {
      Exec(
          "CREATE TRIGGER plein BEFORE INSERT ON QIRGPSITU_HISTO BEGIN "
          "SELECT RAISE(ROLLBACK, 'disque plein'); END");
    } else {
      Exec(
          "CREATE TRIGGER plein BEFORE INSERT ON QIRGPSITU_HISTO FOR EACH ROW BEGIN "
          "DO SLEEP(30); END");
      id = Query("SELECT CONNECTION_ID()").Get(size_t{0}).ToLong();
    }
    auto agent = Load();
    clsBulletin b = Bulletin(6, 3);
    std::thread killer([&] {
      if (!IsSqlite()) tue(id, "STATE = 'User sleep'");
    });
    EXPECT_EQ(agent->MajAgent(db(), b), -27);
    killer.join();
    const std::string& texte = Context().last_error;
    const std::string etape = tete + "HistoriseSituation : QIRGPSITU_HISTO : ";
    EXPECT_TRUE(texte.starts_with(etape)) << texte;
    const size_t commit = texte.find("\r\nCommit : ");
    ASSERT_NE(commit, std::string::npos) << texte;
    const std::string premiere = texte.substr(0, commit);
    const std::string apres = texte.substr(commit);
    if (IsSqlite()) {
      EXPECT_NE(premiere.find("disque plein"), std::string::npos) << texte;
      EXPECT_NE(apres.find("no transaction is active"), std::string::npos) << texte;
    } else {
      EXPECT_NE(premiere.find("Lost connection"), std::string::npos) << texte;
      EXPECT_EQ(apres,
                "\r\nCommit : [08S01] Connexion perdue pendant la transaction : rien n'en a "
                "été enregistré")
          << texte;
    }
    EXPECT_EQ(Dump(false), before);
    if (IsSqlite()) {
      EXPECT_EQ(Etat(), 3);
    }
    EXPECT_EQ(db().TransactionDepth(), 0);
    ASSERT_TRUE(db().Connect()) << ReadLog();
    Exec("DROP TRIGGER plein");
  }
  {
    SCOPED_TRACE("commit");
    if (IsSqlite()) {
      Exec("CREATE TABLE parents (id INTEGER PRIMARY KEY)");
      Exec(
          "CREATE TABLE orphelins (x INTEGER REFERENCES parents(id) "
          "DEFERRABLE INITIALLY DEFERRED)");
      Exec("PRAGMA foreign_keys = ON");
    }
    const int64_t id = IsSqlite() ? 0 : Query("SELECT CONNECTION_ID()").Get(size_t{0}).ToLong();
    auto agent = Load();
    agent->mAvantCommit = [&](int16_t) {
      if (IsSqlite()) {
        Command(db().mCnx(), "INSERT INTO orphelins VALUES (999)").Execute();
      } else {
        tue(id, "1 = 1");
      }
    };
    clsBulletin b = Bulletin(6, 3);
    EXPECT_EQ(agent->MajAgent(db(), b), -27);
    const std::string& texte = Context().last_error;
    EXPECT_TRUE(texte.starts_with(tete + "Commit : [")) << texte;
    const char* reponse = IsSqlite() ? "FOREIGN KEY constraint failed" : "Lost connection";
    EXPECT_NE(texte.find(reponse), std::string::npos) << texte;
    EXPECT_EQ(Dump(false), before);
    if (IsSqlite()) {
      EXPECT_EQ(Etat(), 3);
    }
    EXPECT_EQ(db().TransactionDepth(), 0);
    if (IsSqlite()) {
      Exec("PRAGMA foreign_keys = OFF");
      Exec("DROP TABLE orphelins");
      Exec("DROP TABLE parents");
    }
  }
}

// A label longer than its column is stored cut to the column's characters, and the cut is logged at
// level 1 with the item; a label that fits is not logged.
TEST_P(AgentWriteTest, LabelsLongerThanTheirColumnAreCutAndLogged) {
  const std::string long70 = "Indemnité é" + std::string(59, 'x');  // 70 characters, 72 bytes
  const std::string juste60 = std::string(60, 'y');
  clsBulletin b = Bulletin(2);
  b.collLignes[0]->mNRUBRIQUE = "1234";
  b.collLignes[0]->mLIBELLE = long70;
  b.collLignes[1]->mLIBELLE = juste60;
  VariableCalculee v;
  v.idSitu = kSitu;
  v.rubrique = "ICCSG";
  v.libelle = long70;
  v.debut = DateSerial(employer::kYear, 6, 1);
  v.fin = DateSerial(employer::kYear, 6, 30);
  v.montant = Int(12);
  b.mVariablesCalculees.push_back(v);
  SetNiveauTrace(1);
  EXPECT_EQ(Load()->MajAgent(db(), b), 0) << ReadLog();
  SetNiveauTrace(0);
  const std::string coupe = CharLeft(long70, 60);
  EXPECT_EQ(Query("SELECT LIBELLE FROM QIRGPLIGNES WHERE " + kPayslip + " AND NRUBRIQUE = '1234'")
                .Get(size_t{0})
                .ToText(),
            coupe);
  EXPECT_EQ(Query("SELECT LIBELLE FROM QIRGPVARIABLES WHERE IDSITU = " + std::to_string(kSitu) +
                  " AND NRUBRIQUE = 'ICCSG'")
                .Get(size_t{0})
                .ToText(),
            coupe);
  const std::string log = ReadLog();
  for (const std::string colonne : {"QIRGPLIGNES", "QIRGPVARIABLES"}) {
    const std::string rubrique = colonne == "QIRGPLIGNES" ? "1234" : "ICCSG";
    const std::string ligne = colonne + ".LIBELLE : le libellé de la rubrique " + rubrique +
                              " (situation " + std::to_string(kSitu) +
                              ") a 70 caractères, enregistré coupé à 60 : " + long70 + "\r\n";
    EXPECT_NE(log.find(ligne), std::string::npos) << log;
  }
  EXPECT_EQ(log.find(juste60), std::string::npos) << log;
}

TEST_P(AgentWriteTest, RefusalWritesState7ButNeverOverAPaidPayslip) {
  clsBulletin b = Bulletin(2, 0, employer::kArchivedSituation);
  auto archived = Load(employer::kArchivedSituation);
  EXPECT_EQ(archived->MajAgent(db(), b), -21);
  EXPECT_EQ(Context().last_error, "Agent interdit de calcul");
  EXPECT_EQ(Etat(employer::kArchivedSituation), 7);
  EXPECT_EQ(Count("QIRGPLIGNES", "IDSITU = " + std::to_string(employer::kArchivedSituation)), 0);

  // The test is not binding: written, the refusal text (now the stored state 7's) stays.
  b.mTestAgent = false;
  EXPECT_EQ(Load(employer::kArchivedSituation)->MajAgent(db(), b), 0) << ReadLog();
  EXPECT_EQ(Context().last_error, "Agent non calculable : interdit de calcul");
  EXPECT_EQ(Etat(employer::kArchivedSituation), 2);

  Exec("INSERT INTO QIRXETATPAIE (IDPERIODE, IDSITU, ETAT, MAJ) VALUES (" +
       std::to_string(kPeriod) + ", " + std::to_string(kSitu) + ", 6, 1)");
  const std::string before = Dump();
  clsBulletin paid = Bulletin(2);
  EXPECT_EQ(Load()->MajAgent(db(), paid), -21);
  EXPECT_EQ(Dump(), before);
  EXPECT_EQ(Etat(), 6);
}

// With the employee test not binding, a paid payslip may be computed again; when writing it fails,
// the error state must not replace "already paid".
TEST_P(AgentWriteTest, FailureNeverOverwritesAPaidPayslip) {
  struct Case {
    const char* event;
    const char* table;
    int16_t code;
  };
  const std::vector<Case> cases = {
      {"DELETE", "QIRGPLIGNES", -24},   {"DELETE", "QIRGPCUMUL", -23},
      {"UPDATE", "QIRGPCUMUL", -26},    {"INSERT", "QIRGPLIGNES", -25},
      {"INSERT", "QIRXETATSUIVI", -28}, {"UPDATE", "QIRXETATPAIE", -27},
  };
  ASSERT_EQ(Load()->MajAgent(db(), *std::make_unique<clsBulletin>(Bulletin(6))), 0) << ReadLog();
  Exec("UPDATE QIRXETATPAIE SET ETAT = 6");
  const std::string before = Dump();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    const std::string when = std::string(c.table) == "QIRXETATPAIE" ? "NEW.ETAT = 2" : "1 = 1";
    Refuse("refus", c.event, c.table, when);
    clsBulletin b = Bulletin(6, 3);
    b.mTestAgent = false;
    EXPECT_EQ(Load()->MajAgent(db(), b), c.code);
    EXPECT_EQ(Dump(), before);
    EXPECT_EQ(Etat(), 6);
    EXPECT_EQ(db().TransactionDepth(), 0);
    Exec("DROP TRIGGER refus");
  }
}

TEST_P(AgentWriteTest, HistorySnapshotCopiesTheCommonColumns) {
  clsBulletin b = Bulletin(1);
  ASSERT_EQ(Load()->MajAgent(db(), b), 0) << ReadLog();
  RowSet rs = Command(other_.get(),
                      "SELECT MATRICULE FROM QIRGPSITU_HISTO WHERE ID = " + std::to_string(kSitu))
                  .Query();
  ASSERT_FALSE(rs.empty());
  EXPECT_EQ(rs.Get(size_t{0}).ToText(), "2012-0457");
}

TEST_P(AgentWriteTest, LineRowsAndFollowUpRows) {
  clsBulletin b = Bulletin(0);
  auto add = [&](const char* key, const char* type) {
    auto l = b.AjouteLigne();
    l->mNRUBRIQUE = key;
    l->mTYPE = type;
    return l;
  };
  auto first = add("120", "P+");
  first->mLIBELLE = "  " + std::string(75, 'x');
  first->mPosRub = "3";
  first->mDtPerDebut = DateSerial(1900, 1, 1);
  first->mVersExceptDSN = true;
  first->mIdVariable = 12;
  add("120", "P+")->mPosRub = "0";
  add("125", "P+")->mPosRub = "C";  // quarterly statement, due in June
  add("1215", "P+");                // yearly statement, not due in June
  add("999", "P+");                 // in no statement
  add("130", "p+");                 // lower-case type: no follow-up row
  b.MajNUMORDRE();
  auto bordereaux = std::make_shared<BordereauRubCol>();
  ASSERT_TRUE(bordereaux->LoadBordereauRub(db(), employer::kEnterprise)) << ReadLog();
  b.mBorderaux = bordereaux;
  ASSERT_EQ(Load()->MajAgent(db(), b), 0) << ReadLog();

  RowSet l = Command(other_.get(),
                     "SELECT LIBELLE, POSRUB, PREFDEBUT, PREFFIN, VERSEXCEPTDSN, "
                     "IDQIRGPVARIABLE, NUMLIGNE, NORDRE FROM QIRGPLIGNES WHERE " +
                         kPayslip + " ORDER BY ID")
                 .Query();
  ASSERT_EQ(l.row_count(), 6u);
  EXPECT_EQ(l.Get(size_t{0}).ToText(), std::string(60, 'x'));
  EXPECT_EQ(l.Get(1).ToText(), "3");
  EXPECT_FALSE(l.Get(2).IsNull());
  EXPECT_TRUE(l.Get(3).IsNull());
  EXPECT_EQ(l.Get(4).ToLong(), 1);
  EXPECT_EQ(l.Get(5).ToLong(), 12);
  l.Next();
  EXPECT_TRUE(l.Get(1).IsNull());  // position 0
  EXPECT_TRUE(l.Get(5).IsNull());
  EXPECT_EQ(l.Get(6).ToLong(), 2);
  EXPECT_EQ(l.Get(7).ToLong(), 2);
  l.Next();
  EXPECT_EQ(l.Get(1).ToText(), "C");

  RowSet f =
      Command(other_.get(), "SELECT IDBORDEREAU, CLE_NEEDED, EDITED FROM QIRXETATSUIVI WHERE " +
                                kPayslip + " ORDER BY ID")
          .Query();
  std::vector<std::string> rows;
  for (; !f.AtEnd(); f.Next()) {
    rows.push_back((f.Get(size_t{0}).IsNull() ? "NULL" : f.Get(size_t{0}).ToText()) + "/" +
                   f.Get(1).ToText() + "/" + f.Get(2).ToText());
  }
  EXPECT_EQ(rows, (std::vector<std::string>{"99/190/0", "1/120/0", "2/125/0", "NULL/999/0"}));
}

TEST_P(AgentWriteTest, CommentIsCutIntoLinesOf135Characters) {
  const std::string word128 = std::string(127, 'a') + " ";
  struct Case {
    std::string comment;
    std::vector<size_t> lengths;
  };
  const std::vector<Case> cases = {
      {std::string(135, 'a'), {135}},
      {std::string(136, 'a'), {135, 1}},
      {std::string(300, 'a'), {135, 135, 30}},
      {word128 + std::string(172, 'b'), {128, 135, 37}},  // cut after the last space
      {std::string(134, 'a') + "é b", {135, 2}},          // characters, not bytes
      {"      ", {}},
      {"", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.comment);
    clsBulletin b = Bulletin(1);
    b.mCommentaire = c.comment;
    ASSERT_EQ(Load()->MajAgent(db(), b), 0) << ReadLog();
    RowSet rs = Command(other_.get(), "SELECT LIBELLE FROM QIRGPPACOM WHERE IDSITU = " +
                                          std::to_string(kSitu) + " ORDER BY POSITION")
                    .Query();
    std::vector<size_t> lengths;
    for (; !rs.AtEnd(); rs.Next()) lengths.push_back(CharLength(rs.Get(size_t{0}).ToText()));
    EXPECT_EQ(lengths, c.lengths);
  }
}

// The engine's connection killed by the server while it writes: nothing of the payslip stays.
// The kill waits until the engine sleeps in a trigger of the step under test, and the check waits
// until the server has closed the killed session: it rolls the work back only after dropping the
// socket, and the checking connection reads uncommitted rows.
TEST_P(AgentWriteTest, ConnectionKilledMidWritingLeavesNoPartialPayslip) {
  if (IsSqlite()) GTEST_SKIP() << "an embedded database has no connection to kill";
  struct Case {
    const char* step;
    std::string trigger;
  };
  const std::vector<Case> cases = {
      {"follow-up rows",
       "CREATE TRIGGER lent BEFORE INSERT ON QIRXETATSUIVI FOR EACH ROW "
       "BEGIN DO SLEEP(30); END"},
      {"fifth line",
       "CREATE TRIGGER lent BEFORE INSERT ON QIRGPLIGNES FOR EACH ROW BEGIN "
       "SET @lignes = IFNULL(@lignes, 0) + 1; IF @lignes = 5 THEN DO SLEEP(30); END IF; "
       "END"},
  };
  const std::string before = Dump();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.step);
    ASSERT_TRUE(db().Connect()) << ReadLog();
    Exec("DROP TRIGGER IF EXISTS lent");
    Exec(c.trigger);
    const int64_t id = Query("SELECT CONNECTION_ID()").Get(size_t{0}).ToLong();
    auto agent = Load();
    clsBulletin b = Bulletin(10);
    auto admin = testing::OpenConnection(database());
    std::thread killer([&] {
      if (WaitFor(admin.get(), "STATE = 'User sleep' AND ID = " + std::to_string(id), true)) {
        Command(admin.get(), "KILL " + std::to_string(id)).Execute();
      }
    });
    const int16_t code = agent->MajAgent(db(), b);
    killer.join();
    EXPECT_LT(code, 0);
    ASSERT_TRUE(WaitFor(admin.get(), "ID = " + std::to_string(id), false));
    EXPECT_EQ(Dump(), before);
  }
}

// The connection lost before the payslip: the transaction cannot begin, so nothing is attempted in
// auto-commit and the payslip fails as a refused transaction, with the database's answer.
TEST_P(AgentWriteTest, ConnectionLostBeforeWritingFailsThePayslip) {
  if (IsSqlite()) GTEST_SKIP() << "an embedded database has no connection to kill";
  const std::string before = Dump();
  auto agent = Load();
  clsBulletin b = Bulletin(10);
  const int64_t id = Query("SELECT CONNECTION_ID()").Get(size_t{0}).ToLong();
  auto admin = testing::OpenConnection(database());
  Command(admin.get(), "KILL " + std::to_string(id)).Execute();
  ASSERT_TRUE(WaitFor(admin.get(), "ID = " + std::to_string(id), false));
  EXPECT_EQ(agent->MajAgent(db(), b), -27);
  EXPECT_TRUE(Context().last_error.starts_with(
      "Erreur à la mise à jour de l'état calculé de l'agent\r\nDebutTransaction : la base a "
      "refusé le début de la transaction : "))
      << Context().last_error;
  EXPECT_NE(Context().last_error.find("Lost connection"), std::string::npos)
      << Context().last_error;
  EXPECT_EQ(Dump(), before);
}

REMUVAX_DB_TEST_SUITE(AgentWriteTest);

}  // namespace
}  // namespace remuvax
