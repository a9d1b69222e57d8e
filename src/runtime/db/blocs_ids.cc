#include "runtime/db/blocs_ids.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>

#include "runtime/db/colonnes.h"
#include "runtime/db/etat_session.h"
#include "runtime/db/odbc.h"
#include "runtime/db/schema.h"
#include "runtime/db/sql.h"
#include "runtime/db/unite_travail.h"
#include "runtime/error_path.h"
#include "runtime/log.h"
#include "runtime/vb_error.h"

namespace remuvax {
namespace {

// An id as the INT columns take it; error 6 beyond them.
Variant Id(int64_t id) {
  if (id < INT32_MIN || id > INT32_MAX) throw VbError(kErrOverflow);
  return Variant(static_cast<int32_t>(id));
}

// The counters' connection, opened on first use with the session's own connection string. It reads
// committed rows only (a row another session is deleting still counts, one it is inserting not
// yet), and a database made before the counters gets their table there.
Connection& Compteurs(BaseDonnees& db) {
  session::Etat& etat = session::De(db);
  if (etat.compteurs && etat.compteurs->is_open()) return *etat.compteurs;
  etat.compteurs.reset();
  etat.creation_refusee.clear();
  etat.session_compteurs = SessionServeur();
  auto cnx = std::make_unique<Connection>();
  // A failed statement of the counters belongs to the payslip that asked for the block, and reads
  // as one of the session's own connection.
  if (db.mCnx() != nullptr) cnx->PartageEchecs(*db.mCnx());
  cnx->set_precision_echec(ColonneAbsenteDeReponse);
  // Opened again after a loss: a server that lets it in and then keeps silent holds it no longer
  // than the budget (the statements of the block it was opened for included).
  cnx->Surveille(etat.echeance_compteurs);
  cnx->Open(db.BuildOpeningString(), db.TimeoutConnexion());
  Command(cnx.get(), "SET SESSION tx_isolation = 'READ-COMMITTED', max_statement_time = " +
                         std::to_string(Attente(kAttenteEcriture)))
      .Execute();
  // A session of the engine's like any other: its own lock proves its number after a lost
  // connection.
  PrendVerrouSession(*cnx, "", etat.session_compteurs);
  try {
    // Refused to a user who may not create tables: an answer, not a failure.
    EchecsAttendus attendus(*cnx);
    Command(cnx.get(), CreateTableIfMissingSql(BlocsIds::kTableCompteurs, SqlDialect::kMariaDb))
        .Execute();
  } catch (const VbError& e) {
    // A user who may not create tables: the table must come from the schema script, and a
    // counter's statement that finds it missing says so.
    etat.creation_refusee = e.description();
    EcritLog(1, std::string("BlocsIds ") + BlocsIds::kTableCompteurs + " : " + e.description());
  }
  etat.compteurs = std::move(cnx);
  return *etat.compteurs;
}

// The largest id of `table` in the numbering, from `de` on (up to `a` when `a` > 0), as committed;
// 0 when there is none. Raises on failure.
int64_t PlusGrandId(BaseDonnees& db, Connection& cnx, const std::string& table, int32_t periode,
                    int64_t de, int64_t a) {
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
                             " SET PROCHAIN = LAST_INSERT_ID(PROCHAIN + " +
                             std::to_string(BlocsIds::kTaille) + ") WHERE NUMEROTATION = ?";
  if (EcritCompteur(db, cnx, avance, {Variant(numerotation)}) < 1) {
    const int64_t plus_grand = PlusGrandId(db, cnx, table, periode, 1, 0);
    // Two sessions creating the same counter: the second changes nothing, its advance below
    // going on from the first's.
    EcritCompteur(db, cnx,
                  std::string("INSERT IGNORE INTO ") + BlocsIds::kTableCompteurs +
                      " (NUMEROTATION, PROCHAIN) VALUES (?, ?)",
                  {Variant(numerotation), Id(plus_grand + 1)});
    if (EcritCompteur(db, cnx, avance, {Variant(numerotation)}) < 1) {
      throw VbError(0, std::string(BlocsIds::kTableCompteurs) + " : compteur " + numerotation +
                           " introuvable");
    }
  }
  Command& cmd = cnx.Prepared("SELECT LAST_INSERT_ID()");
  db.TraceRequete(cmd, "BlocsIds :");
  RowSet rs = cmd.Query();
  if (rs.AtEnd() || rs.At(0, 0).IsNull()) throw VbError(0, "LAST_INSERT_ID : NULL");
  return rs.At(0, 0).ToLong() - BlocsIds::kTaille;
}

// A new block of the numbering taken for `n` ids into `bloc`: false when none was free (the ids of
// a block all stored by something else than an engine). Raises on failure.
bool PrendBloc(BaseDonnees& db, const std::string& numerotation, const std::string& table,
               int32_t periode, int64_t n, session::Bloc& bloc) {
  // A row stored in the block by something else than an engine (a table filled by another
  // program) is passed over.
  for (int essai = 0; essai < 100; ++essai) {
    const int64_t de = NouveauBloc(db, numerotation, table, periode);
    const int64_t a = de + BlocsIds::kTaille - 1;
    const int64_t debut = std::max(PlusGrandId(db, Compteurs(db), table, periode, de, a) + 1, de);
    if (debut + n - 1 > a) continue;
    bloc = session::Bloc{debut, debut, a};
    return true;
  }
  return false;
}

// What a failed request for a block tells the payslip: the missing counter table and how to make
// it (`table_absente`: asking again would not help), or the counters' connection and what went
// wrong there.
std::string CauseEchec(const session::Etat& etat, const VbError& e, bool& table_absente) {
  table_absente = false;
  if (etat.compteurs) {
    for (const OdbcError& r : etat.compteurs->errors()) table_absente |= r.native == 1146;
  }
  table_absente = table_absente && !etat.creation_refusee.empty();
  if (table_absente) {
    return std::string(BlocsIds::kTableCompteurs) +
           " : la table des compteurs d'identifiants manque et n'a pu être créée (" +
           etat.creation_refusee +
           ") ; créez-la avec le script du schéma (remuvax schema --dialect mariadb)";
  }
  return "Connexion des compteurs d'identifiants : " + e.description();
}

}  // namespace

bool BlocsIds::Geres(const BaseDonnees& db) {
  return session::VerrousServeur(db) && db.mCnx() != nullptr;
}

bool BlocsIds::Reserve(BaseDonnees& db, const std::string& table, int32_t periode, int64_t n,
                       int64_t& premier, std::string* cause) {
  const std::string numerotation = table + "." + std::to_string(periode < 0 ? -1 : periode);
  auto echec = [&](const std::string& texte) {
    EcritLog(0, "BlocsIds " + numerotation + " : " + texte);
    if (cause != nullptr) *cause = texte;
    return false;
  };
  if (db.mCnx() == nullptr) return echec(VbError::DescriptionOf(kErrObjectNotSet));
  if (n < 1 || n > kTaille) return echec(VbError::DescriptionOf(kErrInvalidArgument));
  session::Etat& etat = session::De(db);
  session::Bloc& bloc = etat.blocs[numerotation];
  if (bloc.debut < 0 || bloc.suivant + n - 1 > bloc.fin) {
    // Used up (its rest is lost) or none yet: a new block. The counters' connection may have been
    // lost since the last one (killed, or closed by the server while idle), or while it was being
    // opened (its first statement): a block is committed before any id of it is used, so it is
    // asked for once more on a new connection.
    std::string texte;
    bool aucun_libre = false;
    bool perdue = false;  // the last try lost the counters' connection
    etat.compteurs_perdus = false;
    const uint64_t echecs_avant = db.mCnx()->NombreEchecs();
    int essais = 0;
    // The watch of a connection opened again is lifted once the block is taken or refused.
    struct FinEcheance {
      session::Etat& etat;
      ~FinEcheance() {
        etat.echeance_compteurs.reset();
        if (etat.compteurs) etat.compteurs->Surveille(std::nullopt);
      }
    } fin_echeance{etat};
    UniteTravail unite;
    unite.ecrit = [&](int /*essai*/, bool /*reessai*/) {
      ++essais;
      perdue = false;
      try {
        if (PrendBloc(db, numerotation, table, periode, n, bloc)) {
          return UniteTravail::Essai::kValidee;
        }
        aucun_libre = true;
        return UniteTravail::Essai::kRefusee;
      } catch (const VbError& e) {
        bool table_absente = false;
        texte = CauseEchec(etat, e, table_absente);
        // Asking again would not make the table.
        if (table_absente) return UniteTravail::Essai::kRefusee;
        // The first request's failure is an answer when the block is asked for again on a new
        // connection: only that request's failure counts.
        if (essais == 1 && echecs_avant == 0) db.mCnx()->OublieEchecs();
        EcritLog(1, "BlocsIds " + numerotation + " : " + texte);
        perdue = !etat.compteurs || etat.compteurs->session_lost();
        return UniteTravail::Essai::kPerdue;
      }
    };
    // Opened again by the next request, as one try of a reconnection: within the connection
    // time-out, the block's statements included. A connection that cannot be had so is the
    // session's loss (ConnexionPerdue), and the session's reconnection, with its one budget,
    // opens it again among its steps.
    unite.reconnecte = [&] {
      etat.compteurs.reset();
      etat.echeance_compteurs =
          std::chrono::steady_clock::now() + std::chrono::seconds(db.TimeoutConnexion());
      return true;
    };
    const UniteTravail::Resultat r = unite.Execute();
    if (aucun_libre) return echec("aucun bloc libre");
    if (r.issue != UniteTravail::Issue::kValidee) {
      // A connection that failed twice is not kept for the next request.
      if (r.dernier == UniteTravail::Essai::kPerdue) etat.compteurs.reset();
      etat.compteurs_perdus = r.dernier == UniteTravail::Essai::kPerdue && perdue;
      return echec(texte);
    }
  }
  premier = bloc.suivant;
  bloc.suivant += n;
  return true;
}

bool BlocsIds::EnUsage(BaseDonnees& db) {
  if (!Geres(db) || !db.EtatSession()) return false;
  const session::Etat& etat = session::De(db);
  return etat.compteurs != nullptr || etat.compteurs_perdus || !etat.blocs.empty();
}

bool BlocsIds::Ouvre(BaseDonnees& db, std::chrono::steady_clock::time_point limite,
                     std::string& cause) {
  if (!Geres(db)) return true;
  session::Etat& etat = session::De(db);
  etat.compteurs.reset();
  etat.echeance_compteurs = limite;
  const bool ouverte = TrapVbError(
      "BlocsIds connexion des compteurs", [&] { (void)Compteurs(db); },
      [&](const VbError& e) {
        cause = "Connexion des compteurs d'identifiants : " + e.description();
      });
  etat.echeance_compteurs.reset();
  if (etat.compteurs) etat.compteurs->Surveille(std::nullopt);
  if (!ouverte) etat.compteurs.reset();
  return ouverte;
}

bool BlocsIds::ConnexionPerdue(BaseDonnees& db) {
  return db.EtatSession() && session::De(db).compteurs_perdus;
}

void BlocsIds::OublieConnexionPerdue(BaseDonnees& db) {
  if (db.EtatSession()) session::De(db).compteurs_perdus = false;
}

void BlocsIds::Debut(BaseDonnees& db) {
  if (!Geres(db)) return;
  session::Etat& etat = session::De(db);
  etat.depart = etat.blocs;
  etat.en_cours = true;
}

void BlocsIds::Annule(BaseDonnees& db) {
  if (!Geres(db)) return;
  session::Etat& etat = session::De(db);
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
  session::Etat& etat = session::De(db);
  etat.depart.clear();
  etat.en_cours = false;
}

void BlocsIds::Rend(BaseDonnees& db) {
  if (!Geres(db) || !db.EtatSession()) return;
  session::Etat& etat = session::De(db);
  if (!etat.compteurs || !etat.compteurs->is_open()) return;
  const std::string sql = std::string("UPDATE ") + kTableCompteurs +
                          " SET PROCHAIN = ? WHERE NUMEROTATION = ? AND PROCHAIN = ?";
  for (const auto& [numerotation, bloc] : etat.blocs) {
    if (bloc.debut < 0 || bloc.suivant > bloc.fin) continue;
    // The bindings are captured by name: clang 14 cannot capture a structured binding.
    TrapVbError("BlocsIds " + numerotation, [&, &numerotation = numerotation, &bloc = bloc] {
      EcritCompteur(db, *etat.compteurs, sql,
                    {Id(bloc.suivant), Variant(numerotation), Id(bloc.fin + 1)});
    });
  }
  etat.blocs.clear();
}

}  // namespace remuvax
