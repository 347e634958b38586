#include "travexor/directions/data/data_access.h"

#include <cmath>

#include "platform/com/ole_date.h"
#include "travexor/directions/core/access/street_names.h"
#include "travexor/directions/data/field_binding.h"
#include "travexor/directions/data/readers/attribute_setup.h"
#include "travexor/directions/data/readers/element_attributes.h"
#include "travexor/directions/data/readers/feature_reader.h"
#include "travexor/directions/data/readers/guidance_tables.h"
#include "travexor/directions/data/readers/name_details.h"
#include "travexor/directions/data/readers/route_element_builder.h"

namespace kovu::DirectionsX {
namespace {

/// Runs a read of the platform for the core. The user's cancel passes as it is.
template <class Read>
decltype(auto) ForCore(Read&& read) {
  try {
    return read();
  } catch (const HrException& error) {
    if (error.Code() == E_ABORT) throw;
    SetErrorInfo(ErrorInfo{.code = error.Code(), .description = error.GetErrorDescription()});
    ThrowDirectionsError(error_code::unknown);
  }
}

const std::wstring& MappedFieldName(const DirectionsFieldMapping& mapping, position element) {
  if (element.is_junction()) return mapping.field;
  const std::wstring& directed = IsForwardTraversal(element.edge()) ? mapping.from_field : mapping.to_field;
  return directed.empty() ? mapping.field : directed;
}

}  // namespace

struct DataAccess::Readers {
  Readers(const DirectionsRouteContext& context, DirectionsSchema& schema, const DirectionsAttributeSettings& settings)
      : attributes(*context.network, settings),
        features(context, schema.sources),
        guidance(*context.network, schema),
        name_details(*context.network, schema.name_details) {}

