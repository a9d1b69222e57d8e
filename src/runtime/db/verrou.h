// Locks shared by every engine working on one database, so that two engines never step on each
// other: the write lock serialises the steps that take new row ids as the largest stored id plus
// one (month-0 period creation, and payslip storing where the server has no session locks); the
// situation lock keeps the engines computing one situation one after the other; the run lock tells
// a live batch runner from a dead one. (New ids without a lock: blocs_ids.h.)
//
//   VerrouEcriture verrou(db, "paie", "QIRXETATPAIE");
//   Transaction transaction(db);
//   if (!verrou.Prend()) ...;      // first statement of the transaction
//   ... MAX(ID) + 1, inserts ...
//   transaction.Commit();          // the lock goes with the object
//
// On MariaDB and MySQL all three are named locks of the server's session (GET_LOCK), which the
// server drops with the session, so a killed engine never leaves one behind. On SQLite the write
// lock is the database's own write lock, and the situation's and the run lock each a lock on one
// byte of the database file itself, far from the bytes SQLite locks (FichierBaseSqlite), so that
// every name of the file reaches them and nothing beside it can be removed or replaced. They are
// taken through a description of the file that the engine borrows (DescriptionFichier): given
// back, it lets them go; the system drops them with the process however it ends. Other servers
// have none.
#ifndef REMUVAX_RUNTIME_DB_VERROU_H_
#define REMUVAX_RUNTIME_DB_VERROU_H_

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "runtime/db/attentes.h"
#include "runtime/db/base_donnees.h"
#include "runtime/db/fichier_sqlite.h"

namespace remuvax {

namespace session {
struct Etat;
}  // namespace session

// The name of lock `nom` on the server, unique to the database: "remuvax.<base>.<nom>", at most 64
// characters (a long database name is replaced by a digest of it). <base> is the database the
// server resolved for the session (BaseDonnees::NomBaseServeur), so that every spelling of one
// database's name gives one lock.
std::string NomVerrou(const BaseDonnees& db, const std::string& nom);

// SQLite: the engines' turn to write in one database, a lock on one byte of the database file held
// by one writer at a time, from before its transaction's first statement until after its commit or
// rollback. A writer waiting for it sleeps in the system until the holder lets go, and then takes
// SQLite's own write lock at once: without it, writers wait in the driver's busy handler, which
// sleeps in steps while the lock is free again. SQLite's lock stays what keeps writers apart; the
// turn only puts them one after the other. Nothing on other databases.
class TourEcriture {
 public:
  explicit TourEcriture(BaseDonnees& db) : db_(db) {}
  ~TourEcriture() { Rend(); }
  TourEcriture(const TourEcriture&) = delete;
  TourEcriture& operator=(const TourEcriture&) = delete;

  // Waits up to `attente` seconds for the turn. True when held (or already held by another writer
  // of this session, whose transaction this one is part of), and at once where the database has no
  // turn; false, after a log line, when the wait ran out, the file could not be locked or the
  // session has no connection.
  [[nodiscard]] bool Prend(int attente = kAttenteVerrouEcriture);
  // Lets the turn go (the session's last writer holding it); nothing when not held.
  void Rend();
  // Why the last Prend failed when its request did (the file's name and the system's error); ""
  // when it held or the wait ran out.
  const std::string& Cause() const { return cause_; }

  // What the writers of this process spent on the turn since it started, for the benchmarks: the
  // time they held it (the part of the work that takes turns), the time they waited for it, how
  // many times it was taken, and the CPU time of the threads holding it (the rest of the time held
  // is spent waiting, mostly for the commit's sync of the journal).
  struct Temps {
    double tenu_s = 0;
    double attente_s = 0;
    int64_t tours = 0;
    double cpu_s = 0;
  };
  static Temps Cumul();
#ifdef REMUVAX_TEST_SEAMS
  // Tests only: `action` runs once, on the calling thread, just before its next request for the
  // turn: a pause point between a payslip's reads and its store.
  static void AvantTour(std::function<void()> action);
#endif

 private:
  // Turns of a session between two copies of the journal into the database.
  static constexpr int kToursParReport = 32;
  void ReporteJournal(session::Etat& etat);

