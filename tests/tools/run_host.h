// The command-line host run as a child process by the tests of its checks and explanations: its
// exit status and what it printed on stdout and on stderr.
#ifndef REMUVAX_TESTS_TOOLS_RUN_HOST_H_
#define REMUVAX_TESTS_TOOLS_RUN_HOST_H_

#include <fcntl.h>
#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "testing/test_env.h"

namespace remuvax::testing {

struct HostOutput {
  int status = -1;  // the exit status, -1 when the host did not exit by itself
  std::string out, err;
};

using Environment = std::vector<std::pair<std::string, std::string>>;

// The built `remuvax` as another user may run it. The build folder may lie where no other user can
// enter (a checkout in a home folder only its owner enters, as root's): the program, and the
// libraries of the build it loads, are copied into a folder of the tests' temporary directory that
// every user may enter, removed when the test program ends. `libraries`: some were copied, and the
// folder must come first in the program's library path.
struct HostForAnyUser {
  std::string program, folder;
  bool libraries = false;
};
inline const HostForAnyUser& HostCopyForAnyUser() {
  static const HostForAnyUser host = [] {
    namespace fs = std::filesystem;
    const fs::path built = REMUVAX_CLI;
    // The libraries the program loads from its build folder (the system's are every user's), as
    // the dynamic loader finds them: "name => path (address)" lines.
    const std::string build = built.parent_path().parent_path().string() + "/";
    std::string quoted = "'";
    for (const char c : built.string()) {
      quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    quoted += "'";
    std::vector<fs::path> files = {built};
    FILE* ldd = popen(("ldd " + quoted + " 2>/dev/null").c_str(), "r");
    if (ldd == nullptr) throw std::runtime_error("cannot run ldd on " + built.string());
    char line[4096];
    while (fgets(line, sizeof line, ldd) != nullptr) {
      const std::string text = line;
      const size_t arrow = text.find("=> ");
      if (arrow == std::string::npos) continue;
      const std::string path = text.substr(arrow + 3, text.find(" (", arrow) - arrow - 3);
      if (path.rfind(build, 0) == 0) files.emplace_back(path);
    }
    if (pclose(ldd) != 0) throw std::runtime_error("ldd failed on " + built.string());
    HostForAnyUser made;
    made.folder = MakeProgramTempDir("cli-any-user");
    fs::permissions(made.folder, fs::perms(0755));
    for (const fs::path& file : files) {
      const fs::path copy = fs::path(made.folder) / file.filename();
      fs::copy_file(file, copy);
      fs::permissions(copy, fs::perms(0755));
    }
    made.program = (fs::path(made.folder) / built.filename()).string();
    made.libraries = files.size() > 1;
    return made;
  }();
  return host;
}

// Starts the built `remuvax` with `args`, its output into files of the folder `temp`, where its log
// goes too (TEMP) unless `env` says otherwise; with `as_user`, as that user (and the group of the
// same number), a root test giving up its rights, and from a copy that user can reach
// (HostCopyForAnyUser). Returns the child's pid.
inline pid_t StartHost(const std::vector<std::string>& args, const std::string& temp,
                       const Environment& env = {}, std::optional<uid_t> as_user = std::nullopt) {
  const std::string out_path = temp + "/stdout", err_path = temp + "/stderr";
  const HostForAnyUser* copy = as_user ? &HostCopyForAnyUser() : nullptr;
  std::vector<std::string> words = {copy != nullptr ? copy->program : std::string(REMUVAX_CLI)};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    const int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (out < 0 || err < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0) _exit(126);
    setenv("TEMP", temp.c_str(), 1);
    for (const auto& [name, value] : env) setenv(name.c_str(), value.c_str(), 1);
    if (copy != nullptr && copy->libraries) {
      const char* path = std::getenv("LD_LIBRARY_PATH");
      const std::string libraries =
          copy->folder + (path != nullptr && *path != '\0' ? ":" + std::string(path) : "");
      setenv("LD_LIBRARY_PATH", libraries.c_str(), 1);
    }
    if (as_user && (setgroups(0, nullptr) != 0 || setgid(*as_user) != 0 || setuid(*as_user) != 0)) {
      _exit(125);
    }
    execv(argv[0], argv.data());
    // Said in its error output: a program this user cannot reach is the test's fault, not the
    // engine's.
    (void)dprintf(2, "cannot run %s: %s\n", argv[0], std::strerror(errno));
    _exit(127);
  }
  return pid;
}

// Waits for the host started by StartHost and reads what it printed.
inline HostOutput WaitHost(pid_t pid, const std::string& temp) {
  HostOutput run;
  int wstatus = 0;
  if (pid > 0 && waitpid(pid, &wstatus, 0) == pid && WIFEXITED(wstatus)) {
    run.status = WEXITSTATUS(wstatus);
  }
  run.out = ReadFile(temp + "/stdout");
  run.err = ReadFile(temp + "/stderr");
  return run;
}

// Runs the host with `args` to its end; its log goes to the folder `temp`.
inline HostOutput RunHost(const std::vector<std::string>& args,
                          const std::string& temp = MakeTempDir("cli"), const Environment& env = {},
                          std::optional<uid_t> as_user = std::nullopt) {
  return WaitHost(StartHost(args, temp, env, as_user), temp);
}

// Runs the built `remuvax` with `args`, its log (TEMP) in a fresh folder.
inline HostOutput RunRemuvax(const std::vector<std::string>& args) { return RunHost(args); }

}  // namespace remuvax::testing

#endif  // REMUVAX_TESTS_TOOLS_RUN_HOST_H_
