/*
 * Tests ScriptEngine directly, without the Currency host. It covers error numbers, result kinds,
 * code added with AddCode, statements run with ExecuteStatement, Reset, the required SetLanguage
 * call and the parse cache. Hostile inputs must end in a VbError with the engine still usable.
 * These include runaway recursion, deep nesting, long strings and long runs of blanks. Formulas of
 * up to 2,000 characters must still evaluate. The last test runs deep formulas on threads with a
 * chosen stack size: they either evaluate or fail with out of stack space.
 */
#include "runtime/script/script_engine.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <string>

#include "runtime/vb_error.h"

namespace remuvax {
namespace {

class ScriptEngineTest : public ::testing::Test {
 protected:
  // An engine refuses to evaluate until a language is set, so each test selects VBScript first.
  void SetUp() override { engine_.SetLanguage("VBScript"); }

  // The error number the expression raises; 0 when it evaluates.
  int ErrorOf(std::string_view expression) {
    try {
      engine_.Eval(expression);
      return 0;
    } catch (const VbError& e) {
      return e.number();
    }
  }
  double Number(std::string_view expression) { return engine_.Eval(expression).ToDouble(); }

  ScriptEngine engine_;
};

TEST_F(ScriptEngineTest, ErrorNumbers) {
  struct Case {
    const char* expression;
    int error;
  } const cases[] = {
      {"1/0", kErrDivisionByZero},
      {"1 \\ 0.4", kErrDivisionByZero},  // 0.4 rounds to 0
      {"5 Mod 0", kErrDivisionByZero},
      {"NoSuchFunction(1)", kErrTypeMismatch},
      {"Min(1, 2)", kErrTypeMismatch},
      {"\"abc\" * 2", kErrTypeMismatch},
      {"1E308 * 10", kErrOverflow},
      {"-2147483648 \\ -1", kErrOverflow},
      {"2147483648 Mod 2", kErrOverflow},
      {"Round(1)(2)", kErrSyntax},
      {"1,5", kErrSyntax},
      {"1 2", kErrSyntax},
      {"(1", kErrSyntax},
      {"\"open", kErrSyntax},
      {"1 # 2", kErrSyntax},
      {"For", kErrSyntax},
      {"Left(\"a\")", kErrWrongArgumentCount},
      {"Mid(\"abc\", 0)", kErrInvalidArgument},
      {"Sqr(-1)", kErrInvalidArgument},
      {"Log(0)", kErrInvalidArgument},
      {"CInt(40000)", kErrOverflow},
      {"CBool(Null)", kErrInvalidNull},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expression);
    EXPECT_EQ(ErrorOf(c.expression), c.error);
  }
}

// A date beyond 1 January 100 .. 31 December 9999 overflows where it is made or shown as text.
TEST_F(ScriptEngineTest, DatesOutOfRangeOverflow) {
  for (const char* expression :
       {"4&444444444444444444444-(DateSerial(6,1,6))", "Len(DateSerial(2026,1,1)+1E19)",
        "DateSerial(9999,12,31) + 1", "DateSerial(100,1,1) - 1", "-DateSerial(9999,12,31)",
        "Year(1E19)"}) {
    SCOPED_TRACE(expression);
    EXPECT_EQ(ErrorOf(expression), kErrOverflow);
  }
  // DateSerial(2026,1,1) + 1 is still a date; its text form dd/mm/yyyy has 10 characters.
  EXPECT_EQ(Number("Len(DateSerial(2026,1,1) + 1)"), 10);
  // Half a day added to the last valid date stays in range and is shown with its time.
  EXPECT_EQ(engine_.Eval("DateSerial(9999,12,31) + 0.5").ToText(), "31/12/9999 12:00:00");
}

TEST_F(ScriptEngineTest, ResultKinds) {
  EXPECT_EQ(engine_.Eval("4 / 2").kind(), VarKind::kDouble);
  // Integer addition widens to Long at 32768 instead of raising overflow.
  EXPECT_EQ(engine_.Eval("32767 + 1").kind(), VarKind::kLong);  // widens instead of overflowing
  EXPECT_EQ(engine_.Eval("1 + 1").kind(), VarKind::kInteger);
  // Converting 1.5 to text writes it with a decimal comma.
  EXPECT_EQ(engine_.Eval("\"a\" & 1.5").string_value(), "a1,5");
  EXPECT_EQ(engine_.Eval("1 < 2").kind(), VarKind::kBoolean);
  EXPECT_TRUE(engine_.Eval("Null + 1").IsNull());
  // An unknown name reads as Empty, not as an error.
  EXPECT_TRUE(engine_.Eval("Nothing_Here").IsEmpty());
}

TEST_F(ScriptEngineTest, CodeBlocks) {
  // The block mixes CR LF and LF line ends, and its top-level T = 7 runs when it is added.
  // Bareme(0) traces as t = 1, Bareme = 10, then x = 0 sets -1 and skips Exit Function, and the
  // last line gives -2. For 5 and 15, Exit Function returns 10 and 20.
  engine_.AddCode(
      "Private Function Bareme(x)\r\n"
      "  Dim t\r\n"
      "  If x < 10 Then\r\n"
      "    t = 1\r\n"
      "  ElseIf x < 20 Then\r\n"
      "    t = 2\r\n"
      "  Else\r\n"
      "    t = 3\r\n"
      "  End If\r\n"
      "  Bareme = t * 10 : If x = 0 Then Bareme = -1 Else Exit Function\r\n"
      "  Bareme = Bareme - 1\r\n"
      "End Function\n"
      "Function Fact(n)\n"
      "  If n <= 1 Then Fact = 1 Else Fact = n * Fact(n - 1)\n"
      "End Function\n"
      "T = 7 ' the local t of Bareme is not this one\n");
  EXPECT_EQ(Number("Bareme(5)"), 10);
  EXPECT_EQ(Number("Bareme(15)"), 20);
  EXPECT_EQ(Number("Bareme(0)"), -2);
  EXPECT_EQ(Number("Fact(10)"), 3628800);
  // Names ignore case, so t reads the global T from the block, not Bareme's local.
  EXPECT_EQ(Number("t"), 7);
  // On a single-line If, the colon keeps v = 2 on the Then branch, so u + v is 1 + 2.
  engine_.ExecuteStatement("If t > 5 Then u = 1 : v = 2 Else u = 3");
  EXPECT_EQ(Number("u + v"), 3);
  engine_.Reset();
  EXPECT_TRUE(engine_.Eval("t").IsEmpty());
  // Reset drops both the variables and the functions that AddCode declared.
  EXPECT_EQ(ErrorOf("Fact(3)"), kErrTypeMismatch);  // the function went with the reset
}

TEST_F(ScriptEngineTest, CodeErrors) {
  // Each text is refused whole. They are an unclosed parameter list, If or Function, a missing
  // value, End If without If, assigning to a built-in, indexing the function's own name, and a
  // function declared twice.
  for (const char* code : {"Function F(\nEnd Function", "If 1 Then\nx = 1", "Function F()\nx = 1",
                           "x = ", "End If", "Round = 1", "Function F()\nF(1) = 2\nEnd Function",
                           "Function F()\nEnd Function\nFunction F()\nEnd Function"}) {
    SCOPED_TRACE(code);
    EXPECT_THROW(engine_.AddCode(code), VbError);
  }
  engine_.AddCode("Function G(a)\nG = a\nEnd Function");
  // G cannot be assigned outside its own body. Calling it with two arguments for its one parameter
  // is a wrong argument count.
  EXPECT_THROW(engine_.ExecuteStatement("G = 1"), VbError);
  EXPECT_EQ(ErrorOf("G(1, 2)"), kErrWrongArgumentCount);
}

TEST_F(ScriptEngineTest, HostileInputsFailWithoutCrashing) {
  // Endless recursion, direct or through two functions, is stopped with out of stack space before
  // the real stack runs out.
  engine_.AddCode("Function Forever(n)\nForever = Forever(n + 1)\nEnd Function");
  engine_.AddCode(
      "Function Ping(n)\nPing = Pong(n)\nEnd Function\nFunction Pong(n)\nPong = Ping(n)\nEnd Function");
  EXPECT_EQ(ErrorOf("Forever(1)"), kErrOutOfStack);
  EXPECT_EQ(ErrorOf("Ping(1)"), kErrOutOfStack);
  // A runaway nesting is refused as out of stack space, never followed down.
  EXPECT_EQ(ErrorOf(std::string(30000, '(') + "1" + std::string(30000, ')')), kErrOutOfStack);
  EXPECT_EQ(ErrorOf(std::string(5000, '-') + "1"), kErrOutOfStack);
  EXPECT_EQ(ErrorOf(std::string(30000, '(') + "1"), kErrOutOfStack);
  std::string text = "\"" + std::string(3000, 'x') + "\"";
  // Joining two 3,000-character strings raises out of string space, so a 6,000-character result is
  // beyond what the engine allows.
  EXPECT_EQ(ErrorOf(text + " & " + text), kErrOutOfStringSpace);
  // 70,000 leading blanks are refused as a syntax error rather than skipped.
  EXPECT_EQ(ErrorOf(std::string(70000, ' ') + "1"), kErrSyntax);
  // The engine is still usable after every failure.
  EXPECT_EQ(Number("1 + 1"), 2);
}

// Chains of operators of one rank do not nest, and a formula of a method column's 2,000 characters
// is evaluated however it nests.
TEST_F(ScriptEngineTest, LongChainsAndDeepNestingOfAFormulaColumnEvaluate) {
  engine_.SetVariable("SB", Variant(int16_t{2}));
  std::string sum = "1";
  for (int i = 1; i < 300; ++i) sum += "+1";
  EXPECT_EQ(Number(sum), 300);
  std::string sums = "SB";
  // 600 terms: SB, then 300 subtractions at odd i and 299 additions at even i. That gives 2 +
  // 299*2 - 300*2 = 0.
  for (int i = 1; i < 600; ++i) sums += i % 2 ? "-SB" : "+SB";
  EXPECT_EQ(Number(sums), 0);
  EXPECT_EQ(Number("2 ^ 3 ^ 2"), 64);  // the chain groups from the left, as before
  EXPECT_EQ(Number("10 - 4 - 3"), 3);
  EXPECT_EQ(Number("100 / 10 * 2"), 20);
  // 5 Mod 3 * 2 is 5 Mod 6 = 5, so the sum is 1 + 6 - 2 + 5 = 10.
  EXPECT_EQ(Number("1 + 2 * 3 - 4 / 2 + 5 Mod 3 * 2"), 10);  // Mod ranks below *
  // 1 < 2 gives True, and True = True gives True again, which is -1.
  EXPECT_EQ(Number("1 < 2 = True"), 1 < 2 ? -1 : 0);
  std::string many = "1";
  for (int i = 1; i < 1000; ++i) many += "+1";  // 2,000 characters
  EXPECT_EQ(Number(many), 1000);

  EXPECT_EQ(Number(std::string(200, '(') + "SB+1" + std::string(200, ')')), 3);
  EXPECT_EQ(Number(std::string(999, '(') + "7" + std::string(999, ')')), 7);
  // 1,999 unary minus signs, an odd count, give -1.
  EXPECT_EQ(Number(std::string(1999, '-') + "1"), -1);
  std::string calls;
  for (int i = 0; i < 499; ++i) calls += "ABS(";
  EXPECT_EQ(Number(calls + "-5" + std::string(499, ')')), 5);
  std::string iifs;
  for (int i = 0; i < 180; ++i) iifs += "IIF(SB>1,";
  iifs += "4";
  for (int i = 0; i < 180; ++i) iifs += ",0)";
  // IIF is declared as a script function, so each of the 180 nested calls runs a script body. SB =
  // 2 keeps every condition true, so the innermost 4 comes out.
  engine_.AddCode("Function IIF(c, a, b)\nIf c Then\nIIF = a\nElse\nIIF = b\nEnd If\nEnd Function");
  EXPECT_EQ(Number(iifs), 4);
}

TEST_F(ScriptEngineTest, LanguageMustBeSelected) {
  ScriptEngine fresh;
  // A fresh engine throws until a language is set. VBScript is accepted in any letter case,
  // JScript is refused.
  EXPECT_THROW(fresh.Eval("1"), VbError);
  EXPECT_THROW(fresh.SetLanguage("JScript"), VbError);
  fresh.SetLanguage("vbscript");
  EXPECT_EQ(fresh.Eval("1").ToDouble(), 1);
}

// The cache holds both the good text and the failed one. After Reset the new value of A is used,
// the failure is raised again, and the count is unchanged.
TEST_F(ScriptEngineTest, ParseCacheSurvivesResetAndFailuresAreCached) {
  engine_.SetVariable("a", Variant(int16_t{2}));
  EXPECT_EQ(Number("A * 3"), 6);
  EXPECT_EQ(ErrorOf("A *"), kErrSyntax);
  size_t cached = engine_.cached_texts();
  engine_.Reset();
  engine_.SetVariable("A", Variant(int16_t{5}));
  EXPECT_EQ(Number("A * 3"), 15);
  EXPECT_EQ(ErrorOf("A *"), kErrSyntax);
  EXPECT_EQ(engine_.cached_texts(), cached);
}

}  // namespace
}  // namespace remuvax

