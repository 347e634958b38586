#pragma once

#include <cstdint>
#include <utility>

#include "travexor/base/pages.h"

namespace kovu {

/// Held objects (`SimpleArray<Ref<Row>>`) in pages of 16, so that references to the elements stay valid as it grows.
template <class T>
class SimpleArray : public Pages<T, 16> {
 public:
  int32_t Count() const { return static_cast<int32_t>(this->size()); }
  const T& Get(int32_t index) const { return (*this)[index]; }
  void Add(T element) { this->push_back(std::move(element)); }
  /// Releases the elements from the last to the first.
  void Clear() { this->clear(); }
};

}  // namespace kovu
