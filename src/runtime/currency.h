// The fixed-point amount of the whole engine: a signed 64-bit count of ten-thousandths, as the
// original language's Currency type. Every payslip amount, base, rate and quantity is one.
#ifndef REMUVAX_RUNTIME_CURRENCY_H_
#define REMUVAX_RUNTIME_CURRENCY_H_

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace remuvax {

class Currency {
 public:
  static constexpr int64_t kScale = 10'000;

  constexpr Currency() = default;

  // The amount whose ten-thousandths count is `raw`.
  static constexpr Currency FromRaw(int64_t raw) { return Currency(raw); }
  // A whole number; overflow raises error 6.
  static Currency FromInt(int64_t value);
  // The conversion of the original language: rounded half to even to four decimals; a value out of
  // range (or not a number) raises error 6.
  static Currency FromDouble(double value);
  // Exact reading of a decimal text with a point ("-1234.5678", "12", ".5", "1E3"), surrounding
  // blanks allowed; digits beyond the fourth decimal are rounded half to even. No value for text
  // that is not such a number or that does not fit.
  static std::optional<Currency> Parse(std::string_view text);

  constexpr int64_t raw() const { return raw_; }
  // The double nearest to the amount.
  double ToDouble() const { return static_cast<double>(raw_) / kScale; }
  // Point decimal, no trailing zeros, no thousands separator: "1234.5", "-0.25", "0".
  std::string ToString() const;
  // Fixed number of decimals (0 to 4), rounded half away from zero, point decimal: "1234.50".
  std::string ToFixed(int decimals) const;

  // Exact; overflow raises error 6.
  Currency operator+(Currency other) const;
  Currency operator-(Currency other) const;
  Currency operator-() const;
  // Exact product rounded half to even to four decimals; overflow raises error 6.
  Currency operator*(Currency other) const;
  Currency& operator+=(Currency other) { return *this = *this + other; }
  Currency& operator-=(Currency other) { return *this = *this - other; }
  // Division of two amounts yields a double, as in the original language; a zero divisor raises 11.
  double operator/(Currency other) const;

  constexpr auto operator<=>(const Currency&) const = default;

  static constexpr Currency Max() { return Currency(INT64_MAX); }
  static constexpr Currency Min() { return Currency(INT64_MIN); }

 private:
  constexpr explicit Currency(int64_t raw) : raw_(raw) {}
  int64_t raw_ = 0;
};

}  // namespace remuvax

#endif  // REMUVAX_RUNTIME_CURRENCY_H_
