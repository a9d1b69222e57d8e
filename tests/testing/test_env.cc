#include "testing/test_env.h"

#include <stdlib.h>

#include <filesystem>
#include <mutex>
#include <vector>

#include "gtest/gtest.h"

namespace remuvax::testing {
namespace {

// Never destroyed: the exit handler that removes the folders runs after static destructors.
std::vector<std::string>& Folders() {
  static auto* folders = new std::vector<std::string>;
  return *folders;
}

void RemoveFolders() {
  std::error_code ec;
  for (const std::string& f : Folders()) std::filesystem::remove_all(f, ec);
}

}  // namespace

std::string MakeTempDir(const std::string& prefix) {
  static std::once_flag once;
  std::call_once(once, [] { std::atexit(RemoveFolders); });
  std::string base = ::testing::TempDir();
  if (base.empty() || base.back() != '/') base += '/';
  std::string templ = base + prefix + ".XXXXXX";
  std::vector<char> buf(templ.begin(), templ.end());
  buf.push_back('\0');
  char* made = mkdtemp(buf.data());
  if (made == nullptr) throw std::runtime_error("mkdtemp failed for " + templ);
  Folders().emplace_back(made);
  return made;
}

}  // namespace remuvax::testing