  BaseDonnees& db_;
  bool tenu_ = false;
  std::weak_ptr<void> session_;  // the session it was taken on
  int64_t debut_ns_ = 0;         // when it was taken
  int64_t cpu_ns_ = 0;           // the thread's CPU time then
  std::string cause_;
};
// SQLite: the database file that the session of `db` has open, as SQLite names it (whatever the
// name it was given: a path, relative or through links, or a "file:" URI with its query and
// %-escapes), by its device and inode, so that engines given two names of one file, links
// symbolic or hard, lock one file. False, `erreur` saying why, when the session's database is no
// file still at a name (in memory, removed or renamed since it was opened) or the question
// failed: no lock of it can be taken then.
bool FichierBaseSqlite(BaseDonnees& db, IdentiteFichier& id, std::string& chemin,
                       std::string& erreur);

// The write lock of one kind of writer, held from Prend until the object goes.
class VerrouEcriture {
 public:
  // `table` is a table every database of the engine has: on SQLite the lock is taken by writing
  // to it (no row changes).
  VerrouEcriture(BaseDonnees& db, std::string nom, std::string table);
  ~VerrouEcriture();
  VerrouEcriture(const VerrouEcriture&) = delete;
  VerrouEcriture& operator=(const VerrouEcriture&) = delete;

  // Waits up to `attente` seconds for the lock. On SQLite it must be the first statement of an
  // open transaction, and holds until that transaction ends: call it again at the start of every
  // transaction it is to cover. On MariaDB it is taken once and held until the object goes. False,
  // after a log line, when the wait ran out, the statement failed or there is no connection; true
  // on other servers.
  [[nodiscard]] bool Prend(int attente = kAttenteVerrouEcriture);
  // Why the last Prend failed when the writers' turn's request did (TourEcriture::Cause).
  const std::string& Cause() const { return tour_.Cause(); }

 private:
  BaseDonnees& db_;
  std::string nom_;
  std::string table_;
  bool tenu_ = false;  // a server lock to release
  TourEcriture tour_;  // SQLite: taken before the lock's statement, let go after the transaction
};

// The lock of one situation for engines storing its payslips: taken before anything of the
// situation is read and held until its payslip is committed or rolled back, so that a payslip is
// computed from, and replaces, what other engines committed. Kept with the session (on SQLite,
// through the session's description of the database file, given back with it); a session holds
// one situation's lock at a time.
class VerrouSituation {
 public:
  // Takes the lock of `situ`, waiting up to `attente` seconds; the lock of another situation the
  // session still holds is released first (on a server, by the same request). True at once where
  // the database has no such lock (Oracle, SQLBase), or when the session already holds it; false,
  // after a log line, when the wait ran out or the request failed. `erreur` receives the
  // database's answer to a failed request (on SQLite, the file and the system's error), ""
  // when the wait ran out.
  [[nodiscard]] static bool Prend(BaseDonnees& db, int32_t situ, int attente,
                                  std::string* erreur = nullptr);
  // Releases the lock the session holds, if any.
  static void Libere(BaseDonnees& db);
  // The situation whose lock the session holds, or -1.
  static int32_t Tenue(BaseDonnees& db);
#ifdef REMUVAX_TEST_SEAMS
  // Tests only: the requests of this process waiting now for a situation's lock, or for the
  // writers' turn, in an SQLite file.
  static int AttentesFichier();
#endif
};

// The lock a batch runner holds for its whole run. Others only look at it (Regarde): a check that
// took it, even for a moment, could make a runner taking it back after a new connection believe
// its batch taken by another.
class VerrouExecution {
 public:
  enum class Resultat { kTenu, kPrisAilleurs, kNonGere, kErreur };
  enum class Occupation { kLibre, kOccupe, kNonGere, kErreur };

  VerrouExecution(BaseDonnees& db, std::string nom);
  ~VerrouExecution();
  VerrouExecution(const VerrouExecution&) = delete;
  VerrouExecution& operator=(const VerrouExecution&) = delete;

  // kTenu: the lock is now this object's; kPrisAilleurs: another live session or process holds it
  // (still after `attente` seconds, on a server: on SQLite the lock is never waited for, a
  // runner's lock there does not go with its connection); kNonGere: the server has no such lock;
  // kErreur: the request failed (an error, a NULL answer, the file lock's ENOLCK or EIO), logged,
  // its answer in Reponse: the lock is not held, and nobody can tell whether another holds it.
  Resultat Prend(int attente = 0);
  // The answer to the last Prend that failed (kErreur): the database's, or the file's name and
  // the system's error; "" after any other outcome.
  const std::string& Reponse() const { return reponse_; }
  // Whether a live session or process holds the lock now, without taking it: kLibre or kOccupe
  // (this object's own lock is kOccupe too); kNonGere where the server has no such lock; kErreur
  // when the question failed (logged).
  Occupation Regarde();
  bool Tenu() const { return tenu_ || fichier_.fd() >= 0; }
  // The session that held the server's lock is gone, and the lock with it: Prend asks again, and
  // nothing is released for it on the new session.
  void Oublie() { tenu_ = false; }

 private:
  BaseDonnees& db_;
  std::string nom_;
  bool tenu_ = false;           // a server lock to release
  DescriptionFichier fichier_;  // SQLite: the description holding the lock
  std::string reponse_;
};

}  // namespace remuvax

#endif  // REMUVAX_RUNTIME_DB_VERROU_H_
