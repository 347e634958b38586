/*
 * Records the routes of a run as they are written and saves them when the writer is destroyed.
 * WriteRoute feeds each route to the digest, the JSON text and the layer. The destructor then
 * names the files by the digest, which is complete only after the last route. A run without routes
 * leaves no files.
 */
#include "travexor/directions/output/dump/directions_dump.h"

#include "platform/framework/files.h"
#include "platform/framework/settings.h"
#include "platform/store/catalog.h"
#include "travexor/base/settings_keys.h"
#include "travexor/directions/output/dump/json_dump.h"
#include "travexor/directions/output/dump/layer_dump.h"
#include "travexor/directions/output/dump/route_digest.h"
#include "travexor/interfaces/context.h"

namespace kovu::DirectionsX {
namespace {

/// The name of an analysis is outside input, and must not lead out of the dump folder.
std::wstring PlainFileName(std::wstring name) {
  constexpr size_t kLongest = 50;  // With the digest it fits a file name of 255 bytes, in any script.
  constexpr std::wstring_view kReserved = L"/\\:*?\"<>|";
  // Cut first, then cleaned: separators and control characters become underscores, so "a/b:c"
  // turns into "a_b_c" and stays one path component.
  name.resize(std::min(name.size(), kLongest));
  std::ranges::replace_if(
      name, [&](wchar_t c) { return c < L' ' || kReserved.find(c) != kReserved.npos; }, L'_');
  return name;
}

class DirectionsDump final : public DirectionsWriter {
 public:
  DirectionsDump(const DirectionsRunOutputs& outputs, ShapeSource& shapes, const DirectionsDumpSettings& settings)
      : folder_(ToPath(settings.folder)),
        name_(PlainFileName(Get(outputs.context.context, &IRZContext::get_Name))),
        input_(outputs, shapes),
        json_(input_, settings.azimuth_precision),
        layers_(input_) {}

  ~DirectionsDump() override {
    if (!has_routes_) return;
    // The destructor may run while a failed run is on its way out, and the error of that run has
    // to survive whatever the two saves do.
    const PreserveErrorInfo failure_of_the_run;
    // Each file takes the place of the one that its name links to, and a database's would lose all that it holds.
    Guard([&] {
      const std::filesystem::path path = PathWith(L".json");
      RefuseDatabaseFileAsOutput(PathText(path), path);
      json_.WriteDumpJsonFile(path);
    });
    // A guard of its own, so a failure with the JSON file does not keep the layer from being
    // saved.
    Guard([&] {
      const std::filesystem::path path = PathWith(L".lyr");
      RefuseDatabaseFileAsOutput(PathText(path), path);
      layers_.SaveDumpLayerFile(path);
    });
  }

  void WriteRoute(directions_route& route, const item_list&) override {
    has_routes_ = true;
    digest_.Add(route);
    json_.DumpRouteJson(route);
    layers_.DumpRouteFeatureClasses(route);
  }

 private:
  std::filesystem::path PathWith(std::wstring_view extension) const {
    // With digest D, the name "Trip" gives "Trip-D.json". An empty name drops the hyphen too and
    // gives "D.json".
    return folder_ / ToPath(Format(L"{}{}{}{}", name_, name_.empty() ? L"" : L"-", digest_.Text(), extension));
  }

  std::filesystem::path folder_;
  std::wstring name_;
  // Has to stay ahead of json_ and layers_, which are constructed from it.
  DirectionsDumpInput input_;
  RouteDigest digest_;
  JsonDump json_;
  LayerDump layers_;
  bool has_routes_ = false;
};

}  // namespace

DirectionsDumpSettings DirectionsDumpSettings::Read() {
  DirectionsDumpSettings read{GetRegString(kSettingsKey, L"EnableDirectionsXDump")};
  // Kept between 0 and 15, the decimal digits that a double is sure to hold: 20 becomes 15, and -1
  // becomes 0.
  read.azimuth_precision =
      std::clamp(GetRegInt(kSettingsKey, L"DirectionsXDumpAzimuthPrecision", read.azimuth_precision), 0,
                 std::numeric_limits<double>::digits10);
  return read;
}

std::unique_ptr<DirectionsWriter> OpenDirectionsDump(const DirectionsRunOutputs& outputs, ShapeSource& shapes,
                                                     const DirectionsDumpSettings& settings) {
  return std::make_unique<DirectionsDump>(outputs, shapes, settings);
}

}  // namespace kovu::DirectionsX
