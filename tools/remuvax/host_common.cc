/*
 * Supports the command-line host: Arguments reads options one by one, and ConnectionOptions
 * assembles a connection's fields from --connexion and the field options. It also checks what the
 * engine would otherwise fail on later: the driver keyword, the SQLite file, the configuration
 * files and the password file. Take only records each option as a field index and a value,
 * flagging those that name a password file; Fields applies them in order over the --connexion
 * fields once all arguments are read, so a later option wins and password files are read only
 * then. Pasteable rebuilds equivalent options without the password, and ConnectionAdvice, OneLine
 * and the Report functions shape failures for stderr.
 */
#include "host_common.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iterator>

#include "connexion_check.h"
#include "driver/texte_connexion.h"
#include "runtime/config.h"
#include "runtime/db/base_donnees.h"
#include "runtime/db/fichier_sqlite.h"
#include "runtime/log.h"
#include "runtime/registry.h"
#include "runtime/text.h"

namespace remuvax::tools {
namespace {

// Position of the password in the connection text: base, user, password, driver, host, port.
constexpr size_t kPasswordField = 2;

// Sets field `index` of the connection text; the fields before it that are missing take the
// engine's defaults, so that setting one field changes nothing else. The driver keyword has none:
// left empty, it is refused.
void SetField(std::vector<std::string>& fields, size_t index, const std::string& value) {
  // One default per field, by position, so index must stay below 6, which FieldOfOption,
  // kPasswordField and the 0 and 3 of --sqlite all keep. Example: SetField on empty fields with
  // index 3 and "sqlite" gives "", "rarazo", "rarazo", "sqlite".
  static const char* const kDefaults[] = {"", "rarazo", "rarazo", "", "localhost", "3306"};
  while (fields.size() <= index) fields.push_back(kDefaults[fields.size()]);
  fields[index] = value;
}

// The field of the connection text an option sets.
std::optional<size_t> FieldOfOption(const std::string& name) {
  // Kept in field order: an option's position here is the field index it sets.
  static const char* const kFieldOptions[] = {"--base",   "--user", "--password",
                                              "--driver", "--host", "--port"};
  for (size_t field = 0; field < std::size(kFieldOptions); ++field) {
    if (name == kFieldOptions[field]) return field;
  }
  return std::nullopt;
}

// A port that is not a number would only fail later, as a connection that cannot be made.
void CheckPort(const std::string& value) {
  int32_t port = 0;
  const char* end = value.data() + value.size();
  auto [ptr, ec] = std::from_chars(value.data(), end, port);
  // The whole text must be the number: "80x" stops before the x and "" parses nothing, so both are
  // refused, as is 0.
  if (value.empty() || ec != std::errc() || ptr != end || port < 1 || port > 65535) {
    throw UsageError("--port expects a number from 1 to 65535, not '" + value + "'");
  }
}

std::string Octal(mode_t mode) {
  char buf[8];
  // Keeps the permission bits with setuid, setgid and sticky and drops the file type, e.g. a
  // regular file of mode 0100644 prints "0644".
  std::snprintf(buf, sizeof buf, "%04o", static_cast<unsigned>(mode & 07777));
  return buf;
}

// The sentence for the log's last open failure; kAucun gives "", which ReportLogFailure takes as
// nothing to report.
std::string WhyNoLog(const EchecOuvertureLog& echec) {
  const std::string& path = echec.chemin;
  switch (echec.cause) {
    case EchecOuvertureLog::kAucun:
      return "";
    case EchecOuvertureLog::kLienSymbolique:
      return path + " is a symbolic link, which the log never follows";
    case EchecOuvertureLog::kPasUnFichier:
      return path + " is not a plain file";
    case EchecOuvertureLog::kAutreProprietaire:
      return path + " belongs to another user";
    case EchecOuvertureLog::kAutresNoms:
      return path + " has other names (hard links)";
    case EchecOuvertureLog::kSysteme:
      return "cannot write " + path + ": " + std::strerror(echec.erreur);
  }
  return "";
}

}  // namespace

// Help for the options that ConnectionOptions::Take accepts.
const char kConnectionHelp[] =
    "connection (the options override the fields of --connexion):\n"
    "  --connexion TEXT   base\xC2\xA4user\xC2\xA4password\xC2\xA4"
    "driver[\xC2\xA4host\xC2\xA4port]: the fields of the\n"
    "                     connection text, separated by \"\xC2\xA4\" (U+00A4)\n"
    "  --sqlite FILE      the SQLite database FILE (--base FILE --driver sqlite)\n"
    "  --base NAME        database name (for SQLite, the database file)\n"
    "  --user NAME        database user (default rarazo)\n"
    "  --password-file FILE\n"
    "                     the password: the first line of FILE, which only its owner may read\n"
    "  --password TEXT    the password itself (shown by ps: prefer $REMUVAX_PASSWORD or a file)\n"
    "  --driver NAME      sqlite, mysql, oracle or sqlbase, in any case: required (here or in\n"
    "                     --connexion), there is no default; another keyword is refused\n"
    "  --host NAME        server host, mysql only (default localhost)\n"
    "  --port NUMBER      server port, mysql only (default 3306)\n"
    "  Without --password or --password-file, the password is $REMUVAX_PASSWORD when it is set\n"
    "  and --connexion gives none (default rarazo).\n";

bool Arguments::Next() {
  if (next_ >= args_.size()) return false;
  // Each call consumes one argument as a name and clears the previous inline value, so a value
  // written as --x=v never carries over to the next option.
  name_ = args_[next_++];
  inline_value_.reset();
  // Only names starting with "--" are split, at their first '=': "--trace=2" becomes name
  // "--trace" with value "2", while "-h=1" stays a whole name.
  if (size_t eq = name_.find('='); name_.rfind("--", 0) == 0 && eq != std::string::npos) {
    inline_value_ = name_.substr(eq + 1);
    name_ = name_.substr(0, eq);
  }
  return true;
}

std::string Arguments::Value() {
  if (inline_value_) return *inline_value_;
  // Otherwise the next argument is the value, whatever it looks like, and it is consumed so that
  // Next skips it.
  if (next_ >= args_.size()) throw UsageError(name_ + " expects a value");
  return args_[next_++];
}

bool Arguments::Flag() {
  // A flag is present or absent: "--update=yes" is refused rather than read.
  if (inline_value_) throw UsageError(name_ + " takes no value");
  return true;
}

int16_t ParseTrace(const std::string& value) {
  const char* end = value.data() + value.size();
  int16_t level = -1;
  auto [ptr, ec] = std::from_chars(value.data(), end, level);
  // Only a whole number from 0 to 3 passes; "2.5" stops at the point and is refused.
  if (value.empty() || ec != std::errc() || ptr != end || level < 0 || level > 3) {
    throw UsageError("--trace expects a level from 0 to 3, not '" + value + "'");
  }
  return level;
}

// Returns false for a name that is not a connection option, leaving it to the command's own
// parsing; true means its value is already consumed.
bool ConnectionOptions::Take(Arguments& args) {
  const std::string& name = args.Name();
  if (std::optional<size_t> field = FieldOfOption(name)) {
    const std::string value = args.Value();
    // The port is checked at once, so a bad port is a usage error before any other option is read;
    // the other values wait for Fields.
    if (name == "--port") CheckPort(value);
    fields_.emplace_back(*field, value);
    from_file_.push_back(false);
  } else if (name == "--password-file") {
    fields_.emplace_back(kPasswordField, args.Value());
    from_file_.push_back(true);
  } else if (name == "--sqlite") {
    // --sqlite is recorded as two entries, base then driver, so a --driver given after it
    // overrides the keyword and one given before it is overridden.
    fields_.emplace_back(0, args.Value());
    from_file_.push_back(false);
    fields_.emplace_back(3, "sqlite");
    from_file_.push_back(false);
  } else if (name == "--connexion") {
    // Replaces any earlier --connexion whole; the field options apply over it whatever their place
    // on the line, since Fields starts from connexion_.
    connexion_ = DecoupeConnexion(args.Value());
  } else {
    return false;
  }
  return true;
}

std::vector<std::string> ConnectionOptions::Fields() const {
  std::vector<std::string> fields = connexion_;
  bool password_given = false;
  for (size_t i = 0; i < fields_.size(); ++i) {
    const auto& [index, value] = fields_[i];
    // Applied in command-line order, so of two options for one field the last wins; every password
    // file given is read here, even one a later option replaces.
    SetField(fields, index, from_file_[i] ? ReadPasswordFile(value) : value);
    if (index == kPasswordField) password_given = true;
  }
  // Checked after the options are applied, so --base alone is enough and a --connexion whose first
  // field is empty is refused.
  if (fields.empty() || fields[0].empty()) {
    throw UsageError("no database: give --base or --connexion");
  }
  const char* variable = std::getenv(kPasswordVariable);
  const bool connexion_password =
      connexion_.size() > kPasswordField && !connexion_[kPasswordField].empty();
  // The variable applies only when no password option was given and --connexion holds no password,
  // e.g. a --connexion with an empty password field still takes it.
  if (!password_given && variable != nullptr && !connexion_password) {
    SetField(fields, kPasswordField, variable);
  }
  // The configuration, driver and SQLite checks run in this order and each throws a UsageError, so
  // only the first problem found is reported.
  CheckConfigurationFiles();
  if (std::string problem = DriverKeywordProblem(fields); !problem.empty())
    throw UsageError(problem);
  if (std::string problem = SqliteFileProblem(fields); !problem.empty()) throw UsageError(problem);
  return fields;
}

void CheckConfigurationFiles() {
  // The engine's configuration: the connection templates and time-outs, the trace level, and the
  // registry file that says where the trace level's file is when it is not at its usual place.
  for (const std::string& path :
       {RacineChemin("QIRDRAN/BIN32/QIRWWWSRV.INI"), RacineChemin("VIVERO2/BIN32/QIRWWWSRV.INI"),
        RegistryFilePath()}) {
    struct stat st {};
    // Checked before anything opens it: opening a FIFO waits for a writer.
    if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
      throw UsageError("configuration file " + path +
                       ": not a plain file; replace it with a file, or remove it");
    }
  }
}

