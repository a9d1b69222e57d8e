// The number helpers of the payroll computation: rounding to a number of decimals, fixed-point
// conversions, minimum, maximum, truncation, modulo and array resets.
//
// The kind of the value decides the arithmetic, as it always has for payslip totals: a fixed-point
// amount or an integer is multiplied exactly, a double (or numeric text) in double precision.
// So 2.675 rounds to 2.68 as an amount but to 2.67 as a double, whose value lies just below 2.675.
#ifndef REMUVAX_RUNTIME_UTILS_NUMBER_H_
#define REMUVAX_RUNTIME_UTILS_NUMBER_H_

#include <concepts>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "runtime/currency.h"
#include "runtime/variant.h"

namespace remuvax {

// The exact amount a value holds when its kind is an exact one: Empty (0), Integer, Long, Boolean
// (-1 for True) and Currency. Nothing for the other values (Double, text, Date, Null...), which go
// through double arithmetic or are refused. The helpers below and the formula built-ins tell exact
// values from the others through this one function.
std::optional<Currency> MontantExact(const Variant& value);

// The value rounded half away from zero to `decimals` decimals (negative: tens, hundreds...), as a
// double. The empty value counts as 0; a value that is not numeric raises error 5. Decimals above
// 14 raise error 6, below -4 error 11; an amount whose scaled value leaves the fixed-point range
// raises 6.
double Arrondi(const Variant& value, int32_t decimals);
double Arrondi(Currency value, int32_t decimals);
double Arrondi(double value, int32_t decimals);
// Integers are exact, as amounts are.
template <std::integral T>
double Arrondi(T value, int32_t decimals) {
  return Arrondi(Currency::FromInt(static_cast<int64_t>(value)), decimals);
}

// The value rounded away from zero (up in magnitude) to `decimals` decimals; errors as Arrondi.
double ArrondiSup(const Variant& value, int32_t decimals);
double ArrondiSup(Currency value, int32_t decimals);
double ArrondiSup(double value, int32_t decimals);
template <std::integral T>
double ArrondiSup(T value, int32_t decimals) {
  return ArrondiSup(Currency::FromInt(static_cast<int64_t>(value)), decimals);
}

// Exact decimal rounding to `decimals` decimals as an amount: halves away from zero, or to the even
// neighbour when `pair` is set. A double enters through its 15-significant-digit decimal form, so
// 2.675 rounds to 2.68 here. Errors as Arrondi; a result outside the amount range raises 6.
Currency ArrondiPair(const Variant& value, int32_t decimals, bool pair);
Currency ArrondiPair(Currency value, int32_t decimals, bool pair);
Currency ArrondiPair(double value, int32_t decimals, bool pair);

// True when the text reads as a number (blanks around, sign, comma or point as decimal separator,
// exponent); false for empty text.
bool EstNumerique(std::string_view text);

// a - b * trunc(a / b), with the sign of a (7.5 and 2 give 1.5; -7.5 and 2 give -1.5). Amounts and
// integers are computed exactly, doubles and numeric text in double precision. b = 0 raises
// error 11.
Currency ModuloCur(Currency a, Currency b);
Currency ModuloCur(const Variant& a, const Variant& b);

// The number read from the text (comma or point as decimal separator) as an amount; 0 for empty
// text and for text that does not convert. Never raises.
Currency StrToCur(std::string_view text);

// The smaller and the larger of two amounts.
Currency MinCur(Currency a, Currency b);
Currency MaxCur(Currency a, Currency b);
// The whole part, toward zero (-2.7 gives -2).
Currency TronqueCur(Currency a);

// The language's Int on an amount: the largest whole number not above it (-2.3 gives -3).
Currency PlancherCur(Currency a);

// Arrondi stored into an amount field: the rounded double converted back (CCur). The same errors.
Currency ArrondiCur(Currency value, int32_t decimals);
Currency ArrondiCur(double value, int32_t decimals);

// The points where an amount meets double arithmetic, written out so that every such conversion is
// visible in the code:
//   DiviseEnDouble     valeur / diviseur computed in double precision and stored back as an amount
//                      (CCur: half to even at the fourth decimal), as "divided by 100 through
//                      double precision" reads; a zero divisor raises 11;
//   MultiplieEnDouble  valeur x facteur in double precision, stored back as an amount;
//   DiviseDouble       a / b of two doubles as the language divides: b = 0 raises 11 (0 / 0 raises
//   6),
//                      a result beyond the double range raises 6; never inf or NaN.
Currency DiviseEnDouble(Currency valeur, double diviseur);
Currency MultiplieEnDouble(Currency valeur, double facteur);
double DiviseDouble(double a, double b);

// Array resets: amounts, 16-bit integers and dates become 0 (dates 0 is 30 December 1899), values
// the integer 0 (not the empty value).
void RazTabCur(std::span<Currency> values);
void RazTabInt(std::span<int16_t> values);
void RazTabVar(std::span<Variant> values);
void RazTabDate(std::span<double> values);

}  // namespace remuvax

#endif  // REMUVAX_RUNTIME_UTILS_NUMBER_H_
