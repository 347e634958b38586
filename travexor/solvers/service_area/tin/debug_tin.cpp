/*
 * Turns the name of a service area into a file path and writes a surface's data triangles there,
 * one polygon with heights to a row. The path doubles as the on/off switch: it comes back empty
 * when the registry value is 0 or absent, and the save then ends before it touches the disk.
 */
#include "travexor/solvers/service_area/tin/debug_tin.h"

#include <cwctype>

#include "platform/framework/files.h"
#include "platform/framework/settings.h"
#include "platform/geometry/tin.h"
#include "platform/store/catalog.h"
#include "platform/store/insert_cursor.h"
#include "platform/store/workspace.h"

namespace kovu::sa {
namespace {

constexpr std::wstring_view kServiceAreaKey = L"Software\\KOVU\\Travexor\\ServiceArea";
constexpr std::wstring_view kTravexorKey = L"Software\\KOVU\\Travexor";
constexpr std::wstring_view kMergedName = L"Merged_SA_Layer";

std::wstring PlainFileName(std::wstring_view name) {
  std::wstring plain;
  // Characters are replaced one for one, so a name such as "A/B" becomes "A_B", and two names that
  // differ only in replaced characters share one file.
  for (wchar_t c : name) plain += std::iswalnum(c) || c == L' ' || c == L'-' || c == L'_' ? c : L'_';
  const auto first = plain.find_first_not_of(L' ');
  plain = first == std::wstring::npos ? std::wstring() : plain.substr(first);
  // Leading spaces are already gone here, so a name that is empty or only spaces falls back to the
  // merged name and the file still has a stem.
  return plain.empty() ? std::wstring(kMergedName) : plain;
}

}  // namespace

std::filesystem::path DebugTinPath(std::wstring_view name) {
  if (GetRegInt(kServiceAreaKey, L"OutputDebugTIN", 0) == 0) return {};
  const std::wstring folder = GetRegString(kTravexorKey, L"LogFolder");
  const std::filesystem::path base = folder.empty() ? std::filesystem::temp_directory_path() : ToPath(folder);
  return base / ToPath(PlainFileName(name) + L".loomstore");
}

void SaveDebugTin(const Tin& tin, std::wstring_view name) {
  const std::filesystem::path path = DebugTinPath(name);
  if (path.empty()) return;
  try {
    // Removing a file that does not exist is no error, so a first save passes; a file that cannot
    // be removed throws and ends in the catch below.
    std::filesystem::remove(path);
    const Ref<Workspace> workspace = CreateWorkspace(PathText(path));
    Field shape{L"Shape", FieldType::kGeometry};
    shape.geometry.type = GeometryType::kPolygon;
    shape.geometry.has_z = true;
    const Ref<Table> triangles = workspace->CreateTable({L"Triangles", {shape}});
    InsertCursor cursor(*triangles);
    for (Tin::TriangleId t = 0; t < tin.TriangleCount(); ++t) {
      if (!tin.IsDataTriangle(t)) continue;
      cursor.buffer().SetShape(
          MakePolygon({tin.Node(tin.Corner(t, 0)), tin.Node(tin.Corner(t, 1)), tin.Node(tin.Corner(t, 2))}));
      cursor.Insert();
    }
    cursor.Flush();
  } catch (const std::exception&) {
    // An inspection copy that cannot be written leaves the polygons as they are.
  }
}

}  // namespace kovu::sa
