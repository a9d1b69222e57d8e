/*
 * Evaluates the unary and binary operators of the formula language on variants, and decides the
 * truth of a condition. ScriptBinary dispatches by operator to helpers that first let Null
 * through, then convert each operand with ToNumber (a rank plus an int64, double or Currency) or
 * with ToWhole (a whole number). Each helper computes in the wider rank of the two operands, and
 * NarrowInteger narrows integer results back. Text results pass through CheckedText, so no value
 * outgrows kMaxStringValue. Double results pass through Finite, which turns infinities and NaN
 * into the overflow error.
 */
#include "runtime/script/script_ops.h"

#include <cmath>
#include <string>

#include "runtime/script/script_lexer.h"
#include "runtime/vb_date.h"
#include "runtime/vb_error.h"

namespace remuvax {
namespace {

// Numeric ranks of arithmetic, narrowest first: the result takes the wider rank of its operands.
enum class Rank : int { kInteger, kLong, kDouble, kCurrency, kDate };

// An operand reduced to one numeric rank; only the member that matches rank is meaningful. Integer
// and Long share an int64, so a sum or product of two 32-bit values never wraps before
// NarrowInteger picks its type: 2147483647 * 2147483647 is below 2^63.
struct Number {
  Rank rank = Rank::kInteger;
  int64_t i = 0;  // kInteger, kLong
  double d = 0;   // kDouble, kDate
  Currency c;     // kCurrency

