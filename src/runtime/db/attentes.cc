#include "runtime/db/attentes.h"

#include <algorithm>
#include <atomic>

#include "runtime/db/base_donnees.h"
#include "runtime/db/odbc.h"

namespace remuvax {

bool AttenteDepassee(const BaseDonnees& db) {
  if (db.mCnx() == nullptr) return false;
  const bool sqlite = db.dbpbrand() == kBrandSqlite;
  for (const OdbcError& e : db.mCnx()->errors()) {
    if (e.sqlstate == "HYT00" || e.sqlstate == "HYT01") return true;
    if (sqlite ? (e.native & 0xFF) == 5 || (e.native & 0xFF) == 6
               : e.native == 1205 || e.native == 1969) {
      return true;
    }
  }
  return false;
}

#ifdef REMUVAX_TEST_SEAMS
namespace {

std::atomic<int> plafond{0};

}  // namespace

int Attente(int secondes) {
  const int p = plafond.load();
  return p > 0 && secondes > 0 ? std::min(secondes, p) : secondes;
}

void PlafonneAttentes(int secondes) { plafond = secondes; }
#endif

}  // namespace remuvax
