/*
 * Checks how an establishment is loaded together with its enterprise and the enterprise's neutral
 * withholding scale. The data is the employer fixture plus rows each test adds. LoadEtablissement
 * reads QIRGPETAB and the enterprise row, and loads the scale. A failure at any of these steps
 * fails the whole load and is logged under the routine that failed. Other cases cover the
 * simulation marker in RES_DIVERS, indicators read from text, and withholding columns that are
 * null or absent from the table.
 */
#include "reference/etablissement.h"

#include <string>

#include "gtest/gtest.h"

#include "fixtures/employer.h"
#include "fixtures/fixture.h"
#include "reference/pas_taux_neutre.h"
#include "runtime/log.h"
#include "testing/db_support.h"

namespace remuvax {
namespace {

namespace employer = fixtures::employer;
using fixtures::Fixture;
using testing::DbKind;
using testing::DbTest;

class EtablissementTest : public DbTest {
 protected:
  // Establishment `id` of enterprise `enterprise` with the given RES_DIVERS.
  void AddEtab(int id, int enterprise, fixtures::FieldValue res_divers) {
    fixture_.Add("QIRGPETAB", {{"ID", id},
                               {"IDENTREPRISE", enterprise},
                               {"RS", "Mairie d'Arles"},
                               {"RES_DIVERS", res_divers}});
  }
  // Adds enterprise `id`, named "Entreprise <id>", with the given PAS and a rate type of 07.
  void AddEnterprise(int id, fixtures::FieldValue pas) {
    fixture_.Add("QIRGPENTREPRISE", {{"ID", id},
                                     {"ENTREPRISENAME", "Entreprise " + std::to_string(id)},
                                     {"PAS", pas},
                                     {"PASTYPETAUX", "07"}});
  }
  bool ContainsLog(const std::string& text) const {
    return ReadLog().find(text) != std::string::npos;
  }

