#include "runtime/variant.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <string>
#include <string_view>

#include "runtime/text.h"
#include "runtime/vb_date.h"
#include "runtime/vb_error.h"

namespace remuvax {

// Null and Date have no constructor of their own kind, so they start from a default value and are
// retagged.
Variant Variant::Null() {
  Variant v;
  v.kind_ = VarKind::kNull;
  return v;
}

Variant Variant::Date(double serial) {
  Variant v;
  v.kind_ = VarKind::kDate;
  v.d_ = serial;
  return v;
}

Variant::Variant(bool b) : kind_(VarKind::kBoolean), b_(b) {}
Variant::Variant(int16_t i) : kind_(VarKind::kInteger), i_(i) {}
// The argument's C++ type chooses the kind: int16_t makes an Integer, int32_t a Long.
Variant::Variant(int32_t i) : kind_(VarKind::kLong), i_(i) {}
Variant::Variant(double d) : kind_(VarKind::kDouble), d_(d) {}
Variant::Variant(Currency c) : kind_(VarKind::kCurrency), c_(c.raw()) {}
Variant::Variant(std::string s) : kind_(VarKind::kString), s_(std::move(s)) {}
Variant::Variant(const char* s) : kind_(VarKind::kString), s_(s) {}
Variant::Variant(std::string_view s) : kind_(VarKind::kString), s_(s) {}

// Boolean counts as a number kind; Empty, Null, Date and String do not.
bool Variant::IsNumberKind() const {
  switch (kind_) {
    case VarKind::kInteger:
    case VarKind::kLong:
    case VarKind::kDouble:
    case VarKind::kCurrency:
    case VarKind::kBoolean:
      return true;
    default:
      return false;
  }
}

// Empty is numeric as well. Text is numeric when ParseNumber reads it, and a Date is not.
bool Variant::IsNumeric() const {
  if (IsNumberKind() || IsEmpty()) return true;
  if (IsString()) return ParseNumber(s_).has_value();
  return false;
}

double Variant::ToDouble() const {
  switch (kind_) {
    case VarKind::kEmpty:
      return 0;
    case VarKind::kNull:
      throw VbError(kErrInvalidNull);
    case VarKind::kBoolean:
      // True converts to -1, as the language stores it.
      return b_ ? -1 : 0;
    case VarKind::kInteger:
    case VarKind::kLong:
      return i_;
    case VarKind::kDouble:
    case VarKind::kDate:
      return d_;
    case VarKind::kCurrency:
      return currency_value().ToDouble();
    case VarKind::kString: {
      std::optional<double> d = ParseNumber(s_);
      // Text that is no number may still convert through ParseDate to its date serial; otherwise
      // it raises error 13. Null raises error 94.
      if (!d) {
        // A date text converts to its serial, as the language does.
        std::optional<double> date = ParseDate(s_);
        if (date) return *date;
        throw VbError(kErrTypeMismatch);
      }
      return *d;
    }
  }
  throw VbError(kErrTypeMismatch);
}

Currency Variant::ToCurrency() const {
  switch (kind_) {
    case VarKind::kCurrency:
      return currency_value();
    case VarKind::kInteger:
    case VarKind::kLong:
      return Currency::FromInt(i_);
    case VarKind::kBoolean:
      return Currency::FromInt(b_ ? -1 : 0);
    case VarKind::kString: {
      // Text keeps its exact decimal value rather than passing through a double.
      std::string normalised = ReplaceAll(s_, ",", ".");
      std::optional<Currency> c = Currency::Parse(normalised);
      if (c) return *c;
      return Currency::FromDouble(ToDouble());
    }
    default:
      return Currency::FromDouble(ToDouble());
  }
}

int64_t RoundHalfEvenChecked(double value, int64_t min, int64_t max) {
  // 2^63 is exactly representable; a rounded value at or beyond it cannot be converted.
  constexpr double kTwo63 = 9223372036854775808.0;
  if (!std::isfinite(value)) throw VbError(kErrOverflow);
  // In the default rounding mode nearbyint sends halves to the even neighbour: 2.5 gives 2, 3.5
  // gives 4. min and max then apply the range of the target type.
  double r = std::nearbyint(value);
  if (r >= kTwo63 || r < -kTwo63) throw VbError(kErrOverflow);
  auto out = static_cast<int64_t>(r);
  if (out < min || out > max) throw VbError(kErrOverflow);
  return out;
}

int32_t Variant::ToLong() const {
  switch (kind_) {
    case VarKind::kInteger:
    case VarKind::kLong:
      return i_;
    case VarKind::kBoolean:
      return b_ ? -1 : 0;
    case VarKind::kCurrency: {
      // Half to even on the exact amount.
      int64_t q = c_ / Currency::kScale;
      int64_t r = c_ % Currency::kScale;
      int64_t twice = (r < 0 ? -r : r) * 2;
      if (twice > Currency::kScale || (twice == Currency::kScale && q % 2 != 0))
        q += c_ < 0 ? -1 : 1;
      if (q < INT32_MIN || q > INT32_MAX) throw VbError(kErrOverflow);
      return static_cast<int32_t>(q);
    }
    default:
      return static_cast<int32_t>(RoundHalfEvenChecked(ToDouble(), INT32_MIN, INT32_MAX));
  }
}

int16_t Variant::ToInteger() const {
  int32_t v = 0;
  // Exact kinds pass through ToLong and are range-checked after. Other kinds round straight into
  // the 16-bit range, so 32767.5 rounds to 32768 and raises error 6.
  if (kind_ == VarKind::kCurrency || kind_ == VarKind::kInteger || kind_ == VarKind::kLong ||
      kind_ == VarKind::kBoolean) {
    v = ToLong();
  } else {
    v = static_cast<int32_t>(RoundHalfEvenChecked(ToDouble(), INT16_MIN, INT16_MAX));
  }
  if (v < INT16_MIN || v > INT16_MAX) throw VbError(kErrOverflow);
  return static_cast<int16_t>(v);
}

bool Variant::ToBool() const {
  switch (kind_) {
    case VarKind::kBoolean:
      return b_;
    case VarKind::kString: {
      // English and French words are accepted in any case. Any other text must read as a number,
      // with nonzero meaning true.
      if (EqualsNoCase(s_, "True") || EqualsNoCase(s_, "Vrai")) return true;
      if (EqualsNoCase(s_, "False") || EqualsNoCase(s_, "Faux")) return false;
      std::optional<double> d = ParseNumber(s_);
      if (!d) throw VbError(kErrTypeMismatch);
      return *d != 0;
    }
    case VarKind::kCurrency:
      return c_ != 0;
    default:
      return ToDouble() != 0;
  }
}

double Variant::ToDate() const {
  switch (kind_) {
    case VarKind::kDate:
      return d_;
    case VarKind::kString: {
      // Text is tried as a date first, so text that reads both ways is a date. Number text goes
      // through the same CheckedDate range as any number.
      std::optional<double> d = ParseDate(s_);
      if (d) return *d;
      std::optional<double> n = ParseNumber(s_);
      if (n) return CheckedDate(*n);
      throw VbError(kErrTypeMismatch);
    }
    default:
      // A number beyond the dates the language holds overflows, as CDate does.
      return CheckedDate(ToDouble());
  }
}

std::string Variant::ToText() const {
  switch (kind_) {
    case VarKind::kEmpty:
      return "";
    case VarKind::kNull:
      throw VbError(kErrInvalidNull);
    case VarKind::kBoolean:
      // This is the regional text: Boolean as Vrai or Faux, and a decimal comma for doubles and
      // amounts.
      return b_ ? "Vrai" : "Faux";
    case VarKind::kInteger:
    case VarKind::kLong:
      return std::to_string(i_);
    case VarKind::kDouble:
      return FormatNumber(d_, ',');
    case VarKind::kCurrency:
      return ReplaceAll(currency_value().ToString(), ".", ",");
    case VarKind::kDate:
      return FormatGeneralDate(d_);
    case VarKind::kString:
      return s_;
  }
  return "";
}

std::string Variant::ToInvariantText() const {
  switch (kind_) {
    case VarKind::kDouble:
      return FormatNumber(d_, '.');
    case VarKind::kCurrency:
      return currency_value().ToString();
    case VarKind::kBoolean:
      return b_ ? "True" : "False";
    // Null gives "" here, where ToText raises error 94.
    case VarKind::kNull:
      return "";
    default:
      return ToText();
  }
}

bool Variant::SameAs(const Variant& other) const {
  // Values are the same only with the same kind and the same stored value: Integer 1 and Long 1
  // differ. A Double NaN never matches itself because d_ is compared with ==.
  if (kind_ != other.kind_) return false;
  switch (kind_) {
    case VarKind::kEmpty:
    case VarKind::kNull:
      return true;
    case VarKind::kBoolean:
      return b_ == other.b_;
    case VarKind::kInteger:
    case VarKind::kLong:
      return i_ == other.i_;
    case VarKind::kDouble:
    case VarKind::kDate:
      return d_ == other.d_;
    case VarKind::kCurrency:
      return c_ == other.c_;
    case VarKind::kString:
      return s_ == other.s_;
  }
  return false;
}

namespace {

// ParseNumber's syntax: the text without blanks around it, as "-ddd.ddde+dd" for from_chars;
// false when the text is no number in that syntax. Hexadecimal is read apart.
bool NormaliseNombre(std::string_view t, std::string& norm) {
  norm.reserve(t.size());
  size_t i = 0;
  // t[i] is read before any size check, so t must be non-empty; both callers check this first. A
  // sign may be followed by blanks ("- 5" reads as -5), and a plus sign is dropped.
  if (t[i] == '+' || t[i] == '-') {
    if (t[i] == '-') norm += '-';
    ++i;
    while (i < t.size() && t[i] == ' ') ++i;
  }
  bool digits = false;
  bool sep = false;
  for (; i < t.size(); ++i) {
    char c = t[i];
    if (c >= '0' && c <= '9') {
      digits = true;
      norm += c;
    } else if ((c == ',' || c == '.') && !sep) {
      sep = true;
      norm += '.';
    } else {
      break;
    }
  }
  if (!digits) return false;
  // D is accepted as an exponent letter like E. An exponent with no digits refuses the whole text.
  if (i < t.size() && (t[i] == 'e' || t[i] == 'E' || t[i] == 'd' || t[i] == 'D')) {
    norm += 'e';
    ++i;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) norm += t[i++];
    bool exp_digits = false;
    for (; i < t.size() && t[i] >= '0' && t[i] <= '9'; ++i) {
      exp_digits = true;
      norm += t[i];
    }
    if (!exp_digits) return false;
  }
  // Any leftover character refuses the text.
  return i == t.size();
}

std::string_view SansBlancs(std::string_view text) {
  size_t b = 0;
  size_t e = text.size();
  while (b < e && (text[b] == ' ' || text[b] == '\t')) ++b;
  while (e > b && (text[e - 1] == ' ' || text[e - 1] == '\t')) --e;
  return text.substr(b, e - b);
}

}  // namespace

