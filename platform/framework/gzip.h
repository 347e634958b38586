#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kovu {

/// The most that a layer file or layer package unpacks to, far beyond any real one, which is read into memory
/// whole: a small hostile file that unpacks to more cannot take all of a machine's memory.
inline constexpr uint64_t kMostGunzippedBytes = uint64_t{4} << 30;

std::string Gzip(std::string_view data);
/// Throws E_INVALIDARG for data that is cut short, fails its checksum or unpacks to more than `most_bytes`.
std::string Gunzip(std::string_view compressed, uint64_t most_bytes = kMostGunzippedBytes);

}  // namespace kovu
