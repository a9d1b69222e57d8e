/*
 * Counts and slices UTF-8 text by character, treating each byte that is not a continuation byte as
 * the start of one. Upper and lower case change only ASCII letters and the two-byte letters led by
 * C3. Like patterns are turned into tokens once, then matched against the text's code points, or
 * against its raw bytes when the text is all ASCII.
 */
#include "runtime/text.h"

#include <utility>
#include <vector>

namespace remuvax {
namespace {

bool IsContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// Latin-1 supplement letters are encoded C3 80..C3 BE; upper case C3 80..C3 9E (but C3 97, the
// multiplication sign), lower case C3 A0..C3 BE (but C3 B7, the division sign), 0x20 apart.
template <bool kUpper>
std::string ChangeCase(std::string_view s) {
  std::string out(s);
  for (size_t i = 0; i < out.size(); ++i) {
    auto c = static_cast<unsigned char>(out[i]);
    if (c < 0x80) {
      if (kUpper && c >= 'a' && c <= 'z') out[i] = static_cast<char>(c - 32);
      if (!kUpper && c >= 'A' && c <= 'Z') out[i] = static_cast<char>(c + 32);
    } else if (c == 0xC3 && i + 1 < out.size()) {
      auto d = static_cast<unsigned char>(out[i + 1]);
      // Only the byte after C3 changes, so the text keeps its byte length: "é" (C3 A9) becomes "É"
      // (C3 89). The skip over the second byte keeps it from being read as a lead byte, and a C3
      // ending the text is left as it is.
      if (kUpper && d >= 0xA0 && d <= 0xBE && d != 0xB7) out[i + 1] = static_cast<char>(d - 0x20);
      if (!kUpper && d >= 0x80 && d <= 0x9E && d != 0x97) out[i + 1] = static_cast<char>(d + 0x20);
      ++i;
    }
  }
  return out;
}

// The code points of a text, one per character.
std::vector<int32_t> CodePoints(std::string_view s) {
  std::vector<int32_t> out;
  for (size_t i = 0; i < s.size();) {
    size_t next = i + 1;
    while (next < s.size() && IsContinuation(static_cast<unsigned char>(s[next]))) ++next;
    // One group per lead byte and its continuation bytes, decoded by CharCode.
    out.push_back(CharCode(s.substr(i, next - i)));
    i = next;
  }
  return out;
}

}  // namespace

// One element of a Like pattern: a run of any characters, or a test of exactly one character.
struct LikePattern::Token {
  enum class Kind { kStar, kAny, kDigit, kChar, kClass } kind = Kind::kChar;
  int32_t c = 0;
  bool negate = false;
  std::vector<std::pair<int32_t, int32_t>> ranges;

