// Tokens of the formula language: the scanner that turns a formula or a block of code into the list
// the parser reads.
#ifndef REMUVAX_RUNTIME_SCRIPT_SCRIPT_LEXER_H_
#define REMUVAX_RUNTIME_SCRIPT_SCRIPT_LEXER_H_

#include <cstdint>
#include <string_view>
#include <vector>

#include "runtime/variant.h"

namespace remuvax {

enum class TokenType : uint8_t {
  kEnd,
  kNewline,  // CR LF, LF or CR
  kColon,    // statement separator on one line
  kNumber,
  kString,
  kIdentifier,
  kKeyword,
  kPlus,
  kMinus,
  kStar,
  kSlash,
  kBackslash,
  kCaret,
  kAmpersand,
  kEq,
  kNe,
  kLt,
  kGt,
  kLe,
  kGe,
  kLParen,
  kRParen,
  kComma,
};

// Reserved words. kReserved stands for the words of the language this interpreter does not run
// (For, Sub, Set, ...): they cannot name a variable either.
enum class Keyword : uint8_t {
  kNone,
  kAnd,
  kDim,
  kElse,
  kElseIf,
  kEmpty,
  kEnd,
  kEqv,
  kExit,
  kFalse,
  kFunction,
  kIf,
  kImp,
  kMod,
  kNot,
  kNull,
  kOr,
  kPrivate,
  kPublic,
  kThen,
  kTrue,
  kXor,
  kReserved,
};

struct Token {
  TokenType type = TokenType::kEnd;
  Keyword keyword = Keyword::kNone;
  uint32_t offset = 0;    // byte offset in the text
  std::string_view text;  // the token as written
  Variant value;          // number and string literals
};

// The longest text the interpreter reads, and the longest text value it builds: formulas are a few
// hundred characters, and a bound keeps hostile texts from exhausting memory.
inline constexpr size_t kMaxScriptText = 64 * 1024;
inline constexpr size_t kMaxStringValue = 4096;

// Reserved word of an identifier-shaped word, kNone for a plain name (case-insensitive).
Keyword KeywordOf(std::string_view word);

// True when `name` is a plain identifier: a letter followed by letters, digits and underscores,
// and not a reserved word.
bool IsIdentifier(std::string_view name);

// The tokens of `text`, ending with one kEnd token. Comments (' and Rem) and line continuations
// ("_" at the end of a line) are dropped. Raises the syntax error (1002) for a character the
// language does not know, an unterminated string, a malformed or out-of-range number, or a text
// longer than kMaxScriptText.
std::vector<Token> Tokenize(std::string_view text);

// The syntax error raised by the scanner and the parser, with the 1-based position of the fault.
[[noreturn]] void ThrowSyntaxError(uint32_t offset, std::string_view detail);

}  // namespace remuvax

#endif  // REMUVAX_RUNTIME_SCRIPT_SCRIPT_LEXER_H_