  double AsDouble() const {
    switch (rank) {
      case Rank::kInteger:
      case Rank::kLong:
        return static_cast<double>(i);
      case Rank::kCurrency:
        return c.ToDouble();
      default:
        return d;
    }
  }
  // Integers convert exactly and doubles go through Currency::FromDouble; Arithmetic calls this
  // only when the wider rank is Currency.
  Currency AsCurrency() const {
    switch (rank) {
      case Rank::kInteger:
      case Rank::kLong:
        return Currency::FromInt(i);
      case Rank::kCurrency:
        return c;
      default:
        return Currency::FromDouble(d);
    }
  }
};

// The number an operand stands for; Null must be handled by the caller.
Number ToNumber(const Variant& v) {
  Number n;
  switch (v.kind()) {
    case VarKind::kEmpty:
      return n;
    case VarKind::kBoolean:
      n.i = v.bool_value() ? -1 : 0;
      return n;
    case VarKind::kInteger:
      n.i = v.long_value();
      return n;
    case VarKind::kLong:
      n.rank = Rank::kLong;
      n.i = v.long_value();
      return n;
    case VarKind::kCurrency:
      n.rank = Rank::kCurrency;
      n.c = v.currency_value();
      return n;
    case VarKind::kDate:
      n.rank = Rank::kDate;
      n.d = v.date_value();
      return n;
    default:
      n.rank = Rank::kDouble;
      n.d = v.ToDouble();
      return n;
  }
}

// Turns an infinite or NaN result, such as 1E308 * 10, into the overflow error instead of
// returning it.
double Finite(double d) {
  if (!std::isfinite(d)) throw VbError(kErrOverflow);
  return d;
}

// Operands that rank as Integer. When both operands are, \, Mod and the bitwise operators give an
// Integer; otherwise they give a Long.
bool IsIntegerLike(const Variant& v) {
  return v.IsEmpty() || v.kind() == VarKind::kBoolean || v.kind() == VarKind::kInteger;
}

// Operand of \, Mod, Not and the bitwise operators: rounded half to even to a 32-bit integer.
int64_t ToWhole(const Variant& v) {
  switch (v.kind()) {
    case VarKind::kEmpty:
      return 0;
    case VarKind::kBoolean:
      return v.bool_value() ? -1 : 0;
    case VarKind::kInteger:
    case VarKind::kLong:
      return v.long_value();
    default:
      return v.ToLong();
  }
}

// Raises error 14 for a text above kMaxStringValue bytes; every operator in this file that builds
// text goes through here.
Variant CheckedText(std::string s) {
  if (s.size() > kMaxStringValue) throw VbError(kErrOutOfStringSpace);
  return Variant(std::move(s));
}

// at_least_long keeps a Long operand's result a Long: Long 5 + Integer 1 is Long 6. Integer 30000
// + 30000 = 60000 becomes a Long, and a result beyond 32 bits becomes a Double.
Variant IntegerArithmetic(ScriptOp op, const Number& x, const Number& y, bool at_least_long) {
  switch (op) {
    case ScriptOp::kAdd:
      return NarrowInteger(x.i + y.i, at_least_long);
    case ScriptOp::kSub:
      return NarrowInteger(x.i - y.i, at_least_long);
    default:
      return NarrowInteger(x.i * y.i, at_least_long);
  }
}

Variant DoubleArithmetic(ScriptOp op, double x, double y) {
  switch (op) {
    case ScriptOp::kAdd:
      return Variant(Finite(x + y));
    case ScriptOp::kSub:
      return Variant(Finite(x - y));
    default:
      return Variant(Finite(x * y));
  }
}

Variant CurrencyArithmetic(ScriptOp op, Currency x, Currency y) {
  switch (op) {
    case ScriptOp::kAdd:
      return Variant(x + y);
    case ScriptOp::kSub:
      return Variant(x - y);
    default:
      return Variant(x * y);
  }
}

// A date plus or minus a number stays a date, and overflows beyond the dates the language holds;
// the difference of two dates is a number of days.
Variant DateArithmetic(ScriptOp op, const Number& x, const Number& y) {
  // Computed in days as doubles. Date + Date and Number - Date stay dates; only Date - Date gives
  // a plain Double.
  double r =
      Finite(op == ScriptOp::kAdd ? x.AsDouble() + y.AsDouble() : x.AsDouble() - y.AsDouble());
  bool both = x.rank == Rank::kDate && y.rank == Rank::kDate;
  if (op == ScriptOp::kSub && both) return Variant(r);
  return Variant::Date(CheckedDate(r));
}

// +, - and * (and + of two texts, which joins them).
Variant Arithmetic(ScriptOp op, const Variant& a, const Variant& b) {
  // Null wins over every other operand, text included.
  if (a.IsNull() || b.IsNull()) return Variant::Null();
  if (op == ScriptOp::kAdd) {
    // Text + text and text + Empty join, and Empty + text returns the text unchanged. Text +
    // number falls through to arithmetic, so "2" + 3 is Double 5, not "23".
    if (a.IsString() && (b.IsString() || b.IsEmpty()))
      return CheckedText(a.string_value() + b.ToText());
    if (b.IsString() && a.IsEmpty()) return b;
  }
  Number x = ToNumber(a);
  Number y = ToNumber(b);
  // The wider rank wins by enum order, so a Double beside a Currency computes in Currency, and any
  // operand beside a Date follows the date rules.
  Rank rank = std::max(x.rank, y.rank);
  // Date * x has no date meaning and is computed as a Double.
  if (rank == Rank::kDate && op != ScriptOp::kMul) return DateArithmetic(op, x, y);
  if (rank == Rank::kDate || rank == Rank::kDouble)
    return DoubleArithmetic(op, x.AsDouble(), y.AsDouble());
  if (rank == Rank::kCurrency) return CurrencyArithmetic(op, x.AsCurrency(), y.AsCurrency());
  return IntegerArithmetic(op, x, y, rank == Rank::kLong);
}

Variant Divide(const Variant& a, const Variant& b) {
  if (a.IsNull() || b.IsNull()) return Variant::Null();
  // Both operands become doubles, so 7 / 2 is 3.5, and even 4 / 2 gives a Double.
  double y = ToNumber(b).AsDouble();
  double x = ToNumber(a).AsDouble();
  if (y == 0) throw VbError(kErrDivisionByZero);
  return Variant(Finite(x / y));
}

// \ and Mod: both operands rounded half to even to whole numbers; the quotient is truncated and the
// remainder takes the sign of the dividend.
Variant WholeDivide(ScriptOp op, const Variant& a, const Variant& b) {
  if (a.IsNull() || b.IsNull()) return Variant::Null();
  int64_t x = ToWhole(a);
  int64_t y = ToWhole(b);
  if (y == 0) throw VbError(kErrDivisionByZero);
  int64_t r = op == ScriptOp::kIntDiv ? x / y : x % y;
  if (r > INT32_MAX) throw VbError(kErrOverflow);
  bool at_least_long = !IsIntegerLike(a) || !IsIntegerLike(b);
  // A Long or non-integer operand gives a Long. Two Integer-like operands narrow, so 7 Mod 2 is
  // Integer 1.
  return at_least_long ? Variant(static_cast<int32_t>(r)) : NarrowInteger(r, false);
}

Variant Power(const Variant& a, const Variant& b) {
  if (a.IsNull() || b.IsNull()) return Variant::Null();
  double x = ToNumber(a).AsDouble();
  double y = ToNumber(b).AsDouble();
  // Zero to a negative power, and a negative base with a fractional exponent such as (-8) ^ 0.5,
  // raise the invalid-argument error before pow can return an infinity or NaN.
  if ((x == 0 && y < 0) || (x < 0 && y != std::trunc(y))) throw VbError(kErrInvalidArgument);
  return Variant(Finite(std::pow(x, y)));
}

Variant Concatenate(const Variant& a, const Variant& b) {
  // Null is dropped beside any other value, so Null & "a" is "a"; only two Nulls give Null.
  if (a.IsNull() && b.IsNull()) return Variant::Null();
  std::string s = a.IsNull() ? std::string() : a.ToText();
  if (!b.IsNull()) s += b.ToText();
  return CheckedText(std::move(s));
}

bool IsNumericOperand(const Variant& v) { return v.IsNumberKind() || v.kind() == VarKind::kDate; }

// -1, 0 or 1. A number is below any text; Empty is 0 beside a number and "" beside a text.
int Compare(const Variant& a, const Variant& b) {
  // Any text operand puts the comparison in text mode. Empty beside text reads as "", so Empty =
  // "" is True.
  if (a.IsString() || b.IsString()) {
    if (IsNumericOperand(a)) return -1;
    if (IsNumericOperand(b)) return 1;
    const std::string empty;
    const std::string& x = a.IsString() ? a.string_value() : empty;
    const std::string& y = b.IsString() ? b.string_value() : empty;
    // std::string::compare orders bytes, so the comparison is case-sensitive: "B" < "a".
    int c = x.compare(y);
    return (c > 0) - (c < 0);
  }
  // Two Currency values compare exactly, without passing through doubles.
  if (a.kind() == VarKind::kCurrency && b.kind() == VarKind::kCurrency) {
    return (a.currency_value() > b.currency_value()) - (a.currency_value() < b.currency_value());
  }
  // Everything else, Empty and Booleans included, compares as doubles: True < 0 is True, because
  // True counts -1.
  double x = ToNumber(a).AsDouble();
  double y = ToNumber(b).AsDouble();
  return (x > y) - (x < y);
}

Variant Comparison(ScriptOp op, const Variant& a, const Variant& b) {
  if (a.IsNull() || b.IsNull()) return Variant::Null();
  int c = Compare(a, b);
  switch (op) {
    case ScriptOp::kEq:
      return Variant(c == 0);
    case ScriptOp::kNe:
      return Variant(c != 0);
    case ScriptOp::kLt:
      return Variant(c < 0);
    case ScriptOp::kGt:
      return Variant(c > 0);
    case ScriptOp::kLe:
      return Variant(c <= 0);
    default:
      return Variant(c >= 0);
  }
}

// Works on two's-complement values. Eqv is the complement of Xor, and Imp is (Not x) Or y, so -1
// Imp 0 gives 0.
int64_t Bitwise(ScriptOp op, int64_t x, int64_t y) {
  switch (op) {
    case ScriptOp::kAnd:
      return x & y;
    case ScriptOp::kOr:
      return x | y;
    case ScriptOp::kXor:
      return x ^ y;
    case ScriptOp::kEqv:
      return ~(x ^ y);
    default:
      return ~x | y;  // Imp
  }
}

bool IsFalse(const Variant& v) {
  return v.kind() == VarKind::kBoolean ? !v.bool_value() : ToWhole(v) == 0;
}
// A non-Boolean counts as false only at 0 and as true only at -1. So 1 Or Null stays Null, because
// 1 is not -1.
bool IsTrue(const Variant& v) {
  return v.kind() == VarKind::kBoolean ? v.bool_value() : ToWhole(v) == -1;
}

// Null in a logical operator: False And Null is False, True Or Null is True, False Imp Null and
// Null Imp True are True; every other combination is Null.
Variant LogicalWithNull(ScriptOp op, const Variant& a, const Variant& b) {
  // other is the operand that is not Null, or Null itself when both operands are.
  const Variant& other = a.IsNull() ? b : a;
  if (!other.IsNull()) {
    if (op == ScriptOp::kAnd && IsFalse(other))
      return other.kind() == VarKind::kBoolean ? Variant(false) : Variant(int16_t{0});
    if (op == ScriptOp::kOr && IsTrue(other)) return other;
    if (op == ScriptOp::kImp && ((b.IsNull() && IsFalse(a)) || (a.IsNull() && IsTrue(b))))
      return Variant(true);
  }
  return Variant::Null();
}

Variant Logical(ScriptOp op, const Variant& a, const Variant& b) {
  if (a.IsNull() || b.IsNull()) return LogicalWithNull(op, a, b);
  if (a.kind() == VarKind::kBoolean && b.kind() == VarKind::kBoolean) {
    // Booleans map to -1 and 0, so the bitwise result matches the logical one; any nonzero result
    // reads back as True.
    return Variant(Bitwise(op, a.bool_value() ? -1 : 0, b.bool_value() ? -1 : 0) != 0);
  }
  // Mixed operands work bitwise: 5 And 3 is Integer 1, and a Long operand makes the result a Long.
  int64_t r = static_cast<int32_t>(Bitwise(op, ToWhole(a), ToWhole(b)));
  if (IsIntegerLike(a) && IsIntegerLike(b)) return Variant(static_cast<int16_t>(r));
  return Variant(static_cast<int32_t>(r));
}

Variant Not(const Variant& a) {
  if (a.IsNull()) return a;
  if (a.kind() == VarKind::kBoolean) return Variant(!a.bool_value());
  // The bitwise complement: Not 0 is -1 and Not 5 is -6. The result is an Integer for Integer-like
  // operands.
  auto r = static_cast<int32_t>(~ToWhole(a));
  return IsIntegerLike(a) ? Variant(static_cast<int16_t>(r)) : Variant(r);
}

Variant Negate(const Variant& a) {
  switch (a.kind()) {
    case VarKind::kNull:
      return a;
    case VarKind::kCurrency:
      return Variant(-a.currency_value());
    case VarKind::kDate:
      return Variant::Date(CheckedDate(-a.date_value()));
    case VarKind::kEmpty:
    case VarKind::kBoolean:
    case VarKind::kInteger:
      // Empty and Booleans negate as integers: -True is Integer 1, and -(-32768) widens to Long
      // 32768 through NarrowInteger.
      return NarrowInteger(-ToWhole(a), false);
    case VarKind::kLong:
      // Widened to 64 bits first, so -(-2147483648) becomes a Double instead of wrapping.
      return NarrowInteger(-static_cast<int64_t>(a.long_value()), true);
    default:
      return Variant(-a.ToDouble());
  }
}

}  // namespace

// Example: 40000 with at_least_long false skips Integer and gives a Long; 3000000000 gives Double
// 3000000000.
Variant NarrowInteger(int64_t r, bool at_least_long) {
  if (!at_least_long && r >= INT16_MIN && r <= INT16_MAX) return Variant(static_cast<int16_t>(r));
  if (r >= INT32_MIN && r <= INT32_MAX) return Variant(static_cast<int32_t>(r));
  return Variant(static_cast<double>(r));
}

Variant ScriptUnary(ScriptOp op, const Variant& a) {
  switch (op) {
    case ScriptOp::kNegate:
      return Negate(a);
    case ScriptOp::kNot:
      return Not(a);
    default:
      // kIdentity, and any other op, returns the operand unchanged, so +"a" stays text.
      return a;
  }
}

Variant ScriptBinary(ScriptOp op, const Variant& a, const Variant& b) {
  switch (op) {
    case ScriptOp::kAdd:
    case ScriptOp::kSub:
    case ScriptOp::kMul:
      return Arithmetic(op, a, b);
    case ScriptOp::kDiv:
      return Divide(a, b);
    case ScriptOp::kIntDiv:
    case ScriptOp::kMod:
      return WholeDivide(op, a, b);
    case ScriptOp::kPow:
      return Power(a, b);
    case ScriptOp::kConcat:
      return Concatenate(a, b);
    case ScriptOp::kEq:
    case ScriptOp::kNe:
    case ScriptOp::kLt:
    case ScriptOp::kGt:
    case ScriptOp::kLe:
    case ScriptOp::kGe:
      return Comparison(op, a, b);
    case ScriptOp::kAnd:
    case ScriptOp::kOr:
    case ScriptOp::kXor:
    case ScriptOp::kEqv:
    case ScriptOp::kImp:
      return Logical(op, a, b);
    default:
      // Unary operators that reach here are a type mismatch (13).
      throw VbError(kErrTypeMismatch);
  }
}

bool ScriptTruth(const Variant& v) {
  switch (v.kind()) {
    case VarKind::kEmpty:
    case VarKind::kNull:
      return false;
    case VarKind::kBoolean:
      return v.bool_value();
    case VarKind::kCurrency:
      // Currency tests its raw value, so any nonzero amount is true without rounding.
      return v.currency_value().raw() != 0;
    case VarKind::kString:
      return v.ToBool();
    default:
      return v.ToDouble() != 0;
  }
}

}  // namespace remuvax
