#include "runtime/db/verrou.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <utility>

#include "runtime/db/odbc.h"
#include "runtime/db/sql.h"
#include "runtime/error_path.h"
#include "runtime/log.h"
#include "runtime/vb_error.h"

namespace remuvax {
namespace {

constexpr size_t kLongueurNomServeur = 64;

bool VerrousServeur(const BaseDonnees& db) {
  return db.dbpbrand() == kBrandMySql;
}

// A digest that every build computes alike (64-bit FNV-1a), in hexadecimal.
std::string Empreinte(const std::string& text) {
  uint64_t h = 14695981039346656037ull;
  for (char c : text) {
    h ^= static_cast<unsigned char>(c);
    h *= 1099511628211ull;
  }
  char buf[17];
  std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(h));
  return buf;
}

// GET_LOCK's answer: 1 taken, 0 the wait ran out; a failure raises.
int64_t DemandeVerrou(BaseDonnees& db, const std::string& nom, int attente) {
  if (db.mCnx() == nullptr) throw VbError(kErrObjectNotSet);
  // Taken for every payslip: prepared once per session.
  Command& cmd =
      db.mCnx()->Prepared("SELECT GET_LOCK(" + SqlChaine(nom) + ", " + std::to_string(attente) + ")");
  // The server's own wait decides, not the statement time-out (30 s, the default, for the
  // writers' wait of 25 s).
  cmd.set_timeout(attente + 5);
  db.TraceRequete(cmd, "Verrou :");
  RowSet rs = cmd.Query();
  if (rs.AtEnd() || rs.At(0, 0).IsNull()) throw VbError(0, "GET_LOCK " + nom + " : NULL");
  return rs.At(0, 0).ToLong();
}

// A failure is only logged: the server drops the lock with the session anyway.
void LibereVerrou(BaseDonnees& db, const std::string& nom) {
  if (db.mCnx() == nullptr) return;
  TrapVbError("Verrou " + nom, [&] {
    Command& cmd = db.mCnx()->Prepared("SELECT RELEASE_LOCK(" + SqlChaine(nom) + ")");
    db.TraceRequete(cmd, "Verrou :");
    cmd.Query();
  });
}

}  // namespace

std::string NomVerrou(const BaseDonnees& db, const std::string& nom) {
  const std::string tete = "remuvax.";
  std::string base = db.NomBase();
  if (tete.size() + base.size() + 1 + nom.size() > kLongueurNomServeur) base = Empreinte(base);
  return tete + base + "." + nom;
}

VerrouEcriture::VerrouEcriture(BaseDonnees& db, std::string nom, std::string table)
    : db_(db), nom_(std::move(nom)), table_(std::move(table)) {}

VerrouEcriture::~VerrouEcriture() {
  if (tenu_) LibereVerrou(db_, NomVerrou(db_, nom_));
}

bool VerrouEcriture::Prend(int attente) {
  if (db_.mCnx() == nullptr) return true;
  return TrapVbErrorOr([&] { return "Verrou " + NomVerrou(db_, nom_); }, false,
                       [&] {
                         if (db_.dbpbrand() == kBrandSqlite) {
                           // A write statement as the transaction's first makes it the database's
                           // writer at once, waiting for the others under the driver's busy
                           // time-out; a transaction that read first could only be refused when it
                           // comes to write.
                           // Taken for every payslip: prepared once per session.
                           Command& cmd = db_.mCnx()->PreparedWrite("DELETE FROM " + table_ + " WHERE 1 = 0");
                           db_.TraceRequete(cmd, "Verrou :");
                           cmd.Execute();
                           return true;
                         }
                         if (!VerrousServeur(db_) || tenu_) return true;
                         if (DemandeVerrou(db_, NomVerrou(db_, nom_), attente) == 1) {
                           tenu_ = true;
                           return true;
                         }
                         EcritLog(0, "Verrou " + NomVerrou(db_, nom_) + " : non obtenu après " +
                                         std::to_string(attente) + " s");
                         return false;
                       });
}

namespace {

struct Bloc {
  int64_t numero = -1;  // -1: none held
  int64_t suivant = 0;  // the next id to give
  int64_t fin = 0;      // the block's last id
};

struct EtatBlocs {
  std::map<std::string, Bloc> blocs;                            // by numbering
  std::map<std::string, std::pair<int64_t, int64_t>> depart;  // numbering: block, next id at Debut
};

EtatBlocs& Blocs(BaseDonnees& db) {
  std::shared_ptr<void>& etat = db.EtatSession();
  if (!etat) etat = std::make_shared<EtatBlocs>();
  return *std::static_pointer_cast<EtatBlocs>(etat);
}

// The largest id of `table` in the numbering, within [de, a] when `de` > 0; 0 when there is none.
// Raises on failure.
int64_t PlusGrandId(BaseDonnees& db, const std::string& table, int32_t periode, int64_t de, int64_t a) {
  std::string sql = "SELECT ID FROM " + table + " WHERE ";
  if (periode >= 0) sql += "IDPERIODE = ? AND ";
  sql += de > 0 ? "ID BETWEEN ? AND ?" : "ID > 0";
  sql += " ORDER BY ID DESC LIMIT 1";
  bool fresh = false;
  Command& cmd = db.mCnx()->Prepared(sql, &fresh);
  if (fresh) {
    if (periode >= 0) cmd.AddInteger("IDPERIODE", 0);
    if (de > 0) {
      cmd.AddInteger("DE", 0);
      cmd.AddInteger("A", 0);
    }
  }
  size_t i = 0;
  if (periode >= 0) cmd.param(i++).value = periode;
  if (de > 0) {
    cmd.param(i++).value = static_cast<int32_t>(de);
    cmd.param(i++).value = static_cast<int32_t>(a);
  }
  cmd.set_timeout(kShortQueryTimeout);
  db.TraceRequete(cmd, "BlocsIds :");
  RowSet rs = cmd.Query();
  if (rs.AtEnd() || rs.At(0, 0).IsNull()) return 0;
  return rs.At(0, 0).ToLong();
}

}  // namespace

