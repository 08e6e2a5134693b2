// Reversal and insertion for lists of any element type.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace loomkit::sliceutil {

template <class T>
void Reverse(std::span<T> s) {
  size_t n = s.size();
  for (size_t i = 0; i < n / 2; ++i) std::swap(s[i], s[n - 1 - i]);
}

template <class T>
void Reverse(std::vector<T>& s) {
  Reverse(std::span<T>(s));
}

// A negative index counts from the end (-1 appends). Out of range: the list
// unchanged and the error "index out of bounds".
template <class T>
std::pair<std::vector<T>, std::optional<std::string>> InsertAt(std::vector<T> s, int64_t index,
                                                               std::span<const T> values) {
  int64_t n = int64_t(s.size());
  if (index < 0) index += n + 1;
  if (index < 0 || index > n) return {std::move(s), std::string("index out of bounds")};
  s.insert(s.begin() + index, values.begin(), values.end());
  return {std::move(s), std::nullopt};
}

}  // namespace loomkit::sliceutil