// Rebuilds the connection as options a user can paste into another command, never with the
// password itself; password_note says where the password must then come from, or is left empty.
std::string ConnectionOptions::Pasteable(std::string& password_note) const {
  std::vector<std::string> fields = connexion_;
  std::string password_file;
  std::string password_option;
  // A password in --connexion is named as the source unless a password option in the loop below
  // replaces it.
  if (connexion_.size() > kPasswordField && !connexion_[kPasswordField].empty()) {
    password_option = "--connexion";
  }
  for (size_t i = 0; i < fields_.size(); ++i) {
    const auto& [index, value] = fields_[i];
    if (index == kPasswordField) {
      password_file = from_file_[i] ? value : "";
      password_option = from_file_[i] ? "" : "--password";
    }
    // The password field is set empty, only keeping its place so the fields after it stay at their
    // positions.
    SetField(fields, index, index == kPasswordField ? std::string() : value);
  }
  password_note.clear();
  const std::string driver = fields.size() > 3 ? fields[3] : "";
  // An SQLite connection needs only its file, so user, host and port are left out.
  if (LowerCase(driver) == "sqlite") return "--sqlite " + ShellWord(fields[0]);
  std::string options = "--base " + ShellWord(fields[0]) + " --driver " + ShellWord(driver);
  if (fields.size() > 1) options += " --user " + ShellWord(fields[1]);
  if (fields.size() > 4) options += " --host " + ShellWord(fields[4]);
  if (fields.size() > 5) options += " --port " + ShellWord(fields[5]);
  // A password file can be named in the options since the line then holds no secret; the note
  // stays empty.
  if (!password_file.empty()) return options + " --password-file " + ShellWord(password_file);
  if (!password_option.empty()) {
    password_note = "with the password in $" + std::string(kPasswordVariable) +
                    " (this run had it from " + password_option + ")";
  } else if (std::getenv(kPasswordVariable) != nullptr) {
    password_note = "with the password in $" + std::string(kPasswordVariable) + ", as for this run";
  }
  return options;
}

