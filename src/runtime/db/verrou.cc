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

// How many times in a row a lock is taken again through a lock file found replaced before the
// request gives up: a file replaced that often is being removed by something that runs meanwhile.
constexpr int kRemplacementsMax = 5;

// Opens the lock file `chemin` to take locks through it, making it when it is missing with the
// database file's permissions, whatever the process's umask (as SQLite makes its own journal
// files): every user who may write the database may take its locks. The descriptor, or -1 with
// errno set.
int OuvreFichierVerrous(const std::string& chemin) {
  const std::string base = chemin.substr(0, chemin.size() - kSuffixeVerrous.size());
  struct stat etat {};
  const mode_t mode = stat(base.c_str(), &etat) == 0 ? (etat.st_mode & 0777) : 0644;
  const int fd = open(chemin.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, mode);
  if (fd < 0) return errno == EEXIST ? open(chemin.c_str(), O_RDWR | O_CLOEXEC) : -1;
  // Made just now: the umask may have taken rights away. A refusal leaves it as made.
  (void)fchmod(fd, mode);
  return fd;
}

// True when the open file `fd` is still the file at `chemin`. A lock file removed or replaced
// while engines run (a clean-up job) holds locks that no engine opening it by its name from then
// on sees: a lock taken through it keeps no one out.
bool EncoreAuNom(int fd, const std::string& chemin) {
  struct stat ouvert {};
  struct stat au_nom {};
  return fstat(fd, &ouvert) == 0 && stat(chemin.c_str(), &au_nom) == 0 &&
         ouvert.st_dev == au_nom.st_dev && ouvert.st_ino == au_nom.st_ino;
}

// The byte of lock `nom` in that file ("situ.101", "lot.7": the file is the database's, so its
// name is no part of the lock's), for a lock of `type`.
struct flock ZoneVerrou(const std::string& nom, short type) {
  struct flock zone {};
  zone.l_type = type;
  zone.l_whence = SEEK_SET;
  zone.l_start = static_cast<off_t>(std::stoull(Empreinte(nom), nullptr, 16) >> 1);
  zone.l_len = 1;
  return zone;
}

// Locks (F_WRLCK) or unlocks (F_UNLCK) the byte of `nom` through `fd`, without waiting: 0, or the
// error (EAGAIN or EACCES when another open file holds it).
int PoseVerrou(int fd, const std::string& nom, short type) {
#ifdef REMUVAX_TEST_SEAMS
  if (type == F_WRLCK) {
    if (const int injectee = odbc_test_seam::ErreurFichierVerrous(); injectee != 0) return injectee;
  }
#endif
  struct flock zone = ZoneVerrou(nom, type);
  return fcntl(fd, F_OFD_SETLK, &zone) == 0 ? 0 : errno;
}

// PoseVerrouAuNom's answer when the lock file was found replaced at every request.
constexpr int kRemplaceSansCesse = -1;

// Locks the byte of `nom` through `fd`, the open lock file `chemin`, without waiting, and checks
// that the file is still the one at its name: a lock taken in a file removed or replaced meanwhile
// (a clean-up job) keeps no engine that opens the file by its name out, so it is taken again
// through the file there now (closing `fd` drops what was taken through it), up to
// kRemplacementsMax times in a row. 0 when taken; EAGAIN or EACCES when another open file holds
// it; else the error, with `fd` -1 when no file could be opened again (kRemplaceSansCesse when the
// file was replaced at every request).
int PoseVerrouAuNom(int& fd, const std::string& chemin, const std::string& nom) {
  for (int remplacements = 0;; ++remplacements) {
    int erreur = PoseVerrou(fd, nom, F_WRLCK);
    while (erreur == EINTR) erreur = PoseVerrou(fd, nom, F_WRLCK);
    if (erreur != 0 || EncoreAuNom(fd, chemin)) return erreur;
    close(fd);
    fd = -1;
    if (remplacements == kRemplacementsMax) return kRemplaceSansCesse;
    fd = OuvreFichierVerrous(chemin);
    if (fd < 0) return errno;
  }
}

// The text of PoseVerrouAuNom's error `erreur` on the lock file `chemin`.
std::string TexteErreurFichier(const std::string& chemin, int erreur) {
  return chemin + " : " +
         (erreur == kRemplaceSansCesse ? std::string("fichier remplacé à chaque demande du verrou")
                                       : std::string(std::strerror(erreur)));
}

#ifdef REMUVAX_TEST_SEAMS
std::atomic<int> attentes_fichier{0};
#endif

