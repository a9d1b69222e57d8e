/*
 * Reads single values from INI files by loading the whole file, then scanning its lines for the
 * section and key. LireIni cuts that value to the platform's length, and LireConfig chains the
 * path search, the lookup and the setting of the log's trace level. The file is opened without
 * waiting and read only when it is a plain file; otherwise FichierConfigurationRefuse, checked
 * again by path, gives the text that is logged. Every path is placed under RemuvaxRoot, through
 * RacineChemin or MapWindowsPath.
 */
#include "runtime/config.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "runtime/log.h"
#include "runtime/registry.h"
#include "runtime/text.h"
#include "runtime/variant.h"
#include "runtime/vb_error.h"

namespace remuvax {
namespace {

constexpr size_t kMaxValueChars = 511;
constexpr char kConfigRelative[] = "VIVERO2/BIN32/QIRWWWSRV.INI";

std::string TrimBlanks(const std::string& s) {
  size_t b = s.find_first_not_of(" \t\r\n");
  // All blanks give "", which the caller skips like an empty line.
  if (b == std::string::npos) return "";
  size_t e = s.find_last_not_of(" \t\r\n");
  return s.substr(b, e - b + 1);
}

std::string Unquote(std::string value) {
  if (value.size() >= 2 && ((value.front() == '"' && value.back() == '"') ||
                            (value.front() == '\'' && value.back() == '\''))) {
    return value.substr(1, value.size() - 2);
  }
  return value;
}

bool FileExists(const std::string& path) {
  std::error_code ec;
  return std::filesystem::is_regular_file(path, ec);
}

}  // namespace

std::string FichierConfigurationRefuse(const std::string& path) {
  struct stat st {};
  // A name that leads nowhere is a file that is not there, which every reader allows.
  if (::stat(path.c_str(), &st) != 0 || S_ISREG(st.st_mode)) return "";
  return "Le fichier de configuration " + path +
         " n'est pas un fichier ordinaire (un tube, un dossier, un périphérique...) : il n'est "
         "pas lu ; remplacez-le par un fichier, ou retirez-le";
}

std::optional<std::string> FindIniValue(const std::string& path, const std::string& section,
                                        const std::string& key) {
  // Opening a FIFO would wait for a writer, for ever: O_NONBLOCK keeps the open from waiting, and
  // only a plain file is read.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return std::nullopt;
  std::string text;
  struct stat st {};
  const bool plain = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  if (plain) {
    char buf[4096];
    // A read of 0 is the end of the file. A read cut by a signal is retried, and any other failure
    // keeps what was read so far.
    for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) != 0;) {
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) break;
      text.append(buf, static_cast<size_t>(n));
    }
  }
  ::close(fd);
  if (!plain) {
    // The refusal is logged only when the path still names something that is not a plain file; if
    // the name has vanished since the open, nothing is said.
    if (const std::string refus = FichierConfigurationRefuse(path); !refus.empty()) {
      EcritLog(0, refus);
    }
    return std::nullopt;
  }
  std::istringstream in(text);
  std::string line;
  bool first_line = true;
  bool in_section = false;
  while (std::getline(in, line)) {
    // Files saved by some editors start with a UTF-8 byte-order mark.
    if (first_line && line.rfind("\xEF\xBB\xBF", 0) == 0) line.erase(0, 3);
    first_line = false;
    std::string t = TrimBlanks(line);
    if (t.empty() || t[0] == ';') continue;
    if (t[0] == '[') {
      size_t close = t.find(']');
      // A header without "]" takes the rest of the line as its name.
      std::string name =
          TrimBlanks(t.substr(1, close == std::string::npos ? std::string::npos : close - 1));
      // Each header sets the flag again, so a section named twice is searched in both places and
      // the first match wins. Keys before any header are never matched.
      in_section = EqualsNoCase(name, section);
      continue;
    }
    if (!in_section) continue;
    size_t eq = t.find('=');
    if (eq == std::string::npos) continue;
    if (!EqualsNoCase(TrimBlanks(t.substr(0, eq)), key)) continue;
    // Quotes are removed after trimming: key = "a b" gives a b, with the inner blank kept.
    return Unquote(TrimBlanks(t.substr(eq + 1)));
  }
  return std::nullopt;
}

std::string LireIni(const std::string& path, const std::string& section, const std::string& key,
                    const std::string& default_value) {
  std::optional<std::string> value = FindIniValue(path, section, key);
  if (!value) return default_value;
  // The platform reader fills a buffer of 512 characters.
  return CharLeft(*value, kMaxValueChars);
}

void LireConfig() {
  try {
    std::string path = RacineChemin(kConfigRelative);
    // The registry is consulted only when no file is found under the root.
    if (!FileExists(path)) {
      InitRegistre(0, "SoftWare\\QIR-SA\\Install");
      std::string folder = LireRegistre("PathHard", "");
      path = MapWindowsPath(folder + "\\" + kConfigRelative);
    }
    if (!FileExists(path)) return;
    std::string text = LireIni(path, "qirpaie", "NiveauTrace", "0");
    SetNiveauTrace(Variant(Val(text)).ToLong());
  } catch (const VbError&) {
    // A level that does not fit: the level stays as it was.
  }
}

std::string RemuvaxRoot() {
  const char* root = std::getenv("REMUVAX_ROOT");
  return (root == nullptr || *root == '\0') ? std::string("/") : std::string(root);
}

std::string RacineChemin(const std::string& relative) {
  std::string root = RemuvaxRoot();
  // The root is never empty, so back() has a character to read; a missing slash is added once.
  if (root.back() != '/') root += '/';
  return root + relative;
}

std::string MapWindowsPath(const std::string& windows_path) {
  std::string p = ReplaceAll(windows_path, "\\", "/");
  if (p.size() >= 2 && p[1] == ':' &&
      ((p[0] >= 'A' && p[0] <= 'Z') || (p[0] >= 'a' && p[0] <= 'z'))) {
    p.erase(0, 2);
  }
  size_t b = p.find_first_not_of('/');
  // Leading slashes are dropped so that the root's own slash is not doubled: "C:\" alone gives the
  // root itself.
  return RacineChemin(b == std::string::npos ? "" : p.substr(b));
}

}  // namespace remuvax
