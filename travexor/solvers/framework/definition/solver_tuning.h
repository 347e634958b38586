#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "travexor/base/diagnostics_record.h"
#include "travexor/base/settings_keys.h"
#include "travexor/interfaces/enums.h"
#include "travexor/solvers/framework/definition/solver_definition.h"

namespace kovu {

class NetworkDataset;

/// The keys of the user's settings. A null key reads the overrides only.
namespace settings_key {
inline constexpr std::wstring_view kNone;
inline constexpr std::wstring_view kTravexor = kSettingsKey;
inline constexpr std::wstring_view kMultiAStar = L"Software\\KOVU\\Travexor\\ODCostMatrix\\MultiAStarAlgo";
inline constexpr std::wstring_view kRouteIndex = L"Software\\KOVU\\Travexor\\RouteIndex";
inline constexpr std::wstring_view kVRPSolver = L"Software\\KOVU\\Travexor\\VRPSolver";
inline constexpr std::wstring_view kLMDSolver = L"Software\\KOVU\\Travexor\\LMDSolver";
}  // namespace settings_key

/// The tuning values of one solve. Each comes from the solver's overrides, or else from the user's settings, or is the
/// default; reading never fails. What did not take its default is remembered for the performance metrics.
class SolverTuning {
 public:
  static constexpr int32_t kThreadCountNotSet = std::numeric_limits<int32_t>::max();

  explicit SolverTuning(SolverDefinition& definition) : definition_(definition) {}

  /// Empty when there is no such override, or it is no number, date or text.
  Variant ReadSolverOverride(std::wstring_view name) const;

  bool GetSolverSettingBool(std::wstring_view key, std::wstring_view name, bool fallback);
  int32_t GetSolverSettingInt(std::wstring_view key, std::wstring_view name, int32_t fallback);
  double GetSolverSettingDouble(std::wstring_view key, std::wstring_view name, double fallback);
  std::wstring GetSolverSettingString(std::wstring_view key, std::wstring_view name, std::wstring_view fallback = {});
  /// For the name of a file or folder. On a server the overrides come from its clients, and so cannot name one.
  std::wstring GetSolverSettingPath(std::wstring_view key, std::wstring_view name, std::wstring_view fallback = {});

  int32_t GetMultiAStarNumTransitions();
  int32_t GetMultiAStarMinScannedEdgesFactor();
  double GetMultiAStarMinCosts();
  int32_t GetTopHierarchyLevel(const NetworkDataset& network);
  double GetRouteCutoff();
  bool GetInputInvariantSearch();
  double GetRoadClosurePenaltyFactor();
  /// `kind_group` is the settings group of the owner's kind, such as settings_key::kVRPSolver; empty for none.
  bool GetIgnoreRoadClosures(std::wstring_view kind_group = {});
  /// Where the host asks for one thread, that becomes an override.
  int32_t GetSolverThreadCount();
  std::wstring GetGHODSolverAlgo() { return GetSolverSettingString(settings_key::kTravexor, L"GHODSolverAlgo"); }
  std::wstring GetServiceAreaOutputType() {
    return GetSolverSettingString(settings_key::kTravexor, L"ServiceAreaOutputType");
  }
  std::wstring GetLogFilePath() { return GetSolverSettingPath(settings_key::kTravexor, L"LogFilePath"); }

  const DiagnosticsRecord& overrides_used() const { return overrides_used_; }
  const DiagnosticsRecord& settings_used() const { return settings_used_; }

 private:
  std::optional<int32_t> IntOverride(std::wstring_view name);
  std::wstring StoredText(std::wstring_view key, std::wstring_view name, std::wstring_view fallback);

  SolverDefinition& definition_;
  DiagnosticsRecord overrides_used_;
  DiagnosticsRecord settings_used_;
};

/// Whether a solve runs on the search engine: always where that can serve the network, unless the override
/// "UseRuntime" says no. Both may be null.
bool ReadUseRuntimeFlag(const NetworkDataset* network, const PropertySet* overrides);

}  // namespace kovu
