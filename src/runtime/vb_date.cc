/*
 * Converts between the language's date serials and calendar dates, times of day and texts. Every
 * path from a serial to its parts goes through Split, which first checks the range with
 * CheckedDate and then separates the day number from the time rounded to whole seconds.
 * CivilFromDays turns that day, moved from the 1899-12-30 origin to the Unix epoch, into a year,
 * month and day; DaysFromCivil goes the other way, and the origin offset is then taken back out.
 * DateSerial and AddMonths first bring an out-of-range month into range through a plain count of
 * months. ParseDate reads its two text forms with ReadInt and Expect, then builds the serial with
 * TryMakeDate and WithTime.
 */
#include "runtime/vb_date.h"

#include <time.h>

#include <chrono>
#include <cmath>
#include <cstdio>

#include "runtime/vb_error.h"

namespace remuvax {
namespace {

// Days from 1970-01-01 of a proleptic Gregorian date (Hinnant's algorithm).
long long DaysFromCivil(long long y, unsigned m, unsigned d) {
  // The year is taken to start in March, so January and February count in the previous year; the
  // leap day then falls last and doy needs no leap test.
  y -= m <= 2;
  const long long era = (y >= 0 ? y : y - 399) / 400;
  const auto yoe = static_cast<unsigned>(y - era * 400);
  // Days since 1 March: for April 1 (m = 4, d = 1) this gives (153 x 1 + 2) / 5 + 0 = 31, the days
  // of March.
  const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<long long>(doe) - 719468;
}

Ymd CivilFromDays(long long z) {
  z += 719468;
  const long long era = (z >= 0 ? z : z - 146096) / 146097;
  const auto doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const long long y = static_cast<long long>(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  const unsigned d = doy - (153 * mp + 2) / 5 + 1;
  const unsigned m = mp < 10 ? mp + 3 : mp - 9;
  return Ymd{static_cast<int>(y + (m <= 2)), static_cast<int>(m), static_cast<int>(d)};
}

// 1899-12-30 counted from 1970-01-01.
constexpr long long kOriginFromUnix = -25569;

int DaysInMonth(int year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : kDays[month - 1];
}

// Splits a serial into its day number and its time in whole seconds (rounded, as the language shows
// times), carrying a time that rounds to midnight into the next day. The range check comes first: a
// serial beyond the range of long long would make the conversions below undefined.
void Split(double date, long long* day, long long* seconds) {
  CheckedDate(date);
  double whole = std::trunc(date);
  double frac = std::fabs(date - whole);
  // For 1.75, frac is 0.75 and secs is 64800, which shows as 18:00:00.
  auto secs = static_cast<long long>(std::llround(frac * 86400.0));
  auto d = static_cast<long long>(whole);
  // A fraction within half a second of a whole day rounds to 86400: -1.999996 becomes day -2 at
  // 00:00:00, stepping away from the origin because days count back before it.
  if (secs >= 86400) {
    secs -= 86400;
    d += date < 0 ? -1 : 1;
  }
  *day = d;
  *seconds = secs;
}

std::string Two(int v) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "%02d", v);
  return buf;
}

std::string Four(int v) {
  char buf[12];
  std::snprintf(buf, sizeof buf, "%04d", v);
  return buf;
}

// Reads at most max_digits digits and fails with fewer than min_digits, leaving *out untouched;
// *pos has moved past the digits read even on failure.
bool ReadInt(std::string_view s, size_t* pos, int min_digits, int max_digits, int* out) {
  int v = 0;
  int n = 0;
  while (*pos < s.size() && n < max_digits && s[*pos] >= '0' && s[*pos] <= '9') {
    v = v * 10 + (s[*pos] - '0');
    ++*pos;
    ++n;
  }
  if (n < min_digits) return false;
  *out = v;
  return true;
}

bool Expect(std::string_view s, size_t* pos, char c) {
  if (*pos < s.size() && s[*pos] == c) {
    ++*pos;
    return true;
  }
  return false;
}

}  // namespace

double CheckedDate(double serial) {
  // Before the origin the whole part counts the days, so 1 January 100 runs down to -657434.99...
  if (!(serial > kFirstDateSerial - 1 && serial < kDateSerialEnd)) throw VbError(kErrOverflow);
  return serial;
}

std::optional<double> TryMakeDate(int year, int month, int day) {
  // The month is checked before DaysInMonth is called, so kDays is never indexed with a month
  // outside 1 to 12.
  if (year < 100 || year > 9999 || month < 1 || month > 12 || day < 1 ||
      day > DaysInMonth(year, month)) {
    return std::nullopt;
  }
  // The origin itself: DaysFromCivil(1899, 12, 30) is -25569, and -25569 - kOriginFromUnix gives
  // 0.
  return static_cast<double>(
      DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) -
      kOriginFromUnix);
}

double DateSerial(int year, int month, int day) {
  // Months are counted from year 0 so that any month carries. Year 2026, month 13 gives m0 =
  // 24324, so y = 2027 and m = 1; a day of 0 then lands on the last day of the previous month
  // through day - 1.
  long long m0 = static_cast<long long>(year) * 12 + (month - 1);
  // Integer division truncates toward zero, so a negative m0 is lowered by 11 first to divide
  // downward.
  long long y = m0 >= 0 ? m0 / 12 : (m0 - 11) / 12;
  auto m = static_cast<unsigned>(m0 - y * 12 + 1);
  long long first = DaysFromCivil(y, m, 1);
  return static_cast<double>(first + (day - 1) - kOriginFromUnix);
}

double WithTime(double date, int hour, int minute, int second) {
  double t = (hour * 3600.0 + minute * 60.0 + second) / 86400.0;
  // Before the origin the time is subtracted: date -1 with 6 a.m. gives -1.25, keeping the
  // fraction's absolute value as the time.
  return date < 0 ? date - t : date + t;
}

