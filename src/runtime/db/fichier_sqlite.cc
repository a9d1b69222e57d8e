#include "runtime/db/fichier_sqlite.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "runtime/log.h"
#include "runtime/text.h"

namespace remuvax {
namespace {

// The folder of a path ("." for a bare name).
std::string Dossier(const std::string& chemin) {
  const size_t barre = chemin.rfind('/');
  if (barre == std::string::npos) return ".";
  return barre == 0 ? "/" : chemin.substr(0, barre);
}

bool Existe(const std::string& chemin) {
  struct stat st {};
  return lstat(chemin.c_str(), &st) == 0;
}

// 0 when something is at `chemin` (a link as it is), else the system's error.
int Examine(const std::string& chemin) {
  struct stat st {};
  return lstat(chemin.c_str(), &st) == 0 ? 0 : errno;
}

// True for an error that says nothing is at the name.
bool Absent(int erreur) { return erreur == ENOENT || erreur == ENOTDIR; }

// Whether this process (its effective user, as the files are opened) may write the path: 0 when it
// may, else the system's error (EACCES, EROFS, EPERM: a refusal; any other: no answer). Root may
// write whatever its modes say.
int Inscriptible(const std::string& chemin, int mode = W_OK) {
  return faccessat(AT_FDCWD, chemin.c_str(), mode, AT_EACCESS) == 0 ? 0 : errno;
}

bool Refus(int erreur) { return erreur == EACCES || erreur == EROFS || erreur == EPERM; }

std::string Liste(const std::vector<std::string>& noms) {
  std::string texte;
  for (const std::string& nom : noms) texte += (texte.empty() ? "" : ", ") + nom;
  return texte;
}

int ChiffreHexa(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::optional<std::string> CheminReel(const std::string& chemin) {
  char reel[PATH_MAX];
  if (realpath(chemin.c_str(), reel) == nullptr) return std::nullopt;
  return std::string(reel);
}

bool NomFichierSqlite(const std::string& nom) {
  return !nom.empty() && nom != ":memory:" && !EqualsNoCase(CharLeft(nom, 5), "file:");
}

std::optional<std::string> CheminFichierSqlite(const std::string& nom) {
  if (NomFichierSqlite(nom)) return nom;
  if (!EqualsNoCase(CharLeft(nom, 5), "file:")) return std::nullopt;
  std::string reste = nom.substr(5);
  const std::string requete =
      reste.find('?') == std::string::npos ? std::string() : reste.substr(reste.find('?') + 1);
  reste = reste.substr(0, reste.find_first_of("?#"));
  // "file://host/path": the authority ("", "localhost") is no part of the path.
  if (CharLeft(reste, 2) == "//") {
    const size_t barre = reste.find('/', 2);
    reste = barre == std::string::npos ? std::string() : reste.substr(barre);
  }
  std::string chemin;
  for (size_t i = 0; i < reste.size(); ++i) {
    if (reste[i] == '%' && i + 2 < reste.size() && ChiffreHexa(reste[i + 1]) >= 0 &&
        ChiffreHexa(reste[i + 2]) >= 0) {
      chemin += static_cast<char>(ChiffreHexa(reste[i + 1]) * 16 + ChiffreHexa(reste[i + 2]));
      i += 2;
    } else {
      chemin += reste[i];
    }
  }
  // A database in memory: by its name, or by the URI's mode or memory VFS.
  const std::string options = "&" + LowerCase(requete) + "&";
  if (chemin.empty() || chemin == ":memory:" ||
      options.find("&mode=memory&") != std::string::npos ||
      options.find("&vfs=memdb&") != std::string::npos) {
    return std::nullopt;
  }
  return chemin;
}

EcritureSqlite EcritureFichierSqlite(const std::string& fichier) {
  EcritureSqlite ecriture;
  const std::optional<std::string> nom = CheminFichierSqlite(fichier);
  if (!nom) return ecriture;
  auto impossible = [&](const std::string& chemin, int erreur) {
    ecriture.impossibles.push_back(chemin + " : " + std::strerror(erreur));
  };
  // A file that is not there is the connection's to report, which never makes one.
  struct stat etat {};
  if (stat(nom->c_str(), &etat) != 0) {
    if (!Absent(errno)) impossible(*nom, errno);
    return ecriture;
  }
  if (etat.st_nlink > 1) ecriture.liens = static_cast<unsigned long>(etat.st_nlink);
  const std::optional<std::string> reel = CheminReel(*nom);
  if (!reel) {
    impossible(*nom, errno);
    return ecriture;
  }
  if (const int erreur = Inscriptible(*reel); erreur != 0) {
    if (Refus(erreur)) {
      ecriture.fichier = fichier;
    } else {
      impossible(*reel, erreur);
    }
  }
  // The -journal is made only by a rollback journal, which the engine's database does not use: a
  // missing one is not asked for, one left there must be written.
  for (const std::string& compagnon : {*reel + "-wal", *reel + "-shm", *reel + "-journal"}) {
    if (const int present = Examine(compagnon); present != 0) {
      if (!Absent(present)) {
        impossible(compagnon, present);
      } else if (compagnon != *reel + "-journal") {
        ecriture.manquants.push_back(compagnon);
      }
    } else if (const int erreur = Inscriptible(compagnon); erreur != 0) {
      if (Refus(erreur)) {
        ecriture.compagnons.push_back(compagnon);
      } else {
        impossible(compagnon, erreur);
      }
    }
  }
  if (!ecriture.manquants.empty()) {
    if (const int erreur = Inscriptible(Dossier(*reel), W_OK | X_OK); erreur != 0) {
      if (Refus(erreur)) {
        ecriture.dossier = Dossier(*reel);
      } else {
        impossible(Dossier(*reel), erreur);
      }
    }
  }
  return ecriture;
}

std::string TexteEcritureSqliteRefusee(const std::string& base, const EcritureSqlite& ecriture) {
  std::string raisons;
  auto ajoute = [&](const std::string& raison) {
    raisons += (raisons.empty() ? "" : " ; ") + raison;
  };
  if (!ecriture.fichier.empty()) ajoute("le fichier " + ecriture.fichier + " lui-même");
  if (!ecriture.dossier.empty()) {
    ajoute("son dossier " + ecriture.dossier + ", où se créeraient " + Liste(ecriture.manquants));
  }
  if (!ecriture.compagnons.empty()) {
    ajoute("les fichiers déjà à côté d'elle " + Liste(ecriture.compagnons));
  }
  std::vector<std::string> parties;
  if (!raisons.empty()) {
    parties.push_back(std::string(kMarqueEcritureSqliteRefusee) + " (" + raisons + ")");
  }
  if (ecriture.liens > 1) parties.push_back(TexteLiensPhysiques(ecriture.liens));
  if (!ecriture.impossibles.empty()) {
    parties.push_back(std::string(kMarqueEcritureSqliteNonVerifiee) + " (" +
                      Liste(ecriture.impossibles) + ")");
  }
  std::string texte = "La base SQLite " + base;
  for (size_t i = 0; i < parties.size(); ++i) texte += (i == 0 ? " " : ", et ") + parties[i];
  return texte + " : rien n'est enregistré, et rien n'est créé à côté d'elle";
}

std::string TexteLiensPhysiques(unsigned long liens) {
  return "a " + std::to_string(liens) + " " + kMarqueSqliteLiensPhysiques +
         " (SQLite tient son journal et son index, -wal et -shm, à côté du nom qu'il reçoit : des "
         "moteurs passant par deux noms ne liraient pas ce que l'autre a écrit ; gardez au "
         "fichier un seul nom, les autres liens physiques retirés, un lien symbolique convient)";
}

CompagnonsSqlite::CompagnonsSqlite(const std::string& nom) {
  const std::optional<std::string> chemin = CheminFichierSqlite(nom);
  if (!chemin || !Existe(*chemin)) return;
  const std::string reel = CheminReel(*chemin).value_or(*chemin);
  if (Inscriptible(reel) == 0) return;
  for (const std::string& compagnon : {reel + "-wal", reel + "-shm"}) {
    if (!Existe(compagnon)) absents_.push_back(compagnon);
  }
}

CompagnonsSqlite::~CompagnonsSqlite() {
  for (const std::string& compagnon : absents_) {
    // A plain file, not a link: the file changed is the one looked at, through a description of
    // it that is checked to be that file. Borrowed, not opened and closed: SQLite holds locks on
    // the -shm file, which closing a descriptor of it would drop.
    struct stat st {};
    if (lstat(compagnon.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    DescriptionFichier fichier;
    if (fichier.Emprunte({st.st_dev, st.st_ino}, compagnon) != 0) continue;
    const bool a_rendre =
        fstat(fichier.fd(), &st) == 0 && st.st_uid == geteuid() && (st.st_mode & S_IWUSR) == 0;
    // A refusal leaves the file as SQLite made it; the next writer is then told of it by name.
    const bool rendu = a_rendre && fchmod(fichier.fd(), (st.st_mode & 07777) | S_IWUSR) == 0;
    if (!rendu) continue;
    EcritLog(1, "Fichier " + compagnon +
                    " créé en lecture seule par la connexion (la base ne peut pas être écrite "
                    "par cet utilisateur) : rendu inscriptible pour son propriétaire");
  }
}

}  // namespace remuvax