// Answers only for text that from_chars reports out of range: plus or minus HUGE_VAL when it is
// too large, nothing when it is too small, parses normally or is no number at all.
std::optional<double> NombreTropGrand(std::string_view text) {
  const std::string_view t = SansBlancs(text);
  std::string norm;
  if (t.empty() || !NormaliseNombre(t, norm)) return std::nullopt;
  const bool negatif = norm[0] == '-';
  const char* first = norm.data() + (negatif ? 1 : 0);
  double v = 0;
  auto [ptr, ec] = std::from_chars(first, norm.data() + norm.size(), v);
  if (ec != std::errc::result_out_of_range) return std::nullopt;
  // Out of range either way: beyond the largest double when the value is at least 1, that is
  // when the power of ten of its first significant digit (plus the exponent) is not negative.
  const std::string_view n(first, static_cast<size_t>(norm.data() + norm.size() - first));
  const size_t e = n.find('e');
  const std::string_view mantisse = n.substr(0, e);
  int64_t exposant = 0;
  if (e != std::string_view::npos) {
    size_t k = e + 1;
    const bool moins = k < n.size() && n[k] == '-';
    if (k < n.size() && (n[k] == '+' || n[k] == '-')) ++k;
    // The exponent is capped at a million while it is read, so a long run of digits cannot
    // overflow and still counts as huge.
    for (; k < n.size(); ++k) exposant = std::min<int64_t>(exposant * 10 + (n[k] - '0'), 1000000);
    if (moins) exposant = -exposant;
  }
  const size_t point = std::min(mantisse.find('.'), mantisse.size());
  const size_t premier = mantisse.find_first_of("123456789");
  if (premier == std::string_view::npos) return std::nullopt;
  // ordre is the power of ten of the first significant digit: "123.4" gives 2 and "0.00012" gives
  // -4. Adding the exponent, "1e400" gives 400 (too large), and "0.001e-400" gives -403 (too
  // small).
  const int64_t ordre = premier < point ? static_cast<int64_t>(point - premier - 1)
                                        : -static_cast<int64_t>(premier - point);
  if (ordre + exposant < 0) return std::nullopt;
  return negatif ? -HUGE_VAL : HUGE_VAL;
}

