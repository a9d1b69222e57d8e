// The engine's thin access layer over ODBC: a connection opened from a connection string, commands
// with positional parameters, and result sets read whole into memory. Text is UTF-8 throughout.
// Every database failure raises VbError(kErrDatabase, "[SQLSTATE] driver message") and fills the
// connection's error list (a row count the driver cannot give reads as -1 instead); the connection
// remembers the first one since it last forgot (Connection::PremierEchec), unless the statement ran
// inside an EchecsAttendus scope.
#ifndef REMUVAX_RUNTIME_DB_ODBC_H_
#define REMUVAX_RUNTIME_DB_ODBC_H_

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "runtime/currency.h"
#include "runtime/db/attentes.h"
#include "runtime/variant.h"
#include "runtime/vb_error.h"

namespace remuvax {

namespace odbc_interne {
struct InstructionOdbc;
}
class TransactionSqlite;

// One diagnostic record of the driver.
struct OdbcError {
  std::string sqlstate;  // five characters, "42S02"
  int32_t native = 0;    // the server's own error number
  std::string message;   // the driver's text, with its bracketed prefixes
  // "[SQLSTATE] message", the description carried by VbError.
  std::string Description() const;
};

// Type codes of the columns, numbered as the original data-access layer numbered them. Text is
// kChar/kVarChar only; long texts (kLongVarChar) are not text for the column readers.
enum FieldType : int {
  kTypeEmpty = 0,
  kTypeSmallInt = 2,
  kTypeInteger = 3,
  kTypeSingle = 4,
  kTypeDouble = 5,
  kTypeBoolean = 11,
  kTypeTinyInt = 16,
  kTypeBigInt = 20,
  kTypeGuid = 72,
  kTypeBinary = 128,
  kTypeChar = 129,
  kTypeNumeric = 131,
  kTypeDate = 133,
  kTypeTime = 134,
  kTypeDateTime = 135,
  kTypeVarChar = 200,
  kTypeLongVarChar = 201,
  kTypeVarBinary = 204,
  kTypeLongVarBinary = 205,
};

struct ColumnInfo {
  std::string name;
  int type = kTypeEmpty;  // a FieldType code
  int16_t sql_type = 0;   // the type the driver reported
  uint64_t size = 0;      // column size (characters, or digits for numbers)
  int16_t scale = 0;      // decimals of a numeric column
};

// A result set read completely when its statement ran, with a cursor over its rows. Values are
// Variants: Null for SQL NULL; Long (or Integer for small integer types, Double beyond 32 bits) for
// integers; Currency for DECIMAL/NUMERIC (read as text, exact); Double for floating types; Date for
// date and time types; Boolean for BIT; String (UTF-8) for text and binary data.
class RowSet {
 public:
  RowSet() = default;
  // `values` holds the rows one after the other, one value per column each. The column list is
  // shared: a statement run again hands every result the list it described once.
  RowSet(std::shared_ptr<const std::vector<ColumnInfo>> columns, std::vector<Variant> values);

  size_t column_count() const { return columns_ ? columns_->size() : 0; }
  const ColumnInfo& column(size_t index) const;  // VbError kErrItemNotFound when out of range
  // Index of the column named `name`, compared without regard to letter case.
  std::optional<size_t> ColumnIndex(std::string_view name) const;

  size_t row_count() const { return row_count_; }
  bool empty() const { return row_count_ == 0; }

  // The cursor starts on the first row; AtEnd() is true past the last row (and at once when empty).
  bool AtEnd() const { return position_ >= row_count_; }
  void Next() { ++position_; }
  void Rewind() { position_ = 0; }
  size_t position() const { return position_; }

  // Value of a column of the current row. VbError kErrItemNotFound for an unknown column,
  // kErrNoCurrentRow when there is no current row.
  const Variant& Get(size_t column) const;
  const Variant& Get(std::string_view column) const;
  // Value of any row.
  const Variant& At(size_t row, size_t column) const;

