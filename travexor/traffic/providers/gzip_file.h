#pragma once

#include <filesystem>

namespace kovu {

/// Whether a file begins with the gzip magic bytes 1F 8B.
bool IsGzipFile(const std::filesystem::path& path);

/// Unpacks a gzip file into a new file. A cut or damaged stream throws E_FAIL and leaves no output, since a feed that
/// is half there must not pass for the whole feed.
void ExtractGzipFile(const std::filesystem::path& gzip, const std::filesystem::path& destination);

}  // namespace kovu
