/*
 * Reads the features behind a route's elements, for names, country, headings and landmarks. Edges
 * are handled in runs that share a feature, so one fetched row and its shape serve the whole run;
 * the junctions follow. Names and bearings of side edges are read by separate calls. Runs and side
 * edges share one measured line, which is measured anew before its headings are taken.
 */
#include "travexor/directions/data/readers/feature_reader.h"

#include <cmath>

#include "travexor/directions/core/access/street_names.h"

namespace kovu::DirectionsX {
namespace {

/// The edge, and those after it that carry on from its end along the same feature.
position_range RunFrom(position first) {
  const edge_element& head = first.edge();
  const auto carries_on = [&](const edge_element& edge) {
    return edge.sid == head.sid && edge.soid == head.soid && IsForwardTraversal(edge) == IsForwardTraversal(head) &&
           std::abs(edge.from_position - head.to_position) <= kPositionTolerance;
  };
  position bound = first.next_edge();
  while (bound && carries_on(bound.edge())) bound = bound.next_edge();
  // The end is the first edge left out, or none at the end of the route, and the next run starts
  // there.
  return {first, bound};
}

}  // namespace

FeatureReader::FeatureReader(const DirectionsRouteContext& context, std::vector<source_schema>& sources)
    : context_(context) {
  const NetworkSchema& network = context.network->schema();
  // No readers are made without directions settings, so FindSource then returns null and the reads
  // leave the elements as they are.
  if (!network.directions) return;
  // Each reader is handed a reference to its entry in this vector. Growth during the loop would
  // move the entries and leave earlier references dangling.
  sources.reserve(network.sources.size());
  for (const NetworkSource& source : network.sources) {
    // Turn sources get no reader, and a lookup of their ID gives null.
    if (source.element_type() == ElementType::kTurn) continue;
    sources_.try_emplace(source.id, *context.network, source, sources.emplace_back());
  }
}

SourceReader* FeatureReader::FindSource(int32_t source_id) {
  const auto found = sources_.find(source_id);
  return found == sources_.end() ? nullptr : &found->second;
}

void FeatureReader::ReadRouteFeatures(directions_route& route) {
  for (position first = route.first_edge(); first;) {
    ThrowIfCancelled(context_.cancel);
    const position_range run = RunFrom(first);
    ReadRun(run);
    // A run holds at least its first edge, so the loop moves on each time.
    first = run.end();
  }
  for (position at : route.junctions()) {
    ThrowIfCancelled(context_.cancel);
    ReadJunction(at);
  }
}

void FeatureReader::ReadRun(position_range run) {
  const edge_element& first = run.front().edge();
  SourceReader* source = FindSource(first.sid);
  const Ref<Row> feature = source ? source->FetchSourceFeature(first.soid) : nullptr;
  if (!feature) return;
  // The properties come before the shape is looked at, so a feature without a shape still supplies
  // them.
  source->ReadFeatureProperties(*feature, run);

  const Ref<Geometry> shape = feature->Shape();
  if (!shape) return;
  // A shape of several parts is measured for each edge by itself; otherwise one measurement covers
  // the run.
  if (shape->PartCount() < 2) return MeasureRunBearings(*source, *shape, run);
  for (position edge : run) MeasureRunBearings(*source, *shape, {edge, edge.next_edge()});
}

void FeatureReader::MeasureRunBearings(const SourceReader& source, const Geometry& shape, position_range run) {
  position last = run.front();
  for (position edge : run) last = edge;
  const position before = run.front().previous_junction();
  // The run's length is the difference of two running totals: 500 after its last edge and 380 at
  // the junction before it give 120. With no junction before it, the start counts as 0.
  const double length = last.edge().accumulated_length - (before ? before.element().accumulated_length : 0);
  measured_.MeasureShape(shape, run.front().edge().from_position, last.edge().to_position, length);

  const unit_factors& units = last.route().units;
  for (position at : run) {
    edge_element& edge = at.edge();
    const auto headings = [&](double meters) {
      // The reach is given in meters and converted to the route's unit, the one its lengths are
      // in.
      return TraversalAzimuths(measured_.line(), edge.from_position, edge.to_position, units.FromMeters(meters));
    };
    edge.immedaite_azimuth = headings(context_.near_reach);
    edge.generalized_azimuth = headings(context_.far_reach);
  }
  // This uses the line just measured, so it has to come before the next measurement replaces it.
  source.SearchRunLandmarks(measured_, run);
}

void FeatureReader::ReadJunction(position at) {
  junction_element& junction = at.junction();
  SourceReader* source = junction.eid == kNoId ? nullptr : FindSource(junction.sid);
  // A source without names is not fetched at all, and the junction then gets no country either.
  const Ref<Row> feature = source && source->HasNames() ? source->FetchSourceFeature(junction.soid) : nullptr;
  if (!feature) return;
  junction.names = source->ReadNameItems(*feature, at.route());
  junction.properties.country_region = source->ReadCountryRegion(*feature);
}

void FeatureReader::LoadAdjacentEdgeNames(directions_route& route, adjacency& side) {
  SourceReader* source = FindSource(side.sid);
  const Ref<Row> feature = source && source->HasNames() ? source->FetchSourceFeature(side.soid) : nullptr;
  if (!feature) return;
  side.names = source->ReadNameItems(*feature, route);
  // A side edge without a country gets an empty one, whereas a junction keeps the absence.
  side.country_region = source->ReadCountryRegion(*feature).value_or(CountryRegion{});
  // Composing works on the names just read, so it has to follow them.
  ComposeNameVector(route, side.names);
}

void FeatureReader::LoadEdgeBearingsFromShape(const unit_factors& units, adjacency& side) {
  SourceReader* source = FindSource(side.sid);
  const Ref<Row> feature = source ? source->FetchSourceFeature(side.soid) : nullptr;
  const Ref<Geometry> shape = feature ? feature->Shape() : nullptr;
  // Without a shape the azimuth stays as it was.
  if (!shape) return;
  // The side's length goes into the measurement, so it has to be loaded before this call.
  measured_.MeasureShape(*shape, side.from_position, side.to_position, side.length);
  side.azimuth =
      TraversalAzimuths(measured_.line(), side.from_position, side.to_position, units.FromMeters(context_.near_reach));
}

}  // namespace kovu::DirectionsX
