// Loading the pay-item catalogue from an SQLite file: the demo employer as it is, and the same
// employer with a catalogue of realistic size (a few hundred items of its own, most with methods).
#include <memory>
#include <string>

#include "benchmark/benchmark.h"

#include "bench_support.h"
#include "fixtures/employer.h"
#include "fixtures/fixture.h"
#include "reference/rubriques_col.h"
#include "runtime/db/base_donnees.h"

namespace remuvax {
namespace {

// Starts from the demo employer and adds `items` pay items with keys 5000 upward (5000 to 5399 for
// 400). Each item gets a method of order 1. Every third item (i = 0, 3, 6, ...) also gets a method
// of order 2, so 400 items add 134 such rows.
fixtures::Fixture LargeEmployer(int items) {
  fixtures::Fixture f = fixtures::Fixture::Employer();
  for (int i = 0; i < items; ++i) {
    const std::string key = std::to_string(5000 + i);
    // ZO cycles through 400 to 649. The order-1 method takes a percentage of SM that cycles
    // through 0 to 19.
    f.Add("QIRGPRUB", {{"IDENTREPRISE", fixtures::employer::kEnterprise},
                       {"CLERUB", key},
                       {"LIBELLE", "Élément " + key},
                       {"TOUV_E", "150"},
                       {"ZO", 400 + i % 250},
                       {"IDTYPMONTANT", "N"},
                       {"VERSEXCEPTDSN", 0}});
    f.Add("QIRGPRUBMETH", {{"IDENTREPRISE", fixtures::employer::kEnterprise},
                           {"CLERUB", key},
                           {"NORDRE", 1},
                           {"METHODE", "MONTANT=SM*" + std::to_string(i % 20) + "/100"}});
    if (i % 3 == 0) {
      f.Add("QIRGPRUBMETH", {{"IDENTREPRISE", fixtures::employer::kEnterprise},
                             {"CLERUB", key},
                             {"NORDRE", 2},
                             {"METHODE", "NOBOX"}});
    }
  }
  return f;
}

// Reloads the whole catalogue into the same collection on every iteration. Count goes through
// DoNotOptimize so the load cannot be optimized away.
void Run(benchmark::State& state, BaseDonnees* db) {
  if (!db) {
    state.SkipWithError("cannot open the SQLite fixture");
    return;
  }
  RubriquesCol col;
  for (auto _ : state) {
    if (!col.LoadRubriques(*db, fixtures::employer::kEnterprise))
      state.SkipWithError("load failed");
    benchmark::DoNotOptimize(col.Count());
  }
  // Reports the item count of the last load.
  state.counters["items"] = static_cast<double>(col.Count());
}

void BM_LoadRubriques_Demo(benchmark::State& state) {
  // Static, so the fixture is built and opened once per process and shared by every run. A null
  // result becomes a skip inside Run.
  static auto db = bench::OpenSqliteFixture(fixtures::Fixture::Employer(), "demo");
  Run(state, db.get());
}
BENCHMARK(BM_LoadRubriques_Demo)->Unit(benchmark::kMillisecond);

void BM_LoadRubriques_Large(benchmark::State& state) {
  // The database is built once, at the first call, from that call's argument (400 as registered).
  static auto db =
      bench::OpenSqliteFixture(LargeEmployer(static_cast<int>(state.range(0))), "large");
  Run(state, db.get());
}
BENCHMARK(BM_LoadRubriques_Large)->Arg(400)->Unit(benchmark::kMillisecond);

// For comparison: the two method lookups per item that the one method query per enterprise spares.
void BM_GetMethodePerItem_Large(benchmark::State& state) {
  static auto db =
      bench::OpenSqliteFixture(LargeEmployer(static_cast<int>(state.range(0))), "large-per-item");
  if (!db) {
    state.SkipWithError("cannot open the SQLite fixture");
    return;
  }
  RubriquesCol col;
  // Loaded once, outside the timed loop, so only the method lookups are measured.
  if (!col.LoadRubriques(*db, fixtures::employer::kEnterprise)) {
    state.SkipWithError("cannot load the catalogue");
    return;
  }
  for (auto _ : state) {
    // Two queries per item, for orders 1 and 2. For order 2, two items in three have no method to
    // find.
    for (const auto& r : col) {
      benchmark::DoNotOptimize(
          RubriquesCol::GetMethode(*db, fixtures::employer::kEnterprise, r->CLERUB, 1));
      benchmark::DoNotOptimize(
          RubriquesCol::GetMethode(*db, fixtures::employer::kEnterprise, r->CLERUB, 2));
    }
  }
}
BENCHMARK(BM_GetMethodePerItem_Large)->Arg(400)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace remuvax
