// What a user may write of a SQLite database file and of the files made beside it: the -wal and
// -shm files that every connection to a database in write-ahead mode makes (a reader's too), and
// the -journal of a rollback journal. SQLite makes its files with the database file's permissions:
// a user who may not write the file makes them read-only, for himself too.
#ifndef REMUVAX_RUNTIME_DB_FICHIER_SQLITE_H_
#define REMUVAX_RUNTIME_DB_FICHIER_SQLITE_H_

#include <optional>
#include <string>
#include <vector>

#include "runtime/db/description_fichier.h"

namespace remuvax {

// The file `chemin` leads to, links followed (SQLite names its -wal and -shm files after it); none
// when nothing is at that name.
std::optional<std::string> CheminReel(const std::string& chemin);

// True when the driver opens `nom` as a file of that name (not the in-memory database, not a
// "file:" URI).
bool NomFichierSqlite(const std::string& nom);

// The file the driver opens for the name `nom`: the name itself, or the path of a "file:" URI (its
// authority, query and fragment dropped, its %-escapes decoded); none for a database in memory.
std::optional<std::string> CheminFichierSqlite(const std::string& nom);

// What keeps this process's user from storing on the SQLite file `fichier`. Asked before anything
// is made beside it.
struct EcritureSqlite {
  std::string fichier;  // the database file, when this user may not write it
  std::string dossier;  // its folder, when a file still missing beside it cannot be made there
  std::vector<std::string> manquants;   // those missing files (what the folder would have to take)
  std::vector<std::string> compagnons;  // files already beside it that this user may not write
  // The checks that could not be made, each "<path> : <the system's error>": nothing is known of
  // what they were to tell, so storing is refused too.
  std::vector<std::string> impossibles;
  // The file's names when it has more than one (hard links), else 0: SQLite keeps the write-ahead
  // journal and its index (-wal, -shm) beside the name it was given, so that engines given two
  // names would each write a journal that the other never reads.
  unsigned long liens = 0;
  bool Possible() const {
    return fichier.empty() && dossier.empty() && compagnons.empty() && impossibles.empty() &&
           liens == 0;
  }
  // True when what keeps this user from storing is its rights (the file, the folder, the files
  // beside it).
  bool Refus() const { return !fichier.empty() || !dossier.empty() || !compagnons.empty(); }
};
EcritureSqlite EcritureFichierSqlite(const std::string& fichier);

// The words of the engine's text of a refusal, of a check that could not be made, and that text:
// the database, then each thing this user may not write, and each check not made with its cause.
inline constexpr const char* kMarqueEcritureSqliteRefusee =
    "ne peut pas être écrite par cet utilisateur";
inline constexpr const char* kMarqueEcritureSqliteNonVerifiee =
    "l'écriture n'a pas pu être vérifiée";
inline constexpr const char* kMarqueSqliteLiensPhysiques = "noms (liens physiques)";
// The text of a database file with `liens` names (hard links).
std::string TexteLiensPhysiques(unsigned long liens);
std::string TexteEcritureSqliteRefusee(const std::string& base, const EcritureSqlite& ecriture);
// The words of the connection's refusal of a SQLite file this user may not read.
inline constexpr const char* kMarqueLectureSqliteRefusee =
    "ne peut pas être lue par cet utilisateur";
// The words of the connection's refusal of a SQLite file that is not the engine's database.
inline constexpr const char* kMarqueFichierEtranger = "n'est pas une base de paie";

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
