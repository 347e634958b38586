#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

// Reading ZIP archives that come from elsewhere, such as the route data of a routing service.
namespace kovu {

struct ZipEntry {
  std::string name;  ///< As stored, with "/" between folders; a folder ends with "/".
  uint64_t size = 0;
  bool is_folder() const { return name.ends_with('/'); }
};

/// The entries of an archive. Throws E_INVALIDARG for a file that is no ZIP archive (or a ZIP64 one).
std::vector<ZipEntry> ListZip(const std::filesystem::path& archive);

/// Extracts every entry into `folder`, which must exist. Before anything is written, every entry is checked: an
/// absolute name, a name with "..", a link, an encrypted entry or more than `max_bytes` in all is refused with
/// E_INVALIDARG, and then nothing is extracted. A damaged entry throws E_INVALIDARG too, and so does one that would be
/// written through a link already in `folder`, wherever on its way, or below a file; the error names the entry, as
/// it does when the entry cannot be written.
void ExtractZip(const std::filesystem::path& archive, const std::filesystem::path& folder,
                uint64_t max_bytes = uint64_t{8} << 30);

}  // namespace kovu