bool BlocsIds::Geres(const BaseDonnees& db) { return VerrousServeur(db) && db.mCnx() != nullptr; }

bool BlocsIds::Reserve(BaseDonnees& db, const std::string& table, int32_t periode, int64_t n,
                       int64_t& premier) {
  const std::string numerotation = table + "." + std::to_string(periode < 0 ? -1 : periode);
  return TrapVbErrorOr("BlocsIds " + numerotation, false, [&] {
    if (db.mCnx() == nullptr) throw VbError(kErrObjectNotSet);
    if (n < 1 || n > kTaille) throw VbError(kErrInvalidArgument);
    Bloc& bloc = Blocs(db).blocs[numerotation];
    if (bloc.numero >= 0 && bloc.suivant + n - 1 <= bloc.fin) {
      premier = bloc.suivant;
      bloc.suivant += n;
      return true;
    }
    auto nom = [&](int64_t k) { return NomVerrou(db, "ids." + numerotation + "." + std::to_string(k)); };
    int64_t k = 0;
    if (bloc.numero >= 0) {
      // Used up: the next blocks are above it.
      LibereVerrou(db, nom(bloc.numero));
      k = bloc.numero + 1;
      bloc = Bloc{};
    }
    const int64_t plus_grand = PlusGrandId(db, table, periode, 0, 0);
    if (plus_grand > 0) k = std::max(k, (plus_grand - 1) / kTaille);
    for (int essai = 0; essai < 10000; ++essai, ++k) {
      // Another live session's block is passed over at once.
      if (DemandeVerrou(db, nom(k), 0) != 1) continue;
      const int64_t de = k * kTaille + 1;
      const int64_t a = (k + 1) * kTaille;
      const int64_t debut = std::max(PlusGrandId(db, table, periode, de, a) + 1, de);
      if (debut + n - 1 > a) {
        LibereVerrou(db, nom(k));
        continue;
      }
      bloc = Bloc{k, debut + n, a};
      premier = debut;
      return true;
    }
    EcritLog(0, "BlocsIds " + numerotation + " : aucun bloc libre");
    return false;
  });
}

void BlocsIds::Debut(BaseDonnees& db) {
  if (!Geres(db)) return;
  EtatBlocs& etat = Blocs(db);
  etat.depart.clear();
  for (const auto& [cle, bloc] : etat.blocs) etat.depart[cle] = {bloc.numero, bloc.suivant};
}

void BlocsIds::Annule(BaseDonnees& db) {
  if (!Geres(db)) return;
  EtatBlocs& etat = Blocs(db);
  for (auto& [cle, bloc] : etat.blocs) {
    auto it = etat.depart.find(cle);
    // Ids of a block taken during the payslip stay taken: only the block held before goes back.
    if (it != etat.depart.end() && it->second.first == bloc.numero && bloc.numero >= 0) {
      bloc.suivant = it->second.second;
    }
  }
  etat.depart.clear();
}

VerrouExecution::VerrouExecution(BaseDonnees& db, std::string nom)
    : db_(db), nom_(std::move(nom)) {}

VerrouExecution::~VerrouExecution() {
  if (tenu_) LibereVerrou(db_, NomVerrou(db_, nom_));
  if (fd_ >= 0) close(fd_);
}

VerrouExecution::Resultat VerrouExecution::Prend() {
  if (Tenu()) return Resultat::kTenu;
  if (db_.dbpbrand() == kBrandSqlite) {
    // One byte per lock name in one file beside the database, locked through the open file (not
    // the process), so that two engines of one process exclude each other too; the system drops
    // the lock when the file is closed, however the process ends.
    const std::string chemin = db_.NomBase() + ".verrous";
    const int fd = open(chemin.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
      EcritLog(0, "Verrou " + chemin + " : " + std::strerror(errno));
      return Resultat::kErreur;
    }
    struct flock zone {};
    zone.l_type = F_WRLCK;
    zone.l_whence = SEEK_SET;
    zone.l_start = static_cast<off_t>(std::stoull(Empreinte(nom_), nullptr, 16) >> 1);
    zone.l_len = 1;
    if (fcntl(fd, F_OFD_SETLK, &zone) == 0) {
      fd_ = fd;
      return Resultat::kTenu;
    }
    const int erreur = errno;
    close(fd);
    if (erreur == EAGAIN || erreur == EACCES) return Resultat::kPrisAilleurs;
    EcritLog(0, "Verrou " + chemin + " : " + std::strerror(erreur));
    return Resultat::kErreur;
  }
  if (!VerrousServeur(db_)) return Resultat::kNonGere;
  if (db_.mCnx() == nullptr) return Resultat::kErreur;
  return TrapVbErrorOr([&] { return "Verrou " + NomVerrou(db_, nom_); }, Resultat::kErreur,
                       [&] {
                         if (DemandeVerrou(db_, NomVerrou(db_, nom_), 0) != 1)
                           return Resultat::kPrisAilleurs;
                         tenu_ = true;
                         return Resultat::kTenu;
                       });
}

}  // namespace remuvax
