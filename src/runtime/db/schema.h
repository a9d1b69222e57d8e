// The database the engine reads and writes: every table with its columns, types and keys, described
// once, and the statements that create it on SQLite and on MariaDB. Both dialects are generated
// from the same description, so the two databases never drift apart.
#ifndef REMUVAX_RUNTIME_DB_SCHEMA_H_
#define REMUVAX_RUNTIME_DB_SCHEMA_H_

#include <string>
#include <string_view>
#include <vector>

namespace remuvax {

enum class SqlDialect { kSqlite, kMariaDb };

enum class ColumnType {
  kInteger,   // signed 32-bit
  kSmallInt,  // signed 16-bit
  kDecimal,   // exact decimal of `size` digits, `scale` of them after the point
  kVarchar,   // text of at most `size` characters
  kLongText,  // text without a stated limit
  kDate,      // a day, stored as 'YYYY-MM-DD'
  kDateTime,  // a time stamp, stored as 'YYYY-MM-DD HH:MM:SS'
};

struct ColumnDef {
  std::string name;
  ColumnType type = ColumnType::kInteger;
  int size = 0;   // characters of a kVarchar, digits of a kDecimal
  int scale = 0;  // decimals of a kDecimal
  bool not_null = false;
  bool auto_increment = false;  // the database gives the value (one column per table at most)
};

struct IndexDef {
  std::string name;
  std::vector<std::string> columns;
  bool unique = false;
};

struct TableDef {
  std::string name;
  std::string description;  // one line: what a row holds
  std::vector<ColumnDef> columns;
  std::vector<std::string> primary_key;
  std::vector<IndexDef> indexes;

  // The column of that name, compared without regard to case; nullptr when there is none.
  const ColumnDef* FindColumn(std::string_view column) const;
};

// Every table, in creation order. Names are upper case.
const std::vector<TableDef>& SchemaTables();
// The table of that name, compared without regard to case; nullptr when there is none.
const TableDef* FindTable(std::string_view table);
// The declared width of a text column (its characters), `otherwise` when the table or column is
// not in the schema.
size_t ColumnWidth(std::string_view table, std::string_view column, size_t otherwise);

// The column type as the dialect spells it in a CREATE TABLE ("DECIMAL(10,2)", "NUMERIC(10,2)").
std::string ColumnTypeSql(const ColumnDef& column, SqlDialect dialect);
// One CREATE TABLE or CREATE INDEX statement per entry, without a trailing ";", in an order that
// an empty database accepts.
std::vector<std::string> CreateSchemaStatements(SqlDialect dialect);
// The CREATE TABLE IF NOT EXISTS statement of one table of the schema (without its indexes); ""
// for a table the schema does not have.
std::string CreateTableIfMissingSql(std::string_view table, SqlDialect dialect);
// One "DROP TABLE IF EXISTS" per table.
std::vector<std::string> DropSchemaStatements(SqlDialect dialect);
// The creation statements as a script: each table introduced by a comment line, each statement
// ended by ";".
std::string SchemaScript(SqlDialect dialect);

}  // namespace remuvax

#endif  // REMUVAX_RUNTIME_DB_SCHEMA_H_