 private:
  std::shared_ptr<const std::vector<ColumnInfo>> columns_;
  std::vector<Variant> values_;
  size_t row_count_ = 0;
  size_t position_ = 0;
};

// A property of the open connection, for the connection dump of the log.
struct ConnectionProperty {
  std::string name;
  std::string value;
};

// One ODBC connection. Auto-commit is on except between BeginTransaction and Commit/Rollback.
// A connection lost inside a transaction stays lost until the transaction ends: a driver set to
// reconnect would otherwise go on in a new session, in auto-commit, after the server had rolled
// back the first part. Not copyable; used by one thread.
//
// On SQLite the transactions are the engine's own: the driver stays in auto-commit and the
// connection sends BEGIN, COMMIT and ROLLBACK itself, as TransactionSqlite (transaction_sqlite.h)
// decides, which keeps what SQLite's answers prove of its transaction. SQLite may end a transaction
// by itself (a refused COMMIT, a full disk, an I/O error, out of memory, busy) while the driver
// goes on believing it open and leaves every later statement committed on its own; a BEGIN that
// SQLite accepts proves instead that no transaction was open before it and that the statements
// after it are inside this one.
class Command;

class Connection {
 public:
  Connection();
  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  // Opens the connection without prompting, then asks for read-uncommitted isolation (a driver that
  // refuses it keeps its own level). Raises VbError on failure; the error list holds the records.
  // A `timeout_seconds` above 0 is the login time-out (how long the opening may take) and then the
  // connection time-out (how long any other request than a statement may wait for the server).
  void Open(const std::string& connection_string, int timeout_seconds = 0);
  // Closes an open connection (a transaction in progress is rolled back). Raises VbError
  // kErrObjectClosed when the connection is not open.
  void Close();
  bool is_open() const;
  // The connection string given to Open.
  const std::string& connection_string() const { return connection_string_; }

  // Auto-commit off; the following statements form one transaction until Commit or Rollback. On
  // SQLite, a transaction state left unknown by a failure is first ended (EtatTransactionInconnu).
  void BeginTransaction();
  // Raises VbError, and commits nothing, when the connection was lost during the transaction.
  // When the connection drops while the COMMIT is under way, it raises too, but the server may
  // have committed: commit_incertain() tells that case apart.
  void Commit();
  // True from a COMMIT whose answer was lost with the connection (sent, maybe committed) until
  // the next transaction begins: only what the transaction wrote, read back on another
  // connection, tells whether it was committed.
  bool commit_incertain() const { return commit_incertain_; }
#ifdef REMUVAX_TEST_SEAMS
  // Test seam, in the build with the test seams only: the answers of the next COMMITs of the
  // process are lost, one entry per COMMIT. With `apres` the COMMIT reaches the server and is
  // committed, without it the transaction is rolled back; either way the session is then killed
  // and the COMMIT fails as the driver fails one whose connection dropped.
  static void PerdsReponsesCommit(const std::vector<bool>& apres);
#endif
  void Rollback();
  bool in_transaction() const;
  // True from a failure that lost the connection inside the transaction (on SQLite, or that gave
  // the transaction up) until the transaction ends; every statement then fails without reaching
  // the driver.
  bool lost_in_transaction() const;
  // True from a failure that said the session is gone (the server or the network lost it, or the
  // driver replaced it with a new one of its own) until the connection is closed: the engine then
  // opens a new connection before its next payslip.
  bool session_lost() const { return session_lost_; }
  // The error raised for a statement or a commit on a connection lost inside the transaction, or
  // inside a transaction the database may have ended by itself.
  VbError LostFailure();
  // True when the database may hold a transaction the engine does not know of, or none where the
  // engine believes one open (SQLite, after a BEGIN, COMMIT or ROLLBACK it refused): nothing is
  // written on the connection until a ROLLBACK has put it back in auto-commit, or a BEGIN it
  // accepts has proven a transaction open.
  bool EtatTransactionInconnu() const;
  // Before a write outside any transaction: puts an unknown transaction state back in auto-commit;
  // raises VbError, and the write is not sent, when that could not be proven. The layer's own.
  void AvantEcritureHorsTransaction();

