/*
 * Turns numbers into text by a small format pattern, and adds helpers for dates, month names,
 * padding and substring search. FormatRegional first captures the exact digits of a value in a
 * DecimalText: an amount's raw ten-thousandths, or a double's 15 significant digits from
 * DecimalDigitsOf. Render then reads the pattern, rounds those digits with RoundTo and assembles
 * the whole part, the comma and the trimmed decimals. FormatPoint reuses that text and only swaps
 * the separator. Position counts characters through CharLength and CharFind, and RemplaceMarque
 * builds on it to splice one marker.
 */
#include "runtime/utils_string.h"

#include <cmath>
#include <optional>

#include "runtime/text.h"
#include "runtime/vb_date.h"
#include "runtime/vb_error.h"

namespace remuvax {
namespace {

// Month m is the 10 characters from character 10m - 9, trimmed.
constexpr std::string_view kMonthSlots =
    " Janvier  Février   Mars      Avril     Mai       Juin      Juillet   Août      "
    "Septembre Octobre   Novembre  Décembre";

// A non-negative decimal written as digits with the decimal point after `point` of them (point may
// be negative or beyond the digits: 0.005 is "5" with point -2, 1E20 is "1" with point 21).
struct DecimalText {
  std::string digits;
  int point = 0;
  bool negative = false;
};

// The raw amount holds ten-thousandths, so its digits with the point four places from the right
// give the value: raw 12345 gives "12345" with point 1, that is 1.2345, and raw 5 gives "5" with
// point -3. Zero keeps no digits, which every later step reads as zeros.
DecimalText FromAmount(Currency value) {
  DecimalText d;
  if (value.raw() == 0) return d;
  d.negative = value.raw() < 0;
  // Negating in unsigned arithmetic keeps even the most negative raw value representable.
  const uint64_t magnitude =
      d.negative ? 0 - static_cast<uint64_t>(value.raw()) : static_cast<uint64_t>(value.raw());
  d.digits = std::to_string(magnitude);
  d.point = static_cast<int>(d.digits.size()) - 4;
  return d;
}

DecimalText FromDouble(double value) {
  if (!std::isfinite(value)) throw VbError(kErrOverflow);
  const DecimalDigits dd = DecimalDigitsOf(value);
  DecimalText d;
  d.digits.assign(dd.digits, static_cast<size_t>(dd.count));
  // The exponent is the power of ten of the first digit, so the point falls one place after it:
  // 2.675 has exponent 0 and point 1, and 0.005 has exponent -3 and point -2.
  d.point = dd.exponent + 1;
  d.negative = dd.negative;
  return d;
}

// Rounds half away from zero to `decimals` decimals.
void RoundTo(DecimalText& d, int decimals) {
  // keep is the number of digits that stay, and nothing is cut when they all fit. Example: "5"
  // with point -2 (0.005) at 2 decimals gives keep 0. That digit is '5', so the carry inserts a
  // '1' and the point moves to -1, giving 0.01.
  const int keep = d.point + decimals;
  if (static_cast<int>(d.digits.size()) <= keep) return;
  // A negative keep puts even the first digit at least two places below the last kept decimal, so
  // the value is under half a unit and becomes zero. The sign stays, which yields "-0,00".
  if (keep < 0) {
    d.digits.clear();
    return;
  }
  const bool up = d.digits[static_cast<size_t>(keep)] >= '5';
  d.digits.resize(static_cast<size_t>(keep));
  if (!up) return;
  size_t i = d.digits.size();
  while (i > 0 && d.digits[i - 1] == '9') d.digits[--i] = '0';
  if (i == 0) {
    d.digits.insert(d.digits.begin(), '1');
    ++d.point;
  } else {
    ++d.digits[i - 1];
  }
}

// Positions before or past the stored digits read as zeros, which supplies the leading zeros of
// 0.05 and the trailing zeros of 1E20.
char DigitAt(const DecimalText& d, int index) {
  if (index < 0 || index >= static_cast<int>(d.digits.size())) return '0';
  return d.digits[static_cast<size_t>(index)];
}

struct Pattern {
  int min_int_digits = 0;
  int min_decimals = 0;
  int max_decimals = 0;
  bool has_point = false;
};

// Before the point only zeros count, and they set the minimum width of the whole part. After it,
// every sign adds a decimal place, and a zero raises the minimum to cover all places up to it:
// "0.0#0" keeps three decimals. A second point or any other character raises error 5.
Pattern ParsePattern(std::string_view format) {
  Pattern p;
  for (char c : format) {
    if (c == '.' && !p.has_point) {
      p.has_point = true;
    } else if (c == '0' || c == '#') {
      if (!p.has_point) {
        if (c == '0') ++p.min_int_digits;
      } else {
        if (c == '0') p.min_decimals = p.max_decimals + 1;
        ++p.max_decimals;
      }
    } else {
      throw VbError(kErrInvalidArgument);
    }
  }
  return p;
}

std::string Render(DecimalText d, std::string_view format) {
  const Pattern p = ParsePattern(format);
  // Rounding comes before the digits are read, so a carry can lengthen the whole part.
  RoundTo(d, p.max_decimals);
  std::string whole;
  // With point 0 or below this loop adds nothing, and the minimum-width padding supplies the zero
  // of "0,05".
  for (int i = 0; i < d.point; ++i) whole += DigitAt(d, i);
  if (static_cast<int>(whole.size()) < p.min_int_digits) {
    whole.insert(0, static_cast<size_t>(p.min_int_digits) - whole.size(), '0');
  }
  std::string decimals;
  for (int i = 0; i < p.max_decimals; ++i) decimals += DigitAt(d, d.point + i);
  // Only zeros beyond the minimum are dropped: "0.0#" gives "1,5" for 1.5 and "1,0" for 1.
  while (static_cast<int>(decimals.size()) > p.min_decimals && decimals.back() == '0') {
    decimals.pop_back();
  }
  std::string out = d.negative ? "-" : "";
  out += whole;
  // The comma follows whenever the pattern has a point, even with no decimals left ("0." of 3
  // gives "3,").
  if (p.has_point) out += ',' + decimals;
  return out;
}

}  // namespace

double ConstruitDate(int16_t day, int16_t month, int16_t year) {
  std::optional<double> date = TryMakeDate(year, month, day);
  if (!date) throw VbError(kErrTypeMismatch);
  return *date;
}

std::string NomMois(int16_t month, int16_t year) {
  if (month < 1) throw VbError(kErrInvalidArgument);
  // 10 * month - 9 selects the month's ten-character slot: month 8 starts at character 71. StrOf
  // writes a non-negative year with a leading blank, so the one blank added here makes two.
  std::string name = TrimSpaces(CharMid(kMonthSlots, static_cast<size_t>(10 * month - 9), 10));
  if (year < 1991) return name;
  return name + " " + StrOf(static_cast<double>(year));
}

std::string CompleteDroite(std::string_view text, int16_t length) {
  std::string out(text);
  const size_t chars = CharLength(text);
  // A zero or negative length leaves the text as it is.
  if (length > 0 && chars < static_cast<size_t>(length)) {
    out.append(static_cast<size_t>(length) - chars, ' ');
  }
  return out;
}

std::string VideEnDollar(std::string_view text) { return text.empty() ? "$" : std::string(text); }

std::string FormatRegional(Currency value, std::string_view format) {
  if (format.empty()) return Variant(value).ToText();
  return Render(FromAmount(value), format);
}

std::string FormatRegional(double value, std::string_view format) {
  if (format.empty()) return Variant(value).ToText();
  return Render(FromDouble(value), format);
}

// Integer kinds go through an exact amount when there is a pattern, and keep their own integer
// text without one. Text that reads as a number is formatted as a double, and a Date is formatted
// by its serial.
std::string FormatRegional(const Variant& value, std::string_view format) {
  switch (value.kind()) {
    case VarKind::kNull:
      throw VbError(kErrInvalidNull);
    case VarKind::kEmpty:
      return FormatRegional(Currency(), format);
    case VarKind::kInteger:
    case VarKind::kLong:
    case VarKind::kBoolean:
      if (format.empty()) return value.ToText();
      return FormatRegional(Currency::FromInt(value.ToLong()), format);
    case VarKind::kCurrency:
      return FormatRegional(value.currency_value(), format);
    case VarKind::kString: {
      std::optional<double> d = ParseNumber(value.string_value());
      if (!d) return value.string_value();
      return FormatRegional(*d, format);
    }
    case VarKind::kDouble:
    case VarKind::kDate:
      if (format.empty()) return value.ToText();
      return FormatRegional(value.ToDouble(), format);
  }
  return value.ToText();
}

std::string FormatPoint(const Variant& value, std::string_view format) {
  // Every comma in the result is replaced, including those of non-numeric text that comes back
  // unchanged.
  return ReplaceAll(FormatRegional(value, format), ",", ".");
}
std::string FormatPoint(Currency value, std::string_view format) {
  return ReplaceAll(FormatRegional(value, format), ",", ".");
}
std::string FormatPoint(double value, std::string_view format) {
  return ReplaceAll(FormatRegional(value, format), ",", ".");
}

void RazTabStr(std::span<std::string> values) {
  for (std::string& v : values) v.clear();
}

int16_t Position(int16_t start, std::string_view text, std::string_view searched) {
  if (start < 1) throw VbError(kErrInvalidArgument);
  // start is 1-based. A start past the character length returns 0 before any search.
  const auto from = static_cast<size_t>(start);
  if (text.empty() || from > CharLength(text)) return 0;
  if (searched.empty()) return start;
  const size_t found = CharFind(text, searched, from);
  // The result is a 16-bit integer, so a position above 32767 raises error 6.
  if (found > static_cast<size_t>(INT16_MAX)) throw VbError(kErrOverflow);
  return static_cast<int16_t>(found);
}

int16_t RemplaceMarque(std::string& texte, std::string_view marque, std::string_view valeur) {
  const int16_t position = Position(1, texte, marque);
  if (position > 0) {
    const auto p = static_cast<size_t>(position);
    // The text keeps its part before the marker (position - 1 characters) and resumes right after
    // the marker's character length.
    texte = CharLeft(texte, p - 1) + std::string(valeur) + CharMid(texte, p + CharLength(marque));
  }
  return position;
}

}  // namespace remuvax
