/*
 * Connects the tables of a solved analysis to the field descriptors that directions read them
 * through. The descriptors are first given names built from the context's attributes, and then
 * each table is bound to its part of the schema. The start and end of the routes are worked out
 * once and shared by the class bindings and the source lookup. The traversal classes and source
 * IDs follow only when the result is valid, so a caller may get back the input and route tables
 * alone.
 */
#include "travexor/directions/data/solve_result.h"

#include "platform/com/calls.h"
#include "travexor/directions/data/field_binding.h"
#include "travexor/schema/class_names.h"
#include "travexor/schema/field_names.h"
#include "travexor/schema/traversal_names.h"

namespace kovu::DirectionsX {
namespace {

/// One end of the routes.
struct RouteEnd {
  // Null when the analysis has no such class; binding and source lookup then skip this end.
  Ref<Table> table;
  std::wstring_view class_name;
  std::wstring_view origin_field;  ///< In the class.
  std::wstring_view route_field;   ///< In the route class.
};

// Gives the start of the routes and then their end. Unless the analysis is a closest facility one,
// both are the stops class and differ only in the route field that points to them.
std::pair<RouteEnd, RouteEnd> RouteEnds(const DirectionsRouteContext& context) {
  if (!context.IsClosestFacility()) {
    return {{context.stops_class, kStopsClass, L"StopOID", L"FirstStopID"},
            {context.stops_class, kStopsClass, L"StopOID", L"LastStopID"}};
  }
  const RouteEnd facility{context.facilities_class, kFacilitiesClass, L"FacilityOID", L"FacilityID"};
  const RouteEnd incident{context.incidents_class, kIncidentsClass, L"IncidentOID", L"IncidentID"};
  // Going from the facilities, "FacilityID" of a route names its first stop and "IncidentID" its
  // last; in the other direction the two change places.
  if (context.travel_direction == TravelDirection::kFromFacility) return {facility, incident};
  return {incident, facility};
}

// Only sets the texts. The descriptor is matched to a table afterwards, so naming has to come
// before binding.
void Name(field& descriptor, std::wstring_view name, std::wstring_view alias = {}) {
  descriptor.name = name;
  descriptor.alias = alias;
}

template <class Schema>
void NameCumulativeFields(const DirectionsRouteContext& context, Schema& schema) {
  Name(schema.cumulative_time, std::wstring(kCumulPrefix) + context.time_attribute);
  Name(schema.cumulative_length, std::wstring(kCumulPrefix) + context.length_attribute);
  Name(schema.cumulative_impedance, std::wstring(kCumulPrefix) + context.impedance_attribute);
  Name(schema.source_id, kSourceIDField);
  Name(schema.source_oid, kSourceOIDField);
}

// Called once for each end, so for ordinary routes the same stops table is bound to both the
// origins and the destinations. Without a table the schema is left as it came.
void BindStopsClass(const DirectionsRouteContext& context, const RouteEnd& end, location_class_schema& schema) {
  if (!end.table) return;
  Name(schema.origin_id, end.origin_field);
  Name(schema.name, kNameField);
  Name(schema.location_type, L"LocationType");
  Name(schema.time_window_start, L"TimeWindowStart");
  Name(schema.time_window_end, L"TimeWindowEnd");
  Name(schema.depart_time, L"DepartTimeUTC", L"DepartTime");
  Name(schema.arrive_time, L"ArriveTimeUTC", L"ArriveTime");
  Name(schema.wait, L"Wait_" + context.time_attribute, L"Wait_" + context.length_attribute);
  Name(schema.violation, L"Violation_" + context.time_attribute, L"Violation_" + context.length_attribute);
  Name(schema.arrive_curb_approach, L"ArriveCurbApproach");
  NameCumulativeFields(context, schema);
  BindTable(*end.table, schema);
  // The ID is that of the class among the sources of the traversal result.
  schema.id = kNoId;
}

// Takes the names of the two stop ID fields from the route ends, which must be the pair that
// RouteEnds gave, in the same order.
void BindRoutesClass(const DirectionsRouteContext& context, const RouteEnd& first, const RouteEnd& last,
                     route_class_schema& schema) {
  if (!context.routes_class) return;
  Name(schema.name, kNameField);
  Name(schema.first_stop_id, first.route_field);
  Name(schema.last_stop_id, last.route_field);
  Name(schema.start_time, L"StartTimeUTC", L"StartTime");
  Name(schema.end_time, L"EndTimeUTC", L"EndTime");
  Name(schema.total_time, L"Total_" + context.time_attribute);
  Name(schema.total_length, L"Total_" + context.length_attribute);
  BindTable(*context.routes_class, schema);
}

// Returns null, with the schema untouched, when the result has no class for this element type.
template <class Schema>
Ref<Table> BindTraversalClass(const DirectionsRouteContext& context, IRZTraversalResultQuery& query, ElementType type,
                              Schema& schema) {
  const Ref<Table> table = Get(query, &IRZTraversalResultQuery::get_ElementClass, type);
  if (!table) return nullptr;
  Name(schema.route_id, kRouteIDField);
  Name(schema.eid, kEIDField);
  NameCumulativeFields(context, schema);
  BindTable(*table, schema);
  // Adds one descriptor for each soft restriction in the order of the context's list, so its index
  // also fits soft_restriction_usages. They are appended, so the schema should come in with none.
  for (const std::wstring& name : context.soft_restriction_names) {
    LookupFieldDescriptor(*table->GetFields(),
                          schema.soft_restrictions.emplace_back(field_type::integer, std::wstring(kAttrPrefix) + name));
  }
  return table;
}

/// kNoId when the traversal result has no such source.
int32_t TraversalSourceId(IRZTraversalResult& result, std::wstring_view name) {
  const auto source = Get(result, &IRZTraversalResult::get_SourceByName, name);
  return source ? Get(source, &IRZTraversalResultSource::get_SourceID) : kNoId;
}

// Looks for the standard class name first and falls back on the table's own name, for a result
// that lists its source under that.
int32_t TraversalSourceId(IRZTraversalResult& result, const RouteEnd& end) {
  if (!end.table) return kNoId;
  const int32_t id = TraversalSourceId(result, end.class_name);
  return id != kNoId ? id : TraversalSourceId(result, end.table->Name());
}

// True only when the property is there and is false or cannot be read as a Boolean. Without
// properties, or without this one, the edges count as being in forward order.
bool IsInReverseOrder(IRZResult& result) {
  const Ref<PropertySet> properties = Get(result, &IRZResult::get_Properties);
  const Variant* forward = properties ? properties->Find(kForwardOrderProperty) : nullptr;
  return forward && !forward->TryBool().value_or(false);
}

}  // namespace

// Expects a context from ReadRouteContext when there is a valid result, since the source lookup
// uses its network, which the schema reading does not fill.
SolveResult BindSolveResult(const DirectionsRouteContext& context, DirectionsSchema& schema) {
  if (!context.class_context) return {};
  const auto [first, last] = RouteEnds(context);
  SolveResult bound{.origins = first.table, .destinations = last.table, .routes = context.routes_class};
  BindStopsClass(context, first, schema.origins);
  BindStopsClass(context, last, schema.destinations);
  BindRoutesClass(context, first, last, schema.routes);

  const Ref<IRZResult> result = Get(context.class_context, &IRZContext::get_Result);
  const auto query = As<IRZTraversalResultQuery>(result);
  // The input and route classes are bound by now and are returned even without a traversal to go
  // with them.
  if (!query || !Get(result, &IRZResult::get_HasValidResult)) return bound;
  bound.edges = BindTraversalClass(context, *query, ElementType::kEdge, schema.traversal_edges);
  bound.junctions = BindTraversalClass(context, *query, ElementType::kJunction, schema.traversal_junctions);
  bound.turns = BindTraversalClass(context, *query, ElementType::kTurn, schema.traversal_turns);
  bound.edges_in_reverse_order = IsInReverseOrder(*result);

  const auto sources = Require<IRZTraversalResult>(result);
  // Must come after BindStopsClass, which resets both IDs to kNoId. An end that is not among the
  // traversal sources keeps that value.
  schema.origins.id = TraversalSourceId(*sources, first);
  schema.destinations.id = TraversalSourceId(*sources, last);
  // Maps source IDs of the traversal result to those of the network, pairing them by prefixed name
  // because the two number their sources separately. A network source that the result does not
  // list gets no entry.
  for (const NetworkSource& source : context.network->schema().sources) {
    const int32_t id = TraversalSourceId(*sources, std::wstring(kNetworkSourcePrefix) + source.name);
    if (id != kNoId) bound.network_sources.emplace(id, source.id);
  }
  return bound;
}

}  // namespace kovu::DirectionsX
