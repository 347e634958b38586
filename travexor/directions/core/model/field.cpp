/*
 * Decides which field descriptors take part in reading and writing, and whether a geometry column
 * suits its descriptor. The filters combine a descriptor's index, type and state;
 * ConfigureDirectionsOutputs sets that state for the identifier fields, so it has to run before a
 * filter is applied to them.
 */
#include "travexor/directions/core/model/field.h"

#include <utility>

namespace kovu::travexor::directions {

field_type ToZType(field_type type) {
  switch (type) {
    case field_type::shape:
      return field_type::shape_z;
    case field_type::point:
      return field_type::point_z;
    case field_type::polyline:
      return field_type::polyline_z;
    default:
      return type;
  }
}

// A plain point accepts point and point_z, but point_z accepts only itself, because ToZType leaves
// it unchanged. The general shape accepts every geometry, and shape_z every geometry with z
// values.
bool IsFieldTypeCompatible(const field& descriptor, field_type actual) {
  if (descriptor.type == field_type::shape) return IsShapeType(actual);
  if (descriptor.type == field_type::shape_z) return HasZValues(actual);
  return IsShapeType(descriptor.type) && (actual == descriptor.type || actual == ToZType(descriptor.type));
}

bool filter_all_enabled_fields(const field& descriptor) {
  return IsValidFieldIndex(descriptor) && descriptor.type != field_type::any &&
         descriptor.state == field_state::enabled;
}

bool filter_all_enabled_fields_without_shape(const field& descriptor) {
  return !IsShapeType(descriptor.type) && filter_all_enabled_fields(descriptor);
}

bool filter_all_type_mismatch_fields(const field& descriptor) {
  return IsValidFieldIndex(descriptor) && descriptor.state == field_state::type_mismatch;
}

void ConfigureDirectionsOutputs(std::span<field* const> point_fields, const identity_options& options) {
  // Numbering by stops overrides the closest facility option, so StopID and the facility and
  // incident identifiers are never enabled together.
  const bool by_facility = options.closest_facility && !options.numbered_by_stops;
  const std::pair<std::wstring_view, bool> switches[] = {
      {L"StopID", !by_facility},
      {L"FacilityID", by_facility},
      {L"IncidentID", by_facility},
      {L"OrderID", options.vehicle_routing},
      {L"DepotVisitID", options.vehicle_routing},
      {L"BreakID", options.vehicle_routing},
      {L"StopOID", !by_facility && options.has_source_object_ids},
      {L"FacilityOID", by_facility && options.has_source_object_ids},
      {L"IncidentOID", by_facility && options.has_source_object_ids},
  };
  for (field* descriptor : point_fields) {
    for (const auto& [name, on] : switches) {
      // Fields with other names keep their state. A listed field loses whatever state it had, a
      // type mismatch included.
      if (descriptor->name == name) descriptor->state = on ? field_state::enabled : field_state::disabled;
    }
  }
}

}  // namespace kovu::travexor::directions