std::optional<double> ParseNumber(std::string_view text) {
  const std::string_view t = SansBlancs(text);
  if (t.empty()) return std::nullopt;
  // "&HFFFF" gives -1 as a 16-bit value, and "&H8000" gives -32768. "&H0000FFFF" has eight digits,
  // so it gives 65535.
  if (t.size() > 2 && t[0] == '&' && (t[1] == 'H' || t[1] == 'h')) {
    uint64_t v = 0;
    auto [ptr, ec] = std::from_chars(t.data() + 2, t.data() + t.size(), v, 16);
    if (ec != std::errc() || ptr != t.data() + t.size() || t.size() - 2 > 8) return std::nullopt;
    // Hexadecimal of up to four digits is a 16-bit integer, up to eight a 32-bit one.
    if (t.size() - 2 <= 4)
      return static_cast<double>(static_cast<int16_t>(static_cast<uint16_t>(v)));
    return static_cast<double>(static_cast<int32_t>(static_cast<uint32_t>(v)));
  }
  std::string norm;
  if (!NormaliseNombre(t, norm)) return std::nullopt;
  double v = 0;
  const char* first = norm.data();
  // from_chars reads the digits without the minus, and the sign is applied afterwards.
  if (*first == '-') ++first;
  auto [ptr, ec] = std::from_chars(first, norm.data() + norm.size(), v);
  // Out-of-range text such as "1e400" fails here; NombreTropGrand tells the too-large case apart.
  if (ec != std::errc() || ptr != norm.data() + norm.size()) return std::nullopt;
  return norm[0] == '-' ? -v : v;
}

