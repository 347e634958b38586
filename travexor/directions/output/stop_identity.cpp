/*
 * Names the table rows behind a stop as pairs of an output field and an id. IdentifyStop tells
 * incidents, facilities and other stops apart by their class id, and for the others in a fleet run
 * RoleOf adds the order, depot visit or break. The pairs refer to the fields of the schema passed
 * in, which must outlive them.
 */
#include "travexor/directions/output/stop_identity.h"

#include "travexor/interfaces/vrp_result.h"

namespace kovu::DirectionsX {
namespace {

IdentityValue RoleOf(IRZVRPResult& fleet, const DirectionPointsSchema& fields, int64_t stop_id) {
  StopRole role{};
  int32_t role_id = kNoId;
  Check(fleet.GetStopRole(static_cast<int32_t>(stop_id), &role, &role_id));
  switch (role) {
    case StopRole::kOrder:
      return {fields.order_id, role_id};
    case StopRole::kDepotVisit:
      return {fields.depot_visit_id, role_id};
    case StopRole::kBreak:
      return {fields.break_id, role_id};
  }
  throw HrException(E_UNEXPECTED, L"A stop of the route is no order, depot visit or break.");
}

}  // namespace

std::vector<IdentityValue> IdentifyStop(const DirectionsRunOutputs& outputs, const DirectionPointsSchema& fields,
                                        const element_base& stop, bool numbered_by_stops) {
  std::vector<IdentityValue> values;
  const auto identify = [&](const DirectionsOutputField& id, const DirectionsOutputField& origin) {
    // A facility with `soid` 7 and origin 42 gives facility_id 7 and facility_oid 42. Numbered by
    // stops, it gives stop_id 7, but 42 still goes to facility_oid.
    values.push_back({numbered_by_stops ? fields.stop_id : id, stop.soid});
    if (outputs.HasSourceObjectIDs() && stop.properties.stop().origin_id)
      values.push_back({origin, *stop.properties.stop().origin_id});
  };
  const int32_t incidents = outputs.data.IncidentsClassId();
  const int32_t facilities = outputs.data.FacilitiesClassId();
  // When both class ids are equal they cannot tell the two kinds apart, so the stop is named as a
  // plain stop.
  if (incidents != facilities && stop.sid == incidents) {
    identify(fields.incident_id, fields.incident_oid);
  } else if (incidents != facilities && stop.sid == facilities) {
    identify(fields.facility_id, fields.facility_oid);
  } else {
    identify(fields.stop_id, fields.stop_oid);
    if (outputs.context.vrp_result) values.push_back(RoleOf(*outputs.context.vrp_result, fields, stop.soid));
  }
  return values;
}

}  // namespace kovu::DirectionsX
