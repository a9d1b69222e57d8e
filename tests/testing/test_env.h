// Shared test support: temporary folders and the environment every test program starts from.
#ifndef REMUVAX_TESTS_TESTING_TEST_ENV_H_
#define REMUVAX_TESTS_TESTING_TEST_ENV_H_

#include <functional>
#include <optional>
#include <string>

#include "runtime/currency.h"

namespace remuvax::testing {

// The error number a call raises (a VbError), 0 when it raises none.
int ErrorOf(const std::function<void()>& f);

// An amount written as decimal text, e.g. Cur("1715.08").
inline Currency Cur(const char* text) { return *Currency::Parse(text); }

// A fresh, empty folder under the test temporary directory, removed when the test that made it
// ends (made outside a test: at program exit).
std::string MakeTempDir(const std::string& prefix = "remuvax");
// The same for a folder that serves every test of the program: removed at program exit.
std::string MakeProgramTempDir(const std::string& prefix);

// Writes `content` to `path` as is, creating the missing parent folders.
void WriteFile(const std::string& path, const std::string& content);
// The whole content of a file; "" when it cannot be read.
std::string ReadFile(const std::string& path);
// The whole content of the file open as `fd`, whatever name it has now.
std::string ReadOpenFile(int fd);

// Sets (or, with std::nullopt, unsets) an environment variable for the life of the object and puts
// back the previous state afterwards.
class ScopedEnv {
 public:
  ScopedEnv(const std::string& name, const std::optional<std::string>& value);
  ~ScopedEnv();
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  std::string name_;
  std::optional<std::string> previous_;
};

}  // namespace remuvax::testing

#endif  // REMUVAX_TESTS_TESTING_TEST_ENV_H_
