// The SQLite file of a connection: proven at the opening to be the file at the name, looked at
// before each write, and closed without writing once it has left its name.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "runtime/db/base_donnees.h"
#include "runtime/db/fichier_sqlite.h"
#include "runtime/db/odbc_test_seam.h"
#include "runtime/db/sql.h"
#include "runtime/log.h"
#include "runtime/vb_error.h"

namespace remuvax {

namespace {

// A look at a SQLite database's name (its stat): 0, or the system's error.
int RegardeNom(const std::string& chemin, struct stat& etat) {
#ifdef REMUVAX_TEST_SEAMS
  if (const int injectee = odbc_test_seam::ErreurRegardNom(); injectee != 0) return injectee;
#endif
  return stat(chemin.c_str(), &etat) == 0 ? 0 : errno;
}

// True when a look's error `erreur` proves that nothing is at the name. Any other (EIO, EACCES,
// EINTR...) proves nothing: the file may well be there.
bool RienAuNom(int erreur) { return erreur == ENOENT || erreur == ENOTDIR; }

// The pauses between two openings of a SQLite file not proven to be the one at its name.
constexpr auto kPremierePauseOuverture = std::chrono::milliseconds(10);
constexpr auto kDernierePauseOuverture = std::chrono::milliseconds(250);

}  // namespace

void BaseDonnees::OuvreSqlite(const std::string& cs, bool& non_prouve) {
  const std::optional<std::string> nom = CheminFichierSqlite(mNomBase);
  // A database in memory has no file: nothing to prove.
  if (!nom) {
    cnx_->Open(cs, mTimeoutConnexion);
    return;
  }
  // A name that changes while the driver opens it (a restore under way) is tried again a few
  // times, within the connection's time-out.
  auto fin = std::chrono::steady_clock::now() + std::chrono::seconds(mTimeoutConnexion);
  if (mEcheance) fin = std::min(fin, *mEcheance);
  auto pause = kPremierePauseOuverture;
  for (int essai = 1;; ++essai) {
    IdentiteFichier id;
    std::string raison = PrendFichierAuNom(*nom, id);
    if (raison.empty()) {
      try {
        cnx_->Open(cs, mTimeoutConnexion);
        odbc_test_seam::OuvertureSqlite();
        raison = ProuveFichierOuvert(*nom, id);
      } catch (const VbError&) {
        // The driver's refusal stands, unless the name is proven to lead no longer to the file it
        // was to open (nothing there, as SQLite cannot open a name left empty, or another file):
        // then it is one more try. A look that fails otherwise proves no move.
        struct stat etat {};
        const int erreur = RegardeNom(*nom, etat);
        if (erreur == 0 ? IdentiteFichier{etat.st_dev, etat.st_ino} == id : !RienAuNom(erreur)) {
          OublieFichierOuvert();
          throw;
        }
        raison = "le fichier " + *nom + " a quitté son nom pendant l'ouverture (" +
                 (erreur == 0 ? std::string("un autre fichier l'a remplacé")
                              : std::string(std::strerror(erreur))) +
                 ")";
      }
      if (raison.empty()) return;
      // SQLite may have opened another file than the one described: nothing is written into
      // either as it closes.
      FermeSousVerrou();
    }
    OublieFichierOuvert();
    EcritLog(0,
             "Base " + mNomBase + " : ouverture " + std::to_string(essai) + " refusée, " + raison);
    if (std::chrono::steady_clock::now() + pause > fin) {
      non_prouve = true;
      throw VbError(kErrDatabase,
                    "Le fichier de la base SQLite " + mNomBase +
                        " n'a pas pu être prouvé à son nom à l'ouverture de la connexion (" +
                        std::to_string(essai) + " essais) : " + raison +
                        " ; rien n'est lu ni écrit, la base est hors d'atteinte pour l'instant");
    }
    std::this_thread::sleep_for(pause);
    pause = std::min(pause * 2, kDernierePauseOuverture);
  }
}

std::string BaseDonnees::PrendFichierAuNom(const std::string& nom, IdentiteFichier& id) {
  struct stat etat {};
  if (const int erreur = RegardeNom(nom, etat); erreur != 0) {
    return "le fichier " + nom + " ne peut pas être examiné avant l'ouverture (" +
           std::strerror(erreur) + ")";
  }
  id = {etat.st_dev, etat.st_ino};
  // Held while the connection lives: the file's inode cannot be given to another file meanwhile,
  // and the closing of a file that left its name goes through it.
  if (const int erreur = mDescription.Emprunte(id, nom); erreur != 0) {
    return "le fichier " + nom + " ne peut pas être ouvert avant le pilote (" +
           (erreur == ESTALE ? std::string("un autre fichier l'a remplacé")
                             : std::string(std::strerror(erreur))) +
           ")";
  }
  return "";
}

std::string BaseDonnees::ProuveFichierOuvert(const std::string& nom, const IdentiteFichier& id) {
  // SQLite names the file it opened: a relative name made absolute, links followed, a URI's query
  // dropped and its %-escapes decoded.
  std::string chemin;
  try {
    RowSet rs = Command(cnx_.get(), "PRAGMA database_list").Query();
    for (; !rs.AtEnd(); rs.Next()) {
      if (rs.Get(size_t{1}).ToText() == "main" && !rs.Get(size_t{2}).IsNull()) {
        chemin = rs.Get(size_t{2}).ToText();
      }
    }
  } catch (const VbError& e) {
    cnx_->ClearErrors();
    return "SQLite n'a pas dit quel fichier il a ouvert : " + e.description();
  }
  if (chemin.empty()) return "SQLite n'a ouvert aucun fichier pour le nom " + nom;
  std::vector<std::string> noms = {chemin};
  if (nom != chemin) noms.push_back(nom);
  for (const std::string& n : noms) {
    struct stat etat {};
    if (const int erreur = RegardeNom(n, etat); erreur != 0) {
      return "le fichier " + n + " ne peut pas être examiné après l'ouverture (" +
             std::strerror(erreur) + ")";
    }
    if (IdentiteFichier{etat.st_dev, etat.st_ino} != id) {
      return "le fichier à " + n +
             " n'est plus celui qui y était juste avant l'ouverture (un autre fichier l'a "
             "remplacé)";
    }
  }
  mUsage = std::make_shared<UsageFichier>(id);
  mFichierOuvert = id;
  mCheminOuvert = chemin;
  mNomOuvert = mNomBase;
  return "";
}

void BaseDonnees::OublieFichierOuvert() {
  mDescription.Rend();
  mFichierOuvert.reset();
  mCheminOuvert.clear();
  mNomOuvert.clear();
  mFichierQuitte.clear();
  mFichierIncertain.clear();
  mUsage.reset();
}

FichierNom BaseDonnees::FichierAuNom(const char* lieu) {
  // Only a SQLite connection has a file noted. It is judged by the name it was opened with: a host
  // that gives the handle other settings closes it afterwards, by the next opening.
  if (!mFichierOuvert || !cnx_) return FichierNom::kAuNom;
  odbc_test_seam::RegardNom(lieu, false);
  struct Fin {
    const char* lieu;
    ~Fin() { odbc_test_seam::RegardNom(lieu, true); }
  } fin{lieu};
  if (!mFichierQuitte.empty()) return FichierNom::kQuitte;
  mFichierIncertain.clear();
  // The name given (through its links) and the path SQLite named: both must lead to the file.
  std::vector<std::string> noms = {mCheminOuvert};
  if (std::optional<std::string> nom = CheminFichierSqlite(mNomOuvert);
      nom && *nom != mCheminOuvert) {
    noms.push_back(*nom);
  }
  // Only a proof is a move: nothing at a name, or another file there. A look that fails otherwise
  // leaves the question open.
  std::string incertain;
  for (const std::string& nom : noms) {
    struct stat etat {};
    const int erreur = RegardeNom(nom, etat);
    std::string cause;
    if (erreur == 0 && IdentiteFichier{etat.st_dev, etat.st_ino} == *mFichierOuvert) continue;
    if (erreur != 0 && !RienAuNom(erreur)) {
      if (incertain.empty()) {
        incertain = "le fichier " + nom + " ouvert par SQLite n'a pas pu être examiné à son nom (" +
                    std::strerror(erreur) + ")";
      }
      continue;
    }
    cause = erreur != 0 ? std::string(std::strerror(erreur)) : "un autre fichier l'a remplacé";
    mFichierQuitte = "le fichier " + nom + " ouvert par SQLite n'est plus à ce nom (" + cause + ")";
    EcritLog(0, "Base " + mNomOuvert + " (" + lieu + ") : " + mFichierQuitte +
                    " ; plus rien n'est écrit par cette connexion, ni dans ce fichier ni dans "
                    "celui qui est à ce nom");
    return FichierNom::kQuitte;
  }
  if (incertain.empty()) return FichierNom::kAuNom;
  mFichierIncertain = incertain;
  EcritLog(0, "Base " + mNomOuvert + " (" + lieu + ") : " + mFichierIncertain +
                  " ; rien n'est écrit sans cette preuve");
  return FichierNom::kInconnu;
}

bool BaseDonnees::FermetureSansEcriture() {
  if (!cnx_ || !cnx_->is_open()) return false;
  return FichierAuNom("fermeture") != FichierNom::kAuNom;
}

void BaseDonnees::FermeSousVerrou() {
  // SQLite's close copies the journal into the file only once it holds the file's exclusive
  // lock: a read lock on SQLite's shared bytes (just past its pending byte, at 1 GiB), through a
  // description of our own, keeps it from taking it. Readers are not kept out.
  constexpr off_t kOctetsPartages = (off_t{1} << 30) + 2;
  struct flock partage {};
  partage.l_type = F_RDLCK;
  partage.l_whence = SEEK_SET;
  partage.l_start = kOctetsPartages;
  partage.l_len = 510;
  // Without it (no description, or the lock refused) SQLite's close may still copy the journal
  // into the file that left the name: said in the log, since nothing else can stop it now.
  const int fd = mDescription.fd();
  if (fd < 0 || fcntl(fd, F_OFD_SETLK, &partage) != 0) {
    const std::string cause = fd < 0 ? "pas de description du fichier" : std::strerror(errno);
    EcritLog(0, "Base " + mNomBase +
                    " : le verrou qui empêche SQLite de recopier son journal en fermant n'a pas "
                    "pu être pris (" +
                    cause + ") ; la connexion est fermée quand même");
  }
  try {
    if (cnx_ && cnx_->is_open()) cnx_->Close();
  } catch (const VbError&) {
    // Closed already.
  }
}

void BaseDonnees::FermeSansEcrire() {
  FermeSousVerrou();
  cnx_.reset();
  // Given back, the description lets the lock go.
  OublieFichierOuvert();
  mConnected = false;
}

}  // namespace remuvax
