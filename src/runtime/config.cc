#include "runtime/config.h"

#include <cstdlib>
#include <fstream>

#include "runtime/text.h"

namespace remuvax {
namespace {

constexpr size_t kMaxValueChars = 511;

std::string TrimBlanks(const std::string& s) {
  size_t b = s.find_first_not_of(" \t\r\n");
  if (b == std::string::npos) return "";
  size_t e = s.find_last_not_of(" \t\r\n");
  return s.substr(b, e - b + 1);
}

}  // namespace

std::string LireIni(const std::string& path, const std::string& section, const std::string& key,
                    const std::string& default_value) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return default_value;
  std::string line;
  bool in_section = false;
  while (std::getline(in, line)) {
    std::string t = TrimBlanks(line);
    if (t.empty() || t[0] == ';') continue;
    if (t[0] == '[') {
      size_t close = t.find(']');
      std::string name = TrimBlanks(t.substr(1, close == std::string::npos ? std::string::npos : close - 1));
      in_section = EqualsNoCase(name, section);
      continue;
    }
    if (!in_section) continue;
    size_t eq = t.find('=');
    if (eq == std::string::npos) continue;
    if (!EqualsNoCase(TrimBlanks(t.substr(0, eq)), key)) continue;
    std::string value = TrimBlanks(t.substr(eq + 1));
    if (value.size() >= 2 && ((value.front() == '"' && value.back() == '"') ||
                              (value.front() == '\'' && value.back() == '\''))) {
      value = value.substr(1, value.size() - 2);
    }
    return CharLeft(value, kMaxValueChars);
  }
  return default_value;
}

std::string RemuvaxRoot() {
  const char* root = std::getenv("REMUVAX_ROOT");
  return (root == nullptr || *root == '\0') ? std::string("/") : std::string(root);
}

std::string RacineChemin(const std::string& relative) {
  std::string root = RemuvaxRoot();
  if (root.back() != '/') root += '/';
  return root + relative;
}

}  // namespace remuvax
