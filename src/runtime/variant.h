// The variant value of the original language and its conversion rules, used for database values,
// keys that may be numbers or texts, and the formula interpreter.
#ifndef REMUVAX_RUNTIME_VARIANT_H_
#define REMUVAX_RUNTIME_VARIANT_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "runtime/currency.h"

namespace remuvax {

// Kind codes as the original language numbers them (VarType).
enum class VarKind : int {
  kEmpty = 0,
  kNull = 1,
  kInteger = 2,  // signed 16-bit
  kLong = 3,     // signed 32-bit
  kDouble = 5,
  kCurrency = 6,
  kDate = 7,
  kString = 8,
  kBoolean = 11,
};

class Variant {
 public:
  Variant() = default;  // empty
  static Variant Null();
  static Variant Date(double serial);
  Variant(bool b);              // NOLINT: values convert implicitly, as in the language
  Variant(int16_t i);           // NOLINT
  Variant(int32_t i);           // NOLINT
  Variant(double d);            // NOLINT
  Variant(Currency c);          // NOLINT
  Variant(std::string s);       // NOLINT
  Variant(const char* s);       // NOLINT
  Variant(std::string_view s);  // NOLINT

  VarKind kind() const { return kind_; }
  bool IsEmpty() const { return kind_ == VarKind::kEmpty; }
  bool IsNull() const { return kind_ == VarKind::kNull; }
  bool IsString() const { return kind_ == VarKind::kString; }
  // Integer, Long, Double, Currency or Boolean.
  bool IsNumberKind() const;
  // The language's IsNumeric: numbers, booleans, the empty value, and text that reads as a number.
  bool IsNumeric() const;

  // Direct access to the stored value; only meaningful for the matching kind.
  bool bool_value() const { return b_; }
  int32_t long_value() const { return i_; }
  double double_value() const { return d_; }
  Currency currency_value() const { return Currency::FromRaw(c_); }
  double date_value() const { return d_; }
  const std::string& string_value() const { return s_; }

  // Conversions of the language. Empty is 0 (or "" as text); Null raises error 94; text that is
  // not a number raises 13; out-of-range raises 6.
  double ToDouble() const;      // CDbl
  Currency ToCurrency() const;  // CCur
  int32_t ToLong() const;       // CLng: rounded half to even
  int16_t ToInteger() const;    // CInt: rounded half to even
  bool ToBool() const;          // CBool
  double ToDate() const;        // CDate
  // CStr with the regional conventions (decimal comma, "dd/mm/yyyy", "Vrai"/"Faux").
  std::string ToText() const;
  // Text with a point decimal whatever the regional conventions (for SQL and exported texts).
  std::string ToInvariantText() const;

  // Equality of kind and value (for tests and keys); not the language's "=" operator.
  bool SameAs(const Variant& other) const;

 private:
  VarKind kind_ = VarKind::kEmpty;
  bool b_ = false;
  int32_t i_ = 0;
  double d_ = 0;
  int64_t c_ = 0;
  std::string s_;
};

// The language's conversion functions, one home each (they are the Variant conversions above, for
// any value that converts to a Variant: a double, an amount, an integer, a text):
//   CInt  16-bit whole number, rounded half to even (2.5 gives 2, 3.5 gives 4); outside
//   -32768..32767
//         raises 6;
//   CLng  32-bit whole number, rounded half to even; outside the range raises 6;
//   CCur  amount rounded half to even at the fourth decimal; out of range raises 6;
//   CDbl  double.
// Text that is not a number raises 13, Null 94, the empty value gives 0.
inline int16_t CInt(const Variant& v) { return v.ToInteger(); }
inline int32_t CLng(const Variant& v) { return v.ToLong(); }
inline Currency CCur(const Variant& v) { return v.ToCurrency(); }
inline double CDbl(const Variant& v) { return v.ToDouble(); }

// Reads a number from text as the language coerces text: blanks around, a sign, digits with one
// decimal separator (comma or point), an optional exponent, "&H" hexadecimal. No value otherwise.
std::optional<double> ParseNumber(std::string_view text);
// A text in ParseNumber's syntax whose value lies beyond the largest double ("1E400", "-1E400"):
// the infinity of its sign, which every conversion refuses with an overflow. nullopt for any other
// text (a number in range, one too small to be told from 0, no number), which ParseNumber reads.
std::optional<double> NombreTropGrand(std::string_view text);

// The language's Val: the leading number of the text with a point decimal, blanks skipped anywhere
// ("1 2" is 12), "&H"/"&O" hexadecimal and octal; 0 when the text does not begin with a number.
double Val(std::string_view text);

// A double as the language sees it in decimal: rounded to 15 significant digits, trailing zeros
// removed. The value is 0.d1d2...dn x 10^(exponent + 1), i.e. d1 is the digit of 10^exponent;
// count is 0 for zero.
struct DecimalDigits {
  char digits[16] = {};
  int count = 0;
  int exponent = 0;
  bool negative = false;
};
// Never allocates and never depends on the process locale. Not for infinities or NaN.
DecimalDigits DecimalDigitsOf(double value);

// Shortest text of a double with at most 15 significant digits and the given decimal separator,
// scientific ("1E+15", "1,5E-07") outside the plain range, as the language writes numbers.
std::string FormatNumber(double value, char decimal_separator);

// The language's Str: a blank before a non-negative number, point decimal, no leading zero before
// the point (" .5", "-.5", " 5623.23").
std::string StrOf(double value);
std::string StrOf(Currency value);

// Rounds half to even to a whole number, raising 6 outside [min, max].
int64_t RoundHalfEvenChecked(double value, int64_t min, int64_t max);

}  // namespace remuvax

#endif  // REMUVAX_RUNTIME_VARIANT_H_
