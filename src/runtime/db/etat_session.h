// What the situation's lock and the blocks of ids keep with one session of the database
// (BaseDonnees::EtatSession), shared by verrou.cc and blocs_ids.cc: dropped with the session.
#ifndef REMUVAX_RUNTIME_DB_ETAT_SESSION_H_
#define REMUVAX_RUNTIME_DB_ETAT_SESSION_H_

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "runtime/db/base_donnees.h"
#include "runtime/db/fichier_sqlite.h"
#include "runtime/db/odbc.h"

namespace remuvax::session {

struct Bloc {
  int64_t debut = -1;   // the block's first id this session gives; -1: none held
  int64_t suivant = 0;  // the next id to give
  int64_t fin = 0;      // the block's last id
};

struct Etat {
  std::map<std::string, Bloc> blocs;   // by numbering
  std::map<std::string, Bloc> depart;  // by numbering: the blocks as they were at Debut
  bool en_cours = false;               // between Debut and the end of the transaction
  int32_t situation = -1;              // the situation whose lock the session holds
  // SQLite: the description of the database file the situation's lock is held through, borrowed
  // at the session's first situation's lock and given back with the session, its locks let go.
  DescriptionFichier fichier;
  // SQLite: the writers' turn (TourEcriture), held through a description of its own, and how many
  // of the session's writers hold it now (a writer inside another's transaction takes it again).
  DescriptionFichier tour;
  int tours = 0;
  int tours_sans_report = 0;  // turns since the journal was last copied back into the database
  // The counters' own connection: each advance is a short transaction of its own, never part of
  // (nor ending) the payslip's, and never waiting for another session's payslip.
  std::unique_ptr<Connection> compteurs;
  // Why the counters' table could not be created on that connection ("" when it could).
  std::string creation_refusee;
  // The counters' session: its number and its own lock, as every session of the engine holds one.
  SessionServeur session_compteurs;
  // When the counters' connection is opened again: its opening and first statements are given up
  // at this moment (a reconnection's budget). None: watched by the read time-out alone.
  std::optional<std::chrono::steady_clock::time_point> echeance_compteurs;
  // The last block asked for failed because the counters' connection was lost, and could not be
  // opened again in time.
  bool compteurs_perdus = false;
  // SQLite: this user was found able to write the file and what storing makes beside it
  // (BaseDonnees::RefusEcritureFichier), asked once per session.
  bool ecriture_verifiee = false;
};

inline Etat& De(BaseDonnees& db) {
  std::shared_ptr<void>& etat = db.EtatSession();
  if (!etat) etat = std::make_shared<Etat>();
  return *std::static_pointer_cast<Etat>(etat);
}

// True on the servers that give session locks (MariaDB, MySQL).
inline bool VerrousServeur(const BaseDonnees& db) { return db.dbpbrand() == kBrandMySql; }
// True where a situation's lock is held: the servers' session locks, SQLite's file locks.
inline bool VerrousSituation(const BaseDonnees& db) {
  return VerrousServeur(db) || db.dbpbrand() == kBrandSqlite;
}

}  // namespace remuvax::session

#endif  // REMUVAX_RUNTIME_DB_ETAT_SESSION_H_
