#pragma once

#include <cstdint>
#include <filesystem>

namespace kovu {

/// Whether a file begins with the gzip magic bytes 1F 8B.
bool IsGzipFile(const std::filesystem::path& path);

/// The most a downloaded feed may unpack to. A few megabytes of gzip can expand to terabytes, so the unpacking stops
/// well before it fills the disk; the largest real feeds unpack to a small part of this.
inline constexpr uint64_t kMostUnpackedFeedBytes = uint64_t{4} << 30;

/// Unpacks a gzip file into a new file. A cut or damaged stream, or one that unpacks to more than `most_bytes`, throws
/// E_FAIL and leaves no output, since a feed that is half there must not pass for the whole feed.
void ExtractGzipFile(const std::filesystem::path& gzip, const std::filesystem::path& destination,
                     uint64_t most_bytes = kMostUnpackedFeedBytes);

}  // namespace kovu
