// How values pass between the engine and the ODBC driver: the type a result column is read as,
// its description, its bound buffer and the value read from it, and the buffers a parameter's
// value is put in for the driver. The ODBC layer's own header; nothing else includes it.
#ifndef REMUVAX_RUNTIME_DB_ODBC_VALEURS_H_
#define REMUVAX_RUNTIME_DB_ODBC_VALEURS_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include <sql.h>
#include <sqlext.h>

#include "runtime/db/odbc.h"
#include "runtime/variant.h"

namespace remuvax::odbc_valeurs {

// --- Result columns ----------------------------------------------------------------------------

// The FieldType code a column of the driver's type `sql_type` (named `type_name`) is read as.
int TypeCode(SQLSMALLINT sql_type, const std::string& type_name);

// Name, type, size and scale of result column `col` of `stmt` into `c`; the driver's answer.
SQLRETURN DescribeColumn(SQLHSTMT stmt, SQLUSMALLINT col, ColumnInfo& c);

// Reads a character or binary column whole, in pieces. False on SQL NULL.
bool ReadChunks(SQLHSTMT stmt, SQLUSMALLINT col, SQLSMALLINT c_type, std::string& out,
                SQLRETURN& rc);

// A value read as text or number, as the column's type code makes it.
Variant IntegerVariant(int64_t v, int type);
Variant NumericVariant(std::string_view text);
Variant DateVariant(std::string_view text, int type);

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
  if (type == kTypeDate || type == kTypeTime || type == kTypeDateTime)
    return DateVariant(text, type);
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

// Puts the value of `p` in `s` and returns true when the driver must be given the slot again:
// the first time, and when the parameter's types or its text's room change.
bool FillParam(const Param& p, ParamSlot& s);

SQLRETURN BindSlot(SQLHSTMT stmt, SQLUSMALLINT number, ParamSlot& s);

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

// Chooses how `c` is fetched and sizes its buffer. `octets` is the driver's length in bytes of
// the column (MariaDB counts four per character of a utf8mb4 text).
void PlanColumn(const ColumnInfo& c, SQLLEN octets, ColumnSlot& slot);

SQLRETURN BindColumn(SQLHSTMT stmt, SQLUSMALLINT number, ColumnSlot& slot);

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

}  // namespace remuvax::odbc_valeurs

#endif  // REMUVAX_RUNTIME_DB_ODBC_VALEURS_H_
