// The keyed collection every reference list uses: objects in insertion order, each with an
// optional text key compared without regard to letter case. Adding a key already present fails
// (loaders ignore that failure, so the first object loaded under a key stays); lookups of a missing
// key or position return no object. Objects are shared: a lookup hands out the stored object.
#ifndef REMUVAX_REFERENCE_KEYED_COLLECTION_H_
#define REMUVAX_REFERENCE_KEYED_COLLECTION_H_

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "runtime/text.h"

namespace remuvax {

template <typename T>
class KeyedCollection {
 public:
  using Ptr = std::shared_ptr<T>;

  // Adds `item` under `key` (an empty key adds it without one). Returns false, and adds nothing,
  // when the key is already present.
  bool Add(Ptr item, std::string_view key = {}) {
    if (!key.empty()) {
      auto [it, inserted] = index_.try_emplace(UpperCase(key), items_.size());
      if (!inserted) return false;
    }
    items_.push_back(std::move(item));
    return true;
  }

  // The object under `key`, or null.
  Ptr Get(std::string_view key) const {
    if (key.empty()) return nullptr;
    auto it = index_.find(UpperCase(key));
    return it == index_.end() ? nullptr : items_[it->second];
  }

  // The object at the 1-based `position` in insertion order, or null.
  Ptr At(long long position) const {
    if (position < 1 || static_cast<size_t>(position) > items_.size()) return nullptr;
    return items_[static_cast<size_t>(position - 1)];
  }

  bool Contains(std::string_view key) const {
    return !key.empty() && index_.count(UpperCase(key)) != 0;
  }

  size_t Count() const { return items_.size(); }
  bool empty() const { return items_.empty(); }
  void Clear() {
    items_.clear();
    index_.clear();
  }

  auto begin() const { return items_.begin(); }
  auto end() const { return items_.end(); }

 private:
  std::vector<Ptr> items_;
  std::unordered_map<std::string, size_t> index_;
};

}  // namespace remuvax

#endif  // REMUVAX_REFERENCE_KEYED_COLLECTION_H_