Ymd YmdOf(double date) { return PartsOf(date).date; }

DateTimeParts PartsOf(double date) {
  long long day = 0;
  long long secs = 0;
  Split(date, &day, &secs);
  DateTimeParts p;
  p.date = CivilFromDays(day + kOriginFromUnix);
  p.hour = static_cast<int>(secs / 3600);
  p.minute = static_cast<int>(secs / 60 % 60);
  p.second = static_cast<int>(secs % 60);
  return p;
}

YearMonth AddMonths(int year, int month, int months) {
  long long m0 = static_cast<long long>(year) * 12 + (month - 1) + months;
  long long y = m0 >= 0 ? m0 / 12 : (m0 - 11) / 12;
  return YearMonth{static_cast<int>(y), static_cast<int>(m0 - y * 12 + 1)};
}

double DateAddMonths(double date, int months) {
  const Ymd d = YmdOf(date);
  const YearMonth ym = AddMonths(d.year, d.month, months);
  if (ym.year < 100 || ym.year > 9999) throw VbError(kErrInvalidArgument);
  // The day is cut to the target month's length: 31 January 2026 plus one month gives day 28.
  const int day = d.day < DaysInMonth(ym.year, ym.month) ? d.day : DaysInMonth(ym.year, ym.month);
  // The year was checked and the day cut to the month's length, so TryMakeDate always gives a
  // value here.
  const double serial = *TryMakeDate(ym.year, ym.month, day);
  const double time = std::fabs(date - std::trunc(date));
  return serial < 0 ? serial - time : serial + time;
}

int DateDiffMonths(double from, double to) {
  const Ymd a = YmdOf(from);
  const Ymd b = YmdOf(to);
  // Only the month fields count: 31 January to 1 February gives 1, and 1 January to 31 January
  // gives 0.
  return (b.year - a.year) * 12 + (b.month - a.month);
}

std::string FormatDmy(double date) {
  Ymd d = YmdOf(date);
  return Two(d.day) + "/" + Two(d.month) + "/" + Four(d.year);
}

std::string FormatSqlDate(double date) {
  Ymd d = YmdOf(date);
  return Four(d.year) + "-" + Two(d.month) + "-" + Two(d.day);
}

std::string FormatSqlDateTime(double date) {
  DateTimeParts p = PartsOf(date);
  return FormatSqlDate(date) + " " + Two(p.hour) + ":" + Two(p.minute) + ":" + Two(p.second);
}

std::string FormatGeneralDate(double date) {
  DateTimeParts p = PartsOf(date);
  std::string time = Two(p.hour) + ":" + Two(p.minute) + ":" + Two(p.second);
  bool has_time = p.hour != 0 || p.minute != 0 || p.second != 0;
  long long day = 0;
  long long secs = 0;
  // Split is run again only for the day number, which PartsOf does not return.
  Split(date, &day, &secs);
  // The origin day shows as its time alone, midnight included ("00:00:00"), as in the language.
  if (day == 0) return time;
  std::string out = FormatDmy(date);
  if (has_time) out += " " + time;
  return out;
}

std::optional<double> ParseDate(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  size_t pos = 0;
  int a = 0;
  int b = 0;
  int c = 0;
  // The first number takes up to four digits; exactly four followed by '-' selects "yyyy-mm-dd",
  // while one or two followed by '/' select the day-first form.
  if (!ReadInt(text, &pos, 1, 4, &a)) return std::nullopt;
  int year = 0;
  int month = 0;
  int day = 0;
  if (pos == 4 && Expect(text, &pos, '-')) {
    if (!ReadInt(text, &pos, 1, 2, &b) || !Expect(text, &pos, '-') ||
        !ReadInt(text, &pos, 1, 2, &c)) {
      return std::nullopt;
    }
    year = a;
    month = b;
    day = c;
  } else if (pos <= 2 && Expect(text, &pos, '/')) {
    if (!ReadInt(text, &pos, 1, 2, &b) || !Expect(text, &pos, '/') ||
        !ReadInt(text, &pos, 4, 4, &c)) {
      return std::nullopt;
    }
    day = a;
    month = b;
    year = c;
  } else {
    return std::nullopt;
  }
  // Unlike DateSerial, a day or month out of range is refused here rather than carried.
  std::optional<double> date = TryMakeDate(year, month, day);
  if (!date) return std::nullopt;
  if (pos == text.size()) return date;
  if (text[pos] != ' ' && text[pos] != 'T') return std::nullopt;
  ++pos;
  int h = 0;
  int mi = 0;
  int s = 0;
  if (!ReadInt(text, &pos, 1, 2, &h) || !Expect(text, &pos, ':') ||
      !ReadInt(text, &pos, 1, 2, &mi)) {
    return std::nullopt;
  }
  // Seconds are optional, but a second ':' must be followed by digits.
  if (Expect(text, &pos, ':') && !ReadInt(text, &pos, 1, 2, &s)) return std::nullopt;
  // Fractions of a second (database time stamps) are dropped.
  if (Expect(text, &pos, '.')) {
    while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') ++pos;
  }
  // Trailing text of any kind fails, and the ranges are checked only once everything has been
  // read.
  if (pos != text.size() || h > 23 || mi > 59 || s > 59) return std::nullopt;
  return WithTime(*date, h, mi, s);
}

double NowAsDate() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  // tm_year counts from 1900 and tm_mon from 0, hence the corrections below.
  localtime_r(&now, &local);
  double date = DateSerial(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
  return WithTime(date, local.tm_hour, local.tm_min, local.tm_sec);
}

}  // namespace remuvax
