/*
 * Writes each route as one compact directions object and adds it to the compact container. For
 * each route, WriteRoute makes a CompactRouteBuilder, whose base class walks the items and calls
 * back into MakeDirection for each maneuver it writes and into MakeSummary at the end. The
 * geometry maker is shared by all routes of the writer.
 */
#include "travexor/directions/output/streets/compact_builder.h"

#include "platform/com/class_registry.h"
#include "travexor/directions/output/streets/route_builder.h"
#include "travexor/interfaces/class_ids/directions.h"
#include "travexor/interfaces/compact_street_directions.h"

namespace kovu::DirectionsX {
namespace {

/// The finest step in which every value of the range is a 32-bit integer; NaN for an empty range.
double StepFor(const Interval& range) {
  if (range.IsEmpty()) return kNoOrdinate;
  // The value farthest from zero sets the step. For a range from -20,000,000 to 10,000,000 it is
  // 20,000,000 / 2,147,483,647, or about 0.0093.
  return std::max(std::abs(range.min), std::abs(range.max)) / std::numeric_limits<int32_t>::max();
}

void SetCompactGeometry(IRZCompactStreetDirectionImpl3& direction, Geometry& line) {
  const Envelope bounds = line.Bounds();
  // X and Y share one step, so the range has to cover both: x from 100 to 200 and y from 5000 to
  // 6000 give 100 to 6000.
  const Interval xy{std::min(bounds.xmin, bounds.ymin), std::max(bounds.xmax, bounds.ymax)};
  Check(direction.SetGeometry(&line, StepFor(xy), StepFor(bounds.z), StepFor(bounds.m)));
}

class CompactRouteBuilder final : public RouteDirectionsBuilder {
 public:
  using RouteDirectionsBuilder::RouteDirectionsBuilder;

 private:
  Ref<IDirectionManeuverImpl> MakeDirection(const DirectionItem& item, const ItemMeasures& measures) override {
    const auto direction = Create<IRZCompactStreetDirectionImpl3>(CLSID_RZCompactStreetDirection);
    Check(direction->put_Text(item.display_text));
    AddTexts(*direction, wording().CompactDirectionTexts(item, measures));
    // Even when no shapes are written, an item with spans needs its line for the general bearing.
    // The line is null only when neither holds, and ComputeGeneralBearing then does not touch it.
    // When shapes are written it is never null, which the next step relies on.
    const Ref<Geometry> line = WritesShapes() || !item.spans.empty() ? MakeManeuverLine(item) : nullptr;
    if (WritesShapes()) SetCompactGeometry(*direction, *line);
    Check(direction->put_GeneralBearing(ComputeGeneralBearing(item, line)));
    return direction;
  }

  Ref<IUnknown> MakeSummary(const ItemMeasures& totals, Geometry* envelope) override {
    // The envelope is the only optional part; without one, the property is not set.
    const auto summary = Create<IRZCompactStreetDirectionSummaryImpl>(CLSID_RZCompactStreetDirectionSummary);
    Check(summary->put_TotalDriveTime(totals.drive_time));
    Check(summary->put_TotalLength(totals.length));
    Check(summary->put_TotalTime(totals.time));
    if (envelope) Check(summary->putref_Envelope(envelope));
    return summary;
  }
};

class CompactDirectionsBuilder final : public DirectionsWriter {
 public:
  // The run's outputs and the shape source are kept by reference, so both must outlive the writer.
  CompactDirectionsBuilder(const DirectionsRunOutputs& outputs, ShapeSource& shapes, TrackCancel* cancel)
      : outputs_(outputs), geometry_(outputs, shapes, outputs.options.return_geometry_z), cancel_(cancel) {}

  /// A route goes into the container whole, so that a cancel in the middle of it leaves none of it there.
  void WriteRoute(directions_route& route, const item_list& items) override {
    const auto directions = Create<IRZCompactStreetDirectionsImpl>(CLSID_RZCompactStreetDirections);
    CompactRouteBuilder(outputs_, geometry_, route, cancel_).Build(items, *directions);
    Check(Require<IRZCompactStreetDirectionsContainerImpl>(outputs_.targets.compact_container)->Add(directions));
  }

 private:
  const DirectionsRunOutputs& outputs_;
  const OutputGeometry geometry_;
  TrackCancel* const cancel_;
};

}  // namespace

std::unique_ptr<DirectionsWriter> OpenCompactDirectionsBuilder(const DirectionsRunOutputs& outputs, ShapeSource& shapes,
                                                               TrackCancel* cancel) {
  return std::make_unique<CompactDirectionsBuilder>(outputs, shapes, cancel);
}

}  // namespace kovu::DirectionsX
