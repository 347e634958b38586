/*
 * Reads and writes a project's list of layer definitions, which lies in a database document or in
 * a file. ReadStoredMap takes the text from the document if there is one, and passes it through
 * ParseLayers, which checks it and adds the place to an error. Writing goes to the database alone.
 */
#include "platform/cartography/map_file.h"

#include "platform/com/error.h"
#include "platform/framework/files.h"
#include "platform/framework/text.h"

namespace kovu::carto {
namespace {

constexpr char kFileName[] = "map.json";
constexpr std::wstring_view kDocumentName = L"map";
constexpr int kVersion = 1;

Json::Items LayersOf(const Json& map) {
  if (!map[L"layers"].IsArray()) throw HrException(E_INVALIDARG, L"It has no list of layers.");
  // An equal or lower version passes; a map marked 2 is refused while kVersion is 1.
  if (map.Get<int>(L"version") > kVersion) throw HrException(E_INVALIDARG, L"It was written by a newer version.");
  for (const Json& layer : map[L"layers"].items()) {
    if (layer.Get<std::wstring>(L"name").empty()) throw HrException(E_INVALIDARG, L"A layer has no name.");
  }
  return map[L"layers"].items();
}

template <class Parse>
Json::Items ParseLayers(const std::wstring& where, const Parse& parse) {
  try {
    // The parser runs inside the try block, so that malformed JSON is reported with its place too.
    return LayersOf(parse());
  } catch (const HrException& error) {
    throw HrException(error.Code(), Format(L"The map {} cannot be read. {}", where, error.GetErrorDescription()));
  }
}

}  // namespace

Json::Items ReadStoredMap(const std::filesystem::path& project, Workspace* database) {
  if (database) {
    if (const std::optional<std::wstring> text = database->FindDocument(kDocumentName)) {
      // A damaged document throws here; it does not fall back to the file, which may be out of
      // date.
      return ParseLayers(Format(L"in \"{}\"", database->Path()), [&] { return Json::Parse(*text); });
    }
  }
  const std::filesystem::path path = project / kFileName;
  std::error_code ignored;
  // Only a file known to be missing counts as an empty map. After another failure, ReadFile is
  // still tried.
  if (status(path, ignored).type() == std::filesystem::file_type::not_found) return {};
  const std::string text = ReadFile(path);
  return ParseLayers(Format(L"\"{}\"", PathText(path)), [&] { return Json::ParseUtf8(text); });
}

bool HoldsMap(Workspace& database) { return database.FindDocument(kDocumentName).has_value(); }

void WriteStoredMap(Workspace& database, const Json::Items& layers) {
  database.PutDocument(kDocumentName, Json().Set(L"version", kVersion).Set(L"layers", layers).ToString(1));
}

void RemoveMapFile(const std::filesystem::path& project) {
  std::error_code already_gone;
  std::filesystem::remove(project / kFileName, already_gone);
}

}  // namespace kovu::carto
