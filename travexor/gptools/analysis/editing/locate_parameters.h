#pragma once

// The locate settings that AddLocations and CalculateLocations both take.

#include "platform/geoprocessing/tool.h"
#include "travexor/gptools/framework/layer_value.h"
#include "travexor/layer/analysis_map_layer.h"

namespace kovu {

/// The parameter, in the category "Advanced".
gp::Parameter Advanced(gp::Parameter parameter);
gp::Parameter MakeSearchToleranceParameter();

/// Two switches that no longer change anything, and the warnings for those who turn them off.
gp::Parameter MakeMatchTypeParameter();
gp::Parameter MakeExcludeRestrictedParameter();
void WarnOfRetiredSwitches(const gp::Parameter& match_type, const gp::Parameter& exclude_restricted,
                           Messages& messages);

/// The three parameters that say where an input may be located.
struct SearchParameters {
  gp::Parameter& tolerance;
  gp::Parameter& criteria;
  gp::Parameter& query;

  void Clear() const;

  /// Each says whether its parameter can be used. `refusal` is the number of the error for a table that cannot.
  bool ValidateTolerance() const;
  bool ValidateCriteria(const LocatorAgents& agents, int32_t refusal) const;
  bool ValidateQuery(const LocatorAgents& agents, const NetworkDataset& network, int32_t refusal) const;

  /// Shows a class's settings in the parameters that are empty, and stages the others, if enabled, in the layer value.
  void Stage(GPRZLayer& layer, std::wstring_view class_name, const NetworkDataset& network, bool update_values,
             int32_t refusal) const;
};

/// A copy of the locator that is staged for a class, for a load to bind. Throws gp::ToolError when there is none.
Ref<IRZLocator> CopyStagedLocator(const GPRZLayer& layer, std::wstring_view class_name);

/// Makes the staged settings of a class those of the layer itself.
void KeepStagedLocator(const GPRZLayer& staged, std::wstring_view class_name, AnalysisMapLayer& layer);

}  // namespace kovu