  bool Matches(int32_t x) const {
    switch (kind) {
      case Kind::kAny:
        return true;
      case Kind::kDigit:
        return x >= '0' && x <= '9';
      case Kind::kChar:
        return x == c;
      case Kind::kClass: {
        bool in = false;
        for (const auto& [lo, hi] : ranges) in = in || (x >= lo && x <= hi);
        // With "[!0-9x]" the ranges are (0,9) and (x,x), and negate turns "in the list" into
        // "outside it".
        return in != negate;
      }
      case Kind::kStar:
        // A star never tests a character; MatchTokens handles it before calling Matches.
        return false;
    }
    return false;
  }
};

namespace {

using LikeToken = LikePattern::Token;

std::vector<LikeToken> ParseLike(const std::vector<int32_t>& p) {
  std::vector<LikeToken> tokens;
  for (size_t i = 0; i < p.size(); ++i) {
    LikeToken t;
    switch (p[i]) {
      case '*':
        t.kind = LikeToken::Kind::kStar;
        break;
      case '?':
        t.kind = LikeToken::Kind::kAny;
        break;
      case '#':
        t.kind = LikeToken::Kind::kDigit;
        break;
      case '[': {
        // The class ends at the first "]", so "[*]" becomes a class holding only "*" and matches
        // that character literally.
        size_t close = i + 1;
        while (close < p.size() && p[close] != ']') ++close;
        if (close >= p.size()) {  // no "]": the "[" is a plain character
          t.c = '[';
          break;
        }
        size_t j = i + 1;
        if (j == close) {  // "[]" matches no character at all
          i = close;
          continue;
        }
        t.kind = LikeToken::Kind::kClass;
        if (p[j] == '!') {
          t.negate = true;
          ++j;
        }
        for (; j < close; ++j) {
          // A "-" forms a range only with a character on each side: "[a-]" and "[-a]" hold "-" as
          // a plain character.
          if (j + 2 < close && p[j + 1] == '-') {
            t.ranges.emplace_back(p[j], p[j + 2]);
            j += 2;
          } else {
            t.ranges.emplace_back(p[j], p[j]);
          }
        }
        i = close;
        break;
      }
      default:
        t.c = p[i];
        break;
    }
    tokens.push_back(std::move(t));
  }
  return tokens;
}

// Every token but "*" takes exactly one character, so backtracking to the last "*" is enough.
// `at(i)` is the code of character i of a text of `n` characters.
template <typename At>
bool MatchTokens(const std::vector<LikeToken>& tokens, size_t n, At at) {
  size_t si = 0, ti = 0;
  size_t star = tokens.size(), star_si = 0;
  while (si < n) {
    if (ti < tokens.size() && tokens[ti].kind == LikeToken::Kind::kStar) {
      // A star first matches nothing; the text position is saved so that a later mismatch can
      // widen the star by one character. With tokens "*b" and text "ab": the star is recorded at
      // position 0, "b" fails on "a", the star takes "a", and "b" then matches.
      star = ti++;
      star_si = si;
    } else if (ti < tokens.size() && tokens[ti].Matches(at(si))) {
      ++ti;
      ++si;
    } else if (star != tokens.size()) {
      ti = star + 1;
      si = ++star_si;
    } else {
      return false;
    }
  }
  while (ti < tokens.size() && tokens[ti].kind == LikeToken::Kind::kStar) ++ti;
  return ti == tokens.size();
}

}  // namespace

LikePattern::LikePattern(std::string_view pattern) : tokens_(ParseLike(CodePoints(pattern))) {}
LikePattern::~LikePattern() = default;
LikePattern::LikePattern(LikePattern&&) noexcept = default;
LikePattern& LikePattern::operator=(LikePattern&&) noexcept = default;

bool LikePattern::Matches(std::string_view text) const {
  // Item keys are plain ASCII: their bytes are their characters, no decoding needed.
  bool ascii = true;
  for (char c : text) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
  // The fast path reads bytes in place and avoids building a code-point vector for every text
  // tested.
  if (ascii) {
    return MatchTokens(tokens_, text.size(), [&](size_t i) {
      return static_cast<int32_t>(static_cast<unsigned char>(text[i]));
    });
  }
  const std::vector<int32_t> s = CodePoints(text);
  return MatchTokens(tokens_, s.size(), [&](size_t i) { return s[i]; });
}

bool Like(std::string_view text, std::string_view pattern) {
  // The pattern is parsed again on every call; LikePattern keeps the tokens for repeated use.
  return LikePattern(pattern).Matches(text);
}

size_t CharLength(std::string_view s) {
  size_t n = 0;
  for (char c : s) {
    if (!IsContinuation(static_cast<unsigned char>(c))) ++n;
  }
  return n;
}

size_t ByteOffsetOfChar(std::string_view s, size_t index) {
  size_t seen = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    if (!IsContinuation(static_cast<unsigned char>(s[i]))) {
      // With "Février", index 2 gives 3: F is at 0, é takes bytes 1 and 2, and v is at 3.
      if (seen == index) return i;
      ++seen;
    }
  }
  return s.size();
}

int32_t CharCode(std::string_view s) {
  if (s.empty()) return 0;
  const auto b0 = static_cast<unsigned char>(s[0]);
  if (b0 < 0x80) return b0;
  const int extra = b0 >= 0xF0 ? 3 : b0 >= 0xE0 ? 2 : 1;
  // The lead byte's count of data bits shrinks as the sequence length grows. For C3 A9, (0xC3 &
  // 0x1F) = 3, and 3 << 6 | 0x29 = 233. A truncated sequence stops at the end of the text, and
  // bytes after the first character are ignored.
  int32_t code = b0 & (0x3F >> extra);
  for (int i = 1; i <= extra && i < static_cast<int>(s.size()); ++i) {
    code = (code << 6) | (static_cast<unsigned char>(s[static_cast<size_t>(i)]) & 0x3F);
  }
  return code;
}

std::string CharLeft(std::string_view s, size_t n) {
  // An n past the end yields s.size(), so the whole text is returned.
  return std::string(s.substr(0, ByteOffsetOfChar(s, n)));
}

std::string CharRight(std::string_view s, size_t n) {
  size_t len = CharLength(s);
  if (n >= len) return std::string(s);
  // With "Février" and n = 3 the length is 7, and character 4 ("i") starts "ier".
  return std::string(s.substr(ByteOffsetOfChar(s, len - n)));
}

std::string CharMid(std::string_view s, size_t start, size_t n) {
  if (start < 1) start = 1;
  // A start of 0 is taken as 1. A start past the last character yields s.size() and so an empty
  // result.
  size_t begin = ByteOffsetOfChar(s, start - 1);
  if (begin >= s.size()) return "";
  std::string_view rest = s.substr(begin);
  if (n == std::string_view::npos) return std::string(rest);
  return std::string(rest.substr(0, ByteOffsetOfChar(rest, n)));
}

