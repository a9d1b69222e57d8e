// A column the engine reads and its table lacks fails the payslip that reads it, with the step's
// code and a text naming the table and the column; a column it does not read changes nothing; the
// optional columns give their value and are named in the log once per connection.
//
// The sweep drops every column of every table of the engine's schema in turn, each from its own
// byte copy of the demo database (SQLite), and computes three employees on it: each payslip either
// fails naming that column or equals, line for line, the payslip of the untouched database; and
// no reader took the dropped column's default in place of failing (its log line says so), which
// the payslip alone would not show where the fixture's value is that default. The columns are
// shared round-robin among several tests, so that they run side by side.
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "gtest/gtest.h"

#include "driver/bulletins_stockes.h"
#include "driver/calc.h"
#include "fixtures/employer.h"
#include "fixtures/fixture.h"
#include "runtime/db/base_donnees.h"
#include "runtime/db/colonnes.h"
#include "runtime/db/odbc.h"
#include "runtime/db/schema.h"
#include "runtime/log.h"
#include "runtime/text.h"
#include "testing/calc_sur_base.h"
#include "testing/db_support.h"
#include "testing/test_env.h"

namespace remuvax {
namespace {

namespace employer = fixtures::employer;
namespace fs = std::filesystem;

// Three employees: a civil servant (index, pension, residence allowance), a contract agent taxed
// at the neutral rate, an elected official.
constexpr int kSituations[] = {employer::kFullTimeCivilServant, employer::kContractAgent,
                               employer::kElectedOfficial};
constexpr int kParts = 8;

const char* const kAbsente = "absente du schéma de la base de données";

// What a host is handed of a payslip: its code, its lines and totals, its message; the error text
// when it failed.
struct Resultat {
  int16_t code = 0;
  std::string bulletin;
  std::string erreur;
};

// The payslips of kSituations computed in turn, on one Calc, on the SQLite file `chemin`; the log
// written to `journal` when it is given.
std::map<int, Resultat> Calcule(const std::string& chemin, const std::string& journal = "") {
  struct CalcSqlite : Calc {
    explicit CalcSqlite(const std::string& fichier) {
      mBaseDonnees = std::make_shared<BaseDonnees>();
      mBaseDonnees->DriverBase("sqlite");
      mBaseDonnees->NomBase(fichier);
    }
  } calc(chemin);
  // A new Calc logs where the host's environment says.
  if (!journal.empty()) InitLog(journal);
  std::map<int, Resultat> out;
  for (int situ : kSituations) {
    calc.SetPeriod(employer::kOpenPeriod);
    calc.SetSitu(situ);
    Resultat& r = out[situ];
    r.code = calc.Calcul(true);
    r.erreur = calc.GetMessageErreur();
    int32_t id = 0;
    std::string lignes, cumuls, agents2, message;
    calc.GetBulletin(id, lignes, cumuls, agents2);
    calc.GetLigneMessage(1, message);
    r.bulletin = lignes + "\n" + cumuls + "\n" + agents2 + "\n" + message;
    std::replace(r.bulletin.begin(), r.bulletin.end(), '\x01', '|');
    std::replace(r.bulletin.begin(), r.bulletin.end(), '\x02', '\n');
  }
  return out;
}

void Efface(const std::string& chemin) {
  for (const char* suffixe : {"", "-wal", "-shm"}) fs::remove(chemin + suffixe);
}

void Copie(const std::string& de, const std::string& vers) {
  Efface(vers);
  fs::copy_file(de, vers);
}

// The untouched demo database, written once per test program (never opened by the engine, which
// would put it in write-ahead mode: a copy of its one file is a whole database), and its payslips.
struct Modele {
  std::string chemin;
  std::map<int, Resultat> reference;
};

const Modele& LeModele() {
  static const Modele modele = [] {
    Modele m;
    m.chemin = testing::MakeProgramTempDir("modele") + "/demo.db";
    {
      Connection c;
      c.Open("DRIVER=SQLite3;DATABASE=" + m.chemin);
      c.BeginTransaction();
      for (const std::string& s :
           fixtures::Fixture::DemoEmployer().Statements(SqlDialect::kSqlite)) {
        Command(&c, s).Execute();
      }
      c.Commit();
    }
    const std::string copie = m.chemin + ".ref";
    Copie(m.chemin, copie);
    m.reference = Calcule(copie);
    Efface(copie);
    return m;
  }();
  return modele;
}

class ColonnesAbsentesTest : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    testing::InstallOdbcDrivers();
    setenv("REMUVAX_ROOT", testing::MakeTempDir("root").c_str(), 1);
    InitLog(testing::MakeTempDir("log") + "/test.log");
  }
};

