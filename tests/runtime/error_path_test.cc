/*
 * Checks how TrapVbError and TrapVbErrorOr handle a block. A VbError thrown inside is caught and
 * logged as one ++ERREUR++ line with the procedure label and the error's description. It is then
 * passed to the optional handler, and the call returns false or the fallback value. A block that
 * returns normally logs nothing and never builds its label. Any other exception passes through
 * unlogged. Each test opens a log in its own temp folder and compares only what follows the
 * banner.
 */
#include "runtime/error_path.h"

#include <new>
#include <stdexcept>
#include <string>

#include "gtest/gtest.h"

#include "runtime/log.h"
#include "runtime/vb_error.h"
#include "testing/test_env.h"

namespace remuvax {
namespace {

using testing::ReadFile;

class ErrorPathTest : public ::testing::Test {
 protected:
  // The banner's length is measured right after InitLog, so Logged() can skip it and see only what
  // the test caused.
  ErrorPathTest() : dir_(testing::MakeTempDir("error_path")) {
    InitLog(dir_ + "/trap.log");
    banner_size_ = ReadFile(NomFichierLog()).size();
  }
  // What was logged after the banner, each line without its date stamp.
  std::string Logged() const {
    std::string text = ReadFile(NomFichierLog()).substr(banner_size_);
    std::string out;
    for (size_t pos = 0; pos < text.size();) {
      size_t end = text.find("\r\n", pos);
      std::string line = text.substr(pos, end - pos);
      // Each line is a stamp, then " - ", then the message. Keeping what follows the first " - "
      // drops the stamp, so expectations never depend on the clock.
      out += line.substr(line.find(" - ") + 3) + "\n";
      pos = end + 2;
    }
    return out;
  }
  std::string dir_;
  size_t banner_size_ = 0;
};

TEST_F(ErrorPathTest, VbErrorIsLoggedUnderTheProcedureAndReportedAsFailure) {
  int calls = 0;
  bool ok = TrapVbError(
      "AGENT LoadSituation( 12)", [] { throw VbError(kErrOverflow); },
      [&](const VbError& e) {
        ++calls;
        EXPECT_EQ(e.number(), kErrOverflow);
      });
  EXPECT_FALSE(ok);
  EXPECT_EQ(calls, 1);
  // A procedure given as a callable is built when the error is logged, with what it reads then.
  std::string step = "avant";
  // The block throws, so -1 comes back. The label callable reads step after the block changed it,
  // so the log shows "pendant".
  EXPECT_EQ(TrapVbErrorOr([&] { return "Ouverture " + step; }, -1,
                          [&] {
                            step = "pendant";
                            throw VbError(kErrDatabase, "[08001] refusée");
                            return 0;
                          }),
            -1);
  EXPECT_EQ(Logged(),
            "++ERREUR++ AGENT LoadSituation( 12) : Dépassement de capacité\n"
            "++ERREUR++ Ouverture pendant : [08001] refusée\n");
}

TEST_F(ErrorPathTest, ABlockThatEndsNormallyLogsNothing) {
  int built = 0;
  EXPECT_TRUE(TrapVbError(
      [&] {
        ++built;
        return std::string("jamais");
      },
      [] {}));
  EXPECT_EQ(TrapVbErrorOr("LoadIJSS", 0, [] { return 7; }), 7);
  // The label callable is invoked only when an error is logged, so it never ran.
  EXPECT_EQ(built, 0);
  EXPECT_EQ(Logged(), "");
}

TEST_F(ErrorPathTest, OtherExceptionsGoUpUntouchedAndUnlogged) {
  bool on_error_called = false;
  EXPECT_THROW(TrapVbError(
                   "LoadIJSS", [] { throw std::logic_error("faute du programme"); },
                   [&](const VbError&) { on_error_called = true; }),
               std::logic_error);
  EXPECT_THROW(TrapVbErrorOr("LoadIJSS", false, []() -> bool { throw std::bad_alloc(); }),
               std::bad_alloc);
  EXPECT_FALSE(on_error_called);
  EXPECT_EQ(Logged(), "");
}

}  // namespace
}  // namespace remuvax
