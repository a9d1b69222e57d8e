/*
 * Accepts exactly one option, --dialect, with its value as a separate argument. It maps that
 * value, in any case, to a SqlDialect and writes the script SchemaScript builds for it to stdout.
 * Anything else, "--dialect=sqlite" included, gives status 2 with the usage on stderr. A short
 * write or a failed flush gives status 1.
 */
#include "schema_command.h"

#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "runtime/db/schema.h"
#include "runtime/text.h"

namespace remuvax::tools {
namespace {

constexpr char kSchemaUsage[] =
    "usage: remuvax schema --dialect sqlite|mariadb\n"
    "       (in any case; mysql is taken for mariadb)\n"
    "\n"
    "Prints the SQL script that creates the engine's tables and indexes in an empty database:\n"
    "  remuvax schema --dialect sqlite | sqlite3 paie.sqlite\n"
    "  remuvax schema --dialect mariadb | mariadb paie\n"
    "The same scripts are installed as share/remuvax/schema-sqlite.sql and schema-mariadb.sql.\n";

// In any case; "mysql", the engine's driver keyword for a MariaDB server, names the same script.
std::optional<SqlDialect> DialectOf(std::string_view name) {
  // Compared after lowering, so "SQLite" and "MySQL" match.
  const std::string lower = LowerCase(name);
  if (lower == "sqlite") return SqlDialect::kSqlite;
  if (lower == "mariadb" || lower == "mysql") return SqlDialect::kMariaDb;
  return std::nullopt;
}

}  // namespace

int SchemaCommand(int argc, char** argv) {
  const std::string_view first = argc > 0 ? argv[0] : "";
  if (argc == 1 && (first == "--help" || first == "-h")) {
    std::fputs(kSchemaUsage, stdout);
    return 0;
  }
  std::optional<SqlDialect> dialect;
  // Only the form "--dialect name" as two arguments is read. With any other count, dialect stays
  // empty.
  if (argc == 2 && first == "--dialect") dialect = DialectOf(argv[1]);
  if (!dialect) {
    // The same test tells an unknown name apart from a missing or malformed option, so each gets
    // its own message.
    if (argc == 2 && first == "--dialect") {
      std::fprintf(stderr,
                   "remuvax schema: unknown dialect '%s': give sqlite or mariadb (or mysql)\n",
                   argv[1]);
    } else {
      std::fputs("remuvax schema: give --dialect sqlite or --dialect mariadb\n", stderr);
    }
    std::fputs(kSchemaUsage, stderr);
    return 2;
  }
  const std::string script = SchemaScript(*dialect);
  // The flush is checked too, since buffered bytes may fail only when flushed; either failure
  // gives status 1, not 0.
  if (std::fwrite(script.data(), 1, script.size(), stdout) != script.size() ||
      std::fflush(stdout) != 0) {
    std::fputs("remuvax schema: the script could not be written\n", stderr);
    return 1;
  }
  return 0;
}

}  // namespace remuvax::tools
