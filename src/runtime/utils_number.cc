#include "runtime/utils_number.h"

#include <cmath>
#include <cstdlib>
#include <optional>

#include "runtime/vb_error.h"

namespace remuvax {
namespace {

__extension__ using Int128 = __int128;

constexpr double kTwo63 = 9223372036854775808.0;

enum class Mode { kHalfUp, kUp };

// 10^decimals as an amount. Beyond 14 decimals it does not fit (error 6); below -4 it is 0, and the
// final division by it fails (error 11).
Currency Factor(int32_t decimals) {
  if (decimals > 14) throw VbError(kErrOverflow);
  if (decimals < -4) throw VbError(kErrDivisionByZero);
  int64_t raw = 1;
  for (int32_t k = -4; k < decimals; ++k) raw *= 10;
  return Currency::FromRaw(raw);
}

// The scaled value t is computed in the value's own arithmetic; n = floor(t + 0.5) for Arrondi,
// ceil(t) for ArrondiSup, both in 64 bits so that large payroll amounts never overflow.
double RoundAmount(Currency value, int32_t decimals, Mode mode) {
  const Currency factor = Factor(decimals);
  if (value.raw() == 0) return 0.0;
  const int64_t sign = value.raw() < 0 ? -1 : 1;
  const Currency t = (sign < 0 ? -value : value) * factor;
  int64_t n = t.raw() / Currency::kScale;
  const int64_t frac = t.raw() % Currency::kScale;
  if (mode == Mode::kHalfUp ? frac >= Currency::kScale / 2 : frac > 0) ++n;
  return static_cast<double>(sign * n) / factor.ToDouble();
}

// The product and the comparisons are taken in extended precision, as the original computed them:
// a double just below a half (2.675 is 2.67499999999999982...) must not be pushed onto the half by
// the rounding of a double product. For 0 to 4 decimals the extended product is exact.
double RoundDouble(double value, int32_t decimals, Mode mode) {
  const Currency factor = Factor(decimals);
  const long double f = static_cast<long double>(factor.raw()) / Currency::kScale;
  const long double sign = value > 0 ? 1.0L : (value < 0 ? -1.0L : 0.0L);
  const long double t = std::fabs(static_cast<long double>(value)) * f;
  if (!(t < kTwo63)) throw VbError(kErrOverflow);
  // Half to even first, then the correction, exactly as the rounding has always been done.
  long double n = std::nearbyint(t);
  if (mode == Mode::kHalfUp ? t - n >= 0.5L : t - n > 0) n += 1;
  return static_cast<double>((sign * n) / f);
}

// The double a value that is not exact holds for the roundings: a Double, or text that reads as a
// number. Error 5 for any other value.
double ReelArrondi(const Variant& value) {
  if (value.kind() == VarKind::kDouble) return value.double_value();
  if (value.IsString()) {
    if (std::optional<double> d = ParseNumber(value.string_value())) return *d;
  }
  throw VbError(kErrInvalidArgument);
}

double RoundVariant(const Variant& value, int32_t decimals, Mode mode) {
  if (std::optional<Currency> exact = MontantExact(value)) {
    return RoundAmount(*exact, decimals, mode);
  }
  return RoundDouble(ReelArrondi(value), decimals, mode);
}

// An exact non-negative decimal: mantissa x 10^-scale.
struct Exact {
  Int128 mantissa = 0;
  int scale = 0;
};

Int128 Pow10(int n) {
  Int128 p = 1;
  for (int k = 0; k < n; ++k) p *= 10;
  return p;
}

// floor(a x 10^decimals + 0.5), with an exact half sent to the even neighbour when `pair` is set.
Int128 RoundExact(Exact a, int32_t decimals, bool pair) {
  const int shift = decimals - a.scale;
  if (shift >= 0) {
    // A whole number already: nothing to round. Beyond 10^30 the amount range is long passed.
    if (shift > 30 || a.mantissa > Pow10(38 - shift)) throw VbError(kErrOverflow);
    return a.mantissa * Pow10(shift);
  }
  // Fewer than 20 digits of mantissa: below 10^-38 the value rounds to 0.
  if (-shift > 38) return 0;
  const Int128 den = Pow10(-shift);
  Int128 q = a.mantissa / den;
  const Int128 twice = (a.mantissa % den) * 2;
  if (twice > den || (twice == den && !(pair && q % 2 == 0))) ++q;
  return q;
}

Currency PairOf(Exact a, bool negative, int32_t decimals, bool pair) {
  Factor(decimals);  // the same range of decimals as the other roundings
  Int128 n = RoundExact(a, decimals, pair);
  // n x 10^-decimals as ten-thousandths; more than four decimals round half to even.
  Int128 raw = 0;
  if (decimals <= 4) {
    raw = n * Pow10(4 - decimals);
  } else {
    const Int128 den = Pow10(decimals - 4);
    raw = n / den;
    const Int128 twice = (n % den) * 2;
    if (twice > den || (twice == den && raw % 2 != 0)) ++raw;
  }
  if (negative) raw = -raw;
  if (raw > INT64_MAX || raw < INT64_MIN) throw VbError(kErrOverflow);
  return Currency::FromRaw(static_cast<int64_t>(raw));
}

Currency PairOfDouble(double value, int32_t decimals, bool pair) {
  if (!std::isfinite(value)) throw VbError(kErrOverflow);
  const DecimalDigits d = DecimalDigitsOf(value);
  Exact a;
  for (int i = 0; i < d.count; ++i) a.mantissa = a.mantissa * 10 + (d.digits[i] - '0');
  a.scale = d.count - 1 - d.exponent;
  return PairOf(a, d.negative, decimals, pair);
}

}  // namespace

std::optional<Currency> MontantExact(const Variant& value) {
  switch (value.kind()) {
    case VarKind::kEmpty:
      return Currency();
    case VarKind::kInteger:
    case VarKind::kLong:
    case VarKind::kBoolean:
      return Currency::FromInt(value.ToLong());
    case VarKind::kCurrency:
      return value.currency_value();
    default:
      return std::nullopt;
  }
}

double Arrondi(const Variant& value, int32_t decimals) {
  return RoundVariant(value, decimals, Mode::kHalfUp);
}
double Arrondi(Currency value, int32_t decimals) {
  return RoundAmount(value, decimals, Mode::kHalfUp);
}
double Arrondi(double value, int32_t decimals) {
  return RoundDouble(value, decimals, Mode::kHalfUp);
}

double ArrondiSup(const Variant& value, int32_t decimals) {
  return RoundVariant(value, decimals, Mode::kUp);
}
double ArrondiSup(Currency value, int32_t decimals) {
  return RoundAmount(value, decimals, Mode::kUp);
}
double ArrondiSup(double value, int32_t decimals) {
  return RoundDouble(value, decimals, Mode::kUp);
}

Currency ArrondiPair(Currency value, int32_t decimals, bool pair) {
  const Int128 raw = value.raw();
  return PairOf(Exact{raw < 0 ? -raw : raw, 4}, raw < 0, decimals, pair);
}

Currency ArrondiPair(double value, int32_t decimals, bool pair) {
  return PairOfDouble(value, decimals, pair);
}

Currency ArrondiPair(const Variant& value, int32_t decimals, bool pair) {
  if (std::optional<Currency> exact = MontantExact(value)) {
    return ArrondiPair(*exact, decimals, pair);
  }
  return PairOfDouble(ReelArrondi(value), decimals, pair);
}

bool EstNumerique(std::string_view text) { return ParseNumber(text).has_value(); }

Currency ModuloCur(Currency a, Currency b) {
  if (b.raw() == 0) throw VbError(kErrDivisionByZero);
  // Integer division truncates toward zero, so the remainder keeps the sign of a.
  return Currency::FromRaw(static_cast<int64_t>(static_cast<Int128>(a.raw()) % b.raw()));
}

Currency ModuloCur(const Variant& a, const Variant& b) {
  const std::optional<Currency> exact_a = MontantExact(a);
  const std::optional<Currency> exact_b = MontantExact(b);
  if (exact_a && exact_b) return ModuloCur(*exact_a, *exact_b);
  const double x = a.ToDouble();
  const double y = b.ToDouble();
  if (y == 0) throw VbError(kErrDivisionByZero);
  return Currency::FromDouble(x - y * std::trunc(x / y));
}

Currency StrToCur(std::string_view text) {
  std::optional<double> d = ParseNumber(text);
  if (!d) return Currency();
  try {
    return Currency::FromDouble(*d);
  } catch (const VbError&) {
    return Currency();
  }
}

Currency MinCur(Currency a, Currency b) { return a >= b ? b : a; }
Currency MaxCur(Currency a, Currency b) { return a >= b ? a : b; }

Currency TronqueCur(Currency a) {
  return Currency::FromRaw(a.raw() / Currency::kScale * Currency::kScale);
}

Currency PlancherCur(Currency a) {
  int64_t q = a.raw() / Currency::kScale;
  if (a.raw() < 0 && a.raw() % Currency::kScale != 0) --q;
  return Currency::FromInt(q);
}

Currency ArrondiCur(Currency value, int32_t decimals) {
  return Currency::FromDouble(Arrondi(value, decimals));
}
Currency ArrondiCur(double value, int32_t decimals) {
  return Currency::FromDouble(Arrondi(value, decimals));
}

double DiviseDouble(double a, double b) {
  if (b == 0) throw VbError(a == 0 ? kErrOverflow : kErrDivisionByZero);
  double q = a / b;
  if (!std::isfinite(q)) throw VbError(kErrOverflow);
  return q;
}

Currency DiviseEnDouble(Currency valeur, double diviseur) {
  return Currency::FromDouble(DiviseDouble(valeur.ToDouble(), diviseur));
}

Currency MultiplieEnDouble(Currency valeur, double facteur) {
  return Currency::FromDouble(valeur.ToDouble() * facteur);
}

void RazTabCur(std::span<Currency> values) {
  for (Currency& v : values) v = Currency();
}
void RazTabInt(std::span<int16_t> values) {
  for (int16_t& v : values) v = 0;
}
void RazTabVar(std::span<Variant> values) {
  for (Variant& v : values) v = Variant(int16_t{0});
}
void RazTabDate(std::span<double> values) {
  for (double& v : values) v = 0.0;
}

}  // namespace remuvax
