// Dates as the original language holds them: a double counting days from 30 December 1899, the time
// of day as the fraction. Before that origin the whole part counts days back and the fraction's
// absolute value is still the time (-1.25 is 6 a.m. on 29 December 1899).
#ifndef REMUVAX_RUNTIME_VB_DATE_H_
#define REMUVAX_RUNTIME_VB_DATE_H_

#include <optional>
#include <string>
#include <string_view>

namespace remuvax {

// The dates the language holds: 1 January 100 (its whole part) to the last second of 31 December
// 9999 (below the upper bound).
inline constexpr double kFirstDateSerial = -657434;
inline constexpr double kDateSerialEnd = 2958466;

// The serial itself when it is a date the language holds; VbError 6 (overflow) otherwise, NaN and
// infinities included. Every conversion of a date to its parts or its text goes through it.
double CheckedDate(double serial);

struct Ymd {
  int year = 1899;
  int month = 12;
  int day = 30;
};

struct DateTimeParts {
  Ymd date;
  int hour = 0;
  int minute = 0;
  int second = 0;
};

// The serial of a valid calendar date (years 100 to 9999); no value for an invalid one (31 April,
// 29 February of a common year, month 0).
std::optional<double> TryMakeDate(int year, int month, int day);
// As the language's DateSerial: months and days out of range carry into the neighbouring ones
// (month 13 is January of the next year, day 0 the last day of the previous month).
double DateSerial(int year, int month, int day);
// Adds a time of day to a date serial (keeps the pre-origin rule).
double WithTime(double date, int hour, int minute, int second);

// The calendar date and time of a serial; VbError 6 for a serial outside the dates held.
Ymd YmdOf(double date);
DateTimeParts PartsOf(double date);

// Month arithmetic.
struct YearMonth {
  int year = 0;
  int month = 0;
};
// The year and month `months` months after (before when negative) year/month: month 12 + 1 is
// January of the next year, month 1 - 1 December of the previous one.
YearMonth AddMonths(int year, int month, int months);
// The language's DateAdd("m", months, date): the same day `months` months later, cut to the last
// day of a shorter month (31 January + 1 month is 28 or 29 February); the time of day is kept. A
// result outside the years 100 to 9999 raises error 5.
double DateAddMonths(double date, int months);
// The language's DateDiff("m", from, to): the number of month boundaries between the two dates,
// (year(to) - year(from)) x 12 + month(to) - month(from); negative when `to` is earlier.
int DateDiffMonths(double from, double to);

// The text forms below raise VbError 6 for a serial outside the dates held.
// "dd/mm/yyyy"
std::string FormatDmy(double date);
// "yyyy-mm-dd", the form dates take inside SQL.
std::string FormatSqlDate(double date);
// "yyyy-mm-dd hh:mm:ss"
std::string FormatSqlDateTime(double date);
// The regional general form: "dd/mm/yyyy", "dd/mm/yyyy hh:mm:ss" when a time is present, and
// "hh:mm:ss" alone on day 0 (the date 0 itself shows "00:00:00"), as the original language shows
// dates as text.
std::string FormatGeneralDate(double date);

// Reads "dd/mm/yyyy", "yyyy-mm-dd" (each optionally followed by " hh:mm[:ss]", or "Thh:mm:ss").
std::optional<double> ParseDate(std::string_view text);

// The current local date and time.
double NowAsDate();

}  // namespace remuvax

#endif  // REMUVAX_RUNTIME_VB_DATE_H_