// The situation's lock in SQLite's lock file, through the session's own open file: locks of the
// open file, not of the process, so that two engines of one process exclude each other too. The
// system has no wait of its own with a limit: the request is made again, more slowly as the wait
// goes on, until `attente` seconds have gone. True when taken; false when the wait ran out
// (`reponse` empty) or the file could not be used (`reponse` says why).
bool PrendFichier(BaseDonnees& db, session::Etat& etat, const std::string& nom, int attente,
                  std::string& reponse) {
  session::FichierOuvert& fichier = etat.fichier;
  if (fichier.fd < 0) {
    if (!FichierVerrousSqlite(db, fichier.chemin, reponse)) {
      EcritLog(0, "Verrou " + nom + " : " + reponse);
      return false;
    }
    fichier.fd = OuvreFichierVerrous(fichier.chemin);
    if (fichier.fd < 0) {
      reponse = fichier.chemin + " : " + std::strerror(errno);
      EcritLog(0, "Verrou " + nom + " : " + reponse);
      return false;
    }
  }
  const auto fin = std::chrono::steady_clock::now() + std::chrono::seconds(Attente(attente));
  auto pause = std::chrono::milliseconds(1);
#ifdef REMUVAX_TEST_SEAMS
  bool attend = false;
#endif
  int erreur = 0;
  for (;;) {
    // The session holds no other lock in this file (its situation's went before the request): a
    // file found replaced may be closed.
    erreur = PoseVerrouAuNom(fichier.fd, fichier.chemin, nom);
    if (fichier.fd < 0) {
      reponse = TexteErreurFichier(fichier.chemin, erreur);
      EcritLog(0, "Verrou " + nom + " : " + reponse);
      return false;
    }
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
    EcritLog(0, "Verrou " + nom + " (" + fichier.chemin + ") : non obtenu après " +
                    std::to_string(Attente(attente)) + " s");
    return false;
  }
  reponse = TexteErreurFichier(fichier.chemin, erreur);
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

bool FichierVerrousSqlite(BaseDonnees& db, std::string& chemin, std::string& erreur) {
  chemin.clear();
  erreur.clear();
  const std::string tete = "aucun fichier de verrous pour la base " + db.NomBase() + " : ";
  if (db.mCnx() == nullptr) {
    erreur = tete + "elle n'est pas ouverte";
    return false;
  }
  // SQLite names the file it opened: a relative name made absolute, a URI's query dropped and
  // its %-escapes decoded. Any name the driver takes, the template's or a URI, leads there.
  std::string fichier;
  bool principale = false;
  try {
    Command cmd(db.mCnx(), "PRAGMA database_list");
    db.TraceRequete(cmd, "Verrou :");
    RowSet rs = cmd.Query();
    for (; !rs.AtEnd(); rs.Next()) {
      if (rs.Get(size_t{1}).ToText() != "main") continue;
      principale = true;
      fichier = rs.Get(size_t{2}).IsNull() ? std::string() : rs.Get(size_t{2}).ToText();
    }
  } catch (const VbError& e) {
    erreur = tete + "SQLite n'a pas dit quel fichier il a ouvert : " + e.description();
    return false;
  }
  if (!principale || fichier.empty()) {
    // A database in memory or a temporary one is no other engine's: nothing is shared to lock.
    erreur = tete + "la base ouverte n'est pas un fichier";
    return false;
  }
  // Links followed, so that every name of one file gives one lock file.
  const std::optional<std::string> reel = CheminReel(fichier);
  if (!reel) {
    const int cause = errno;
    // The file was removed or renamed since it was opened: a lock file beside its old name, or
    // beside whatever now has that name, would keep no engine of this database out.
    erreur = tete + "le fichier " + fichier + " ouvert par SQLite n'est plus à ce nom (" +
             std::strerror(cause) + ")";
    return false;
  }
  chemin = *reel + std::string(kSuffixeVerrous);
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
  session::Etat& etat = session::De(db);
  if (etat.situation == situ) return true;
  const std::string nom = NomVerrou(db, "situ." + std::to_string(situ));
  const bool autre = etat.situation >= 0;
  std::string reponse;
  if (!VerrousServeur(db)) {
    // The lock held goes first, so that a session never waits for a lock while it holds another.
    if (autre) {
      (void)PoseVerrou(etat.fichier.fd, "situ." + std::to_string(etat.situation), F_UNLCK);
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
    (void)PoseVerrou(etat.fichier.fd, "situ." + std::to_string(etat.situation), F_UNLCK);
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
  if (fd_ >= 0) close(fd_);
}

VerrouExecution::Resultat VerrouExecution::Prend(int attente) {
  reponse_.clear();
  if (Tenu()) return Resultat::kTenu;
  if (db_.dbpbrand() == kBrandSqlite) {
    // One byte per lock name in one file beside the database, locked through the open file (not
    // the process), so that two engines of one process exclude each other too; the system drops
    // the lock when the file is closed, however the process ends.
    std::string chemin;
    if (std::string raison; !FichierVerrousSqlite(db_, chemin, raison)) {
      reponse_ = raison;
      EcritLog(0, "Verrou " + nom_ + " : " + raison);
      return Resultat::kErreur;
    }
    int fd = OuvreFichierVerrous(chemin);
    const int erreur = fd < 0 ? errno : PoseVerrouAuNom(fd, chemin, nom_);
    if (erreur == 0) {
      fd_ = fd;
      return Resultat::kTenu;
    }
    if (fd >= 0) close(fd);
    if (erreur == EAGAIN || erreur == EACCES) return Resultat::kPrisAilleurs;
    // Not held, nor known held by another (ENOLCK: a file system without lock service; EIO).
    reponse_ = TexteErreurFichier(chemin, erreur);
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
    std::string chemin;
    if (std::string raison; !FichierVerrousSqlite(db_, chemin, raison)) {
      EcritLog(0, "Verrou " + nom_ + " : " + raison);
      return Occupation::kErreur;
    }
    const int fd = open(chemin.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
      // No file: no engine has ever taken a run lock of this database.
      if (errno == ENOENT) return Occupation::kLibre;
      EcritLog(0, "Verrou " + chemin + " : " + std::strerror(errno));
      return Occupation::kErreur;
    }
    // Asks which lock would keep this one from being taken, and takes none.
    struct flock zone = ZoneVerrou(nom_, F_WRLCK);
    int resultat = fcntl(fd, F_OFD_GETLK, &zone);
    int erreur = errno;
#ifdef REMUVAX_TEST_SEAMS
    if (const int injectee = odbc_test_seam::ErreurFichierVerrous(); injectee != 0) {
      resultat = -1;
      erreur = injectee;
    }
#endif
    close(fd);
    if (resultat != 0) {
      EcritLog(0, "Verrou " + chemin + " : " + std::strerror(erreur));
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
// 0 when taken through `fd`; EAGAIN when the limit came first: `fd` then belongs to that thread,
// which closes it (letting go a lock it took too late) and is set to -1, so that the caller opens
// another; or the system's error.
int PoseVerrouAttendu(int& fd, const std::string& nom, std::chrono::steady_clock::time_point fin) {
  int erreur = EINTR;
  while (erreur == EINTR) erreur = PoseVerrou(fd, nom, F_WRLCK);
  if (erreur != EAGAIN && erreur != EACCES) return erreur;
  struct Attente {
    std::mutex m;
    std::condition_variable fini;
    bool repondu = false;
    bool abandonne = false;
    int erreur = 0;
  };
  auto attente = std::make_shared<Attente>();
#ifdef REMUVAX_TEST_SEAMS
  ++attentes_fichier;
  struct Compte {
    ~Compte() { --attentes_fichier; }
  } compte;
#endif
  try {
    std::thread([attente, fd_attente = fd, zone = ZoneVerrou(nom, F_WRLCK)]() mutable {
      int r = EINTR;
      while (r == EINTR) r = fcntl(fd_attente, F_OFD_SETLKW, &zone) == 0 ? 0 : errno;
      const std::lock_guard<std::mutex> garde(attente->m);
      if (attente->abandonne) {
        close(fd_attente);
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
  fd = -1;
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
  session::FichierOuvert& fichier = etat.tour;
  if (fichier.fd < 0) {
    if (std::string raison; !FichierVerrousSqlite(db_, fichier.chemin, raison)) {
      EcritLog(0, "Verrou ecriture : " + raison);
      return false;
    }
    fichier.fd = OuvreFichierVerrous(fichier.chemin);
    if (fichier.fd < 0) {
      EcritLog(0, "Verrou ecriture : " + fichier.chemin + " : " + std::strerror(errno));
      return false;
    }
  }
  const int64_t debut = MaintenantNs();
  const int erreur =
      PoseVerrouAttendu(fichier.fd, "ecriture",
                        std::chrono::steady_clock::now() + std::chrono::seconds(Attente(attente)));
  debut_ns_ = MaintenantNs();
  tour_attente_ns += debut_ns_ - debut;
  if (erreur == 0) {
    etat.tours = 1;
    tenu_ = true;
    session_ = db_.EtatSession();
    ++tours_pris;
    cpu_ns_ = CpuNs();
    return true;
  }
  if (erreur == EAGAIN || erreur == EACCES) {
    EcritLog(0, "Verrou ecriture (" + fichier.chemin + ") : non obtenu après " +
                    std::to_string(Attente(attente)) + " s");
  } else {
    EcritLog(0, "Verrou ecriture : " + fichier.chemin + " : " + std::strerror(erreur));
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
  // Closed with the session, the file let the lock go with it.
  if (etat.tour.fd >= 0) (void)PoseVerrou(etat.tour.fd, "ecriture", F_UNLCK);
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
