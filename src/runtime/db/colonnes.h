// The columns of the engine's tables as a database holds them. A column a loader reads and its
// table lacks fails the read, as a failed statement does, with a text that names the table and the
// column, so that a site whose schema is older knows what to add. Only the columns that older
// schemas lack and that the loaders read only when they are there are optional: they are listed
// here, with the value taken without them, and the list alone makes a column optional.
#ifndef REMUVAX_RUNTIME_DB_COLONNES_H_
#define REMUVAX_RUNTIME_DB_COLONNES_H_

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/db/odbc.h"

namespace remuvax {

// A column read only when its table has it.
struct ColonneFacultative {
  const char* table;
  const char* colonne;
  const char* valeur;  // what the loader takes without it, as the log says it
};
// Every optional column. Any other column a loader reads is required.
std::span<const ColonneFacultative> ColonnesFacultatives();

// "colonne <table>.<colonne> absente du schéma de la base de données".
std::string TexteColonneAbsente(std::string_view table, std::string_view colonne);

// For a statement that failed: when the database's answer says a column is unknown (SQLite's "no
// such column: X" and "has no column named X", MariaDB's "Unknown column 'X'"), the text of
// TexteColonneAbsente for the table of the statement whose description in the engine's schema has
// that column (an alias resolved where the statement gives it; "T1.C ou T2.C" when the column
// alone cannot tell); "" otherwise.
std::string ColonneAbsenteDeReponse(const OdbcError& reponse, std::string_view sql);

// The result set of a statement that reads every column of one table ("SELECT *"): the columns of
// the table in the engine's schema that the database's table lacks are learned once per connection,
// from the first such result set's own column names (no statement of its own), and kept with the
// connection's session facts. The optional ones among them are logged then, once per connection.
class ColonnesLues {
 public:
  ColonnesLues(Connection& connexion, const RowSet& rs, std::string_view table);

  // `colonne`, for a reader to read it by, when the table has it. When the table lacks it: null
  // for an optional column (ColonnesFacultatives; the loader then takes the value listed there);
  // any other column fails the read as a failed statement does: the connection records the
  // failure (its error list and its memory of failures, Connection::PremierEchec) and VbError
  // kErrDatabase is raised with TexteColonneAbsente.
  const char* Lue(const char* colonne) const;

 private:
  bool Absente(std::string_view colonne) const;

  Connection& connexion_;
  std::string table_;
  std::vector<std::string> absentes_;  // usually none
};

}  // namespace remuvax

#endif  // REMUVAX_RUNTIME_DB_COLONNES_H_
