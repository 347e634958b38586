#include "travexor/gptools/helpers/route_data_files.h"

#include <cmath>
#include <fstream>

#include "platform/com/error.h"
#include "platform/com/ole_date.h"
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

void WriteRouteDataArchive(const fs::path& archive, const std::function<void(Workspace&)>& write) {
  if (archive.empty()) throw HrException(E_INVALIDARG);
  // A folder is no archive to replace, and a path that ends in a separator names no file for the database either.
  if (!archive.has_filename() || fs::is_directory(archive)) {
    throw HrException(E_INVALIDARG, L"\"" + PathText(archive) + L"\" is a folder, not an archive.");
  }
  const TemporaryFolder folder;
  const fs::path database = folder.path() / fs::path(archive.filename()).replace_extension("lms");
  {
    const Ref<Workspace> workspace = CopyTemplateDatabase(PathText(database));
    write(*workspace);
  }
  // Packed beside the database, whose name ends in ".lms", and put in the archive's place in one step: a packing that
  // fails, as on a full disk, leaves the archive of the save before as it was.
  const fs::path packed = folder.path() / "packed.zip";
  ZipRouteDataFolder(packed, database);
  std::ifstream in(packed, std::ios::binary);
  if (!in) throw HrException(E_FAIL, L"The archive " + PathText(packed) + L" cannot be read.");
  FileReplacement replacement(archive);
  // A copy that the disk does not take fails the commit, which says why.
  replacement.out() << in.rdbuf();
  replacement.Commit();
}

namespace {

double NumberOrZero(const Variant& value) {
  if (!value.HasValue()) return 0.0;
  try {
    return value.ToDouble();
  } catch (const std::exception&) {
    return 0.0;
  }
}

}  // namespace

double TimeAsMinutes(const Variant& value, Units units) {
  const double number = NumberOrZero(value);
  switch (units) {
    case Units::kSeconds:
      return number / 60.0;
    case Units::kHours:
      return number * 60.0;
    case Units::kDays:
      return number * 24.0 * 60.0;
    default:
      return number;
  }
}

double DistanceAsMeters(const Variant& value, Units units) {
  const double number = NumberOrZero(value);
  return IsLengthUnit(units) ? ConvertUnits(number, units, Units::kMeters) : number;
}

int32_t UtcOffsetMinutes(const Variant& local, const Variant& utc) {
  if (local.Type() != VT_DATE || utc.Type() != VT_DATE) return 0;
  return static_cast<int32_t>(std::floor((local.ToDate().days - utc.ToDate().days) * kMinutesPerDay + 0.5));
}

}  // namespace kovu
