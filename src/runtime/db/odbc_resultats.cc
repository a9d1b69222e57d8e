// The parts of the access layer that never call the driver: a diagnostic's description, the
// result sets read whole into memory, and the rounding of an amount to a column's scale.
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "runtime/db/odbc.h"
#include "runtime/text.h"
#include "runtime/vb_error.h"

namespace remuvax {

// A state HY000 with message "x" gives "[HY000] x".
std::string OdbcError::Description() const { return "[" + sqlstate + "] " + message; }

RowSet::RowSet(std::shared_ptr<const std::vector<ColumnInfo>> columns, std::vector<Variant> values)
    : columns_(std::move(columns)), values_(std::move(values)) {
  const size_t width = column_count();
  // Values are stored row after row; zero columns give zero rows instead of a division by zero,
  // and 7 values over 3 columns count as 2 rows.
  row_count_ = width == 0 ? 0 : values_.size() / width;
}

const ColumnInfo& RowSet::column(size_t index) const {
  if (index >= column_count()) throw VbError(kErrItemNotFound);
  return (*columns_)[index];
}

// Linear, case-insensitive search; when two columns share a name, the first one wins.
std::optional<size_t> RowSet::ColumnIndex(std::string_view name) const {
  for (size_t i = 0; i < column_count(); ++i) {
    if (EqualsNoCase((*columns_)[i].name, name)) return i;
  }
  return std::nullopt;
}

const Variant& RowSet::Get(size_t column) const {
  if (column >= column_count()) throw VbError(kErrItemNotFound);
  // The column is checked before the row, so a bad column reports kErrItemNotFound even past the
  // last row.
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

// Raw values carry four decimals: scale 4 or more returns them unchanged, and a negative scale
// counts as 0. Rounds half away from zero: at scale 2 the factor is 100, raw 12350 gives q 123 and
// r 50, so q 124 and raw 12400, while raw -12350 gives -12400. Multiplying back can leave the
// int64 range, which throws kErrOverflow.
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
