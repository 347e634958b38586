#include "hosts/cli/layer_commands.h"

#include <filesystem>
#include <iostream>

#include "hosts/cli/console.h"
#include "hosts/cli/row_export.h"
#include "platform/cartography/display.h"
#include "platform/cartography/map.h"
#include "platform/cartography/network_dataset_layer.h"
#include "platform/cartography/table_view.h"
#include "platform/framework/files.h"
#include "platform/geometry/spatial_reference.h"
#include "platform/store/catalog.h"
#include "platform/store/name_rules.h"

namespace kovu::cli {
namespace {

/// The arguments as they were typed: these commands take no names, so an "=" belongs to its word.
std::vector<std::wstring> Words(const Invocation& invocation) {
  std::vector<std::wstring> words;
  for (const auto& [name, text] : invocation.arguments) words.push_back(name.empty() ? text : name + L"=" + text);
  return words;
}

/// A name that the map lacks is a wrong call, which points to --project where the folder is not there or is a file; a
/// layer whose stored definition is damaged fails the command, as it fails a tool.
Ref<carto::Layer> LayerNamed(carto::Map& map, std::wstring_view name, const std::filesystem::path& project) {
  if (Ref<carto::Layer> layer = map.FindLayer(name)) return layer;
  std::error_code error;
  const std::filesystem::file_status folder = std::filesystem::status(project, error);
  if (std::filesystem::exists(folder) && !std::filesystem::is_directory(folder)) {
    throw WrongCall(
        Format(L"\"{}\" is no folder, so it has no layer \"{}\". --project names the folder that keeps the layers.",
               project.wstring(), name));
  }
  if (!std::filesystem::is_directory(folder)) {
    throw WrongCall(
        Format(L"The project folder \"{}\" does not exist, so it has no layer \"{}\". --project names the "
               L"folder that keeps the layers.",
               project.wstring(), name));
  }
  try {
    return map.GetLayer(name);
  } catch (const HrException& refusal) {
    throw WrongCall(refusal.GetErrorDescription());
  }
}

Ref<carto::TableView> TableNamed(carto::Map& map, std::wstring_view name, const std::filesystem::path& project) {
  const Ref<carto::Layer> layer = LayerNamed(map, name, project);
  if (Ref<carto::TableView> table = As<carto::TableView>(layer)) return table;
  const std::vector<std::wstring> members = map.MemberPaths(name);
  const std::wstring hint = members.empty() ? L"" : L" Name one of \"" + Join(members, L"\", \"") + L"\".";
  throw WrongCall(Format(L"The layer \"{}\" has no rows of its own.{}", name, hint));
}

/// Of the layer that a path begins with; null when that has no network, or it is gone.
Ref<carto::Layer> StreetsUnder(carto::Map& map, const std::wstring& path) {
  const Ref<carto::Layer> owner = map.FindLayer(map.Contains(path) ? path : path.substr(0, path.find_last_of(L"/\\")));
  if (!owner || !owner->Definition().connections.contains(carto::kNetworkConnection)) return nullptr;
  const carto::DataConnection& network = owner->Definition().connections.at(carto::kNetworkConnection);
  const Ref<carto::Layer> streets = CreateLayer(MakeDefinition(carto::CLSID_NetworkDatasetLayer, L"Streets", network));
  if (streets->IsValid()) return streets;
  PrintNote(Format(L"The network \"{}\" cannot be opened, so no streets are drawn.", network.CatalogPath()));
  return nullptr;
}

constexpr std::wstring_view kExportUsage = L"Usage: travexor export LAYER/SUBLAYER [FILE.csv|FILE.geojson|FILE.gpkg]";

enum class ExportFormat { kCsv, kGeoJson, kGeoPackage };

constexpr Keyword<ExportFormat> kExportExtensions[] = {
    {L".csv", ExportFormat::kCsv},
    {L".geojson", ExportFormat::kGeoJson},
    {L".gpkg", ExportFormat::kGeoPackage},
};

ExportFormat FormatOfFile(std::wstring_view file) {
  for (const auto& [extension, format] : kExportExtensions) {
    if (EndsWithNoCase(file, extension)) return format;
  }
  throw WrongCall(
      Format(L"\"{}\" must end in .csv, .geojson or .gpkg, which say how to write it.\n{}", file, kExportUsage));
}

/// The table that a GeoPackage gets: "Routes" of "Trip/Routes", "DirectionPoints" of "Trip/Direction Points".
std::wstring SublayerName(std::wstring_view path) {
  const size_t slash = path.find_last_of(L"/\\");
  return ReplaceAll(slash == path.npos ? path : path.substr(slash + 1), L" ", L"");
}

/// "--env outputCoordinateSystem=EPSG:2056"; null when it is not given.
Ref<SpatialReference> OutputCoordinateSystem(const Invocation& invocation) {
  const std::wstring text = MakeEnvironment(invocation).Setting(gp::kOutputCoordinateSystemSetting);
  return text.empty() ? nullptr : SpatialReference::FromText(text);
}

}  // namespace

ExitStatus Export(const Invocation& invocation) {
  const std::vector<std::wstring> words = Words(invocation);
  if (words.empty() || words.size() > 2) throw WrongCall(kExportUsage);
  const ExportFormat format = words.size() == 1 ? ExportFormat::kCsv : FormatOfFile(words[1]);
  const Ref<SpatialReference> output = OutputCoordinateSystem(invocation);
  const Ref<carto::TableView> view = TableNamed(*Make<carto::Map>(invocation.project), words[0], invocation.project);
  const Ref<Cursor> rows = view->GetTable().Search(view->Filter());
  if (words.size() == 1) {
    WriteCsv(*rows, std::cout);
    if (!std::cout.flush()) throw HrException(E_FAIL, L"The rows cannot be written to the standard output.");
    return ExitStatus::kSuccess;
  }
  if (format == ExportFormat::kGeoJson && output && output->FactoryCode() != kWgs84Code) {
    PrintNote(L"GeoJSON is always in WGS 84, so outputCoordinateSystem does not apply to it.");
  }
  // A Ctrl-C stops between rows. A file goes to the disk as it is written and leaves the old file and no draft; a
  // GeoPackage keeps its old tables, and one made for the export goes again.
  const Console console;
  TrackCancel* const track_cancel = &console.GetTrackCancel();
  if (format == ExportFormat::kGeoPackage) {
    WriteGeoPackage(*rows, ToPath(words[1]), ValidTableName(SublayerName(words[0])), output, track_cancel);
    return ExitStatus::kSuccess;
  }
  RefuseDatabaseFileAsOutput(words[1], ToPath(words[1]));
  WriteFile(ToPath(words[1]), [&](std::ostream& out) {
    (format == ExportFormat::kGeoJson ? WriteGeoJson : WriteCsv)(*rows, out, track_cancel);
  });
  return ExitStatus::kSuccess;
}

ExitStatus Draw(const Invocation& invocation) {
  const std::vector<std::wstring> words = Words(invocation);
  if (words.size() != 2 || !(EndsWithNoCase(words[1], L".png") || EndsWithNoCase(words[1], L".svg"))) {
    throw WrongCall(L"Usage: travexor draw LAYER FILE.png|FILE.svg");
  }
  const auto map = Make<carto::Map>(invocation.project);
  const Ref<carto::Layer> layer = LayerNamed(*map, words[0], invocation.project);
  RefuseDatabaseFileAsOutput(words[1], ToPath(words[1]));
  DrawToFile(*layer, StreetsUnder(*map, words[0]), ToPath(words[1]), {.title = layer->Name()});
  return ExitStatus::kSuccess;
}

}  // namespace kovu::cli
