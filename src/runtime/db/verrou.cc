#include "runtime/db/verrou.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <utility>

#include "runtime/db/etat_session.h"
#include "runtime/db/fichier_sqlite.h"
#include "runtime/db/odbc.h"
#include "runtime/db/odbc_test_seam.h"
#include "runtime/db/sql.h"
#include "runtime/error_path.h"
#include "runtime/log.h"
#include "runtime/vb_error.h"

namespace remuvax {
namespace {

using session::VerrousServeur;
using session::VerrousSituation;

constexpr size_t kLongueurNomServeur = 64;

// A digest that every build computes alike (64-bit FNV-1a), in hexadecimal.
std::string Empreinte(const std::string& text) {
  uint64_t h = 14695981039346656037ull;
  for (char c : text) {
    h ^= static_cast<unsigned char>(c);
    h *= 1099511628211ull;
  }
  char buf[17];
  std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(h));
  return buf;
}

// Where the engine's locks sit in a SQLite database file: bytes far beyond SQLite's own lock bytes
// (at 1 GiB, whatever the file's size) and beyond any byte SQLite locks. A lock on a byte does not
// keep anyone from reading or writing it: the bytes may hold data, or be past the file's end.
constexpr off_t kDebutVerrous = off_t{1} << 34;  // 16 GiB
constexpr int kBitsVerrous = 40;                 // the locks' bytes span 1 TiB from there

// The byte of lock `nom` ("situ.101", "lot.7", "ecriture": the file is the database's, so its name
// is no part of the lock's), for a lock of `type`.
struct flock ZoneVerrou(const std::string& nom, short type) {
  struct flock zone {};
  zone.l_type = type;
  zone.l_whence = SEEK_SET;
  zone.l_start = kDebutVerrous + static_cast<off_t>(std::stoull(Empreinte(nom), nullptr, 16) >>
                                                    (64 - kBitsVerrous));
  zone.l_len = 1;
  return zone;
}

// Locks (F_WRLCK) or unlocks (F_UNLCK) the byte of `nom` through `fd`, without waiting: 0, or the
// error (EAGAIN or EACCES when another description holds it).
int PoseVerrou(int fd, const std::string& nom, short type) {
#ifdef REMUVAX_TEST_SEAMS
  if (type == F_WRLCK) {
    if (const int injectee = odbc_test_seam::ErreurFichierVerrous(); injectee != 0) return injectee;
  }
#endif
  struct flock zone = ZoneVerrou(nom, type);
  int erreur = EINTR;
  while (erreur == EINTR) erreur = fcntl(fd, F_OFD_SETLK, &zone) == 0 ? 0 : errno;
  return erreur;
}

// The text of the system's error `erreur` on a lock of the database file `chemin`.
std::string TexteErreurFichier(const std::string& chemin, int erreur) {
  return chemin + " : " + std::strerror(erreur);
}

// Borrows, into `description`, a description of the database file that the session of `db` has
// open. False, `reponse` saying why, when the file is not known or cannot be opened again.
bool EmprunteDescription(BaseDonnees& db, DescriptionFichier& description, std::string& reponse) {
  IdentiteFichier id;
  std::string chemin;
  if (!FichierBaseSqlite(db, id, chemin, reponse)) return false;
  if (const int erreur = description.Emprunte(id, chemin); erreur != 0) {
    reponse = "pas de verrou sur la base " + db.NomBase() + " : " +
              (erreur == ESTALE ? "le fichier " + chemin +
                                      " ouvert par SQLite n'est plus à ce nom (un autre fichier "
                                      "l'a remplacé)"
                                : TexteErreurFichier(chemin, erreur));
    return false;
  }
  return true;
}

#ifdef REMUVAX_TEST_SEAMS
std::atomic<int> attentes_fichier{0};
#endif

// The situation's lock on the database file, through the session's own description of it: locks
// of the description, not of the process, so that two engines of one process exclude each other
// too. The system has no wait of its own with a limit: the request is made again, more slowly as
// the wait goes on, until `attente` seconds have gone. True when taken; false when the wait ran
// out (`reponse` empty) or the file could not be used (`reponse` says why).
bool PrendFichier(BaseDonnees& db, session::Etat& etat, const std::string& nom, int attente,
                  std::string& reponse) {
  DescriptionFichier& fichier = etat.fichier;
  if (fichier.fd() < 0 && !EmprunteDescription(db, fichier, reponse)) {
    EcritLog(0, "Verrou " + nom + " : " + reponse);
    return false;
  }
  const auto fin = std::chrono::steady_clock::now() + std::chrono::seconds(Attente(attente));
  auto pause = std::chrono::milliseconds(1);
#ifdef REMUVAX_TEST_SEAMS
  bool attend = false;
#endif
  int erreur = 0;
  for (;;) {
    erreur = PoseVerrou(fichier.fd(), nom, F_WRLCK);
    if ((erreur != EAGAIN && erreur != EACCES) || std::chrono::steady_clock::now() >= fin) break;
#ifdef REMUVAX_TEST_SEAMS
    if (!attend) ++attentes_fichier;
    attend = true;
#endif
    std::this_thread::sleep_for(pause);
    pause = std::min(pause * 2, std::chrono::milliseconds(10));
  }
#ifdef REMUVAX_TEST_SEAMS
  if (attend) --attentes_fichier;
#endif
  if (erreur == 0) return true;
  if (erreur == EAGAIN || erreur == EACCES) {
    EcritLog(0, "Verrou " + nom + " (" + fichier.chemin() + ") : non obtenu après " +
                    std::to_string(Attente(attente)) + " s");
    return false;
  }
  reponse = TexteErreurFichier(fichier.chemin(), erreur);
  EcritLog(0, "Verrou " + nom + " : " + reponse);
  return false;
}

// GET_LOCK's answer: 1 taken, 0 the wait ran out; a failure raises.
int64_t DemandeVerrou(BaseDonnees& db, const std::string& nom, int attente) {
  if (db.mCnx() == nullptr) throw VbError(kErrObjectNotSet);
  // Taken for every payslip: prepared once per session.
  Command& cmd = db.mCnx()->Prepared("SELECT GET_LOCK(" + SqlChaine(nom) + ", " +
                                     std::to_string(Attente(attente)) + ")");
  // The server's own wait decides, not the statement's limit.
  cmd.set_timeout(attente + kMargeDemandeVerrou);
  db.TraceRequete(cmd, "Verrou :");
  RowSet rs = cmd.Query();
  if (rs.AtEnd() || rs.At(0, 0).IsNull()) throw VbError(0, "GET_LOCK " + nom + " : NULL");
  return rs.At(0, 0).ToLong();
}

// A failure is only logged: the server drops the lock with the session anyway.
void LibereVerrou(BaseDonnees& db, const std::string& nom) {
  if (db.mCnx() == nullptr) return;
  TrapVbError("Verrou " + nom, [&] {
    Command& cmd = db.mCnx()->Prepared("SELECT RELEASE_LOCK(" + SqlChaine(nom) + ")");
    db.TraceRequete(cmd, "Verrou :");
    cmd.Query();
  });
}

}  // namespace

