#include "runtime/db/description_fichier.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "runtime/db/odbc_test_seam.h"

namespace remuvax {
namespace {

bool Refus(int erreur) { return erreur == EACCES || erreur == EROFS || erreur == EPERM; }

// `texte` whole as a number in base `base`.
template <typename Nombre>
bool Entier(const std::string& texte, int base, Nombre& valeur) {
  const char* fin = texte.data() + texte.size();
  const auto [ptr, erreur] = std::from_chars(texte.data(), fin, valeur, base);
  return erreur == std::errc() && ptr == fin && !texte.empty();
}

// The descriptions of database files given back, by file, for the next borrower, and what the
// engine's connections have open: the pool lives as long as the process (never destroyed, so that a
// thread giving one back at its end finds it).
struct Descriptions {
  std::mutex m;
  std::map<IdentiteFichier, std::vector<int>> libres;
  std::map<IdentiteFichier, int> usages;  // the engine's connections that have each file open
  int ouvertures = 0;                     // connections being opened, their file not known yet
};
Descriptions& Pool() {
  static auto* pool = new Descriptions;
  return *pool;
}

// The whole text of the file `chemin` into `texte`: 0, or the system's error (at its opening or
// at a reading).
int LitFichier(const std::string& chemin, std::string& texte) {
  texte.clear();
  const int fd = open(chemin.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return errno;
  char bloc[16384];
  ssize_t n = 0;
  while ((n = read(fd, bloc, sizeof bloc)) > 0 || (n < 0 && errno == EINTR)) {
    if (n > 0) texte.append(bloc, static_cast<size_t>(n));
  }
  const int erreur = n < 0 ? errno : 0;
  (void)close(fd);
  return erreur;
}

// The text of the system's list of locks (/proc/locks), or nothing when it cannot be read.
std::optional<std::string> ListeDesVerrous() {
#ifdef REMUVAX_TEST_SEAMS
  if (odbc_test_seam::ListeDesVerrousVide()) return std::string();
#endif
  std::string texte;
  if (LitFichier("/proc/locks", texte) != 0) return std::nullopt;
  return texte;
}

// True when the system's /proc is that of this process's own pid namespace: the pids in its list
// of locks are then this process's own numbers.
bool ProcDuProcessus() {
  char lien[32] = {};
  const ssize_t n = readlink("/proc/self", lien, sizeof lien - 1);
  return n > 0 && std::string(lien, static_cast<size_t>(n)) == std::to_string(getpid());
}

// The inodes of the files this process holds traditional locks on, as the system shows them per
// open file of the process (/proc/self/fdinfo/<fd>, its "lock:" lines), or nothing when that cannot
// be told. Such a lock lives only while the descriptor it was taken through is open (closing any
// descriptor of the file would have dropped it), and is shown there: the descriptors looked at one
// by one give every such lock, whatever other processes do meanwhile. Those lines are taken
// whatever pid they show: the system lists there only this process's own (whose pid may read 0
// from another pid namespace).
std::optional<std::set<ino_t>> FichiersVerrouillesParDescripteurs() {
  DIR* dossier = opendir("/proc/self/fd");
  if (dossier == nullptr) return std::nullopt;
  std::vector<int> fds;
  errno = 0;
  while (const dirent* entree = readdir(dossier)) {
    int fd = -1;
    if (Entier(entree->d_name, 10, fd) && fd != dirfd(dossier)) fds.push_back(fd);
    errno = 0;
  }
  const int erreur = errno;
  (void)closedir(dossier);
  if (erreur != 0) return std::nullopt;
  std::string lignes;
  for (const int fd : fds) {
    std::string texte;
    const int erreur_info = LitFichier("/proc/self/fdinfo/" + std::to_string(fd), texte);
    // Closed since the folder was read: its locks went with it.
    if (erreur_info == ENOENT) continue;
    if (erreur_info != 0) return std::nullopt;
    std::istringstream texte_lu(texte);
    constexpr std::string_view kVerrou = "lock:\t";
    for (std::string ligne; std::getline(texte_lu, ligne);) {
      if (ligne.compare(0, kVerrou.size(), kVerrou) == 0) {
        lignes.append(ligne, kVerrou.size()).push_back('\n');
      }
    }
  }
  return InodesVerrouillesPar(lignes, std::nullopt);
}

// The inodes of the files this process holds traditional locks on, or nothing when that cannot be
// told: those its open files show, and those the system's whole list shows of this pid, which
// stands for a system that would not show locks per open file (read once, that list may leave out
// a lock listed after another let go during the reading: it is not the proof).
std::optional<std::set<ino_t>> FichiersVerrouilles() {
  std::optional<std::set<ino_t>> inodes = FichiersVerrouillesParDescripteurs();
  if (!inodes || !ProcDuProcessus()) return std::nullopt;
  const std::optional<std::string> liste = ListeDesVerrous();
  if (!liste) return std::nullopt;
  const std::optional<std::set<ino_t>> lus = InodesVerrouillesPar(*liste, getpid());
  if (!lus) return std::nullopt;
  inodes->insert(lus->begin(), lus->end());
  return inodes;
}

// Closes the descriptions given back of every file that no connection of the engine has open,
// unless a connection is being opened (it may be opening one of those files) or this process may
// hold a traditional lock on the file. `pool.m` held.
void Elague(Descriptions& pool) {
  if (pool.ouvertures > 0) return;
  // The files the process holds traditional locks on (nothing when that cannot be told), looked
  // at once, and only when a description may be closed.
  bool lus = false;
  std::optional<std::set<ino_t>> verrous;
  for (auto it = pool.libres.begin(); it != pool.libres.end();) {
    // A file whose identity could not be read may be any file of the process's connections.
    if (pool.usages.count(it->first) != 0 || it->first == IdentiteFichier{}) {
      ++it;
      continue;
    }
    if (!lus) {
      verrous = FichiersVerrouilles();
      lus = true;
    }
    // The file's inode among them, whatever device the list names (a file system may show
    // another device there than the file's own).
    if (!verrous || verrous->count(it->first.ino) != 0) {
      ++it;
      continue;
    }
    for (const int fd : it->second) (void)close(fd);
    it = pool.libres.erase(it);
  }
}

void Garde(const IdentiteFichier& id, int fd) {
  Descriptions& pool = Pool();
  const std::lock_guard<std::mutex> garde(pool.m);
  pool.libres[id].push_back(fd);
  Elague(pool);
}

}  // namespace

std::optional<std::set<ino_t>> InodesVerrouillesPar(std::string_view liste,
                                                    std::optional<pid_t> pid) {
  std::set<ino_t> inodes;
  std::istringstream lignes{std::string(liste)};
  std::string ligne;
  while (std::getline(lignes, ligne)) {
    std::istringstream mots(ligne);
    std::string numero, genre;
    if (!(mots >> numero) || numero.empty() || numero.back() != ':') return std::nullopt;
    // A request waiting behind a lock, shown after it: about to be held.
    while ((mots >> genre) && genre == "->") {
    }
    // The locks that closing a descriptor drops are the traditional ones; those of an open file
    // description (OFDLCK), of flock, and leases stay with their own description.
    if (genre == "FLOCK" || genre == "OFDLCK" || genre == "LEASE" || genre == "DELEG") continue;
    if (genre != "POSIX") return std::nullopt;
    std::string mode, type, processus, fichier;
    if (!(mots >> mode >> type >> processus >> fichier)) return std::nullopt;
    long long de = 0;  // remote locks are shown with a negative number
    if (!Entier(processus, 10, de)) return std::nullopt;
    if (pid && de != *pid) continue;
    // The file as major:minor:inode, the device's numbers in hexadecimal.
    const size_t a = fichier.find(':');
    const size_t b = a == std::string::npos ? a : fichier.find(':', a + 1);
    unsigned long long majeur = 0, mineur = 0, inode = 0;
    if (b == std::string::npos || !Entier(fichier.substr(0, a), 16, majeur) ||
        !Entier(fichier.substr(a + 1, b - a - 1), 16, mineur) ||
        !Entier(fichier.substr(b + 1), 10, inode)) {
      return std::nullopt;
    }
    inodes.insert(static_cast<ino_t>(inode));
  }
  return inodes;
}

DescriptionFichier::DescriptionFichier(DescriptionFichier&& autre) noexcept
    : id_(autre.id_), fd_(std::exchange(autre.fd_, -1)), chemin_(std::move(autre.chemin_)) {}

DescriptionFichier& DescriptionFichier::operator=(DescriptionFichier&& autre) noexcept {
  if (this != &autre) {
    Rend();
    id_ = autre.id_;
    fd_ = std::exchange(autre.fd_, -1);
    chemin_ = std::move(autre.chemin_);
  }
  return *this;
}

int DescriptionFichier::Emprunte(const IdentiteFichier& id, const std::string& chemin) {
  Rend();
  chemin_ = chemin;
  {
    Descriptions& pool = Pool();
    const std::lock_guard<std::mutex> garde(pool.m);
    if (auto libres = pool.libres.find(id);
        libres != pool.libres.end() && !libres->second.empty()) {
      id_ = id;
      fd_ = libres->second.back();
      libres->second.pop_back();
      return 0;
    }
  }
  // Without waiting: something else put at the name meanwhile (a FIFO) is never waited for.
  constexpr int kDrapeaux = O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
  int fd = open(chemin.c_str(), O_RDWR | kDrapeaux);
  // A user who may only read the file may still look at the locks.
  if (fd < 0 && Refus(errno)) fd = open(chemin.c_str(), O_RDONLY | kDrapeaux);
  if (fd < 0) return errno;
  struct stat st {};
  if (fstat(fd, &st) != 0) {
    const int erreur = errno;
    // Unknown, it may be any file of the process's databases: kept apart, never closed.
    Garde({}, fd);
    return erreur;
  }
  const IdentiteFichier ouvert{st.st_dev, st.st_ino};
  if (ouvert != id) {
    // Another file now at that name, maybe another database of this process: kept, not closed.
    Garde(ouvert, fd);
    return ESTALE;
  }
  id_ = id;
  fd_ = fd;
  return 0;
}

void DescriptionFichier::Rend() {
  if (fd_ < 0) return;
  // Every lock of this description let go, from the file's first byte to beyond its last: the
  // process's other locks on the file (SQLite's) are held through other descriptions and stay.
  struct flock tout {};
  tout.l_type = F_UNLCK;
  tout.l_whence = SEEK_SET;
  (void)fcntl(fd_, F_OFD_SETLK, &tout);
  Garde(id_, std::exchange(fd_, -1));
}

UsageFichier::UsageFichier(const IdentiteFichier& id) : id_(id) {
  Descriptions& pool = Pool();
  const std::lock_guard<std::mutex> garde(pool.m);
  ++pool.usages[id_];
}

UsageFichier::~UsageFichier() {
  Descriptions& pool = Pool();
  const std::lock_guard<std::mutex> garde(pool.m);
  if (auto it = pool.usages.find(id_); it != pool.usages.end() && --it->second <= 0) {
    pool.usages.erase(it);
  }
  Elague(pool);
}

OuvertureFichier::OuvertureFichier() {
  Descriptions& pool = Pool();
  const std::lock_guard<std::mutex> garde(pool.m);
  ++pool.ouvertures;
}

OuvertureFichier::~OuvertureFichier() {
  Descriptions& pool = Pool();
  const std::lock_guard<std::mutex> garde(pool.m);
  --pool.ouvertures;
  Elague(pool);
}

}  // namespace remuvax
