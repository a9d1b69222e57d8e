#include "runtime/db/bibliotheque_sqlite.h"

#include <sqlite3.h>

namespace remuvax {

bool PrepareBibliothequeSqlite() {
  // Asked once: SQLite takes the setting only before it starts, and the driver starts it at its
  // first connection. The driver uses the system's SQLite library, the one linked here, so that
  // both share one setting.
  static const bool hors = sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0) == SQLITE_OK;
  return hors;
}

}  // namespace remuvax