size_t CharFind(std::string_view s, std::string_view needle, size_t start) {
  if (start < 1) start = 1;
  size_t begin = ByteOffsetOfChar(s, start - 1);
  if (begin > s.size() || (begin == s.size() && !needle.empty())) return 0;
  // An empty needle is found at most one character past the end: in a 7-character text, start 8
  // gives 8 and start 9 gives 0.
  if (start - 1 > CharLength(s)) return 0;
  size_t found = s.find(needle, begin);
  if (found == std::string_view::npos) return 0;
  // The search is on bytes; the byte offset is turned back into a character position. "r" in
  // "Février" is found at byte 4, and CharLength("Fév") + 1 gives 4.
  return CharLength(s.substr(0, found)) + 1;
}

std::string UpperCase(std::string_view s) { return ChangeCase<true>(s); }
std::string LowerCase(std::string_view s) { return ChangeCase<false>(s); }

bool EqualsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  // Column and table names are compared this way per row written: ASCII letters and the two-byte
  // Latin-1 letters are compared in place; anything else goes through UpperCase.
  auto upper_ascii = [](unsigned char c) { return c >= 'a' && c <= 'z' ? c - 32 : c; };
  auto upper_latin = [](unsigned char d) {
    return d >= 0xA0 && d <= 0xBE && d != 0xB7 ? d - 0x20 : d;
  };
  for (size_t i = 0; i < a.size(); ++i) {
    const auto x = static_cast<unsigned char>(a[i]);
    const auto y = static_cast<unsigned char>(b[i]);
    // Both bytes ASCII: compare their upper case. Equal non-ASCII bytes other than C3 need no
    // folding. A pair of C3 bytes compares the folded byte that follows. Any other pair falls back
    // to comparing the UpperCase of both whole texts.
    if (x < 0x80 && y < 0x80) {
      if (upper_ascii(x) != upper_ascii(y)) return false;
    } else if (x == y && x != 0xC3) {
      continue;  // no case to change: only a letter after 0xC3 has one
    } else if (x == 0xC3 && y == 0xC3 && i + 1 < a.size()) {
      ++i;
      if (upper_latin(static_cast<unsigned char>(a[i])) !=
          upper_latin(static_cast<unsigned char>(b[i])))
        return false;
    } else {
      return UpperCase(a) == UpperCase(b);
    }
  }
  return true;
}

std::string TrimLeftSpaces(std::string_view s) {
  // Only the space character counts as a blank: tabs are kept, and an all-space text gives "".
  size_t i = s.find_first_not_of(' ');
  return i == std::string_view::npos ? "" : std::string(s.substr(i));
}

std::string TrimRightSpaces(std::string_view s) {
  size_t i = s.find_last_not_of(' ');
  return i == std::string_view::npos ? "" : std::string(s.substr(0, i + 1));
}

std::string TrimSpaces(std::string_view s) {
  const size_t debut = s.find_first_not_of(' ');
  if (debut == std::string_view::npos) return "";
  return std::string(s.substr(debut, s.find_last_not_of(' ') - debut + 1));
}

// -42 gives "-42".
std::string Num(int64_t n) { return std::to_string(n); }

std::string ReplaceAll(std::string_view s, std::string_view from, std::string_view to) {
  // An empty `from` would be found again at the same position forever, so the text is returned
  // unchanged.
  if (from.empty()) return std::string(s);
  std::string out;
  size_t pos = 0;
  while (true) {
    size_t found = s.find(from, pos);
    if (found == std::string_view::npos) break;
    out.append(s.substr(pos, found - pos));
    out.append(to);
    // The search resumes after the replaced occurrence, so matches never overlap: "aaa" with "aa"
    // replaced by "b" gives "ba".
    pos = found + from.size();
  }
  out.append(s.substr(pos));
  return out;
}

std::vector<std::string> Decoupe(std::string_view texte, char separateur) {
  std::vector<std::string> parties(1);
  for (char c : texte) {
    if (c == separateur) {
      // Each separator opens a new part, so "a,,b" gives "a", "" and "b", and a trailing separator
      // gives a trailing empty part.
      parties.emplace_back();
    } else {
      parties.back() += c;
    }
  }
  return parties;
}

std::string Concat(std::initializer_list<std::string_view> pieces) {
  size_t size = 0;
  for (std::string_view p : pieces) size += p.size();
  std::string out;
  // The total size is reserved first, so the pieces are appended into one allocation.
  out.reserve(size);
  for (std::string_view p : pieces) out.append(p);
  return out;
}

}  // namespace remuvax