  Fixture fixture_ = Fixture::Employer();
  Etablissement etab_;
};

TEST_P(EtablissementTest, LoadsTheEstablishmentItsEnterpriseAndTheNeutralScale) {
  LoadFixture(fixture_);
  // Trace level 2 is set so that the SQL of each query reaches the log for the checks below.
  SetNiveauTrace(2);
  ASSERT_TRUE(etab_.LoadEtablissement(db(), employer::kEstablishment)) << ReadLog();
  EXPECT_TRUE(
      ContainsLog("LoadEtablissement :->SELECT IDENTREPRISE, RS, SIRET, TAXE_SAL, "
                  "IND_FONCTION, IND_CCOUT, RES_DIVERS  FROM QIRGPETAB WHERE ID = 3"));
  // The enterprise query uses the IDENTREPRISE just read from the establishment row.
  EXPECT_TRUE(ContainsLog("LoadEntreprise :->SELECT *  FROM QIRGPENTREPRISE WHERE ID = 1"));
  EXPECT_EQ(etab_.IdEtab, employer::kEstablishment);
  EXPECT_EQ(etab_.RSEtab, "Mairie de Saint-Éloi-les-Vignes");
  EXPECT_EQ(etab_.SIRETEtab, "21380123400018");
  EXPECT_EQ(etab_.NOMEN, "M14");
  EXPECT_EQ(etab_.IDENTREPRISE, employer::kEnterprise);
  EXPECT_EQ(etab_.EntrepriseName, "Commune de Saint-Éloi-les-Vignes");
  EXPECT_EQ(etab_.TAXE_SAL, 0);
  EXPECT_FALSE(etab_.IND_FONCTION);
  EXPECT_FALSE(etab_.IND_CCOUT);
  EXPECT_EQ(etab_.Pas, 2);
  EXPECT_EQ(etab_.PasTypeTaux, "13");
  ASSERT_NE(etab_.PasTauxNeutreCol, nullptr);
  // The scale is queried for 2026 at a base of 1700 and gives a rate of 1.3.
  EXPECT_EQ(etab_.PasTauxNeutreCol->PasTauxNeutreGet(2026, Currency::FromInt(1700)),
            *Currency::Parse("1.3"));
}

TEST_P(EtablissementTest, SimulationMarkerChoosesTheEnterpriseOfTheCommonOne) {
  AddEnterprise(12, 0);
  AddEnterprise(5, 0);
  // A space after the equals sign is still read: establishment 10 moves to enterprise 12.
  AddEtab(10, 0, "ENTREPRISE_SIMULATION= 12");
  AddEtab(11, 5, "ENTREPRISE_SIMULATION=12");            // not the common enterprise
  AddEtab(13, 0, "entreprise_simulation=12");            // the marker is case-sensitive
  AddEtab(14, 0, " ENTREPRISE_SIMULATION=12");           // it must begin the text
  AddEtab(15, 0, "ENTREPRISE_SIMULATION=12.5 ; autre");  // rounded half to even
  AddEtab(16, 0, nullptr);
  LoadFixture(fixture_);
  const struct {
    int etab;
    int enterprise;
  } cases[] = {{10, 12}, {11, 5}, {13, 0}, {14, 0}, {15, 12}, {16, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.etab);
    Etablissement e;
    ASSERT_TRUE(e.LoadEtablissement(db(), static_cast<int16_t>(c.etab))) << ReadLog();
    EXPECT_EQ(e.IDENTREPRISE, c.enterprise);
    const std::string name = "Entreprise " + std::to_string(c.enterprise);
    EXPECT_EQ(e.EntrepriseName, c.enterprise == 0 ? "Catalogue commun" : name);
    EXPECT_EQ(e.RSEtab, "Mairie d'Arles");
  }
}

TEST_P(EtablissementTest, IndicatorsReadTheNumberAtTheStartOfTheirText) {
  const struct {
    fixtures::FieldValue taxe, fonction, ccout;
    int16_t want_taxe;
    bool want_fonction, want_ccout;
  } cases[] = {
      {"2", "1", "0", 2, true, false},
      {nullptr, nullptr, nullptr, 0, false, false},
      {"1x", "x", "2", 1, false, true},
  };
  // Establishments 20 to 22 take one case each. The counter is replayed below so that each load
  // finds its own row.
  int id = 20;
  for (const auto& c : cases) {
    fixture_.Add("QIRGPETAB", {{"ID", id++},
                               {"IDENTREPRISE", employer::kEnterprise},
                               {"TAXE_SAL", c.taxe},
                               {"IND_FONCTION", c.fonction},
                               {"IND_CCOUT", c.ccout}});
  }
  LoadFixture(fixture_);
  id = 20;
  for (const auto& c : cases) {
    SCOPED_TRACE(id);
    Etablissement e;
    ASSERT_TRUE(e.LoadEtablissement(db(), static_cast<int16_t>(id++)));
    // Only a number at the start of the text counts. "1x" gives 1, and "x" gives 0, so
    // IND_FONCTION is false, while "2" makes IND_CCOUT true.
    EXPECT_EQ(e.TAXE_SAL, c.want_taxe);
    EXPECT_EQ(e.IND_FONCTION, c.want_fonction);
    EXPECT_EQ(e.IND_CCOUT, c.want_ccout);
    // These rows set no name or SIRET, so the null columns load as empty texts.
    EXPECT_EQ(e.RSEtab, "");
    EXPECT_EQ(e.SIRETEtab, "");
  }
}

TEST_P(EtablissementTest, EnterpriseWithoutWithholdingColumnsKeepsItsSettings) {
  LoadFixture(fixture_);
  ASSERT_TRUE(etab_.LoadEtablissement(db(), employer::kEstablishment));
  // The scale pointer is kept so the test can show that a load without the withholding columns
  // leaves it alone.
  auto scale = etab_.PasTauxNeutreCol;
  // Type 07 is set by hand, so finding 07 afterwards means the load did not touch it.
  etab_.PasTypeTaux = "07";
  Exec("DROP TABLE QIRGPENTREPRISE");
  Exec("CREATE TABLE QIRGPENTREPRISE (ID INTEGER, ENTREPRISENAME VARCHAR(100))");
  Exec("INSERT INTO QIRGPENTREPRISE VALUES (1, 'Sans retenue')");
  db().Disconnect();  // a table of another shape is one the session starts with
  ASSERT_TRUE(db().Connect());
  ASSERT_TRUE(etab_.LoadEtablissement(db(), employer::kEstablishment)) << ReadLog();
  EXPECT_EQ(etab_.EntrepriseName, "Sans retenue");
  EXPECT_EQ(etab_.Pas, 0);
  EXPECT_EQ(etab_.PasTypeTaux, "07");
  EXPECT_EQ(etab_.PasTauxNeutreCol, scale);  // the scale of the earlier load stays

  Etablissement fresh;
  ASSERT_TRUE(fresh.LoadEtablissement(db(), employer::kEstablishment));
  // A fresh object has nothing earlier to keep, so it shows the defaults: type 13 and no scale.
  EXPECT_EQ(fresh.PasTypeTaux, "13");
  EXPECT_EQ(fresh.PasTauxNeutreCol, nullptr);
  // Each missing column named once for the connection, however many loads read the table.
  const std::string log = ReadLog();
  for (const char* ligne :
       {"Colonne facultative QIRGPENTREPRISE.PAS absente de la base : valeur prise 0",
        "Colonne facultative QIRGPENTREPRISE.PASTYPETAUX absente de la base : valeur prise 13"}) {
    ASSERT_NE(log.find(ligne), std::string::npos) << log;
    EXPECT_EQ(log.find(ligne, log.find(ligne) + 1), std::string::npos) << log;
  }

  // The enterprise's name is required: without it the establishment is not loaded, and the
  // text names the column.
  Exec("DROP TABLE QIRGPENTREPRISE");
  Exec("CREATE TABLE QIRGPENTREPRISE (ID INTEGER, PAS SMALLINT)");
  Exec("INSERT INTO QIRGPENTREPRISE VALUES (1, 0)");
  db().Disconnect();
  ASSERT_TRUE(db().Connect());
  EXPECT_FALSE(fresh.LoadEtablissement(db(), employer::kEstablishment));
  EXPECT_EQ(
      db().ErreurBase(),
      "[42S22] Colonne QIRGPENTREPRISE.ENTREPRISENAME absente du schéma de la base de données");
}

TEST_P(EtablissementTest, NullWithholdingColumnsGiveTheirDefaults) {
  AddEnterprise(12, nullptr);
  // Row picks the enterprise row just added and sets its rate type and name to null.
  fixture_.Row("QIRGPENTREPRISE", {{"ID", 12}})
      .Set("PASTYPETAUX", nullptr)
      .Set("ENTREPRISENAME", nullptr);
  AddEtab(10, 12, nullptr);
  LoadFixture(fixture_);
  // These values are set so that a null column must overwrite them, unlike the absent columns
  // above, which left type 07 in place.
  etab_.PasTypeTaux = "07";
  etab_.EntrepriseName = "avant";
  ASSERT_TRUE(etab_.LoadEtablissement(db(), 10));
  EXPECT_EQ(etab_.Pas, 0);
  EXPECT_EQ(etab_.PasTypeTaux, "13");
  EXPECT_EQ(etab_.EntrepriseName, "");
  EXPECT_EQ(etab_.PasTauxNeutreCol, nullptr);
}

// Without its scale, an employee without a rate of his own would be withheld nothing.
TEST_P(EtablissementTest, ScaleFailureFailsTheEstablishment) {
  LoadFixture(fixture_);
  // Dropping the scale table alone is enough to fail the whole load.
  Exec("DROP TABLE QIRGPPASTAUXNEUTRE");
  EXPECT_FALSE(etab_.LoadEtablissement(db(), employer::kEstablishment));
  EXPECT_EQ(etab_.IdEtab, -1);  // loaded again by the next call
  EXPECT_TRUE(ContainsLog("++ERREUR++ LoadPasTauxNeutre : [")) << ReadLog();
}

TEST_P(EtablissementTest, MissingRowsFailAndLeaveNoLoadedId) {
  AddEtab(30, 9, nullptr);  // its enterprise does not exist
  LoadFixture(fixture_);
  ASSERT_TRUE(etab_.LoadEtablissement(db(), employer::kEstablishment));

  // There is no establishment 99, so the load fails and the enterprise fields keep the earlier
  // load's values.
  EXPECT_FALSE(etab_.LoadEtablissement(db(), 99));
  EXPECT_EQ(etab_.IdEtab, -1);
  EXPECT_EQ(etab_.IDENTREPRISE, employer::kEnterprise);  // the enterprise was not loaded
  EXPECT_TRUE(ContainsLog(
      "++ERREUR++ Erreur au chargement de l'établissement : 99, établissement inexistant"))
      << ReadLog();

  // The valid load between the two failures gives IdEtab a value again, so the next -1 comes from
  // the missing enterprise alone.
  ASSERT_TRUE(etab_.LoadEtablissement(db(), employer::kEstablishment));
  EXPECT_FALSE(etab_.LoadEtablissement(db(), 30));
  EXPECT_EQ(etab_.IdEtab, -1);
  EXPECT_TRUE(
      ContainsLog("++ERREUR++ Erreur au chargement de l'entreprise : 9, entreprise inexistante"));

  // LoadEntreprise, called on its own, also fails for an enterprise id with no row.
  EXPECT_FALSE(etab_.LoadEntreprise(db(), 9));
}

TEST_P(EtablissementTest, FailedQueriesAreLoggedUnderTheirRoutine) {
  LoadFixture(fixture_);
  ASSERT_TRUE(etab_.LoadEtablissement(db(), employer::kEstablishment));
  // Each dropped table's error is logged with ETABLISSEMENT and the name of the routine that ran
  // the query.
  Exec("DROP TABLE QIRGPENTREPRISE");
  EXPECT_FALSE(etab_.LoadEtablissement(db(), employer::kEstablishment));
  EXPECT_EQ(etab_.IdEtab, -1);
  EXPECT_TRUE(ContainsLog("++ERREUR++ ETABLISSEMENT LoadEntreprise : [")) << ReadLog();
  Exec("DROP TABLE QIRGPETAB");
  EXPECT_FALSE(etab_.LoadEtablissement(db(), employer::kEstablishment));
  EXPECT_TRUE(ContainsLog("++ERREUR++ ETABLISSEMENT LoadEtablissement : ["));
}

// This suite runs against SQLite only.
INSTANTIATE_TEST_SUITE_P(Sqlite, EtablissementTest, ::testing::Values(DbKind::kSqlite),
                         testing::DbKindName);

}  // namespace
}  // namespace remuvax
