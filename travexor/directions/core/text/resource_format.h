#pragma once

/// The layout of Strings.bin. Integers are little-endian, offsets absolute.
///
///     header           "rzdx", 6, 2, 0; the entries of the language table, a reserved section, the key table and the
///                      record table; a table of the entries of the language records
///     entry            u32 offset, u32 not used
///     table            u32 count, then its rows
///     language table   rows of: u32 language, u32 region, i32 language number
///     key table        rows of: 16 bytes of packed key, i32 string number
///     record table     rows of: i32 language number, i32 record number
///     language record  a table of: i32 string number, i32 block number; a table of: i32 block number, entry
///     string block     a table of: i32 string number, u32 start, u32 length; u32 size; that many bytes of tokens

#include <array>
#include <cstdint>

#include "travexor/directions/core/model/language_tag.h"

namespace kovu::travexor::directions {

inline constexpr std::array<uint32_t, 4> kResourceSignature{PackCode("rzdx"), 6, 2, 0};

/// Each token of a string begins with its kind. A compiled string holds only literals and arguments.
enum class token_kind : uint16_t {
  literal = 0,  ///< u32 size, that many bytes of UTF-16, u16 0.
  named = 1,    ///< u32 placeholder.
  bracket = 2,
  argument = 4,  ///< u32 placeholder.
};

}  // namespace kovu::travexor::directions
