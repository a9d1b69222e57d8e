// The ODBC layer's connection: its session opened and closed, its transactions, the calls to the
// driver watched against a silent server, and the failures' diagnostics. Its statements (Command)
// are in odbc_instruction.cc.
#include "runtime/db/odbc.h"

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include <sql.h>
#include <sqlext.h>

#include "runtime/db/bibliotheque_sqlite.h"
#include "runtime/db/fermetures.h"
#include "runtime/db/odbc_interne.h"
#include "runtime/db/odbc_test_seam.h"
#include "runtime/db/transaction_sqlite.h"
#include "runtime/text.h"
#include "runtime/vb_error.h"

namespace remuvax {

using namespace odbc_interne;
using odbc_test_seam::Appel;
using odbc_test_seam::Injecte;

namespace {

std::vector<OdbcError> ReadDiagnostics(SQLSMALLINT handle_type, SQLHANDLE handle) {
  std::vector<OdbcError> out;
  if (handle == SQL_NULL_HANDLE) return out;
  for (SQLSMALLINT i = 1;; ++i) {
    SQLCHAR state[6] = {0};
    SQLINTEGER native = 0;
    SQLCHAR message[2048] = {0};
    SQLSMALLINT length = 0;
    SQLRETURN rc =
        SQLGetDiagRec(handle_type, handle, i, state, &native, message, sizeof message, &length);
    if (!SQL_SUCCEEDED(rc)) break;
    OdbcError e;
    e.sqlstate = reinterpret_cast<char*>(state);
    e.native = native;
    e.message = reinterpret_cast<char*>(message);
    out.push_back(std::move(e));
  }
  return out;
}

// The connection's driver calls that the tests' fault injection (odbc_test_seam.h) can make fail,
// each under a name of its own: the layer calls these, never the driver's own for them (the
// statements' are in odbc_instruction.cc). In a build without the test seams each is the driver's
// call alone.
SQLRETURN FinTransaction(Connection& c, SQLSMALLINT fin) {
  SQLHDBC dbc = c.native_handle();
  return Injecte(Appel::kEndTransaction, nullptr)
             ? SQL_ERROR
             : c.Appelle([dbc, fin] { return SQLEndTran(SQL_HANDLE_DBC, dbc, fin); });
}
SQLRETURN AutoCommit(Connection& c, bool actif) {
  SQLHDBC dbc = c.native_handle();
  const SQLULEN valeur = actif ? SQL_AUTOCOMMIT_ON : SQL_AUTOCOMMIT_OFF;
  // Named for the fault injection as the statement a server's driver sends for it.
  static const std::string kActif = "SET autocommit=1";
  static const std::string kInactif = "SET autocommit=0";
  return Injecte(Appel::kConnectionAttr, actif ? &kActif : &kInactif)
             ? SQL_ERROR
             : c.Appelle([dbc, valeur] {
                 return SQLSetConnectAttr(dbc, SQL_ATTR_AUTOCOMMIT, IntAttr(valeur), 0);
               });
}

// A session's handles. Given up, they are freed on a thread of their own when the last of their
// holders lets them go, the caller's or the call's: a driver that reconnects by itself tries to
// reach the server again for each statement it frees, each try as long as the connection's
// time-out. The closings' owner counts them until then (Connection::Abandonne).
std::shared_ptr<Connection::Handles> NouvellesPoignees() {
  return std::shared_ptr<Connection::Handles>(new Connection::Handles, [](Connection::Handles* h) {
    if (!h->abandonnee) {
      delete h;
      return;
    }
    auto libere = [h] {
      delete h;
      Fermetures::Finit();
    };
    try {
      std::thread(libere).detach();
    } catch (const std::system_error&) {
      libere();
    }
  });
}

// What a call made on a thread of its own (Connection::Appelle) hands back to its caller.
struct AppelEnCours {
  std::mutex mutex;
  std::condition_variable fin;
  bool fini = false;
  SQLRETURN rc = SQL_ERROR;
};

// The diagnostic of a call given up, and of every call after it.
constexpr const char* kAbandon =
    "Pas de réponse du serveur dans le temps accordé : la connexion est abandonnée";

}  // namespace

Connection::Connection()
    : h_(NouvellesPoignees()),
      sqlite_(std::make_unique<TransactionSqlite>(
          [this](const std::string& sql, bool discret) -> std::optional<TransactionSqlite::Refus> {
            std::optional<std::pair<VbError, int32_t>> refus = EnvoieTransaction(sql, discret);
            if (!refus) return std::nullopt;
            return TransactionSqlite::Refus{std::move(refus->first), refus->second};
          })) {}

Connection::~Connection() {
  // The cached statements go before their connection handle.
  ForgetSession();
  if (h_->connected && !h_->abandonnee) {
    if (in_transaction()) SQLEndTran(SQL_HANDLE_DBC, h_->dbc.get(), SQL_ROLLBACK);
    SQLDisconnect(h_->dbc.get());
    h_->connected = false;
  }
}

bool Connection::abandonnee() const { return h_->abandonnee; }

bool Connection::in_transaction() const {
  return transactions_sql_ ? sqlite_->en_cours() : in_transaction_;
}

bool Connection::lost_in_transaction() const {
  return transactions_sql_ ? sqlite_->etat() == EtatTransactionSqlite::kAbandonnee : lost_;
}

bool Connection::EtatTransactionInconnu() const {
  return transactions_sql_ && sqlite_->etat() == EtatTransactionSqlite::kInconnue;
}

int16_t Connection::Appelle(const std::function<int16_t()>& appel,
                            std::shared_ptr<const void> garde) {
  if (h_->abandonnee) return SQL_ERROR;
  if (!echeance_) return appel();
  if (std::chrono::steady_clock::now() >= *echeance_) {
    Abandonne();
    return SQL_ERROR;
  }
  auto etat = std::make_shared<AppelEnCours>();
  std::thread fil;
  try {
    // The thread holds what the driver may use until the call returns: the session's handles and
    // what the caller handed over.
    fil = std::thread([etat, appel, session = h_, garde = std::move(garde)] {
      const SQLRETURN rc = appel();
      std::lock_guard<std::mutex> verrou(etat->mutex);
      etat->rc = rc;
      etat->fini = true;
      etat->fin.notify_one();
    });
  } catch (const std::system_error&) {
    return appel();
  }
  std::unique_lock<std::mutex> verrou(etat->mutex);
  const bool fini = etat->fin.wait_until(verrou, *echeance_, [&] { return etat->fini; });
  verrou.unlock();
  if (fini) {
    fil.join();
    return etat->rc;
  }
  fil.detach();
  Abandonne();
  return SQL_ERROR;
}

void Connection::Abandonne() {
  // From now until the handles are freed, a closing the program's end waits for.
  if (!h_->abandonnee.exchange(true)) Fermetures::Debute();
  session_lost_ = true;
  if (transactions_sql_) {
    sqlite_->AbandonneConnexionPerdue();
  } else if (in_transaction_) {
    lost_ = true;
  }
}

namespace {

// Class 08 is the connection's own failure; 2006 and 2013 (2055) are the server gone or lost
// mid-query, 1927 and 4031 the session killed or dropped as idle by the server. 2014 ("Commands
// out of sync") and 1243 ("Unknown prepared statement handler") are what a driver that reconnected
// on its own answers: the session it now talks to is another one, without the prepared
// statements, the settings or the locks of the first.
bool ConnectionLost(const std::vector<OdbcError>& records) {
  for (const OdbcError& r : records) {
    if (r.sqlstate.starts_with("08")) return true;
    switch (r.native) {
      case 1243:
      case 1927:
      case 2006:
      case 2013:
      case 2014:
      case 2055:
      case 4031:
        return true;
      default:
        break;
    }
  }
  return false;
}

// 1213: the server chose this transaction as a deadlock's victim and rolled all of it back; the
// statements after it would run in a new transaction, and a commit would store only their part.
bool TransactionRolledBack(const std::vector<OdbcError>& records) {
  for (const OdbcError& r : records) {
    if (r.native == 1213) return true;
  }
  return false;
}

}  // namespace

VbError Connection::Failure(int16_t handle_type, void* handle, const std::string& what,
                            const std::string* sql) {
  std::vector<OdbcError> records;
  if (std::optional<OdbcError> injecte = odbc_test_seam::PrendDiagnostic()) {
    records.push_back(std::move(*injecte));
  } else if (h_->abandonnee) {
    // The driver may still be in a call on the handle: nothing is asked of it.
    records.push_back(OdbcError{"08S01", 0, kAbandon});
  } else {
    records = ReadDiagnostics(handle_type, handle);
  }
  if (records.empty()) records.push_back(OdbcError{"HY000", 0, what});
  if (sql != nullptr && precision_echec_ != nullptr) {
    const std::string precision = precision_echec_(records.front(), *sql);
    if (!precision.empty()) records.front().message += " : " + precision;
  }
  errors_ = std::move(records);
  RetientEchec(what, sql);
  for (const OdbcError& r : errors_) {
    if (r.native == 1213 || r.native == 1205) conflit_ = r.native;
  }
  const bool perdue = ConnectionLost(errors_);
  if (perdue) session_lost_ = true;
  if (transactions_sql_) {
    // On SQLite, a code on which SQLite may have ended the transaction by itself gives it up.
    if (perdue || TransactionRolledBack(errors_)) {
      sqlite_->AbandonneConnexionPerdue();
    } else {
      (void)sqlite_->AbandonneSur(errors_);
    }
  } else if (in_transaction_ && (perdue || TransactionRolledBack(errors_))) {
    lost_ = true;
  }
  return VbError(kErrDatabase, errors_.front().Description());
}

void Connection::RetientEchec(const std::string& what, const std::string* sql) {
  if (echecs_->attendus != 0 || echecs_->nombre++ != 0) return;
  echecs_->premier = errors_.front().Description() + "\r\n" + what;
  echecs_->premier_erreurs = errors_;
  // The statement, cut: enough to find it in the code and the log.
  if (sql != nullptr) echecs_->premier += " : " + CharLeft(*sql, 300);
}

VbError Connection::EchecConstate(OdbcError record, const std::string& what) {
  errors_ = {std::move(record)};
  RetientEchec(what, nullptr);
  return VbError(kErrDatabase, errors_.front().Description());
}

VbError Connection::LostFailure() {
  const std::optional<OdbcError>& annulation = sqlite_->cause();
  if (transactions_sql_ && annulation) {
    errors_ = {OdbcError{annulation->sqlstate, annulation->native,
                         "Transaction interrompue par la base de données (" + annulation->message +
                             ") : rien n'en a été enregistré"}};
  } else {
    errors_ = {OdbcError{"08S01", 0,
                         "Connexion perdue pendant la transaction : rien n'en a été enregistré"}};
  }
  return VbError(kErrDatabase, errors_.front().Description());
}

void Connection::ForgetSession() {
  transaction_stmt_.reset();
  prepared_.clear();
  prepared_writes_.clear();
  facts_.clear();
}

Command& Connection::Prepared(const std::string& sql, bool* fresh) {
  auto it = prepared_.find(sql);
  const bool built = it == prepared_.end();
  if (built) {
    it = prepared_.emplace(sql, std::make_unique<Command>(this, sql)).first;
    it->second->set_keep_prepared(true);
  }
  if (fresh != nullptr) *fresh = built;
  return *it->second;
}

Command& Connection::PreparedWrite(const std::string& sql, bool* fresh) {
  if (!recompiles_writes_) return Prepared(sql, fresh);
  auto it = prepared_writes_.find(sql);
  const bool built = it == prepared_writes_.end();
  if (built) {
    it = prepared_writes_.emplace(sql, std::make_unique<Command>(this, sql)).first;
    it->second->set_keep_prepared(true);
    it->second->set_sent_prefix("WITH remuvax_ecriture AS (SELECT 1) ");
  }
  if (fresh != nullptr) *fresh = built;
  return *it->second;
}

void Connection::Open(const std::string& connection_string, int timeout_seconds) {
  if (h_->connected) Close();
  ForgetSession();
  // Each session its own handles: a statement left over from an earlier one keeps that one's.
  h_ = NouvellesPoignees();
  connection_string_ = connection_string;
  recompiles_writes_ = false;
  fetches_bound_columns_ = false;
  time_limit_ = StatementTimeLimit::kOdbcAttribute;
  session_time_limit_ = -1;
  manual_commit_ = false;
  auto_commit_refuse_ = false;
  transactions_sql_ = false;
  sqlite_->Oublie();
  // Before any driver can start SQLite in this process.
  (void)PrepareBibliothequeSqlite();
  if (!SQL_SUCCEEDED(h_->env.Allocate(SQL_NULL_HANDLE))) {
    throw Failure(SQL_HANDLE_ENV, SQL_NULL_HANDLE, "ODBC environment not available");
  }
  SQLSetEnvAttr(h_->env.get(), SQL_ATTR_ODBC_VERSION, IntAttr(SQL_OV_ODBC3), 0);
  if (!SQL_SUCCEEDED(h_->dbc.Allocate(h_->env.get()))) {
    throw Failure(SQL_HANDLE_ENV, h_->env.get(), "ODBC connection not available");
  }
  // A server that accepts the connection and never answers must not hold the engine for ever.
  const SQLULEN timeout = timeout_seconds > 0 ? static_cast<SQLULEN>(timeout_seconds) : 0;
  if (timeout > 0) SQLSetConnectAttr(h_->dbc.get(), SQL_ATTR_LOGIN_TIMEOUT, IntAttr(timeout), 0);
  SQLHDBC dbc = h_->dbc.get();
  SQLRETURN rc = Appelle([dbc, connection_string] {
    return SQLDriverConnect(dbc, nullptr, Chars(connection_string), SQL_NTS, nullptr, 0, nullptr,
                            SQL_DRIVER_NOPROMPT);
  });
  if (!SQL_SUCCEEDED(rc)) {
    VbError e = Failure(SQL_HANDLE_DBC, h_->dbc.get(), "connection refused");
    // Given up, the handles are the call's until it returns.
    if (!h_->abandonnee) {
      h_->dbc.Reset();
      h_->env.Reset();
    }
    throw e;
  }
  h_->connected = true;
  in_transaction_ = false;
  lost_ = false;
  session_lost_ = false;
  commit_incertain_ = false;
  if (timeout > 0) {
    SQLSetConnectAttr(h_->dbc.get(), SQL_ATTR_CONNECTION_TIMEOUT, IntAttr(timeout), 0);
  }
  // Reading rows other sessions have not committed yet is what the engine always did; a driver
  // that cannot do it keeps its own level.
  Appelle([dbc] {
    return SQLSetConnectAttr(dbc, SQL_ATTR_TXN_ISOLATION, IntAttr(SQL_TXN_READ_UNCOMMITTED), 0);
  });
  if (h_->abandonnee) throw Failure(SQL_HANDLE_DBC, dbc, "isolation");
  char dbms[64] = {0};
  SQLSMALLINT dbms_length = 0;
  recompiles_writes_ =
      SQL_SUCCEEDED(SQLGetInfo(h_->dbc.get(), SQL_DBMS_NAME, dbms, sizeof dbms, &dbms_length)) &&
      std::string_view(dbms).starts_with("SQLite");
  transactions_sql_ = recompiles_writes_;
  // Bound buffers are only used where a long value's column, left unbound, can still be read
  // after them, and a text too long for its buffer can be read again.
  SQLUINTEGER getdata = 0;
  fetches_bound_columns_ = SQL_SUCCEEDED(SQLGetInfo(h_->dbc.get(), SQL_GETDATA_EXTENSIONS, &getdata,
                                                    sizeof getdata, nullptr)) &&
                           (getdata & SQL_GD_ANY_COLUMN) != 0 &&
                           (getdata & SQL_GD_ANY_ORDER) != 0 && (getdata & SQL_GD_BOUND) != 0;
}

void Connection::Close() {
  if (!h_->connected) throw VbError(kErrObjectClosed);
  ForgetSession();
  // A session already gone has nothing to roll back (the server did it).
  if ((in_transaction() || manual_commit_) && !lost_in_transaction() && !session_lost_) {
    SQLEndTran(SQL_HANDLE_DBC, h_->dbc.get(), SQL_ROLLBACK);
  }
  in_transaction_ = false;
  lost_ = false;
  session_lost_ = false;
  manual_commit_ = false;
  sqlite_->Oublie();
  if (h_->abandonnee) {
    // Closed aside once the call given up has returned (NouvellesPoignees).
    h_ = NouvellesPoignees();
    return;
  }
  h_->connected = false;
  SQLDisconnect(h_->dbc.get());
  h_->dbc.Reset();
  h_->env.Reset();
}

bool Connection::is_open() const { return h_->connected; }

void* Connection::native_handle() const { return h_->dbc.get(); }

void Connection::SetSessionStatementTime(int seconds) {
  if (time_limit_ != StatementTimeLimit::kSessionMaxStatementTime) return;
  seconds = seconds < 0 ? 0 : Attente(seconds);
  if (h_->abandonnee) throw Failure(SQL_HANDLE_DBC, nullptr, "statement time-out");
  auto stmt = std::make_shared<InstructionOdbc>();
  if (!SQL_SUCCEEDED(stmt->Allocate(h_))) {
    throw Failure(SQL_HANDLE_DBC, h_->dbc.get(), "statement time-out");
  }
  const std::string sql = "SET SESSION max_statement_time = " + std::to_string(seconds);
  SQLHSTMT h = stmt->handle.get();
  const SQLRETURN rc = Appelle([h, sql] { return SQLExecDirect(h, Chars(sql), SQL_NTS); }, stmt);
  if (!SQL_SUCCEEDED(rc)) throw Failure(SQL_HANDLE_STMT, h, "statement time-out");
  session_time_limit_ = seconds;
}

std::string Connection::StatementTimePrefix(int seconds) const {
  if (time_limit_ != StatementTimeLimit::kSessionMaxStatementTime) return "";
  if (seconds < 0) seconds = 0;
  if (seconds == session_time_limit_) return "";
  // A plain "SET STATEMENT ... FOR SELECT" would be taken by the MariaDB ODBC driver for a
  // statement without a result, which loses track of the session; inside an executable comment
  // the driver sees the SELECT and the server still applies the limit.
  return "/*M! SET STATEMENT max_statement_time = " + std::to_string(seconds) + " FOR */ ";
}

void Connection::SetManualCommit(bool manual) {
  if (!h_->connected) throw VbError(kErrObjectClosed);
  if (manual == manual_commit_) return;
  if (!manual) {
    manual_commit_ = false;
    // A transaction still open is its owner's to end: its commit or rollback puts auto-commit back.
    if (in_transaction()) return;
    // The reads since the last commit ran in an implicit transaction: ended here, before
    // auto-commit comes back.
    SQLRETURN rc = FinTransaction(*this, SQL_COMMIT);
    if (!SQL_SUCCEEDED(rc)) throw Failure(SQL_HANDLE_DBC, h_->dbc.get(), "commit");
    rc = AutoCommit(*this, true);
    if (!SQL_SUCCEEDED(rc)) throw Failure(SQL_HANDLE_DBC, h_->dbc.get(), "auto-commit");
    return;
  }
  if (!in_transaction()) {
    const SQLRETURN rc = AutoCommit(*this, false);
    if (!SQL_SUCCEEDED(rc)) throw Failure(SQL_HANDLE_DBC, h_->dbc.get(), "auto-commit");
  }
  manual_commit_ = true;
}

void Connection::CommitOutsideWrite(bool succeeded) {
  if ((!manual_commit_ && !auto_commit_refuse_) || in_transaction() || !h_->connected) return;
  const SQLRETURN rc = FinTransaction(*this, succeeded ? SQL_COMMIT : SQL_ROLLBACK);
  if (succeeded && !SQL_SUCCEEDED(rc)) throw Failure(SQL_HANDLE_DBC, h_->dbc.get(), "commit");
}

std::optional<std::pair<VbError, int32_t>> Connection::EnvoieTransaction(const std::string& sql,
                                                                         bool discret) {
  const bool debut = sql == "BEGIN";
  const char* what = debut ? "begin transaction" : sql == "COMMIT" ? "commit" : "rollback";
  std::optional<VbError> echec;
  const std::vector<OdbcError> avant = discret ? errors_ : std::vector<OdbcError>{};
  {
    std::optional<EchecsAttendus> attendus;
    if (discret) attendus.emplace(*this);
    if (h_->abandonnee) {
      echec = Failure(SQL_HANDLE_DBC, nullptr, what);
    } else if (!transaction_stmt_) {
      auto stmt = std::make_shared<InstructionOdbc>();
      if (SQL_SUCCEEDED(stmt->Allocate(h_))) {
        transaction_stmt_ = std::move(stmt);
      } else {
        echec = Failure(SQL_HANDLE_DBC, h_->dbc.get(), what);
      }
    }
    if (!echec) {
      SQLHSTMT h = transaction_stmt_->handle.get();
      if (Injecte(debut ? Appel::kConnectionAttr : Appel::kEndTransaction, nullptr)) {
        echec = Failure(SQL_HANDLE_STMT, h, what, &sql);
      } else if (!SQL_SUCCEEDED(Appelle([h, sql] { return SQLExecDirect(h, Chars(sql), SQL_NTS); },
                                        transaction_stmt_))) {
        echec = Failure(SQL_HANDLE_STMT, h, what, &sql);
      } else {
        SQLFreeStmt(h, SQL_CLOSE);
      }
    }
  }
  if (!echec) return std::nullopt;
  const int32_t code = errors_.empty() ? -1 : errors_.front().native;
  if (discret) errors_ = avant;
  return std::make_pair(std::move(*echec), code);
}

void Connection::AvantEcritureHorsTransaction() {
  if (!transactions_sql_ || sqlite_->en_cours() || sqlite_->AvantEcriture()) return;
  throw EchecConstate(OdbcError{"HY000", 0,
                                "État de la transaction inconnu après un échec de la base de "
                                "données (ROLLBACK refusé) : rien n'est écrit"},
                      "execute");
}

void Connection::BeginTransaction() {
  if (!h_->connected) throw VbError(kErrObjectClosed);
  if (transactions_sql_) {
    sqlite_->Debute();
  } else {
    // In manual-commit mode auto-commit is already off: the transaction is the server's current
    // one.
    const SQLRETURN rc = manual_commit_ ? SQL_SUCCESS : AutoCommit(*this, false);
    if (!SQL_SUCCEEDED(rc)) throw Failure(SQL_HANDLE_DBC, h_->dbc.get(), "begin transaction");
  }
  in_transaction_ = !transactions_sql_;
  lost_ = false;
  commit_incertain_ = false;
  // A conflict lost before belongs to another piece of work, not to this transaction.
  conflit_ = 0;
}

#ifdef REMUVAX_TEST_SEAMS
namespace {

// The test seam's COMMITs to lose, in order (true: after the server committed).
std::mutex perte_commit_mutex;
std::deque<bool> pertes_commit;

std::optional<bool> PerteCommitDemandee() {
  std::lock_guard<std::mutex> garde(perte_commit_mutex);
  if (pertes_commit.empty()) return std::nullopt;
  const bool apres = pertes_commit.front();
  pertes_commit.pop_front();
  return apres;
}

}  // namespace

void Connection::PerdsReponsesCommit(const std::vector<bool>& apres) {
  std::lock_guard<std::mutex> garde(perte_commit_mutex);
  pertes_commit.assign(apres.begin(), apres.end());
}

// The session ends (killed by itself, after the COMMIT or instead of it), and the COMMIT fails as
// the driver reports a connection that dropped before the answer.
void Connection::PerdsCommit(bool apres) {
  if (apres) SQLEndTran(SQL_HANDLE_DBC, h_->dbc.get(), SQL_COMMIT);
  StmtHandle stmt;
  if (SQL_SUCCEEDED(stmt.Allocate(h_->dbc.get()))) {
    const std::string tue = "KILL CONNECTION CONNECTION_ID()";
    SQLExecDirect(stmt.get(), Chars(tue), SQL_NTS);
  }
  errors_ = {OdbcError{"08S01", 2013, "Lost connection to server during query"}};
  session_lost_ = true;
  if (transactions_sql_) {
    sqlite_->AbandonneConnexionPerdue();
  } else {
    lost_ = true;
  }
  commit_incertain_ = true;
  throw VbError(kErrDatabase, errors_.front().Description());
}
#endif  // REMUVAX_TEST_SEAMS

void Connection::Commit() {
  if (!h_->connected) throw VbError(kErrObjectClosed);
  if (lost_in_transaction()) {
    // The server rolled the work back when it lost the session; a COMMIT now could only reach a
    // new session and report a success that never happened. On SQLite, what SQLite may not have
    // rolled back yet is rolled back now.
    VbError e = LostFailure();
    in_transaction_ = false;
    lost_ = false;
    if (transactions_sql_) {
      (void)sqlite_->Annule();
    } else {
      RetourAutoCommit();
    }
    throw e;
  }
#ifdef REMUVAX_TEST_SEAMS
  if (std::optional<bool> apres = PerteCommitDemandee()) PerdsCommit(*apres);
#endif
  if (transactions_sql_) {
    // A refused COMMIT is followed by a ROLLBACK (TransactionSqlite::Valide); the error list keeps
    // the COMMIT's answer.
    sqlite_->Valide();
    return;
  }
  const SQLRETURN rc = FinTransaction(*this, SQL_COMMIT);
  if (!SQL_SUCCEEDED(rc)) {
    VbError e = Failure(SQL_HANDLE_DBC, h_->dbc.get(), "commit");
    // The COMMIT went out: a connection that dropped before its answer leaves it unknown.
    commit_incertain_ = session_lost_;
    throw e;
  }
  in_transaction_ = false;
  RetourAutoCommit();
}

void Connection::RetourAutoCommit() {
  if (manual_commit_) return;
  const SQLRETURN rc = AutoCommit(*this, true);
  auto_commit_refuse_ = !SQL_SUCCEEDED(rc);
  if (SQL_SUCCEEDED(rc)) return;
  // Left out of auto-commit, a write outside a transaction would never be committed: until
  // auto-commit comes back (the next transaction's end tries again), each one is committed as in
  // manual-commit mode (CommitOutsideWrite). The failure is remembered (a payslip running fails on
  // it); the error list keeps the answer of what ended the transaction, which the caller reports.
  std::vector<OdbcError> avant = errors_;
  Failure(SQL_HANDLE_DBC, h_->dbc.get(), "auto-commit");
  if (!avant.empty()) errors_ = std::move(avant);
}

void Connection::Rollback() {
  if (!h_->connected) throw VbError(kErrObjectClosed);
  in_transaction_ = false;
  lost_ = false;
  // A session already gone has nothing to roll back (the server did it), and a driver that
  // reconnects by itself would first try to reach the server again, for as long as the
  // connection's time-out, to send it.
  if (session_lost_) {
    if (transactions_sql_) sqlite_->Oublie();
    return;
  }
  if (transactions_sql_) {
    // A transaction SQLite already rolled back answers "no transaction is active": ended either
    // way. Only another answer leaves the state unknown, and is the rollback's failure.
    if (!sqlite_->Annule()) {
      throw VbError(kErrDatabase, "rollback : état de la transaction inconnu");
    }
    return;
  }
  const SQLRETURN rc = FinTransaction(*this, SQL_ROLLBACK);
  std::optional<VbError> echec;
  if (!SQL_SUCCEEDED(rc)) echec = Failure(SQL_HANDLE_DBC, h_->dbc.get(), "rollback");
  RetourAutoCommit();
  if (echec) throw *echec;
}

namespace {

// Driver and server facts (Connection::Properties).
void LitProprietes(SQLHDBC dbc, std::vector<ConnectionProperty>& out) {
  static const std::pair<SQLUSMALLINT, const char*> kTexts[] = {
      {SQL_DBMS_NAME, "DBMS Name"},
      {SQL_DBMS_VER, "DBMS Version"},
      {SQL_DRIVER_NAME, "Driver Name"},
      {SQL_DRIVER_VER, "Driver Version"},
      {SQL_DRIVER_ODBC_VER, "Driver ODBC Version"},
      {SQL_SERVER_NAME, "Server Name"},
      {SQL_DATABASE_NAME, "Current Catalog"},
      {SQL_USER_NAME, "User Name"},
      {SQL_DATA_SOURCE_NAME, "Data Source Name"},
  };
  for (const auto& [info, name] : kTexts) {
    char buf[512] = {0};
    SQLSMALLINT length = 0;
    if (!SQL_SUCCEEDED(SQLGetInfo(dbc, info, buf, sizeof buf, &length))) continue;
    out.push_back({name, buf});
  }
  SQLUINTEGER isolation = 0;
  if (SQL_SUCCEEDED(SQLGetConnectAttr(dbc, SQL_ATTR_TXN_ISOLATION, &isolation, 0, nullptr))) {
    out.push_back({"Isolation Level", std::to_string(isolation)});
  }
}

}  // namespace

std::vector<ConnectionProperty> Connection::Properties() {
  if (!h_->connected) throw VbError(kErrObjectClosed);
  // Some of them are asked of the server: read in one call, into what the call holds.
  auto out = std::make_shared<std::vector<ConnectionProperty>>();
  SQLHDBC dbc = h_->dbc.get();
  Appelle([dbc, out] {
    LitProprietes(dbc, *out);
    return SQL_SUCCESS;
  });
  if (h_->abandonnee) return {};
  return std::move(*out);
}

}  // namespace remuvax
