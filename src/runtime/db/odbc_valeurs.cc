/*
 * Converts between the driver's representations and the runtime's Variants: column types to the
 * runtime's type codes, fetched text to numbers and dates, parameters into ParamSlot buffers and
 * result columns into ColumnSlot buffers. DescribeColumn feeds TypeCode, whose code PlanColumn
 * uses to choose a buffer that BindColumn hands to SQLBindCol; columns PlanColumn leaves without a
 * buffer are read with ReadChunks. For parameters, FillParam writes a value into its slot and
 * reports whether BindSlot must bind it again, so a statement run many times keeps its bindings
 * while types and sizes hold. Slots are bound by address, so they must stay in place while the
 * statement uses them.
 */
#include "runtime/db/odbc_valeurs.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <utility>

#include "runtime/text.h"
#include "runtime/vb_date.h"
#include "runtime/vb_error.h"

namespace remuvax::odbc_valeurs {

// --- Result columns ----------------------------------------------------------------------------

int TypeCode(SQLSMALLINT sql_type, const std::string& type_name) {
  // The SQLite driver reports DECIMAL columns as VARCHAR and NUMERIC ones as DOUBLE; its type name
  // tells them apart, so that amounts read the same on every server.
  std::string lower = LowerCase(type_name);
  // The type name is checked before the SQL type: a name starting with decimal or numeric, in any
  // case, gives kTypeNumeric whatever the driver reported, while an empty name, as when the
  // attribute can't be read, leaves the choice to the switch.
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
    // Any type not listed, driver-specific ones included, is read as variable text.
    default:
      return kTypeVarChar;
  }
}

// Reads a text attribute into a 512-byte buffer, so a longer one comes back cut; a failed call
// gives an empty string rather than an error.
static std::string ColumnText(SQLHSTMT stmt, SQLUSMALLINT col, SQLUSMALLINT field) {
  char buf[512] = {0};
  SQLSMALLINT length = 0;
  if (!SQL_SUCCEEDED(SQLColAttribute(stmt, col, field, buf, sizeof buf, &length, nullptr)))
    return "";
  return buf;
}

SQLRETURN DescribeColumn(SQLHSTMT stmt, SQLUSMALLINT col, ColumnInfo& c) {
  SQLCHAR name[512] = {0};
  SQLSMALLINT name_length = 0, sql_type = 0, digits = 0, nullable = 0;
  SQLULEN size = 0;
  const SQLRETURN rc = SQLDescribeCol(stmt, col, name, sizeof name, &name_length, &sql_type, &size,
                                      &digits, &nullable);
  // On failure c is left unchanged and the code goes back to the caller for its diagnostic.
  if (!SQL_SUCCEEDED(rc)) return rc;
  c.name = reinterpret_cast<char*>(name);
  c.sql_type = sql_type;
  c.size = size;
  c.scale = digits;
  c.type = TypeCode(sql_type, ColumnText(stmt, col, SQL_DESC_TYPE_NAME));
  return rc;
}

// Returns false only for a NULL value; every other outcome, errors included, returns true with the
// code in rc, so the caller must check rc. With SQL_C_CHAR the driver ends each piece with a
// terminator, so one byte of the buffer carries no data: a 10,000-character value arrives as 4095,
// 4095 and 1810 bytes.
bool ReadChunks(SQLHSTMT stmt, SQLUSMALLINT col, SQLSMALLINT c_type, std::string& out,
                SQLRETURN& rc) {
  out.clear();
  const size_t terminator = c_type == SQL_C_CHAR ? 1 : 0;
  char buf[4096];
  for (;;) {
    SQLLEN ind = 0;
    rc = SQLGetData(stmt, col, c_type, buf, sizeof buf, &ind);
    // SQL_NO_DATA means the value was already read whole; out keeps what was read before it, and
    // stays empty when it comes first.
    if (rc == SQL_NO_DATA) return true;
    if (!SQL_SUCCEEDED(rc)) return true;
    if (ind == SQL_NULL_DATA) return false;
    size_t room = sizeof buf - terminator;
    // ind gives the bytes left before this piece; when it exceeds the room or is unknown, the
    // buffer is full and more pieces follow.
    size_t got =
        (ind == SQL_NO_TOTAL || static_cast<size_t>(ind) > room) ? room : static_cast<size_t>(ind);
    out.append(buf, got);
    if (rc == SQL_SUCCESS) return true;
    if (got < room) return true;  // a warning other than truncation
  }
}

// Small and tiny integers become 16-bit values when they fit; any integer within 32 bits becomes a
// 32-bit variant; wider ones, such as 5,000,000,000 from a BIGINT, become doubles.
Variant IntegerVariant(int64_t v, int type) {
  if ((type == kTypeSmallInt || type == kTypeTinyInt) && v >= INT16_MIN && v <= INT16_MAX) {
    return Variant(static_cast<int16_t>(v));
  }
  if (v >= INT32_MIN && v <= INT32_MAX) return Variant(static_cast<int32_t>(v));
  return Variant(static_cast<double>(v));
}

// The currency form is tried first, so decimal text keeps its exact digits where it fits; then a
// double; text that is neither comes back as the string itself.
Variant NumericVariant(std::string_view text) {
  if (std::optional<Currency> c = Currency::Parse(text)) return Variant(*c);
  if (std::optional<double> d = ParseNumber(text)) return Variant(*d);
  return Variant(text);
}

