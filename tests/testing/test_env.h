// Shared test support: temporary folders and the environment every test program starts from.
#ifndef REMUVAX_TESTS_TESTING_TEST_ENV_H_
#define REMUVAX_TESTS_TESTING_TEST_ENV_H_

#include <string>

namespace remuvax::testing {

// A fresh, empty folder under the test temporary directory, removed at program exit.
std::string MakeTempDir(const std::string& prefix = "remuvax");

}  // namespace remuvax::testing

#endif  // REMUVAX_TESTS_TESTING_TEST_ENV_H_
