#include "runtime/db/verrou.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <map>
#include <memory>
#include <utility>

#include "runtime/db/odbc.h"
#include "runtime/db/schema.h"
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
  int64_t debut = -1;   // the block's first id this session gives; -1: none held
  int64_t suivant = 0;  // the next id to give
  int64_t fin = 0;      // the block's last id
};

struct EtatVerrous {
  std::map<std::string, Bloc> blocs;   // by numbering
  std::map<std::string, Bloc> depart;  // by numbering: the blocks as they were at Debut
  bool en_cours = false;               // between Debut and the end of the transaction
  int32_t situation = -1;              // the situation whose lock the session holds
  // The counters' own connection: each advance is a short transaction of its own, never part of
  // (nor ending) the payslip's, and never waiting for another session's payslip.
  std::unique_ptr<Connection> compteurs;
};

EtatVerrous& Etat(BaseDonnees& db) {
  std::shared_ptr<void>& etat = db.EtatSession();
  if (!etat) etat = std::make_shared<EtatVerrous>();
  return *std::static_pointer_cast<EtatVerrous>(etat);
}

// An id as the INT columns take it; error 6 beyond them.
Variant Id(int64_t id) {
  if (id < INT32_MIN || id > INT32_MAX) throw VbError(kErrOverflow);
  return Variant(static_cast<int32_t>(id));
}

// The counters' connection, opened on first use with the session's own connection string. It reads
// committed rows only (a row another session is deleting still counts, one it is inserting not
// yet), and a database made before the counters gets their table there.
Connection& Compteurs(BaseDonnees& db) {
  EtatVerrous& etat = Etat(db);
  if (etat.compteurs && etat.compteurs->is_open()) return *etat.compteurs;
  auto cnx = std::make_unique<Connection>();
  cnx->Open(db.BuildOpeningString(), db.TimeoutConnexion());
  Command(cnx.get(), "SET SESSION tx_isolation = 'READ-COMMITTED', max_statement_time = 30").Execute();
  try {
    Command(cnx.get(), CreateTableIfMissingSql(BlocsIds::kTableCompteurs, SqlDialect::kMariaDb)).Execute();
  } catch (const VbError& e) {
    // A user who may not create tables: the table must come from the schema script, and the
    // counter's first statement names it when it is missing.
    EcritLog(1, std::string("BlocsIds ") + BlocsIds::kTableCompteurs + " : " + e.description());
  }
  etat.compteurs = std::move(cnx);
  return *etat.compteurs;
}

// The largest id of `table` in the numbering, from `de` on (up to `a` when `a` > 0), as committed;
// 0 when there is none. Raises on failure.
int64_t PlusGrandId(BaseDonnees& db, Connection& cnx, const std::string& table, int32_t periode, int64_t de,
                    int64_t a) {
  std::string sql = "SELECT ID FROM " + table + " WHERE ";
  if (periode >= 0) sql += "IDPERIODE = ? AND ";
  sql += a > 0 ? "ID BETWEEN ? AND ?" : "ID >= ?";
  sql += " ORDER BY ID DESC LIMIT 1";
  bool fresh = false;
  Command& cmd = cnx.Prepared(sql, &fresh);
  if (fresh) {
    if (periode >= 0) cmd.AddInteger("IDPERIODE", 0);
    cmd.AddInteger("DE", 0);
    if (a > 0) cmd.AddInteger("A", 0);
  }
  size_t i = 0;
  if (periode >= 0) cmd.param(i++).value = periode;
  cmd.param(i++).value = Id(de);
  if (a > 0) cmd.param(i++).value = Id(a);
  db.TraceRequete(cmd, "BlocsIds :");
  RowSet rs = cmd.Query();
  if (rs.AtEnd() || rs.At(0, 0).IsNull()) return 0;
  return rs.At(0, 0).ToLong();
}

// Runs a write of the counter table with its parameters; the rows it changed.
int64_t EcritCompteur(BaseDonnees& db, Connection& cnx, const std::string& sql,
                      std::initializer_list<Variant> valeurs) {
  bool fresh = false;
  Command& cmd = cnx.Prepared(sql, &fresh);
  if (fresh) {
    size_t k = 0;
    for (const Variant& v : valeurs) {
      if (v.IsString()) {
        cmd.AddText("P" + std::to_string(k++), "");
      } else {
        cmd.AddInteger("P" + std::to_string(k++), 0);
      }
    }
  }
  size_t k = 0;
  for (const Variant& v : valeurs) cmd.param(k++).value = v;
  db.TraceRequete(cmd, "BlocsIds :");
  return cmd.Execute();
}

