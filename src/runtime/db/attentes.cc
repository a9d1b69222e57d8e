/*
 * Sorts the errors held by a database connection into passing causes. Depassee tells whether one
 * is a timeout or wait. Passagere first checks for a timeout across all errors, then tests each
 * error in turn against the brand's codes and returns the first kind found. With no connection,
 * every test answers no. Under the test seams, Attente caps waits by a shared atomic limit that
 * PlafonneAttentes sets.
 */
#include "runtime/db/attentes.h"

#include <algorithm>
#include <atomic>
#include <vector>

#include "runtime/db/base_donnees.h"
#include "runtime/db/odbc.h"

namespace remuvax {

namespace {

bool Depassee(const BaseDonnees& db, const std::vector<OdbcError>& erreurs) {
  const bool sqlite = db.dbpbrand() == kBrandSqlite;
  for (const OdbcError& e : erreurs) {
    // These are ODBC's timeout states, checked for any brand.
    if (e.sqlstate == "HYT00" || e.sqlstate == "HYT01") return true;
    // SQLite's file locked by another connection, as the connection's failures are told.
    if (sqlite ? ClasseEchecConnexion(kBrandSqlite, {e}) == EchecConnexion::kFichierVerrouille
               : e.native == 1205 || e.native == 1969) {
      return true;
    }
  }
  return false;
}

GenrePassager Passagere(const BaseDonnees& db, const std::vector<OdbcError>& erreurs) {
  if (Depassee(db, erreurs)) return GenrePassager::kAttente;
  const bool sqlite = db.dbpbrand() == kBrandSqlite;
  for (const OdbcError& e : erreurs) {
    // SQLite's primary codes (an extended code keeps them in its low byte): SQLITE_IOERR,
    // SQLITE_FULL.
    if (sqlite) {
      if ((e.native & 0xFF) == 13) return GenrePassager::kDisquePlein;
      if ((e.native & 0xFF) == 10) return GenrePassager::kEntreeSortie;
    } else {
      if (e.native == 1021) return GenrePassager::kDisquePlein;
      if (e.native == 1213) return GenrePassager::kConflitVerrou;
      if (e.native == 1053) return GenrePassager::kArretServeur;
    }
  }
  return GenrePassager::kAucun;
}

}  // namespace

GenrePassager GenreCausePassagere(const BaseDonnees& db) {
  return db.mCnx() != nullptr ? Passagere(db, db.mCnx()->errors()) : GenrePassager::kAucun;
}

bool CausePassagere(const BaseDonnees& db) {
  return GenreCausePassagere(db) != GenrePassager::kAucun;
}

bool AttenteDepassee(const BaseDonnees& db) {
  return db.mCnx() != nullptr && Depassee(db, db.mCnx()->errors());
}

// Same test, on the list PremieresErreurs returns rather than the current errors.
bool PremiereAttenteDepassee(const BaseDonnees& db) {
  return db.mCnx() != nullptr && Depassee(db, db.mCnx()->PremieresErreurs());
}

#ifdef REMUVAX_TEST_SEAMS
namespace {

std::atomic<int> plafond{0};

}  // namespace

int Attente(int secondes) {
  const int p = plafond.load();
  // Only positive waits are capped, and only while a positive cap is set. With a cap of 2, a wait
  // of 30 seconds gives 2, while a wait of 0, or a cap of 0, leaves the value as it is.
  return p > 0 && secondes > 0 ? std::min(secondes, p) : secondes;
}

void PlafonneAttentes(int secondes) { plafond = secondes; }
#endif

}  // namespace remuvax