double Val(std::string_view text) {
  std::string compact;
  // Blanks, tabs and line breaks are removed everywhere, so "1 2 3" reads as 123.
  for (char c : text) {
    if (c != ' ' && c != '\t' && c != '\n' && c != '\r') compact += c;
  }
  // "&H1F" and "&O17": the leading hexadecimal or octal digits.
  if (compact.size() > 2 && compact[0] == '&') {
    // Clearing bit 0x20 upper-cases an ASCII letter, so "&h" and "&o" work too.
    const char base = static_cast<char>(compact[1] & ~0x20);
    if (base == 'H' || base == 'O') {
      size_t end = 2;
      // At most eight digits (positions 2 to 9) are read, and anything after them is ignored.
      while (end < compact.size() && end < 10 &&
             (base == 'H' ? std::isxdigit(static_cast<unsigned char>(compact[end])) != 0
                          : (compact[end] >= '0' && compact[end] <= '7'))) {
        ++end;
      }
      if (end == 2) return 0;
      uint32_t v = 0;
      std::from_chars(compact.data() + 2, compact.data() + end, v, base == 'H' ? 16 : 8);
      // Up to four hexadecimal digits form a 16-bit value ("&HFFFF" is -1). Octal is always read
      // as 32-bit.
      if (end - 2 <= 4 && base == 'H') return static_cast<int16_t>(static_cast<uint16_t>(v));
      return static_cast<int32_t>(v);
    }
  }
  size_t i = 0;
  std::string norm;
  if (i < compact.size() && (compact[i] == '+' || compact[i] == '-')) norm += compact[i++];
  bool point = false;
  bool digits = false;
  // Only a point separates decimals here, and reading stops at the first other character: "12abc"
  // gives 12, "1,5" gives 1.
  for (; i < compact.size(); ++i) {
    char c = compact[i];
    if (c >= '0' && c <= '9') {
      digits = true;
      norm += c;
    } else if (c == '.' && !point) {
      point = true;
      norm += c;
    } else {
      break;
    }
  }
  if (!digits) return 0;
  // An exponent letter with no digits after it is dropped, so "2e" and "2ex" read as 2.
  if (i + 1 < compact.size() && (compact[i] == 'e' || compact[i] == 'E')) {
    size_t j = i + 1;
    std::string exp = "e";
    if (compact[j] == '+' || compact[j] == '-') exp += compact[j++];
    bool exp_digits = false;
    for (; j < compact.size() && compact[j] >= '0' && compact[j] <= '9'; ++j) {
      exp_digits = true;
      exp += compact[j];
    }
    if (exp_digits) norm += exp;
  }
  // norm is in ParseNumber's syntax, so only an out-of-range value fails here, and Val then gives
  // 0 ("1e400").
  std::optional<double> d = ParseNumber(norm);
  return d ? *d : 0;
}

