// Which table a database's answer about an unknown column is about: the table of the statement
// whose description in the engine's schema has the column, the statement's alias deciding.
#include "runtime/db/colonnes.h"

#include <string>

#include "gtest/gtest.h"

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

}  // namespace
}  // namespace remuvax
