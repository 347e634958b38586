/*
 * Answers each request by converting its untyped arguments, calling the free functions of the
 * class model, symbology, travel modes or routing services, and writing the result through an
 * output pointer. Most bodies run inside Guard, where helpers such as Given report bad input by
 * throwing. S_FALSE generally means that the call worked but had nothing to give, so a caller that
 * tests only for failure will not notice an empty result. No state is kept between calls, yet
 * GetClassTypeSymbology can move the colour cycle that new layers share.
 */
#include "travexor/layer/mapkit_helper.h"

#include <algorithm>

#include "platform/framework/delimited_list.h"
#include "platform/framework/number_text.h"
#include "platform/network/network_description.h"
#include "travexor/interfaces/class_ids/gp_helpers.h"
#include "travexor/interfaces/routing_service_queries.h"
#include "travexor/interfaces/solver.h"
#include "travexor/layer/analysis_map_layer.h"
#include "travexor/layer/sublayer_arrays.h"
#include "travexor/layer/symbology/palette.h"

namespace kovu {
namespace {

/// The tools' side answers what concerns portals.
Ref<IRoutingServiceQueries> RoutingServices() { return Create<IRoutingServiceQueries>(CLSID_RoutingServiceQueries); }

// Turns a required pointer into a reference, or throws E_INVALIDARG. It is called only within
// Guard, since most methods here report errors by HRESULT.
template <class T>
T& Given(T* argument) {
  if (!argument) throw HrException(E_INVALIDARG);
  return *argument;
}

// Replaces what the list held. An empty set is still a success, told apart by S_FALSE.
HRESULT GiveKinds(ClassKindList* result, const ClassKindSet& kinds) {
  if (!result) return E_POINTER;
  result->assign(kinds.begin(), kinds.end());
  return kinds.empty() ? S_FALSE : S_OK;
}

// If PackSublayerObjects returns no value, the result becomes an empty list and the answer
// S_FALSE, the same as for a packed list without entries.
template <class T>
HRESULT GivePacked(std::vector<T>* result, const std::map<ClassKind, T>& values, const ClassKindList& kinds) {
  Out(result) = PackSublayerObjects(values, kinds).value_or(std::vector<T>());
  return result->empty() ? S_FALSE : S_OK;
}

bool IsSequenced(SolverKind solver) { return GetSolverKindTraits(solver).sequenced; }

// kNone never counts as a match, not even when detection also reports kNone. Callers can therefore
// rely on a match to mean a real classification.
bool IsInMode(const DetectedSymbology& detected, SymbologyMode mode) {
  return mode != SymbologyMode::kNone && detected.mode == mode;
}

SublayerRendering NewRendering(SolverKind solver, ClassKind kind, const ColorScheme& scheme) {
  return {RZSymbolizerFactory::CreateClassRenderer(solver, kind, scheme), GetClassKindTransparency(kind)};
}

// The cycle moves only when the new colour is in the palette at another place than the previous
// one. With the previous colour at 2 and the new one at 5 it advances with 5; with both at 2 it
// stays, so applying the same colour again uses up nothing.
void MoveColorCyclePast(const ColorScheme& scheme, const carto::Color& previous) {
  if (!scheme.color || scheme.mode == SymbologyMode::kByRoute) return;
  const Colors cycle = CreatePaletteColorArray();
  const int position = FindColorIndex(*scheme.color, cycle);
  if (position >= 0 && position != FindColorIndex(previous, cycle)) AdvanceLayerColor(position);
}

// Sets the labels that the sublayers have now beside a version merged with the defaults. `kinds`
// and `current` get one entry for each default kind; `merged` is complete or empty.
SequenceLabelInfo DescribeSequenceLabels(AnalysisMapLayer& layer) {
  const std::map<ClassKind, LabelClassEntry> defaults = BuildAnalysisLabelClasses(layer.Kind());
  std::map<ClassKind, LabelClasses> default_classes;
  // The name lookup wants the label classes alone, without the visibility flag that each default
  // entry carries.
  for (const auto& [kind, entry] : defaults) default_classes[kind] = entry.classes;
  const std::vector<std::wstring> names = GetPresentAnalysisLabelClassNames(default_classes);
  // The empty result has no kinds, which GetRoutingKindClassInfo reports as S_FALSE.
  if (names.empty()) return {};

  SequenceLabelInfo info;
  SublayerDefinitions sublayers = GetSublayerDefinitions(&layer);
  for (const auto& [kind, entry] : defaults) {
    info.kinds.push_back(kind);
    // The entry is added before the sublayer is looked up, so a kind without one still has a blank
    // entry and `current` stays in step with `kinds`.
    LabelClassEntry& current = info.current.emplace_back();
    if (const carto::DefinitionPtr& sublayer = sublayers[kind]) {
      current = {sublayer->label_classes, sublayer->labels_visible};
      info.merged.push_back({MergeLabelClasses(current.classes, entry.classes, names), entry.visible});
    }
  }
  // Merged entries carry no kind and are matched by position. With three kinds and one sublayer
  // missing there would be two entries for three kinds, so all are dropped.
  if (info.merged.size() != info.kinds.size()) info.merged.clear();
  return info;
}

}  // namespace

HRESULT RZMapkitHelper::get_SolverKind(IUnknown* solver, SolverKind* kind) {
  return Give(kind, GetSolverKind(As<IRZSolver>(solver).get()));
}

HRESULT RZMapkitHelper::get_ClassType(SolverKind solver, std::wstring_view class_name, ClassKind* kind) {
  return Give(kind, GetClassKind(solver, class_name));
}

// A solver kind without feature classes gives an empty list and S_FALSE; the table classes are
// answered separately by get_SolverOtherClassTypes.
HRESULT RZMapkitHelper::get_SolverClassTypes(SolverKind solver, ClassKindList* kinds) {
  return GiveKinds(kinds, GetFeatureClassKinds(solver));
}

HRESULT RZMapkitHelper::get_SolverOtherClassTypes(SolverKind solver, ClassKindList* kinds) {
  return GiveKinds(kinds, GetTableClassKinds(solver));
}

HRESULT RZMapkitHelper::get_ClassName(ClassKind kind, std::wstring* name) { return Give(name, GetClassKindName(kind)); }

// One name is added for each kind in the order given, so a repeated kind gives a repeated name.
HRESULT RZMapkitHelper::get_ClassNames(const ClassKindList& kinds, std::vector<std::wstring>* names) {
  return Guard([&] {
    Out(names).clear();
    for (const ClassKind kind : kinds) names->emplace_back(GetClassKindName(kind));
  });
}

HRESULT RZMapkitHelper::GetSolverClassLists(IUnknown* solver, const std::vector<std::wstring>& names,
                                            ClassKindList* kinds) {
  return Guard([&] { Out(kinds) = GetClassKindsOfNames(As<IRZSolver>(solver), names); });
}

// Goes from class name to dataset name, and ContextLookupB goes back. Null, or an object that is
// not a context, gives E_INVALIDARG in both.
HRESULT RZMapkitHelper::ContextLookupA(IUnknown* context, std::wstring_view class_name, std::wstring* dataset_name) {
  const auto names = As<IRZContextImpl>(context);
  return names ? names->GetDatasetName(class_name, dataset_name) : E_INVALIDARG;
}

HRESULT RZMapkitHelper::ContextLookupB(IUnknown* context, std::wstring_view dataset_name, std::wstring* class_name) {
  const auto names = As<IRZContextImpl>(context);
  return names ? names->GetClassName(dataset_name, class_name) : E_INVALIDARG;
}

HRESULT RZMapkitHelper::get_ContextHasAllClasses(AnalysisMapLayer* layer, bool* has_all) {
  return Guard([&] { Out(has_all) = HasAllClassLayerData(Given(layer)); });
}

// An empty name is refused before the lookup, so `display_name` is then left untouched.
HRESULT RZMapkitHelper::get_ClassDisplayName(std::wstring_view class_name, std::wstring* display_name) {
  return class_name.empty() ? E_INVALIDARG : Give(display_name, GetClassDisplayName(class_name));
}

HRESULT RZMapkitHelper::get_IsSequencedSolverKind(SolverKind solver, bool* sequenced) {
  return Give(sequenced, IsSequenced(solver));
}

// S_FALSE covers two cases: a solver that is not sequenced, and one whose default label classes
// yield no names.
HRESULT RZMapkitHelper::GetRoutingKindClassInfo(AnalysisMapLayer* layer, SequenceLabelInfo* info) {
  return Guard([&] {
    Out(info) = {};
    if (IsSequenced(Given(layer).Kind())) *info = DescribeSequenceLabels(*layer);
    return info->kinds.empty() ? S_FALSE : S_OK;
  });
}

// The on/off flag is passed on beside the scheme. The scheme's mode is not set to kNone when the
// flag is off, so a caller has to look at both.
HRESULT RZMapkitHelper::GetClassTypeInfo(SolverKind solver, RZSymbolizerFactory::DefaultSymbology* symbology) {
  return Guard([&] { Out(symbology) = RZSymbolizerFactory::GetDefaultSymbology(solver); });
}

// Reads the renderings that the layer's sublayers have now; GetClassTypeSymbology makes new ones
// instead.
HRESULT RZMapkitHelper::GetClassesForTypes(AnalysisMapLayer* layer, const ClassKindList& kinds,
                                           std::vector<SublayerRendering>* renderings) {
  return Guard([&] {
    const SublayerDefinitions sublayers = GetSublayerDefinitionsOfKinds(&Given(layer), kinds);
    return GivePacked(renderings, GetSublayerRenderings(sublayers), kinds);
  });
}

// The scheme is filled in even for a null layer. The driving class and its related ones follow
// only if the mode is not kNone and detection over the present renderers finds a driving class.
HRESULT RZMapkitHelper::GetLayerSublayerDefinitions(AnalysisMapLayer* layer, LayerSymbologyInfo* info) {
  return Guard([&] {
    Out(info) = {GetAnalysisLayerColorScheme(layer)};
    if (!layer || info->scheme.mode == SymbologyMode::kNone) return;
    SublayerRenderers renderers = RenderersOf(GetSublayerDefinitions(layer));
    const DetectedSymbology detected = DetectSymbologyMode(layer->Kind(), renderers);
    if (detected.driving == ClassKind::kNone) return;
    info->driving = detected.driving;
    info->driving_renderer = renderers[detected.driving];
    info->related.assign(detected.related.begin(), detected.related.end());
    // Keeps the renderers in the same order as `related`, so that equal positions belong together.
    for (const ClassKind kind : detected.related) info->related_renderers.push_back(renderers[kind]);
  });
}

HRESULT RZMapkitHelper::GetClassTypeSymbolValues(SolverKind solver, ClassKind kind, const ColorScheme& scheme,
                                                 SublayerRendering* rendering) {
  return Guard([&] { Out(rendering) = NewRendering(solver, kind, scheme); });
}

// Makes new renderings for the given kinds without touching a layer. The same renderers then go
// through detection, which tells the caller which kinds carry the classification.
HRESULT RZMapkitHelper::GetClassTypeSymbology(SolverKind solver, const ColorScheme& scheme,
                                              const std::optional<carto::Color>& previous_color,
                                              const ClassKindList& kinds, ClassSymbology* symbology) {
  return Guard([&] {
    Out(symbology) = {};
    // Leaves before the colour cycle is touched: a request for no kinds must not use up a colour.
    if (kinds.empty()) return S_FALSE;
    SublayerRenderings renderings;
    SublayerRenderers renderers;
    for (const ClassKind kind : kinds) {
      renderings[kind] = NewRendering(solver, kind, scheme);
      renderers[kind] = renderings[kind].renderer;
    }
    // Without a previous colour the cycle is not moved, which lets a caller ask for renderings
    // without side effects.
    if (previous_color) MoveColorCyclePast(scheme, *previous_color);
    // The requested mode has to show in the renderers just made. If it does not, `classified`
    // stays empty while the renderings are still returned.
    if (const DetectedSymbology detected = DetectSymbologyMode(solver, renderers); IsInMode(detected, scheme.mode)) {
      // The driving kind comes first and the related ones after it; callers can tell them apart
      // only by that order.
      symbology->classified = {detected.driving};
      std::ranges::copy(detected.related, std::back_inserter(symbology->classified));
    }
    return GivePacked(&symbology->renderings, renderings, kinds);
  });
}

// Brings the classes of unique value renderers up to date with the context. The renderers passed
// in are matched to `kinds` and must already be in the given mode; otherwise the answer is S_FALSE
// with an empty list.
HRESULT RZMapkitHelper::GetClassTypeSymbologyForContext(SolverKind solver, IUnknown* context, SymbologyMode mode,
                                                        const ClassKindList& kinds,
                                                        const std::vector<carto::Renderer>& renderers,
                                                        std::vector<carto::Renderer>* updated) {
  return Guard([&] {
    // `updated` must be another vector than `renderers`, which is read only after this.
    Out(updated).clear();
    const SublayerRenderers present = UnpackSublayerArray(kinds, renderers);
    if (!IsInMode(DetectSymbologyMode(solver, present), mode)) return S_FALSE;
    return GivePacked(updated, RZSymbolizerFactory::UpdateUniqueValueClasses(solver, As<IRZContext>(context), present),
                      kinds);
  });
}

// The output is checked before Guard, so a call without one returns E_POINTER and creates no query
// object.
HRESULT RZMapkitHelper::GetRoutingServiceUrl(std::wstring_view portal, std::wstring_view task, std::wstring* url) {
  if (!url) return E_POINTER;
  return Guard([&] { return RoutingServices()->GetRoutingServiceGPServerUrl(portal, task, {}, url); });
}

HRESULT RZMapkitHelper::GetRoutingServiceTask(std::wstring_view portal, SolverKind solver, std::wstring* task) {
  if (!task) return E_POINTER;
  return Guard([&] { return RoutingServices()->GetRoutingServiceTask(solver, portal, task); });
}

// A null layer and a layer without a network both end in E_INVALIDARG, but only the second carries
// a message.
HRESULT RZMapkitHelper::GetServiceLocateSettings(AnalysisMapLayer* layer, Json* settings) {
  if (!settings) return E_POINTER;
  return Guard([&] {
    const Ref<NetworkDescription> network = Given(layer).GetNetworkElement();
    if (!network) throw HrException(E_INVALIDARG, L"The layer has no network data source.");
    return RoutingServices()->GetServiceLocateSettings(network, layer->Kind(), settings);
  });
}

HRESULT RZMapkitHelper::get_HasRoutingServiceForSolver(SolverKind solver, std::wstring_view portal, bool* has_service) {
  return Guard([&] { return RoutingServices()->HasRoutingServiceForSolver(solver, portal, has_service); });
}

// The answer is set to false before the source is examined, so it is defined even when the call
// fails. A source that is not a service is an error here, not a plain false.
HRESULT RZMapkitHelper::get_DataSourceServiceFlag(NetworkDescription* service, bool* is_online) {
  if (!is_online) return E_POINTER;
  *is_online = false;
  if (!service || !service->IsService()) return E_INVALIDARG;
  return Guard([&] { return RoutingServices()->IsOnlineRoutingServiceDataSource(service, is_online); });
}

// Commas, semicolons, spaces and tabs all separate. Items that are no integer are skipped without
// an error, so the result can be shorter than the text suggests.
HRESULT RZMapkitHelper::ParseIntegerList(std::wstring_view text, std::vector<int32_t>* numbers) {
  return Guard([&] {
    Out(numbers).clear();
    for (const std::wstring& item : DelimitedList(text, L",; \t")) {
      const std::optional<int64_t> number = ParseInteger(item);
      // Parsing in 64 bits lets a number too large for 32 be seen and dropped, not wrapped:
      // "4;3000000000;7" gives 4 and 7.
      if (number && std::in_range<int32_t>(*number)) numbers->push_back(static_cast<int32_t>(*number));
    }
  });
}

// Both outputs get their "unknown" values, -1 and empty text, before the context is examined. The
// keyword is fetched first, so it can be filled in even if the estimate then fails.
HRESULT RZMapkitHelper::GetSolverTypeInfo(IUnknown* context, std::wstring* result_kind, int32_t* output_count) {
  return Guard([&] {
    Out(output_count) = -1;
    Out(result_kind).clear();
    const auto analysis = As<IRZContext>(context);
    const Ref<IRZSolver> solver = Get(Given(analysis.get()), &IRZContext::get_Solver);
    Check(Given(solver.get()).get_ResultKindKeyword(result_kind));
    return solver->EstimateOutputCount(analysis, output_count);
  });
}

// An object that cannot be edited as a context, null included, has no binding to reset and counts
// as success.
HRESULT RZMapkitHelper::ResetContextBinding(IUnknown* context) {
  const auto edit = As<IRZContextEdit>(context);
  return edit ? edit->Bind(nullptr, nullptr) : S_OK;
}

// S_FALSE means that ReapplyLayerTravelMode answered false.
HRESULT RZMapkitHelper::UpdateLayerTravelModes(AnalysisMapLayer* layer) {
  return Guard([&] { return ReapplyLayerTravelMode(Given(layer).Context()) ? S_OK : S_FALSE; });
}

// The index is -1 before the network is looked at, so a null network gives E_INVALIDARG with that
// index.
HRESULT RZMapkitHelper::GetDataSourceTravelModeIndex(NetworkDescription* network, int32_t* default_index,
                                                     std::vector<Ref<TravelMode>>* modes) {
  return Guard([&] {
    Out(default_index) = -1;
    Out(modes) = Given(network).TravelModeObjects();
    *default_index = GetDefaultTravelModeIndex(*network);
  });
}

// The kovu:: is needed: inside the class the bare name would find this method and hide the free
// function. The same holds for the other methods below that share a name with the function they
// call.
HRESULT RZMapkitHelper::CreateDefaultTravelMode(NetworkDescription* network, Ref<TravelMode>* mode) {
  return Guard([&] { Out(mode) = kovu::CreateDefaultTravelMode(Given(network)); });
}

HRESULT RZMapkitHelper::GetDataSourceTravelMode(AnalysisMapLayer* layer, bool skip_compare, MatchedTravelMode* mode) {
  return Guard([&] { Out(mode) = kovu::GetDataSourceTravelMode(Given(layer).Context(), skip_compare); });
}

HRESULT RZMapkitHelper::AreTravelModesEqual(TravelMode* a, TravelMode* b, bool* equal) {
  return Guard([&] { Out(equal) = kovu::AreTravelModesEqual(Given(a), Given(b)); });
}

// Both the network and the mode are required; if either is null the call gives E_INVALIDARG.
HRESULT RZMapkitHelper::ResolveTravelModeAgainstNetwork(NetworkDescription* network, TravelMode* mode,
                                                        Ref<TravelMode>* resolved) {
  return Guard([&] { Out(resolved) = kovu::ResolveTravelModeAgainstNetwork(Given(network), Given(mode)); });
}

// Works on the text alone, so it needs neither a network nor a travel mode object.
HRESULT RZMapkitHelper::SplitTravelModeName(std::wstring_view name, TravelModeName* parts) {
  return Give(parts, ParseTravelModeName(name));
}

HRESULT RZMapkitHelper::CreateTravelModeContainers(std::vector<RestrictionUsageChoice>* usages) {
  return Give(usages, BuildRestrictionUsageLists());
}

HRESULT RZMapkitHelper::BuildUnitsValueList(std::vector<UnitChoice>* units) {
  return Give(units, kovu::BuildUnitsValueList());
}

HRESULT RZMapkitHelper::AttributeHasEvaluatorClass(const NetworkAttribute& attribute, bool* has_timetable) {
  return Give(has_timetable, kovu::AttributeHasEvaluatorClass(attribute));
}

}  // namespace kovu
