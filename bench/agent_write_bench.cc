// Storing one computed payslip of 40 lines into an SQLite file, with the number of SQL statements
// the storing sends to the database.
#include <memory>
#include <string>

#include "benchmark/benchmark.h"

#include "bench_support.h"
#include "employee/agent.h"
#include "fixtures/employer.h"
#include "fixtures/fixture.h"
#include "reference/bulletin.h"
#include "reference/etablissement.h"
#include "reference/periode.h"
#include "runtime/db/base_donnees.h"
#include "runtime/db/odbc.h"
#include "runtime/vb_date.h"

namespace remuvax {
namespace {

namespace employer = fixtures::employer;

std::unique_ptr<BaseDonnees> Ouvre() {
  return bench::OpenSqliteFixture(fixtures::Fixture::Employer(), "write");
}

clsBulletin Bulletin(int lines) {
  clsBulletin b;
  b.mIdPeriode = employer::kOpenPeriod;
  b.mIdPeriodeMois0 = employer::kMonth0Period;
  b.mAA = employer::kYear;
  b.mMM = 6;
  b.mIdSitu = employer::kFullTimeCivilServant;
  b.mIND = Currency::FromInt(582);
  b.mCCAL = Currency::FromInt(1);
  b.mPeriodeDebut = DateSerial(employer::kYear, 6, 1);
  b.mPeriodeFin = DateSerial(employer::kYear, 6, 30);
  b.mCommentaire = "Rappel sur mai";
  b.mBorderaux = std::make_shared<BordereauRubCol>();
  // The array is value-initialised, so index 0 stays zero; indices 1 to kNbCumul get their own
  // number, e.g. t4[3] holds 3.
  Agent::CumulArray t4{};
  for (int i = 1; i <= Agent::kNbCumul; ++i) t4[i] = Currency::FromInt(i);
  b.SetT4(t4);
  // With 40 lines, the items are numbered 1000 to 1039, labelled "Ligne 0" to "Ligne 39", with
  // amounts 1 to 40.
  for (int i = 0; i < lines; ++i) {
    auto l = b.AjouteLigne();
    l->mNRUBRIQUE = std::to_string(1000 + i);
    l->mLIBELLE = "Ligne " + std::to_string(i);
    l->mMONTOUV = Currency::FromInt(i + 1);
    l->mTYPE = "P+";
  }
  b.MajNUMORDRE();
  return b;
}

void BM_MajAgent_40Lignes(benchmark::State& state) {
  // Static, so the fixture file is opened once per process and every run of this benchmark writes
  // into the same database, replacing the rows the previous run stored.
  static auto db = Ouvre();
  if (!db) {
    state.SkipWithError("cannot open the SQLite fixture");
    return;
  }
  Periode periode;
  periode.Etablissement = std::make_shared<Etablissement>();
  if (!periode.LoadPeriod(*db, static_cast<int16_t>(employer::kOpenPeriod))) {
    state.SkipWithError("period not loaded");
    return;
  }
  periode.IDENTREPRISE = employer::kEnterprise;
  // Built once, outside the loop; each iteration stores a fresh copy, so every storing starts from
  // the same untouched payslip.
  const clsBulletin modele = Bulletin(40);
  uint64_t statements = 0;
  for (auto _ : state) {
    // Loaded again before each storing, as the driver does: the stored rows are then replaced.
    state.PauseTiming();
    Agent agent;
    if (!agent.LoadAgent(*db, employer::kFullTimeCivilServant, periode)) {
      state.SkipWithError("employee not loaded");
      // Break instead of return, so the statements counter is still set after the loop.
      break;
    }
    clsBulletin b = modele;
    state.ResumeTiming();
    // Only MajAgent falls between the two readings, so the count excludes loading the employee;
    // each iteration overwrites it, and the counter reports the last one.
    const uint64_t start = StatementsRun();
    if (agent.MajAgent(*db, b) != 0) state.SkipWithError("payslip not stored");
    statements = StatementsRun() - start;
  }
  state.counters["statements"] = static_cast<double>(statements);
}
BENCHMARK(BM_MajAgent_40Lignes)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace remuvax
