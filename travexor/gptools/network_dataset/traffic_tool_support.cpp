#include "travexor/gptools/network_dataset/traffic_tool_support.h"

#include <algorithm>
#include <fstream>

#include "platform/com/class_registry.h"
#include "platform/framework/arrays.h"
#include "platform/framework/files.h"
#include "platform/framework/text.h"
#include "platform/geoprocessing/simple_values.h"
#include "travexor/base/messages.h"
#include "travexor/interfaces/class_ids/traffic.h"
#include "travexor/traffic/providers/messages.h"
#include "travexor/traffic/providers/provider_description.h"
#include "travexor/traffic/providers/tomtom_loader.h"
#include "travexor/traffic/providers/traffic_updater.h"

namespace kovu {

namespace msg = gp::msg;

namespace {

/// The choice of a provider or of regions has no number of its own in the catalogue: the error is its text alone.
GPMessage RegionError(std::wstring text) { return {.severity = Severity::kError, .text = std::move(text)}; }

/// The descriptions of an array of them, as plain values.
std::vector<TrafficProviderEntry> ProviderEntriesOf(const ObjectArray& descriptions) {
  std::vector<TrafficProviderEntry> plain;
  for (const Ref<IUnknown>& description : descriptions) {
    plain.push_back(traffic::ProviderEntryOf(*Require<ITrafficProviderDescription>(description)));
  }
  return plain;
}

}  // namespace

ITrafficUpdater2& GPRZTrafficUpdateTool::Updater() const {
  if (!updater_) updater_ = Create<ITrafficUpdater2>(CLSID_TrafficUpdater);
  return *updater_;
}

const TrafficProviders& GPRZTrafficUpdateTool::ProvidersFile() const {
  if (!providers_) {
    const Ref<ITrafficProvidersInfo> info = Require<ITrafficProvidersInfo>(&Updater());
    providers_ = TrafficProviders{ProviderEntriesOf(*Get(info, &ITrafficProvidersInfo::GetSpeedProviders)),
                                  ProviderEntriesOf(*Get(info, &ITrafficProvidersInfo::GetIncidentProviders))};
  }
  return *providers_;
}

const TrafficProviderEntry* FindTrafficProvider(const std::vector<TrafficProviderEntry>& providers,
                                                std::wstring_view name) {
  const auto found =
      std::ranges::find_if(providers, [&](const TrafficProviderEntry& p) { return EqualsNoCase(p.name, name); });
  return found == providers.end() ? nullptr : &*found;
}

const TrafficProviderEntry& RequireTrafficProvider(const std::vector<TrafficProviderEntry>& providers,
                                                   std::wstring_view name, gp::Execution& run, int32_t failed) {
  if (const TrafficProviderEntry* found = FindTrafficProvider(providers, name)) return *found;
  // A file that is not there offers nothing, as does one that the setting names wrongly: its name says which.
  const std::filesystem::path file = TrafficProvidersFile();
  std::error_code unseen;
  if (!std::filesystem::is_regular_file(file, unseen) || !std::ifstream(file)) {
    run.messages.Add(gp::Error(failed));
    throw gp::ToolError(RegionError(Format(L"The providers file \"{}\" cannot be read.", PathText(file))));
  }
  std::vector<std::wstring> names;
  for (const TrafficProviderEntry& provider : providers) names.push_back(provider.name);
  run.messages.Add(gp::Error(failed));
  throw gp::ToolError(RegionError(Format(L"The providers file has no provider \"{}\". It has: {}.", name,
                                         names.empty() ? L"none" : Join(names, L" | "))));
}

std::vector<std::wstring> TrafficRegionNames(const TrafficProviderEntry& provider) {
  std::vector<std::wstring> names;
  for (const auto& region : provider.regions) names.push_back(region->name());
  std::ranges::sort(names, [](const std::wstring& a, const std::wstring& b) { return CompareNoCase(a, b) < 0; });
  return names;
}

TrafficRegions SelectTrafficRegions(const TrafficProviderEntry& provider, const std::vector<std::wstring>& names) {
  if (names.empty()) throw HrException(E_FAIL, L"No region was chosen.");
  TrafficRegions selected;
  std::wstring unknown;
  for (const std::wstring& name : names) {
    if (name.empty()) throw gp::ToolError(RegionError(std::wstring(Message::TrafficRegionsEmpty)));
    const auto found =
        std::ranges::find_if(provider.regions, [&](const auto& r) { return EqualsNoCase(r->name(), name); });
    if (found == provider.regions.end()) {
      unknown += (unknown.empty() ? L"" : L" | ") + name;
    } else {
      selected.push_back(*found);
    }
  }
  if (!unknown.empty()) throw gp::ToolError(RegionError(Message::TrafficRegionsUnknown(unknown)));
  return selected;
}

TrafficCredentialTexts TrafficCredentialsOf(const gp::Parameter& user_name, const gp::Parameter& password,
                                            const gp::Parameter& certificate) {
  const Ref<gp::PasswordValue> secret = As<gp::PasswordValue>(password.value.get());
  return {user_name.Text(), secret ? secret->Secret() : password.Text(), certificate.Text()};
}

void OfferTrafficProviders(gp::Parameter& provider, const std::vector<TrafficProviderEntry>& providers) {
  for (const TrafficProviderEntry& description : providers) {
    if (!description.regions.empty()) provider.domain.keywords.push_back(description.name);
  }
  if (provider.domain.keywords.empty()) return;
  // The table made the value already, so the default is given both ways.
  provider.initial = provider.domain.keywords.front();
  provider.SetText(provider.initial);
}

bool FollowTrafficProvider(const TrafficProviderEntry& provider, gp::Parameter& provider_parameter,
                           gp::Parameter& user_name, gp::Parameter& regions) {
  std::vector<std::wstring> names = TrafficRegionNames(provider);
  const bool changed = provider_parameter.TakeAltered() || regions.domain.keywords != names;
  regions.domain.keywords = std::move(names);
  if (!changed) return false;

  const bool key = provider.class_id == CLSID_TomTomTrafficProvider;
  if (!user_name.altered) {
    user_name.SetText(key ? kTomTomKeyUserName : L"");
    user_name.enabled = !key;
  }
  if (regions.IsEmpty()) regions.List() = regions.domain.keywords;
  return true;
}

void RunTrafficUpdate(gp::Execution& run, int32_t failed, const std::function<void()>& update) {
  try {
    update();
  } catch (const gp::ToolError&) {
    run.messages.Add(gp::Error(failed));
    throw;
  } catch (const HrException& failure) {
    if (failure.Code() == kTrafficSignInRefused) return run.messages.Add(gp::Error(msg::kTrafficSignInRefused));
    if (failure.Code() == kTrafficFileForbidden) return run.messages.Add(gp::Error(msg::kTrafficFileForbidden));
    if (failure.Code() == E_ABORT) throw;
    // A failure that crossed an object's boundary without a text, as running out of memory does, is told by its code.
    std::wstring reason = failure.GetErrorDescription();
    if (reason.empty()) reason = failure.Code() == E_OUTOFMEMORY ? Message::OutOfMemory : Message::UnexpectedError;
    run.messages.AddError(failure.Code(), reason);
    throw gp::ToolError(gp::Error(failed), failure.Code());
  }
}

}  // namespace kovu
