// Costs of the rounding and fixed-point helpers, which run for every line of every payslip.
#include <benchmark/benchmark.h>

#include "runtime/currency.h"
#include "runtime/utils_number.h"

namespace remuvax {
namespace {

void BM_ArrondiDouble(benchmark::State& state) {
  // Four decimals, so rounding to 2 has to drop 0.0049, giving 1715.08.
  double value = 1715.0849;
  for (auto _ : state) {
    // Passing the input through DoNotOptimize each time keeps the call from being folded into a
    // constant.
    benchmark::DoNotOptimize(value);
    benchmark::DoNotOptimize(Arrondi(value, 2));
  }
}
BENCHMARK(BM_ArrondiDouble);

void BM_ArrondiCurrency(benchmark::State& state) {
  Currency value = *Currency::Parse("1715.0849");
  for (auto _ : state) {
    benchmark::DoNotOptimize(value);
    benchmark::DoNotOptimize(Arrondi(value, 2));
  }
}
BENCHMARK(BM_ArrondiCurrency);

void BM_CurrencyMultiply(benchmark::State& state) {
  Currency base = *Currency::Parse("2343.0125");
  Currency rate = *Currency::Parse("0.0985");
  for (auto _ : state) {
    benchmark::DoNotOptimize(base);
    benchmark::DoNotOptimize(rate);
    // The exact product, 230.78673125, carries more decimals than the four of its inputs.
    benchmark::DoNotOptimize(base * rate);
  }
}
BENCHMARK(BM_CurrencyMultiply);

}  // namespace
}  // namespace remuvax
