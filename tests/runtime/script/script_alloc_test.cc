// Evaluating a cached formula must not allocate per variable read: the kernel evaluates formulas
// for many pay items of every payslip. Counts the allocations of this thread through the global
// operator new of this test program.
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>

#include "runtime/script/ms_script.h"
#include "runtime/script/script_engine.h"

namespace {
thread_local long allocations = 0;
}  // namespace

void* operator new(std::size_t size) {
  ++allocations;
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace remuvax {
namespace {

TEST(ScriptAllocationTest, CachedEvaluationDoesNotAllocate) {
  InitScript();
  ScriptAffecte("SB", Currency::FromInt(2000));
  ScriptAffecte("SI", Currency::FromRaw(17150800));
  ScriptAffecte("IMN", Currency::FromInt(366));
  const char* formula =
      "IIF(IMN > 350 And SB > SI, ROUND(SI * SB / 100, 2), SalaireIndiciaire(IMN, SB))";
  ScriptEngine& engine = MoteurScript();
  long before = allocations;
  engine.Eval(formula);  // parses and caches: the counter sees it
  EXPECT_GT(allocations, before);
  before = allocations;
  for (int i = 0; i < 100; ++i) {
    ScriptAffecte("SB", Currency::FromInt(2000 + i));
    engine.Eval(formula);
  }
  EXPECT_EQ(allocations - before, 0);
}

}  // namespace
}  // namespace remuvax