  // Until it is lifted (nullopt), each call of this connection that waits for the server (the
  // opening, a statement's run, a commit, a setting) runs on a thread of its own, and the caller
  // waits for it until `echeance` at most. A call still waiting then gives the connection up: it
  // fails as on a lost connection (session_lost(), "[08S01] ... connexion abandonnée"), every
  // later call fails at once without reaching the driver, and what the driver holds of the
  // connection is freed aside once that call has returned, with nothing of the caller's touched.
  // A server that lets a client in and then keeps silent would otherwise hold each of its
  // statements until the read time-out. The tries of a reconnection, whose time is counted, are
  // watched so.
  void Surveille(std::optional<std::chrono::steady_clock::time_point> echeance) {
    echeance_ = echeance;
  }
  // True once a call was given up (Surveille).
  bool abandonnee() const;
  // Makes `appel`, a call to the driver on this connection, as Surveille says (at once while
  // nothing is watched); `garde` is kept alive with it (what the driver may still use after a
  // call given up). A call given up, or asked for on a connection given up, returns -1 (SQL_ERROR)
  // and Failure then reports the connection given up. The layer's own.
  int16_t Appelle(const std::function<int16_t()>& appel,
                  std::shared_ptr<const void> garde = nullptr);

  // The error list: the diagnostic records of the last failed call (a failure replaces the list;
  // successful calls leave it alone). Warnings are not errors and are not listed.
  const std::vector<OdbcError>& errors() const { return errors_; }
  void ClearErrors() { errors_.clear(); }
  // The server's number of the last failure that lost a lock conflict with another session (1213
  // a deadlock's victim, 1205 a row lock waited for too long) since the current or last
  // transaction began (or OublieConflit); 0 when none. See ConflitAReprendre.
  int32_t conflit() const { return conflit_; }
  void OublieConflit() { conflit_ = 0; }
  // A conflict the engine found itself in the current transaction (kConflitLecturesChangees).
  void NoteConflit(int32_t conflit) { conflit_ = conflit; }

  // Driver and server facts for the log (driver name and version, server, database, user...).
  std::vector<ConnectionProperty> Properties();

  // Raw handle for the layer's own use.
  void* native_handle() const;
  // The driver's handles of one session, shared with the statements allocated on it and with a
  // call given up (Surveille); the layer's own.
  struct Handles;

  // How the statements' time-outs reach the server. kOdbcAttribute: the statement's ODBC query
  // time-out only, for drivers that honour it. kSessionMaxStatementTime: also the server's
  // max_statement_time (for MariaDB, whose ODBC driver ignores the attribute): the session's is
  // set once, when the session is prepared (SetSessionStatementTime), and a statement whose
  // time-out differs carries its own in its text. Back to kOdbcAttribute at every Open.
  enum class StatementTimeLimit { kOdbcAttribute, kSessionMaxStatementTime };
  void set_statement_time_limit(StatementTimeLimit limit) { time_limit_ = limit; }
  StatementTimeLimit statement_time_limit() const { return time_limit_; }
  // Puts `seconds` (0: no limit) in force for the whole session in kSessionMaxStatementTime mode
  // (nothing is sent otherwise). Raises VbError, and fills the error list, when the server
  // refuses it.
  void SetSessionStatementTime(int seconds);
  // The session's max_statement_time, -1 while none was set.
  int session_statement_time() const { return session_time_limit_; }
  // What a statement whose time-out is `seconds` sends before its own text: "" when the
  // session's limit is already that, else the server's per-statement limit in a comment the
  // server executes and the driver skips ("/*M! SET STATEMENT max_statement_time = N FOR */ "),
  // so that the driver still sees a query where there is one.
  std::string StatementTimePrefix(int seconds) const;

