/*
 * Implements GPRZUtilities, the helpers that tools call to turn parameter values into layers and
 * networks, to move settings and rows, and to write directions and route data. The methods report
 * through an HRESULT: they check the arguments first, then do the work inside Guard and hand
 * results back through pointers. Engine is the exception, since it returns a reference and throws,
 * so it is called inside a guarded body. Its directions engine, kept in engine_, is the state that
 * the language lists, the directions table and the route data export share.
 */
#include "travexor/gptools/framework/utilities.h"

#include <algorithm>

#include "platform/com/class_registry.h"
#include "platform/framework/arrays.h"
#include "platform/framework/files.h"
#include "platform/geoprocessing/decode.h"
#include "platform/geoprocessing/tool_messages.h"
#include "travexor/context/row_loader.h"
#include "travexor/gptools/framework/layer_directions.h"
#include "travexor/gptools/framework/layer_route_data.h"
#include "travexor/gptools/framework/output_classes.h"
#include "travexor/gptools/helpers/network_paths.h"
#include "travexor/gptools/helpers/properties/solver_property_sets.h"
#include "travexor/gptools/helpers/solve_messages.h"
#include "travexor/gptools/helpers/solver_keywords.h"
#include "travexor/interfaces/class_ids/directions.h"
#include "travexor/interfaces/layer.h"
#include "travexor/interfaces/solver.h"
#include "travexor/layer/analysis_map_layer.h"
#include "travexor/netdata/hierarchy/hierarchy_generation.h"
#include "travexor/traffic/fast_traffic/fast_traffic_builder.h"

