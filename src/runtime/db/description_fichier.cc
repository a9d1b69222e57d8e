#include "runtime/db/description_fichier.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <map>
#include <mutex>
#include <utility>
#include <vector>

namespace remuvax {
namespace {

bool Refus(int erreur) { return erreur == EACCES || erreur == EROFS || erreur == EPERM; }

// The descriptions of database files given back, by file, for the next borrower: kept for the
// process's whole life (never destroyed, so that a thread giving one back at its end finds them).
struct Descriptions {
  std::mutex m;
  std::map<IdentiteFichier, std::vector<int>> libres;
};
Descriptions& Pool() {
  static auto* pool = new Descriptions;
  return *pool;
}

void Garde(const IdentiteFichier& id, int fd) {
  Descriptions& pool = Pool();
  const std::lock_guard<std::mutex> garde(pool.m);
  pool.libres[id].push_back(fd);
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

}  // namespace remuvax
