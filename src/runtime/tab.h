// Tab<T, Last>: a fixed table indexed from 0 to Last inclusive, as the engine's arrays are
// declared. Every subscript is checked: an index outside 0..Last raises run-time error 9 ("L'indice
// n'appartient pas à la sélection") instead of reading or writing the memory of the next field, so
// a wrong cell number fails the payslip through its error path and never corrupts another total.
#ifndef REMUVAX_RUNTIME_TAB_H_
#define REMUVAX_RUNTIME_TAB_H_

#include <array>
#include <concepts>
#include <cstddef>
#include <type_traits>
#include <utility>

#include "runtime/vb_error.h"

namespace remuvax {

template <typename T, int Last>
class Tab {
  static_assert(Last >= 0, "a table holds at least element 0");
  using Storage = std::array<T, static_cast<std::size_t>(Last) + 1>;

 public:
  using value_type = T;
  using iterator = typename Storage::iterator;
  using const_iterator = typename Storage::const_iterator;

  // The highest index, inclusive.
  static constexpr int kLast = Last;

  // Element i; VbError 9 when i is outside 0..Last. Any integer type is accepted, so callers index
  // with the 16-bit counters of the payslip rules as well as with plain loop variables.
  template <std::integral I>
  T& operator[](I i) {
    return data_[Checked(i)];
  }
  template <std::integral I>
  const T& operator[](I i) const {
    return data_[Checked(i)];
  }

  // True when i is a valid index.
  template <std::integral I>
  static constexpr bool Contains(I i) {
    if constexpr (std::is_signed_v<I>) {
      if (i < 0) return false;
    }
    return std::cmp_less_equal(i, Last);
  }

  static constexpr int size() { return Last + 1; }
  void fill(const T& value) { data_.fill(value); }

  iterator begin() { return data_.begin(); }
  iterator end() { return data_.end(); }
  const_iterator begin() const { return data_.begin(); }
  const_iterator end() const { return data_.end(); }

  friend bool operator==(const Tab&, const Tab&) = default;

 private:
  template <std::integral I>
  static std::size_t Checked(I i) {
    if (!Contains(i)) throw VbError(kErrSubscript);
    return static_cast<std::size_t>(i);
  }

  Storage data_{};
};

}  // namespace remuvax

#endif  // REMUVAX_RUNTIME_TAB_H_
