/*
 * Builds a route's chain of junctions and edges from the tables of a solve result. The constructor
 * sorts the row IDs of the traversal tables by route; BuildRouteElements then reads the route's
 * own row and walks its junctions, putting after each the edge that starts there and on each the
 * turns made from the edge before. Source IDs of the traversal are translated to those of the
 * network on the way, except for stops, which take the ID of their location class. A route without
 * traversal rows gets just its origin and destination.
 */
#include "travexor/directions/data/readers/route_element_builder.h"

#include <algorithm>

#include "travexor/directions/data/field_binding.h"
#include "travexor/interfaces/enums.h"

namespace kovu::DirectionsX {
namespace {

template <class Schema>
RandomAccessCursor OpenWithoutShape(Table& table, Schema& schema) {
  field_list fields = schema.Fields();
  // The restriction flags of a traversal table are added by hand, so that ReadSoftRestrictionFlags
  // finds their columns in the rows fetched.
  if constexpr (std::derived_from<Schema, traversal_schema>) {
    for (field& flag : schema.soft_restrictions) fields.push_back(&flag);
  }
  return RandomAccessCursor(table, JoinFilteredFieldNames(*table.GetFields(), fields));
}

// Stays empty when no flag is set, and otherwise has a place for each field. Of three fields with
// the values 0, 1 and null, only place 1 is marked; with 0, 0 and null the set has no places at
// all.
restriction_set ReadSoftRestrictionFlags(const Row& row, const traversal_schema& fields) {
  restriction_set flags;
  for (size_t i = 0; i < fields.soft_restrictions.size(); ++i) {
    if (ReadRowInt32(row, fields.soft_restrictions[i]).value_or(0) == 0) continue;
    flags.resize(fields.soft_restrictions.size());
    flags[i] = 1;
  }
  return flags;
}

/// With the source ID of the traversal result.
template <class Element>
void ReadTraversalRow(const Row& row, const traversal_schema& fields, Element& element) {
  // The source ID stored here must still go through NetworkSourceId, unless the element turns out
  // to be a stop.
  element.row_id = row.Id();
  element.eid = ReadRowInt32(row, fields.eid).value_or(kNoId);
  element.sid = ReadRowInt32(row, fields.source_id).value_or(kNoId);
  element.soid = ReadRowInt64(row, fields.source_oid).value_or(kNoId);
  element.restrictions = ReadSoftRestrictionFlags(row, fields);
}

template <class Schema>
void ReadAccumulatedValues(const Row& row, const Schema& fields, element_base& element) {
  element.accumulated_time = ReadRowDouble(row, fields.cumulative_time).value_or(0);
  element.accumulated_length = ReadRowDouble(row, fields.cumulative_length).value_or(0);
  element.accumulated_impedance = ReadRowDouble(row, fields.cumulative_impedance).value_or(0);
}

element_type StopType(std::optional<int32_t> location_type) {
  // Null is read as 0, and a value that is neither of the two kinds below makes an ordinary stop.
  switch (static_cast<LocationType>(location_type.value_or(0))) {
    case LocationType::kWaypoint:
      return element_type::way_point;
    case LocationType::kBreak:
      return element_type::rest_break;
    default:
      return element_type::stop;
  }
}

// Overwrites the source and object IDs that a traversal row may have given the junction, so that
// they point to the stop's row in its location class. An empty name leaves the names as they are.
void ReadStopRow(const Row& row, const location_class_schema& fields, directions_route& route, junction_element& stop) {
  stop.sid = fields.id;
  stop.soid = row.Id();
  stop.type = StopType(ReadRowInt32(row, fields.location_type));
  if (const std::wstring_view name = ReadRowName(row, fields.name, route); !name.empty())
    stop.names = {PlainName(name)};

  stop_properties& properties = stop.properties.edit_stop();
  properties.origin_id = ReadRowInt64(row, fields.origin_id);
  properties.time_window_start = ReadRowDouble(row, fields.time_window_start);
  properties.time_window_end = ReadRowDouble(row, fields.time_window_end);
  properties.depart_time = ReadRowDouble(row, fields.depart_time);
  properties.arrive_time = ReadRowDouble(row, fields.arrive_time);
  properties.wait = ReadRowDouble(row, fields.wait);
  properties.violation = ReadRowDouble(row, fields.violation);
  properties.arrive_curb_approach = ReadRowInt32(row, fields.arrive_curb_approach);
}

[[noreturn]] void ThrowBrokenTraversal(int64_t edge_row_id) {
  throw HrException(E_UNEXPECTED, Format(L"Edge {} of the traversal result does not fit its route.", edge_row_id));
}

}  // namespace

RouteElementBuilder::RouteElementBuilder(const SolveResult& result, DirectionsSchema& schema)
    : result_(result),
      schema_(schema),
      origins_(OpenWithoutShape(*result.origins, schema.origins)),
      destinations_(OpenWithoutShape(*result.destinations, schema.destinations)),
      junctions_(OpenWithoutShape(*result.junctions, schema.traversal_junctions)),
      edges_(OpenWithoutShape(*result.edges, schema.traversal_edges)),
      turns_(OpenWithoutShape(*result.turns, schema.traversal_turns)) {
  // Each list is indexed once. A second pass over the same list would append its IDs again and,
  // for a result in reverse order, turn the earlier ones round.
  IndexTraversalTable(*result.edges, schema.traversal_edges, &RouteTraversalIds::edges);
  IndexTraversalTable(*result.junctions, schema.traversal_junctions, &RouteTraversalIds::junctions);
  IndexTraversalTable(*result.turns, schema.traversal_turns, &RouteTraversalIds::turns);
}

void RouteElementBuilder::IndexTraversalTable(Table& table, const traversal_schema& fields,
                                              std::vector<int64_t> RouteTraversalIds::*list) {
  // Fetches the route ID alone, since the full rows are read later by ID. Rows with a null route
  // ID gather under kNoId.
  for (const Row& row : table.Search({.fields = fields.route_id.name})) {
    (route_rows_[row.Int64(fields.route_id.index, kNoId)].*list).push_back(row.Id());
  }
  if (!result_.edges_in_reverse_order) return;
  // Runs once the whole table has been read, and touches only the list just filled. Rows 7, 8, 9
  // of a route become 9, 8, 7, which is travel order.
  for (auto& [route_id, ids] : route_rows_) std::ranges::reverse(ids.*list);
}

void RouteElementBuilder::BuildRouteElements(const Row& route_row, directions_route& route, TrackCancel* cancel) {
  // Must come first: it sets the route ID looked up below and the stop IDs used when there is no
  // traversal.
  ReadRouteRow(route_row, route);
  if (const auto ids = route_rows_.find(route.route_id); ids != route_rows_.end()) {
    AppendTraversal(ids->second, route, cancel);
  } else {
    AppendUntraversedStop(true, route.origin_id, route);
    AppendUntraversedStop(false, route.destination_id, route);
  }
}

void RouteElementBuilder::ReadRouteRow(const Row& row, directions_route& route) const {
  // A caller's row need not have the fields where the class has them.
  route_class_schema fields = schema_.routes;
  LookupFieldDescriptors(row.GetFields(), fields.Fields());
  route.route_id = row.Id();
  route.origin_id = ReadRowInt64(row, fields.first_stop_id).value_or(kNoId);
  route.destination_id = ReadRowInt64(row, fields.last_stop_id).value_or(kNoId);
  route.start_time = ReadRowDouble(row, fields.start_time);
  route.end_time = ReadRowDouble(row, fields.end_time);
  if (IsValidFieldIndex(fields.name)) route.name = row.Value(fields.name.index).TryString();
}

// Walks junctions and edges side by side. With junctions A, B, C and edges 1 from A and 2 from B,
// A gets edge 1, B gets the turns from edge 1 and then edge 2, and C gets the turns from edge 2.
// An edge is passed only when its own from-junction comes up, so edges left at the end mean that
// the two lists do not match.
void RouteElementBuilder::AppendTraversal(const RouteTraversalIds& ids, directions_route& route, TrackCancel* cancel) {
  if (ids.junctions.empty()) return;
  TurnsByFromEdge turns = ReadTurns(ids.turns);
  ThrowIfCancelled(cancel);
  auto next_edge = ids.edges.begin();
  for (const int64_t junction_id : ids.junctions) {
    ThrowIfCancelled(cancel);
    junction_element& junction = AppendJunction(junction_id, route);
    // The edge before is the last one appended. Taking its turns out of the map keeps them from
    // being given again to a second junction that follows the same edge.
    if (next_edge != ids.edges.begin()) {
      while (auto turn = turns.extract(next_edge[-1])) junction.turns.push_back(std::move(turn.mapped()));
    }
    if (next_edge == ids.edges.end()) continue;
    const Ref<Row> edge = edges_.Get(*next_edge);
    // This junction has no edge of its own, as when two junctions follow each other at one place;
    // the same edge is tried again at the next one.
    if (ReadRowInt64(*edge, schema_.traversal_edges.from_junction_id) != junction_id) continue;
    AppendEdge(*edge, route);
    ++next_edge;
  }
  if (next_edge != ids.edges.end()) ThrowBrokenTraversal(*next_edge);
}

void RouteElementBuilder::AppendUntraversedStop(bool is_origin, int64_t stop_id, directions_route& route) {
  // The element is appended even if the stop's row is not found, so the route still has both of
  // its ends.
  junction_element& stop = route.AppendJunctionElement();
  const location_class_schema& fields = is_origin ? schema_.origins : schema_.destinations;
  if (const Ref<Row> row = (is_origin ? origins_ : destinations_).Find(stop_id)) {
    ReadStopRow(*row, fields, route, stop);
    ReadAccumulatedValues(*row, fields, stop);
  }
}

junction_element& RouteElementBuilder::AppendJunction(int64_t row_id, directions_route& route) {
  const Ref<Row> row = junctions_.Get(row_id);
  junction_element& junction = route.AppendJunctionElement();
  ReadTraversalRow(*row, schema_.traversal_junctions, junction);
  ReadAccumulatedValues(*row, schema_.traversal_junctions, junction);

  // Compared before any translation, because the origins and destinations are known by the IDs
  // that the traversal uses.
  const bool is_origin = junction.sid == schema_.origins.id;
  if (!is_origin && junction.sid != schema_.destinations.id) {
    junction.sid = NetworkSourceId(junction.sid);
    return junction;
  }
  // A stop is no network element, so it keeps no element ID.
  junction.eid = kNoId;
  // If the stop's row is gone, the junction keeps the source and object IDs from its traversal
  // row.
  if (const Ref<Row> stop = (is_origin ? origins_ : destinations_).Find(junction.soid)) {
    ReadStopRow(*stop, is_origin ? schema_.origins : schema_.destinations, route, junction);
  }
  return junction;
}

void RouteElementBuilder::AppendEdge(const Row& row, directions_route& route) const {
  const traversal_edge_schema& fields = schema_.traversal_edges;
  edge_element& edge = route.AppendEdgeElement();
  ReadTraversalRow(row, fields, edge);
  ReadAccumulatedValues(row, fields, edge);
  edge.from_position = ReadRowDouble(row, fields.from_position).value_or(0);
  edge.to_position = ReadRowDouble(row, fields.to_position).value_or(0);
  edge.sid = NetworkSourceId(edge.sid);
  // An edge with an element ID must come from a known network source; one without such an ID may
  // pass with no source.
  if (edge.sid == kNoId && edge.eid != kNoId) ThrowBrokenTraversal(row.Id());
}

RouteElementBuilder::TurnsByFromEdge RouteElementBuilder::ReadTurns(const std::vector<int64_t>& row_ids) {
  const traversal_turn_schema& fields = schema_.traversal_turns;
  TurnsByFromEdge turns;
  for (const int64_t row_id : row_ids) {
    const Ref<Row> row = turns_.Get(row_id);
    turn_element turn;
    ReadTraversalRow(*row, fields, turn);
    turn.sid = NetworkSourceId(turn.sid);
    turn.from_edge_id = ReadRowInt64(*row, fields.from_edge_id).value_or(kNoId);
    turn.to_edge_id = ReadRowInt64(*row, fields.to_edge_id).value_or(kNoId);
    // Turns with the same from-edge are all kept, in the order in which they were read.
    turns.emplace(turn.from_edge_id, turn);
  }
  return turns;
}

int32_t RouteElementBuilder::NetworkSourceId(int32_t traversal_source_id) const {
  const auto found = result_.network_sources.find(traversal_source_id);
  return found == result_.network_sources.end() ? kNoId : found->second;
}

}  // namespace kovu::DirectionsX