bool FichierBaseSqlite(BaseDonnees& db, IdentiteFichier& id, std::string& chemin,
                       std::string& erreur) {
  chemin.clear();
  erreur.clear();
  const std::string tete = "pas de verrou sur la base " + db.NomBase() + " : ";
  if (db.mCnx() == nullptr) {
    erreur = tete + "elle n'est pas ouverte";
    return false;
  }
  // The file the connection opened, noted when it was opened: a lock is taken on it only while
  // the name still leads there.
  if (db.FichierOuvert()) {
    if (const FichierNom nom = db.FichierAuNom("verrou"); nom != FichierNom::kAuNom) {
      erreur = tete + db.TexteFichierNom(nom);
      return false;
    }
    id = *db.FichierOuvert();
    chemin = db.CheminOuvert();
    return true;
  }
  // SQLite names the file it opened: a relative name made absolute, a URI's query dropped and
  // its %-escapes decoded. Any name the driver takes, the template's or a URI, leads there.
  bool principale = false;
  try {
    Command cmd(db.mCnx(), "PRAGMA database_list");
    db.TraceRequete(cmd, "Verrou :");
    RowSet rs = cmd.Query();
    for (; !rs.AtEnd(); rs.Next()) {
      if (rs.Get(size_t{1}).ToText() != "main") continue;
      principale = true;
      chemin = rs.Get(size_t{2}).IsNull() ? std::string() : rs.Get(size_t{2}).ToText();
    }
  } catch (const VbError& e) {
    erreur = tete + "SQLite n'a pas dit quel fichier il a ouvert : " + e.description();
    return false;
  }
  if (!principale || chemin.empty()) {
    // A database in memory or a temporary one is no other engine's: nothing is shared to lock.
    erreur = tete + "la base ouverte n'est pas un fichier";
    return false;
  }
  // The file itself, whichever of its names (links, symbolic or hard) reached it.
  struct stat etat {};
  if (stat(chemin.c_str(), &etat) != 0) {
    const int cause = errno;
    // The file was removed or renamed since it was opened: a lock on whatever now has that name
    // would keep no engine of this database out.
    erreur = tete + "le fichier " + chemin + " ouvert par SQLite n'est plus à ce nom (" +
             std::strerror(cause) + ")";
    return false;
  }
  id = {etat.st_dev, etat.st_ino};
  return true;
}

