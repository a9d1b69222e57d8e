// Costs of the formula engine for a typical pay-item formula: parsing it once, evaluating its
// cached tree, and the full per-item cycle of the computation (reset, binding, evaluation).
#include <benchmark/benchmark.h>

#include <string>

#include "runtime/script/ms_script.h"
#include "runtime/script/script_engine.h"
#include "runtime/script/script_parser.h"
#include "runtime/script/script_symbols.h"

namespace remuvax {
namespace {

constexpr std::string_view kFormula =
    "IIF(IMN > 350 And MOIS < 6, ROUND(SI * V1 / 100, 2), SalaireIndiciaire(IMN, INDICE100) * 0.05)";

constexpr const char* kVariables[] = {
    "INDICE100", "HMENS", "SI",    "NBI",   "IMN",    "IMNP",  "TP",     "GREVE", "NB",
    "RE",        "SB",    "SP",    "SM",    "IND",    "SS",    "MO",     "IR",    "SF",
    "GR",        "HS",    "HN",    "HD",    "TH",     "V1",    "V2",     "V3",    "V4",
    "V5",        "ENF",   "MOIS",  "SI_AN", "NBI_AN", "NB_AN", "IND_AN", "RE_AN", "SB_AN",
    "SS_AN",     "IR_AN", "SF_AN", "GR_AN", "HS_AN"};

void BindVariables() {
  int i = 0;
  for (const char* name : kVariables) ScriptAffecte(name, Currency::FromRaw(17150800 + 13 * i++));
  ScriptAffecte("IMN", Currency::FromInt(366));
  ScriptAffecte("MOIS", Currency::FromInt(3));
}

// Lexing and parsing the formula to its tree, names numbered in a table already holding them.
void BM_ParseFormula(benchmark::State& state) {
  SymbolTable symbols;
  ParseScriptExpression(kFormula, symbols);
  for (auto _ : state) benchmark::DoNotOptimize(ParseScriptExpression(kFormula, symbols));
}
BENCHMARK(BM_ParseFormula);

// Evaluating the cached tree with the variables bound: the cost paid for each pay item.
void BM_EvalFormula(benchmark::State& state) {
  InitScript();
  BindVariables();
  ScriptEngine& engine = MoteurScript();
  for (auto _ : state) benchmark::DoNotOptimize(engine.Eval(kFormula));
}
BENCHMARK(BM_EvalFormula);

// The same through the host, rounded to an amount.
void BM_ScriptEvalMontant(benchmark::State& state) {
  InitScript();
  BindVariables();
  for (auto _ : state) benchmark::DoNotOptimize(ScriptEvalMontant(kFormula));
}
BENCHMARK(BM_ScriptEvalMontant);

// The engine reset and the two functions added again, as before every formula.
void BM_InitScript(benchmark::State& state) {
  for (auto _ : state) InitScript();
}
BENCHMARK(BM_InitScript);

// One pay item from start to end: reset, the fixed variables bound, the formula evaluated.
void BM_PayItemCycle(benchmark::State& state) {
  for (auto _ : state) {
    InitScript();
    BindVariables();
    benchmark::DoNotOptimize(ScriptEvalMontant(kFormula));
  }
}
BENCHMARK(BM_PayItemCycle);

}  // namespace
}  // namespace remuvax
