// The open files of a database file that the engine takes its locks through, lent by the process
// and given back, never closed.
#ifndef REMUVAX_RUNTIME_DB_DESCRIPTION_FICHIER_H_
#define REMUVAX_RUNTIME_DB_DESCRIPTION_FICHIER_H_

#include <sys/types.h>

#include <compare>
#include <string>

namespace remuvax {

// A file, whatever name reached it: its device and inode.
struct IdentiteFichier {
  dev_t dev = 0;
  ino_t ino = 0;
  auto operator<=>(const IdentiteFichier&) const = default;
};

// An open file description of a database file, lent by the process and given back, never closed:
// closing any descriptor of a file drops every lock that this process holds on it through another
// (SQLite's locks belong to the process and the file, not to a descriptor), and another process
// could then write under a connection's feet. The descriptions given back are kept, by file, for
// the next borrower. Each borrower has one of its own: locks taken through one description never
// keep another out, while the same locks taken through two exclude each other, whichever process
// holds them. A description is given back holding no lock.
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

}  // namespace remuvax

#endif  // REMUVAX_RUNTIME_DB_DESCRIPTION_FICHIER_H_