TEST_P(ColonnesAbsentesTest, EachColumnDroppedInTurn) {
  const Modele& modele = LeModele();
  for (const auto& [situ, r] : modele.reference) ASSERT_EQ(r.code, 0) << situ << ": " << r.erreur;
  const std::string copie = testing::MakeTempDir("colonne") + "/copie.db";
  int rang = 0;
  for (const TableDef& table : SchemaTables()) {
    for (const ColumnDef& colonne : table.columns) {
      if (rang++ % kParts != GetParam()) continue;
      const std::string nom = table.name + "." + colonne.name;
      SCOPED_TRACE(nom);
      // SQLite keeps a key's and an indexed column's: the schema says which they are.
      bool cle = std::find(table.primary_key.begin(), table.primary_key.end(), colonne.name) !=
                 table.primary_key.end();
      for (const IndexDef& index : table.indexes) {
        cle = cle || std::find(index.columns.begin(), index.columns.end(), colonne.name) !=
                         index.columns.end();
      }
      Copie(modele.chemin, copie);
      bool supprimee = true;
      {
        Connection c;
        c.Open("DRIVER=SQLite3;DATABASE=" + copie);
        try {
          Command(&c, "ALTER TABLE " + table.name + " DROP COLUMN " + colonne.name).Execute();
        } catch (const VbError&) {
          supprimee = false;
        }
      }
      EXPECT_EQ(supprimee, !cle) << "a key or an indexed column cannot be dropped, any other can";
      if (!supprimee) continue;
      const bool facultative =
          std::any_of(ColonnesFacultatives().begin(), ColonnesFacultatives().end(),
                      [&](const ColonneFacultative& f) {
                        return f.table == table.name && f.colonne == colonne.name;
                      });
      const std::string journal = copie + ".log";
      fs::remove(journal);
      for (const auto& [situ, r] : Calcule(copie, journal)) {
        SCOPED_TRACE(situ);
        if (r.code == 0) {
          // An optional column may change the payslip: that is what it is read for.
          if (!facultative) {
            EXPECT_EQ(r.bulletin, modele.reference.at(situ).bulletin);
          }
          continue;
        }
        EXPECT_NE(r.erreur.find(kAbsente), std::string::npos) << r.code << ": " << r.erreur;
        EXPECT_NE(r.erreur.find(table.name), std::string::npos) << r.erreur;
        EXPECT_NE(r.erreur.find("." + colonne.name + " "), std::string::npos) << r.erreur;
      }
      // A read that took the column's default in place of failing, whatever the payslip came to:
      // the fixture's value may be that default.
      const std::string lu = UpperCase(testing::ReadFile(journal));
      for (const char* lecteur : {"GETRSCOL : COLONNE = ", "GETRSCOLV : COLONNE = "}) {
        const size_t lecture = lu.find(lecteur + colonne.name + " :");
        EXPECT_EQ(lecture, std::string::npos) << "read as its default: " << lu.substr(lecture, 300);
      }
    }
  }
  Efface(copie);
  fs::remove(copie + ".log");
}

INSTANTIATE_TEST_SUITE_P(Sqlite, ColonnesAbsentesTest, ::testing::Range(0, kParts));

// The same on both databases for the columns that used to give another payslip under code 0, and
// for columns named in a statement's text: the column is renamed for the failed payslip, which
// stores nothing, and named back for a clean one.
class ColonneRenommeeTest : public testing::DbTest {
 protected:
  void Renomme(const std::string& table, const std::string& de, const std::string& vers) {
    Exec("ALTER TABLE " + table + " RENAME COLUMN " + de + " TO " + vers);
  }
};

