#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace kovu::openlr {

/// Standard Base64 with "=" padding: the text under which a location reference travels and is cached.
std::string EncodeBase64(const uint8_t* bytes, size_t length);

/// Decodes the valid prefix of `text`: it stops at the first "=" or character outside the alphabet, and a single
/// character left over after the last group of four adds nothing. Never fails.
std::string DecodeBase64(std::string_view text);

}  // namespace kovu::openlr
