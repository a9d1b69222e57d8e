#include "testing/test_env.h"

#include <stdlib.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <vector>

#include "gtest/gtest.h"

#include "runtime/db/odbc_test_seam.h"
#include "runtime/vb_error.h"

namespace remuvax::testing {

int ErrorOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const VbError& e) {
    return e.number();
  }
  return 0;
}
namespace {

struct Folder {
  std::string path;
  bool per_test;  // made while a test ran: removed when it ends
};

// Never destroyed: the exit handler that removes the folders runs after static destructors.
std::vector<Folder>& Folders() {
  static auto* folders = new std::vector<Folder>;
  return *folders;
}

void RemoveFolders() {
  std::error_code ec;
  for (const Folder& f : Folders()) std::filesystem::remove_all(f.path, ec);
}

// Removes the folders of a test when it ends, so that a program stopped by a later test (an
// abort, a time-out) leaves at most that test's folders behind.
class FolderRemover : public ::testing::EmptyTestEventListener {
  void OnTestEnd(const ::testing::TestInfo&) override {
    std::error_code ec;
    auto& folders = Folders();
    for (const Folder& f : folders) {
      if (f.per_test) std::filesystem::remove_all(f.path, ec);
    }
    std::erase_if(folders, [](const Folder& f) { return f.per_test; });
  }
};

#ifdef REMUVAX_TEST_SEAMS
// Every test starts with the test seams as the process started: a failure armed, a count or a
// "triggered" flag left by an earlier test is never seen by the next.
class SeamReset : public ::testing::EmptyTestEventListener {
  void OnTestStart(const ::testing::TestInfo&) override { odbc_test_seam::Reinitialise(); }
};

// Registered when the program starts, before any test runs.
const bool kSeamResetRegistered = [] {
  ::testing::UnitTest::GetInstance()->listeners().Append(new SeamReset);
  return true;
}();
#endif

std::string MakeFolder(const std::string& prefix, bool per_test) {
  static std::once_flag once;
  // The list must exist before the exit handler is registered, so that it is destroyed after the
  // handler has run.
  std::call_once(once, [] {
    Folders();
    std::atexit(RemoveFolders);
    ::testing::UnitTest::GetInstance()->listeners().Append(new FolderRemover);
  });
  std::string base = ::testing::TempDir();
  if (base.empty() || base.back() != '/') base += '/';
  std::string templ = base + prefix + ".XXXXXX";
  std::vector<char> buf(templ.begin(), templ.end());
  buf.push_back('\0');
  char* made = mkdtemp(buf.data());
  if (made == nullptr) throw std::runtime_error("mkdtemp failed for " + templ);
  const bool in_test = ::testing::UnitTest::GetInstance()->current_test_info() != nullptr;
  Folders().push_back({made, per_test && in_test});
  return made;
}

}  // namespace

std::string MakeTempDir(const std::string& prefix) { return MakeFolder(prefix, true); }

std::string MakeProgramTempDir(const std::string& prefix) { return MakeFolder(prefix, false); }

void WriteFile(const std::string& path, const std::string& content) {
  std::filesystem::path p(path);
  if (p.has_parent_path()) std::filesystem::create_directories(p.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << content;
  if (!out) throw std::runtime_error("cannot write " + path);
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string ReadOpenFile(int fd) {
  std::string content;
  char block[65536];
  off_t at = 0;
  for (ssize_t n; (n = pread(fd, block, sizeof block, at)) > 0; at += n) {
    content.append(block, static_cast<size_t>(n));
  }
  return content;
}

ScopedEnv::ScopedEnv(const std::string& name, const std::optional<std::string>& value)
    : name_(name) {
  if (const char* old = std::getenv(name.c_str())) previous_ = old;
  if (value) {
    setenv(name.c_str(), value->c_str(), 1);
  } else {
    unsetenv(name.c_str());
  }
}

ScopedEnv::~ScopedEnv() {
  if (previous_) {
    setenv(name_.c_str(), previous_->c_str(), 1);
  } else {
    unsetenv(name_.c_str());
  }
}

}  // namespace remuvax::testing
