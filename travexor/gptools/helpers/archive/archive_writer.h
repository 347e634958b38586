#pragma once

#include <filesystem>
#include <span>
#include <string>
#include <vector>

// Packs files into a 7z or ZIP archive through the compression library's archive handlers. The library is not linked:
// it is found and loaded when first needed, and then stays loaded for the life of the process.
namespace kovu {

enum class ArchiveFormat { kSevenZip, kZip };

struct ArchiveOptions {
  ArchiveFormat format = ArchiveFormat::kZip;
  bool maximal_compression = false;  ///< ZIP only.
  std::wstring method = L"LZMA";     ///< 7z only.
};

/// Where the library is looked for, in order: beside the program, in the installation's library folder, below the
/// install folders that the settings name, and where the system's package puts it.
std::vector<std::filesystem::path> SevenZipLibraryCandidates();
/// The first candidate that exists, or else the last one, whose loading then fails.
std::filesystem::path LocateSevenZipLibrary();

/// One archive. Throws HrException: E_INVALIDARG for an empty path or no files, E_FAIL when the library, the file or
/// the format handler fails.
class ArchiveWriter {
 public:
  /// Loads the library if needed, and replaces any file at the path with an empty one.
  explicit ArchiveWriter(std::filesystem::path archive);

  /// Names inside the archive are the paths less `base`. A path that does not exist is skipped. A file that cannot be
  /// read is left out, and makes this throw once the archive is written.
  void Compress(std::span<const std::filesystem::path> files, const std::filesystem::path& base,
                const ArchiveOptions& options);

 private:
  std::filesystem::path archive_;
};

}  // namespace kovu
