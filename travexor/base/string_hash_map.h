#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "travexor/base/chained_hash_table.h"

namespace kovu {

struct StringKeys {
  using Key = std::wstring;
  using View = std::wstring_view;

  /// Taken over UTF-16 code units, so that the order of iteration is the same on every system.
  static uint32_t Hash(std::wstring_view key) {
    uint32_t hash = 0;
    for (uint32_t character : key) {
      if (character > 0xFFFF) {
        hash = hash * 37 + 0xD7C0 + (character >> 10);
        character = 0xDC00 + (character & 0x3FF);
      }
      hash = hash * 37 + character;
    }
    return hash;
  }
};

/// Values by text. Keys that differ in case are different keys.
template <class Value = uint32_t>
using StringHashMap = ChainedMap<StringKeys, Value>;

}  // namespace kovu