  // Auto-commit off for a run of transactions (a batch): BeginTransaction then sends nothing and
  // Commit sends only the COMMIT. A write run outside a transaction is committed at once, as in
  // auto-commit; reads outside one run in the server's implicit transaction, which the next commit
  // ends. Turning it off commits that implicit transaction and puts auto-commit back. Raises
  // VbError when the driver refuses the change. Back to auto-commit at every Open.
  void SetManualCommit(bool manual);
  bool manual_commit() const { return manual_commit_; }
  // Commits the write just run outside a transaction in manual-commit mode (used by Command).
  void CommitOutsideWrite(bool succeeded);

  // Records the diagnostics of a failed call on `handle` (of ODBC kind `handle_type`) in the error
  // list, remembers the failure (PremierEchec) unless it is expected, and returns the VbError to
  // throw. `sql` is the statement's text, when the call was on one. Used by Command.
  VbError Failure(int16_t handle_type, void* handle, const std::string& what,
                  const std::string* sql = nullptr);
  // Records `record`, a failure the engine finds in what a statement that ran gave back (a column
  // its table lacks), as Failure records a failed call, and returns the VbError to throw.
  VbError EchecConstate(OdbcError record, const std::string& what);
  // What the layer that knows the engine's tables reads in a failed statement's answer (the table
  // of a column the answer says is unknown: runtime/db/colonnes.h), given the answer's first
  // record and the statement's text: Failure adds it to that record after " : "; "" adds nothing.
  // None until set: this layer knows no table.
  using PrecisionEchec = std::string (*)(const OdbcError& reponse, std::string_view sql);
  void set_precision_echec(PrecisionEchec precision) { precision_echec_ = precision; }

  // The first failure since OublieEchecs that no EchecsAttendus scope covered, on this connection
  // or on one sharing its memory (PartageEchecs): its database answer, then the step and the
  // statement ("[HY000] message\r\nexecute : SELECT ..."); empty when none. A payslip's driver
  // forgets at its start and checks before it reports or stores anything: a statement that failed
  // fails the payslip even when the code that ran it went on as if it had found no row.
  const std::string& PremierEchec() const { return echecs_->premier; }
  // Failures remembered since OublieEchecs (the first one's text is kept, the others counted).
  uint64_t NombreEchecs() const { return echecs_->nombre; }
  // The diagnostic records of that first failure (none when PremierEchec is empty).
  const std::vector<OdbcError>& PremieresErreurs() const { return echecs_->premier_erreurs; }
  void OublieEchecs() {
    echecs_->premier.clear();
    echecs_->premier_erreurs.clear();
    echecs_->nombre = 0;
  }
  // Forgets the failures remembered after NombreEchecs() was `nombre` (those of a step whose
  // failure is tolerated and reported apart), keeping the ones before.
  void OublieEchecsDepuis(uint64_t nombre) {
    if (nombre == 0) {
      OublieEchecs();
    } else if (echecs_->nombre > nombre) {
      echecs_->nombre = nombre;
    }
  }
  // This connection's failures are remembered with `autre`'s from now on (a second connection of
  // the same session).
  void PartageEchecs(const Connection& autre) { echecs_ = autre.echecs_; }

  // The command of this SQL text kept for the life of the session: built (without parameters) on
  // first use, prepared by the database once and executed again with new parameter values at
  // every later use. The statements a payslip runs go through here, so that the database does not
  // compile them again for every payslip. `fresh` is true when the command was just built (its
  // parameters are to be added). Forgotten at every Open and Close.
  Command& Prepared(const std::string& sql, bool* fresh = nullptr);
  // As Prepared, for an INSERT, UPDATE or DELETE whose count of rows the caller does not need.
  // SQLite's driver compiles every statement that does not read anew at each execution (a query it
  // keeps compiled): there the statement is sent after a common table expression that reads
  // nothing ("WITH ... AS (SELECT 1) INSERT ..."), which the driver takes for a query and SQLite
  // runs as the write it is; its Execute then reports -1, the driver counting no rows. Elsewhere
  // the same as Prepared.
  Command& PreparedWrite(const std::string& sql, bool* fresh = nullptr);
  // True on a connection whose driver compiles each write at every execution (SQLite's).
  bool recompiles_writes() const { return recompiles_writes_; }
  // True when the driver lets a row be fetched into bound buffers and any column be read again
  // with SQLGetData afterwards (both drivers in use do); elsewhere every value is read with
  // SQLGetData, column after column.
  bool fetches_bound_columns() const { return fetches_bound_columns_; }
  // Facts read once per session (a table's column list...), by key; forgotten with the commands.
  std::unordered_map<std::string, std::vector<std::string>>& session_facts() { return facts_; }

