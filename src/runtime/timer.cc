/*
 * Times intervals with a tick source that reads milliseconds, a steady monotonic clock unless one
 * is injected. Debut and Fin bound one interval, while InitCumul followed by Debut and Cumul pairs
 * adds intervals into a running total. The Resultat methods report these as a Currency or as text.
 */
#include "runtime/timer.h"

#include <chrono>
#include <utility>

#include "runtime/variant.h"

namespace remuvax {
namespace {

__extension__ using Int128 = __int128;

// The milliseconds divided by 1000 as a double, so 1500 gives 1.5, handed to FormatNumber with
// ','.
std::string Seconds(int64_t ms) { return FormatNumber(static_cast<double>(ms) / 1000.0, ','); }

}  // namespace

int64_t MonotonicMs() {
  using std::chrono::duration_cast;
  using std::chrono::milliseconds;
  using std::chrono::steady_clock;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

clsTimer::clsTimer() : ticks_(MonotonicMs) {}

clsTimer::clsTimer(TickSource ticks) : ticks_(std::move(ticks)) {}

void clsTimer::Debut() { start_ = ticks_(); }

void clsTimer::Fin() { end_ = ticks_(); }

void clsTimer::InitCumul() { cumul_ = 0; }

void clsTimer::Cumul() {
  end_ = ticks_();
  // Cumul measures from the last Debut, so each interval needs its own Debut first.
  cumul_ += end_ - start_;
}

Currency clsTimer::ResultatMs() const {
  // The product is computed in 128 bits so it cannot overflow before being clamped to Currency's
  // Max or Min.
  const Int128 raw = static_cast<Int128>(end_ - start_) * 1'000'000 * Currency::kScale;
  if (raw > INT64_MAX) return Currency::Max();
  if (raw < INT64_MIN) return Currency::Min();
  return Currency::FromRaw(static_cast<int64_t>(raw));
}

std::string clsTimer::ResultatStr() const { return "  (temps=" + Seconds(end_ - start_) + "s)"; }

std::string clsTimer::ResultatCumulStr() const { return " (temps=" + Seconds(cumul_) + "s)"; }

}  // namespace remuvax