namespace remuvax {
namespace {

// Runs `work` on a thread of its own with `stack_bytes` of stack.
void RunOnStack(size_t stack_bytes, void (*work)(void*), void* arg) {
  // The work and its argument are packed in a struct that the thread entry reads back. It lives in
  // this frame, which outlasts the thread because of the join below.
  struct Call {
    void (*work)(void*);
    void* arg;
  } call{work, arg};
  pthread_attr_t attr;
  ASSERT_EQ(pthread_attr_init(&attr), 0);
  // Fixing the new thread's stack size lets evaluation depth be measured against a known amount of
  // stack.
  ASSERT_EQ(pthread_attr_setstacksize(&attr, stack_bytes), 0);
  pthread_t thread;
  ASSERT_EQ(pthread_create(
                &thread, &attr,
                [](void* p) -> void* {
                  auto* c = static_cast<Call*>(p);
                  c->work(c->arg);
                  return nullptr;
                },
                &call),
            0);
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attr);
}

struct DeepRun {
  std::string text;
  double value = 0;
  int error = 0;
};

// Builds its own engine on the calling thread, so everything it uses sits on the stack under test.
// A VbError is stored as its number.
void EvalDeep(void* p) {
  auto* run = static_cast<DeepRun*>(p);
  ScriptEngine engine;
  engine.SetLanguage("VBScript");
  try {
    run->value = engine.Eval(run->text).ToDouble();
  } catch (const VbError& e) {
    run->error = e.number();
  }
}

// The deepest formulas a method column can hold evaluate on a thread of the usual 8 MB (under the
// sanitizers they need 1 to 2 MB); on a thread with less stack they end in error 28, never in a
// crash.
TEST(ScriptEngineStackTest, DeepFormulasFitTheStackOrFailCleanly) {
  // Three deep shapes, each giving -1: 1,999 minus signs, 999 parentheses around -1, and 2,091
  // minus signs.
  const std::string texts[] = {std::string(1999, '-') + "1",
                               std::string(999, '(') + "-1" + std::string(999, ')'),
                               std::string(2091, '-') + "1"};
  for (const std::string& text : texts) {
    DeepRun normal{text};
    RunOnStack(size_t{8} << 20, EvalDeep, &normal);
    EXPECT_EQ(normal.error, 0);
    EXPECT_EQ(normal.value, -1);
    // kib << 10 turns KiB into bytes, for example 256 << 10 = 262,144. Either error 28 or the
    // right value is accepted at these sizes.
    for (size_t kib : {size_t{256}, size_t{512}, size_t{1024}, size_t{2048}}) {
      DeepRun small{text};
      RunOnStack(kib << 10, EvalDeep, &small);
      if (small.error != 0)
        EXPECT_EQ(small.error, kErrOutOfStack) << kib;
      else
        EXPECT_EQ(small.value, -1) << kib;
    }
  }
}

}  // namespace
}  // namespace remuvax
