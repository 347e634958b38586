#include "travexor/server/rest/locate.h"

#include "platform/com/error.h"
#include "platform/framework/gp_messages.h"
#include "platform/framework/text.h"
#include "platform/framework/track_cancel.h"
#include "platform/geometry/geometry_json.h"
#include "platform/geometry/spatial_reference.h"
#include "platform/network/network_dataset.h"
#include "platform/network/network_description.h"
#include "platform/network/travel_mode.h"
#include "platform/store/table.h"
#include "travexor/interfaces/class_ids/solvers.h"
#include "travexor/interfaces/context.h"
#include "travexor/interfaces/named_set.h"
#include "travexor/interfaces/server_parameters.h"
#include "travexor/interfaces/solver.h"
#include "travexor/server/input_locations.h"
#include "travexor/server/location_loading.h"
#include "travexor/server/performance_metrics.h"
#include "travexor/server/rest/locate_inputs.h"
#include "travexor/server/rest/published_service.h"
#include "travexor/server/rest/record_set_json.h"
#include "travexor/server/rest/solve_response.h"
#include "travexor/server/travel_mode_json.h"

namespace kovu {
namespace {

Ref<IRZContext> CreateLocateContext(NetworkDataset& network, Ref<IRZSolver>& solver) {
  solver = Create<IRZSolver>(CLSID_RZRouteSolver);
  Ref<IRZContext> context;
  if (Failed(solver->CreateContext(network.Describe(), L"locate", &context))) throw HrException(E_INVALIDARG);
  if (!context) throw HrException(E_UNEXPECTED);
  Check(Require<IRZContextEdit>(context)->Bind(&network, Make<Messages>()));
  return context;
}

/// The request's travel mode object, else the network's default travel mode, found by its exact name.
void ApplyLocateTravelMode(IRZSolver& solver, IRZContext& context, const NetworkDataset& network, const Json& request) {
  const auto definition = Require<IRZSolverTravelModeDefinition>(&solver);
  if (const Json& given = request[L"travelMode"]; given.IsObject()) {
    const auto mode = Make<TravelMode>();
    mode->DeserializeJSON(given, nullptr);
    // As in a solve of the same service, so that one mode locates the points where it routes from them.
    TakeUsageWordsAsFactors(mode->settings());
    Check(definition->ApplyTravelMode(&context, mode));
    return;
  }
  const Ref<NetworkDescription> description = network.Describe();
  if (description->default_travel_mode.empty()) return;
  for (const Ref<TravelMode>& mode : description->TravelModeObjects()) {
    if (mode && mode->name == description->default_travel_mode) {
      Check(definition->ApplyTravelMode(&context, mode));
      return;
    }
  }
}

/// The locate settings name classes by their JSON names, and the points of "locate" are the class "Stops".
void ApplyLocateSettings(IRZContext& context, const Json& request) {
  const Json& given = request[L"locateSettings"];
  if (!given.IsObject()) return;
  Json settings = given;
  if (const Json* overrides = settings.Find(L"overrides"); overrides && overrides->IsObject()) {
    if (const Json* inputs = overrides->Find(L"inputLocations"); inputs && inputs->IsObject()) {
      Json renamed = *overrides;
      Json moved = *inputs;
      renamed.Remove(L"inputLocations");
      renamed.Set(L"stops", std::move(moved));
      settings.Set(L"overrides", std::move(renamed));
    }
  }
  Check(Require<IRZContextImpl>(&context)->PutLocateSettingsJSON(settings, false));
}

Ref<Table> ContextClass(IRZContext& context, std::wstring_view class_name) {
  Ref<INamedSet> classes;
  Ref<IUnknown> found;
  Check(context.get_Classes(&classes));
  Check(classes->get_ItemByName(class_name, &found));
  return Require<Table>(found);
}

void LoadClass(const LocationLoadRequest& load, std::wstring_view class_name, const Ref<Table>& records,
               bool do_not_locate_on_restricted_elements) {
  if (!records) return;
  const auto value = Make<RZServerRecordSet>();
  Check(value->putref_RecordSet(records));
  Check(value->put_DoNotLocateOnRestrictedElements(do_not_locate_on_restricted_elements));
  LoadLocations(load, class_name, value);
}

Ref<SpatialReference> OutputReference(const Json& request) {
  const Json& given = request[L"outSR"];
  Json reference = given.IsInteger() ? Json::Object().Set(L"wkid", given.AsInt64()) : given;
  if (!reference.IsObject()) return nullptr;
  try {
    const Ref<SpatialReference> parsed = SpatialReferenceFromJson(reference);
    return parsed && !parsed->IsUnknown() ? parsed : nullptr;
  } catch (const HrException&) {
    return nullptr;
  }
}

std::vector<std::wstring> SourceFieldNames(const Json& request) {
  std::vector<std::wstring> names;
  const Json& given = request[L"outputSourceFieldNames"];
  if (!given.IsString()) return names;
  for (const std::wstring& part : Split(ReplaceAll(given.AsString(), L" ", L","), L',')) {
    if (!part.empty()) names.push_back(part);
  }
  return names;
}

/// The record sets of a request. A member that is given but cannot be read fails the request: answering it as
/// absent would report points that were never located as an empty success.
struct LocateRecords {
  Ref<Table> inputs;
  Ref<Table> barriers;
  Ref<Table> line_barriers;
  Ref<Table> polygon_barriers;
};

LocateRecords ReadLocateRecords(const Json& request) {
  return {.inputs = ReadRestLocateRecordSet(request, L"inputLocations"),
          .barriers = ReadRestLocateRecordSet(request, L"barriers"),
          .line_barriers = ReadRestLocateRecordSet(request, L"polylineBarriers"),
          .polygon_barriers = ReadRestLocateRecordSet(request, L"polygonBarriers")};
}

/// Whether the figures are logged and returned. Logging needs the figures, also those of a server that the request
/// is forwarded to, so the request then asks for them.
void ChooseMetrics(PublishedService& service, Json& request, PerformanceMetrics& metrics) {
  bool logs = false;
  service.Properties().GetBooleanProperty(L"LogPerformanceMetrics", false, &logs);
  metrics.SetLogs(logs);
  metrics.SetReturns(request[L"overrides"].Get(L"returnPerformanceMetrics", false));
  if (logs && !metrics.Returns()) {
    Json overrides = request[L"overrides"].IsObject() ? request[L"overrides"] : Json::Object();
    overrides.Remove(L"returnPerformanceMetrics");
    overrides.Set(L"returnPerformanceMetrics", true);
    request.Set(L"overrides", std::move(overrides));
  }
}

/// The network of one of the service's network dataset layers, as it was last built, which may be since the service
/// started.
Ref<NetworkDataset> NetworkOfLayer(PublishedService& service, const std::wstring& layer) {
  const std::vector<std::wstring> layers = service.NetworkDatasetLayerNames();
  if (std::none_of(layers.begin(), layers.end(), [&](const std::wstring& name) { return EqualsNoCase(name, layer); })) {
    throw HrException(E_INVALIDARG, Format(L"Layer [{}] is not a network dataset layer of the service.", layer));
  }
  const Ref<NetworkDataset> network = service.LayerNetwork(layer);
  if (!network) throw HrException(E_UNEXPECTED);
  network->Refresh();
  return network;
}

/// Locates the barriers and the points, which come back as they were given, under the object IDs that they had;
/// the fields of the points' sources that the request names.
SourceFieldMappings LocateRecordsOn(const Ref<IRZContext>& context, NetworkDataset& network, const Json& request,
                                    const LocateRecords& records) {
  const LocationLoadRequest load{
      .context = context, .messages = Make<Messages>(), .cancel = Make<TrackCancel>(), .preserve_object_id = true};
  LoadClass(load, L"Barriers", records.barriers, false);
  LoadClass(load, L"PolylineBarriers", records.line_barriers, false);
  LoadClass(load, L"PolygonBarriers", records.polygon_barriers, false);
  SourceFieldMappings mappings;
  if (records.inputs) {
    PrepareRestLocateStops(*context, L"Stops", records.inputs.get(), SourceFieldNames(request), mappings);
    LoadClass(load, L"Stops", records.inputs, true);
    CopyMappedSourceFields(mappings, network, *ContextClass(*context, L"Stops"));
  }
  return mappings;
}

/// The located points, and the barriers that the request asks to have returned.
Json LocatedRecordSets(IRZContext& context, const Json& request, const Table* inputs,
                       const SourceFieldMappings& mappings, const RequestEnvironment& environment) {
  RestRecordSetOptions options{.return_z = request.Get(L"returnZ", true), .output_reference = OutputReference(request)};
  Json answer = Json::Object();
  if (!environment.request_id.empty()) answer.Set(L"requestID", environment.request_id);
  options.fields = BuildLocateStopsSubFields(inputs, mappings);
  answer.Set(L"outputLocations", RestRecordSet(*ContextClass(context, L"Stops"), options));
  const std::pair<std::wstring_view, std::wstring_view> returned[] = {{L"returnBarriers", L"Barriers"},
                                                                      {L"returnPolylineBarriers", L"PolylineBarriers"},
                                                                      {L"returnPolygonBarriers", L"PolygonBarriers"}};
  for (const auto& [flag, class_name] : returned) {
    if (!request.Get(flag, false)) continue;
    options.fields = class_name == L"Barriers" ? BuildLocateBarrierSubFields() : BuildLocateLineBarrierSubFields();
    const std::wstring member = std::wstring(1, ToLower(class_name[0])) + std::wstring(class_name.substr(1));
    answer.Set(member, RestRecordSet(*ContextClass(context, class_name), options));
  }
  return answer;
}

}  // namespace

RestAnswer RestLocate(PublishedService& service, std::wstring_view requested_layer, Json request,
                      const RequestEnvironment& environment) {
  PerformanceMetrics& metrics = GetPerformanceMetrics();
  metrics.Reset(L"RZServer.Locate");
  metrics.Start(RequestStage::kRequest);
  metrics.Start(RequestStage::kJsonDeserialization);
  const LocateRecords records = ReadLocateRecords(request);
  ChooseMetrics(service, request, metrics);
  metrics.End(RequestStage::kJsonDeserialization);

  const std::wstring layer = service.LocateLayer(requested_layer, records.inputs.get());
  if (std::optional<ForwardedAnswer> forwarded = service.BrokerLocate(layer, request)) {
    return {forwarded->status, Json(), std::move(forwarded->body)};
  }
  metrics.Start(RequestStage::kGetLayer);
  const Ref<NetworkDataset> network = NetworkOfLayer(service, layer);
  metrics.End(RequestStage::kGetLayer);
  metrics.Start(RequestStage::kCopyContext);
  Ref<IRZSolver> solver;
  const Ref<IRZContext> context = CreateLocateContext(*network, solver);
  metrics.End(RequestStage::kCopyContext);
  ApplyLocateTravelMode(*solver, *context, *network, request);
  ApplyLocateSettings(*context, request);
  const SourceFieldMappings mappings = LocateRecordsOn(context, *network, request, records);

  metrics.Start(RequestStage::kJsonSerialization);
  Json answer = LocatedRecordSets(*context, request, records.inputs.get(), mappings, environment);
  metrics.End(RequestStage::kJsonSerialization);
  metrics.End(RequestStage::kRequest);
  // Only the figures of the request: returned when asked for, and logged when the service logs them. The messages of
  // locating are not returned.
  const auto messages = Make<Messages>();
  metrics.Write(messages.get(), service.Host());
  answer.Set(L"messages", RestMessages(messages.get()));
  return {200, std::move(answer)};
}

}  // namespace kovu