TEST_P(ColonneRenommeeTest, AMissingColumnFailsThePayslipThatReadsIt) {
  struct Case {
    const char* table;
    const char* colonne;
    int situ;
    int16_t code;
    const char* texte;  // the step's text; the column's follows
  };
  const Case cases[] = {
      // Read from the whole row of their table: no index salary, no withholding rate or bound,
      // no employer's part of the pension, no population code.
      {"QIRGPSITU", "IDBRUT", employer::kFullTimeCivilServant, -100,
       "Erreur au chargement de l'agent dans QIRGPSITU"},
      {"QIRGPPASTAUXNEUTRE", "TAUX", employer::kContractAgent, -30,
       "Erreur au chargement de l'établissement "},
      {"QIRGPPASTAUXNEUTRE", "MONTANT_MAX", employer::kContractAgent, -30,
       "Erreur au chargement de l'établissement "},
      {"QIRGPSITU", "C308", employer::kFullTimeCivilServant, -100,
       "Erreur au chargement de l'agent dans QIRGPSITU"},
      {"QIRGPSITU", "DSU_CODEPOP", employer::kContractAgent, -100,
       "Erreur au chargement de l'agent dans QIRGPSITU"},
      // Named in a statement: the database's answer names the column, the engine the table too
      // (through the statement's alias for the second).
      {"QIRGPETAB", "RS", employer::kFullTimeCivilServant, -30,
       "Erreur au chargement de l'établissement "},
      {"QIRGPRUBAGENT", "VALEUR", employer::kFullTimeCivilServant, -100,
       "Erreur au chargement des rubrique de l'agent dans QIRGPRUBAGENT"},
  };
  LoadFixture(fixtures::Fixture::DemoEmployer());
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.table) + "." + c.colonne);
    const std::string avant = testing::BulletinSansEtat(*db().mCnx(), c.situ);
    Renomme(c.table, c.colonne, std::string(c.colonne) + "_X");
    {
      testing::CalcSurBase calc(database());
      calc.SetPeriod(employer::kOpenPeriod);
      calc.SetSitu(c.situ);
      EXPECT_EQ(calc.Calcul(true), c.code);
      const std::string texte = calc.GetMessageErreur();
      EXPECT_EQ(texte.rfind(c.texte, 0), 0u) << texte;
      // "colonne ..." after the database's answer, "[42S22] Colonne ..." on its own.
      EXPECT_NE(texte.find(TexteColonneAbsente(c.table, c.colonne).substr(1)), std::string::npos)
          << texte;
      int16_t n = -1;
      calc.GetNbLignesBulletin(n);
      EXPECT_EQ(n, 0);
    }
    Renomme(c.table, std::string(c.colonne) + "_X", c.colonne);
    EXPECT_EQ(testing::Ecarts(testing::BulletinSansEtat(*db().mCnx(), c.situ), avant), "");
    testing::CalcSurBase propre(database());
    propre.SetPeriod(employer::kOpenPeriod);
    propre.SetSitu(c.situ);
    EXPECT_EQ(propre.Calcul(true), 0) << propre.GetMessageErreur();
  }

  // An optional column: the enterprise without its withholding setting withholds nothing, and
  // the log says so.
  Renomme("QIRGPENTREPRISE", "PAS", "PAS_X");
  testing::CalcSurBase calc(database());
  InitLog(log_path());  // a new Calc logs where the host's environment says
  calc.SetPeriod(employer::kOpenPeriod);
  calc.SetSitu(employer::kContractAgent);
  EXPECT_EQ(calc.Calcul(false), 0) << calc.GetMessageErreur();
  EXPECT_NE(ReadLog().find("Colonne facultative QIRGPENTREPRISE.PAS absente de la base : valeur "
                           "prise 0"),
            std::string::npos)
      << ReadLog();
  Renomme("QIRGPENTREPRISE", "PAS_X", "PAS");
}

REMUVAX_DB_TEST_SUITE(ColonneRenommeeTest);

}  // namespace
}  // namespace remuvax
