/*
 * Fills a REST solve request's answer members from the layer's parameters, writes the request into
 * those parameters, and runs the solve. The link between the steps is request.parameters:
 * TakeLayerAnswerMembers reads it, ApplyRestSolveRequest changes it, and SolveRestRequest passes
 * it to the server object. The kind of solve is found by asking that object which parameter
 * interface it has, and the helper for that kind then hands over its inputs, barriers and answer
 * flags. The setters' results go through Check, so a refused value ends the work with the earlier
 * ones already stored.
 */
#include "travexor/server/rest/apply_request.h"

#include <initializer_list>

#include "platform/com/error.h"
#include "platform/framework/arrays.h"
#include "platform/framework/property_set.h"
#include "platform/geometry/geometry.h"
#include "platform/store/query_filter.h"
#include "travexor/interfaces/server.h"
#include "travexor/interfaces/server_parameters.h"
#include "travexor/interfaces/server_results.h"
#include "travexor/server/input_locations.h"
#include "travexor/server/rest/rows_record_set.h"
#include "travexor/server/rest/solve_request.h"

namespace kovu {
namespace {

/// `class_name` names the rows of the input in the messages about them.
Ref<IRZServerLocations> LocationValue(const std::optional<RestLocations>& locations, std::wstring_view class_name) {
  // A class that the request names without giving locations becomes a null value, which
  // ApplyInputs still passes to the setter. That differs from a class the request does not name,
  // whose setter is not called.
  if (!locations) return nullptr;
  Ref<IRZServerLocations> value;
  switch (locations->form) {
    case RestLocations::Form::kRows: {
      // Rows of coordinates or features travel as the record set of their own fields that they make up.
      const auto records = Make<RZServerRecordSet>();
      Check(records->putref_RecordSet(RowsAsRecordSet(locations->rows, class_name)));
      value = records;
      break;
    }
    case RestLocations::Form::kRecordSet: {
      const auto records = Make<RZServerRecordSet>();
      Check(records->putref_RecordSet(locations->record_set));
      value = records;
      break;
    }
    // No rows are read here: the value carries only the layer's name and a filter, which joins the
    // where clause and the shape.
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
  // The flag belongs to the locations whatever their form, so it is set once, after the switch,
  // through the interface that the three kinds of value share.
  Check(value->put_DoNotLocateOnRestrictedElements(locations->do_not_locate_on_restricted_elements));
  return value;
}

// The result has three states: a null pointer when the class is not named, a pointer to an empty
// optional when it is named without locations, and a pointer to locations otherwise. The pointer
// leads into request.inputs, so it holds only while the request lives and its inputs stay
// unchanged. If a name occurs twice, the first one counts.
const std::optional<RestLocations>* InputOf(const RestSolveRequest& request, std::wstring_view class_name) {
  for (const auto& [name, locations] : request.inputs) {
    if (name == class_name) return &locations;
  }
  return nullptr;
}

/// Hands each input class that the request names to its setter; a class the request leaves out keeps the layer's.
template <class Params>
void ApplyInputs(const RestSolveRequest& request, Params& params,
                 std::initializer_list<std::pair<std::wstring_view, HRESULT (Params::*)(IRZServerLocations*)>> inputs) {
  // The loop runs over the classes of the kind, not over those of the request. An input that the
  // kind does not list is therefore passed over without an error: "Stops" in a closest facility
  // request sets nothing.
  for (const auto& [class_name, set] : inputs) {
    if (const std::optional<RestLocations>* locations = InputOf(request, class_name)) {
      Check((params.*set)(LocationValue(*locations, class_name)));
    }
  }
}

/// The barrier classes, which every kind reads, and whether the answer returns them.
template <class Params>
void ApplyBarriers(const RestSolveRequest& request, Params& params) {
  ApplyInputs<Params>(request, params,
                      {{L"Barriers", &Params::putref_Barriers},
                       {L"PolylineBarriers", &Params::putref_PolylineBarriers},
                       {L"PolygonBarriers", &Params::putref_PolygonBarriers}});
  const AnswerMembers& answer = request.answer;
  // Unlike the inputs, these flags are written on every call, so the answer members must already
  // hold the layer's choice where the request makes none. TakeLayerAnswerMembers reads that
  // choice.
  Check(params.put_ReturnBarriers(answer.barriers));
  Check(params.put_ReturnPolylineBarriers(answer.polyline_barriers));
  Check(params.put_ReturnPolygonBarriers(answer.polygon_barriers));
}

/// Traversed elements and directions, which routes and closest facilities return.
template <class Params>
void ApplyDirectionsAndTraversal(const RestSolveRequest& request, Params& params) {
  const AnswerMembers& answer = request.answer;
  Check(params.put_ReturnTraversedEdges(answer.traversed_edges));
  Check(params.put_ReturnTraversedJunctions(answer.traversed_junctions));
  Check(params.put_ReturnTraversedTurns(answer.traversed_turns));
  // Feature sets are written beside the compact directions, which the answer then leaves out.
  Check(params.put_ReturnCompactDirections(answer.directions));
  const DirectionsRequest& directions = request.directions;
  // An empty text, or a negative number for the length units, means that the request gives no
  // value, and the parameters keep theirs. Zero is a real unit value and is passed on.
  if (!directions.language.empty()) Check(params.put_DirectionsLanguage(directions.language));
  if (!directions.style_name.empty()) Check(params.put_DirectionsStyleName(directions.style_name));
  if (!directions.time_attribute.empty()) Check(params.put_DirectionsTimeAttributeName(directions.time_attribute));
  if (directions.length_units >= 0) Check(params.put_DirectionsLengthUnits(directions.length_units));
  // The output type is passed on only when no direction feature sets are asked for; with them the
  // parameters keep the type they have.
  if (!answer.direction_feature_sets) Check(params.put_DirectionsOutputType(directions.output_type));
}

void ApplyRouteMembers(const RestSolveRequest& request, IRZServerRouteParams& route) {
  ApplyInputs<IRZServerRouteParams>(request, route, {{L"Stops", &IRZServerRouteParams::putref_Stops}});
  ApplyBarriers(request, route);
  const AnswerMembers& answer = request.answer;
  Check(route.put_ReturnRoutes(answer.routes));
  // This flag is false whatever the request asks; only the one for the routes themselves follows
  // the answer members. The closest facility and service area helpers treat their own geometry
  // flags the same way.
  Check(route.put_ReturnRouteGeometries(false));
  Check(route.put_ReturnStops(answer.stops));
  ApplyDirectionsAndTraversal(request, route);
}

void ApplyClosestFacilityMembers(const RestSolveRequest& request, IRZServerClosestFacilityParams& facility) {
  using Params = IRZServerClosestFacilityParams;
  ApplyInputs<Params>(request, facility,
                      {{L"Facilities", &Params::putref_Facilities}, {L"Incidents", &Params::putref_Incidents}});
  ApplyBarriers(request, facility);
  const AnswerMembers& answer = request.answer;
  // The same answer member, routes, serves here and for route layers, though each interface has
  // its own setter for it.
  Check(facility.put_ReturnCFRoutes(answer.routes));
  Check(facility.put_ReturnCFRouteGeometries(false));
  Check(facility.put_ReturnFacilities(answer.facilities));
  Check(facility.put_ReturnIncidents(answer.incidents));
  ApplyDirectionsAndTraversal(request, facility);
}

// Directions and traversed elements are not passed on for this kind, so such members of the
// request have no effect here. Polygons and lines are switched separately, and either can be
// returned without the other.
void ApplyServiceAreaMembers(const RestSolveRequest& request, IRZServerServiceAreaParams& area) {
  using Params = IRZServerServiceAreaParams;
  ApplyInputs<Params>(request, area, {{L"Facilities", &Params::putref_Facilities}});
  ApplyBarriers(request, area);
  const AnswerMembers& answer = request.answer;
  Check(area.put_ReturnSAPolygons(answer.sa_polygons));
  Check(area.put_ReturnSAPolygonGeometries(false));
  Check(area.put_ReturnSALines(answer.sa_lines));
  Check(area.put_ReturnSALineGeometries(false));
  Check(area.put_ReturnFacilities(answer.facilities));
}

void ApplyODCostMatrixMembers(const RestSolveRequest& request, IRZServerODCostMatrixParams& matrix) {
  using Params = IRZServerODCostMatrixParams;
  ApplyInputs<Params>(request, matrix,
                      {{L"Origins", &Params::putref_Origins}, {L"Destinations", &Params::putref_Destinations}});
  ApplyBarriers(request, matrix);
  const AnswerMembers& answer = request.answer;
  // Lines and matrix are two separate flags, passed on as they stand; nothing here makes one
  // exclude the other.
  Check(matrix.put_ReturnODLines(answer.od_lines));
  Check(matrix.put_ReturnODMatrix(answer.od_matrix));
  Check(matrix.put_ReturnOrigins(answer.origins));
  Check(matrix.put_ReturnDestinations(answer.destinations));
}

/// Which barriers the layer returns, as a request that leaves them alone gets them.
template <class Params>
void TakeBarrierAnswers(Params& params, AnswerMembers& answer) {
  Check(params.get_ReturnBarriers(&answer.barriers));
  Check(params.get_ReturnPolylineBarriers(&answer.polyline_barriers));
  Check(params.get_ReturnPolygonBarriers(&answer.polygon_barriers));
}

template <class Params>
void TakeDirectionsAnswers(Params& params, RestSolveRequest& request) {
  // The layer's switch for directions becomes the answer's wish for them, and
  // ApplyDirectionsAndTraversal later writes it as ReturnCompactDirections.
  Check(params.get_DirectionsEnabled(&request.answer.directions));
  // The number is read into a local first, so a failing call throws before the request's own
  // output type is touched.
  int32_t output_type = 0;
  Check(params.get_DirectionsOutputType(&output_type));
  request.directions.output_type = output_type;
}

}  // namespace

// The values are written over whatever the request holds, so this has to run before the request's
// own answer members are read into it; run later, it would undo them. Parameters of none of the
// four kinds leave the request as it was.
void TakeLayerAnswerMembers(RestSolveRequest& request) {
  AnswerMembers& answer = request.answer;
  if (const auto route = As<IRZServerRouteParams>(request.parameters)) {
    // Routes are on for a route layer without asking it, while the closest facility branch takes
    // the layer's own flag.
    answer.routes = true;
    Check(route->get_ReturnStops(&answer.stops));
    TakeBarrierAnswers(*route, answer);
    TakeDirectionsAnswers(*route, request);
  } else if (const auto facility = As<IRZServerClosestFacilityParams>(request.parameters)) {
    Check(facility->get_ReturnCFRoutes(&answer.routes));
    Check(facility->get_ReturnFacilities(&answer.facilities));
    Check(facility->get_ReturnIncidents(&answer.incidents));
    TakeBarrierAnswers(*facility, answer);
    TakeDirectionsAnswers(*facility, request);
  } else if (const auto area = As<IRZServerServiceAreaParams>(request.parameters)) {
    // Only the facilities and barriers come from the layer here. The polygon and line members keep
    // the values they had before the call.
    Check(area->get_ReturnFacilities(&answer.facilities));
    TakeBarrierAnswers(*area, answer);
  } else if (const auto matrix = As<IRZServerODCostMatrixParams>(request.parameters)) {
    Check(matrix->get_ReturnODLines(&answer.od_lines));
    Check(matrix->get_ReturnODMatrix(&answer.od_matrix));
    Check(matrix->get_ReturnOrigins(&answer.origins));
    Check(matrix->get_ReturnDestinations(&answer.destinations));
    TakeBarrierAnswers(*matrix, answer);
  }
}

// The request is const, but the object that its parameters member refers to is changed. An
// interface that this object lacks is skipped without an error, along with the values meant for
// it.
void ApplyRestSolveRequest(const RestSolveRequest& request) {
  if (const auto common = As<IRZServerSolverParams>(request.parameters)) {
    // A missing spatial reference or travel mode is not written, so the one already in the
    // parameters stays in force.
    if (request.output_spatial_reference) {
      Check(common->putref_OutputSpatialReference(request.output_spatial_reference));
    }
    if (!request.travel_mode.empty()) Check(common->put_TravelMode(request.travel_mode));
  }
  // These values have setters only on the implementation's interface. All are written each time
  // except the locate settings, which are optional and replace the present ones only when given.
  if (const auto impl = As<IRZServerSolverParamsImpl>(request.parameters)) {
    Check(impl->put_Checksum(request.checksum));
    Check(impl->put_ReturnDirectionFeatureSets(request.answer.direction_feature_sets));
    Check(impl->put_PreserveObjectID(request.preserve_object_id));
    if (request.locate_settings) Check(impl->put_LocateSettings(*request.locate_settings));
    Check(impl->put_ReturnLayerPackage(request.return_layer_package));
  }
  // The first interface that matches decides, and one helper at most runs. The order is the same
  // as in TakeLayerAnswerMembers, so defaults are read and values written through the same
  // interface.
  if (const auto route = As<IRZServerRouteParams>(request.parameters)) {
    ApplyRouteMembers(request, *route);
  } else if (const auto facility = As<IRZServerClosestFacilityParams>(request.parameters)) {
    ApplyClosestFacilityMembers(request, *facility);
  } else if (const auto area = As<IRZServerServiceAreaParams>(request.parameters)) {
    ApplyServiceAreaMembers(request, *area);
  } else if (const auto matrix = As<IRZServerODCostMatrixParams>(request.parameters)) {
    ApplyODCostMatrixMembers(request, *matrix);
  }
}

Ref<IRZServerSolverResults> SolveRestRequest(IRZServerImpl& server, const RestSolveRequest& request) {
  Ref<PropertySet> options;
  Check(server.get_RestOutputOptions(&options));
  // A server without output options still solves, but then the request's Z choice and its decimals
  // are not passed on by this function.
  if (options) {
    // Every request writes all of them, so that none is left from an earlier one. The flags are 16-bit integers.
    options->SetProperty(L"writeCurves", Variant(VARIANT_TRUE));
    options->SetProperty(L"returnGeometryZ", Variant(request.return_z ? VARIANT_TRUE : VARIANT_FALSE));
    options->SetProperty(L"geometryPrecision", Variant(request.precision.xy));
    options->SetProperty(L"geometryPrecisionZ", Variant(request.precision.z));
    options->SetProperty(L"geometryPrecisionM", Variant(request.precision.m));
  }
  // Nothing may throw while the flag is set: left set, it would keep the server's later solves from timing
  // themselves and hand them this request's options.
  const Ref<IRZServerSolverParams> parameters = Require<IRZServerSolverParams>(request.parameters);
  // From here until the flag is cleared, results are kept rather than checked. The options and the
  // flag belong to the server object and not to the request, so solves on one object must not
  // overlap.
  Check(server.put_RestCallerTimesSolve(true));
  Ref<IRZServerSolverResults> results;
  const HRESULT solved = server.Solve(parameters.get(), false, &results);
  // The result of clearing the flag is ignored, so that a failed solve reports its own error.
  // Check(solved) may throw only after this line.
  server.put_RestCallerTimesSolve(false);
  Check(solved);
  return results;
}

}  // namespace kovu
