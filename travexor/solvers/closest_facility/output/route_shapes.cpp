/*
 * Gives written route rows their lines, either joined from the traversed edges or drawn straight
 * between the two locations of each pair. BuildRouteShapes works on the rows already in the table
 * and may run once for each chunk of routes. What it finds missing only sets flags, and the two
 * report methods turn these into warnings afterwards.
 */
#include "travexor/solvers/closest_facility/output/route_shapes.h"

#include "platform/com/class_registry.h"
#include "travexor/interfaces/class_ids/solvers.h"
#include "travexor/interfaces/dissolve_path.h"
#include "travexor/schema/class_names.h"
#include "travexor/solvers/framework/solve/route_lines.h"

namespace kovu::cf {

bool RouteShapes::FollowsTheEdges(const Table& routes) const {
  const OutputLineType lines = job_.settings.output_lines;
  return lines != OutputLineType::kNone && lines != OutputLineType::kStraight && routes.IsFeatureClass();
}

void RouteShapes::BuildRouteShapes(Table& routes) {
  const OutputLineType lines = job_.settings.output_lines;
  // A table without shapes or without rows is left as it is, and no time is recorded for it.
  if (lines == OutputLineType::kNone || !routes.IsFeatureClass() || routes.RowCount() == 0) return;
  const Stopwatch::Lap lap(job_.session.metrics().write_shapes);
  if (lines == OutputLineType::kStraight) {
    BuildStraightLines(routes);
  } else {
    // Once the routes are written, their shapes are made whole: a cancel is heeded by the searches alone.
    edge_missing_ |= !TryWriteTrueShapes(job_.session, routes, lines != OutputLineType::kTrueShape, nullptr);
  }
}

void RouteShapes::BuildStraightLines(Table& routes) {
  PairLinesRequest request{&routes,          kCFRoutesClass,   kIncidentsClass,
                           kFacilitiesClass, kIncidentIDField, kFacilityIDField};
  // The request is first filled with incidents as origins. For trips that leave the facility, the
  // class and the id field must be swapped together, so that each id is still looked up in its own
  // class.
  if (!job_.settings.TravelsToFacility()) {
    std::swap(request.origin_class, request.destination_class);
    std::swap(request.origin_id_field, request.destination_id_field);
  }
  const auto lines = Create<IRZDissolvePathAgent>(CLSID_RZDissolvePathAgent);
  Check(lines->CreatePairLines(&job_.session.context(), request, &start_missing_, &end_missing_));
  WriteStraightLines(job_.session, routes, *lines);
}

void RouteShapes::ReportMissingEdges() const {
  if (edge_missing_) job_.session.Warn(S_OK, Message::TrueShapeMissing(job_.routes->AliasName()));
}

void RouteShapes::ReportMissingPoints() const {
  const std::wstring& routes = job_.routes->AliasName();
  if (start_missing_) job_.session.Warn(S_OK, Message::StraightLineEmpty(routes, job_.Starts().Name()));
  if (end_missing_) job_.session.Warn(S_OK, Message::StraightLineEmpty(routes, job_.Ends().Name()));
}

}  // namespace kovu::cf
