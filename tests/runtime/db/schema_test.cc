/*
 * Checks that the generated schema can serve the engine's statements. ColumnsTheEngineUses is a
 * hand-kept list of every table and column the engine reads or writes. TablesOfDdl parses the
 * CREATE TABLE statements of a dialect back into table and column names, and the first test
 * compares the two in both directions. The tests after it query the schema model directly, through
 * FindTable, FindColumn and ColumnTypeSql: unambiguous join columns, the scales of the cumulative
 * columns, the history table's copy of the situation columns, and each dialect's spelling of
 * types. Names in the list are upper-cased before lookup in the parsed DDL, so the DDL's own names
 * must be upper case to match.
 */
#include "runtime/db/schema.h"

#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "gtest/gtest.h"

#include "runtime/text.h"

namespace remuvax {
namespace {

// Tables and columns as the engine's statements name them (any case), read from its loaders and
// writers. The tables of the generated DDL must hold all of them.
const std::map<std::string, std::vector<std::string>>& ColumnsTheEngineUses() {
  // Built once, by the lambda, on the first call; every later call returns the same map.
  static const std::map<std::string, std::vector<std::string>> used = [] {
    std::map<std::string, std::vector<std::string>> m = {
        {"QIRSCRIPTVERSION", {"SCRIPT", "VERSION"}},
        {"QIRGPENTREPRISE", {"ID", "EntrepriseName", "PAS", "PASTYPETAUX"}},
        {"QIRGPETAB",
         {"ID", "IDENTREPRISE", "RS", "SIRET", "TAXE_SAL", "IND_FONCTION", "IND_CCOUT",
          "RES_DIVERS"}},
        {"QIRGPERIOD", {"ID", "IDETABLISSEMENT", "DATEDEBUT", "DATEFIN", "AA", "MM", "FERME"}},
        {"QIRGPRUB",
         {"CLERUB",       "IDENTREPRISE", "LIBELLE",      "GROUPE",   "ARTICLE",  "TOUV_E",
          "TPAT_E",       "T3_E",         "T4_E",         "PREV_E",   "VAL6",     "VAL7",
          "VAL8",         "VAL9",         "VAL10",        "ZO",       "ZP",       "ZB",
          "RUBLIE",       "POSRUB",       "ORDRE",        "XEMELIOS", "MOT_DSU",  "URSSAF",
          "NUMEDIT",      "BCOT",         "MOTIF_DSU",    "IDSENS",   "IDSAISIE", "IDIMP",
          "IDTYPMONTANT", "OBS2",         "VERSEXCEPTDSN"}},
        {"QIRGPRUBMETH", {"METHODE", "CLERUB", "IDENTREPRISE", "NORDRE"}},
        {"QIRGPRUBART", {"GROUPE", "IDNOMEN", "ART_A1", "ART_A2", "ART_R1", "ART_R2", "ART_R3"}},
        {"PARAMETRES", {"UC", "M12", "AM1", "M14", "TRANS", "COEFIR", "NOMEN"}},
        {"qirgpvariables",
         {"ID", "IDSITU", "IDENTREPRISE", "NRUBRIQUE", "NORDRE", "LIBELLE", "PDEBUT", "PFIN",
          "BASE_E", "TAUX_E", "MONT_E", "FONCTION", "CCOUT", "PREFDEBUT", "PREFFIN", "adddate",
          "changedate", "adduser", "changeuser"}},
        {"QIRGPBORDEREAU", {"ID", "IDENTREPRISE", "TITRE1", "CODEFOUR", "ETAT"}},
        {"QIRGPBORDCOL", {"ID", "IDBORDEREAU"}},
        {"QIRGPBORDRUB", {"IDCOL", "CLERUB"}},
        {"QIRGPBORDDUCS", {"IDBORDEREAU", "TRANSVERSAL", "IDCSG", "IDURSSAF"}},
        {"qirgprfour", {"idfour", "typ_periode"}},
        {"QIRGPPASTAUXNEUTRE", {"ANNEE", "MONTANT_MINI", "MONTANT_MAX", "TAUX"}},
        {"qirgpij", {"ID", "IDSITU", "ANNEEPAIE", "MOISPAIE"}},
        {"qirgpijdetail", {"IDIJ", "IDIJTYPE"}},
        {"qirgpijtype", {"ID", "LIBELLE", "CLERUBPUBLIC", "CLERUBPRIVE", "CLERUBPAS"}},
        {"QIRGPERS", {"ID", "NOM"}},
        {"qirgpsitu",
         {"ID",
          "IDPERS",
          "IDETABLISSEMENT",
          "IDPOSITSTAT",
          "C308",
          "IDCCAL",
          "IDBRUT",
          "IDARTICLE",
          "NBI",
          "MATRICULE",
          "TEMPS_REM",
          "NBHMOIS",
          "ARCHIVE",
          "CALCULPAIEINTERDIT",
          "CDCOL",
          "CDBUDGET",
          "IDURSSAF",
          "IDCSG",
          "NBHREAG",
          "NBHREPOST",
          "DSU_CARACTIV",
          "IDGRADE",
          "DTE_ENTREE_COLL",
          "DSU_CODEPOP",
          "CONTRATCOURT",
          "S21_G00_30_022",
          "idsituinit",
          "idsituinit_type"}},
        {"QIRGPSITU_HISTO", {"ID", "IDPERIODE"}},
        {"QIRGPBUDGET", {"IDNOMENC", "CDCOL", "CDBUDGET", "IDETABLISSEMENT"}},
        {"QIRGPGRADE", {"ID", "IDCAEMP"}},
        {"qirgpcadremp", {"ID", "CATEGORIE"}},
        {"QIRGPBRUTMAJ", {"ID", "MAJORE"}},
        {"QIRXETATPAIE", {"IDPERIODE", "IDSITU", "ETAT", "MAJ"}},
        {"QIRXBLOCSIDS", {"NUMEROTATION", "PROCHAIN"}},
        {"QIRGPRUBAGENT", {"IDSITU", "RUB", "VALEUR", "METH"}},
        {"qirgpcumul", {"IDPERIODE", "ID", "IDSITU", "INDM", "CCAL", "NBI"}},
        {"qirgplignes", {"IDPERIODE",      "ID",      "IDSITU",       "NORDRE",   "NRUBRIQUE",
                         "LIBELLE",        "BASEOUV", "TAUXOUV",      "MONTOUV",  "BASEPAT",
                         "TAUXPAT",        "MONTPAT", "ARTICLE",      "Fonction", "NUMLIGNE",
                         "PREFDEBUT",      "PREFFIN", "IDTYPMONTANT", "POSRUB",   "VERSEXCEPTDSN",
                         "IDQIRGPVARIABLE"}},
        {"QIRXETATSUIVI", {"ID", "IDPERIODE", "IDSITU", "IDBORDEREAU", "CLE_NEEDED", "EDITED"}},
        {"QIRGPPACOM", {"IDSITU", "PDEBUT", "PFIN", "MOTEUR", "ID", "POSITION", "LIBELLE"}},
        {"QIRGPELU", {"ID", "PLANCHER_E", "PLAFOND_E", "TAUX", "CONSTANTE_E"}},
        {"QIRGPPASPERS", {"IDPERS", "DATEDEB", "DATEFIN", "TYPETAUX", "TAUX", "ADDDATE"}},
        {"QIRGPBATCH",
         {"ID", "NOM", "IDETABLISSEMENT", "IDPERIODE", "NIVEAULOG", "DATEB", "HEUREB", "STATUT",
          "ANNULER", "DATEDCALC", "DATEFCALC", "POURCENT", "LOGB"}},
        {"QIRGPBATCHAGENT", {"IDBATCH", "IDSITU", "STATUT", "MESSAGE"}},
    };
    // Adds C402 to C650 inclusive, which is 249 columns. With the 6 listed for qirgpcumul, that
    // makes 255, the count CumulativeColumnsKeepTheScalesTheWriterBinds expects.
    for (int n = 402; n <= 650; ++n) m["qirgpcumul"].push_back("C" + std::to_string(n));
    return m;
  }();
  return used;
}

// Table name -> column names, read back from the CREATE TABLE statements of a dialect.
std::map<std::string, std::set<std::string>> TablesOfDdl(SqlDialect dialect) {
  // A table with no parsed column still gets an entry, because tables[m[1]] creates it. That entry
  // counts towards the table total checked in DdlHoldsEveryTableAndColumnTheEngineUses.
  std::map<std::string, std::set<std::string>> tables;
  // ^ anchors at the start of the statement, so statements of any other form are skipped. The
  // greedy [\s\S]* runs the body up to the statement's last newline followed by ")".
  const std::regex create(R"(^CREATE TABLE (\w+) \(\n([\s\S]*)\n\))");
  for (const std::string& statement : CreateSchemaStatements(dialect)) {
    std::smatch m;
    if (!std::regex_search(statement, m, create)) continue;
    std::set<std::string>& columns = tables[m[1]];
    const std::string body = m[2];
    // Captures the first word of each line of the body, when a space follows it. That word is a
    // column name, or PRIMARY on the "PRIMARY KEY" line.
    const std::regex line(R"((?:^|\n)\s*(\w+) )");
    for (auto it = std::sregex_iterator(body.begin(), body.end(), line);
         it != std::sregex_iterator(); ++it) {
      // Drops the primary key line, so only real columns are compared with the engine's list.
      if ((*it)[1] != "PRIMARY") columns.insert((*it)[1]);
    }
  }
  return tables;
}

// Both dialects must hold the same tables and columns. Only the type spelling differs between
// them.
TEST(SchemaTest, DdlHoldsEveryTableAndColumnTheEngineUses) {
  for (SqlDialect dialect : {SqlDialect::kSqlite, SqlDialect::kMariaDb}) {
    SCOPED_TRACE(dialect == SqlDialect::kSqlite ? "sqlite" : "mariadb");
    const auto tables = TablesOfDdl(dialect);
    for (const auto& [table, columns] : ColumnsTheEngineUses()) {
      // The engine's names come in mixed case, such as "qirgpsitu" or "adddate". Upper-casing them
      // is what lets them match the DDL.
      auto found = tables.find(UpperCase(table));
      ASSERT_NE(found, tables.end()) << "missing table " << table;
      for (const std::string& column : columns) {
        // count is 0 or 1 on a set, so this fails for each missing column separately and goes on
        // with the rest.
        EXPECT_TRUE(found->second.count(UpperCase(column)))
            << "missing column " << table << "." << column;
      }
    }
    // Catches a DDL table missing from the list. This relies on no two names in the list being the
    // same once upper-cased, or the list would count one table twice.
    EXPECT_EQ(tables.size(), ColumnsTheEngineUses().size()) << "a table nobody reads or writes";
  }
}

// Statements that join tables name some columns without their table: each such column must belong
// to exactly one of the joined tables, or the database refuses the statement as ambiguous.
TEST(SchemaTest, UnqualifiedColumnsOfJoinsBelongToOneTable) {
  // One statement's joined tables, and the columns it names without a table prefix.
  struct Join {
    std::vector<std::string> tables;
    std::vector<std::string> columns;
  } joins[] = {
      {{"QIRGPVARIABLES", "QIRGPRUB"},
       {"POSRUB", "ORDRE", "NRUBRIQUE", "BASE_E", "TAUX_E", "MONT_E", "FONCTION", "CCOUT", "PDEBUT",
        "PFIN", "PREFDEBUT", "PREFFIN"}},
      {{"QIRGPRUBAGENT", "QIRGPRUB"}, {"IDSITU"}},
      {{"QIRGPSITU", "QIRGPERS"},
       {"IDETABLISSEMENT",
        "IDPOSITSTAT",
        "C308",
        "IDCCAL",
        "IDBRUT",
        "IDARTICLE",
        "NBI",
        "MATRICULE",
        "TEMPS_REM",
        "NBHMOIS",
        "CALCULPAIEINTERDIT",
        "CDCOL",
        "CDBUDGET",
        "IDURSSAF",
        "IDCSG",
        "NBHREAG",
        "NBHREPOST",
        "DSU_CARACTIV",
        "IDGRADE",
        "DTE_ENTREE_COLL",
        "DSU_CODEPOP",
        "CONTRATCOURT",
        "S21_G00_30_022"}},
      {{"QIRGPGRADE", "QIRGPCADREMP"}, {"IDCAEMP", "CATEGORIE"}},
      {{"QIRGPIJ", "QIRGPIJDETAIL", "QIRGPIJTYPE"},
       {"REFERENCE", "IDIJTYPE", "VERSEMENTDEB", "VERSEMENTFIN", "MONTANT"}},
      {{"QIRGPERIOD", "QIRGPCUMUL"},
       {"IDETABLISSEMENT", "DATEDEBUT", "DATEFIN", "AA", "MM", "FERME"}},
      {{"QIRGPCUMUL", "QIRGPERIOD"},
       {"IDSITU", "C405", "C410", "C432", "C493", "C599", "DATEDEBUT", "DATEFIN", "AA", "MM"}},
      {{"QIRGPLIGNES", "QIRGPERIOD"}, {"IDSITU", "NRUBRIQUE", "MONTOUV", "BASEOUV", "AA", "MM"}},
      {{"QIRGPVARIABLES", "QIRGPSITU"},
       {"BASE_E", "TAUX_E", "MONT_E", "LIBELLE", "NRUBRIQUE", "PDEBUT", "PFIN"}},
      {{"QIRGPBATCHAGENT", "QIRGPSITU"}, {"IDBATCH"}},
  };
  for (const Join& join : joins) {
    for (const std::string& column : join.columns) {
      // 0 owners means no joined table has the column; 2 or more means the database would reject
      // the name as ambiguous. Only exactly 1 passes.
      int owners = 0;
      for (const std::string& table : join.tables) {
        // The table names here are upper case, while the engine's list uses mixed case. FindTable
        // is expected to find both, as with "qirgpcumul" below.
        const TableDef* t = FindTable(table);
        ASSERT_NE(t, nullptr) << table;
        if (t->FindColumn(column) != nullptr) ++owners;
      }
      // The message names only the first two tables, even for the three-table join on QIRGPIJ.
      EXPECT_EQ(owners, 1) << column << " in the join of " << join.tables[0] << " and "
                           << join.tables[1];
    }
  }
}

TEST(SchemaTest, CumulativeColumnsKeepTheScalesTheWriterBinds) {
  const TableDef* cumul = FindTable("qirgpcumul");
  ASSERT_NE(cumul, nullptr);
  // 255 is exactly the count in ColumnsTheEngineUses (6 named columns plus 249 cumulative
  // columns). Any column the engine does not list therefore fails here.
  EXPECT_EQ(cumul->columns.size(), 255u);
  for (int n = 402; n <= 650; ++n) {
    const ColumnDef* c = cumul->FindColumn("C" + std::to_string(n));
    ASSERT_NE(c, nullptr) << n;
    EXPECT_EQ(c->type, ColumnType::kDecimal);
    EXPECT_EQ(c->size, 10);
    // C493 is the only cumulative column with 4 decimals; every other column from C402 to C650
    // keeps 2.
    EXPECT_EQ(c->scale, n == 493 ? 4 : 2) << n;
  }
  const ColumnDef* status = cumul->FindColumn("CCAL");
  // CCAL is a two-digit integer status. Its scale 0 must still be spelled out in MariaDB's
  // DECIMAL.
  EXPECT_EQ(ColumnTypeSql(*status, SqlDialect::kMariaDb), "DECIMAL(2,0)");
  // A payslip holds up to 100 lines.
  EXPECT_EQ(FindTable("QIRGPLIGNES")->FindColumn("NUMLIGNE")->size, 3);
}

// Every QIRGPSITU column must exist in QIRGPSITU_HISTO with the same MariaDB type. The history
// table is keyed by the situation ID and the period.
TEST(SchemaTest, HistoryCarriesTheSituationColumns) {
  const TableDef* situ = FindTable("QIRGPSITU");
  const TableDef* histo = FindTable("QIRGPSITU_HISTO");
  for (const ColumnDef& c : situ->columns) {
    const ColumnDef* copy = histo->FindColumn(c.name);
    ASSERT_NE(copy, nullptr) << c.name;
    EXPECT_EQ(ColumnTypeSql(*copy, SqlDialect::kMariaDb), ColumnTypeSql(c, SqlDialect::kMariaDb))
        << c.name;
  }
  EXPECT_EQ(histo->primary_key, (std::vector<std::string>{"ID", "IDPERIODE"}));
}

// ColumnDef is built as {name, type, size, scale}. Size and scale are left out where the type
// takes none.
TEST(SchemaTest, DialectsSpellTypesTheirOwnWay) {
  struct Case {
    ColumnDef column;
    const char* sqlite;
    const char* mariadb;
  } cases[] = {
      {{"A", ColumnType::kInteger}, "INTEGER", "INT"},
      {{"A", ColumnType::kSmallInt}, "SMALLINT", "SMALLINT"},
      {{"A", ColumnType::kDecimal, 10, 3}, "NUMERIC(10,3)", "DECIMAL(10,3)"},
      {{"A", ColumnType::kVarchar, 60}, "VARCHAR(60)", "VARCHAR(60)"},
      {{"A", ColumnType::kLongText}, "TEXT", "LONGTEXT"},
      {{"A", ColumnType::kDate}, "DATE", "DATE"},
      {{"A", ColumnType::kDateTime}, "DATETIME", "DATETIME"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ColumnTypeSql(c.column, SqlDialect::kSqlite), c.sqlite);
    EXPECT_EQ(ColumnTypeSql(c.column, SqlDialect::kMariaDb), c.mariadb);
  }
}

}  // namespace
}  // namespace remuvax
