// The stopwatch the drivers use to time their work in the log, over a monotonic millisecond clock.
// Differences are 64-bit, so a timing line never fails, however long the machine has been up.
#ifndef REMUVAX_RUNTIME_TIMER_H_
#define REMUVAX_RUNTIME_TIMER_H_

#include <cstdint>
#include <functional>
#include <string>

#include "runtime/currency.h"

namespace remuvax {

// Milliseconds of a monotonic clock (never goes back, unaffected by changes of the wall clock).
int64_t MonotonicMs();

class clsTimer {
 public:
  using TickSource = std::function<int64_t()>;

  clsTimer();
  // A stopwatch reading another millisecond counter (tests use a fake one).
  explicit clsTimer(TickSource ticks);

  // start := now.
  void Debut();
  // end := now.
  void Fin();
  // cumulated time := 0.
  void InitCumul();
  // end := now, then cumulated time += end - start (each call measures from the same start).
  void Cumul();

  // (end - start) x 1,000,000 as an amount, as it always was (not the milliseconds themselves);
  // held at the largest amount when it does not fit.
  Currency ResultatMs() const;
  // "  (temps=<seconds>s)" with the seconds (end - start) / 1000 in the regional form ("1,5", "2").
  std::string ResultatStr() const;
  // " (temps=<seconds>s)" with the cumulated seconds (one blank before the parenthesis).
  std::string ResultatCumulStr() const;

  int64_t start_ms() const { return start_; }
  int64_t end_ms() const { return end_; }
  int64_t cumul_ms() const { return cumul_; }

 private:
  TickSource ticks_;
  int64_t start_ = 0;
  int64_t end_ = 0;
  int64_t cumul_ = 0;
};

}  // namespace remuvax

#endif  // REMUVAX_RUNTIME_TIMER_H_
