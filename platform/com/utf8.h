#pragma once

#include <string>
#include <string_view>

// Text is wide inside. It is UTF-8 in files, databases and on the terminal, and UTF-16 in streams and binary formats.
// Whatever is not valid in its encoding becomes U+FFFD.

namespace kovu {

std::wstring FromUtf8(std::string_view text);
std::string ToUtf8(std::wstring_view text);
std::wstring FromUtf16(std::u16string_view text);
std::u16string ToUtf16(std::wstring_view text);

}  // namespace kovu