  ElementAttributeReader attributes;
  FeatureReader features;
  GuidanceTables guidance;
  NameDetailsReader name_details;
  std::optional<RouteElementBuilder> elements;  ///< From the first route on.
};

DataAccess::DataAccess(const DirectionsRouteContext& context) : context_(context) {
  configuration = ReadNetworkAttributeMappings(network().schema());
  readers_ = std::make_unique<Readers>(context, schema, configuration);
  result_ = BindSolveResult(context, schema);
}

DataAccess::~DataAccess() = default;

void DataAccess::ApplyDirectionsAttributes(directions_messages& issues) {
  ResolveDirectionsAttributes(context_, configuration, issues);
  readers_->attributes.SetRestrictions(HardRestrictionIds(context_));
}

void DataAccess::SetRouteRow(Row* row) {
  route_row_ = row;
  active_route_ = nullptr;
}

int32_t DataAccess::FacilitiesClassId() const {
  if (!context_.IsClosestFacility()) return kNoId;
  return context_.travel_direction == TravelDirection::kFromFacility ? schema.origins.id : schema.destinations.id;
}

int32_t DataAccess::IncidentsClassId() const {
  if (!context_.IsClosestFacility()) return kNoId;
  return FacilitiesClassId() == schema.origins.id ? schema.destinations.id : schema.origins.id;
}

std::optional<Variant> DataAccess::GetElementFieldValue(position element, std::wstring_view key) const {
  const NetworkSource& source = network().schema().Source(element.element().sid);
  std::optional<Variant> value;
  if (!source.directions) return value;
  for (const DirectionsFieldMapping& mapping : source.directions->field_mappings) {
    if (mapping.key != key) continue;
    value = network().SourceTable(source.id)->GetRow(element.element().soid)->Value(MappedFieldName(mapping, element));
  }
  return value;
}

directions_route& DataAccess::ActiveRoute() const {
  if (!active_route_) ThrowDirectionsError(error_code::unexpected);
  return *active_route_;
}

void DataAccess::begin_route(directions_route& route) {
  if (!route_row_ || !result_.edges || !result_.junctions || !result_.turns) ThrowDirectionsError(error_code::unknown);
  route.units = configuration.units;
  route.restriction_names = context_.soft_restriction_names;
  route.restriction_usages = context_.soft_restriction_usages;
  ForCore([&] {
    if (!readers_->elements) readers_->elements.emplace(result_, schema);
    readers_->elements->BuildRouteElements(*route_row_, route, context_.cancel);
    check_cancel();
    readers_->attributes.ApplyAttributeMappingToRoute(route);
    SetSingleJunctionTimeZone(route);
    readers_->features.ReadRouteFeatures(route);
    check_cancel();
    readers_->guidance.ReadRouteSignposts(context_.settings.name_language, route);
  });
  check_cancel();
  active_route_ = &route;
  PrepareRouteNames(route);
}

/// A route that never leaves its first stop has no edge to tell the time zone; the place of the stop does.
void DataAccess::SetSingleJunctionTimeZone(directions_route& route) const {
  const position first = route.first_element();
  if (route.first_edge() || !first.is_stop() || !IsValidFieldIndex(configuration.time)) return;
  const Ref<Row> stop = result_.origins->FindRow(first.element().soid);
  if (!stop) return;
  const int32_t source_id = ReadRowInt32(*stop, schema.origins.source_id).value_or(kNoId);
  const int64_t object_id = ReadRowInt64(*stop, schema.origins.source_oid).value_or(kNoId);
  int32_t zone = 0;
  if (const std::vector<Edge> edges = network().EdgesOfFeature(source_id, object_id); !edges.empty()) {
    zone = network().values().TimeZoneOf(edges.front());
  } else if (const Junction junction = network().JunctionOfFeature(source_id, object_id)) {
    zone = network().values().TimeZoneOf(junction);
  }
  if (zone == 0) return;
  for (position at : route.junctions()) at.junction().properties.timezone_id = zone;
}

void DataAccess::load_adjacency_names(directions_route& route, adjacency& edge) {
  if (edge.names.empty()) ForCore([&] { readers_->features.LoadAdjacentEdgeNames(route, edge); });
}

void DataAccess::compute_adjacency_azimuth(adjacency& edge) {
  if (edge.azimuth.state == azimuth_state::from_geometry) return;
  ForCore([&] {
    readers_->attributes.LoadAdjacentEdgeLength(edge);
    readers_->features.LoadEdgeBearingsFromShape(configuration.units, edge);
  });
}

void DataAccess::load_adjacency_azimuth(adjacency& edge) {
  if (!edge.azimuth.valid()) ForCore([&] { readers_->attributes.LoadAdjacentEdgeBearings(edge); });
}

void DataAccess::load_adjacency_length(adjacency& edge) {
  if (edge.length == 0) ForCore([&] { readers_->attributes.LoadAdjacentEdgeLength(edge); });
}

void DataAccess::complete_adjacency(adjacency& edge) {
  if (edge.type == element_type::edge) ForCore([&] { readers_->attributes.LoadAdjacentEdgeClass(edge); });
}

signpost_record DataAccess::read_signpost(int64_t signpost_id) {
  return ForCore([&] { return readers_->guidance.LoadSignpost(signpost_id, ActiveRoute()); });
}

void DataAccess::load_reference_landmark(landmark_item& landmark) {
  ForCore([&] { readers_->guidance.ReadLandmarkTexts(landmark, ActiveRoute()); });
}

const AbbreviationMap& DataAccess::voice_dictionary(const VoiceDictionaryKey& key) {
  return ForCore([&]() -> const AbbreviationMap& { return readers_->name_details.GetNameDetails(key); });
}

double DataAccess::utc_offset_minutes(int32_t timezone_id, double utc_time) {
  const double local = ForCore([&] { return network().values().UtcToLocal(timezone_id, utc_time); });
  return std::floor((local - utc_time) * kMinutesPerDay + 0.5);
}

double DataAccess::local_to_utc(int32_t timezone_id, double local_time) {
  return ForCore([&] { return network().values().LocalToUtc(timezone_id, local_time); });
}

}  // namespace kovu::DirectionsX
