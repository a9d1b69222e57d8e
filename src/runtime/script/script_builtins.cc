/*
 * Implements the formula language's built-in functions, each a plain function given an argument
 * array and its count, and lists them with their allowed argument counts in one table. FindBuiltin
 * turns a name into an index in that table, matching any case, and BuiltinAt returns the entry at
 * that index. Most functions give Null back unchanged. Int, Fix and Round share DejaEntier for the
 * kinds that need no rounding. Round rounds half to even, on the exact raw integer for Currency
 * and through long double for every other kind.
 */
#include "runtime/script/script_builtins.h"

#include <cmath>
#include <optional>
#include <string>

#include "runtime/script/script_ops.h"
#include "runtime/script/script_symbols.h"
#include "runtime/text.h"
#include "runtime/utils_number.h"
#include "runtime/vb_date.h"
#include "runtime/vb_error.h"

namespace remuvax {
namespace {

// Dates the language can hold: 1 January 100 to 31 December 9999.
constexpr double kFirstDate = kFirstDateSerial;
constexpr double kLastDate = kDateSerialEnd;

// Every argument check in this file reports its failure through this error.
[[noreturn]] void InvalidArgument() { throw VbError(kErrInvalidArgument); }

// The conversion, and any error it raises, is the one ToLong applies.
int64_t WholeArg(const Variant& v) { return v.ToLong(); }

// Serves for the counts and lengths of Left, Right and Mid and for the decimals of Round.
int64_t NonNegativeArg(const Variant& v) {
  int64_t n = WholeArg(v);
  if (n < 0) InvalidArgument();
  return n;
}

// Round half to even of a double at `decimals`, deciding on the double's exact value: the product
// is taken in extended precision so that 2.675 (just below 2.675) stays below the half.
double RoundDouble(double x, int64_t decimals) {
  if (x == 0 || !std::isfinite(x) || decimals > 300) return x;
  long double scaled =
      static_cast<long double>(x) * std::pow(10.0L, static_cast<long double>(decimals));
  // For example, 1e15 at 2 decimals scales to 1e17, which is past 2^52, so 1e15 comes back
  // unchanged.
  if (std::fabs(scaled) >= 4503599627370496.0L) return x;  // 2^52: no fraction left at that scale
  // In the default rounding mode nearbyint rounds ties to even: 2.5 gives 2, and 0.125 at 2
  // decimals scales to 12.5, gives 12, then 0.12.
  long double whole = std::nearbyint(scaled);
  // Every power of ten up to 10^22 is exact in a double, so the division rounds once; beyond that
  // the quotient is taken in long double.
  if (decimals <= 22)
    return static_cast<double>(whole) / std::pow(10.0, static_cast<double>(decimals));
  return static_cast<double>(whole / std::pow(10.0L, static_cast<long double>(decimals)));
}

// Rounds the raw scaled integer to a multiple of unit = 10^(4 - decimals), half to even. For
// example, raw 12345 at 2 decimals gives unit 100, q 123 and r 45; twice is 90, below 100, so the
// result is 12300. Raw 12350 gives twice 100 with q odd, so q becomes 124 and the result 12400.
// Raw -12350 truncates to q -123 and moves to -124.
Currency RoundCurrency(Currency c, int64_t decimals) {
  // Nothing lies below the raw unit, so no digit is lost.
  if (decimals >= 4) return c;
  int64_t unit = 1;
  for (int64_t i = decimals; i < 4; ++i) unit *= 10;
  int64_t raw = c.raw();
  int64_t q = raw / unit;
  int64_t r = raw % unit;
  int64_t twice = (r < 0 ? -r : r) * 2;
  if (twice > unit || (twice == unit && q % 2 != 0)) q += raw < 0 ? -1 : 1;
  int64_t out = 0;
  // Moving q one step away from zero can push the product past the int64 range; that raises
  // overflow rather than wrapping.
  if (__builtin_mul_overflow(q, unit, &out)) throw VbError(kErrOverflow);
  return Currency::FromRaw(out);
}

// Int, Fix and Round give Null and whole numbers back as they are, and Empty and Boolean as an
// Integer; nothing for the other kinds, which each of them rounds in its own way.
std::optional<Variant> DejaEntier(const Variant& v) {
  switch (v.kind()) {
    case VarKind::kNull:
    case VarKind::kInteger:
    case VarKind::kLong:
      return v;
    case VarKind::kEmpty:
    case VarKind::kBoolean:
      return Variant(static_cast<int16_t>(v.ToInteger()));
    default:
      return std::nullopt;
  }
}

// Int and Fix keep the kind of their argument (integers stay integers, amounts stay amounts).
Variant WholePart(const Variant& v, bool floor) {
  if (std::optional<Variant> entier = DejaEntier(v)) return *entier;
  switch (v.kind()) {
    case VarKind::kCurrency: {
      int64_t raw = v.currency_value().raw();
      int64_t q = raw / Currency::kScale;
      // Integer division truncates toward zero, so Int steps a negative amount with a fraction
      // down one: -1.5 truncates to -1 for Fix and drops to -2 for Int.
      if (floor && raw < 0 && raw % Currency::kScale != 0) --q;
      return Variant(Currency::FromInt(q));
    }
    case VarKind::kDate: {
      double d = v.date_value();
      return Variant::Date(floor ? std::floor(d) : std::trunc(d));
    }
    default: {
      double d = v.ToDouble();
      return Variant(floor ? std::floor(d) : std::trunc(d));
    }
  }
}

Variant Round(const Variant* a, size_t n) {
  const Variant& v = a[0];
  // The decimals are read and checked before the value is looked at, so a negative count raises
  // even when the value is Null.
  int64_t decimals = n > 1 ? NonNegativeArg(a[1]) : 0;
  if (std::optional<Variant> entier = DejaEntier(v)) return *entier;
  if (v.kind() == VarKind::kCurrency) return Variant(RoundCurrency(v.currency_value(), decimals));
  // A String or Date argument comes back as a Double.
  return Variant(RoundDouble(v.ToDouble(), decimals));
}

Variant Int(const Variant* a, size_t) { return WholePart(a[0], true); }
Variant Fix(const Variant* a, size_t) { return WholePart(a[0], false); }

Variant Abs(const Variant* a, size_t) {
  const Variant& v = a[0];
  switch (v.kind()) {
    case VarKind::kNull:
      return v;
    case VarKind::kCurrency: {
      Currency c = v.currency_value();
      return Variant(c < Currency() ? -c : c);
    }
    case VarKind::kDouble:
    case VarKind::kString:
      return Variant(std::fabs(v.ToDouble()));
    case VarKind::kDate:
      return Variant::Date(std::fabs(v.date_value()));
    case VarKind::kLong: {
      int64_t x = v.long_value();
      // The value is widened to 64 bits, so negating the smallest Long cannot overflow here.
      return NarrowInteger(x < 0 ? -x : x, true);
    }
    default: {
      // Takes Integer, Boolean, Empty and any other kind left through ToLong.
      int64_t x = v.ToLong();
      return NarrowInteger(x < 0 ? -x : x, false);
    }
  }
}

Variant Sgn(const Variant* a, size_t) {
  if (a[0].IsNull()) return a[0];
  const std::optional<Currency> exact = MontantExact(a[0]);
  double d = exact ? static_cast<double>(exact->raw()) : a[0].ToDouble();
  // (d > 0) - (d < 0) gives 1, 0 or -1 as an Integer; NaN compares false both ways and gives 0.
  return Variant(static_cast<int16_t>((d > 0) - (d < 0)));
}

// Null comes back as it is. A value outside the domain raises invalid argument (Sqr(-1), Log(0)),
// and a result that is not finite raises overflow, as Exp(710) does.
template <double (*kFn)(double)>
Variant MathFunction(const Variant& v, bool (*valid)(double)) {
  if (v.IsNull()) return v;
  double x = v.ToDouble();
  if (!valid(x)) InvalidArgument();
  double r = kFn(x);
  if (!std::isfinite(r)) throw VbError(kErrOverflow);
  return Variant(r);
}

// The template parameter takes a function of exactly double(double), so the library calls are
// wrapped here and their addresses are never taken.
double SqrtOf(double x) { return std::sqrt(x); }
double ExpOf(double x) { return std::exp(x); }
double LogOf(double x) { return std::log(x); }

Variant Sqr(const Variant* a, size_t) {
  return MathFunction<SqrtOf>(a[0], [](double x) { return x >= 0; });
}
Variant Exp(const Variant* a, size_t) {
  return MathFunction<ExpOf>(a[0], [](double) { return true; });
}
Variant Log(const Variant* a, size_t) {
  return MathFunction<LogOf>(a[0], [](double x) { return x > 0; });
}

Variant CInt(const Variant* a, size_t) { return Variant(a[0].ToInteger()); }
Variant CLng(const Variant* a, size_t) { return Variant(a[0].ToLong()); }
Variant CDbl(const Variant* a, size_t) { return Variant(a[0].ToDouble()); }
Variant CCur(const Variant* a, size_t) { return Variant(a[0].ToCurrency()); }
Variant CBool(const Variant* a, size_t) {
  // Unlike most functions here, CBool raises on Null instead of giving it back.
  if (a[0].IsNull()) throw VbError(kErrInvalidNull);
  return Variant(ScriptTruth(a[0]));
}
Variant CStr(const Variant* a, size_t) { return Variant(a[0].ToText()); }
Variant IsEmpty(const Variant* a, size_t) { return Variant(a[0].IsEmpty()); }
Variant IsNumeric(const Variant* a, size_t) { return Variant(a[0].IsNumeric()); }

Variant Len(const Variant* a, size_t) {
  if (a[0].IsNull()) return a[0];
  return Variant(static_cast<int32_t>(CharLength(a[0].ToText())));
}

Variant Left(const Variant* a, size_t) {
  // The count is checked before the Null test, so Left(Null, -1) still raises.
  int64_t n = NonNegativeArg(a[1]);
  if (a[0].IsNull()) return a[0];
  return Variant(CharLeft(a[0].ToText(), static_cast<size_t>(n)));
}

Variant Right(const Variant* a, size_t) {
  int64_t n = NonNegativeArg(a[1]);
  if (a[0].IsNull()) return a[0];
  return Variant(CharRight(a[0].ToText(), static_cast<size_t>(n)));
}

Variant Mid(const Variant* a, size_t n) {
  int64_t start = WholeArg(a[1]);
  if (start < 1) InvalidArgument();
  // With no third argument, npos takes everything from start to the end.
  size_t length = n > 2 ? static_cast<size_t>(NonNegativeArg(a[2])) : std::string_view::npos;
  if (a[0].IsNull()) return a[0];
  return Variant(CharMid(a[0].ToText(), static_cast<size_t>(start), length));
}

// InStr([start,] text, searched[, compare]): compare 1 ignores letter case.
Variant InStr(const Variant* a, size_t n) {
  // With 3 or 4 arguments the first one is the start position, so text and searched shift by one.
  size_t first = n >= 3 ? 1 : 0;
  int64_t start = first ? WholeArg(a[0]) : 1;
  if (start < 1) InvalidArgument();
  // The compare argument is read only when all 4 are given; any value other than 1 compares case
  // for case.
  bool ignore_case = n == 4 && WholeArg(a[3]) == 1;
  const Variant& text = a[first];
  const Variant& searched = a[first + 1];
  if (text.IsNull() || searched.IsNull()) return Variant::Null();
  std::string t = text.ToText();
  std::string s = searched.ToText();
  // A start up to one past the last character is searched; beyond that the answer is 0, so for
  // "abc" start 4 is searched and start 5 gives 0.
  if (static_cast<size_t>(start) > CharLength(t) + 1) return Variant(int32_t{0});
  if (ignore_case) {
    t = UpperCase(t);
    s = UpperCase(s);
  }
  return Variant(static_cast<int32_t>(CharFind(t, s, static_cast<size_t>(start))));
}

Variant UCase(const Variant* a, size_t) {
  return a[0].IsNull() ? a[0] : Variant(UpperCase(a[0].ToText()));
}
Variant LCase(const Variant* a, size_t) {
  return a[0].IsNull() ? a[0] : Variant(LowerCase(a[0].ToText()));
}
Variant Trim(const Variant* a, size_t) {
  return a[0].IsNull() ? a[0] : Variant(TrimSpaces(a[0].ToText()));
}

Ymd DateParts(const Variant& v) {
  double d = v.ToDate();
  // The serial has to lie strictly between kFirstDate - 1 and kLastDate, else the call raises
  // invalid argument.
  if (!(d > kFirstDate - 1 && d < kLastDate)) InvalidArgument();
  return YmdOf(d);
}

Variant Year(const Variant* a, size_t) {
  return a[0].IsNull() ? a[0] : Variant(static_cast<int16_t>(DateParts(a[0]).year));
}
Variant Month(const Variant* a, size_t) {
  return a[0].IsNull() ? a[0] : Variant(static_cast<int16_t>(DateParts(a[0]).month));
}
Variant Day(const Variant* a, size_t) {
  return a[0].IsNull() ? a[0] : Variant(static_cast<int16_t>(DateParts(a[0]).day));
}

// Years 0 to 29 are 2000 to 2029 and 30 to 99 are 1930 to 1999, as the language reads two digits.
Variant DateSerialOf(const Variant* a, size_t) {
  int year = a[0].ToInteger();
  int month = a[1].ToInteger();
  int day = a[2].ToInteger();
  // Order matters: 5 becomes 2005 and 45 becomes 1945, and 100 or a negative year stays as given.
  if (year >= 0 && year < 30) year += 2000;
  if (year >= 30 && year < 100) year += 1900;
  double serial = DateSerial(year, month, day);
  // The range is checked on the final serial, after DateSerial has handled month and day.
  if (!(serial >= kFirstDate && serial < kLastDate)) InvalidArgument();
  return Variant::Date(serial);
}

// The position of an entry is the index FindBuiltin returns. The functions read a[1] and a[2]
// without looking at n, so the caller must hold each call to min_args..max_args, and max_args must
// not exceed kMaxBuiltinArgs.
constexpr Builtin kBuiltins[] = {
    {"Round", 1, 2, Round},     {"Int", 1, 1, Int},
    {"Fix", 1, 1, Fix},         {"Abs", 1, 1, Abs},
    {"Sgn", 1, 1, Sgn},         {"Sqr", 1, 1, Sqr},
    {"Exp", 1, 1, Exp},         {"Log", 1, 1, Log},
    {"CInt", 1, 1, CInt},       {"CLng", 1, 1, CLng},
    {"CDbl", 1, 1, CDbl},       {"CCur", 1, 1, CCur},
    {"CBool", 1, 1, CBool},     {"CStr", 1, 1, CStr},
    {"IsEmpty", 1, 1, IsEmpty}, {"IsNumeric", 1, 1, IsNumeric},
    {"Len", 1, 1, Len},         {"Left", 2, 2, Left},
    {"Right", 2, 2, Right},     {"Mid", 2, 3, Mid},
    {"InStr", 2, 4, InStr},     {"UCase", 1, 1, UCase},
    {"LCase", 1, 1, LCase},     {"Trim", 1, 1, Trim},
    {"Year", 1, 1, Year},       {"Month", 1, 1, Month},
    {"Day", 1, 1, Day},         {"DateSerial", 3, 3, DateSerialOf},
};

}  // namespace

int32_t FindBuiltin(std::string_view name) {
  for (size_t i = 0; i < std::size(kBuiltins); ++i) {
    // A linear scan in table order; the first name that matches wins.
    if (NoCaseEqual{}(name, kBuiltins[i].name)) return static_cast<int32_t>(i);
  }
  return -1;
}

// There is no bounds check, so the index must come from a successful FindBuiltin.
const Builtin& BuiltinAt(int32_t index) { return kBuiltins[index]; }

}  // namespace remuvax