std::string NomVerrou(const BaseDonnees& db, const std::string& nom) {
  const std::string tete = "remuvax.";
  std::string base = db.NomBaseServeur();
  if (tete.size() + base.size() + 1 + nom.size() > kLongueurNomServeur) base = Empreinte(base);
  return tete + base + "." + nom;
}

VerrouEcriture::VerrouEcriture(BaseDonnees& db, std::string nom, std::string table)
    : db_(db), nom_(std::move(nom)), table_(std::move(table)), tour_(db) {}

VerrouEcriture::~VerrouEcriture() {
  if (tenu_) LibereVerrou(db_, NomVerrou(db_, nom_));
}

bool VerrouEcriture::Prend(int attente) {
  // No connection to ask on: nothing is held, and the writes it was to cover cannot run.
  if (db_.mCnx() == nullptr) {
    EcritLog(0, "Verrou " + nom_ + " : " + VbError::DescriptionOf(kErrObjectNotSet));
    return false;
  }
  return TrapVbErrorOr([&] { return "Verrou " + NomVerrou(db_, nom_); }, false,
                       [&] {
                         if (db_.dbpbrand() == kBrandSqlite) {
                           // The writers' turn first: the statement below then finds SQLite's
                           // lock free, and never waits in the driver's busy handler.
                           if (!tour_.Prend(attente)) return false;
                           // A write statement as the transaction's first makes it the database's
                           // writer at once, waiting for the others under the driver's busy
                           // time-out; a transaction that read first could only be refused when it
                           // comes to write.
                           // Taken for every payslip: prepared once per session.
                           Command& cmd =
                               db_.mCnx()->PreparedWrite("DELETE FROM " + table_ + " WHERE 1 = 0");
                           db_.TraceRequete(cmd, "Verrou :");
                           cmd.Execute();
                           return true;
                         }
                         if (!VerrousServeur(db_) || tenu_) return true;
                         if (DemandeVerrou(db_, NomVerrou(db_, nom_), attente) == 1) {
                           tenu_ = true;
                           return true;
                         }
                         EcritLog(0, "Verrou " + NomVerrou(db_, nom_) + " : non obtenu après " +
                                         std::to_string(Attente(attente)) + " s");
                         return false;
                       });
}

