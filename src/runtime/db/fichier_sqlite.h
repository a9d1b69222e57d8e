// What a user may write of a SQLite database file and of the files made beside it: the -wal and
// -shm files that every connection to a database in write-ahead mode makes (a reader's too), the
// -journal of a rollback journal, and the engines' lock file "<file>.verrous". SQLite makes its
// files with the database file's permissions, and the engine its lock file likewise: a user who
// may not write the file makes them read-only, for himself too.
#ifndef REMUVAX_RUNTIME_DB_FICHIER_SQLITE_H_
#define REMUVAX_RUNTIME_DB_FICHIER_SQLITE_H_

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace remuvax {

// The engines' lock file of a database is the database file's name with this added.
inline constexpr std::string_view kSuffixeVerrous = ".verrous";

// The file `chemin` leads to, links followed (SQLite names its -wal and -shm files after it); none
// when nothing is at that name.
std::optional<std::string> CheminReel(const std::string& chemin);

// True when the driver opens `nom` as a file of that name (not the in-memory database, not a
// "file:" URI).
bool NomFichierSqlite(const std::string& nom);

// What keeps this process's user from storing on the SQLite file `fichier` (its lock file is
// "<file>.verrous" beside the file the name leads to). Asked before anything is made beside it.
struct EcritureSqlite {
  std::string fichier;  // the database file, when this user may not write it
  std::string dossier;  // its folder, when a file still missing beside it cannot be made there
  std::vector<std::string> manquants;   // those missing files (what the folder would have to take)
  std::vector<std::string> compagnons;  // files already beside it that this user may not write
  bool Possible() const { return fichier.empty() && dossier.empty() && compagnons.empty(); }
};
EcritureSqlite EcritureFichierSqlite(const std::string& fichier);

// The words of the engine's text of a refusal, and that text: the database, then each thing this
// user may not write.
inline constexpr const char* kMarqueEcritureSqliteRefusee =
    "ne peut pas être écrite par cet utilisateur";
std::string TexteEcritureSqliteRefusee(const std::string& base, const EcritureSqlite& ecriture);

// Around the opening of a connection to a SQLite file that this user may not write: the -wal and
// -shm files that the connection makes at its first read are read-only for their owner too (the
// file's permissions), and would keep this user from writing the database once it is given the
// file. When the object goes, those the connection made are given to their owner to write; the
// others' permissions are left as they are. Does nothing for a file this user may write.
class CompagnonsSqlite {
 public:
  explicit CompagnonsSqlite(const std::string& nom);
  ~CompagnonsSqlite();
  CompagnonsSqlite(const CompagnonsSqlite&) = delete;
  CompagnonsSqlite& operator=(const CompagnonsSqlite&) = delete;

 private:
  std::vector<std::string> absents_;  // -wal and -shm missing before the connection
};

}  // namespace remuvax

#endif  // REMUVAX_RUNTIME_DB_FICHIER_SQLITE_H_
