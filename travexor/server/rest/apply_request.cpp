#include "travexor/server/rest/apply_request.h"

#include "platform/com/error.h"
#include "platform/framework/arrays.h"
#include "platform/geometry/geometry.h"
#include "platform/store/query_filter.h"
#include "travexor/interfaces/server_parameters.h"
#include "travexor/server/input_locations.h"
#include "travexor/server/rest/rows_record_set.h"
#include "travexor/server/rest/solve_request.h"

namespace kovu {
namespace {

Ref<IRZServerLocations> LocationValue(const std::optional<RestLocations>& locations) {
  if (!locations) return nullptr;
  Ref<IRZServerLocations> value;
  switch (locations->form) {
    case RestLocations::Form::kRows: {
      // Rows of coordinates or features travel as the record set of their own fields that they make up.
      const auto records = Make<RZServerRecordSet>();
      Check(records->putref_RecordSet(RowsAsRecordSet(locations->rows)));
      value = records;
      break;
    }
    case RestLocations::Form::kRecordSet: {
      const auto records = Make<RZServerRecordSet>();
      Check(records->putref_RecordSet(locations->record_set));
      value = records;
      break;
    }
    case RestLocations::Form::kDataLayer: {
      const auto layer = Make<RZServerDataLayer>();
      Check(layer->put_DataLayerName(locations->layer_name));
      QueryFilter filter;
      filter.where = locations->where_clause;
      filter.shape = locations->filter_shape;
      Check(layer->put_QueryFilter(filter));
      value = layer;
      break;
    }
  }
  Check(value->put_DoNotLocateOnRestrictedElements(locations->do_not_locate_on_restricted_elements));
  return value;
}

const std::optional<RestLocations>* InputOf(const RestSolveRequest& request, std::wstring_view class_name) {
  for (const auto& [name, locations] : request.inputs) {
    if (name == class_name) return &locations;
  }
  return nullptr;
}

void ApplyRouteMembers(const RestSolveRequest& request, IRZServerRouteParams& route) {
  using Setter = HRESULT (IRZServerRouteParams::*)(IRZServerLocations*);
  const std::pair<std::wstring_view, Setter> inputs[] = {
      {L"Stops", &IRZServerRouteParams::putref_Stops},
      {L"Barriers", &IRZServerRouteParams::putref_Barriers},
      {L"PolylineBarriers", &IRZServerRouteParams::putref_PolylineBarriers},
      {L"PolygonBarriers", &IRZServerRouteParams::putref_PolygonBarriers},
  };
  for (const auto& [class_name, set] : inputs) {
    if (const std::optional<RestLocations>* locations = InputOf(request, class_name)) {
      Check((route.*set)(LocationValue(*locations)));
    }
  }
  const AnswerMembers& answer = request.answer;
  Check(route.put_ReturnRoutes(answer.routes));
  Check(route.put_ReturnRouteGeometries(false));
  Check(route.put_ReturnStops(answer.stops));
  Check(route.put_ReturnBarriers(answer.barriers));
  Check(route.put_ReturnPolylineBarriers(answer.polyline_barriers));
  Check(route.put_ReturnPolygonBarriers(answer.polygon_barriers));
  Check(route.put_ReturnTraversedEdges(answer.traversed_edges));
  Check(route.put_ReturnTraversedJunctions(answer.traversed_junctions));
  Check(route.put_ReturnTraversedTurns(answer.traversed_turns));
  Check(route.put_ReturnCompactDirections(answer.directions && !answer.direction_feature_sets));
  const DirectionsRequest& directions = request.directions;
  if (!directions.language.empty()) Check(route.put_DirectionsLanguage(directions.language));
  if (!directions.style_name.empty()) Check(route.put_DirectionsStyleName(directions.style_name));
  if (!directions.time_attribute.empty()) Check(route.put_DirectionsTimeAttributeName(directions.time_attribute));
  if (directions.length_units >= 0) Check(route.put_DirectionsLengthUnits(directions.length_units));
  if (!answer.direction_feature_sets) Check(route.put_DirectionsOutputType(directions.output_type));
}

}  // namespace

void TakeLayerAnswerMembers(RestSolveRequest& request) {
  const auto route = As<IRZServerRouteParams>(request.parameters);
  if (!route) return;
  AnswerMembers& answer = request.answer;
  answer.routes = true;
  Check(route->get_ReturnStops(&answer.stops));
  Check(route->get_ReturnBarriers(&answer.barriers));
  Check(route->get_ReturnPolylineBarriers(&answer.polyline_barriers));
  Check(route->get_ReturnPolygonBarriers(&answer.polygon_barriers));
  Check(route->get_DirectionsEnabled(&answer.directions));
  int32_t output_type = 0;
  Check(route->get_DirectionsOutputType(&output_type));
  request.directions.output_type = output_type;
}

void ApplyRestSolveRequest(const RestSolveRequest& request) {
  if (const auto common = As<IRZServerSolverParams>(request.parameters)) {
    if (request.output_spatial_reference) {
      Check(common->putref_OutputSpatialReference(request.output_spatial_reference));
    }
    if (!request.travel_mode.empty()) Check(common->put_TravelMode(request.travel_mode));
  }
  if (const auto impl = As<IRZServerSolverParamsImpl>(request.parameters)) {
    Check(impl->put_Checksum(request.checksum));
    Check(impl->put_ReturnDirectionFeatureSets(request.answer.direction_feature_sets));
    Check(impl->put_PreserveObjectID(request.preserve_object_id));
    if (request.locate_settings) Check(impl->put_LocateSettings(*request.locate_settings));
    Check(impl->put_ReturnLayerPackage(request.return_layer_package));
  }
  if (const auto route = As<IRZServerRouteParams>(request.parameters)) ApplyRouteMembers(request, *route);
}

}  // namespace kovu
