#include "connexion_check.h"

#include "runtime/text.h"

namespace remuvax::tools {
namespace {

// A "¤" typed in Latin-1 is the byte A4 outside any UTF-8 sequence (in UTF-8 it is C2 A4, which
// the split consumed; A4 also ends other characters, such as "ä", C3 A4).
bool HoldsLatin1Separator(const std::vector<std::string>& fields) {
  for (const std::string& field : fields) {
    size_t continuations = 0;  // bytes still due in the current sequence
    for (char ch : field) {
      const auto c = static_cast<unsigned char>(ch);
      if ((c & 0xC0) == 0x80) {
        if (continuations > 0) {
          --continuations;
        } else if (c == 0xA4) {
          return true;
        }
        continue;
      }
      continuations = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
    }
  }
  return false;
}

}  // namespace

std::string DriverKeywordProblem(const std::vector<std::string>& fields) {
  if (HoldsLatin1Separator(fields)) {
    return "the connection text holds a Latin-1 \"\xC2\xA4\" (byte A4), which separates "
           "nothing: separate its fields with \"\xC2\xA4\" in UTF-8 (bytes C2 A4)";
  }
  const std::string keyword = fields.size() > 3 ? fields[3] : "";
  if (keyword.empty()) {
    return std::string(
               "no driver keyword: give --driver or --sqlite FILE, or the fourth field of "
               "--connexion (") +
           kDriverKeywords + ")";
  }
  const std::string lower = LowerCase(keyword);
  for (const char* known : {"sqlite", "mysql", "oracle", "sqlbase"}) {
    if (lower == known) return "";
  }
  return "unknown driver keyword '" + keyword + "': give " + kDriverKeywords;
}

}  // namespace remuvax::tools