// The first id of a new block of the numbering, handed out by its counter (created, after the
// largest id committed, when the numbering has none yet), in a transaction of its own. Raises on
// failure.
int64_t NouveauBloc(BaseDonnees& db, const std::string& numerotation, const std::string& table,
                    int32_t periode) {
  Connection& cnx = Compteurs(db);
  const std::string avance = std::string("UPDATE ") + BlocsIds::kTableCompteurs +
                             " SET PROCHAIN = LAST_INSERT_ID(PROCHAIN + " + std::to_string(BlocsIds::kTaille) +
                             ") WHERE NUMEROTATION = ?";
  if (EcritCompteur(db, cnx, avance, {Variant(numerotation)}) < 1) {
    const int64_t plus_grand = PlusGrandId(db, cnx, table, periode, 1, 0);
    // Two sessions creating the same counter: the second changes nothing, its advance below
    // going on from the first's.
    EcritCompteur(db, cnx,
                  std::string("INSERT IGNORE INTO ") + BlocsIds::kTableCompteurs +
                      " (NUMEROTATION, PROCHAIN) VALUES (?, ?)",
                  {Variant(numerotation), Id(plus_grand + 1)});
    if (EcritCompteur(db, cnx, avance, {Variant(numerotation)}) < 1) {
      throw VbError(0, std::string(BlocsIds::kTableCompteurs) + " : compteur " + numerotation + " introuvable");
    }
  }
  Command& cmd = cnx.Prepared("SELECT LAST_INSERT_ID()");
  db.TraceRequete(cmd, "BlocsIds :");
  RowSet rs = cmd.Query();
  if (rs.AtEnd() || rs.At(0, 0).IsNull()) throw VbError(0, "LAST_INSERT_ID : NULL");
  return rs.At(0, 0).ToLong() - BlocsIds::kTaille;
}

}  // namespace

bool BlocsIds::Geres(const BaseDonnees& db) { return VerrousServeur(db) && db.mCnx() != nullptr; }

bool BlocsIds::Reserve(BaseDonnees& db, const std::string& table, int32_t periode, int64_t n,
                       int64_t& premier) {
  const std::string numerotation = table + "." + std::to_string(periode < 0 ? -1 : periode);
  return TrapVbErrorOr("BlocsIds " + numerotation, false, [&] {
    if (db.mCnx() == nullptr) throw VbError(kErrObjectNotSet);
    if (n < 1 || n > kTaille) throw VbError(kErrInvalidArgument);
    Bloc& bloc = Etat(db).blocs[numerotation];
    if (bloc.debut >= 0 && bloc.suivant + n - 1 <= bloc.fin) {
      premier = bloc.suivant;
      bloc.suivant += n;
      return true;
    }
    // Used up (its rest is lost) or none yet: a new block. A row stored in it by something else
    // than an engine (a table filled by another program) is passed over.
    for (int essai = 0; essai < 100; ++essai) {
      const int64_t de = NouveauBloc(db, numerotation, table, periode);
      const int64_t a = de + kTaille - 1;
      const int64_t debut = std::max(PlusGrandId(db, Compteurs(db), table, periode, de, a) + 1, de);
      if (debut + n - 1 > a) continue;
      bloc = Bloc{debut, debut + n, a};
      premier = debut;
      return true;
    }
    EcritLog(0, "BlocsIds " + numerotation + " : aucun bloc libre");
    return false;
  });
}

void BlocsIds::Debut(BaseDonnees& db) {
  if (!Geres(db)) return;
  EtatVerrous& etat = Etat(db);
  etat.depart = etat.blocs;
  etat.en_cours = true;
}

void BlocsIds::Annule(BaseDonnees& db) {
  if (!Geres(db)) return;
  EtatVerrous& etat = Etat(db);
  if (!etat.en_cours) return;
  // The ids taken since Debut are free again: from the block held then, or from the start of a
  // block taken since (still this session's: its counter moved in a transaction of its own).
  for (auto& [numerotation, bloc] : etat.blocs) {
    auto it = etat.depart.find(numerotation);
    if (it != etat.depart.end() && it->second.debut == bloc.debut) {
      bloc.suivant = it->second.suivant;
    } else if (bloc.debut >= 0) {
      bloc.suivant = bloc.debut;
    }
  }
  etat.depart.clear();
  etat.en_cours = false;
}

