/*
 * Builds one fixed list of table definitions (columns, primary key, indexes, description) and
 * turns it into SQL for two dialects, SQLite and MariaDB. BuildTables runs once, on the first call
 * to SchemaTables. FindTable, ColumnWidth and the statement builders all read that list, and the
 * pointers they return stay valid while the program runs. For SQLite, each column also gets a
 * NOCASE collation and a CHECK constraint, so that SQLite rejects the values strict MariaDB
 * rejects. CreateSchemaStatements, DropSchemaStatements and SchemaScript all walk the tables in
 * the order BuildTables pushes them.
 */
#include "runtime/db/schema.h"

#include <cmath>
#include <string>
#include <utility>

#include "runtime/text.h"

namespace remuvax {
namespace {

// Column builders. Amounts are DECIMAL(19,4), the range of the engine's fixed-point amount, unless
// the writer of the table binds another precision.
ColumnDef Col(const char* name, ColumnType type, int size = 0, int scale = 0) {
  // The other fields (not_null, auto_increment) keep ColumnDef's own defaults, so a plain column
  // is nullable and not auto-incremented.
  ColumnDef c;
  c.name = name;
  c.type = type;
  c.size = size;
  c.scale = scale;
  return c;
}
// Takes and returns the definition by value, so builders nest, as in NotNull(Int("ID")).
ColumnDef NotNull(ColumnDef c) {
  c.not_null = true;
  return c;
}
ColumnDef Int(const char* name) { return Col(name, ColumnType::kInteger); }
ColumnDef Small(const char* name) { return Col(name, ColumnType::kSmallInt); }
ColumnDef Dec(const char* name, int precision, int scale) {
  return Col(name, ColumnType::kDecimal, precision, scale);
}
// DECIMAL(19,4) leaves 19 - 4 = 15 whole digits, which is exactly where DecimalLimit returns
// empty, so on SQLite an amount column is only checked not to hold text.
ColumnDef Amount(const char* name) { return Dec(name, 19, 4); }
ColumnDef Text(const char* name, int size) { return Col(name, ColumnType::kVarchar, size); }
ColumnDef Date(const char* name) { return Col(name, ColumnType::kDate); }
ColumnDef Stamp(const char* name) { return Col(name, ColumnType::kDateTime); }
// ColumnSql writes the auto-increment clause itself and returns early, so neither the NOT NULL set
// here nor a CHECK is added on top of it.
ColumnDef AutoId(const char* name) {
  ColumnDef c = NotNull(Int(name));
  c.auto_increment = true;
  return c;
}

// IndexDef is built in the order name, columns, unique.
IndexDef Index(const char* name, std::vector<std::string> columns) {
  return IndexDef{name, std::move(columns), false};
}
IndexDef Unique(const char* name, std::vector<std::string> columns) {
  return IndexDef{name, std::move(columns), true};
}

// Widths follow what the engine binds or cuts where it says so (line texts, comment lines);
// elsewhere they are sized for real data: labels 60 characters, codes 10, names 100. Pay-item keys
// are 5 characters wherever they are stored, the width of the payslip line's item column: a longer
// key could be entered in the catalogue but never stored on a line.
constexpr int kKey = 5;
constexpr int kLabel = 60;

// Shared by QIRGPSITU and SituationHistoryColumns, so a column added here appears in both tables.
std::vector<ColumnDef> SituationColumns() {
  return {
      NotNull(Int("ID")),
      NotNull(Int("IDPERS")),
      NotNull(Int("IDETABLISSEMENT")),
      Text("IDPOSITSTAT", 10),
      Amount("C308"),
      Text("IDCCAL", 2),
      Int("IDBRUT"),
      Text("IDARTICLE", 8),
      Amount("NBI"),
      Text("MATRICULE", 20),
      Amount("TEMPS_REM"),
      Amount("NBHMOIS"),
      Text("ARCHIVE", 1),
      Text("CALCULPAIEINTERDIT", 1),
      Text("CDCOL", 10),
      Text("CDBUDGET", 10),
      Text("IDURSSAF", 20),
      Text("IDCSG", 20),
      Amount("NBHREAG"),
      Amount("NBHREPOST"),
      Text("DSU_CARACTIV", 2),
      Text("IDGRADE", 10),
      Date("DTE_ENTREE_COLL"),
      Text("DSU_CODEPOP", 2),
      Small("CONTRATCOURT"),
      Text("S21_G00_30_022", 2),
      Int("IDSITUINIT"),
      Small("IDSITUINIT_TYPE"),
  };
}

// The history snapshot carries the situation's columns under the same names, keyed by period.
std::vector<ColumnDef> SituationHistoryColumns() {
  // The snapshot's key columns come first; the situation's own ID is skipped in the loop below so
  // it is not listed twice.
  std::vector<ColumnDef> columns = {NotNull(Int("ID")), NotNull(Int("IDPERIODE"))};
  // The loop takes each column by value, so clearing not_null changes only the copy, not the
  // situation's definition.
  for (ColumnDef c : SituationColumns()) {
    if (c.name == "ID") continue;
    // Every copied column becomes nullable, including IDPERS and IDETABLISSEMENT, which are NOT
    // NULL on the situation itself.
    c.not_null = false;
    columns.push_back(std::move(c));
  }
  return columns;
}

// Cumulative cells 2 to 250 are the columns C402 to C650; all keep two decimals but the part-time
// rate C493, which keeps four.
std::vector<ColumnDef> CumulColumns() {
  std::vector<ColumnDef> columns = {
      NotNull(Int("IDPERIODE")), NotNull(Int("ID")), NotNull(Int("IDSITU")),
      Dec("INDM", 8, 2),         Dec("CCAL", 2, 0),  Dec("NBI", 10, 2),
  };
  // 402 to 650 inclusive adds 249 columns. For example, n = 493 gives DECIMAL(10,4) and n = 494
  // gives DECIMAL(10,2).
  for (int n = 402; n <= 650; ++n) {
    ColumnDef c = Dec("", 10, n == 493 ? 4 : 2);
    // The name is set afterwards because Dec takes a const char*; n = 402 yields "C402".
    c.name = Concat({"C", std::to_string(n)});
    columns.push_back(std::move(c));
  }
  return columns;
}

// Each entry is built as {name, description, columns, primary key, indexes}. An empty key list
// means CreateTableSql emits no PRIMARY KEY clause at all. The push order is the order of every
// statement list and script.
std::vector<TableDef> BuildTables() {
  std::vector<TableDef> t;
  t.push_back({"QIRSCRIPTVERSION",
               "versions of the database scripts applied; the engine reads ZUROD's highest",
               {NotNull(Text("SCRIPT", 20)), NotNull(Int("VERSION"))},
               {"SCRIPT", "VERSION"},
               {}});
  t.push_back(
      {"QIRGPENTREPRISE",
       "enterprises (0 holds the common catalogue) and their withholding-at-source settings",
       {NotNull(Int("ID")), Text("ENTREPRISENAME", 100), Small("PAS"), Text("PASTYPETAUX", 2)},
       {"ID"},
       {}});
  t.push_back({"QIRGPETAB",
               "establishments: the employer sites whose payslips are computed",
               {NotNull(Int("ID")), NotNull(Int("IDENTREPRISE")), Text("RS", 100),
                Text("SIRET", 14), Text("TAXE_SAL", 2), Text("IND_FONCTION", 1),
                Text("IND_CCOUT", 1), Text("RES_DIVERS", 255)},
               {"ID"},
               {}});
  t.push_back(
      {"QIRGPERIOD",
       "pay periods per establishment; month 0 of a year holds its year-to-date totals",
       {NotNull(Int("ID")), NotNull(Int("IDETABLISSEMENT")), NotNull(Date("DATEDEBUT")),
        NotNull(Date("DATEFIN")), NotNull(Small("AA")), NotNull(Small("MM")), Text("FERME", 1)},
       {"ID"},
       {Index("IX_QIRGPERIOD_ETAB", {"IDETABLISSEMENT", "AA", "MM"})}});
  t.push_back(
      {"QIRGPRUB",
       "pay-item catalogue per enterprise; values stored as 100 times the calculation value",
       {NotNull(Int("IDENTREPRISE")),
        NotNull(Text("CLERUB", kKey)),
        Text("LIBELLE", kLabel),
        Text("GROUPE", 10),
        Text("ARTICLE", 8),
        Amount("TOUV_E"),
        Amount("TPAT_E"),
        Amount("T3_E"),
        Amount("T4_E"),
        Amount("PREV_E"),
        Amount("VAL6"),
        Amount("VAL7"),
        Amount("VAL8"),
        Amount("VAL9"),
        Amount("VAL10"),
        Small("ZO"),
        Small("ZP"),
        Small("ZB"),
        Text("RUBLIE", 10),
        Text("POSRUB", 1),
        Text("ORDRE", 10),
        Text("XEMELIOS", 20),
        Text("MOT_DSU", 20),
        Text("URSSAF", 10),
        Small("NUMEDIT"),
        Text("BCOT", 15),
        Text("MOTIF_DSU", 20),
        Text("IDSENS", 1),
        Text("IDSAISIE", 1),
        Text("IDIMP", 1),
        Text("IDTYPMONTANT", 1),
        Text("OBS2", 255),
        Small("VERSEXCEPTDSN")},
       {"IDENTREPRISE", "CLERUB"},
       {}});
  t.push_back({"QIRGPRUBMETH",
               "method texts of the pay items: 1 the formula or keywords, 2 the options",
               {NotNull(Int("IDENTREPRISE")), NotNull(Text("CLERUB", kKey)),
                NotNull(Small("NORDRE")), Text("METHODE", 2000)},
               {"IDENTREPRISE", "CLERUB", "NORDRE"},
               {}});
  t.push_back({"QIRGPRUBART",
               "budget-article groups: article replacements per group and nomenclature",
               {Text("GROUPE", 10), Text("IDNOMEN", 10), Text("ART_A1", 8), Text("ART_A2", 8),
                Text("ART_R1", 8), Text("ART_R2", 8), Text("ART_R3", 8)},
               {},
               {Index("IX_QIRGPRUBART", {"GROUPE", "IDNOMEN"})}});
  t.push_back({"PARAMETRES",
               "global parameters per unit code",
               {Text("UC", 10), Small("M12"), Small("AM1"), Small("M14"), Text("TRANS", 1),
                Text("COEFIR", 10), Text("NOMEN", 10)},
               {},
               {}});
  // ID is the only auto-increment key. On SQLite it becomes "ID INTEGER PRIMARY KEY AUTOINCREMENT"
  // with no table-level key. On MariaDB it becomes "ID INT NOT NULL AUTO_INCREMENT" plus "PRIMARY
  // KEY (ID)".
  t.push_back({"QIRGPVARIABLES",
               "entered variable elements of a situation, valid over a span of periods",
               {AutoId("ID"), NotNull(Int("IDSITU")), Int("IDENTREPRISE"),
                NotNull(Text("NRUBRIQUE", kKey)), Small("NORDRE"), Text("LIBELLE", kLabel),
                Date("PDEBUT"), Date("PFIN"), Amount("BASE_E"), Amount("TAUX_E"), Amount("MONT_E"),
                Text("FONCTION", 12), Text("CCOUT", 20), Date("PREFDEBUT"), Date("PREFFIN"),
                Stamp("ADDDATE"), Stamp("CHANGEDATE"), Text("ADDUSER", 20), Text("CHANGEUSER", 20)},
               {"ID"},
               {Index("IX_QIRGPVARIABLES_SITU", {"IDSITU", "NRUBRIQUE", "PDEBUT", "PFIN"})}});
  t.push_back({"QIRGPBORDEREAU",
               "contribution statements (0 owns the common set)",
               {NotNull(Int("ID")), NotNull(Int("IDENTREPRISE")), Text("TITRE1", 100),
                Text("CODEFOUR", 10), Small("ETAT")},
               {"ID"},
               {}});
  t.push_back({"QIRGPBORDCOL",
               "columns of the contribution statements",
               {NotNull(Int("ID")), NotNull(Int("IDBORDEREAU"))},
               {"ID"},
               {}});
  t.push_back({"QIRGPBORDRUB",
               "pay items reported in each statement column",
               {NotNull(Int("IDCOL")), NotNull(Text("CLERUB", kKey))},
               {"IDCOL", "CLERUB"},
               {}});
  t.push_back({"QIRGPBORDDUCS",
               "declarations a statement belongs to",
               {NotNull(Int("IDBORDEREAU")), Text("TRANSVERSAL", 1), Text("IDCSG", 20),
                Text("IDURSSAF", 20)},
               {},
               {Index("IX_QIRGPBORDDUCS", {"IDBORDEREAU"})}});
  t.push_back({"QIRGPRFOUR",
               "contribution funds and how often their statement is due (M, T, S, A)",
               {NotNull(Text("IDFOUR", 10)), Text("TYP_PERIODE", 1)},
               {"IDFOUR"},
               {}});
  t.push_back({"QIRGPPASTAUXNEUTRE",
               "neutral withholding-rate scale: monthly amount bands per year",
               {NotNull(Small("ANNEE")), NotNull(Amount("MONTANT_MINI")), Amount("MONTANT_MAX"),
                Amount("TAUX")},
               {"ANNEE", "MONTANT_MINI"},
               {}});
  t.push_back({"QIRGPIJ",
               "sickness allowances paid to a situation, per pay year and month",
               {NotNull(Int("ID")), NotNull(Int("IDSITU")), NotNull(Small("ANNEEPAIE")),
                NotNull(Small("MOISPAIE")), Date("REFERENCE")},
               {"ID"},
               {Index("IX_QIRGPIJ_SITU", {"IDSITU", "ANNEEPAIE", "MOISPAIE"})}});
  t.push_back({"QIRGPIJDETAIL",
               "lines of a sickness allowance: type, days covered, amount",
               {NotNull(Int("IDIJ")), NotNull(Int("IDIJTYPE")), Date("VERSEMENTDEB"),
                Date("VERSEMENTFIN"), Amount("MONTANT")},
               {},
               {Index("IX_QIRGPIJDETAIL", {"IDIJ"})}});
  t.push_back({"QIRGPIJTYPE",
               "sickness-allowance types and their pay items",
               {NotNull(Int("ID")), Text("LIBELLE", kLabel), Text("CLERUBPUBLIC", kKey),
                Text("CLERUBPRIVE", kKey), Text("CLERUBPAS", kKey)},
               {"ID"},
               {}});
  t.push_back({"QIRGPERS", "persons", {NotNull(Int("ID")), Text("NOM", kLabel)}, {"ID"}, {}});
  t.push_back(
      {"QIRGPSITU",
       "employee situations: status, index, working time, codes of one employment",
       SituationColumns(),
       {"ID"},
       {Index("IX_QIRGPSITU_PERS", {"IDPERS"}), Index("IX_QIRGPSITU_INIT", {"IDSITUINIT"})}});
  // Keyed on situation and period, so a situation keeps one snapshot per computed period.
  t.push_back({"QIRGPSITU_HISTO",
               "snapshot of a situation as it was when a period was computed",
               SituationHistoryColumns(),
               {"ID", "IDPERIODE"},
               {}});
  t.push_back({"QIRGPBUDGET",
               "budgets and their nomenclature",
               {NotNull(Text("CDCOL", 10)), NotNull(Text("CDBUDGET", 10)),
                NotNull(Int("IDETABLISSEMENT")), Text("IDNOMENC", 10)},
               {"CDCOL", "CDBUDGET", "IDETABLISSEMENT"},
               {}});
  t.push_back({"QIRGPGRADE",
               "grades and their job framework",
               {NotNull(Text("ID", 10)), Text("IDCAEMP", 10)},
               {"ID"},
               {}});
  t.push_back({"QIRGPCADREMP",
               "job frameworks and their category letter",
               {NotNull(Text("ID", 10)), Text("CATEGORIE", 2)},
               {"ID"},
               {}});
  t.push_back({"QIRGPBRUTMAJ",
               "gross index to majored index",
               {NotNull(Int("ID")), Amount("MAJORE")},
               {"ID"},
               {}});
  t.push_back({"QIRXETATPAIE",
               "pay state of a situation in a period (2 stored, 3 failed, 6 paid, 7 refused)",
               {NotNull(Int("IDPERIODE")), NotNull(Int("IDSITU")), Small("ETAT"), Small("MAJ")},
               {"IDSITU", "IDPERIODE"},
               {}});
  t.push_back(
      {"QIRGPRUBAGENT",
       "standing pay items of a situation: item, amount, method",
       {NotNull(Int("IDSITU")), NotNull(Text("RUB", kKey)), Amount("VALEUR"), Text("METH", 10)},
       {},
       {Index("IX_QIRGPRUBAGENT", {"IDSITU", "RUB"})}});
  // Besides the (IDPERIODE, ID) key, the unique index allows at most one row per situation and
  // period.
  t.push_back(
      {"QIRGPCUMUL",
       "cumulative totals of a situation per period; the month-0 row holds the year to date",
       CumulColumns(),
       {"IDPERIODE", "ID"},
       {Unique("UX_QIRGPCUMUL_SITU", {"IDSITU", "IDPERIODE"})}});
  t.push_back({"QIRGPLIGNES",
               "stored payslip lines",
               {NotNull(Int("IDPERIODE")), NotNull(Int("ID")),      NotNull(Int("IDSITU")),
                Small("NORDRE"),           Text("NRUBRIQUE", kKey), Text("LIBELLE", 60),
                Dec("BASEOUV", 10, 2),     Dec("TAUXOUV", 10, 3),   Dec("MONTOUV", 10, 2),
                Dec("BASEPAT", 10, 2),     Dec("TAUXPAT", 10, 3),   Dec("MONTPAT", 10, 3),
                Text("ARTICLE", 8),        Text("FONCTION", 12),    Dec("NUMLIGNE", 3, 0),
                Date("PREFDEBUT"),         Date("PREFFIN"),         Text("IDTYPMONTANT", 1),
                Text("POSRUB", 1),         Small("VERSEXCEPTDSN"),  Int("IDQIRGPVARIABLE")},
               {"IDPERIODE", "ID"},
               {Index("IX_QIRGPLIGNES_SITU", {"IDSITU", "IDPERIODE"}),
                Index("IX_QIRGPLIGNES_RUB", {"IDSITU", "NRUBRIQUE"})}});
  t.push_back({"QIRXETATSUIVI",
               "contribution-statement follow-up rows of the stored payslips",
               {NotNull(Int("ID")), NotNull(Int("IDPERIODE")), NotNull(Int("IDSITU")),
                Int("IDBORDEREAU"), Text("CLE_NEEDED", kKey), Text("EDITED", 1)},
               {"ID"},
               {Index("IX_QIRXETATSUIVI_SITU", {"IDSITU", "IDPERIODE"})}});
  t.push_back({"QIRGPPACOM",
               "payslip comment lines (MOTEUR '1': written by the engine)",
               {NotNull(Int("ID")), NotNull(Int("IDSITU")), Date("PDEBUT"), Date("PFIN"),
                Text("MOTEUR", 1), Small("POSITION"), Text("LIBELLE", 255)},
               {"ID"},
               {Index("IX_QIRGPPACOM_SITU", {"IDSITU", "MOTEUR", "PDEBUT", "PFIN"})}});
  t.push_back({"QIRGPELU",
               "elected officials' levy brackets, in order of ID",
               {NotNull(Int("ID")), Amount("PLANCHER_E"), Amount("PLAFOND_E"), Amount("TAUX"),
                Amount("CONSTANTE_E")},
               {"ID"},
               {}});
  t.push_back({"QIRGPPASPERS",
               "personal withholding rates of a person over a span of dates",
               {NotNull(Int("IDPERS")), Date("DATEDEB"), Date("DATEFIN"), Text("TYPETAUX", 2),
                Amount("TAUX"), Stamp("ADDDATE")},
               {},
               {Index("IX_QIRGPPASPERS", {"IDPERS", "DATEDEB"})}});
  // LOGB is the only long-text column; SqliteCheck gives it no constraint and MariaDB declares it
  // LONGTEXT.
  t.push_back({"QIRGPBATCH",
               "queued batches of payslips: period, start time, status, progress, log",
               {NotNull(Int("ID")), Text("NOM", 100), Int("IDETABLISSEMENT"), Int("IDPERIODE"),
                Small("NIVEAULOG"), Date("DATEB"), Small("HEUREB"), Small("STATUT"),
                Text("ANNULER", 1), Stamp("DATEDCALC"), Stamp("DATEFCALC"), Small("POURCENT"),
                Col("LOGB", ColumnType::kLongText)},
               {"ID"},
               {Index("IX_QIRGPBATCH_STATUT", {"STATUT", "DATEB", "HEUREB"})}});
  t.push_back(
      {"QIRGPBATCHAGENT",
       "situations of a batch and the result of each",
       {NotNull(Int("IDBATCH")), NotNull(Int("IDSITU")), Small("STATUT"), Text("MESSAGE", 255)},
       {"IDBATCH", "IDSITU"},
       {}});
  t.push_back(
      {"QIRXBLOCSIDS",
       "engines on a server: per table and numbering, the next id no block of ids holds yet",
       {NotNull(Text("NUMEROTATION", 64)), NotNull(Int("PROCHAIN"))},
       {"NUMEROTATION"},
       {}});
  return t;
}

// Puts the separator only between items: an empty list yields "" and one item yields just that
// item.
std::string Join(const std::vector<std::string>& items, std::string_view separator) {
  std::string out;
  for (size_t i = 0; i < items.size(); ++i) {
    if (i > 0) out += separator;
    out += items[i];
  }
  return out;
}

// Largest magnitude a DECIMAL(p,s) accepts once rounded to its scale, as MariaDB decides it; empty
// when every amount of the engine fits anyway.
std::string DecimalLimit(const ColumnDef& c) {
  // Worked examples: DECIMAL(10,2) has 8 whole digits and gives "99999999.995"; CCAL's
  // DECIMAL(2,0) gives "99.5"; DECIMAL(19,4) has 15 and gives "".
  const int whole_digits = c.size - c.scale;
  if (whole_digits >= 15) return "";
  // With no whole digits, as in DECIMAL(2,2), the whole part is a single '0', giving "0.995".
  const std::string whole(static_cast<size_t>(whole_digits > 0 ? whole_digits : 1),
                          whole_digits > 0 ? '9' : '0');
  // The trailing '5' marks the first value that would round up past the column's width.
  // SqliteCheck uses it as a strict bound, so 99999999.994 passes DECIMAL(10,2) and 99999999.995
  // fails.
  return Concat({whole, ".", std::string(static_cast<size_t>(c.scale), '9'), "5"});
}

// SQLite stores whatever it is given; these checks make it refuse what strict MariaDB refuses (too
// long texts, out-of-range numbers, malformed or impossible dates), so that a test on SQLite fails
// where production would.
std::string SqliteCheck(const ColumnDef& c) {
  const std::string& n = c.name;
  switch (c.type) {
    case ColumnType::kInteger:
      // These are the 32-bit signed bounds. An auto-increment column gets none, though ColumnSql
      // never asks for its check anyway.
      return c.auto_increment ? "" : n + " BETWEEN -2147483648 AND 2147483647";
    case ColumnType::kSmallInt:
      // The 16-bit signed bounds of SMALLINT.
      return n + " BETWEEN -32768 AND 32767";
    case ColumnType::kDecimal: {
      std::string limit = DecimalLimit(c);
      // Under SQLite's numeric affinity, text that reads as a number is stored as a number, so
      // only non-numeric text stays text and is refused.
      if (limit.empty()) return Concat({"typeof(", n, ") <> 'text'"});
      // Both bounds are strict. For DECIMAL(10,2) this reads "X > -99999999.995 AND X <
      // 99999999.995".
      return Concat({n, " > -", limit, " AND ", n, " < ", limit});
    }
    case ColumnType::kVarchar:
      // SQLite's length() counts characters of a text value, matching VARCHAR's limit in
      // characters.
      return Concat({"length(", n, ") <= ", std::to_string(c.size)});
    case ColumnType::kLongText:
      return "";
    case ColumnType::kDate:
      // '+0 days' carries an impossible day over (30 February becomes 2 March), so it differs.
      return Concat({"date(", n, ", '+0 days') IS ", n});
    case ColumnType::kDateTime:
      // NULL is let through explicitly. Otherwise the value must be text that datetime() parses,
      // and its first ten characters must equal the normalised date, which catches an impossible
      // day.
      return Concat({n, " IS NULL OR (typeof(", n, ") = 'text' AND datetime(", n,
                     ") IS NOT NULL AND date(", n, ", '+0 days') = substr(", n, ", 1, 10))"});
  }
  // Reached only for a type value outside the enumerators handled above; no check is added.
  return "";
}

// Builds one column line: name, dialect type, then NOT NULL and, on SQLite only, collation and
// CHECK.
std::string ColumnSql(const ColumnDef& c, SqlDialect dialect) {
  std::string out = Concat({c.name, " ", ColumnTypeSql(c, dialect)});
  // SQLite accepts AUTOINCREMENT only on an INTEGER PRIMARY KEY column, which is why ColumnTypeSql
  // writes INTEGER there and the key sits on the column itself.
  if (c.auto_increment) {
    return out + (dialect == SqlDialect::kSqlite ? " PRIMARY KEY AUTOINCREMENT"
                                                 : " NOT NULL AUTO_INCREMENT");
  }
  if (c.not_null) out += " NOT NULL";
  if (dialect == SqlDialect::kSqlite) {
    // Text compares without regard to case, as MariaDB's default collation does.
    if (c.type == ColumnType::kVarchar) out += " COLLATE NOCASE";
    // The check comes after NOT NULL and COLLATE, giving for example "NOM VARCHAR(60) COLLATE
    // NOCASE CHECK (length(NOM) <= 60)".
    std::string check = SqliteCheck(c);
    if (!check.empty()) out += Concat({" CHECK (", check, ")"});
  }
  return out;
}

// True only for a single-column key whose column (found without regard to case) is auto-increment.
// Composite keys and unknown names give false.
bool KeyIsAutoIncrement(const TableDef& t) {
  if (t.primary_key.size() != 1) return false;
  const ColumnDef* c = t.FindColumn(t.primary_key[0]);
  return c != nullptr && c->auto_increment;
}

std::string CreateTableSql(const TableDef& t, SqlDialect dialect) {
  std::vector<std::string> parts;
  for (const ColumnDef& c : t.columns) parts.push_back(ColumnSql(c, dialect));
  // SQLite declares an auto-increment key on its column.
  if (!t.primary_key.empty() && !(dialect == SqlDialect::kSqlite && KeyIsAutoIncrement(t))) {
    parts.push_back(Concat({"PRIMARY KEY (", Join(t.primary_key, ", "), ")"}));
  }
  // Lays out one part per line, indented by two spaces and separated by commas.
  std::string sql = Concat({"CREATE TABLE ", t.name, " (\n  ", Join(parts, ",\n  "), "\n)"});
  // Only MariaDB gets the storage engine and character set; SQLite's statement ends at the closing
  // parenthesis.
  if (dialect == SqlDialect::kMariaDb)
    sql += " ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci";
  return sql;
}

// The same statement serves both dialects. An index is named by IndexDef and created on the table
// given here.
std::string CreateIndexSql(const TableDef& t, const IndexDef& index) {
  return Concat({index.unique ? "CREATE UNIQUE INDEX " : "CREATE INDEX ", index.name, " ON ",
                 t.name, " (", Join(index.columns, ", "), ")"});
}

}  // namespace

// Returns "" for a table not in the list. Otherwise it takes the generated statement, drops its
// "CREATE TABLE " prefix and puts "CREATE TABLE IF NOT EXISTS " in its place. The table's indexes
// are not part of the result.
std::string CreateTableIfMissingSql(std::string_view table, SqlDialect dialect) {
  const TableDef* t = FindTable(table);
  if (t == nullptr) return "";
  std::string sql = CreateTableSql(*t, dialect);
  return "CREATE TABLE IF NOT EXISTS " + sql.substr(std::string_view("CREATE TABLE ").size());
}

// Returns the first column whose name matches without regard to case, or nullptr; the pointer
// refers into this definition's columns.
const ColumnDef* TableDef::FindColumn(std::string_view column) const {
  for (const ColumnDef& c : columns) {
    if (EqualsNoCase(c.name, column)) return &c;
  }
  return nullptr;
}

// The local static is built once, on the first call, and never changed afterwards, so pointers
// into it remain valid for the program's life.
const std::vector<TableDef>& SchemaTables() {
  static const std::vector<TableDef> tables = BuildTables();
  return tables;
}

// A linear search that ignores case: FindTable("qirgprub") finds QIRGPRUB. An unknown name gives
// nullptr.
const TableDef* FindTable(std::string_view table) {
  for (const TableDef& t : SchemaTables()) {
    if (EqualsNoCase(t.name, table)) return &t;
  }
  return nullptr;
}

// Returns the declared size: ("QIRGPRUB", "CLERUB") gives 5, and an Amount column gives its
// precision 19. An unknown table or column gives `otherwise`, and an Int column, built with size
// 0, gives 0.
size_t ColumnWidth(std::string_view table, std::string_view column, size_t otherwise) {
  const TableDef* t = FindTable(table);
  const ColumnDef* c = t != nullptr ? t->FindColumn(column) : nullptr;
  return c != nullptr ? static_cast<size_t>(c->size) : otherwise;
}

std::string ColumnTypeSql(const ColumnDef& c, SqlDialect dialect) {
  const bool sqlite = dialect == SqlDialect::kSqlite;
  switch (c.type) {
    case ColumnType::kInteger:
      // SQLite must see exactly INTEGER for the auto-increment key that ColumnSql writes.
      return sqlite ? "INTEGER" : "INT";
    case ColumnType::kSmallInt:
      return "SMALLINT";
    case ColumnType::kDecimal:
      // The SQLite driver reports NUMERIC columns as numbers (DECIMAL ones as text), as MariaDB
      // reports its DECIMAL columns.
      return Concat({sqlite ? "NUMERIC(" : "DECIMAL(", std::to_string(c.size), ",",
                     std::to_string(c.scale), ")"});
    case ColumnType::kVarchar:
      return Concat({"VARCHAR(", std::to_string(c.size), ")"});
    case ColumnType::kLongText:
      // Both types hold text of unbounded length; SqliteCheck adds no limit to it.
      return sqlite ? "TEXT" : "LONGTEXT";
    case ColumnType::kDate:
      return "DATE";
    case ColumnType::kDateTime:
      return "DATETIME";
  }
  return "";
}

// Each table's CREATE TABLE comes first and its indexes follow at once, so an index never precedes
// its table.
std::vector<std::string> CreateSchemaStatements(SqlDialect dialect) {
  std::vector<std::string> out;
  for (const TableDef& t : SchemaTables()) {
    out.push_back(CreateTableSql(t, dialect));
    for (const IndexDef& index : t.indexes) out.push_back(CreateIndexSql(t, index));
  }
  return out;
}

// The dialect is unused: both dialects get the same DROP TABLE IF EXISTS for each table, in list
// order.
std::vector<std::string> DropSchemaStatements(SqlDialect /*dialect*/) {
  std::vector<std::string> out;
  for (const TableDef& t : SchemaTables()) out.push_back(Concat({"DROP TABLE IF EXISTS ", t.name}));
  return out;
}

// Each table is preceded by a comment line made from its name and description, and every statement
// ends with ";\n" so the text can run as one script.
std::string SchemaScript(SqlDialect dialect) {
  std::string out;
  for (const TableDef& t : SchemaTables()) {
    out += Concat({"\n-- ", t.name, ": ", t.description, "\n", CreateTableSql(t, dialect), ";\n"});
    for (const IndexDef& index : t.indexes) out += Concat({CreateIndexSql(t, index), ";\n"});
  }
  // The engine sets write-ahead mode on its own database only: the script sets it once the tables
  // are there (it stays with the file).
  if (dialect == SqlDialect::kSqlite)
    out += "\n-- write-ahead journal\nPRAGMA journal_mode = WAL;\n";
  return out;
}

}  // namespace remuvax
