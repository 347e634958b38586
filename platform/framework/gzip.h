#pragma once

#include <string>
#include <string_view>

namespace kovu {

std::string Gzip(std::string_view data);
/// Throws E_INVALIDARG for data that is cut short or fails its checksum.
std::string Gunzip(std::string_view compressed);

}  // namespace kovu
