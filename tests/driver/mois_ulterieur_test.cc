// A month computed again after a later month of the same year: its year to date would count the
// later month, so the payslip is refused (-22) with a text naming the later period, in preview and
// with update, alone and in a batch, and nothing stored changes, not even the pay state. Months in
// order, and a month computed again before any later one, are computed as always.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "gtest/gtest.h"

#include "driver/bulletins_stockes.h"
#include "driver/calc.h"
#include "driver/codes_calc.h"
#include "fixtures/employer.h"
#include "fixtures/fixture.h"
#include "runtime/db/odbc.h"
#include "runtime/db/schema.h"
#include "testing/calc_sur_base.h"
#include "testing/db_support.h"

namespace remuvax {
namespace {

namespace employer = fixtures::employer;
using fixtures::Fixture;
using testing::CalcSurBase;

constexpr int kJuin = employer::kOpenPeriod;
constexpr int kJuillet = employer::PeriodOfMonth(7);

int16_t Calcule(Calc& calc, int periode, int situ, bool maj) {
  calc.SetPeriod(static_cast<int16_t>(periode));
  calc.SetSitu(situ);
  return calc.Calcul(maj);
}

class MoisUlterieurTest : public testing::DbTest {
 protected:
  // Every row of every table of the engine, as text.
  std::map<std::string, std::string> Tout() {
    std::map<std::string, std::string> etat;
    for (const TableDef& t : SchemaTables()) {
      etat[t.name] = testing::Lignes(*db().mCnx(), t.name, "1 = 1", {});
    }
    return etat;
  }
  // A stored payslip of `situ` in period `periode`, as its cumulative row.
  static void Cumul(Fixture& f, int periode, int id, int situ) {
    f.Add("QIRGPCUMUL", {{"IDPERIODE", periode}, {"ID", id}, {"IDSITU", situ}});
  }
  // What the engine stores of a situation, table by table.
  std::map<std::string, std::string> DeLaSituation(int situ) {
    const std::string s = "IDSITU = " + std::to_string(situ);
    std::map<std::string, std::string> etat;
    for (const char* table :
         {"QIRGPCUMUL", "QIRGPLIGNES", "QIRXETATPAIE", "QIRXETATSUIVI", "QIRGPPACOM"}) {
      etat[table] = testing::Lignes(*db().mCnx(), table, s, {});
    }
    etat["QIRGPSITU_HISTO"] =
        testing::Lignes(*db().mCnx(), "QIRGPSITU_HISTO", "ID = " + std::to_string(situ), {});
    return etat;
  }
  // Statements that drop every table of the engine, so that a case loads its own fixture.
  static std::vector<std::string> DropAll() {
    std::vector<std::string> sql;
    for (const TableDef& t : SchemaTables()) sql.push_back("DROP TABLE IF EXISTS " + t.name);
    return sql;
  }
  static void Periode(Fixture& f, int id, int etab, int annee, int mois) {
    const std::string debut =
        std::to_string(annee) + "-" + (mois < 10 ? "0" : "") + std::to_string(mois) + "-01";
    f.Add("QIRGPERIOD", {{"ID", id},
                         {"IDETABLISSEMENT", etab},
                         {"DATEDEBUT", debut},
                         {"DATEFIN", debut},
                         {"AA", annee},
                         {"MM", mois},
                         {"FERME", "0"}});
  }
};

TEST_P(MoisUlterieurTest, JuneAfterJulyIsRefusedAndChangesNothing) {
  LoadFixture(Fixture::Employer());
  const int situ = employer::kFullTimeCivilServant;
  {
    // In order, and June again before July: computed as always.
    CalcSurBase calc(database());
    ASSERT_EQ(Calcule(calc, kJuin, situ, true), kCodeSucces) << calc.GetMessageErreur();
    ASSERT_EQ(Calcule(calc, kJuin, situ, true), kCodeSucces) << calc.GetMessageErreur();
    ASSERT_EQ(Calcule(calc, kJuillet, situ, true), kCodeSucces) << calc.GetMessageErreur();
    ASSERT_EQ(Calcule(calc, kJuillet, situ, false), kCodeSucces) << calc.GetMessageErreur();
  }
  const std::map<std::string, std::string> avant = Tout();
  for (const bool maj : {false, true}) {
    SCOPED_TRACE(maj ? "update" : "preview");
    CalcSurBase calc(database());
    EXPECT_EQ(Calcule(calc, kJuin, situ, maj), kCodeMoisUlterieurCalcule);
    const std::string texte = calc.GetMessageErreur();
    EXPECT_NE(texte.find("la paie de 07/2026 (période " + std::to_string(kJuillet) + ")"),
              std::string::npos)
        << texte;
    EXPECT_NE(texte.find("Corrigez sur le dernier mois calculé (07/2026)"), std::string::npos)
        << texte;
    int16_t lignes = -1;
    calc.GetNbLignesBulletin(lignes);
    EXPECT_EQ(lignes, 0);
    for (const auto& [table, lignes_avant] : avant) {
      EXPECT_EQ(testing::Ecarts(testing::Lignes(*db().mCnx(), table, "1 = 1", {}), lignes_avant),
                "")
          << table;
    }
  }

  // In a batch: the situation is counted failed with the code and the text, and nothing of it
  // changes; the other situations of the batch are computed.
  const std::map<std::string, std::string> situ_avant = DeLaSituation(situ);
  CalcSurBase lot(database());
  ASSERT_EQ(lot.CalcIdBatch(employer::kQueuedBatch), kCodeBatchTermine) << lot.GetMessageErreur();
  RowSet rs =
      Query("SELECT STATUT, MESSAGE FROM QIRGPBATCHAGENT WHERE IDBATCH = " +
            std::to_string(employer::kQueuedBatch) + " AND IDSITU = " + std::to_string(situ));
  ASSERT_FALSE(rs.AtEnd());
  EXPECT_EQ(rs.Get("STATUT").ToLong(), kCodeMoisUlterieurCalcule);
  EXPECT_NE(rs.Get("MESSAGE").ToText().find("07/2026"), std::string::npos);
  EXPECT_NE(
      Query("SELECT LOGB FROM QIRGPBATCH WHERE ID = " + std::to_string(employer::kQueuedBatch))
          .Get(size_t{0})
          .ToText()
          .find("en erreur de calcul = 1"),
      std::string::npos);
  EXPECT_EQ(DeLaSituation(situ), situ_avant);
  EXPECT_FALSE(Query("SELECT ETAT FROM QIRXETATPAIE WHERE IDPERIODE = " + std::to_string(kJuin) +
                     " AND IDSITU = " + std::to_string(employer::kPartTimeCivilServant))
                   .AtEnd());
}

// Which stored payslips make a month "later": the period's year and month decide, never its id;
// another establishment's period and another year's do not. The closed period (-21) and
// the employee test (-60) are told before the later month.
TEST_P(MoisUlterieurTest, TheLaterMonthIsTheSameEstablishmentsAndYearsByItsMonth) {
  struct Cas {
    const char* nom;
    int periode, etab, annee, mois;  // the period holding a stored payslip of the situation
    int situ = employer::kFullTimeCivilServant;
    bool juin_ferme = false;
    int16_t code;
  };
  const int agent = employer::kFullTimeCivilServant;
  const Cas cas[] = {
      {"septembre, id avant juin", 2500, employer::kEstablishment, 2026, 9, agent, false,
       kCodeMoisUlterieurCalcule},
      {"mars, id après juin", 2650, employer::kEstablishment, 2026, 3, agent, false, kCodeSucces},
      {"autre établissement", 2652, 99, 2026, 9, agent, false, kCodeSucces},
      {"année suivante", 2701, employer::kEstablishment, 2027, 1, agent, false, kCodeSucces},
      {"juin fermé", kJuillet, employer::kEstablishment, 2026, 7, agent, true, kCodePeriodeFermee},
      {"agent archivé", kJuillet, employer::kEstablishment, 2026, 7, employer::kArchivedSituation,
       false, kCodeRefusTestAgent},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.nom);
    Fixture f = Fixture::Employer();
    if (c.periode != kJuillet) Periode(f, c.periode, c.etab, c.annee, c.mois);
    Cumul(f, c.periode, 9000, c.situ);
    if (c.juin_ferme) f.Row("QIRGPERIOD", {{"ID", kJuin}}).Set("FERME", "1");
    ExecAll(DropAll());
    LoadFixture(f);
    CalcSurBase calc(database());
    EXPECT_EQ(Calcule(calc, kJuin, c.situ, false), c.code) << calc.GetMessageErreur();
    if (c.code == kCodeMoisUlterieurCalcule) {
      EXPECT_NE(calc.GetMessageErreur().find("09/2026 (période 2500)"), std::string::npos)
          << calc.GetMessageErreur();
    }
  }
}

REMUVAX_DB_TEST_SUITE(MoisUlterieurTest);

}  // namespace
}  // namespace remuvax