Variant DateVariant(std::string_view text, int type) {
  // A time alone is read as that time on the day dates count from.
  std::string with_day;
  std::string_view t = text;
  // A TIME value such as 13:45:00 gets the day the serials count from put in front, so ParseDate
  // yields a serial holding the time alone.
  if (type == kTypeTime && text.size() >= 5 && text[2] == ':') {
    with_day = "1899-12-30 " + std::string(text);
    t = with_day;
  }
  // Fractional seconds are cut at the first point from the tenth character on, so the date part is
  // never searched for one; text ParseDate can't read is returned unchanged as a string.
  size_t dot = t.find('.', 10);
  if (dot != std::string_view::npos) t = t.substr(0, dot);
  if (std::optional<double> d = ParseDate(t)) return Variant::Date(*d);
  return Variant(text);
}

// --- Parameters --------------------------------------------------------------------------------

static int64_t ToInt64(const Variant& v) {
  // Currency goes through its raw count divided by Currency::kScale and half-even rounding over
  // the whole int64 range; other kinds go through a double, limited to plus or minus 2^53, where a
  // double still holds every integer.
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

static void FillDate(double serial, ParamSlot& s) {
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
static size_t TextCapacity(size_t bytes) {
  // A 40-byte value gives 64, an empty one 32.
  size_t capacity = 32;
  while (capacity < bytes) capacity *= 2;
  return capacity;
}

bool FillParam(const Param& p, ParamSlot& s) {
  // Empty counts as null: both are sent as SQL NULL, and the slot's value field is left as it was.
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
    // Amounts go as text typed SQL_DECIMAL, the precision as the column size and the scale clamped
    // to 0..4; 12.345 at scale 2 is rounded to 12.35 before being written with two decimals.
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
        // A string's own characters are used without copying; other values are turned into
        // invariant text held in owned, which lives until the copy below.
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
  // A new binding is needed on first use and whenever the C type, SQL type or digits change, since
  // the driver keeps these from SQLBindParameter.
  bool rebind = !s.bound || s.c_type != c_type || s.sql_type != sql_type || s.digits != digits;
  // The buffer only grows: a shorter value reuses it, and a null text still gets a first 32-byte
  // buffer, so there is always one to bind.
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
    // The buffer gets no terminator, as s.ind carries the length; memcpy is skipped for an empty
    // value, whose data pointer may be null.
    if (!chars.empty()) std::memcpy(s.text.get(), chars.data(), chars.size());
    s.ind = static_cast<SQLLEN>(chars.size());
  } else {
    s.ind = 0;
  }
  return rebind;
}

// Binds the slot's own fields by address, which the driver reads at execution, so the slot must
// not move or be destroyed between binding and the last execution. Only text passes a buffer
// length; the fixed-size types need none.
SQLRETURN BindSlot(SQLHSTMT stmt, SQLUSMALLINT number, ParamSlot& s) {
  SQLPOINTER data = nullptr;
  SQLLEN buffer_length = 0;
  switch (s.c_type) {
    case SQL_C_SBIGINT:
      data = &s.integer;
      break;
    case SQL_C_DOUBLE:
      data = &s.real;
      break;
    case SQL_C_TYPE_DATE:
      data = &s.date;
      break;
    case SQL_C_TYPE_TIMESTAMP:
      data = &s.timestamp;
      break;
    default:
      data = s.text.get();
      buffer_length = static_cast<SQLLEN>(s.capacity);
      break;
  }
  return SQLBindParameter(stmt, number, SQL_PARAM_INPUT, s.c_type, s.sql_type, s.size, s.digits,
                          data, buffer_length, &s.ind);
}

// --- Bound result columns ------------------------------------------------------------------------

// The widest text column fetched into a buffer; wider ones are read with SQLGetData.
constexpr size_t kWidestBoundText = 8192;

// Integers of every width are fetched as 64-bit, both floating kinds as double and booleans as a
// bit.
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
      // Long text and binary columns get neither a buffer nor a C type here and are left to
      // SQLGetData.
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
      // Each character may take up to four bytes, so VARCHAR(100) with no octet length gets 400
      // bytes and a capacity of 401 for the terminator; VARCHAR(3000) needs 12,000 and is left to
      // SQLGetData, as is a column of size 0.
      const size_t bytes = std::max(octets > 0 ? static_cast<size_t>(octets) : 0, chars * 4);
      if (chars == 0 || bytes > kWidestBoundText) return;
      slot.capacity = bytes + 1;
      break;
    }
  }
  slot.c_type = SQL_C_CHAR;
  slot.text = std::make_unique<char[]>(slot.capacity);
}

// The binding follows the C type PlanColumn chose; text passes the capacity, terminator byte
// included, so a longer value comes back cut with the length the driver reports in ind.
SQLRETURN BindColumn(SQLHSTMT stmt, SQLUSMALLINT number, ColumnSlot& slot) {
  switch (slot.c_type) {
    case SQL_C_SBIGINT:
      return SQLBindCol(stmt, number, SQL_C_SBIGINT, &slot.integer, sizeof slot.integer, &slot.ind);
    case SQL_C_DOUBLE:
      return SQLBindCol(stmt, number, SQL_C_DOUBLE, &slot.real, sizeof slot.real, &slot.ind);
    case SQL_C_BIT:
      return SQLBindCol(stmt, number, SQL_C_BIT, &slot.bit, sizeof slot.bit, &slot.ind);
    default:
      return SQLBindCol(stmt, number, SQL_C_CHAR, slot.text.get(),
                        static_cast<SQLLEN>(slot.capacity), &slot.ind);
  }
}

}  // namespace remuvax::odbc_valeurs
