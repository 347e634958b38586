#include "travexor/gptools/helpers/route_data_files.h"

#include "platform/framework/files.h"
#include "platform/geoprocessing/tool_messages.h"
#include "platform/store/catalog.h"
#include "travexor/gptools/helpers/archive/archive_writer.h"

namespace kovu {

namespace fs = std::filesystem;

Ref<Workspace> CopyTemplateDatabase(std::wstring_view path) {
  try {
    const fs::path source = ResourceFolder() / "Templates" / "scratch.lms";
    if (!fs::exists(source) || fs::exists(ToPath(path))) return CreateWorkspace(path);
    fs::copy(source, ToPath(path), fs::copy_options::recursive);
    return OpenWorkspace(path);
  } catch (const std::exception&) {
    throw gp::ToolError(gp::msg::kCannotCreateOutput, path);
  }
}

std::vector<fs::path> CollectArchiveFiles(const fs::path& folder) {
  std::vector<fs::path> files;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder)) {
    const std::string& path = entry.path().native();
    if (entry.is_regular_file() && !path.ends_with(".lock") && !path.ends_with("timestamps")) files.emplace_back(path);
  }
  std::ranges::sort(files);
  return files;
}

void ZipRouteDataFolder(const fs::path& archive, const fs::path& folder) {
  ArchiveWriter writer(archive);
  const std::vector<fs::path> files = CollectArchiveFiles(folder);
  // Named from the folder's parent, so that the archive holds the folder itself.
  writer.Compress(files, folder.parent_path(), {.format = ArchiveFormat::kZip, .maximal_compression = true});
}

}  // namespace kovu
