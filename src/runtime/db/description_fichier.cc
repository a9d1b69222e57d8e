#include "runtime/db/description_fichier.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <iterator>
#include <map>
#include <mutex>
#include <utility>
#include <vector>

namespace remuvax {
namespace {

bool Refus(int erreur) { return erreur == EACCES || erreur == EROFS || erreur == EPERM; }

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

// True when the system shows a lock of this process on the file of `fd` (a traditional lock, which
// closing any descriptor of the file would drop), or cannot tell. Locks of other processes, and
// those taken through other descriptions (the engine's own), stay whatever becomes of `fd`.
bool VerrouDuProcessus(int fd) {
  struct flock zone {};
  off_t debut = 0;
  // A file has few locks: past that many, kept for safety.
  for (int i = 0; i < 64; ++i) {
    zone = {};
    zone.l_type = F_WRLCK;
    zone.l_whence = SEEK_SET;
    zone.l_start = debut;
    zone.l_len = 0;
    if (fcntl(fd, F_OFD_GETLK, &zone) != 0) return true;
    if (zone.l_type == F_UNLCK) return false;
    if (zone.l_pid == getpid() || zone.l_len == 0) return true;
    debut = zone.l_start + zone.l_len;
  }
  return true;
}

// Closes the descriptions given back of every file that no connection of the engine has open,
// unless a connection is being opened (it may be opening one of those files) or this process
// holds a lock on the file. `pool.m` held.
void Elague(Descriptions& pool) {
  if (pool.ouvertures > 0) return;
  for (auto it = pool.libres.begin(); it != pool.libres.end();) {
    // A file whose identity could not be read may be any file of the process's connections.
    if (pool.usages.count(it->first) != 0 || it->first == IdentiteFichier{}) {
      ++it;
      continue;
    }
    std::vector<int>& libres = it->second;
    for (auto fd = libres.begin(); fd != libres.end();) {
      if (VerrouDuProcessus(*fd)) {
        ++fd;
        continue;
      }
      (void)close(*fd);
      fd = libres.erase(fd);
    }
    it = libres.empty() ? pool.libres.erase(it) : std::next(it);
  }
}

void Garde(const IdentiteFichier& id, int fd) {
  Descriptions& pool = Pool();
  const std::lock_guard<std::mutex> garde(pool.m);
  pool.libres[id].push_back(fd);
  Elague(pool);
}

}  // namespace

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
