#pragma once

#include "travexor/gptools/analysis/make_layer/attribute_layer_tool.h"
#include "travexor/gptools/analysis/make_layer/travel_mode_layer_tool.h"
#include "travexor/interfaces/class_ids/gp_tools.h"
#include "travexor/interfaces/class_ids/solvers.h"

namespace kovu {

/// MakeServiceAreaAnalysisLayer: its output keywords set the many polygon and line settings of the solver.
class GPRZMakeServiceAreaAnalysisLayer final : public TravelModeLayerTool {
 public:
  static constexpr ClassInfo kClass{CLSID_GPRZMakeServiceAreaAnalysisLayer, L"GPRZMakeServiceAreaAnalysisLayer",
                                    ErrorSource::kNone};

  GPRZMakeServiceAreaAnalysisLayer() : TravelModeLayerTool(CLSID_RZServiceAreaSolver) {}

  gp::Parameters ParameterInfo() const override;

 private:
  static constexpr std::wstring_view kDirection = L"travel_direction";
  static constexpr std::wstring_view kCutoffs = L"cutoffs";
  static constexpr std::wstring_view kTimeOfDay = L"time_of_day";
  static constexpr std::wstring_view kOutputType = L"output_type";
  static constexpr std::wstring_view kPolygonDetail = L"polygon_detail";
  static constexpr std::wstring_view kGeometryAtOverlaps = L"geometry_at_overlaps";
  static constexpr std::wstring_view kGeometryAtCutoffs = L"geometry_at_cutoffs";
  static constexpr std::wstring_view kTrimDistance = L"polygon_trim_distance";
  static constexpr std::wstring_view kExcludedSources = L"exclude_sources_from_polygon_generation";
  static constexpr std::wstring_view kAccumulate = L"accumulate_attributes";

  /// A time of day is the start away from the facilities and the arrival toward them.
  std::optional<TimeOfDayUsage> UsageOfTimeOfDay(const gp::Parameters& parameters) const override;
  void LayerConfigurationHook(gp::Parameters& parameters) override;
  /// Proposes cutoffs in the unit of the impedance, offers the network's edge sources to exclude, and opens the
  /// options that the output type uses.
  void UpdateOwnParameters(gp::Parameters& parameters, const NetworkDescription* network) override;
  void CheckOwnParameters(gp::Parameters& parameters) override;
  /// Three cutoffs in the unit of the impedance that the solver took from the travel mode.
  void SetDefaultCutoffs(gp::Parameter& cutoffs, const NetworkDescription& network);

  /// The network and travel mode that the cutoffs and the excluded sources were last proposed for.
  std::wstring network_seen_;
  std::wstring travel_mode_seen_;
};

/// MakeServiceAreaLayer, the older tool: the impedance and the polygon and line settings one by one.
class GPRZCreateServiceAreaLayer final : public AttributeLayerTool {
 public:
  static constexpr ClassInfo kClass{CLSID_GPRZCreateServiceAreaLayer, L"GPRZCreateServiceAreaLayer",
                                    ErrorSource::kNone};

  GPRZCreateServiceAreaLayer() : AttributeLayerTool(CLSID_RZServiceAreaSolver, false) {}

  gp::Parameters ParameterInfo() const override;

 private:
  static constexpr std::wstring_view kImpedance = L"impedance_attribute";
  static constexpr std::wstring_view kDirection = L"travel_from_to";
  static constexpr std::wstring_view kBreaks = L"default_break_values";
  static constexpr std::wstring_view kPolygonType = L"polygon_type";
  static constexpr std::wstring_view kMerge = L"merge";
  static constexpr std::wstring_view kNesting = L"nesting_type";
  static constexpr std::wstring_view kLineType = L"line_type";
  static constexpr std::wstring_view kOverlap = L"overlap";
  static constexpr std::wstring_view kSplit = L"split";
  static constexpr std::wstring_view kExcludedSources = L"excluded_source_name";
  static constexpr std::wstring_view kHierarchy = L"hierarchy";
  static constexpr std::wstring_view kPolygonTrim = L"polygon_trim";
  static constexpr std::wstring_view kTrimValue = L"poly_trim_value";
  static constexpr std::wstring_view kSourceFields = L"lines_source_fields";
  static constexpr std::wstring_view kTimeOfDay = L"time_of_day";

  void ConfigureLayer(gp::Parameters& parameters) override;
  void UpdateOwnParameters(gp::Parameters& parameters, const NetworkDescription* network) override;
  void CheckOwnParameters(gp::Parameters& parameters) override;

  /// The network whose edge sources the excluded sources were last chosen from.
  std::wstring sources_of_;
};

/// The breaks in ascending order, each once, as typed; nothing, with the message on the parameter, for a text that
/// holds a word or a value that is not positive. A text of fewer than two values stays as it is.
std::optional<std::wstring> NormalizeBreakValues(gp::Parameter& breaks);
/// "5 10 15" for an impedance in minutes, and so on by its unit; " " without an impedance, and nothing for one that the
/// network lacks.
std::wstring DefaultBreakValues(const NetworkDescription& network, std::wstring_view impedance);

}  // namespace kovu
