#pragma once

#include <optional>
#include <string>
#include <vector>

#include "travexor/layer/sublayers.h"
#include "travexor/layer/symbology/label_classes.h"
#include "travexor/layer/symbology/symbolizer_factory.h"
#include "travexor/solvers/framework/definition/travel_modes.h"
#include "travexor/solvers/framework/definition/value_lists.h"

namespace kovu {

/// Each list has one entry for each of `kinds`. `merged` is empty when a sublayer is missing.
struct SequenceLabelInfo {
  ClassKindList kinds;
  std::vector<LabelClassEntry> current;
  std::vector<LabelClassEntry> merged;
};

struct LayerSymbologyInfo {
  ColorScheme scheme;
  /// The class whose renderer decides the scheme's mode, and the others that follow it; none without a mode.
  ClassKind driving = ClassKind::kNone;
  carto::Renderer driving_renderer;
  ClassKindList related;
  std::vector<carto::Renderer> related_renderers;
};

struct ClassSymbology {
  /// The classes that follow the mode, the deciding one first.
  ClassKindList classified;
  /// One for each class that was asked for.
  std::vector<SublayerRendering> renderings;
};

/// What a mapping application asks about analysis layers. A null layer gives E_INVALIDARG unless it is said otherwise.
/// It is here rather than among the other interfaces because it speaks in the types of this folder.
struct IRZMapkitHelper : virtual IUnknown {
  static constexpr Iid<IRZMapkitHelper> kIid{"{8E487724-FF1E-403B-84F5-DD51E5245C40}"};

  virtual HRESULT get_SolverKind(IUnknown* solver, SolverKind* kind) = 0;
  virtual HRESULT get_ClassType(SolverKind solver, std::wstring_view class_name, ClassKind* kind) = 0;
  /// The classes with shapes and those without, ascending; S_FALSE when there are none.
  virtual HRESULT get_SolverClassTypes(SolverKind solver, ClassKindList* kinds) = 0;
  virtual HRESULT get_SolverOtherClassTypes(SolverKind solver, ClassKindList* kinds) = 0;
  virtual HRESULT get_ClassName(ClassKind kind, std::wstring* name) = 0;
  virtual HRESULT get_ClassNames(const ClassKindList& kinds, std::vector<std::wstring>* names) = 0;
  /// See GetClassKindsOfNames.
  virtual HRESULT GetSolverClassLists(IUnknown* solver, const std::vector<std::wstring>& names,
                                      ClassKindList* kinds) = 0;
  /// From the name of a class to that of its table, and back.
  virtual HRESULT ContextLookupA(IUnknown* context, std::wstring_view class_name, std::wstring* dataset_name) = 0;
  virtual HRESULT ContextLookupB(IUnknown* context, std::wstring_view dataset_name, std::wstring* class_name) = 0;
  virtual HRESULT get_ContextHasAllClasses(AnalysisMapLayer* layer, bool* has_all) = 0;
  virtual HRESULT get_ClassDisplayName(std::wstring_view class_name, std::wstring* display_name) = 0;
  virtual HRESULT get_IsSequencedSolverKind(SolverKind solver, bool* sequenced) = 0;

  /// The label classes that the sublayers have, and what they are with the analysis's own. S_FALSE for a layer whose
  /// rows have no sequence.
  virtual HRESULT GetRoutingKindClassInfo(AnalysisMapLayer* layer, SequenceLabelInfo* info) = 0;
  virtual HRESULT GetClassTypeInfo(SolverKind solver, RZSymbolizerFactory::DefaultSymbology* symbology) = 0;
  /// S_FALSE, with none, unless there are kinds and the layer has each of them.
  virtual HRESULT GetClassesForTypes(AnalysisMapLayer* layer, const ClassKindList& kinds,
                                     std::vector<SublayerRendering>* renderings) = 0;
  /// The layer may be null.
  virtual HRESULT GetLayerSublayerDefinitions(AnalysisMapLayer* layer, LayerSymbologyInfo* info) = 0;
  virtual HRESULT GetClassTypeSymbolValues(SolverKind solver, ClassKind kind, const ColorScheme& scheme,
                                           SublayerRendering* rendering) = 0;
  /// When the scheme's colour is another of the cycle than `previous_color`, the cycle moves past it. S_FALSE when
  /// there are no kinds or one repeats.
  virtual HRESULT GetClassTypeSymbology(SolverKind solver, const ColorScheme& scheme,
                                        const std::optional<carto::Color>& previous_color, const ClassKindList& kinds,
                                        ClassSymbology* symbology) = 0;
  /// The renderers with classes for the context's rows; S_FALSE when they are not of that mode.
  virtual HRESULT GetClassTypeSymbologyForContext(SolverKind solver, IUnknown* context, SymbologyMode mode,
                                                  const ClassKindList& kinds,
                                                  const std::vector<carto::Renderer>& renderers,
                                                  std::vector<carto::Renderer>* updated) = 0;

  virtual HRESULT GetRoutingServiceUrl(std::wstring_view portal, std::wstring_view task, std::wstring* url) = 0;
  virtual HRESULT GetRoutingServiceTask(std::wstring_view portal, SolverKind solver, std::wstring* task) = 0;
  virtual HRESULT GetServiceLocateSettings(AnalysisMapLayer* layer, Json* settings) = 0;
  virtual HRESULT get_HasRoutingServiceForSolver(SolverKind solver, std::wstring_view portal, bool* has_service) = 0;
  virtual HRESULT get_DataSourceServiceFlag(NetworkDescription* service, bool* is_online) = 0;

  /// The whole numbers among items that commas, semicolons or blanks separate.
  virtual HRESULT ParseIntegerList(std::wstring_view text, std::vector<int32_t>* numbers) = 0;
  /// See IRZSolver::get_ResultKindKeyword and EstimateOutputCount.
  virtual HRESULT GetSolverTypeInfo(IUnknown* context, std::wstring* result_kind, int32_t* output_count) = 0;
  /// Does nothing to what is no context.
  virtual HRESULT ResetContextBinding(IUnknown* context) = 0;

  // See travel_modes.h and value_lists.h.
  virtual HRESULT UpdateLayerTravelModes(AnalysisMapLayer* layer) = 0;
  virtual HRESULT GetDataSourceTravelModeIndex(NetworkDescription* network, int32_t* default_index,
                                               std::vector<Ref<TravelMode>>* modes) = 0;
  virtual HRESULT CreateDefaultTravelMode(NetworkDescription* network, Ref<TravelMode>* mode) = 0;
  virtual HRESULT GetDataSourceTravelMode(AnalysisMapLayer* layer, bool skip_compare, MatchedTravelMode* mode) = 0;
  virtual HRESULT AreTravelModesEqual(TravelMode* a, TravelMode* b, bool* equal) = 0;
  virtual HRESULT ResolveTravelModeAgainstNetwork(NetworkDescription* network, TravelMode* mode,
                                                  Ref<TravelMode>* resolved) = 0;
  virtual HRESULT SplitTravelModeName(std::wstring_view name, TravelModeName* parts) = 0;
  virtual HRESULT CreateTravelModeContainers(std::vector<RestrictionUsageChoice>* usages) = 0;
  virtual HRESULT BuildUnitsValueList(std::vector<UnitChoice>* units) = 0;
  virtual HRESULT AttributeHasEvaluatorClass(const NetworkAttribute& attribute, bool* has_timetable) = 0;
};

}  // namespace kovu