 private:
  friend class EchecsAttendus;
  struct Echecs {
    std::string premier;
    std::vector<OdbcError> premier_erreurs;  // the first failure's diagnostic records
    uint64_t nombre = 0;
    int attendus = 0;  // EchecsAttendus scopes open
  };
  void ForgetSession();
  // Remembers the failure at the head of the error list (PremierEchec) unless it is expected.
  void RetientEchec(const std::string& what, const std::string* sql);
  // Restores auto-commit after a transaction ended; a refusal is remembered (PremierEchec).
  void RetourAutoCommit();
  // SQLite: sends BEGIN, COMMIT or ROLLBACK on the session's statement kept for them (the test
  // seam fails BEGIN as the auto-commit setting it replaces, the others as an end of transaction),
  // for TransactionSqlite. On failure, raises nothing and returns the VbError of Failure with
  // SQLite's code; a `discret` one is expected (EchecsAttendus) and leaves the error list as it
  // was.
  std::optional<std::pair<VbError, int32_t>> EnvoieTransaction(const std::string& sql,
                                                               bool discret);
  std::shared_ptr<Echecs> echecs_ = std::make_shared<Echecs>();
#ifdef REMUVAX_TEST_SEAMS
  void PerdsCommit(bool apres);
#endif
  friend class Command;
  // The call still waiting gives the connection up (Surveille).
  void Abandonne();
  std::shared_ptr<Handles> h_;
  std::optional<std::chrono::steady_clock::time_point> echeance_;
  std::string connection_string_;
  // The driver's protocol (every database but SQLite): a transaction begun, and lost since.
  bool in_transaction_ = false;
  bool lost_ = false;
  bool session_lost_ = false;
  bool commit_incertain_ = false;
  std::vector<OdbcError> errors_;
  int32_t conflit_ = 0;
  StatementTimeLimit time_limit_ = StatementTimeLimit::kOdbcAttribute;
  int session_time_limit_ = -1;  // the session's max_statement_time; -1 while none was set
  bool manual_commit_ = false;
  bool auto_commit_refuse_ = false;  // the driver refused auto-commit back after a transaction
  bool transactions_sql_ = false;    // SQLite: the protocol is sqlite_'s
  std::unique_ptr<TransactionSqlite> sqlite_;
  std::shared_ptr<odbc_interne::InstructionOdbc> transaction_stmt_;  // for EnvoieTransaction
  std::unordered_map<std::string, std::unique_ptr<Command>> prepared_;
  std::unordered_map<std::string, std::unique_ptr<Command>> prepared_writes_;
  std::unordered_map<std::string, std::vector<std::string>> facts_;
  bool recompiles_writes_ = false;
  bool fetches_bound_columns_ = false;
  PrecisionEchec precision_echec_ = nullptr;
};

// While it lives, the failures of the statements run on `connection` are answers the code that
// runs them expects and handles (a setting the server refuses, a table created when missing, a
// question whose failure means "no"): they raise and fill the error list as any other, but the
// connection does not remember them (Connection::PremierEchec). Scopes nest.
class EchecsAttendus {
 public:
  explicit EchecsAttendus(Connection& connection) : echecs_(connection.echecs_) {
    ++echecs_->attendus;
  }
  ~EchecsAttendus() { --echecs_->attendus; }
  EchecsAttendus(const EchecsAttendus&) = delete;
  EchecsAttendus& operator=(const EchecsAttendus&) = delete;

