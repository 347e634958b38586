#pragma once

#include <string>
#include <string_view>

#include "platform/com/variant.h"

namespace kovu {

std::wstring ToBase64(const Bytes& bytes);
/// The same text in single bytes, for a store that keeps its texts in UTF-8.
std::string ToBase64Utf8(const Bytes& bytes);
/// Throws E_INVALIDARG for a text that is not Base64.
Bytes FromBase64(std::wstring_view text);

}  // namespace kovu
