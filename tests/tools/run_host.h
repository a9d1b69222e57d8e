// The command-line host run as a child process by the tests of its checks and explanations: its
// exit status and what it printed on stdout and on stderr.
#ifndef REMUVAX_TESTS_TOOLS_RUN_HOST_H_
#define REMUVAX_TESTS_TOOLS_RUN_HOST_H_

#include <fcntl.h>
#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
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

// Starts the built `remuvax` with `args`, its output into files of the folder `temp`, where its log
// goes too (TEMP) unless `env` says otherwise; with `as_user`, as that user (and the group of the
// same number), a root test giving up its rights. Returns the child's pid.
inline pid_t StartHost(const std::vector<std::string>& args, const std::string& temp,
                       const Environment& env = {}, std::optional<uid_t> as_user = std::nullopt) {
  const std::string out_path = temp + "/stdout", err_path = temp + "/stderr";
  std::vector<std::string> words = {REMUVAX_CLI};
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
    if (as_user && (setgroups(0, nullptr) != 0 || setgid(*as_user) != 0 || setuid(*as_user) != 0)) {
      _exit(125);
    }
    execv(argv[0], argv.data());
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
