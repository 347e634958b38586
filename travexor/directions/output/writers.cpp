#include "travexor/directions/output/writers.h"

#include "travexor/directions/output/dump/directions_dump.h"
#include "travexor/directions/output/json/feature_sets.h"
#include "travexor/directions/output/rows/point_line_rows.h"
#include "travexor/directions/output/rows/text_rows.h"
#include "travexor/directions/output/streets/compact_builder.h"
#include "travexor/directions/output/streets/street_builder.h"
#include "travexor/interfaces/compact_street_directions.h"
#include "travexor/interfaces/street_directions.h"

namespace kovu::DirectionsX {
namespace {

class AllWriters final : public DirectionsWriter {
 public:
  explicit AllWriters(const DirectionsRunOutputs& outputs) : shapes_(outputs) {
    const DirectionsOutputSettings& targets = outputs.targets;
    if (targets.points_class) writers_.push_back(OpenPointLineRows(outputs, shapes_));
    if (targets.points_json) writers_.push_back(OpenJsonFeatureSets(outputs, shapes_));
    OpenContainerWriters(outputs);
    if (targets.text_class) writers_.push_back(OpenTextRows(outputs, shapes_));
    static const DirectionsDumpSettings dump = DirectionsDumpSettings::Read();
    if (dump.IsDirectionsDumpEnabled()) writers_.push_back(OpenDirectionsDump(outputs, shapes_, dump));
  }

  void WriteRoute(directions_route& route, const item_list& items) override {
    for (const auto& writer : writers_) writer->WriteRoute(route, items);
  }

  void Finish() override {
    for (const auto& writer : writers_) writer->Finish();
  }

 private:
  /// A target that is no container counts as absent, unless that leaves none.
  void OpenContainerWriters(const DirectionsRunOutputs& outputs) {
    const DirectionsOutputSettings& targets = outputs.targets;
    if (!targets.compact_container && !targets.street_container) return;
    const bool compact = Is<IRZCompactStreetDirectionsContainerImpl>(targets.compact_container);
    const bool street = Is<IRZStreetDirectionsContainerImpl>(targets.street_container);
    if (!compact && !street) throw HrException(E_UNEXPECTED, L"The target of the street directions is no container.");
    // A container hears the cancel while it builds a route only when no output takes the route before it: once one
    // has the route, every other takes it too, and the cancel is heard after the route.
    const auto cancel_if_first = [&] { return writers_.empty() ? outputs.cancel : nullptr; };
    if (compact) writers_.push_back(OpenCompactDirectionsBuilder(outputs, shapes_, cancel_if_first()));
    if (street) writers_.push_back(OpenStreetDirectionsBuilder(outputs, shapes_, cancel_if_first()));
  }

  ShapeSource shapes_;
  std::vector<std::unique_ptr<DirectionsWriter>> writers_;
};

}  // namespace

std::unique_ptr<DirectionsWriter> OpenDirectionsWriters(const DirectionsRunOutputs& outputs) {
  return std::make_unique<AllWriters>(outputs);
}

}  // namespace kovu::DirectionsX