bool VerrouSituation::Prend(BaseDonnees& db, int32_t situ, int attente, std::string* erreur) {
  if (erreur != nullptr) erreur->clear();
  if (!VerrousSituation(db)) return true;
  // No connection to ask on: nothing is held.
  if (db.mCnx() == nullptr) {
    if (erreur != nullptr) *erreur = VbError::DescriptionOf(kErrObjectNotSet);
    return false;
  }
  // Before each payslip to be stored: its writes go to the file at the database's name, or none.
  const FichierNom fichier =
      VerrousServeur(db) ? FichierNom::kAuNom : db.FichierAuNom("verrou de la situation");
  if (fichier != FichierNom::kAuNom) {
    const std::string reponse =
        "pas de verrou sur la base " + db.NomBase() + " : " + db.TexteFichierNom(fichier);
    EcritLog(0, "Verrou situ." + std::to_string(situ) + " : " + reponse);
    if (erreur != nullptr) *erreur = reponse;
    return false;
  }
  session::Etat& etat = session::De(db);
  if (etat.situation == situ) return true;
  const std::string nom = NomVerrou(db, "situ." + std::to_string(situ));
  const bool autre = etat.situation >= 0;
  std::string reponse;
  if (!VerrousServeur(db)) {
    // The lock held goes first, so that a session never waits for a lock while it holds another.
    if (autre) {
      (void)PoseVerrou(etat.fichier.fd(), "situ." + std::to_string(etat.situation), F_UNLCK);
      etat.situation = -1;
    }
    const bool tenu = PrendFichier(db, etat, "situ." + std::to_string(situ), attente, reponse);
    if (tenu) etat.situation = situ;
    if (erreur != nullptr) *erreur = reponse;
    return tenu;
  }
  const bool tenu = TrapVbErrorOr(
      [&] { return "Verrou " + nom; }, false,
      [&] {
        // One request for both: a batch goes from one situation to the next without a request of
        // its own for the release. The release comes first, so that a session never waits for a
        // lock while it holds another (two engines walking situations in other orders never
        // deadlock).
        const std::string prendre = "GET_LOCK(?, " + std::to_string(Attente(attente)) + ")";
        const std::string sql = autre ? "SELECT RELEASE_LOCK(?), " + prendre : "SELECT " + prendre;
        bool fresh = false;
        Command& cmd = db.mCnx()->Prepared(sql, &fresh);
        if (fresh) {
          if (autre) cmd.AddText("AUTRE", "");
          cmd.AddText("NOM", "");
        }
        size_t i = 0;
        if (autre) cmd.param(i++).value = NomVerrou(db, "situ." + std::to_string(etat.situation));
        cmd.param(i).value = nom;
        cmd.set_timeout(attente + kMargeDemandeVerrou);
        db.TraceRequete(cmd, "Verrou :");
        etat.situation = -1;
        try {
          RowSet rs = cmd.Query();
          // NULL: the server gave up the request without waiting it out (the request killed, as by
          // KILL QUERY), without an error of the statement.
          if (rs.AtEnd() || rs.At(0, i).IsNull()) {
            reponse = "GET_LOCK : NULL, demande interrompue par le serveur";
            throw VbError(0, reponse);
          }
          if (rs.At(0, i).ToLong() != 1) {
            EcritLog(0, "Verrou " + nom + " : non obtenu après " +
                            std::to_string(Attente(attente)) + " s");
            return false;
          }
        } catch (const VbError& e) {
          if (reponse.empty()) reponse = e.description();
          throw;
        }
        etat.situation = situ;
        return true;
      });
  if (erreur != nullptr) *erreur = reponse;
  return tenu;
}

void VerrouSituation::Libere(BaseDonnees& db) {
  if (!VerrousSituation(db) || db.mCnx() == nullptr || !db.EtatSession()) return;
  session::Etat& etat = session::De(db);
  if (etat.situation < 0) return;
  if (!VerrousServeur(db)) {
    (void)PoseVerrou(etat.fichier.fd(), "situ." + std::to_string(etat.situation), F_UNLCK);
    etat.situation = -1;
    return;
  }
  const std::string nom = NomVerrou(db, "situ." + std::to_string(etat.situation));
  etat.situation = -1;
  // The name bound: one prepared statement for every situation.
  TrapVbError("Verrou " + nom, [&] {
    bool fresh = false;
    Command& cmd = db.mCnx()->Prepared("SELECT RELEASE_LOCK(?)", &fresh);
    if (fresh) cmd.AddText("NOM", "");
    cmd.param(0).value = nom;
    db.TraceRequete(cmd, "Verrou :");
    cmd.Query();
  });
}

