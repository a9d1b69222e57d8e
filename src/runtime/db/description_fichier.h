// The open files of a database file that the engine takes its locks through, lent by the process
// and given back; closed only once no connection of the engine has the file open and no lock of
// this process is on it.
#ifndef REMUVAX_RUNTIME_DB_DESCRIPTION_FICHIER_H_
#define REMUVAX_RUNTIME_DB_DESCRIPTION_FICHIER_H_

#include <sys/types.h>

#include <compare>
#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace remuvax {

// A file, whatever name reached it: its device and inode.
struct IdentiteFichier {
  dev_t dev = 0;
  ino_t ino = 0;
  auto operator<=>(const IdentiteFichier&) const = default;
};

// An open file description of a database file, lent by the process and given back, never closed
// while a connection may hold locks on the file: closing any descriptor of a file drops every lock
// that this process holds on it through another (SQLite's locks belong to the process and the
// file, not to a descriptor), and another process could then write under a connection's feet. The
// descriptions given back are kept, by file, for the next borrower, while a connection of the
// engine has that file open (UsageFichier) or one is being opened (OuvertureFichier); then they
// are closed, unless the system shows a traditional lock of this process on the file at that
// moment (a host's own SQLite connection), through any of the process's open files or in its list
// of locks, or cannot tell, in which case they wait for the next look. So a process's descriptors
// follow the files its connections have open, not every file it ever served. Each borrower has one
// of its own: locks taken through one description never keep another out, while the same locks
// taken through two exclude each other, whichever process holds them. A description is given back
// holding no lock.
class DescriptionFichier {
 public:
  DescriptionFichier() = default;
  ~DescriptionFichier() { Rend(); }
  DescriptionFichier(DescriptionFichier&& autre) noexcept;
  DescriptionFichier& operator=(DescriptionFichier&& autre) noexcept;
  DescriptionFichier(const DescriptionFichier&) = delete;
  DescriptionFichier& operator=(const DescriptionFichier&) = delete;

  // Borrows a description of the file `id`, one given back before or else the file opened at
  // `chemin` (for writing, else for reading). 0, or the system's error: ESTALE when the file at
  // `chemin` is no longer `id` (what was opened there is kept too, never closed).
  int Emprunte(const IdentiteFichier& id, const std::string& chemin);
  // Gives it back, every lock taken through it let go; nothing when none is borrowed.
  void Rend();
  int fd() const { return fd_; }
  // The name it was opened by, for the texts.
  const std::string& chemin() const { return chemin_; }

 private:
  IdentiteFichier id_;
  int fd_ = -1;
  std::string chemin_;
};

// While it lives, an engine's connection has the file `id` open: no description of it is closed.
class UsageFichier {
 public:
  explicit UsageFichier(const IdentiteFichier& id);
  ~UsageFichier();
  UsageFichier(const UsageFichier&) = delete;
  UsageFichier& operator=(const UsageFichier&) = delete;

 private:
  IdentiteFichier id_;
};

// While it lives, an engine's connection is being opened, its file not known yet: no description of
// any file is closed.
class OuvertureFichier {
 public:
  OuvertureFichier();
  ~OuvertureFichier();
  OuvertureFichier(const OuvertureFichier&) = delete;
  OuvertureFichier& operator=(const OuvertureFichier&) = delete;
};

// The inodes of the files on which a list of locks in the system's format (the text of /proc/locks,
// or the "lock:" lines of /proc/<pid>/fdinfo/<fd> without their label) shows a traditional lock of
// process `pid` (of any process without it), held or asked for; nothing when the list cannot be
// read whole. Those are the locks that closing any descriptor of the file would drop.
std::optional<std::set<ino_t>> InodesVerrouillesPar(std::string_view liste,
                                                    std::optional<pid_t> pid);

}  // namespace remuvax

#endif  // REMUVAX_RUNTIME_DB_DESCRIPTION_FICHIER_H_
