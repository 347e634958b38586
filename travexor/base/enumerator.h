#pragma once

#include <cstdint>
#include <optional>

#include "travexor/base/unknown.h"

namespace kovu {

/// The counting rules of an IEnumerator, for a class that finds one item after the other.
template <class IEnum, class Item>
class Enumerator : public Implements<Unknown, IEnum> {
 public:
  HRESULT Next(uint32_t count, Item* items, uint32_t* fetched) override {
    if (!items || (!fetched && count > 1)) return E_POINTER;
    uint32_t found = 0;
    for (uint32_t i = 0; i < count; ++i) {
      std::optional<Item> item = Advance();
      found += item.has_value();
      items[i] = std::move(item).value_or(Item());
    }
    if (fetched) *fetched = found;
    return found == count ? S_OK : S_FALSE;
  }

  HRESULT Skip(uint32_t count) override {
    while (count > 0 && Advance()) --count;
    return count == 0 ? S_OK : S_FALSE;
  }

  HRESULT Reset() override { return Keep(position_, size_t{0}); }

 protected:
  /// The next item from the position on, which then lies behind it; nothing at the end.
  virtual std::optional<Item> Advance() = 0;

  size_t position_ = 0;
};

}  // namespace kovu
