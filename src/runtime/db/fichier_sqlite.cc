#include "runtime/db/fichier_sqlite.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>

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

// Whether this process (its effective user, as the files are opened) may write the path: root may
// write whatever its modes say.
bool Inscriptible(const std::string& chemin, int mode = W_OK) {
  return faccessat(AT_FDCWD, chemin.c_str(), mode, AT_EACCESS) == 0;
}

std::string Liste(const std::vector<std::string>& noms) {
  std::string texte;
  for (const std::string& nom : noms) texte += (texte.empty() ? "" : ", ") + nom;
  return texte;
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

EcritureSqlite EcritureFichierSqlite(const std::string& fichier) {
  EcritureSqlite ecriture;
  // A file that is not there is the connection's to report, which never makes one.
  if (!NomFichierSqlite(fichier) || !Existe(fichier)) return ecriture;
  const std::string reel = CheminReel(fichier).value_or(fichier);
  if (!Inscriptible(reel)) ecriture.fichier = fichier;
  // The -journal is made only by a rollback journal, which the engine's database does not use: a
  // missing one is not asked for, one left there must be written.
  for (const std::string& compagnon :
       {reel + "-wal", reel + "-shm", reel + std::string(kSuffixeVerrous), reel + "-journal"}) {
    if (Existe(compagnon)) {
      if (!Inscriptible(compagnon)) ecriture.compagnons.push_back(compagnon);
    } else if (compagnon != reel + "-journal") {
      ecriture.manquants.push_back(compagnon);
    }
  }
  if (!ecriture.manquants.empty() && !Inscriptible(Dossier(reel), W_OK | X_OK)) {
    ecriture.dossier = Dossier(reel);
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
  return "La base SQLite " + base + " " + kMarqueEcritureSqliteRefusee + " (" + raisons +
         ") : rien n'est enregistré, et rien n'est créé à côté d'elle";
}

CompagnonsSqlite::CompagnonsSqlite(const std::string& nom) {
  if (!NomFichierSqlite(nom) || !Existe(nom)) return;
  const std::string reel = CheminReel(nom).value_or(nom);
  if (Inscriptible(reel)) return;
  for (const std::string& compagnon : {reel + "-wal", reel + "-shm"}) {
    if (!Existe(compagnon)) absents_.push_back(compagnon);
  }
}

CompagnonsSqlite::~CompagnonsSqlite() {
  for (const std::string& compagnon : absents_) {
    // Through an open file, never following a link: the file changed is the one looked at, even
    // if its name is replaced meanwhile.
    const int fd = open(compagnon.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat st {};
    const bool a_rendre = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == geteuid() &&
                          (st.st_mode & S_IWUSR) == 0;
    // A refusal leaves the file as SQLite made it; the next writer is then told of it by name.
    const bool rendu = a_rendre && fchmod(fd, (st.st_mode & 07777) | S_IWUSR) == 0;
    close(fd);
    if (!rendu) continue;
    EcritLog(1, "Fichier " + compagnon +
                    " créé en lecture seule par la connexion (la base ne peut pas être écrite "
                    "par cet utilisateur) : rendu inscriptible pour son propriétaire");
  }
}

}  // namespace remuvax