std::string ShellWord(const std::string& word) {
  const bool plain = !word.empty() && word.find_first_not_of(
                                          "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
                                          "0123456789_./:=@%+,-") == std::string::npos;
  if (plain) return word;
  std::string quoted = "'";
  // The whole word goes inside single quotes, and each quote in it closes the quoting, adds an
  // escaped quote and reopens it: it's becomes 'it'\''s'. An empty word becomes ''.
  for (char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

std::string SqliteFileProblem(const std::vector<std::string>& fields) {
  // Only the sqlite keyword, in any case, is checked; other drivers name no file here.
  if (fields.size() <= 3 || LowerCase(fields[3]) != "sqlite") return "";
  const std::string& path = fields[0];
  // ":memory:" and "file:" URIs are not paths stat can judge, so the engine handles them.
  if (path == ":memory:" || LowerCase(path.substr(0, 5)) == "file:") return "";
  struct stat st {};
  // A file that does not exist is the engine's to report, which never creates one.
  if (::stat(path.c_str(), &st) != 0) return "";
  const std::string make = " (make one with: remuvax schema --dialect sqlite | sqlite3 FILE)";
  if (!S_ISREG(st.st_mode)) return path + " is not a plain file, not a SQLite database";
  // SQLite would take an empty file for a new database and write one into it.
  if (st.st_size == 0) return path + " is empty, not a SQLite database" + make;
  // sizeof kHeader counts the terminating NUL, so the comparison also needs the 16th byte to be
  // zero.
  static constexpr char kHeader[] = "SQLite format 3";  // and its NUL: 16 bytes
  char head[sizeof kHeader] = {};
  // Read through a description the process lends and never closes, as every open of a database
  // file is: closing a descriptor of the file would drop the locks a host's SQLite connections
  // hold on it.
  DescriptionFichier description;
  if (description.Emprunte({st.st_dev, st.st_ino}, path) != 0) {
    return "";  // the engine says why it cannot be opened
  }
  // pread reads at offset 0 without moving the borrowed description's file offset; a file shorter
  // than 16 bytes gives a short read and is refused.
  const ssize_t n = ::pread(description.fd(), head, sizeof head, 0);
  if (n != static_cast<ssize_t>(sizeof head) || std::memcmp(head, kHeader, sizeof head) != 0) {
    return path + " is not a SQLite database" + make;
  }
  return "";
}

std::string ConnectionAdvice(const BaseDonnees& db) {
  // Only the MySQL brand is described by host and port; any other driver is described by its
  // database name.
  const bool server = db.dbpbrand() == kBrandMySql;
  const std::string& file = db.NomBase();
  const std::string where = server ? "the server at " + db.HostBase() + " port " + db.PortBase()
                                   : "the server of database " + file;
  // Each cause maps to one sentence; kAucun and kAutre give "", so RunCalc appends nothing.
  switch (db.CauseEchecConnexion()) {
    case EchecConnexion::kServeurInjoignable:
      return "the database is out of reach: " + where +
             " does not answer, refuses the connection or has no room for another session; check "
             "that the server runs and that this machine reaches it, then run the command again";
    case EchecConnexion::kFichierVerrouille:
      return "the database is out of reach: another program or another engine holds the SQLite "
             "file " +
             file + " locked, past the wait; try again later";
    case EchecConnexion::kFichierIncertain:
      return "the database is out of reach: the SQLite file at " + file +
             " could not be proven to be the one the connection opened (its name changed while it "
             "opened, or could not be looked at); try again once it stays at its name";
    case EchecConnexion::kAccesRefuse:
      return where + " refused user " + db.UserBase() +
             ": check the user and the password (--user; --password-file, REMUVAX_PASSWORD or "
             "--password)" +
             (server ? "; a server that still has anonymous accounts refuses a user of its own "
                       "machine: see \"MariaDB accounts and privileges\" in the README"
                     : "");
    case EchecConnexion::kLectureSeule: {
      std::error_code ec;
      // The error_code form does not throw; the absolute path gives the folder and the file name
      // used for the -wal and -shm names.
      const std::filesystem::path path = std::filesystem::absolute(file, ec);
      const std::string name = path.filename().string();
      // Files already beside it that this user may not write (left by a run of a user who could
      // not write the file): giving the file and the folder would not mend it without them.
      const EcritureSqlite ecriture = EcritureFichierSqlite(file);
      std::string beside;
      for (const std::string& compagnon : ecriture.compagnons) {
        beside += (beside.empty() ? "" : ", ") + compagnon;
      }
      return "the engine cannot write the SQLite file " + file +
             ", or create and write beside it, in the folder " + path.parent_path().string() +
             ", the files " + name + "-wal and " + name +
             "-shm that every connection needs (a preview's too): let the user that runs the "
             "engine write the file and its folder" +
             (beside.empty()
                  ? std::string()
                  : ", and the files already beside the file that it cannot write: " + beside);
    }
    case EchecConnexion::kAucun:
    case EchecConnexion::kAutre:
      break;
  }
  return "";
}

std::string OneLine(const std::string& text) {
  std::string line;
  for (char c : text) {
    if (c == '\r' || c == '\n') {
      // A CR, an LF or a CRLF becomes at most one space, and none right after a space: "a\r\nb"
      // gives "a b"; TrimSpaces then trims the result.
      if (!line.empty() && line.back() != ' ') line += ' ';
    } else {
      line += c;
    }
  }
  return TrimSpaces(line);
}

std::string ReadPasswordFile(const std::string& path) {
  const std::string option = "--password-file " + path;
  // The type is checked before the file is opened: opening a FIFO waits for a writer. O_NONBLOCK
  // keeps the open from waiting if the name changes in between; fstat below checks again.
  struct stat named {};
  if (::stat(path.c_str(), &named) != 0) throw UsageError(option + ": " + std::strerror(errno));
  if (!S_ISREG(named.st_mode)) throw UsageError(option + ": not a plain file");
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) throw UsageError(option + ": " + std::strerror(errno));
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  struct stat st {};
  if (::fstat(fd, &st) != 0) throw UsageError(option + ": " + std::strerror(errno));
  if (!S_ISREG(st.st_mode)) throw UsageError(option + ": not a plain file");
  // Any permission bit for group or others is refused, e.g. 0640 or 0604, while 0600 and 0400
  // pass.
  if ((st.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
    throw UsageError(option + ": group or others may read or change it (mode " + Octal(st.st_mode) +
                     "); make it its owner's only: chmod 600 " + path);
  }
  std::string text;
  char buf[4096];
  // Reads to the end of the file, retrying a read interrupted by a signal; any other failure is a
  // usage error, and Closer closes the descriptor on every path, throws included.
  for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) != 0;) {
    if (n < 0) {
      if (errno == EINTR) continue;
      throw UsageError(option + ": " + std::strerror(errno));
    }
    text.append(buf, static_cast<size_t>(n));
  }
  // Only an empty file is refused; a file whose first line is empty still passes and gives an
  // empty password.
  if (text.empty()) {
    throw UsageError(option + ": the file is empty; its first line is the password");
  }
  // The first line, without its end.
  text = text.substr(0, text.find('\n'));
  // Drops the CR of a CRLF ending: "secret\r\n" gives "secret".
  if (!text.empty() && text.back() == '\r') text.pop_back();
  return text;
}

void ReportLogFailure(const char* command) {
  // Empty for a log that opened, so nothing is printed.
  const std::string why = WhyNoLog(DernierEchecLog());
  if (why.empty()) return;
  std::fflush(stdout);
  std::fprintf(stderr,
               "remuvax %s: the log is not written: %s (set TEMP to a folder of your own)\n",
               command, why.c_str());
}

void ReportSettingWarnings(const char* command) {
  // Each warning goes on its own stderr line, made one line by OneLine, with stdout flushed first
  // so it follows what was already printed.
  for (const std::string& text : PrendAvertissementsReglages()) {
    std::fflush(stdout);
    std::fprintf(stderr, "remuvax %s: warning: %s\n", command, OneLine(text).c_str());
  }
}

}  // namespace remuvax::tools
