#include "runtime/db/odbc.h"

#include <sql.h>
#include <sqlext.h>

#include <algorithm>
#include <charconv>
#include <deque>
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

Variant NumericVariant(std::string_view text) {
  if (std::optional<Currency> c = Currency::Parse(text)) return Variant(*c);
  if (std::optional<double> d = ParseNumber(text)) return Variant(*d);
  return Variant(text);
}

Variant DateVariant(std::string_view text, int type) {
  if (type == kTypeTime && text.size() >= 5 && text[2] == ':') {
    std::string t = "1899-12-30 " + std::string(text);
    size_t dot = t.find('.', 10);
    if (dot != std::string::npos) t.resize(dot);
    if (std::optional<double> d = ParseDate(t)) return Variant::Date(*d);
    return Variant(text);
  }
  std::string_view t = text;
  size_t dot = t.find('.', 10);
  if (dot != std::string_view::npos) t = t.substr(0, dot);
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

// One parameter as the driver was given it: its types and the buffers the driver reads at every
// execution. The buffers stay where they are while bound; a value is copied into them in place.
struct ParamSlot {
  bool bound = false;
  SQLSMALLINT c_type = 0;
  SQLSMALLINT sql_type = 0;
  SQLSMALLINT digits = 0;
  SQLULEN size = 0;
  std::unique_ptr<char[]> text;  // characters of a text or amount parameter
  size_t capacity = 0;           // bytes of `text`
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

void FillDate(double serial, ParamSlot& s) {
  DateTimeParts p = PartsOf(serial);
  s.date.year = static_cast<SQLSMALLINT>(p.date.year);
  s.date.month = static_cast<SQLUSMALLINT>(p.date.month);
  s.date.day = static_cast<SQLUSMALLINT>(p.date.day);
  s.timestamp.year = s.date.year;
  s.timestamp.month = s.date.month;
  s.timestamp.day = s.date.day;
  s.timestamp.hour = static_cast<SQLUSMALLINT>(p.hour);
  s.timestamp.minute = static_cast<SQLUSMALLINT>(p.minute);
  s.timestamp.second = static_cast<SQLUSMALLINT>(p.second);
}

// A text buffer of at least `bytes`, in steps of powers of two, so that a value a little longer
// than the previous one seldom needs a new buffer and a new binding.
size_t TextCapacity(size_t bytes) {
  size_t capacity = 32;
  while (capacity < bytes) capacity *= 2;
  return capacity;
}

// Puts the value of `p` in `s` and returns true when the driver must be given the slot again:
// the first time, and when the parameter's types or its text's room change.
bool FillParam(const Param& p, ParamSlot& s) {
  const bool null = p.value.IsNull() || p.value.IsEmpty();
  SQLSMALLINT c_type = SQL_C_CHAR, sql_type = SQL_VARCHAR, digits = 0;
  SQLULEN size = 0;
  // The characters of a text or amount value; `owned` holds them when they had to be made.
  std::string owned;
  std::string_view chars;
  switch (p.kind) {
    case ParamKind::kInteger:
      c_type = SQL_C_SBIGINT, sql_type = SQL_BIGINT;
      if (!null) s.integer = ToInt64(p.value);
      break;
    case ParamKind::kDouble:
      c_type = SQL_C_DOUBLE, sql_type = SQL_DOUBLE;
      if (!null) s.real = p.value.ToDouble();
      break;
    case ParamKind::kAmount: {
      int scale = p.scale < 0 ? 0 : (p.scale > 4 ? 4 : p.scale);
      sql_type = SQL_DECIMAL, size = static_cast<SQLULEN>(p.precision);
      digits = static_cast<SQLSMALLINT>(scale);
      if (!null) chars = owned = RoundToScale(p.value.ToCurrency(), scale).ToFixed(scale);
      break;
    }
    case ParamKind::kText:
    case ParamKind::kLongText:
      sql_type = p.kind == ParamKind::kText ? SQL_VARCHAR : SQL_LONGVARCHAR;
      if (!null) {
        if (p.value.IsString()) {
          chars = p.value.string_value();
        } else {
          chars = owned = p.value.ToInvariantText();
        }
      }
      break;
    case ParamKind::kDate:
      c_type = SQL_C_TYPE_DATE, sql_type = SQL_TYPE_DATE, size = 10;
      if (!null) FillDate(p.value.ToDate(), s);
      break;
    case ParamKind::kDateTime:
      c_type = SQL_C_TYPE_TIMESTAMP, sql_type = SQL_TYPE_TIMESTAMP, size = 19;
      if (!null) FillDate(p.value.ToDate(), s);
      break;
  }
  const bool text = c_type == SQL_C_CHAR;
  bool rebind = !s.bound || s.c_type != c_type || s.sql_type != sql_type || s.digits != digits;
  if (text && (s.text == nullptr || chars.size() > s.capacity)) {
    s.capacity = TextCapacity(chars.size());
    s.text = std::make_unique<char[]>(s.capacity);
    rebind = true;
  }
  // A text parameter's declared size is its buffer's, so that it holds for every value that fits.
  if (text && p.kind != ParamKind::kAmount) size = s.capacity;
  if (size != s.size) rebind = true;
  s.c_type = c_type, s.sql_type = sql_type, s.digits = digits, s.size = size;
  if (null) {
    s.ind = SQL_NULL_DATA;
  } else if (text) {
    if (!chars.empty()) std::memcpy(s.text.get(), chars.data(), chars.size());
    s.ind = static_cast<SQLLEN>(chars.size());
  } else {
    s.ind = 0;
  }
  return rebind;
}

SQLRETURN BindSlot(SQLHSTMT stmt, SQLUSMALLINT number, ParamSlot& s) {
  SQLPOINTER data = nullptr;
  SQLLEN buffer_length = 0;
  switch (s.c_type) {
    case SQL_C_SBIGINT: data = &s.integer; break;
    case SQL_C_DOUBLE: data = &s.real; break;
    case SQL_C_TYPE_DATE: data = &s.date; break;
    case SQL_C_TYPE_TIMESTAMP: data = &s.timestamp; break;
    default:
      data = s.text.get();
      buffer_length = static_cast<SQLLEN>(s.capacity);
      break;
  }
  return SQLBindParameter(stmt, number, SQL_PARAM_INPUT, s.c_type, s.sql_type, s.size, s.digits, data,
                          buffer_length, &s.ind);
}

// --- Bound result columns ------------------------------------------------------------------------

// A column as it is fetched: into its bound buffer, or with SQLGetData after the fetch when it has
// none (long texts, binary data, texts too wide for a buffer).
struct ColumnSlot {
  int type = kTypeEmpty;
  SQLSMALLINT c_type = 0;  // 0: not bound
  std::unique_ptr<char[]> text;
  size_t capacity = 0;
  SQLBIGINT integer = 0;
  double real = 0;
  unsigned char bit = 0;
  SQLLEN ind = 0;
};

// The widest text column fetched into a buffer; wider ones are read with SQLGetData.
constexpr size_t kWidestBoundText = 8192;

// Chooses how `c` is fetched and sizes its buffer. `octets` is the driver's length in bytes of
// the column (MariaDB counts four per character of a utf8mb4 text).
void PlanColumn(const ColumnInfo& c, SQLLEN octets, ColumnSlot& slot) {
  slot.type = c.type;
  switch (c.type) {
    case kTypeSmallInt:
    case kTypeInteger:
    case kTypeTinyInt:
    case kTypeBigInt:
      slot.c_type = SQL_C_SBIGINT;
      return;
    case kTypeSingle:
    case kTypeDouble:
      slot.c_type = SQL_C_DOUBLE;
      return;
    case kTypeBoolean:
      slot.c_type = SQL_C_BIT;
      return;
    case kTypeLongVarChar:
    case kTypeBinary:
    case kTypeVarBinary:
    case kTypeLongVarBinary:
      return;
    case kTypeNumeric:
    case kTypeDate:
    case kTypeTime:
    case kTypeDateTime:
      // Their text: digits, sign and point, or a date and time with fractions. A value longer
      // than that (SQLite stores whatever it is given) is read again whole.
      slot.capacity = std::max<size_t>(64, c.size + 8);
      break;
    default: {
      const size_t chars = static_cast<size_t>(c.size);
      const size_t bytes = std::max(octets > 0 ? static_cast<size_t>(octets) : 0, chars * 4);
      if (chars == 0 || bytes > kWidestBoundText) return;
      slot.capacity = bytes + 1;
      break;
    }
  }
  slot.c_type = SQL_C_CHAR;
  slot.text = std::make_unique<char[]>(slot.capacity);
}

SQLRETURN BindColumn(SQLHSTMT stmt, SQLUSMALLINT number, ColumnSlot& slot) {
  switch (slot.c_type) {
    case SQL_C_SBIGINT:
      return SQLBindCol(stmt, number, SQL_C_SBIGINT, &slot.integer, sizeof slot.integer, &slot.ind);
    case SQL_C_DOUBLE:
      return SQLBindCol(stmt, number, SQL_C_DOUBLE, &slot.real, sizeof slot.real, &slot.ind);
    case SQL_C_BIT:
      return SQLBindCol(stmt, number, SQL_C_BIT, &slot.bit, sizeof slot.bit, &slot.ind);
    default:
      return SQLBindCol(stmt, number, SQL_C_CHAR, slot.text.get(), static_cast<SQLLEN>(slot.capacity),
                        &slot.ind);
  }
}

// The value fetched into a bound column's buffer. A text longer than the buffer is read again,
// whole, with SQLGetData (which both drivers answer from the value's start).
template <typename Fail>
Variant BoundValue(SQLHSTMT stmt, SQLUSMALLINT col, const ColumnSlot& slot, Fail&& fail) {
  if (slot.ind == SQL_NULL_DATA) return Variant::Null();
  switch (slot.c_type) {
    case SQL_C_SBIGINT:
      return IntegerVariant(slot.integer, slot.type);
    case SQL_C_DOUBLE:
      return Variant(slot.real);
    case SQL_C_BIT:
      return Variant(slot.bit != 0);
    default:
      break;
  }
  if (slot.ind == SQL_NO_TOTAL || slot.ind < 0 || static_cast<size_t>(slot.ind) >= slot.capacity) {
    return ReadValue(stmt, col, slot.type, fail);
  }
  std::string_view text(slot.text.get(), static_cast<size_t>(slot.ind));
  if (slot.type == kTypeNumeric) return NumericVariant(text);
  if (slot.type == kTypeDate || slot.type == kTypeTime || slot.type == kTypeDateTime) {
    return DateVariant(text, slot.type);
  }
  return Variant(text);
}

}  // namespace

// --- OdbcError, RowSet ---------------------------------------------------------------------------

std::string OdbcError::Description() const { return "[" + sqlstate + "] " + message; }

RowSet::RowSet(std::shared_ptr<const std::vector<ColumnInfo>> columns, std::vector<Variant> values)
    : columns_(std::move(columns)), values_(std::move(values)) {
  const size_t width = column_count();
  row_count_ = width == 0 ? 0 : values_.size() / width;
}

const ColumnInfo& RowSet::column(size_t index) const {
  if (index >= column_count()) throw VbError(kErrItemNotFound);
  return (*columns_)[index];
}

std::optional<size_t> RowSet::ColumnIndex(std::string_view name) const {
  for (size_t i = 0; i < column_count(); ++i) {
    if (EqualsNoCase((*columns_)[i].name, name)) return i;
  }
  return std::nullopt;
}

const Variant& RowSet::Get(size_t column) const {
  if (column >= column_count()) throw VbError(kErrItemNotFound);
  if (AtEnd()) throw VbError(kErrNoCurrentRow);
  return values_[position_ * columns_->size() + column];
}

const Variant& RowSet::Get(std::string_view column) const {
  std::optional<size_t> index = ColumnIndex(column);
  if (!index) throw VbError(kErrItemNotFound);
  return Get(*index);
}

const Variant& RowSet::At(size_t row, size_t column) const {
  if (column >= column_count()) throw VbError(kErrItemNotFound);
  if (row >= row_count_) throw VbError(kErrNoCurrentRow);
  return values_[row * columns_->size() + column];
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
  fetches_bound_columns_ = false;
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
  // Bound buffers are only used where a long value's column, left unbound, can still be read
  // after them, and a text too long for its buffer can be read again.
  SQLUINTEGER getdata = 0;
  fetches_bound_columns_ =
      SQL_SUCCEEDED(SQLGetInfo(h_->dbc.get(), SQL_GETDATA_EXTENSIONS, &getdata, sizeof getdata, nullptr)) &&
      (getdata & SQL_GD_ANY_COLUMN) != 0 && (getdata & SQL_GD_ANY_ORDER) != 0 && (getdata & SQL_GD_BOUND) != 0;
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
  int query_timeout = -1;   // the statement's ODBC query time-out; -1 before it is first set
  bool open = false;        // a run began and its cursor was not closed yet (it failed midway)
  // One slot per parameter, in order. A deque, so that adding a parameter moves no slot the
  // driver already holds.
  std::deque<ParamSlot> params;
  // The result columns of the current preparation, known after its first execution: with SQLite
  // the driver settles the type of a computed column then, and keeps it for later executions.
  bool described = false;
  std::shared_ptr<const std::vector<ColumnInfo>> columns;
  std::vector<ColumnSlot> slots;  // one per column; bound where c_type is set
  size_t values_hint = 0;         // values of the previous result, to size the next one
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
  if (stmt_->open) SQLFreeStmt(h, SQL_CLOSE);
  stmt_->open = true;
  // The session's limit serves most statements; one with another time-out carries its own in its
  // text, so that the session's does not move back and forth.
  const std::string limit_text = connection_->StatementTimePrefix(timeout_seconds_);
  if (stmt_->query_timeout != timeout_seconds_) {
    SQLSetStmtAttr(h, SQL_ATTR_QUERY_TIMEOUT, IntAttr(static_cast<SQLULEN>(timeout_seconds_)), 0);
    stmt_->query_timeout = timeout_seconds_;
  }
  auto text = [&] { return limit_text + sent_prefix_ + sql_; };
  SQLRETURN rc;
  if (params_.empty() && !keep_prepared_) {
    // Sent once: its columns are described again for each run, since nothing is kept of them.
    stmt_->described = false;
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
      // A new preparation is described again, and its parameters given to the driver again.
      stmt_->described = false;
      for (ParamSlot& slot : stmt_->params) slot.bound = false;
    }
    BindParams(h);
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
  stmt_->open = false;
  if (IsWrite(sql_)) connection_->CommitOutsideWrite(true);
  return rows;
}

void Command::BindParams(void* handle) {
  SQLHSTMT h = handle;
  while (stmt_->params.size() < params_.size()) stmt_->params.emplace_back();
  for (size_t i = 0; i < params_.size(); ++i) {
    ParamSlot& slot = stmt_->params[i];
    if (!FillParam(params_[i], slot)) continue;
    slot.bound = false;
    if (!SQL_SUCCEEDED(BindSlot(h, static_cast<SQLUSMALLINT>(i + 1), slot))) {
      throw connection_->Failure(SQL_HANDLE_STMT, h, "bind");
    }
    slot.bound = true;
  }
}

void Command::DescribeResult(void* handle) {
  SQLHSTMT h = handle;
  // The buffers of a previous result must not be written into by this one.
  if (!stmt_->slots.empty()) SQLFreeStmt(h, SQL_UNBIND);
  stmt_->slots.clear();
  stmt_->columns.reset();
  SQLSMALLINT count = 0;
  SQLNumResultCols(h, &count);
  auto columns = std::make_shared<std::vector<ColumnInfo>>();
  columns->reserve(static_cast<size_t>(count));
  for (SQLSMALLINT c = 1; c <= count; ++c) {
    columns->push_back(DescribeColumn(h, static_cast<SQLUSMALLINT>(c)));
  }
  stmt_->slots.resize(columns->size());
  for (size_t c = 0; c < columns->size(); ++c) {
    ColumnSlot& slot = stmt_->slots[c];
    const ColumnInfo& info = (*columns)[c];
    slot.type = info.type;
    if (!connection_->fetches_bound_columns()) continue;
    const auto number = static_cast<SQLUSMALLINT>(c + 1);
    SQLLEN octets = 0;
    if (info.type == kTypeChar || info.type == kTypeVarChar || info.type == kTypeGuid) {
      if (!SQL_SUCCEEDED(SQLColAttribute(h, number, SQL_DESC_OCTET_LENGTH, nullptr, 0, nullptr, &octets))) {
        octets = 0;
      }
    }
    PlanColumn(info, octets, slot);
    if (slot.c_type != 0 && !SQL_SUCCEEDED(BindColumn(h, number, slot))) {
      // Read with SQLGetData instead, as a column without a buffer.
      slot.c_type = 0;
      slot.text.reset();
    }
  }
  stmt_->columns = std::move(columns);
  stmt_->described = true;
}

RowSet Command::Query() {
  Run();
  SQLHSTMT h = stmt_->handle.get();
  if (!stmt_->described) DescribeResult(h);
  const std::vector<ColumnSlot>& slots = stmt_->slots;
  const size_t width = slots.size();
  std::vector<Variant> values;
  values.reserve(std::max(width, std::min<size_t>(stmt_->values_hint, 4096)));
  auto fail = [&] { throw connection_->Failure(SQL_HANDLE_STMT, h, "fetch"); };
  while (width > 0) {
    SQLRETURN rc = SQLFetch(h);
    if (rc == SQL_NO_DATA) break;
    if (!SQL_SUCCEEDED(rc)) fail();
    for (size_t c = 0; c < width; ++c) {
      const auto number = static_cast<SQLUSMALLINT>(c + 1);
      const ColumnSlot& slot = slots[c];
      values.push_back(slot.c_type != 0 ? BoundValue(h, number, slot, fail) : ReadValue(h, number, slot.type, fail));
    }
  }
  SQLFreeStmt(h, SQL_CLOSE);
  stmt_->open = false;
  stmt_->values_hint = values.size();
  if (IsWrite(sql_)) connection_->CommitOutsideWrite(true);
  return RowSet(stmt_->columns, std::move(values));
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
