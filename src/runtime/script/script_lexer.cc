/*
 * Splits formula text into tokens, skipping blanks, comments that start with ' or Rem, and "_"
 * line continuations. Every token records its offset and source slice. Literals carry their
 * Variant value, and words are checked against the keyword table. The vector always ends with a
 * default token at the text's length. KeywordOf and IsIdentifier apply the same word rules outside
 * the lexer, and every error goes through ThrowSyntaxError with a 1-based position.
 */
#include "runtime/script/script_lexer.h"

#include <charconv>
#include <cmath>
#include <string>

#include "runtime/script/script_symbols.h"
#include "runtime/vb_error.h"

namespace remuvax {
namespace {

// ScanWord and IsIdentifier both enforce this limit.
constexpr size_t kMaxIdentifier = 255;

struct KeywordEntry {
  std::string_view word;
  Keyword keyword;
};

// Every word is uppercase and at most 8 letters long, which KeywordOf relies on: it rejects longer
// words before searching, so a longer keyword would also need that bound raised.
constexpr KeywordEntry kKeywords[] = {
    {"AND", Keyword::kAnd},
    {"DIM", Keyword::kDim},
    {"ELSE", Keyword::kElse},
    {"ELSEIF", Keyword::kElseIf},
    {"EMPTY", Keyword::kEmpty},
    {"END", Keyword::kEnd},
    {"EQV", Keyword::kEqv},
    {"EXIT", Keyword::kExit},
    {"FALSE", Keyword::kFalse},
    {"FUNCTION", Keyword::kFunction},
    {"IF", Keyword::kIf},
    {"IMP", Keyword::kImp},
    {"MOD", Keyword::kMod},
    {"NOT", Keyword::kNot},
    {"NULL", Keyword::kNull},
    {"OR", Keyword::kOr},
    {"PRIVATE", Keyword::kPrivate},
    {"PUBLIC", Keyword::kPublic},
    {"THEN", Keyword::kThen},
    {"TRUE", Keyword::kTrue},
    {"XOR", Keyword::kXor},
    // Words of the full language that we do not run; they stay reserved so that a formula using
    // them fails as it always did instead of reading an empty variable.
    {"CALL", Keyword::kReserved},
    {"CASE", Keyword::kReserved},
    {"CLASS", Keyword::kReserved},
    {"CONST", Keyword::kReserved},
    {"DO", Keyword::kReserved},
    {"EACH", Keyword::kReserved},
    {"ERASE", Keyword::kReserved},
    {"FOR", Keyword::kReserved},
    {"IN", Keyword::kReserved},
    {"IS", Keyword::kReserved},
    {"LET", Keyword::kReserved},
    {"LOOP", Keyword::kReserved},
    {"NEW", Keyword::kReserved},
    {"NEXT", Keyword::kReserved},
    {"NOTHING", Keyword::kReserved},
    {"ON", Keyword::kReserved},
    {"OPTION", Keyword::kReserved},
    {"REDIM", Keyword::kReserved},
    {"SELECT", Keyword::kReserved},
    {"SET", Keyword::kReserved},
    {"SUB", Keyword::kReserved},
    {"TO", Keyword::kReserved},
    {"UNTIL", Keyword::kReserved},
    {"WEND", Keyword::kReserved},
    {"WHILE", Keyword::kReserved},
    {"WITH", Keyword::kReserved},
};

// ASCII only: a byte outside these ranges, outside strings and comments, reaches ScanOperator and
// raises "caractère non valide".
bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsWordChar(char c) { return IsLetter(c) || IsDigit(c) || c == '_'; }
bool IsBlank(char c) { return c == ' ' || c == '\t'; }

int HexDigit(char c) {
  if (IsDigit(c)) return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// An integer literal is a 16-bit Integer when it fits, else a 32-bit Long, else a Double.
Variant IntegerLiteral(double value) {
  if (value <= 32767) return Variant(static_cast<int16_t>(value));
  if (value <= 2147483647.0) return Variant(static_cast<int32_t>(value));
  return Variant(value);
}

class Lexer {
 public:
  explicit Lexer(std::string_view text) : text_(text) {}

  // The final token keeps its default fields, its offset is the text's length and its text is
  // empty.
  std::vector<Token> Run() {
    std::vector<Token> tokens;
    while (true) {
      SkipBlanksAndComments();
      Token token;
      token.offset = static_cast<uint32_t>(pos_);
      if (pos_ >= text_.size()) {
        tokens.push_back(token);
        return tokens;
      }
      ScanToken(&token);
      token.text = text_.substr(token.offset, pos_ - token.offset);
      tokens.push_back(std::move(token));
    }
  }

 private:
  // '\0' past the end lets every lookahead skip its own bounds test.
  char At(size_t i) const { return i < text_.size() ? text_[i] : '\0'; }

  void SkipBlanksAndComments() {
    while (pos_ < text_.size()) {
      char c = text_[pos_];
      if (IsBlank(c)) {
        ++pos_;
      } else if (c == '\'') {
        SkipToEndOfLine();
      } else if (c == '_' && ContinuesLine()) {
        continue;
      } else if (IsRemark()) {
        SkipToEndOfLine();
      } else {
        return;
      }
    }
  }

  void SkipToEndOfLine() {
    while (pos_ < text_.size() && text_[pos_] != '\r' && text_[pos_] != '\n') ++pos_;
  }

  // "Rem" as a word starts a comment, as "'" does.
  bool IsRemark() const {
    // Word boundaries on both sides: "Remark" or "xRem" are not comments.
    return (pos_ == 0 || !IsWordChar(text_[pos_ - 1])) && text_.size() - pos_ >= 3 &&
           NoCaseEqual{}(text_.substr(pos_, 3), "REM") && !IsWordChar(At(pos_ + 3));
  }

  // "_" followed by blanks and a line end joins the next line to this one.
  bool ContinuesLine() {
    size_t i = pos_ + 1;
    while (i < text_.size() && IsBlank(text_[i])) ++i;
    // Anything other than blanks before the line end makes "_" an ordinary character.
    if (i >= text_.size() || (text_[i] != '\r' && text_[i] != '\n')) return false;
    // CR LF counts as a single line end.
    if (text_[i] == '\r' && At(i + 1) == '\n') ++i;
    pos_ = i + 1;
    return true;
  }

  void ScanToken(Token* token) {
    char c = text_[pos_];
    if (IsLetter(c)) return ScanWord(token);
    // ".5" is a number; a lone "." reaches ScanOperator and raises.
    if (IsDigit(c) || (c == '.' && IsDigit(At(pos_ + 1)))) return ScanNumber(token);
    if (c == '"') return ScanString(token);
    // &H or &O must be followed by a digit of its radix; otherwise "&" is the concatenation
    // operator and the letter starts a word.
    if (c == '&' && (At(pos_ + 1) == 'H' || At(pos_ + 1) == 'h') && HexDigit(At(pos_ + 2)) >= 0) {
      return ScanRadix(token, 16);
    }
    if (c == '&' && (At(pos_ + 1) == 'O' || At(pos_ + 1) == 'o') && IsDigit(At(pos_ + 2))) {
      return ScanRadix(token, 8);
    }
    ScanOperator(token, c);
  }

  void ScanOperator(Token* token, char c) {
    ++pos_;
    switch (c) {
      case '\r':
        // CR LF gives a single newline token.
        if (At(pos_) == '\n') ++pos_;
        token->type = TokenType::kNewline;
        return;
      case '\n':
        token->type = TokenType::kNewline;
        return;
      case ':':
        token->type = TokenType::kColon;
        return;
      case '+':
        token->type = TokenType::kPlus;
        return;
      case '-':
        token->type = TokenType::kMinus;
        return;
      case '*':
        token->type = TokenType::kStar;
        return;
      case '/':
        token->type = TokenType::kSlash;
        return;
      case '\\':
        token->type = TokenType::kBackslash;
        return;
      case '^':
        token->type = TokenType::kCaret;
        return;
      case '&':
        token->type = TokenType::kAmpersand;
        return;
      case '=':
        token->type = TokenType::kEq;
        return;
      case '(':
        token->type = TokenType::kLParen;
        return;
      case ')':
        token->type = TokenType::kRParen;
        return;
      case ',':
        token->type = TokenType::kComma;
        return;
      case '<':
        token->type = TokenType::kLt;
        // Only "<>" and "<=" are merged into one token; "=<" stays two tokens.
        if (At(pos_) == '>') {
          token->type = TokenType::kNe;
          ++pos_;
        } else if (At(pos_) == '=') {
          token->type = TokenType::kLe;
          ++pos_;
        }
        return;
      case '>':
        token->type = TokenType::kGt;
        if (At(pos_) == '=') {
          token->type = TokenType::kGe;
          ++pos_;
        }
        return;
      default:
        ThrowSyntaxError(static_cast<uint32_t>(pos_ - 1), "caractère non valide");
    }
  }

  void ScanWord(Token* token) {
    size_t start = pos_;
    while (pos_ < text_.size() && IsWordChar(text_[pos_])) ++pos_;
    std::string_view word = text_.substr(start, pos_ - start);
    // The length is checked before the keyword lookup.
    if (word.size() > kMaxIdentifier)
      ThrowSyntaxError(static_cast<uint32_t>(start), "nom trop long");
    token->keyword = KeywordOf(word);
    token->type = token->keyword == Keyword::kNone ? TokenType::kIdentifier : TokenType::kKeyword;
  }

  void ScanNumber(Token* token) {
    size_t start = pos_;
    bool integral = true;
    while (IsDigit(At(pos_))) ++pos_;
    if (At(pos_) == '.') {
      integral = false;
      ++pos_;
      while (IsDigit(At(pos_))) ++pos_;
    }
    if (At(pos_) == 'E' || At(pos_) == 'e') {
      integral = false;
      ++pos_;
      if (At(pos_) == '+' || At(pos_) == '-') ++pos_;
      // "1E" or "1E+" with no digit after it is a syntax error.
      if (!IsDigit(At(pos_))) ThrowSyntaxError(static_cast<uint32_t>(start), "nombre mal formé");
      while (IsDigit(At(pos_))) ++pos_;
    }
    double value = 0;
    const char* first = text_.data() + start;
    const char* last = text_.data() + pos_;
    // from_chars must take the whole slice; an out-of-range value such as 1E400 sets ec and
    // raises.
    auto [ptr, ec] = std::from_chars(first, last, value);
    if (ec != std::errc() || ptr != last || !std::isfinite(value)) {
      ThrowSyntaxError(static_cast<uint32_t>(start), "nombre hors limites");
    }
    token->type = TokenType::kNumber;
    // A literal with a point or an exponent stays a Double even when whole: "3.0" and "1E2" are
    // Doubles, while "100" is an Integer.
    token->value = integral ? IntegerLiteral(value) : Variant(value);
  }

  // &H hexadecimal and &O octal literals: up to FFFF a 16-bit Integer, up to FFFFFFFF a 32-bit
  // Long, both read as two's complement (&HFFFF is -1).
  void ScanRadix(Token* token, int radix) {
    size_t start = pos_;
    pos_ += 2;
    uint64_t value = 0;
    while (true) {
      int d = radix == 16 ? HexDigit(At(pos_))
                          : (IsDigit(At(pos_)) && At(pos_) < '8' ? At(pos_) - '0' : -1);
      if (d < 0) break;
      value = value * static_cast<uint64_t>(radix) + static_cast<uint64_t>(d);
      // Checked after each digit, so the value never grows past 32 bits plus one digit; leading
      // zeros cost nothing.
      if (value > 0xFFFFFFFFu)
        ThrowSyntaxError(static_cast<uint32_t>(start), "nombre hors limites");
      ++pos_;
    }
    // The suffix is consumed without changing the kind: &HFF& is still the Integer 255.
    if (At(pos_) == '&') ++pos_;  // optional Long suffix
    token->type = TokenType::kNumber;
    // &H10000 becomes the Long 65536 and &HFFFFFFFF the Long -1.
    if (value <= 0xFFFF) {
      token->value = Variant(static_cast<int16_t>(static_cast<uint16_t>(value)));
    } else {
      token->value = Variant(static_cast<int32_t>(static_cast<uint32_t>(value)));
    }
  }

  void ScanString(Token* token) {
    size_t start = pos_++;
    std::string value;
    while (true) {
      // A string cannot cross a line end, even after a "_".
      if (pos_ >= text_.size() || text_[pos_] == '\r' || text_[pos_] == '\n') {
        ThrowSyntaxError(static_cast<uint32_t>(start), "chaîne non terminée");
      }
      char c = text_[pos_++];
      if (c == '"') {
        // A doubled quote stands for one quote, so "a""b" reads as a"b.
        if (At(pos_) != '"') break;
        ++pos_;
      }
      value += c;
    }
    // The limit applies to the decoded value, after doubled quotes are folded.
    if (value.size() > kMaxStringValue)
      ThrowSyntaxError(static_cast<uint32_t>(start), "chaîne trop longue");
    token->type = TokenType::kString;
    token->value = Variant(std::move(value));
  }

  std::string_view text_;
  size_t pos_ = 0;
};

}  // namespace

Keyword KeywordOf(std::string_view word) {
  if (word.empty() || word.size() > 8) return Keyword::kNone;
  // Only the first letter is uppercased, for a quick test before the full comparison that ignores
  // case.
  char first = word[0] >= 'a' && word[0] <= 'z' ? static_cast<char>(word[0] - 32) : word[0];
  for (const KeywordEntry& entry : kKeywords) {
    if (entry.word[0] == first && NoCaseEqual{}(word, entry.word)) return entry.keyword;
  }
  return Keyword::kNone;
}

bool IsIdentifier(std::string_view name) {
  if (name.empty() || name.size() > kMaxIdentifier || !IsLetter(name[0])) return false;
  for (char c : name) {
    if (!IsWordChar(c)) return false;
  }
  // REM is excluded because a word of that name would start a comment.
  return KeywordOf(name) == Keyword::kNone && !NoCaseEqual{}(name, "REM");
}

std::vector<Token> Tokenize(std::string_view text) {
  // The length is checked before any scanning.
  if (text.size() > kMaxScriptText) ThrowSyntaxError(0, "texte trop long");
  return Lexer(text).Run();
}

void ThrowSyntaxError(uint32_t offset, std::string_view detail) {
  std::string description = VbError::DescriptionOf(kErrSyntax);
  description += " : ";
  description += detail;
  // offset + 1 turns the 0-based offset into the 1-based position the message shows.
  description += " (position " + std::to_string(offset + 1) + ")";
  throw VbError(kErrSyntax, std::move(description));
}

}  // namespace remuvax
