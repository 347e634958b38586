/*
 * Tuning values are looked up by name in the solver's overrides first, then in the stored user
 * settings under a key, and last fall back to a default. The typed readers do this lookup, and the
 * named getters on top of them bring values into range. Two records collect what was read,
 * overrides apart from stored settings. The definition is held by reference, so reads follow its
 * current state, and asking for the thread count can write an override into it.
 */
#include "travexor/solvers/framework/definition/solver_tuning.h"

#include "platform/framework/number_text.h"
#include "platform/framework/settings.h"
#include "platform/framework/text.h"
#include "platform/network/network_dataset.h"
#include "travexor/base/server_environment.h"

namespace kovu {
namespace {

using settings_key::kMultiAStar;
using settings_key::kTravexor;

/// A record keeps the first value of each name.
constexpr bool kKeepFirst = false;

std::optional<int32_t> StoredInt(std::wstring_view key, std::wstring_view name) {
  return key.empty() ? std::nullopt : FindRegInt(key, name);
}

// A value outside the range gives the fallback and is not clamped: with a maximum of 256 and a
// fallback of 16, 300 gives 16.
int32_t InRangeOr(int32_t value, int32_t maximum, int32_t fallback) {
  return value >= 1 && value <= maximum ? value : fallback;
}

/// The value that marks the network's lowest roads.
int32_t LowestRoadsValue(const NetworkDataset& network, const HierarchySettings& hierarchy) {
  const NetworkAttribute* attribute = network.schema().FindAttribute(hierarchy.attribute);
  // Without an attribute to scan, the lowest level is taken as one past the last maximum, so
  // maxima of 1 and 2 give 3. The list must not be empty, which the caller has checked.
  if (!attribute) return hierarchy.max_values.back() + 1;
  double largest = 0;
  for (Arc arc = 0; arc < network.graph().ArcCount(); ++arc) {
    largest = std::max(largest, network.values().ArcValue(attribute->id, arc));
  }
  return static_cast<int32_t>(largest);
}

}  // namespace

Variant SolverTuning::ReadSolverOverride(std::wstring_view name) const {
  const Variant value = definition_.overrides ? definition_.overrides->GetProperty(name) : Variant();
  return value.IsNumber() || value.IsText() || value.Type() == VT_DATE ? value : Variant();
}

std::optional<int32_t> SolverTuning::IntOverride(std::wstring_view name) {
  // An override that does not convert to an integer counts as absent, so the stored setting is
  // tried next. One that converts is recorded even when it equals the default.
  const std::optional<int32_t> value = ReadSolverOverride(name).TryInt32();
  if (value) overrides_used_.AddInt(name, *value, kKeepFirst);
  return value;
}

bool SolverTuning::GetSolverSettingBool(std::wstring_view key, std::wstring_view name, bool fallback) {
  if (const std::optional<int32_t> value = IntOverride(name)) return *value > 0;
  const int32_t stored = StoredInt(key, name).value_or(fallback);
  // Truth values are compared here, not numbers: a stored 5 with a fallback of true changes
  // nothing and is not recorded.
  if ((stored > 0) != fallback) settings_used_.AddInt(name, stored, kKeepFirst);
  return stored > 0;
}

int32_t SolverTuning::GetSolverSettingInt(std::wstring_view key, std::wstring_view name, int32_t fallback) {
  if (const std::optional<int32_t> value = IntOverride(name)) return *value;
  const int32_t stored = StoredInt(key, name).value_or(fallback);
  if (stored != fallback) settings_used_.AddInt(name, stored, kKeepFirst);
  return stored;
}

double SolverTuning::GetSolverSettingDouble(std::wstring_view key, std::wstring_view name, double fallback) {
  if (const std::optional<double> value = ReadSolverOverride(name).TryDouble()) {
    overrides_used_.AddDouble(name, *value, kKeepFirst);
    return *value;
  }
  const std::wstring text = key.empty() ? L"" : GetRegString(key, name);
  const double stored = text.empty() ? fallback : LeadingDouble(text);
  // A stored text is read as the number it begins with, or as 0; whoever wrote it so by hand is told.
  if (!text.empty() && !ParseDouble(text)) {
    NoteUnusableSetting(Format(L"The setting \"{}\" is \"{}\", which is no number, and is read as {}.",
                               SettingName(key, name), text, FormatDouble(stored)));
  }
  if (stored != fallback) settings_used_.AddDouble(name, stored, kKeepFirst);
  return stored;
}

std::wstring SolverTuning::StoredText(std::wstring_view key, std::wstring_view name, std::wstring_view fallback) {
  const std::wstring text = key.empty() ? L"" : GetRegString(key, name);
  if (text.empty()) return std::wstring(fallback);
  if (text != fallback) settings_used_.AddString(name, text, kKeepFirst);
  return text;
}

std::wstring SolverTuning::GetSolverSettingString(std::wstring_view key, std::wstring_view name,
                                                  std::wstring_view fallback) {
  const std::optional<std::wstring> text = ReadSolverOverride(name).TryString();
  if (!text) return StoredText(key, name, fallback);
  overrides_used_.AddString(name, *text, kKeepFirst);
  return *text;
}

std::wstring SolverTuning::GetSolverSettingPath(std::wstring_view key, std::wstring_view name,
                                                std::wstring_view fallback) {
  return ServerEnvironment::Current() ? StoredText(key, name, fallback) : GetSolverSettingString(key, name, fallback);
}

int32_t SolverTuning::GetMultiAStarNumTransitions() {
  constexpr int32_t kDefault = 16;
  return InRangeOr(GetSolverSettingInt(kMultiAStar, L"NumTransitions", kDefault), 256, kDefault);
}

int32_t SolverTuning::GetMultiAStarMinScannedEdgesFactor() {
  constexpr int32_t kDefault = 2000;
  return InRangeOr(GetSolverSettingInt(kMultiAStar, L"MinScannedEdgesFactor", kDefault), 1'000'000, kDefault);
}

double SolverTuning::GetMultiAStarMinCosts() {
  // The impedance is part of the setting's name, so each cost attribute has its own minimum. A
  // negative value gives 0, though the record keeps the number that was read.
  return std::max(0.0, GetSolverSettingDouble(kMultiAStar, L"MinCosts_" + definition_.impedance, 0));
}

// A hierarchy of up to three values has no level to spare at its top.
int32_t SolverTuning::GetTopHierarchyLevel(const NetworkDataset& network) {
  constexpr int32_t kFewValues = 3;
  const int32_t level = std::max(1, GetSolverSettingInt(kMultiAStar, L"TopHierarchyLevel", 1));
  const HierarchySettings& hierarchy = definition_.hierarchy;
  // These cheap tests come first because the next line can scan every arc. A last maximum of 3 or
  // more already puts the lowest roads above 3. With maxima of 1 and 2, a largest arc value of 3
  // gives level 1, and 4 keeps the level.
  if (level == 1 || hierarchy.max_values.size() < 2 || hierarchy.max_values.back() >= kFewValues) return level;
  return LowestRoadsValue(network, hierarchy) <= kFewValues ? 1 : level;
}

double SolverTuning::GetRouteCutoff() {
  constexpr double kNone = std::numeric_limits<double>::max();
  const double cutoff = GetSolverSettingDouble(kMultiAStar, L"RouteCutoff", kNone);
  return cutoff > 0 ? cutoff : kNone;
}

bool SolverTuning::GetInputInvariantSearch() {
  return GetSolverSettingInt(kMultiAStar, L"InputInvariantSearch", 0) != 0;
}

double SolverTuning::GetRoadClosurePenaltyFactor() {
  constexpr double kDefault = 40;
  const double factor = GetSolverSettingDouble(kTravexor, L"RoadClosurePenaltyFactor", kDefault);
  // From 0 to 1, both included, the default replaces the factor; 1.5 is returned as it is.
  return factor >= 0 && factor <= 1 ? kDefault : factor;
}

bool SolverTuning::GetIgnoreRoadClosures(std::wstring_view kind_group) {
  const auto ignored = [&](std::wstring_view key) { return GetSolverSettingInt(key, L"IgnoreRoadClosures", 0) != 0; };
  // The group can add to the general setting but not undo it. An override is found by name
  // whatever the key, so an override of 0 beats the stored values of both.
  return ignored(kTravexor) || (!kind_group.empty() && ignored(kind_group));
}

int32_t SolverTuning::GetSolverThreadCount() {
  constexpr std::wstring_view kName = L"ThreadCount";
  const int32_t count = GetSolverSettingInt(kTravexor, kName, kThreadCountNotSet);
  if (count != kThreadCountNotSet || !QueryHostCondition()) return count;
  if (!definition_.overrides) definition_.overrides = Make<PropertySet>();
  // Later calls find this override and return 1 without asking the host again. The property set
  // may be shared, so its other holders see the entry too.
  definition_.overrides->SetProperty(kName, L"1");
  return 1;
}

bool ReadUseRuntimeFlag(const NetworkDataset* network, const PropertySet* overrides) {
  // A missing override, or one that does not read as a boolean, counts as yes.
  const bool wanted = !overrides || overrides->GetProperty(L"UseRuntime").TryBool().value_or(true);
  return wanted && network && network->SupportsSearchEngine();
}

}  // namespace kovu