int32_t VerrouSituation::Tenue(BaseDonnees& db) {
  if (!db.EtatSession()) return -1;
  return session::De(db).situation;
}

#ifdef REMUVAX_TEST_SEAMS
int VerrouSituation::AttentesFichier() { return attentes_fichier.load(); }
#endif

VerrouExecution::VerrouExecution(BaseDonnees& db, std::string nom)
    : db_(db), nom_(std::move(nom)) {}

VerrouExecution::~VerrouExecution() {
  if (tenu_) LibereVerrou(db_, NomVerrou(db_, nom_));
}

VerrouExecution::Resultat VerrouExecution::Prend(int attente) {
  reponse_.clear();
  if (Tenu()) return Resultat::kTenu;
  if (db_.dbpbrand() == kBrandSqlite) {
    // One byte per lock name in the database file, locked through a description of the file of
    // this object's own (not the process's, nor the session's: a runner's lock does not go with
    // its connection), so that two engines of one process exclude each other too; the system drops
    // the lock when the process ends, however it ends.
    DescriptionFichier fichier;
    if (!EmprunteDescription(db_, fichier, reponse_)) {
      EcritLog(0, "Verrou " + nom_ + " : " + reponse_);
      return Resultat::kErreur;
    }
    const int erreur = PoseVerrou(fichier.fd(), nom_, F_WRLCK);
    if (erreur == 0) {
      fichier_ = std::move(fichier);
      return Resultat::kTenu;
    }
    if (erreur == EAGAIN || erreur == EACCES) return Resultat::kPrisAilleurs;
    // Not held, nor known held by another (ENOLCK: a file system without lock service; EIO).
    reponse_ = TexteErreurFichier(fichier.chemin(), erreur);
    EcritLog(0, "Verrou " + reponse_);
    return Resultat::kErreur;
  }
  if (!VerrousServeur(db_)) return Resultat::kNonGere;
  if (db_.mCnx() == nullptr) {
    reponse_ = VbError::DescriptionOf(kErrObjectNotSet);
    return Resultat::kErreur;
  }
  // An error, or NULL (the request given up by the server, as by KILL QUERY): nobody can tell who
  // holds the lock, and this run does not.
  return TrapVbErrorOr([&] { return "Verrou " + NomVerrou(db_, nom_); }, Resultat::kErreur,
                       [&] {
                         if (DemandeVerrou(db_, NomVerrou(db_, nom_), attente) != 1)
                           return Resultat::kPrisAilleurs;
                         tenu_ = true;
                         return Resultat::kTenu;
                       },
                       [&](const VbError& e) { reponse_ = e.description(); });
}

VerrouExecution::Occupation VerrouExecution::Regarde() {
  if (Tenu()) return Occupation::kOccupe;
  if (db_.dbpbrand() == kBrandSqlite) {
    DescriptionFichier fichier;
    if (std::string raison; !EmprunteDescription(db_, fichier, raison)) {
      EcritLog(0, "Verrou " + nom_ + " : " + raison);
      return Occupation::kErreur;
    }
    // Asks which lock would keep this one from being taken, and takes none.
    struct flock zone = ZoneVerrou(nom_, F_WRLCK);
    int resultat = fcntl(fichier.fd(), F_OFD_GETLK, &zone);
    int erreur = errno;
#ifdef REMUVAX_TEST_SEAMS
    if (const int injectee = odbc_test_seam::ErreurFichierVerrous(); injectee != 0) {
      resultat = -1;
      erreur = injectee;
    }
#endif
    if (resultat != 0) {
      EcritLog(0, "Verrou " + TexteErreurFichier(fichier.chemin(), erreur));
      return Occupation::kErreur;
    }
    return zone.l_type == F_UNLCK ? Occupation::kLibre : Occupation::kOccupe;
  }
  if (!VerrousServeur(db_)) return Occupation::kNonGere;
  if (db_.mCnx() == nullptr) return Occupation::kErreur;
  return TrapVbErrorOr(
      [&] { return "Verrou " + NomVerrou(db_, nom_); }, Occupation::kErreur,
      [&] {
        Command cmd(db_.mCnx(), "SELECT IS_USED_LOCK(" + SqlChaine(NomVerrou(db_, nom_)) + ")");
        db_.TraceRequete(cmd, "Verrou :");
        RowSet rs = cmd.Query();
        return rs.AtEnd() || rs.At(0, 0).IsNull() ? Occupation::kLibre : Occupation::kOccupe;
      });
}

