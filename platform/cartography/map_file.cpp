#include "platform/cartography/map_file.h"

#include "platform/com/error.h"
#include "platform/framework/files.h"
#include "platform/framework/folder_lock.h"
#include "platform/framework/text.h"

namespace kovu::carto {
namespace {

constexpr char kFileName[] = "map.json";
constexpr int kVersion = 1;

Json::Items LayersOf(const Json& map) {
  if (!map[L"layers"].IsArray()) throw HrException(E_INVALIDARG, L"It has no list of layers.");
  if (map.Get<int>(L"version") > kVersion) throw HrException(E_INVALIDARG, L"It was written by a newer version.");
  for (const Json& layer : map[L"layers"].items()) {
    if (layer.Get<std::wstring>(L"name").empty()) throw HrException(E_INVALIDARG, L"A layer has no name.");
  }
  return map[L"layers"].items();
}

}  // namespace

Json::Items ReadMapFile(const std::filesystem::path& project) {
  const std::filesystem::path path = project / kFileName;
  std::error_code ignored;
  if (status(path, ignored).type() == std::filesystem::file_type::not_found) return {};
  const std::string text = ReadFile(path);
  try {
    return LayersOf(Json::ParseUtf8(text));
  } catch (const HrException& error) {
    throw HrException(error.Code(),
                      Format(L"The map \"{}\" cannot be read. {}", PathText(path), error.GetErrorDescription()));
  }
}

void EditMapFile(const std::filesystem::path& project, const std::function<void(Json::Items&)>& edit) {
  std::error_code reported_by_the_lock;
  create_directories(project, reported_by_the_lock);
  // The folder itself is locked, since the file is replaced by each save.
  const FolderLock lock(project);
  Json::Items layers = ReadMapFile(project);
  edit(layers);
  WriteFile(project / kFileName, Json().Set(L"version", kVersion).Set(L"layers", layers).ToUtf8(1) + "\n");
}

}  // namespace kovu::carto
