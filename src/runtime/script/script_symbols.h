// Names of the formula language mapped to small numbers once, when a text is parsed, so that
// evaluation reads variables by index and never hashes or allocates.
#ifndef REMUVAX_RUNTIME_SCRIPT_SCRIPT_SYMBOLS_H_
#define REMUVAX_RUNTIME_SCRIPT_SCRIPT_SYMBOLS_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace remuvax {

// Case-insensitive (ASCII) hashing and equality, usable with string_view keys without a copy.
struct NoCaseHash {
  using is_transparent = void;
  size_t operator()(std::string_view s) const;
};
struct NoCaseEqual {
  using is_transparent = void;
  bool operator()(std::string_view a, std::string_view b) const;
};

class SymbolTable {
 public:
  // The number of `name`, given on first sight; names differing only by case share one.
  int32_t Intern(std::string_view name);
  // The number of a name already seen; no value otherwise.
  std::optional<int32_t> Find(std::string_view name) const;
  // The name as first written.
  const std::string& NameOf(int32_t id) const { return names_[static_cast<size_t>(id)]; }
  size_t size() const { return names_.size(); }
  void Clear();

 private:
  std::unordered_map<std::string, int32_t, NoCaseHash, NoCaseEqual> ids_;
  std::vector<std::string> names_;
};

}  // namespace remuvax

#endif  // REMUVAX_RUNTIME_SCRIPT_SCRIPT_SYMBOLS_H_
