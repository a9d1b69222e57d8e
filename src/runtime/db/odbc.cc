#include "runtime/db/odbc.h"

#include <sql.h>
#include <sqlext.h>

#include <charconv>
#include <cmath>
#include <cstring>
#include <utility>

#include "runtime/text.h"
#include "runtime/vb_date.h"
#include "runtime/vb_error.h"

namespace remuvax {
namespace {

// Owns one ODBC handle and frees it exactly once.
template <SQLSMALLINT kType>
class OdbcHandle {
 public:
  OdbcHandle() = default;
  ~OdbcHandle() { Reset(); }
  OdbcHandle(const OdbcHandle&) = delete;
  OdbcHandle& operator=(const OdbcHandle&) = delete;

  // Allocates the handle under `parent` (null for an environment). Returns the ODBC result.
  SQLRETURN Allocate(SQLHANDLE parent) {
    Reset();
    return SQLAllocHandle(kType, parent, &h_);
  }
  void Reset() {
    if (h_ != SQL_NULL_HANDLE) SQLFreeHandle(kType, h_);
    h_ = SQL_NULL_HANDLE;
  }
  SQLHANDLE get() const { return h_; }
  explicit operator bool() const { return h_ != SQL_NULL_HANDLE; }

 private:
  SQLHANDLE h_ = SQL_NULL_HANDLE;
};

using EnvHandle = OdbcHandle<SQL_HANDLE_ENV>;
using DbcHandle = OdbcHandle<SQL_HANDLE_DBC>;
using StmtHandle = OdbcHandle<SQL_HANDLE_STMT>;

SQLCHAR* Chars(const std::string& s) {
  return reinterpret_cast<SQLCHAR*>(const_cast<char*>(s.c_str()));
}

SQLPOINTER IntAttr(SQLULEN value) { return reinterpret_cast<SQLPOINTER>(value); }

std::vector<OdbcError> ReadDiagnostics(SQLSMALLINT handle_type, SQLHANDLE handle) {
  std::vector<OdbcError> out;
  if (handle == SQL_NULL_HANDLE) return out;
  for (SQLSMALLINT i = 1;; ++i) {
    SQLCHAR state[6] = {0};
    SQLINTEGER native = 0;
    SQLCHAR message[2048] = {0};
    SQLSMALLINT length = 0;
    SQLRETURN rc = SQLGetDiagRec(handle_type, handle, i, state, &native, message,
                                 sizeof message, &length);
    if (!SQL_SUCCEEDED(rc)) break;
    OdbcError e;
    e.sqlstate = reinterpret_cast<char*>(state);
    e.native = native;
    e.message = reinterpret_cast<char*>(message);
    out.push_back(std::move(e));
  }
  return out;
}

// --- Result columns ----------------------------------------------------------------------------

int TypeCode(SQLSMALLINT sql_type, const std::string& type_name) {
  // The SQLite driver reports DECIMAL columns as VARCHAR and NUMERIC ones as DOUBLE; its type name
  // tells them apart, so that amounts read the same on every server.
  std::string lower = LowerCase(type_name);
  if (lower.rfind("decimal", 0) == 0 || lower.rfind("numeric", 0) == 0) return kTypeNumeric;
  switch (sql_type) {
    case SQL_CHAR:
    case SQL_WCHAR:
      return kTypeChar;
    case SQL_VARCHAR:
    case SQL_WVARCHAR:
      return kTypeVarChar;
    case SQL_LONGVARCHAR:
    case SQL_WLONGVARCHAR:
      return kTypeLongVarChar;
    case SQL_DECIMAL:
    case SQL_NUMERIC:
      return kTypeNumeric;
    case SQL_SMALLINT:
      return kTypeSmallInt;
    case SQL_INTEGER:
      return kTypeInteger;
    case SQL_TINYINT:
      return kTypeTinyInt;
    case SQL_BIGINT:
      return kTypeBigInt;
    case SQL_REAL:
      return kTypeSingle;
    case SQL_FLOAT:
    case SQL_DOUBLE:
      return kTypeDouble;
    case SQL_BIT:
      return kTypeBoolean;
    case SQL_TYPE_DATE:
    case SQL_DATE:
      return kTypeDate;
    case SQL_TYPE_TIME:
    case SQL_TIME:
      return kTypeTime;
    case SQL_TYPE_TIMESTAMP:
    case SQL_TIMESTAMP:
      return kTypeDateTime;
    case SQL_GUID:
      return kTypeGuid;
    case SQL_BINARY:
      return kTypeBinary;
    case SQL_VARBINARY:
      return kTypeVarBinary;
    case SQL_LONGVARBINARY:
      return kTypeLongVarBinary;
    default:
      return kTypeVarChar;
  }
}

std::string ColumnText(SQLHSTMT stmt, SQLUSMALLINT col, SQLUSMALLINT field) {
  char buf[512] = {0};
  SQLSMALLINT length = 0;
  if (!SQL_SUCCEEDED(SQLColAttribute(stmt, col, field, buf, sizeof buf, &length, nullptr))) return "";
  return buf;
}

ColumnInfo DescribeColumn(SQLHSTMT stmt, SQLUSMALLINT col) {
  SQLCHAR name[512] = {0};
  SQLSMALLINT name_length = 0, sql_type = 0, digits = 0, nullable = 0;
  SQLULEN size = 0;
  SQLDescribeCol(stmt, col, name, sizeof name, &name_length, &sql_type, &size, &digits, &nullable);
  ColumnInfo c;
  c.name = reinterpret_cast<char*>(name);
  c.sql_type = sql_type;
  c.size = size;
  c.scale = digits;
  c.type = TypeCode(sql_type, ColumnText(stmt, col, SQL_DESC_TYPE_NAME));
  return c;
}

// Reads a character or binary column whole, in pieces. False on SQL NULL.
bool ReadChunks(SQLHSTMT stmt, SQLUSMALLINT col, SQLSMALLINT c_type, std::string& out,
                SQLRETURN& rc) {
  out.clear();
  const size_t terminator = c_type == SQL_C_CHAR ? 1 : 0;
  char buf[4096];
  for (;;) {
    SQLLEN ind = 0;
    rc = SQLGetData(stmt, col, c_type, buf, sizeof buf, &ind);
    if (rc == SQL_NO_DATA) return true;
    if (!SQL_SUCCEEDED(rc)) return true;
    if (ind == SQL_NULL_DATA) return false;
    size_t room = sizeof buf - terminator;
    size_t got = (ind == SQL_NO_TOTAL || static_cast<size_t>(ind) > room) ? room
                                                                           : static_cast<size_t>(ind);
    out.append(buf, got);
    if (rc == SQL_SUCCESS) return true;
    if (got < room) return true;  // a warning other than truncation
  }
}

Variant IntegerVariant(int64_t v, int type) {
  if ((type == kTypeSmallInt || type == kTypeTinyInt) && v >= INT16_MIN && v <= INT16_MAX) {
    return Variant(static_cast<int16_t>(v));
  }
  if (v >= INT32_MIN && v <= INT32_MAX) return Variant(static_cast<int32_t>(v));
  return Variant(static_cast<double>(v));
}

Variant NumericVariant(const std::string& text) {
  if (std::optional<Currency> c = Currency::Parse(text)) return Variant(*c);
  if (std::optional<double> d = ParseNumber(text)) return Variant(*d);
  return Variant(text);
}

Variant DateVariant(const std::string& text, int type) {
  std::string t = text;
  if (type == kTypeTime && t.size() >= 5 && t[2] == ':') t = "1899-12-30 " + t;
  size_t dot = t.find('.', 10);
  if (dot != std::string::npos) t.resize(dot);
  if (std::optional<double> d = ParseDate(t)) return Variant::Date(*d);
  return Variant(text);
}

// Reads one value of the current row. Raises through `fail` on a driver error.
template <typename Fail>
Variant ReadValue(SQLHSTMT stmt, SQLUSMALLINT col, int type, Fail&& fail) {
  SQLLEN ind = 0;
  SQLRETURN rc = SQL_SUCCESS;
  switch (type) {
    case kTypeSmallInt:
    case kTypeInteger:
    case kTypeTinyInt:
    case kTypeBigInt: {
      SQLBIGINT v = 0;
      rc = SQLGetData(stmt, col, SQL_C_SBIGINT, &v, sizeof v, &ind);
      if (!SQL_SUCCEEDED(rc)) fail();
      return ind == SQL_NULL_DATA ? Variant::Null() : IntegerVariant(v, type);
    }
    case kTypeSingle:
    case kTypeDouble: {
      double v = 0;
      rc = SQLGetData(stmt, col, SQL_C_DOUBLE, &v, sizeof v, &ind);
      if (!SQL_SUCCEEDED(rc)) fail();
      return ind == SQL_NULL_DATA ? Variant::Null() : Variant(v);
    }
    case kTypeBoolean: {
      unsigned char v = 0;
      rc = SQLGetData(stmt, col, SQL_C_BIT, &v, sizeof v, &ind);
      if (!SQL_SUCCEEDED(rc)) fail();
      return ind == SQL_NULL_DATA ? Variant::Null() : Variant(v != 0);
    }
    default:
      break;
  }
  bool binary = type == kTypeBinary || type == kTypeVarBinary || type == kTypeLongVarBinary;
  std::string text;
  bool present = ReadChunks(stmt, col, binary ? SQL_C_BINARY : SQL_C_CHAR, text, rc);
  if (!SQL_SUCCEEDED(rc) && rc != SQL_NO_DATA) fail();
  if (!present) return Variant::Null();
  if (type == kTypeNumeric) return NumericVariant(text);
  if (type == kTypeDate || type == kTypeTime || type == kTypeDateTime) return DateVariant(text, type);
  return Variant(std::move(text));
}

// --- Parameters --------------------------------------------------------------------------------

// Storage of one bound parameter; it must outlive the execution.
struct BoundValue {
  std::string text;
  SQLBIGINT integer = 0;
  double real = 0;
  SQL_DATE_STRUCT date{};
  SQL_TIMESTAMP_STRUCT timestamp{};
  SQLLEN ind = 0;
};

int64_t ToInt64(const Variant& v) {
  switch (v.kind()) {
    case VarKind::kInteger:
    case VarKind::kLong:
    case VarKind::kBoolean:
      return v.ToLong();
    case VarKind::kCurrency:
      return RoundHalfEvenChecked(static_cast<double>(v.currency_value().raw()) / Currency::kScale,
                                  INT64_MIN, INT64_MAX);
    default:
      return RoundHalfEvenChecked(v.ToDouble(), -9'007'199'254'740'992LL, 9'007'199'254'740'992LL);
  }
}

std::string ToParamText(const Variant& v) {
  return v.IsString() ? v.string_value() : v.ToInvariantText();
}

void FillDate(double serial, BoundValue& b) {
  DateTimeParts p = PartsOf(serial);
  b.date.year = static_cast<SQLSMALLINT>(p.date.year);
  b.date.month = static_cast<SQLUSMALLINT>(p.date.month);
  b.date.day = static_cast<SQLUSMALLINT>(p.date.day);
  b.timestamp.year = b.date.year;
  b.timestamp.month = b.date.month;
  b.timestamp.day = b.date.day;
  b.timestamp.hour = static_cast<SQLUSMALLINT>(p.hour);
  b.timestamp.minute = static_cast<SQLUSMALLINT>(p.minute);
  b.timestamp.second = static_cast<SQLUSMALLINT>(p.second);
}

SQLRETURN BindParam(SQLHSTMT stmt, SQLUSMALLINT number, const Param& p, BoundValue& b) {
  const bool null = p.value.IsNull() || p.value.IsEmpty();
  b.ind = null ? SQL_NULL_DATA : 0;
  SQLSMALLINT c_type = SQL_C_CHAR, sql_type = SQL_VARCHAR, digits = 0;
  SQLULEN size = 0;
  SQLPOINTER data = nullptr;
  SQLLEN buffer_length = 0;
  switch (p.kind) {
    case ParamKind::kInteger:
      c_type = SQL_C_SBIGINT, sql_type = SQL_BIGINT, data = &b.integer;
      if (!null) b.integer = ToInt64(p.value);
      break;
    case ParamKind::kDouble:
      c_type = SQL_C_DOUBLE, sql_type = SQL_DOUBLE, data = &b.real;
      if (!null) b.real = p.value.ToDouble();
      break;
    case ParamKind::kAmount: {
      int scale = p.scale < 0 ? 0 : (p.scale > 4 ? 4 : p.scale);
      sql_type = SQL_DECIMAL, size = static_cast<SQLULEN>(p.precision);
      digits = static_cast<SQLSMALLINT>(scale);
      if (!null) b.text = RoundToScale(p.value.ToCurrency(), scale).ToFixed(scale);
      break;
    }
    case ParamKind::kText:
    case ParamKind::kLongText:
      sql_type = p.kind == ParamKind::kText ? SQL_VARCHAR : SQL_LONGVARCHAR;
      if (!null) b.text = ToParamText(p.value);
      size = b.text.empty() ? 1 : b.text.size();
      break;
    case ParamKind::kDate:
      c_type = SQL_C_TYPE_DATE, sql_type = SQL_TYPE_DATE, size = 10, data = &b.date;
      if (!null) FillDate(p.value.ToDate(), b);
      break;
    case ParamKind::kDateTime:
      c_type = SQL_C_TYPE_TIMESTAMP, sql_type = SQL_TYPE_TIMESTAMP, size = 19, data = &b.timestamp;
      if (!null) FillDate(p.value.ToDate(), b);
      break;
  }
  if (c_type == SQL_C_CHAR) {
    data = b.text.data();
    buffer_length = static_cast<SQLLEN>(b.text.size());
    if (!null) b.ind = static_cast<SQLLEN>(b.text.size());
  }
  return SQLBindParameter(stmt, number, SQL_PARAM_INPUT, c_type, sql_type, size, digits, data,
                          buffer_length, &b.ind);
}

}  // namespace

// --- OdbcError, RowSet ---------------------------------------------------------------------------

std::string OdbcError::Description() const { return "[" + sqlstate + "] " + message; }

RowSet::RowSet(std::vector<ColumnInfo> columns, std::vector<std::vector<Variant>> rows)
    : columns_(std::move(columns)), rows_(std::move(rows)) {}

const ColumnInfo& RowSet::column(size_t index) const {
  if (index >= columns_.size()) throw VbError(kErrItemNotFound);
  return columns_[index];
}

std::optional<size_t> RowSet::ColumnIndex(std::string_view name) const {
  for (size_t i = 0; i < columns_.size(); ++i) {
    if (EqualsNoCase(columns_[i].name, name)) return i;
  }
  return std::nullopt;
}

const Variant& RowSet::Get(size_t column) const {
  if (column >= columns_.size()) throw VbError(kErrItemNotFound);
  if (AtEnd()) throw VbError(kErrNoCurrentRow);
  return rows_[position_][column];
}

const Variant& RowSet::Get(std::string_view column) const {
  std::optional<size_t> index = ColumnIndex(column);
  if (!index) throw VbError(kErrItemNotFound);
  return Get(*index);
}

const Variant& RowSet::At(size_t row, size_t column) const {
  if (column >= columns_.size()) throw VbError(kErrItemNotFound);
  if (row >= rows_.size()) throw VbError(kErrNoCurrentRow);
  return rows_[row][column];
}

// --- Connection --------------------------------------------------------------------------------

struct Connection::Handles {
  EnvHandle env;
  DbcHandle dbc;
  bool connected = false;
};

Connection::Connection() : h_(std::make_unique<Handles>()) {}

Connection::~Connection() {
  // The cached statements go before their connection handle.
  ForgetSession();
  if (h_->connected) {
    if (in_transaction_) SQLEndTran(SQL_HANDLE_DBC, h_->dbc.get(), SQL_ROLLBACK);
    SQLDisconnect(h_->dbc.get());
  }
}

namespace {

// Class 08 is the connection's own failure; 2006 and 2013 are the server gone or lost mid-query.
bool ConnectionLost(const std::vector<OdbcError>& records) {
  for (const OdbcError& r : records) {
    if (r.sqlstate.starts_with("08") || r.native == 2006 || r.native == 2013) return true;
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

VbError Connection::Failure(int16_t handle_type, void* handle, const std::string& what) {
  std::vector<OdbcError> records = ReadDiagnostics(handle_type, handle);
  if (records.empty()) records.push_back(OdbcError{"HY000", 0, what});
  errors_ = std::move(records);
  if (in_transaction_ && (ConnectionLost(errors_) || TransactionRolledBack(errors_))) lost_ = true;
  return VbError(kErrDatabase, errors_.front().Description());
}

VbError Connection::LostFailure() {
  errors_ = {OdbcError{"08S01", 0,
                       "Connexion perdue pendant la transaction : rien n'en a été enregistré"}};
  return VbError(kErrDatabase, errors_.front().Description());
}

void Connection::ForgetSession() {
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
  connection_string_ = connection_string;
  recompiles_writes_ = false;
  time_limit_ = StatementTimeLimit::kOdbcAttribute;
  session_time_limit_ = -1;
  manual_commit_ = false;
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
  SQLCHAR out[2048];
  SQLSMALLINT out_length = 0;
  SQLRETURN rc = SQLDriverConnect(h_->dbc.get(), nullptr, Chars(connection_string), SQL_NTS, out,
                                  sizeof out, &out_length, SQL_DRIVER_NOPROMPT);
  if (!SQL_SUCCEEDED(rc)) {
    VbError e = Failure(SQL_HANDLE_DBC, h_->dbc.get(), "connection refused");
    h_->dbc.Reset();
    h_->env.Reset();
    throw e;
  }
  h_->connected = true;
  in_transaction_ = false;
  lost_ = false;
  if (timeout > 0) {
    SQLSetConnectAttr(h_->dbc.get(), SQL_ATTR_CONNECTION_TIMEOUT, IntAttr(timeout), 0);
  }
  // Reading rows other sessions have not committed yet is what the engine always did; a driver
  // that cannot do it keeps its own level.
  SQLSetConnectAttr(h_->dbc.get(), SQL_ATTR_TXN_ISOLATION, IntAttr(SQL_TXN_READ_UNCOMMITTED), 0);
  char dbms[64] = {0};
  SQLSMALLINT dbms_length = 0;
  recompiles_writes_ = SQL_SUCCEEDED(SQLGetInfo(h_->dbc.get(), SQL_DBMS_NAME, dbms, sizeof dbms, &dbms_length)) &&
                       std::string_view(dbms).starts_with("SQLite");
}

void Connection::Close() {
  if (!h_->connected) throw VbError(kErrObjectClosed);
  ForgetSession();
  if ((in_transaction_ || manual_commit_) && !lost_) SQLEndTran(SQL_HANDLE_DBC, h_->dbc.get(), SQL_ROLLBACK);
  in_transaction_ = false;
  lost_ = false;
  manual_commit_ = false;
  h_->connected = false;
  SQLDisconnect(h_->dbc.get());
  h_->dbc.Reset();
  h_->env.Reset();
}

bool Connection::is_open() const { return h_->connected; }

void* Connection::native_handle() const { return h_->dbc.get(); }

void Connection::SetSessionStatementTime(int seconds) {
  if (time_limit_ != StatementTimeLimit::kSessionMaxStatementTime) return;
  if (seconds < 0) seconds = 0;
  StmtHandle stmt;
  if (!SQL_SUCCEEDED(stmt.Allocate(h_->dbc.get()))) {
    throw Failure(SQL_HANDLE_DBC, h_->dbc.get(), "statement time-out");
  }
  const std::string sql = "SET SESSION max_statement_time = " + std::to_string(seconds);
  if (!SQL_SUCCEEDED(SQLExecDirect(stmt.get(), Chars(sql), SQL_NTS))) {
    throw Failure(SQL_HANDLE_STMT, stmt.get(), "statement time-out");
  }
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
    // The reads since the last commit ran in an implicit transaction: ended here, before
    // auto-commit comes back (a transaction still open is its owner's to end).
    if (!in_transaction_) SQLEndTran(SQL_HANDLE_DBC, h_->dbc.get(), SQL_COMMIT);
    manual_commit_ = false;
    if (!in_transaction_) {
      SQLRETURN rc = SQLSetConnectAttr(h_->dbc.get(), SQL_ATTR_AUTOCOMMIT, IntAttr(SQL_AUTOCOMMIT_ON), 0);
      if (!SQL_SUCCEEDED(rc)) throw Failure(SQL_HANDLE_DBC, h_->dbc.get(), "auto-commit");
    }
    return;
  }
  if (!in_transaction_) {
    SQLRETURN rc = SQLSetConnectAttr(h_->dbc.get(), SQL_ATTR_AUTOCOMMIT, IntAttr(SQL_AUTOCOMMIT_OFF), 0);
    if (!SQL_SUCCEEDED(rc)) throw Failure(SQL_HANDLE_DBC, h_->dbc.get(), "auto-commit");
  }
  manual_commit_ = true;
}

void Connection::CommitOutsideWrite(bool succeeded) {
  if (!manual_commit_ || in_transaction_ || !h_->connected) return;
  SQLRETURN rc = SQLEndTran(SQL_HANDLE_DBC, h_->dbc.get(), succeeded ? SQL_COMMIT : SQL_ROLLBACK);
  if (succeeded && !SQL_SUCCEEDED(rc)) throw Failure(SQL_HANDLE_DBC, h_->dbc.get(), "commit");
}

void Connection::BeginTransaction() {
  if (!h_->connected) throw VbError(kErrObjectClosed);
  // In manual-commit mode auto-commit is already off: the transaction is the server's current one.
  SQLRETURN rc = manual_commit_ ? SQL_SUCCESS
                                : SQLSetConnectAttr(h_->dbc.get(), SQL_ATTR_AUTOCOMMIT, IntAttr(SQL_AUTOCOMMIT_OFF), 0);
  if (!SQL_SUCCEEDED(rc)) throw Failure(SQL_HANDLE_DBC, h_->dbc.get(), "begin transaction");
  in_transaction_ = true;
  lost_ = false;
}

void Connection::Commit() {
  if (!h_->connected) throw VbError(kErrObjectClosed);
  if (lost_) {
    // The server rolled the work back when it lost the session; a COMMIT now could only reach a
    // new session and report a success that never happened.
    VbError e = LostFailure();
    in_transaction_ = false;
    lost_ = false;
    if (!manual_commit_) SQLSetConnectAttr(h_->dbc.get(), SQL_ATTR_AUTOCOMMIT, IntAttr(SQL_AUTOCOMMIT_ON), 0);
    throw e;
  }
  SQLRETURN rc = SQLEndTran(SQL_HANDLE_DBC, h_->dbc.get(), SQL_COMMIT);
  if (!SQL_SUCCEEDED(rc)) throw Failure(SQL_HANDLE_DBC, h_->dbc.get(), "commit");
  in_transaction_ = false;
  if (!manual_commit_) SQLSetConnectAttr(h_->dbc.get(), SQL_ATTR_AUTOCOMMIT, IntAttr(SQL_AUTOCOMMIT_ON), 0);
}

void Connection::Rollback() {
  if (!h_->connected) throw VbError(kErrObjectClosed);
  SQLRETURN rc = SQLEndTran(SQL_HANDLE_DBC, h_->dbc.get(), SQL_ROLLBACK);
  in_transaction_ = false;
  lost_ = false;
  if (!manual_commit_) SQLSetConnectAttr(h_->dbc.get(), SQL_ATTR_AUTOCOMMIT, IntAttr(SQL_AUTOCOMMIT_ON), 0);
  if (!SQL_SUCCEEDED(rc)) throw Failure(SQL_HANDLE_DBC, h_->dbc.get(), "rollback");
}

std::vector<ConnectionProperty> Connection::Properties() {
  if (!h_->connected) throw VbError(kErrObjectClosed);
  static const std::pair<SQLUSMALLINT, const char*> kTexts[] = {
      {SQL_DBMS_NAME, "DBMS Name"},           {SQL_DBMS_VER, "DBMS Version"},
      {SQL_DRIVER_NAME, "Driver Name"},       {SQL_DRIVER_VER, "Driver Version"},
      {SQL_DRIVER_ODBC_VER, "Driver ODBC Version"}, {SQL_SERVER_NAME, "Server Name"},
      {SQL_DATABASE_NAME, "Current Catalog"}, {SQL_USER_NAME, "User Name"},
      {SQL_DATA_SOURCE_NAME, "Data Source Name"},
  };
  std::vector<ConnectionProperty> out;
  for (const auto& [info, name] : kTexts) {
    char buf[512] = {0};
    SQLSMALLINT length = 0;
    if (!SQL_SUCCEEDED(SQLGetInfo(h_->dbc.get(), info, buf, sizeof buf, &length))) continue;
    out.push_back({name, buf});
  }
  SQLUINTEGER isolation = 0;
  if (SQL_SUCCEEDED(SQLGetConnectAttr(h_->dbc.get(), SQL_ATTR_TXN_ISOLATION, &isolation, 0, nullptr))) {
    out.push_back({"Isolation Level", std::to_string(isolation)});
  }
  return out;
}

// --- Command -----------------------------------------------------------------------------------

struct Command::Stmt {
  StmtHandle handle;
  bool prepared = false;
  int prepared_limit = -1;  // the time-out written into the prepared text; -1 when none is
  std::vector<BoundValue> bound;
};

Command::Command(Connection* connection, std::string sql)
    : connection_(connection), sql_(std::move(sql)) {
  if (connection_ == nullptr) throw VbError(kErrObjectNotSet);
}

Command::~Command() = default;

void Command::set_sql(std::string sql) {
  sql_ = std::move(sql);
  stmt_.reset();
}

size_t Command::AddParam(Param p) {
  params_.push_back(std::move(p));
  return params_.size() - 1;
}

namespace {
template <typename T>
Variant OrNull(const std::optional<T>& v) {
  return v ? Variant(*v) : Variant::Null();
}
}  // namespace

size_t Command::AddInteger(std::string name, std::optional<int64_t> value) {
  Variant v = Variant::Null();
  if (value) {
    v = (*value >= INT32_MIN && *value <= INT32_MAX) ? Variant(static_cast<int32_t>(*value))
                                                     : Variant(static_cast<double>(*value));
  }
  return AddParam(Param{std::move(name), ParamKind::kInteger, v});
}

size_t Command::AddAmount(std::string name, std::optional<Currency> value, int precision, int scale) {
  return AddParam(Param{std::move(name), ParamKind::kAmount, OrNull(value), precision, scale});
}

size_t Command::AddDouble(std::string name, std::optional<double> value) {
  return AddParam(Param{std::move(name), ParamKind::kDouble, OrNull(value)});
}

size_t Command::AddText(std::string name, std::optional<std::string> value) {
  return AddParam(Param{std::move(name), ParamKind::kText, OrNull(value)});
}

size_t Command::AddDate(std::string name, std::optional<double> value) {
  return AddParam(Param{std::move(name), ParamKind::kDate,
                        value ? Variant::Date(*value) : Variant::Null()});
}

size_t Command::AddDateTime(std::string name, std::optional<double> value) {
  return AddParam(Param{std::move(name), ParamKind::kDateTime,
                        value ? Variant::Date(*value) : Variant::Null()});
}

size_t Command::AddNull(std::string name, ParamKind kind) {
  return AddParam(Param{std::move(name), kind, Variant::Null()});
}

Param& Command::param(size_t index) {
  if (index >= params_.size()) throw VbError(kErrItemNotFound);
  return params_[index];
}

const Param& Command::param(size_t index) const {
  if (index >= params_.size()) throw VbError(kErrItemNotFound);
  return params_[index];
}

namespace {
thread_local uint64_t statements_run = 0;

// True for a statement whose first word is INSERT, UPDATE, DELETE or REPLACE.
bool IsWrite(std::string_view sql) {
  size_t i = 0;
  while (i < sql.size() && (sql[i] == ' ' || sql[i] == '\t' || sql[i] == '\r' || sql[i] == '\n')) ++i;
  std::string_view rest = sql.substr(i);
  for (std::string_view word : {"INSERT", "UPDATE", "DELETE", "REPLACE"}) {
    if (rest.size() > word.size() && EqualsNoCase(rest.substr(0, word.size()), word) &&
        (rest[word.size()] == ' ' || rest[word.size()] == '\t' || rest[word.size()] == '\r' ||
         rest[word.size()] == '\n')) {
      return true;
    }
  }
  return false;
}
}  // namespace

uint64_t StatementsRun() { return statements_run; }

void Command::Run() {
  if (!connection_->is_open()) throw VbError(kErrObjectClosed);
  if (connection_->lost_in_transaction()) throw connection_->LostFailure();
  ++statements_run;
  if (!stmt_) {
    stmt_ = std::make_unique<Stmt>();
    if (!SQL_SUCCEEDED(stmt_->handle.Allocate(connection_->native_handle()))) {
      VbError e = connection_->Failure(SQL_HANDLE_DBC, connection_->native_handle(), "statement");
      stmt_.reset();
      throw e;
    }
  }
  SQLHSTMT h = stmt_->handle.get();
  SQLFreeStmt(h, SQL_CLOSE);
  // The session's limit serves most statements; one with another time-out carries its own in its
  // text, so that the session's does not move back and forth.
  const std::string limit_text = connection_->StatementTimePrefix(timeout_seconds_);
  SQLSetStmtAttr(h, SQL_ATTR_QUERY_TIMEOUT, IntAttr(static_cast<SQLULEN>(timeout_seconds_)), 0);
  auto text = [&] { return limit_text + sent_prefix_ + sql_; };
  SQLRETURN rc;
  if (params_.empty() && !keep_prepared_) {
    rc = SQLExecDirect(h, Chars(text()), SQL_NTS);
  } else {
    const int prepared_limit = limit_text.empty() ? -1 : (timeout_seconds_ < 0 ? 0 : timeout_seconds_);
    if (!stmt_->prepared || stmt_->prepared_limit != prepared_limit) {
      rc = SQLPrepare(h, Chars(text()), SQL_NTS);
      if (!SQL_SUCCEEDED(rc)) {
        stmt_->prepared = false;
        throw connection_->Failure(SQL_HANDLE_STMT, h, "prepare");
      }
      stmt_->prepared = true;
      stmt_->prepared_limit = prepared_limit;
    }
    SQLFreeStmt(h, SQL_RESET_PARAMS);
    stmt_->bound.assign(params_.size(), BoundValue{});
    for (size_t i = 0; i < params_.size(); ++i) {
      rc = BindParam(h, static_cast<SQLUSMALLINT>(i + 1), params_[i], stmt_->bound[i]);
      if (!SQL_SUCCEEDED(rc)) throw connection_->Failure(SQL_HANDLE_STMT, h, "bind");
    }
    rc = SQLExecute(h);
  }
  const bool succeeded = SQL_SUCCEEDED(rc) || rc == SQL_NO_DATA;
  if (!succeeded) {
    VbError e = connection_->Failure(SQL_HANDLE_STMT, h, "execute");
    if (IsWrite(sql_)) connection_->CommitOutsideWrite(false);
    throw e;
  }
}

int64_t Command::Execute() {
  Run();
  SQLHSTMT h = stmt_->handle.get();
  SQLLEN rows = -1;
  if (!sent_prefix_.empty() || !SQL_SUCCEEDED(SQLRowCount(h, &rows))) rows = -1;
  SQLFreeStmt(h, SQL_CLOSE);
  if (IsWrite(sql_)) connection_->CommitOutsideWrite(true);
  return rows;
}

RowSet Command::Query() {
  Run();
  SQLHSTMT h = stmt_->handle.get();
  SQLSMALLINT count = 0;
  SQLNumResultCols(h, &count);
  std::vector<ColumnInfo> columns;
  for (SQLSMALLINT c = 1; c <= count; ++c) {
    columns.push_back(DescribeColumn(h, static_cast<SQLUSMALLINT>(c)));
  }
  std::vector<std::vector<Variant>> rows;
  auto fail = [&] { throw connection_->Failure(SQL_HANDLE_STMT, h, "fetch"); };
  while (count > 0) {
    SQLRETURN rc = SQLFetch(h);
    if (rc == SQL_NO_DATA) break;
    if (!SQL_SUCCEEDED(rc)) fail();
    std::vector<Variant> row;
    row.reserve(columns.size());
    for (size_t c = 0; c < columns.size(); ++c) {
      row.push_back(ReadValue(h, static_cast<SQLUSMALLINT>(c + 1), columns[c].type, fail));
    }
    rows.push_back(std::move(row));
  }
  SQLFreeStmt(h, SQL_CLOSE);
  if (IsWrite(sql_)) connection_->CommitOutsideWrite(true);
  return RowSet(std::move(columns), std::move(rows));
}

Currency RoundToScale(Currency value, int scale) {
  if (scale >= 4) return value;
  if (scale < 0) scale = 0;
  int64_t factor = 1;
  for (int i = scale; i < 4; ++i) factor *= 10;
  int64_t raw = value.raw();
  int64_t q = raw / factor;
  int64_t r = raw % factor;
  if ((r < 0 ? -r : r) * 2 >= factor) q += raw < 0 ? -1 : 1;
  int64_t out = 0;
  if (__builtin_mul_overflow(q, factor, &out)) throw VbError(kErrOverflow);
  return Currency::FromRaw(out);
}

}  // namespace remuvax