DecimalDigits DecimalDigitsOf(double value) {
  DecimalDigits d;
  // -0.0 counts as not negative. Zero and non-finite values return the default digits.
  d.negative = std::signbit(value) && value != 0;
  if (value == 0 || !std::isfinite(value)) return d;
  // "d.dddddddddddddde+XX": 15 significant digits, correctly rounded, whatever the locale.
  char buf[32];
  // Precision 14 in scientific form gives 15 significant digits. Trailing zeros are trimmed: 2.675
  // gives "2675" with exponent 0, and 0.1 gives "1" with exponent -1.
  auto [end, ec] =
      std::to_chars(buf, buf + sizeof buf, std::fabs(value), std::chars_format::scientific, 14);
  if (ec != std::errc()) return d;
  d.digits[0] = buf[0];
  int n = 1;
  const char* p = buf + 1;
  if (*p == '.') {
    for (++p; *p >= '0' && *p <= '9'; ++p) d.digits[n++] = *p;
  }
  while (n > 1 && d.digits[n - 1] == '0') --n;
  d.digits[n] = '\0';
  d.count = n;
  int exponent = 0;
  // p points at the 'e'. A '+' is skipped because from_chars does not accept one for integers.
  std::from_chars(p + 1 + (p[1] == '+' ? 1 : 0), end, exponent);
  d.exponent = exponent;
  return d;
}

std::string FormatNumber(double value, char decimal_separator) {
  if (value == 0) return "0";
  const DecimalDigits d = DecimalDigitsOf(value);
  std::string out = d.negative ? "-" : "";
  const std::string_view digits(d.digits, static_cast<size_t>(d.count));
  const int x = d.exponent;
  // Exponents -4 to 14 give plain notation: 123.45 becomes "123,45" with a comma, 1E14 becomes
  // fifteen digits, and 0.00015 becomes "0,00015". Beyond that range the form is scientific, with
  // at least two exponent digits.
  if (x >= -4 && x < 15) {
    if (x >= 0) {
      const auto whole = static_cast<size_t>(x) + 1;
      if (digits.size() <= whole) {
        out.append(digits);
        out.append(whole - digits.size(), '0');
      } else {
        out.append(digits.substr(0, whole));
        out += decimal_separator;
        out.append(digits.substr(whole));
      }
    } else {
      out += '0';
      out += decimal_separator;
      // -x - 1 zeros go between the separator and the first significant digit: exponent -4 gives
      // three.
      out.append(static_cast<size_t>(-x - 1), '0');
      out.append(digits);
    }
    return out;
  }
  // Scientific form: "1E+15", "1,5E-07", "1E+100".
  out += digits[0];
  if (digits.size() > 1) {
    out += decimal_separator;
    out.append(digits.substr(1));
  }
  out += x < 0 ? "E-" : "E+";
  std::string e = std::to_string(x < 0 ? -x : x);
  if (e.size() < 2) out += '0';
  return out + e;
}

std::string StrOf(double value) {
  // This is Str's form: a blank takes the sign's place for a non-negative number, and there is no
  // zero before the point. 0.5 gives " .5", -0.5 gives "-.5", and 0 gives " 0".
  std::string s = FormatNumber(value, '.');
  bool negative = !s.empty() && s[0] == '-';
  std::string body = negative ? s.substr(1) : s;
  if (body.size() > 1 && body[0] == '0' && body[1] == '.') body.erase(0, 1);
  return (negative ? "-" : " ") + body;
}

std::string StrOf(Currency value) {
  std::string s = value.ToString();
  bool negative = !s.empty() && s[0] == '-';
  std::string body = negative ? s.substr(1) : s;
  if (body.size() > 1 && body[0] == '0' && body[1] == '.') body.erase(0, 1);
  return (negative ? "-" : " ") + body;
}

}  // namespace remuvax