namespace kovu {
namespace {

// The result is written in both cases, so after E_FAIL the caller holds null and no older object.
template <class T>
HRESULT GiveIfFound(Ref<T>* result, const Ref<T>& found) {
  Out(result) = found;
  return found ? S_OK : E_FAIL;
}

// A value that is itself a network analysis layer answers for its own network; anything else is
// decoded as a network dataset. The order matters, as the first match ends the search. Null means
// that neither way gave a network.
Ref<NetworkDescription> DescribeNetworkOf(const gp::Value& value, gp::Environment& environment) {
  if (const Ref<IGPRZLayer> layer = As<IGPRZLayer>(&value)) return Get(layer, &IGPRZLayer::get_NetworkDataset);
  const Ref<NetworkDataset> network = gp::DecodeNetworkDataset(value, environment);
  return network ? network->Describe() : nullptr;
}

/// The coordinate system that the solver writes its directions in, or else the network's.
Ref<SpatialReference> DirectionsReferenceOf(AnalysisMapLayer& layer) {
  // A solver need not have this interface, and one that has it may have no reference set. Both
  // cases fall through to the network's reference, so the layer must have a network element.
  const auto settings = As<IRZSolverDirectionsDefinition>(Get(layer.Context(), &IRZContext::get_Solver));
  Ref<SpatialReference> reference =
      settings ? Get(settings, &IRZSolverDirectionsDefinition::get_DirectionsOutputSpatialReference) : nullptr;
  if (!reference) reference = layer.GetNetworkElement()->spatial_reference;
  return reference;
}

}  // namespace

HRESULT GPRZUtilities::GetNetworkDataElement(const gp::Value* value, gp::Environment& environment,
                                             Ref<NetworkDescription>* network, int32_t* message) {
  if (!value) return E_POINTER;
  return Guard([&] {
    Ref<NetworkDescription> found = DescribeNetworkOf(*value, environment);
    // Zero means that there is nothing to tell. E_FAIL with zero is thus possible: no network was
    // found and no special reason is known.
    Out(message) = 0;
    if (!found && value->GetAsText().find(L".mdb") != std::wstring::npos) *message = gp::msg::kPersonalDatabase;
    // A network without a usable coordinate system counts as not found. The caller then gets null,
    // E_FAIL and the message that says why.
    if (found && (!found->spatial_reference || found->spatial_reference->IsUnknown())) {
      *message = gp::msg::kNetworkCoordinateSystemUnknown;
      found = nullptr;
    }
    return GiveIfFound(network, found);
  });
}

HRESULT GPRZUtilities::FindRZLayer(const gp::Value* value, gp::Environment& environment, Ref<IRZLayer>* layer) {
  if (!value) return E_POINTER;
  return Guard([&] { return GiveIfFound(layer, As<IRZLayer>(gp::DecodeLayer(*value, environment))); });
}

// Takes the value itself as the layer, without the decoding that FindRZLayer does, and so needs no
// environment.
HRESULT GPRZUtilities::GetGPRZLayer(const gp::Value* value, Ref<IGPRZLayer>* layer) {
  return value ? Guard([&] { return GiveIfFound(layer, As<IGPRZLayer>(value)); }) : E_POINTER;
}

HRESULT GPRZUtilities::GetLayerDataset(const gp::Value* value, gp::Environment& environment,
                                       Ref<AnalysisMapLayer>* layer) {
  if (!value) return E_POINTER;
  return Guard([&] {
    const auto found = As<AnalysisMapLayer>(gp::DecodeLayer(*value, environment));
    // Asking a layer whether it is valid connects it anew.
    return GiveIfFound(layer, found && found->IsValid() ? found : nullptr);
  });
}

HRESULT GPRZUtilities::KeywordToPartFlags(std::wstring_view keyword, int32_t* flags) {
  // An empty keyword returns here with flags untouched, while an unknown one sets them to 0 and
  // gives E_FAIL. Look at the result before using the flags.
  if (!flags || keyword.empty()) return E_POINTER;
  const std::optional<int32_t> found = FindKeywordValue(kSnapTypeKeywords, keyword);
  *flags = found.value_or(0);
  return found ? S_OK : E_FAIL;
}

HRESULT GPRZUtilities::PartFlagsToKeyword(int32_t flags, std::wstring* keyword) {
  if (!keyword) return E_POINTER;
  *keyword = KeywordOf(kSnapTypeKeywords, flags);
  return keyword->empty() ? E_FAIL : S_OK;
}

HRESULT GPRZUtilities::OpenSiblingFeatureClass(NetworkDescription* network, std::wstring_view name,
                                               Ref<Table>* features) {
  // The qualifier is needed: without it the name would find this method and not the free function.
  return network ? Guard([&] { Out(features) = kovu::OpenSiblingFeatureClass(*network, name); }) : E_POINTER;
}

HRESULT GPRZUtilities::LoadRowsIntoClass(IUnknown* source, Table* target) {
  // The order of the arguments turns round here: the target goes first.
  return source && target ? FillClassRowsFromFeatureSet(target, source) : E_INVALIDARG;
}

HRESULT GPRZUtilities::MapHResultToMessageId(HRESULT code, int32_t* message) {
  // A code without a message gives -1. The HRESULT returned is about handing over the number, not
  // the code that was asked about.
  return Give(message, MessageNumberOf(code).value_or(-1));
}

HRESULT GPRZUtilities::BuildFastTrafficLayers(NetworkDataset* network, std::wstring_view traffic_attribute,
                                              SpatialReference* spatial_reference, double tolerance_meters,
                                              std::wstring_view excluded_countries, Ref<Table>* display) {
  if (!network || !spatial_reference || traffic_attribute.empty()) return E_INVALIDARG;
  if (!display) return E_POINTER;
  *display = nullptr;
  return Guard([&] {
    *display = BuildFastTrafficData(*network, {.traffic_attribute = std::wstring(traffic_attribute),
                                               .spatial_reference = spatial_reference,
                                               .generalize_tolerance_meters = tolerance_meters,
                                               .excluded_countries = std::wstring(excluded_countries)});
    // S_FALSE says that the build ran but made no table. It passes a SUCCEEDED test, so callers
    // must also check display for null.
    return *display ? S_OK : S_FALSE;
  });
}

HRESULT GPRZUtilities::GenerateHierarchy(NetworkDataset* network) {
  if (!network) return E_INVALIDARG;
  return Guard([&] { hierarchy::GenerateNetworkHierarchy(*network); });
}

HRESULT GPRZUtilities::WriteSolverSettings(IRZSolver* solver, IGPRZLayer* layer) {
  if (!solver || !layer) return E_FAIL;
  return Guard([&] {
    const Ref<IGPRZLayerImpl> value = Require<IGPRZLayerImpl>(layer);
    // The two sets are put one after the other with no way back: if the second fails, the layer
    // already has the new generic properties.
    Check(value->put_GenericProperties(CommonPropertySet(*solver)));
    Check(value->put_SolverProperties(KindPropertySet(*solver)));
  });
}

// Creates the engine on first use and keeps it. After a failure engine_ is still empty, so the
// next call tries again; the error becomes E_UNEXPECTED with its description kept.
IRZDirectionsEngine& GPRZUtilities::Engine() {
  if (!engine_) {
    try {
      engine_ = Create<IRZDirectionsEngine>(CLSID_RZDirectionsXEngine);
    } catch (const HrException& failure) {
      throw HrException(E_UNEXPECTED, failure.GetErrorDescription());
    }
  }
  return *engine_;
}

HRESULT GPRZUtilities::GetDirectionsLanguagesAndStyles(NetworkDescription* network, Ref<StringArray>* languages,
                                                       Ref<StringArray>* styles) {
  if (languages) *languages = nullptr;
  if (styles) *styles = nullptr;
  if (!network) return E_INVALIDARG;
  // Either list may be left out. With both left out the engine is not even created.
  if (!languages && !styles) return S_FALSE;
  return Guard([&] {
    IRZDirectionsEngine& engine = Engine();
    if (languages) {
      *languages = ListDefaultFirst(Get(engine, &IRZDirectionsEngine::get_SupportedLanguages),
                                    Get(engine, &IRZDirectionsEngine::get_DefaultLanguage));
    }
    if (styles) {
      *styles = ListDefaultFirst(Get(engine, &IRZDirectionsEngine::get_SupportedStyles),
                                 Get(engine, &IRZDirectionsEngine::get_DefaultStyle));
    }
  });
}

HRESULT GPRZUtilities::WriteDirectionsTable(IRZContextSource* layer, std::wstring_view path, bool as_is,
                                            Messages* messages, Ref<Table>* directions) {
  if (!directions) return E_POINTER;
  *directions = nullptr;
  const Ref<AnalysisMapLayer> analysis = As<AnalysisMapLayer>(layer);
  if (!analysis) return E_UNEXPECTED;
  return Guard([&] {
    // Stands in when the caller gives no messages. It is a named variable because told refers to
    // it until the body ends.
    const Ref<Messages> own = messages ? nullptr : Make<Messages>();
    Messages& told = messages ? *messages : *own;
    Ref<IRZContext> routes;
    try {
      // Comes before the delete below, so that a layer whose routes cannot be had leaves the
      // existing output in place.
      routes = GetDirectionsContext(analysis.get(), as_is, &told);
    } catch (const HrException& failure) {
      throw HrException(E_UNEXPECTED, failure.GetErrorDescription());
    }
    if (path.empty()) throw HrException(E_UNEXPECTED, L"No path was given for the directions.");
    try {
      DeleteExistingOutput(path, true);
    } catch (const gp::ToolError& failure) {
      told.Add(failure.GetMessage());
      throw;
    } catch (const HrException& refused) {
      // Something that no output replaces, such as a feature dataset: the reason is all there is to tell.
      told.AddError(0, refused.GetErrorDescription());
      throw;
    }
    *directions = WriteDirectionsText(path, DirectionsReferenceOf(*analysis).get(), as_is ? nullptr : routes.get(),
                                      Engine(), nullptr, told);
  });
}

HRESULT GPRZUtilities::ExportRouteData(IRZContextSource* layer, std::wstring_view path, bool overwrite,
                                       std::wstring_view travel_mode, SpatialReference* output_reference,
                                       bool directions, Messages* messages) {
  const Ref<AnalysisMapLayer> analysis = As<AnalysisMapLayer>(layer);
  if (!analysis || path.empty()) return E_INVALIDARG;
  return Guard([&] {
    try {
      // Called only to see whether it throws, so that a layer without a context is reported as a
      // bad argument before any export starts.
      analysis->Context();
    } catch (const HrException& failure) {
      throw HrException(E_INVALIDARG, failure.GetErrorDescription());
    }
    const RouteDataExport request{.archive = ToPath(path),
                                  .overwrite = overwrite,
                                  .travel_mode = std::wstring(travel_mode),
                                  .output_reference = output_reference,
                                  .directions = directions,
                                  .engine = &Engine()};
    // The request holds plain pointers to the reference and the engine, good for this call. The
    // temporary messages also last until the call returns.
    ExportLayerRouteData(*analysis, request, messages ? *messages : *Make<Messages>());
  });
}

Ref<StringArray> ListDefaultFirst(const Ref<StringArray>& list, std::wstring_view default_item) {
  std::vector<std::wstring> items = list->Items();
  const auto found =
      std::ranges::find_if(items, [&](const std::wstring& item) { return EqualsNoCase(item, default_item); });
  // With nothing to move, the same list object is returned. Otherwise the reordered copy goes into
  // a new one and the input keeps its order.
  if (default_item.empty() || found == items.begin() || found == items.end()) return list;
  // Moves one item to the front and keeps the order of the rest: {de, en, fr} with default "FR"
  // becomes {fr, de, en}.
  std::rotate(items.begin(), found, found + 1);
  return Make<StringArray>(std::move(items));
}

// For callers that work with exceptions. Unlike GetLayerDataset it does not ask whether the layer
// is valid, so one that fails that test is still returned.
Ref<AnalysisMapLayer> RequireAnalysisLayer(const gp::Value& value, gp::Environment& environment) {
  if (auto layer = As<AnalysisMapLayer>(gp::DecodeLayer(value, environment))) return layer;
  throw gp::ToolError(gp::msg::kNotAnAnalysisLayer);
}

}  // namespace kovu
