/*
 * Arithmetic and text conversion for the scaled 64-bit amount. Values are widened to 128 bits,
 * worked exactly, then narrowed by Checked, which raises overflow rather than wrapping. Products
 * divide back by the scale through DivRoundHalfEven. Parsing tries an exact fast reading of plain
 * decimals before a general mantissa-and-exponent reading. ToString trims trailing zeros, while
 * ToFixed rounds to a fixed count of decimals.
 */
#include "runtime/currency.h"

#include <cmath>

#include "runtime/vb_error.h"

namespace remuvax {
namespace {

__extension__ using Int128 = __int128;

// Divides by a positive divisor rounding half to even.
Int128 DivRoundHalfEven(Int128 num, Int128 den) {
  // Division truncates towards zero, so on a tie the quotient moves away from zero only when it is
  // odd. For example, 15000/10000 gives 1 rest 5000, a tie with an odd 1, so the result is 2;
  // -15000 gives -2; 5000 gives 0.
  Int128 q = num / den;
  Int128 r = num % den;
  Int128 twice = (r < 0 ? -r : r) * 2;
  if (twice > den || (twice == den && (q % 2 != 0))) {
    q += (num < 0) ? -1 : 1;
  }
  return q;
}

int64_t Checked(Int128 v) {
  if (v > INT64_MAX || v < INT64_MIN) throw VbError(kErrOverflow);
  return static_cast<int64_t>(v);
}

}  // namespace

Currency Currency::FromInt(int64_t value) {
  return Currency(Checked(static_cast<Int128>(value) * kScale));
}

Currency Currency::FromDouble(double value) {
  double scaled = value * static_cast<double>(kScale);
  // 2^63 is exactly representable; anything at or beyond it does not fit.
  if (!std::isfinite(scaled) || scaled >= 9223372036854775808.0 ||
      scaled < -9223372036854775808.0) {
    throw VbError(kErrOverflow);
  }
  // The scaled double is exact enough: rounding it half to even gives the conversion of the
  // original language (which rounds the decimal value at the fourth decimal).
  return Currency(static_cast<int64_t>(std::nearbyint(scaled)));
}

std::optional<Currency> Currency::Parse(std::string_view text) {
  size_t i = 0;
  const size_t n = text.size();
  while (i < n && (text[i] == ' ' || text[i] == '\t')) ++i;
  size_t end = n;
  while (end > i && (text[end - 1] == ' ' || text[end - 1] == '\t')) --end;
  bool negative = false;
  if (i < end && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  // The usual text of a stored amount ("1234.56", "-0.5000"): at most 14 whole digits and 4
  // decimals, exact in 64 bits without any rounding. Anything else takes the general way below.
  {
    auto chiffre = [&](size_t k) { return text[k] >= '0' && text[k] <= '9'; };
    size_t j = i;
    int64_t entier = 0;
    int entiers = 0;
    // The loops stop at 15 whole digits and 5 decimals, one past the limits, so an over-long
    // number fails the test below and goes the general way instead of being cut.
    for (; j < end && chiffre(j) && entiers < 15; ++j, ++entiers)
      entier = entier * 10 + (text[j] - '0');
    int64_t fraction = 0;
    int decimales = 0;
    if (entiers <= 14 && j < end && text[j] == '.') {
      for (++j; j < end && chiffre(j) && decimales < 5; ++j, ++decimales) {
        fraction = fraction * 10 + (text[j] - '0');
      }
    }
    if (entiers <= 14 && j == end && decimales <= 4 && entiers + decimales > 0) {
      // Example: "1234.5" reads 1234 and 5 with one decimal; padding makes the 5 into 5000, so the
      // raw count is 12345000. A lone "." has no digit and goes on to the general path.
      for (int k = decimales; k < 4; ++k) fraction *= 10;
      const int64_t valeur = entier * kScale + fraction;
      return Currency(negative ? -valeur : valeur);
    }
  }
  Int128 mantissa = 0;
  int exponent = 0;  // value = mantissa * 10^exponent
  bool any_digit = false;
  bool seen_point = false;
  bool truncated_nonzero = false;  // digits dropped beyond what we can hold
  for (; i < end; ++i) {
    char c = text[i];
    if (c >= '0' && c <= '9') {
      any_digit = true;
      // Once the mantissa reaches 2^100, further digits are not added. Before the point each one
      // raises the exponent to keep the magnitude; after it they are dropped, and a nonzero one is
      // noted for rounding.
      if (mantissa < static_cast<Int128>(1) << 100) {
        mantissa = mantissa * 10 + (c - '0');
        if (seen_point) --exponent;
      } else {
        if (!seen_point) ++exponent;
        if (c != '0') truncated_nonzero = true;
      }
    } else if (c == '.' && !seen_point) {
      seen_point = true;
    } else {
      break;
    }
  }
  if (!any_digit) return std::nullopt;
  if (i < end && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    bool exp_negative = false;
    if (i < end && (text[i] == '+' || text[i] == '-')) {
      exp_negative = text[i] == '-';
      ++i;
    }
    int e = 0;
    bool exp_digit = false;
    for (; i < end && text[i] >= '0' && text[i] <= '9'; ++i) {
      exp_digit = true;
      // The cap keeps the exponent from overflowing int, and such a value is already far outside
      // the range.
      if (e < 10000) e = e * 10 + (text[i] - '0');
    }
    if (!exp_digit) return std::nullopt;
    exponent += exp_negative ? -e : e;
  }
  if (i != end) return std::nullopt;
  // Scale to ten-thousandths.
  int shift = exponent + 4;
  Int128 value = mantissa;
  if (shift >= 0) {
    for (int k = 0; k < shift; ++k) {
      value *= 10;
      // One past INT64_MAX is allowed so that the magnitude of the smallest amount passes until
      // the sign is applied.
      if (value > static_cast<Int128>(INT64_MAX) + 1) return std::nullopt;
    }
  } else {
    // The mantissa holds fewer than 32 digits, so below 10^-38 it always rounds to 0 (and 10^39
    // would not fit in 128 bits).
    if (shift < -38) {
      value = 0;
    } else {
      Int128 den = 1;
      for (int k = 0; k < -shift; ++k) den *= 10;
      Int128 q = value / den;
      Int128 r = value % den;
      // A remainder of exactly half counts as more than half when nonzero digits were dropped.
      // Example: "0.00015" is mantissa 15 with shift -1, giving 1 rest 5; 1 is odd, so the result
      // is 2 ten-thousandths, while "0.00005" gives 0.
      if (r * 2 > den || (r * 2 == den && (truncated_nonzero || q % 2 != 0))) ++q;
      value = q;
    }
  }
  if (negative) value = -value;
  if (value > INT64_MAX || value < INT64_MIN) return std::nullopt;
  return Currency(static_cast<int64_t>(value));
}

std::string Currency::ToString() const {
  Int128 v = raw_;
  bool negative = v < 0;
  // The 128-bit copy lets the smallest amount be negated. Example: raw -12500 gives "-1.25".
  if (negative) v = -v;
  auto whole = static_cast<uint64_t>(v / kScale);
  auto frac = static_cast<int>(v % kScale);
  std::string out = negative ? "-" : "";
  out += std::to_string(whole);
  if (frac != 0) {
    char digits[5] = {
        static_cast<char>('0' + frac / 1000), static_cast<char>('0' + frac / 100 % 10),
        static_cast<char>('0' + frac / 10 % 10), static_cast<char>('0' + frac % 10), '\0'};
    int len = 4;
    while (len > 0 && digits[len - 1] == '0') --len;
    out += '.';
    out.append(digits, static_cast<size_t>(len));
  }
  return out;
}

std::string Currency::ToFixed(int decimals) const {
  if (decimals < 0) decimals = 0;
  if (decimals > 4) decimals = 4;
  Int128 v = raw_;
  bool negative = v < 0;
  if (negative) v = -v;
  Int128 unit = 1;
  for (int k = 0; k < 4 - decimals; ++k) unit *= 10;
  // Half away from zero at the requested decimal.
  Int128 units = (v + unit / 2) / unit;
  if (unit == 1) units = v;
  Int128 div = 1;
  for (int k = 0; k < decimals; ++k) div *= 10;
  auto whole = static_cast<uint64_t>(units / div);
  auto frac = static_cast<uint64_t>(units % div);
  std::string out = (negative && units != 0) ? "-" : "";
  out += std::to_string(whole);
  if (decimals > 0) {
    std::string f = std::to_string(frac);
    out += '.';
    // The fraction is padded with zeros: 5 with 2 decimals becomes "05".
    out.append(static_cast<size_t>(decimals) - f.size(), '0');
    out += f;
  }
  return out;
}

Currency Currency::operator+(Currency other) const {
  int64_t r = 0;
  if (__builtin_add_overflow(raw_, other.raw_, &r)) throw VbError(kErrOverflow);
  return Currency(r);
}

Currency Currency::operator-(Currency other) const {
  int64_t r = 0;
  if (__builtin_sub_overflow(raw_, other.raw_, &r)) throw VbError(kErrOverflow);
  return Currency(r);
}

Currency Currency::operator-() const {
  if (raw_ == INT64_MIN) throw VbError(kErrOverflow);
  return Currency(-raw_);
}

Currency Currency::operator*(Currency other) const {
  Int128 product = static_cast<Int128>(raw_) * other.raw_;
  return Currency(Checked(DivRoundHalfEven(product, kScale)));
}

double Currency::operator/(Currency other) const {
  if (other.raw_ == 0) throw VbError(kErrDivisionByZero);
  // The scale cancels in the ratio of the raw counts.
  return static_cast<double>(raw_) / static_cast<double>(other.raw_);
}

}  // namespace remuvax
