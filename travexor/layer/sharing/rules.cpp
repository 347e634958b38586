/*
 * Decides from the publish settings which finding codes an AnalyzerMessageList accepts, and with
 * what level and kind. Each table of rules goes through Register under one condition, so a code
 * whose condition fails isn't registered by that table. Layers and tasks have separate entry
 * points, and the same code can carry other values in each.
 */
#include "travexor/layer/sharing/rules.h"

#include "travexor/layer/sharing/codes.h"

namespace kovu::sharing {
namespace {

struct Rule {
  // A rule that names just its code registers it with level 0 and kind 0.
  Code code;
  int32_t level = 0;
  int32_t kind = 0;
};

// Registers the rules in the order written, or none of them when the condition is false. That
// order matters where two tables hold the same code.
void Register(AnalyzerMessageList& messages, bool applies, std::initializer_list<Rule> rules) {
  if (!applies) return;
  for (const auto& [code, level, kind] : rules) messages.RegisterCode(code, level, kind);
}

// Takes both a portal address and a restricted operation; either one alone doesn't bind the
// content.
bool IsBoundToPortal(const PublishSettings& settings) {
  return !settings.current_portal_url.empty() && settings.is_restricted_sharing_operation;
}

}  // namespace

void RegisterLayerRules(AnalyzerMessageList& messages, const PublishSettings& settings, bool has_context) {
  const bool for_runtime = settings.is_runtime_by_value;
  const bool for_server = settings.manifest_extensions.contains(L"RZServer");
  // Any one of these four lifts the rule on a differing map system, so kMapSystemDiffers is
  // registered only when all are false.
  const bool system_is_free = settings.is_basemap || for_server || settings.is_layer_package ||
                              settings.target_kind == TargetKind::kAnyCoordinateSystem;

  Register(messages, true, {{kNotInDatabase}, {kUnsupportedEvaluator}, {kInvalidNetwork}});
  Register(messages, !system_is_free, {{kMapSystemDiffers}});
  Register(messages, IsBoundToPortal(settings), {{kTrafficFromOtherPortal}});
  // Where both apply, the runtime's rule for a code comes first and counts.
  Register(messages, for_runtime,
           {{kRuntimeSystemDiffers, 1},
            {kNotDissolved, 2, 1},
            {kUnknownSystem},
            {kUnbuilt},
            {kLiveTraffic, 1, 2},
            {kPublicTransit},
            {kNoLengthAttribute, 1},
            {kNoTimeAttribute, 1},
            {kOldDatabase},
            {kOldNetwork, 1},
            {kNoTravelModes, 1, 2},
            {kLongFieldName},
            {kScriptEvaluator}});
  Register(messages, for_runtime && settings.is_basemap, {{kTurnDelays, 1}});
  // Four of these codes are also in the runtime table. With both active, kUnbuilt is registered
  // with level 0 first and level 1 here, so moving this call above the runtime's would change
  // which one counts.
  Register(messages, for_server,
           {{kNotDissolved, 2, 1},
            {kUnknownSystem, 1},
            {kUnbuilt, 1},
            {kNoSpatialIndex, 2},
            {kInvalidLayerName},
            {kVBScriptEvaluator, settings.discovery_server_is_other ? 0 : 2}});
  // These codes need a context as well as the server extension in the manifest; without a context
  // they stay unregistered.
  Register(messages, for_server && has_context,
           {{kUncPath, 1},
            {kVehicleRouting, 1, 2},
            {kClassNotEmpty, 1, 1},
            {kHierarchyOff, 1},
            {kServiceAreaLines, 2},
            {kDetailedPolygons, 2}});
}

// Unlike for layers, the large table here applies whatever the settings are; they only change the
// level of kVBScriptEvaluator and decide the three calls after it.
void RegisterTaskRules(AnalyzerMessageList& messages, const PublishSettings& settings) {
  Register(messages, true,
           {{kOldNetwork},
            {kNotInDatabase},
            {kNetworkService},
            {kLayerInWebTool},
            {kArrayParameter},
            {kOldDatabase},
            {kNoLengthAttribute},
            {kNoTimeAttribute},
            {kNoTravelModes, 4, 2},
            {kByCatalogPath, 4},
            {kUnsupportedEvaluator},
            {kUnbuilt, 4},
            {kUnknownSystem},
            {kNotDissolved, 1, 1},
            {kNoSpatialIndex, 1},
            {kVBScriptEvaluator, settings.discovery_server_is_other ? 0 : 1}});
  Register(messages, IsBoundToPortal(settings), {{kTrafficFromOtherPortal}});
  Register(messages, settings.is_runtime_by_value, {{kLongFieldName}});
  Register(messages, !settings.is_restricted_sharing_operation, {{kScriptEvaluator}});
}

}  // namespace kovu::sharing