 private:
  std::shared_ptr<Connection::Echecs> echecs_;
};

// Kinds of command parameters and how they are bound.
enum class ParamKind {
  kInteger,  // 64-bit integer
  kAmount,   // Currency, bound as an exact decimal rounded to `scale` decimals
  kDouble,
  kText,      // UTF-8 text
  kLongText,  // UTF-8 text of any length (long text columns)
  kDate,      // date serial, bound as a date
  kDateTime,  // date serial, bound as a date and time
};

// A positional parameter: a name for the traces, a kind, a value (Null for SQL NULL) and, for
// amounts, the precision and scale of the column.
struct Param {
  std::string name;
  ParamKind kind = ParamKind::kText;
  Variant value;
  int precision = 19;
  int scale = 4;
};

// One SQL statement on a connection, with a time-out and optional "?" parameters. The statement is
// prepared on first use and may be executed again after parameter values changed.
class Command {
 public:
  // VbError 91 when `connection` is null (no connection object).
  Command(Connection* connection, std::string sql);
  ~Command();
  Command(const Command&) = delete;
  Command& operator=(const Command&) = delete;

  const std::string& sql() const { return sql_; }
  void set_sql(std::string sql);
  int timeout_seconds() const { return timeout_seconds_; }
  void set_timeout(int seconds) { timeout_seconds_ = seconds; }  // 0: no limit

  // Appends a parameter; returns its index. Values may be changed later through param(i).value.
  size_t AddParam(Param p);
  size_t AddInteger(std::string name, std::optional<int64_t> value);
  size_t AddAmount(std::string name, std::optional<Currency> value, int precision, int scale);
  size_t AddDouble(std::string name, std::optional<double> value);
  size_t AddText(std::string name, std::optional<std::string> value);
  size_t AddDate(std::string name, std::optional<double> value);
  size_t AddDateTime(std::string name, std::optional<double> value);
  // A parameter of `kind` holding NULL.
  size_t AddNull(std::string name, ParamKind kind);
  size_t param_count() const { return params_.size(); }
  Param& param(size_t index);  // VbError kErrItemNotFound when out of range
  const Param& param(size_t index) const;
  const std::vector<Param>& params() const { return params_; }

  // Keeps the statement prepared for later runs even without parameters (a statement run once is
  // sent directly). Set on the commands of Connection::Prepared.
  void set_keep_prepared(bool keep) { keep_prepared_ = keep; }
  // The text sent to the driver begins with `prefix` (see Connection::PreparedWrite); sql() stays
  // the statement's own text, and Execute reports -1 rows.
  void set_sent_prefix(std::string prefix) { sent_prefix_ = std::move(prefix); }

  // Runs the statement and returns the number of rows it affected (-1 when the driver reports
  // none, or fails to: that failure is remembered, Connection::PremierEchec).
  int64_t Execute();
  // Runs the statement and reads its whole result (an empty RowSet when it returns no result).
  RowSet Query();

 private:
  struct Stmt;
  // Makes `appel` on the statement through the connection (Connection::Appelle), the statement
  // kept alive with it.
  int16_t Appelle(const std::function<int16_t()>& appel);
  void Run();
  // Refills the parameters' buffers with their values; binds only a parameter seen for the first
  // time or whose type or buffer size must change.
  void BindParams(void* handle);
  // Describes the result columns after the first execution of a preparation and binds the ones
  // that have a buffer.
  void DescribeResult(void* handle);
  Connection* connection_;
  std::string sql_;
  int timeout_seconds_ = kAttenteEcriture;
  bool keep_prepared_ = false;
  std::string sent_prefix_;
  std::vector<Param> params_;
  std::shared_ptr<Stmt> stmt_;
};

// Number of statements this thread has sent to a database (every Execute and Query), for
// measuring how many round trips an operation makes.
uint64_t StatementsRun();

// Rounds an amount half away from zero to `scale` decimals (0 to 4), as a DECIMAL column stores it.
Currency RoundToScale(Currency value, int scale);

}  // namespace remuvax

#endif  // REMUVAX_RUNTIME_DB_ODBC_H_
