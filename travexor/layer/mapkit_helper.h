/*
 * Declares the helper object through which callers reach the class model, symbology and travel
 * modes without linking to the functions behind them. Every method returns an HRESULT and hands
 * its result out through a trailing pointer, or two where the answer has two parts. Lists of kinds
 * tie the calls together: the class type queries supply them, and the symbology methods take them
 * and return lists packed for the same kinds. As nothing is remembered between calls, the caller
 * passes the solver kind, layer or context each time.
 */
#pragma once

#include "travexor/base/unknown.h"
#include "travexor/interfaces/class_ids/layers.h"
#include "travexor/layer/mapkit_interface.h"

namespace kovu {

/// The class model, the symbology and the travel modes of analysis layers, for a caller that has only a class ID. It
/// keeps no state.
class RZMapkitHelper final : public Implements<Unknown, IRZMapkitHelper> {
 public:
  static constexpr ClassInfo kClass{CLSID_RZMapkitHelper, L"RZMapkitHelper", ErrorSource::kNone};

  HRESULT get_SolverKind(IUnknown* solver, SolverKind* kind) override;
  HRESULT get_ClassType(SolverKind solver, std::wstring_view class_name, ClassKind* kind) override;
  HRESULT get_SolverClassTypes(SolverKind solver, ClassKindList* kinds) override;
  HRESULT get_SolverOtherClassTypes(SolverKind solver, ClassKindList* kinds) override;
  HRESULT get_ClassName(ClassKind kind, std::wstring* name) override;
  // The names replace what the vector held.
  HRESULT get_ClassNames(const ClassKindList& kinds, std::vector<std::wstring>* names) override;
  HRESULT GetSolverClassLists(IUnknown* solver, const std::vector<std::wstring>& names, ClassKindList* kinds) override;
  HRESULT ContextLookupA(IUnknown* context, std::wstring_view class_name, std::wstring* dataset_name) override;
  HRESULT ContextLookupB(IUnknown* context, std::wstring_view dataset_name, std::wstring* class_name) override;
  // A null layer is an error, not a false answer.
  HRESULT get_ContextHasAllClasses(AnalysisMapLayer* layer, bool* has_all) override;
  HRESULT get_ClassDisplayName(std::wstring_view class_name, std::wstring* display_name) override;
  HRESULT get_IsSequencedSolverKind(SolverKind solver, bool* sequenced) override;
  // In `info`, the merged labels are either there for every kind or absent altogether.
  HRESULT GetRoutingKindClassInfo(AnalysisMapLayer* layer, SequenceLabelInfo* info) override;
  HRESULT GetClassTypeInfo(SolverKind solver, RZSymbolizerFactory::DefaultSymbology* symbology) override;
  // Succeeds with S_FALSE and an empty vector when there is nothing to pack for `kinds`.
  HRESULT GetClassesForTypes(AnalysisMapLayer* layer, const ClassKindList& kinds,
                             std::vector<SublayerRendering>* renderings) override;
  // Accepts a null layer, for which only the colour scheme is given.
  HRESULT GetLayerSublayerDefinitions(AnalysisMapLayer* layer, LayerSymbologyInfo* info) override;
  // The rendering for one kind, made as in GetClassTypeSymbology but with no effect on the colour
  // cycle.
  HRESULT GetClassTypeSymbolValues(SolverKind solver, ClassKind kind, const ColorScheme& scheme,
                                   SublayerRendering* rendering) override;
  // Give `previous_color` when the colour is really being changed, as this may move the cycle for
  // later layers; leave it empty for a mere preview.
  HRESULT GetClassTypeSymbology(SolverKind solver, const ColorScheme& scheme,
                                const std::optional<carto::Color>& previous_color, const ClassKindList& kinds,
                                ClassSymbology* symbology) override;
  // `renderers` goes with `kinds` entry by entry. S_FALSE means there is nothing to replace, so
  // the caller keeps the renderers it has.
  HRESULT GetClassTypeSymbologyForContext(SolverKind solver, IUnknown* context, SymbologyMode mode,
                                          const ClassKindList& kinds, const std::vector<carto::Renderer>& renderers,
                                          std::vector<carto::Renderer>* updated) override;
  HRESULT GetRoutingServiceUrl(std::wstring_view portal, std::wstring_view task, std::wstring* url) override;
  HRESULT GetRoutingServiceTask(std::wstring_view portal, SolverKind solver, std::wstring* task) override;
  HRESULT GetServiceLocateSettings(AnalysisMapLayer* layer, Json* settings) override;
  HRESULT get_HasRoutingServiceForSolver(SolverKind solver, std::wstring_view portal, bool* has_service) override;
  // `is_online` is false after E_INVALIDARG, so read the HRESULT before the flag.
  HRESULT get_DataSourceServiceFlag(NetworkDescription* service, bool* is_online) override;
  // Text without a usable number gives an empty vector, not an error.
  HRESULT ParseIntegerList(std::wstring_view text, std::vector<int32_t>* numbers) override;
  // An `output_count` of -1 means that no estimate was made.
  HRESULT GetSolverTypeInfo(IUnknown* context, std::wstring* result_kind, int32_t* output_count) override;
  HRESULT ResetContextBinding(IUnknown* context) override;
  // Works on the context that the layer holds; a null layer gives E_INVALIDARG.
  HRESULT UpdateLayerTravelModes(AnalysisMapLayer* layer) override;
  HRESULT GetDataSourceTravelModeIndex(NetworkDescription* network, int32_t* default_index,
                                       std::vector<Ref<TravelMode>>* modes) override;
  HRESULT CreateDefaultTravelMode(NetworkDescription* network, Ref<TravelMode>* mode) override;
  // `skip_compare` is handed on unchanged to the function that does the matching.
  HRESULT GetDataSourceTravelMode(AnalysisMapLayer* layer, bool skip_compare, MatchedTravelMode* mode) override;
  HRESULT AreTravelModesEqual(TravelMode* a, TravelMode* b, bool* equal) override;
  HRESULT ResolveTravelModeAgainstNetwork(NetworkDescription* network, TravelMode* mode,
                                          Ref<TravelMode>* resolved) override;
  HRESULT SplitTravelModeName(std::wstring_view name, TravelModeName* parts) override;
  HRESULT CreateTravelModeContainers(std::vector<RestrictionUsageChoice>* usages) override;
  HRESULT BuildUnitsValueList(std::vector<UnitChoice>* units) override;
  HRESULT AttributeHasEvaluatorClass(const NetworkAttribute& attribute, bool* has_timetable) override;
};

}  // namespace kovu
