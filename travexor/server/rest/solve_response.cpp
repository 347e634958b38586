/*
 * Turns the results of a finished solve into the JSON answer of a REST request. RestSolveResponse
 * asks the results object which solver kind's interface it answers and hands it to that kind's
 * function. That function fetches the tables and adds those that the flags in the request's answer
 * settings want. Routes and closest facilities add directions and traversed elements after their
 * record sets, and only if the solve did not fail. The performance metrics are closed and written
 * before the messages are converted, so that order must stay.
 */
#include "travexor/server/rest/solve_response.h"

#include "platform/com/error.h"
#include "platform/framework/arrays.h"
#include "platform/framework/gp_messages.h"
#include "platform/store/table.h"
#include "travexor/interfaces/server_results.h"
#include "travexor/server/performance_metrics.h"
#include "travexor/server/rest/directions_json.h"
#include "travexor/server/rest/record_set_json.h"
#include "travexor/server/rest/solve_request.h"

namespace kovu {
namespace {

/// A record set the answer asks for; one that the results lack fails the answer rather than vanish from it.
void PutRecordSet(Json& answer, const RestSolveRequest& request, std::wstring_view member, bool wanted,
                  const Ref<Table>& table) {
  // The flag comes before the null test, so results may lack a table that the request does not
  // want.
  if (!wanted) return;
  if (!table) throw HrException(E_POINTER, Format(L"The solve result has no \"{}\".", member));
  answer.Set(member, RestRecordSet(*table, {.return_z = request.return_z, .precision = request.precision}));
}

// Callers evaluate this before PutRecordSet looks at its flag, so a failing getter reaches Check
// even for an unwanted member. A null table from a succeeding getter is passed on as null. Results
// is deduced from both arguments, so the getter must be declared in the interface itself; one
// inherited from a base interface would not compile.
template <class Results>
Ref<Table> Get(Results& results, HRESULT (Results::*getter)(Ref<Table>*)) {
  Ref<Table> table;
  Check((results.*getter)(&table));
  return table;
}

// Only a negative code counts as failure, as with an HRESULT: E_FAIL is negative as an int32_t,
// while S_OK (0) and S_FALSE (1) are not. Results that lack the interface, or whose code cannot be
// read, count as not failed.
bool SolveFailed(IUnknown& results) {
  const auto common = As<IRZServerSolverResults>(&results);
  int32_t code = 0;
  return common && Succeeded(common->get_SolveErrorCode(&code)) && code < 0;
}

// The bytes hold UTF-8 JSON text, which is parsed so that the answer nests it as a value and not
// as a quoted string. The length is passed along, so the bytes need no terminator. A variant
// without bytes leaves the member out.
void PutDirectionBytes(Json& answer, std::wstring_view member, const Variant& bytes) {
  const Bytes* data = bytes.GetBytes();
  if (!data) return;
  answer.Set(member, Json::ParseUtf8(std::string_view(reinterpret_cast<const char*>(data->data()), data->size())));
}

/// The barriers of each kind, as the request asks for them.
template <class Results>
void PutBarrierRecordSets(Json& answer, const RestSolveRequest& request, Results& results) {
  const AnswerMembers& wanted = request.answer;
  PutRecordSet(answer, request, L"barriers", wanted.barriers, Get(results, &Results::get_Barriers));
  PutRecordSet(answer, request, L"polygonBarriers", wanted.polygon_barriers,
               Get(results, &Results::get_PolygonBarriers));
  PutRecordSet(answer, request, L"polylineBarriers", wanted.polyline_barriers,
               Get(results, &Results::get_PolylineBarriers));
}

/// Directions, then the traversed elements, for an answer of routes or closest facilities.
template <class Results>
void PutDirectionsAndTraversal(Json& answer, const RestSolveRequest& request, Results& results) {
  const AnswerMembers& wanted = request.answer;
  // Feature sets win over compact directions. The directions flag is true by default, so a request
  // that only turns feature sets on has both flags set and gets "directionPoints" and
  // "directionLines" but no "directions".
  if (wanted.direction_feature_sets) {
    const auto impl = Require<IRZServerSolverResultsImpl>(&results);
    Variant points;
    Variant lines;
    // A failing getter just leaves its member out here, unlike a wanted record set, whose absence
    // fails the whole answer.
    if (Succeeded(impl->get_DirectionPoints(&points))) PutDirectionBytes(answer, L"directionPoints", points);
    if (Succeeded(impl->get_DirectionLines(&lines))) PutDirectionBytes(answer, L"directionLines", lines);
  } else if (wanted.directions) {
    Ref<IRZCompactStreetDirectionsArray> directions;
    Check(results.get_CompactDirections(&directions));
    // Null compact directions are no error; the answer then has no "directions".
    if (directions) {
      answer.Set(L"directions", RestDirections(*directions, request.directions.output_type, request.return_z));
    }
  }
  PutRecordSet(answer, request, L"traversedEdges", wanted.traversed_edges, Get(results, &Results::get_TraversedEdges));
  PutRecordSet(answer, request, L"traversedJunctions", wanted.traversed_junctions,
               Get(results, &Results::get_TraversedJunctions));
  PutRecordSet(answer, request, L"traversedTurns", wanted.traversed_turns, Get(results, &Results::get_TraversedTurns));
}

void PutRouteMembers(Json& answer, const RestSolveRequest& request, IRZServerRouteResults& results) {
  using Results = IRZServerRouteResults;
  const AnswerMembers& wanted = request.answer;
  PutRecordSet(answer, request, L"routes", wanted.routes, Get(results, &Results::get_Routes));
  PutRecordSet(answer, request, L"stops", wanted.stops, Get(results, &Results::get_Stops));
  PutBarrierRecordSets(answer, request, results);
  // The record sets above are answered even for a failed solve. Going on would ask for traversal
  // tables too, and a wanted one that is null would make PutRecordSet throw and lose the whole
  // answer, messages included.
  if (SolveFailed(results)) return;
  PutDirectionsAndTraversal(answer, request, results);
}

void PutClosestFacilityMembers(Json& answer, const RestSolveRequest& request,
                               IRZServerClosestFacilityResults& results) {
  using Results = IRZServerClosestFacilityResults;
  const AnswerMembers& wanted = request.answer;
  // The table comes from a getter of another name than in a route solve, but clients find it under
  // the same "routes" member.
  PutRecordSet(answer, request, L"routes", wanted.routes, Get(results, &Results::get_CFRoutes));
  PutRecordSet(answer, request, L"facilities", wanted.facilities, Get(results, &Results::get_Facilities));
  PutRecordSet(answer, request, L"incidents", wanted.incidents, Get(results, &Results::get_Incidents));
  PutBarrierRecordSets(answer, request, results);
  if (SolveFailed(results)) return;
  PutDirectionsAndTraversal(answer, request, results);
}

// Nothing here depends on SolveFailed, because this kind adds no directions or traversal.
void PutServiceAreaMembers(Json& answer, const RestSolveRequest& request, IRZServerServiceAreaResults& results) {
  using Results = IRZServerServiceAreaResults;
  const AnswerMembers& wanted = request.answer;
  PutRecordSet(answer, request, L"saPolygons", wanted.sa_polygons, Get(results, &Results::get_SAPolygons));
  PutRecordSet(answer, request, L"saPolylines", wanted.sa_lines, Get(results, &Results::get_SALines));
  PutRecordSet(answer, request, L"facilities", wanted.facilities, Get(results, &Results::get_Facilities));
  PutBarrierRecordSets(answer, request, results);
}

/// {"costAttributeNames": [...], "<origin ID>": {"<destination ID>": [costs]}}; a destination that no cost reaches
/// is left out of its origin.
Json MatrixJson(IRZServerODCostMatrixResults& results) {
  std::optional<ODMatrix> matrix;
  Ref<LongArray> origin_ids;
  Ref<LongArray> destination_ids;
  Ref<StringArray> names;
  Check(results.get_ODMatrix(&matrix));
  Check(results.get_OriginOIDIndex(&origin_ids));
  Check(results.get_DestinationOIDIndex(&destination_ids));
  Check(results.get_CostAttributeNameIndex(&names));
  // All four parts are needed before any JSON is built: the matrix is addressed by position, and
  // the two ID arrays and the names give those positions their meaning.
  if (!matrix || !origin_ids || !destination_ids || !names) throw HrException(E_UNEXPECTED);
  Json json = Json::Object();
  json.Set(L"costAttributeNames", Json(std::vector<std::wstring>(names->begin(), names->end())));
  for (uint32_t origin = 0; origin < matrix->origins; ++origin) {
    Json row = Json::Object();
    for (uint32_t destination = 0; destination < matrix->destinations; ++destination) {
      std::vector<double> costs;
      bool reached = false;
      for (uint32_t attribute = 0; attribute < matrix->attributes; ++attribute) {
        costs.push_back(matrix->At(origin, destination, attribute));
        // One cost of zero or more is enough to count the destination as reached. With two
        // attributes, costs of 12.5 and -1 are both written, the -1 included, while -1 and -1 drop
        // the destination.
        reached = reached || costs.back() >= 0;
      }
      if (reached) row.Set(std::to_wstring((*destination_ids)[destination]), Json(costs));
    }
    // The origin is written even if its row is empty, so an origin that reaches nothing shows up
    // as {}.
    json.Set(std::to_wstring((*origin_ids)[origin]), std::move(row));
  }
  return json;
}

void PutODCostMatrixMembers(Json& answer, const RestSolveRequest& request, IRZServerODCostMatrixResults& results) {
  using Results = IRZServerODCostMatrixResults;
  const AnswerMembers& wanted = request.answer;
  PutRecordSet(answer, request, L"odLines", wanted.od_lines, Get(results, &Results::get_ODLines));
  // The matrix is built only when wanted, whereas the tables around it are fetched either way.
  if (wanted.od_matrix) answer.Set(L"odCostMatrix", MatrixJson(results));
  PutRecordSet(answer, request, L"origins", wanted.origins, Get(results, &Results::get_Origins));
  PutRecordSet(answer, request, L"destinations", wanted.destinations, Get(results, &Results::get_Destinations));
  PutBarrierRecordSets(answer, request, results);
}

}  // namespace

// Null messages give an empty array, so "messages" can be set without a test.
Json RestMessages(const Messages* messages) {
  Json array = Json::Array();
  if (!messages) return array;
  for (const GPMessage& message : messages->All()) {
    // The reference points into the array and is filled in place; it is not used again once the
    // next item is added.
    Json& item = array.Add(Json::Object());
    item.Set(L"type", static_cast<int32_t>(message.severity)).Set(L"description", message.text);
    item.Set(L"code", message.code);
  }
  return array;
}

Json RestSolveResponse(const RestSolveRequest& request, IRZServerSolverResults& results,
                       const RequestEnvironment& environment, IRZServerHost* log) {
  PerformanceMetrics& metrics = GetPerformanceMetrics();
  metrics.Start(RequestStage::kJsonSerialization);
  Json answer = Json::Object();
  // Checksum and layer token are optional: a failing getter or an empty string leaves the member
  // out and does not stop the answer.
  if (const auto impl = As<IRZServerSolverResultsImpl>(&results)) {
    std::wstring checksum;
    if (Succeeded(impl->get_Checksum(&checksum)) && !checksum.empty()) answer.Set(L"checksum", checksum);
  }
  std::wstring token;
  if (Succeeded(results.get_LayerToken(&token)) && !token.empty()) answer.Set(L"layerPackage", token);
  if (!environment.request_id.empty()) answer.Set(L"requestID", environment.request_id);
  // The first interface that the results answer decides the kind. Results that answer none of the
  // four still get the common members and the messages.
  if (const auto route = As<IRZServerRouteResults>(&results)) {
    PutRouteMembers(answer, request, *route);
  } else if (const auto area = As<IRZServerServiceAreaResults>(&results)) {
    PutServiceAreaMembers(answer, request, *area);
  } else if (const auto facility = As<IRZServerClosestFacilityResults>(&results)) {
    PutClosestFacilityMembers(answer, request, *facility);
  } else if (const auto matrix = As<IRZServerODCostMatrixResults>(&results)) {
    PutODCostMatrixMembers(answer, request, *matrix);
  }
  // The serialization stage lies within the request stage, so it ends first. Both must end before
  // Write, which reports them.
  metrics.End(RequestStage::kJsonSerialization);
  metrics.End(RequestStage::kRequest);
  Ref<Messages> messages;
  // The HRESULT is not looked at; if no messages come back, the pointer stays null and the answer
  // gets an empty array.
  results.get_SolveMessages(&messages);
  metrics.Write(messages.get(), log);
  // Converted only after Write, which can add the metrics to these same messages; converted
  // earlier, they would be missing from the answer.
  answer.Set(L"messages", RestMessages(messages.get()));
  return answer;
}

}  // namespace kovu
