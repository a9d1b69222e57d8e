/*
 * Gives each name a number on first sight. Case is folded over ASCII letters only, so "Total" and
 * "TOTAL" share one number, while accented letters must match byte for byte.
 */
#include "runtime/script/script_symbols.h"

namespace remuvax {
namespace {

char Fold(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }

}  // namespace

size_t NoCaseHash::operator()(std::string_view s) const {
  // FNV-1a over the upper-case bytes.
  uint64_t h = 14695981039346656037ull;
  for (char c : s) {
    h ^= static_cast<unsigned char>(Fold(c));
    h *= 1099511628211ull;
  }
  return static_cast<size_t>(h);
}

bool NoCaseEqual::operator()(std::string_view a, std::string_view b) const {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (Fold(a[i]) != Fold(b[i])) return false;
  }
  return true;
}

// Numbers are dense and start at 0: a new name gets the count of names so far, which is why NameOf
// can index names_ directly. A name differing only by case returns the existing number and keeps
// its first spelling.
int32_t SymbolTable::Intern(std::string_view name) {
  auto it = ids_.find(name);
  if (it != ids_.end()) return it->second;
  auto id = static_cast<int32_t>(names_.size());
  names_.emplace_back(name);
  ids_.emplace(std::string(name), id);
  return id;
}

std::optional<int32_t> SymbolTable::Find(std::string_view name) const {
  auto it = ids_.find(name);
  if (it == ids_.end()) return std::nullopt;
  return it->second;
}

void SymbolTable::Clear() {
  ids_.clear();
  names_.clear();
}

}  // namespace remuvax