void BlocsIds::Valide(BaseDonnees& db) {
  if (!Geres(db)) return;
  EtatVerrous& etat = Etat(db);
  etat.depart.clear();
  etat.en_cours = false;
}

void BlocsIds::Rend(BaseDonnees& db) {
  if (!Geres(db) || !db.EtatSession()) return;
  EtatVerrous& etat = Etat(db);
  if (!etat.compteurs || !etat.compteurs->is_open()) return;
  const std::string sql = std::string("UPDATE ") + kTableCompteurs +
                          " SET PROCHAIN = ? WHERE NUMEROTATION = ? AND PROCHAIN = ?";
  for (const auto& [numerotation, bloc] : etat.blocs) {
    if (bloc.debut < 0 || bloc.suivant > bloc.fin) continue;
    // The bindings are captured by name: clang 14 cannot capture a structured binding.
    TrapVbError("BlocsIds " + numerotation, [&, &numerotation = numerotation, &bloc = bloc] {
      EcritCompteur(db, *etat.compteurs, sql, {Id(bloc.suivant), Variant(numerotation), Id(bloc.fin + 1)});
    });
  }
  etat.blocs.clear();
}

bool VerrouSituation::Prend(BaseDonnees& db, int32_t situ, int attente) {
  if (!VerrousServeur(db) || db.mCnx() == nullptr) return true;
  EtatVerrous& etat = Etat(db);
  if (etat.situation == situ) return true;
  const std::string nom = NomVerrou(db, "situ." + std::to_string(situ));
  const bool autre = etat.situation >= 0;
  return TrapVbErrorOr([&] { return "Verrou " + nom; }, false, [&] {
    // One request for both: a batch goes from one situation to the next without a request of its
    // own for the release. The release comes first, so that a session never waits for a lock
    // while it holds another (two engines walking situations in other orders never deadlock).
    const std::string prendre = "GET_LOCK(?, " + std::to_string(attente) + ")";
    const std::string sql = autre ? "SELECT RELEASE_LOCK(?), " + prendre : "SELECT " + prendre;
    bool fresh = false;
    Command& cmd = db.mCnx()->Prepared(sql, &fresh);
    if (fresh) {
      if (autre) cmd.AddText("AUTRE", "");
      cmd.AddText("NOM", "");
    }
    size_t i = 0;
    if (autre) cmd.param(i++).value = NomVerrou(db, "situ." + std::to_string(etat.situation));
    cmd.param(i).value = nom;
    cmd.set_timeout(attente + 5);
    db.TraceRequete(cmd, "Verrou :");
    etat.situation = -1;
    RowSet rs = cmd.Query();
    if (rs.AtEnd() || rs.At(0, i).IsNull()) throw VbError(0, "GET_LOCK " + nom + " : NULL");
    if (rs.At(0, i).ToLong() != 1) {
      EcritLog(0, "Verrou " + nom + " : non obtenu après " + std::to_string(attente) + " s");
      return false;
    }
    etat.situation = situ;
    return true;
  });
}

void VerrouSituation::Libere(BaseDonnees& db) {
  if (!VerrousServeur(db) || db.mCnx() == nullptr || !db.EtatSession()) return;
  EtatVerrous& etat = Etat(db);
  if (etat.situation < 0) return;
  const std::string nom = NomVerrou(db, "situ." + std::to_string(etat.situation));
  etat.situation = -1;
  // The name bound: one prepared statement for every situation.
  TrapVbError("Verrou " + nom, [&] {
    bool fresh = false;
    Command& cmd = db.mCnx()->Prepared("SELECT RELEASE_LOCK(?)", &fresh);
    if (fresh) cmd.AddText("NOM", "");
    cmd.param(0).value = nom;
    db.TraceRequete(cmd, "Verrou :");
    cmd.Query();
  });
}

int32_t VerrouSituation::Tenue(BaseDonnees& db) {
  if (!db.EtatSession()) return -1;
  return Etat(db).situation;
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
