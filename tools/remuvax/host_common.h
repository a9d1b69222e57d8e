// What the commands of `remuvax` share: reading their options, the connection options and where
// the password comes from, and saying why the log is not written.
#ifndef REMUVAX_TOOLS_REMUVAX_HOST_COMMON_H_
#define REMUVAX_TOOLS_REMUVAX_HOST_COMMON_H_

#include <charconv>
#include <cstdint>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace remuvax {
class BaseDonnees;
}

namespace remuvax::tools {

// Wrong arguments: the command says what is wrong and exits with 2.
class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The arguments after the command's name, read one option at a time, "--name value" or
// "--name=value".
class Arguments {
 public:
  Arguments(int argc, char** argv) : args_(argv, argv + argc) {}

  // Moves to the next option; false after the last one.
  bool Next();
  // The current option's name, as given (without "=value").
  const std::string& Name() const { return name_; }
  // The current option's value: after "=", else the next argument. UsageError when there is none.
  std::string Value();
  // For an option that takes no value: always true; UsageError when one was given with "=".
  bool Flag();

 private:
  std::vector<std::string> args_;
  size_t next_ = 0;
  std::string name_;
  std::optional<std::string> inline_value_;
};

// A whole number of type Int, decimal digits with an optional sign and nothing else.
template <typename Int>
Int ParseWhole(const std::string& option, const std::string& value) {
  Int result{};
  const char* end = value.data() + value.size();
  auto [ptr, ec] = std::from_chars(value.data(), end, result);
  if (value.empty() || ec != std::errc() || ptr != end) {
    const long long low = std::numeric_limits<Int>::min();
    const long long high = std::numeric_limits<Int>::max();
    throw UsageError(option + " expects a whole number from " + std::to_string(low) + " to " +
                     std::to_string(high) + ", not '" + value + "'");
  }
  return result;
}

// The value of --trace: a level from 0 to 3, as the log knows them.
int16_t ParseTrace(const std::string& value);

// The environment variable that gives the database password, out of sight of `ps` and of the
// shell's history.
inline constexpr char kPasswordVariable[] = "REMUVAX_PASSWORD";

// What the commands say of a write that waited in vain for the database (another program's write
// transaction, a lock wait or a statement's time-out): nothing was written, and the same command
// may pass later.
inline constexpr char kTryLater[] =
    "another program is writing the database (or a runner is storing): try again later";

// The help lines of the connection options, the same for every command that connects.
extern const char kConnectionHelp[];

// The options that say which database to use and how to log in: --connexion, --sqlite, --base,
// --user, --password, --password-file, --driver, --host and --port.
class ConnectionOptions {
 public:
  // Takes the current option of `args` when it is one of them (reading its value); false for any
  // other option.
  bool Take(Arguments& args);
  // The fields of the connection text: those of --connexion, each field option replacing its
  // field in the order given, the fields before it that are missing taking the engine's defaults.
  // With no password option, the password comes from REMUVAX_PASSWORD when --connexion gives none.
  // UsageError when no database is named, or a password file cannot be used.
  std::vector<std::string> Fields() const;
  // The same database as options a command line may be given again, pasted as printed: its file
  // (--sqlite), or its name, driver, host, port and user; never a password. A password file is
  // named (--password-file); a password given otherwise is left to REMUVAX_PASSWORD, which
  // `password_note` then names ("" when nothing is to be said). Call after Fields() has accepted
  // the options.
  std::string Pasteable(std::string& password_note) const;

 private:
  std::vector<std::string> connexion_;
  // Field options in the order given: the field and its value (for --password-file, the file).
  std::vector<std::pair<size_t, std::string>> fields_;
  std::vector<bool> from_file_;  // beside fields_: the value names a password file
};

// The engine's configuration files under $REMUVAX_ROOT (the connection templates, the trace
// level's file, the registry file): UsageError, naming it, for one that is there but is not a plain
// file (a FIFO, whose opening would wait for a writer for ever; a folder).
void CheckConfigurationFiles();

// For a SQLite database named by a file: why that file is not one (not a plain file, empty, no
// SQLite header); "" when it is one, does not exist (the engine reports that) or is not a file.
std::string SqliteFileProblem(const std::vector<std::string>& fields);

// What the command line adds to a connection that could not be opened, from the kind of failure
// the connection recorded (BaseDonnees::CauseEchecConnexion, never the driver's text): that the
// database is out of reach for now, or what refused it, where the engine tried (the server's host
// and port, or the SQLite file) and what to check. "" for a failure of another kind (settings, a
// missing or foreign file, a missing driver...), which the engine's text says.
std::string ConnectionAdvice(const BaseDonnees& db);

// `word` as one word of a POSIX shell's command line: as it is when it holds nothing the shell
// reads, else between single quotes.
std::string ShellWord(const std::string& word);

// The engine's texts may end or be cut by CR LF; a report line keeps them on one line, each line
// break a space.
std::string OneLine(const std::string& text);

// The first line of a password file, which must be a plain file, not empty, that only its owner
// may read or change. UsageError, naming the file, otherwise.
std::string ReadPasswordFile(const std::string& path);

// One line on stderr, "remuvax <command>: the log is not written: <why>", when the last attempt to
// open the engine's log failed; nothing otherwise. A command calls it once, after the engine has
// written its start banner.
void ReportLogFailure(const char* command);

// One line on stderr, "remuvax <command>: warning: <text>", for each setting the engine named as
// not taken as given since the last call (a time-out of its configuration file out of range, not
// a whole number, or below the engine's own waits: the text says which value it took).
void ReportSettingWarnings(const char* command);

}  // namespace remuvax::tools

#endif  // REMUVAX_TOOLS_REMUVAX_HOST_COMMON_H_