namespace {

std::atomic<int64_t> tour_tenu_ns{0};
std::atomic<int64_t> tour_attente_ns{0};
std::atomic<int64_t> tours_pris{0};
std::atomic<int64_t> tour_cpu_ns{0};

int64_t MaintenantNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// The calling thread's CPU time so far.
int64_t CpuNs() {
  timespec t{};
  if (clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t) != 0) return 0;
  return static_cast<int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
}

#ifdef REMUVAX_TEST_SEAMS
thread_local std::function<void()> avant_tour;
#endif

// A request that blocks in the system until the lock of `nom` is free, with a limit the system
// does not give: the request waits in a thread of its own, which the caller waits for up to `fin`.
// 0 when taken through `fichier`; EAGAIN when the limit came first: `fichier` then belongs to that
// thread, which gives it back when its request ends (letting go a lock it took too late), and is
// left borrowing nothing, so that the caller borrows another; or the system's error.
int PoseVerrouAttendu(DescriptionFichier& fichier, const std::string& nom,
                      std::chrono::steady_clock::time_point fin) {
  const int erreur = PoseVerrou(fichier.fd(), nom, F_WRLCK);
  if (erreur != EAGAIN && erreur != EACCES) return erreur;
  struct Attente {
    std::mutex m;
    std::condition_variable fini;
    bool repondu = false;
    bool abandonne = false;
    int erreur = 0;
    DescriptionFichier laissee;  // the caller's, once it gave up
  };
  auto attente = std::make_shared<Attente>();
#ifdef REMUVAX_TEST_SEAMS
  ++attentes_fichier;
  struct Compte {
    ~Compte() { --attentes_fichier; }
  } compte;
#endif
  try {
    std::thread([attente, fd = fichier.fd(), zone = ZoneVerrou(nom, F_WRLCK)]() mutable {
      int r = EINTR;
      while (r == EINTR) r = fcntl(fd, F_OFD_SETLKW, &zone) == 0 ? 0 : errno;
      const std::lock_guard<std::mutex> garde(attente->m);
      if (attente->abandonne) {
        attente->laissee.Rend();
        return;
      }
      attente->repondu = true;
      attente->erreur = r;
      attente->fini.notify_one();
    }).detach();
  } catch (const std::system_error& e) {
    return e.code().value() != 0 ? e.code().value() : EAGAIN;
  }
  std::unique_lock<std::mutex> garde(attente->m);
  if (attente->fini.wait_until(garde, fin, [&] { return attente->repondu; })) {
    return attente->erreur;
  }
  attente->abandonne = true;
  attente->laissee = std::move(fichier);
  return EAGAIN;
}

}  // namespace

