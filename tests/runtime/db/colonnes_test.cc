// Which table a database's answer about an unknown column is about: the table of the statement
// whose description in the engine's schema has the column, the statement's alias deciding; and
// which columns a loader may go without: only the listed ones.
#include "runtime/db/colonnes.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "gtest/gtest.h"

#include "runtime/db/schema.h"
#include "runtime/vb_error.h"

namespace remuvax {
namespace {

TEST(ColonneAbsenteDeReponse, NamesTheTableOfTheStatement) {
  struct Case {
    const char* message;
    const char* sql;
    const char* attendu;  // "" when the answer names no column of the statement's tables
  };
  const Case cases[] = {
      {"[SQLite]no such column: RS (1)", "SELECT IDENTREPRISE, RS FROM QIRGPETAB WHERE ID = 3",
       "colonne QIRGPETAB.RS absente du schéma de la base de données"},
      {"[SQLite]no such column: A.VALEUR (1)",
       "select A.RUB, A.VALEUR FROM QIRGPRUBAGENT A, QIRGPRUB R WHERE A.RUB = R.CLERUB",
       "colonne QIRGPRUBAGENT.VALEUR absente du schéma de la base de données"},
      {"[SQLite]table QIRGPLIGNES has no column named MONTOUV (1)",
       "INSERT INTO QIRGPLIGNES (ID, MONTOUV) VALUES (?, ?)",
       "colonne QIRGPLIGNES.MONTOUV absente du schéma de la base de données"},
      // MariaDB, an alias introduced by AS.
      {"[mysqld-10.11]Unknown column 'li.MONTOUV' in 'field list'",
       "select li.MONTOUV from QIRGPLIGNES as li join QIRGPERIOD p on p.ID = li.IDPERIODE",
       "colonne QIRGPLIGNES.MONTOUV absente du schéma de la base de données"},
      // The column alone cannot tell: both tables are named.
      {"[SQLite]no such column: IDSITU (1)",
       "select IDSITU from QIRGPCUMUL c, QIRGPLIGNES l where c.ID = l.ID",
       "colonne QIRGPCUMUL.IDSITU ou QIRGPLIGNES.IDSITU absente du schéma de la base de "
       "données"},
      // Not a column of the statement's tables, or not an unknown column at all.
      {"[SQLite]no such column: NOPE (1)", "SELECT NOPE FROM QIRGPETAB", ""},
      {"[SQLite]no such table: QIRGPETAB (1)", "SELECT RS FROM QIRGPETAB", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    EXPECT_EQ(ColonneAbsenteDeReponse(OdbcError{"HY000", 1, c.message}, c.sql), c.attendu);
  }
}

// Every column of the schema missing in turn from a row of its table: the listed ones read as
// absent, any other fails the read with the step's code and a text naming the table and the column.
TEST(ColonnesLues, OnlyTheListedColumnsAreOptional) {
  for (const TableDef& table : SchemaTables()) {
    for (const ColumnDef& manquante : table.columns) {
      SCOPED_TRACE(table.name + "." + manquante.name);
      auto colonnes = std::make_shared<std::vector<ColumnInfo>>();
      for (const ColumnDef& c : table.columns) {
        if (c.name != manquante.name) colonnes->push_back(ColumnInfo{c.name});
      }
      const RowSet rs(colonnes, std::vector<Variant>(colonnes->size()));
      Connection connexion;  // the columns a table lacks are learned once per connection
      const ColonnesLues lues(connexion, rs, table.name);
      const bool facultative =
          std::any_of(ColonnesFacultatives().begin(), ColonnesFacultatives().end(),
                      [&](const ColonneFacultative& f) {
                        return f.table == table.name && f.colonne == manquante.name;
                      });
      if (facultative) {
        EXPECT_EQ(lues.Lue(manquante.name.c_str()), nullptr);
      } else {
        try {
          lues.Lue(manquante.name.c_str());
          ADD_FAILURE() << "read as present";
        } catch (const VbError& e) {
          EXPECT_EQ(e.number(), kErrDatabase);
          EXPECT_EQ(e.description(),
                    "[42S22] C" + TexteColonneAbsente(table.name, manquante.name).substr(1));
        }
        EXPECT_FALSE(connexion.PremierEchec().empty());
      }
      if (table.columns.size() < 2) continue;
      const std::string autre = table.columns.front().name == manquante.name
                                    ? table.columns.back().name
                                    : table.columns.front().name;
      EXPECT_STREQ(lues.Lue(autre.c_str()), autre.c_str());
    }
  }
}

}  // namespace
}  // namespace remuvax
