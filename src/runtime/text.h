// UTF-8 text helpers that count characters (code points), never bytes: "Février" has 7 characters.
#ifndef REMUVAX_RUNTIME_TEXT_H_
#define REMUVAX_RUNTIME_TEXT_H_

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace remuvax {

// Number of characters.
size_t CharLength(std::string_view s);
// Byte offset of character `index` (0-based); s.size() when past the end.
size_t ByteOffsetOfChar(std::string_view s, size_t index);
// The first n characters.
std::string CharLeft(std::string_view s, size_t n);
// The last n characters.
std::string CharRight(std::string_view s, size_t n);
// n characters from the 1-based character `start` (all the rest when n is npos).
std::string CharMid(std::string_view s, size_t start, size_t n = std::string_view::npos);
// 1-based character position of `needle` in `s` at or after the 1-based character `start`; 0 when
// absent. An empty needle is found at `start` when start is within the text.
size_t CharFind(std::string_view s, std::string_view needle, size_t start = 1);
// Code point of the first character ("é" gives 233); 0 for an empty text.
int32_t CharCode(std::string_view s);

// Upper and lower case of ASCII and Latin-1 letters (é <-> É); other characters unchanged.
std::string UpperCase(std::string_view s);
std::string LowerCase(std::string_view s);
// Equality without regard to letter case (as UpperCase).
bool EqualsNoCase(std::string_view a, std::string_view b);

// Blanks (spaces only, as the original language's Trim) removed.
std::string TrimSpaces(std::string_view s);
std::string TrimLeftSpaces(std::string_view s);
std::string TrimRightSpaces(std::string_view s);

// Every occurrence of `from` replaced by `to` (case-sensitive).
std::string ReplaceAll(std::string_view s, std::string_view from, std::string_view to);

// The parts of `texte` between the separators, as the original language's Split gives them: one
// more than the separators, the empty text included ("" gives one empty part).
std::vector<std::string> Decoupe(std::string_view texte, char separateur);

// The language's Like operator, case-sensitive, on characters: "?" any one character, "*" any run
// of characters (none included), "#" one digit 0-9, "[abc]" / "[a-z]" one character of the list or
// range, "[!abc]" one character outside it; "[*]", "[?]", "[#]" match those characters themselves.
// Any other character matches itself. A "[" without its "]" matches the text "[" and what follows
// it literally (masks come from the catalogue: a bad one never fails a payslip). "1234" Like
// "####".
bool Like(std::string_view text, std::string_view pattern);

// A Like pattern parsed once, for the queries that test many texts against the same patterns.
class LikePattern {
 public:
  explicit LikePattern(std::string_view pattern);
  ~LikePattern();
  LikePattern(LikePattern&&) noexcept;
  LikePattern& operator=(LikePattern&&) noexcept;
  LikePattern(const LikePattern&) = delete;
  LikePattern& operator=(const LikePattern&) = delete;

  bool Matches(std::string_view text) const;

  // One element of the parsed pattern (defined with the matcher).
  struct Token;

 private:
  std::vector<Token> tokens_;
};

// The decimal text of a whole number, as SQL texts and log lines write ids and counts.
std::string Num(int64_t n);

// The pieces joined end to end. (g++ 12 at -O3 warns wrongly on chains of "literal" + std::string.)
std::string Concat(std::initializer_list<std::string_view> pieces);

}  // namespace remuvax

#endif  // REMUVAX_RUNTIME_TEXT_H_