bool TourEcriture::Prend(int attente) {
  if (tenu_) return true;
  if (db_.dbpbrand() != kBrandSqlite) return true;
  if (db_.mCnx() == nullptr) {
    EcritLog(0, "Verrou ecriture : " + VbError::DescriptionOf(kErrObjectNotSet));
    return false;
  }
#ifdef REMUVAX_TEST_SEAMS
  if (avant_tour) std::exchange(avant_tour, nullptr)();
#endif
  session::Etat& etat = session::De(db_);
  if (etat.tours > 0) {
    // A writer of this session already holds it, inside whose transaction this one writes.
    ++etat.tours;
    tenu_ = true;
    session_ = db_.EtatSession();
    return true;
  }
  DescriptionFichier& fichier = etat.tour;
  cause_.clear();
  if (fichier.fd() < 0) {
    if (std::string raison; !EmprunteDescription(db_, fichier, raison)) {
      cause_ = "Verrou ecriture : " + raison;
      EcritLog(0, cause_);
      return false;
    }
  }
  const std::string chemin = fichier.chemin();
  const int64_t debut = MaintenantNs();
  const int erreur =
      PoseVerrouAttendu(fichier, "ecriture",
                        std::chrono::steady_clock::now() + std::chrono::seconds(Attente(attente)));
  debut_ns_ = MaintenantNs();
  tour_attente_ns += debut_ns_ - debut;
  const FichierNom nom = erreur == 0 ? db_.FichierAuNom("tour d'écriture") : FichierNom::kAuNom;
  if (nom != FichierNom::kAuNom) {
    // Just before the payslip's writes: the file has left its name since the situation's lock,
    // or its name could not be looked at.
    (void)PoseVerrou(fichier.fd(), "ecriture", F_UNLCK);
    cause_ = "Verrou ecriture : pas de verrou sur la base " + db_.NomBase() + " : " +
             db_.TexteFichierNom(nom);
    EcritLog(0, cause_);
    return false;
  }
  if (erreur == 0) {
    etat.tours = 1;
    tenu_ = true;
    session_ = db_.EtatSession();
    ++tours_pris;
    cpu_ns_ = CpuNs();
    return true;
  }
  if (erreur == EAGAIN || erreur == EACCES) {
    EcritLog(0, "Verrou ecriture (" + chemin + ") : non obtenu après " +
                    std::to_string(Attente(attente)) + " s");
  } else {
    // Not a wait: the request failed (ENOLCK, a file system without lock service; EIO).
    cause_ = "Verrou ecriture : " + TexteErreurFichier(chemin, erreur);
    EcritLog(0, cause_);
  }
  return false;
}

void TourEcriture::Rend() {
  if (!tenu_) return;
  tenu_ = false;
  // A session dropped meanwhile let the lock go with its file; a new one holds nothing of ours.
  if (!db_.EtatSession() || session_.lock() != db_.EtatSession()) return;
  session_.reset();
  session::Etat& etat = session::De(db_);
  if (etat.tours > 1) {
    --etat.tours;
    return;
  }
  etat.tours = 0;
  tour_tenu_ns += MaintenantNs() - debut_ns_;
  tour_cpu_ns += CpuNs() - cpu_ns_;
  // Given back with the session, the description let the lock go with it.
  if (etat.tour.fd() >= 0) (void)PoseVerrou(etat.tour.fd(), "ecriture", F_UNLCK);
  if (++etat.tours_sans_report >= kToursParReport) ReporteJournal(etat);
}

// The write-ahead journal copied back into the database now and then, after the turn: SQLite's
// copy, made by the commit that finds the journal long, holds the writers' turn while it writes and
// syncs the file. A passive copy waits for nobody and keeps nobody waiting (what a reader still
// uses stays in the journal for the next one). Only outside any transaction, and on a clean
// connection: its failure is no statement of the engine's work, and is forgotten.
void TourEcriture::ReporteJournal(session::Etat& etat) {
  Connection* cnx = db_.mCnx();
  if (cnx == nullptr || db_.TransactionDepth() > 0 || cnx->in_transaction() ||
      !cnx->errors().empty()) {
    return;
  }
  etat.tours_sans_report = 0;
  try {
    EchecsAttendus attendus(*cnx);
    Command(cnx, "PRAGMA wal_checkpoint(PASSIVE)").Query();
  } catch (const std::exception&) {
    cnx->ClearErrors();
  }
}

TourEcriture::Temps TourEcriture::Cumul() {
  return {static_cast<double>(tour_tenu_ns.load()) / 1e9,
          static_cast<double>(tour_attente_ns.load()) / 1e9, tours_pris.load(),
          static_cast<double>(tour_cpu_ns.load()) / 1e9};
}

#ifdef REMUVAX_TEST_SEAMS
void TourEcriture::AvantTour(std::function<void()> action) { avant_tour = std::move(action); }
#endif

}  // namespace remuvax
