#include "travexor/gptools/network_dataset/update_traffic_data.h"

#include <algorithm>

#include "platform/framework/files.h"
#include "platform/framework/text.h"
#include "platform/geoprocessing/simple_values.h"
#include "travexor/gptools/framework/parameter_tables.h"
#include "travexor/traffic/providers/messages.h"
#include "travexor/traffic/providers/speed_update.h"
#include "travexor/traffic/providers/tomtom_loader.h"

namespace kovu {
namespace {

namespace msg = gp::msg;

constexpr int32_t kDefaultUpdateInterval = 15;
constexpr int32_t kDefaultPredictionCutoff = 120;

const TrafficProviderDescription* FindProvider(const std::vector<TrafficProviderDescription>& providers,
                                               std::wstring_view name) {
  const auto found =
      std::ranges::find_if(providers, [&](const TrafficProviderDescription& p) { return EqualsNoCase(p.name, name); });
  return found == providers.end() ? nullptr : &*found;
}

std::vector<std::wstring> RegionNames(const TrafficProviderDescription& provider) {
  std::vector<std::wstring> names;
  for (const auto& region : provider.regions) names.push_back(region->name());
  std::ranges::sort(names, [](const std::wstring& a, const std::wstring& b) { return CompareNoCase(a, b) < 0; });
  return names;
}

/// The regions of the provider that the user chose, in the order chosen.
TrafficRegions SelectTrafficRegions(const TrafficProviderDescription& provider,
                                    const std::vector<std::wstring>& names) {
  if (names.empty()) throw HrException(E_FAIL, L"No region was chosen.");
  TrafficRegions selected;
  std::wstring unknown;
  for (const std::wstring& name : names) {
    if (name.empty()) throw gp::ToolError(gp::Error(0, Message::TrafficRegionsEmpty));
    const auto found =
        std::ranges::find_if(provider.regions, [&](const auto& r) { return EqualsNoCase(r->name(), name); });
    if (found == provider.regions.end()) {
      unknown += (unknown.empty() ? L"" : L" | ") + name;
    } else {
      selected.push_back(*found);
    }
  }
  if (!unknown.empty()) throw gp::ToolError(gp::Error(0, Message::TrafficRegionsUnknown(unknown)));
  return selected;
}

/// The password as the user typed it; its text form is only stars.
std::wstring PasswordOf(const gp::Parameter& parameter) {
  const Ref<gp::PasswordValue> password = As<gp::PasswordValue>(parameter.value.get());
  return password ? password->Secret() : parameter.Text();
}

void SetMinutes(gp::Parameter& parameter, std::optional<uint32_t> minutes, std::optional<int32_t> fallback) {
  if (minutes) return parameter.Set(Variant(static_cast<int32_t>(*minutes)));
  if (fallback) parameter.Set(Variant(*fallback));
}

}  // namespace

const std::vector<TrafficProviderDescription>& GPRZUpdateTrafficData::Providers() const {
  if (!providers_) providers_ = ReadTrafficProviders(TrafficProvidersFile());
  return providers_->speed_providers;
}

gp::Parameters GPRZUpdateTrafficData::ParameterInfo() const {
  gp::Parameters parameters = UpdateTrafficDataParameters();
  gp::Parameter& provider = parameters[kProvider];
  for (const TrafficProviderDescription& description : Providers()) {
    if (!description.regions.empty()) provider.domain.keywords.push_back(description.name);
  }
  parameters[kCompress].domain = gp::MakeBooleanDomain(L"COMPRESS", L"NO_COMPRESS");
  parameters[kSpeedUnit].domain = gp::Keywords({L"MPH", L"KPH"});
  parameters[kCertificate].domain.extensions = {L"pem"};
  // The table made the values already, so the defaults are given both ways.
  const auto start_with = [&](std::wstring_view name, std::wstring initial) {
    parameters[name].initial = initial;
    parameters[name].SetText(initial);
  };
  if (!provider.domain.keywords.empty()) start_with(kProvider, provider.domain.keywords.front());
  start_with(kCompress, L"NO_COMPRESS");
  start_with(kSpeedUnit, L"MPH");
  return parameters;
}

void GPRZUpdateTrafficData::UpdateParameters(gp::Parameters& parameters, gp::Environment&) {
  gp::Parameter& provider_parameter = parameters[kProvider];
  const TrafficProviderDescription* provider = FindProvider(Providers(), provider_parameter.Text());
  if (provider == nullptr) return;
  gp::Parameter& regions = parameters[kRegions];
  std::vector<std::wstring> names = RegionNames(*provider);
  const bool changed = provider_parameter.TakeAltered() || regions.domain.keywords != names;
  regions.domain.keywords = std::move(names);
  if (!changed) return;

  const bool key = provider->class_id == CLSID_TomTomTrafficProvider;
  gp::Parameter& user_name = parameters[kUserName];
  if (!user_name.altered) {
    user_name.SetText(key ? kTomTomKeyUserName : L"");
    user_name.enabled = !key;
  }
  if (regions.IsEmpty()) regions.List() = regions.domain.keywords;
  const auto set_default = [&](std::wstring_view name, std::optional<uint32_t> minutes,
                               std::optional<int32_t> fallback) {
    gp::Parameter& parameter = parameters[name];
    if (!parameter.altered) SetMinutes(parameter, minutes, fallback);
  };
  set_default(kUpdateInterval, provider->update_interval_minutes, kDefaultUpdateInterval);
  set_default(kPredictionCutoff, provider->prediction_cutoff_minutes, kDefaultPredictionCutoff);
  set_default(kMaximumFileAge, provider->max_file_age_minutes, std::nullopt);
}

void GPRZUpdateTrafficData::Execute(gp::Parameters& parameters, gp::Execution& run) {
  parameters[kUpdateSucceeded].Set(Variant(false));
  const std::wstring provider_name = parameters[kProvider].Text();
  if (provider_name.empty()) throw HrException(E_INVALIDARG, L"No traffic provider was given.");
  const TrafficProviderDescription* description = FindProvider(Providers(), provider_name);
  if (description == nullptr) throw gp::ToolError(msg::kTrafficDataUpdateFailed);
  const std::unique_ptr<TrafficProvider> provider = CreateTrafficProvider(description->class_id);

  const TrafficCredentialTexts credentials{parameters[kUserName].Text(), PasswordOf(parameters[kPassword]),
                                           parameters[kCertificate].Text()};
  SpeedUpdateRequest request;
  request.output_folder = ToPath(parameters[kOutputFolder].Text());
  request.prediction_cutoff_minutes = parameters[kPredictionCutoff].Long().value_or(0);
  request.folder.update_interval_minutes = parameters[kUpdateInterval].Long().value_or(0);
  if (const std::optional<int32_t> age = parameters[kMaximumFileAge].Long(); age && *age >= 0) {
    request.folder.age_limit_minutes = age;
  }
  request.folder.compression = parameters[kCompress].Bool() ? TrafficCompression::kGzip : TrafficCompression::kNone;
  request.unit =
      EqualsNoCase(parameters[kSpeedUnit].Text(), L"KPH") ? SpeedUnit::kKilometersPerHour : SpeedUnit::kMilesPerHour;
  if (request.folder.update_interval_minutes < 0 || request.prediction_cutoff_minutes < 0) {
    throw HrException(E_INVALIDARG, L"The update interval and the prediction cutoff cannot be negative.");
  }
  try {
    const TrafficRegions regions = SelectTrafficRegions(*description, parameters[kRegions].List());
    UpdateTrafficSpeedData(*provider, credentials, regions, request, &run.messages, &run.track_cancel);
  } catch (const gp::ToolError&) {
    run.messages.Add(gp::Error(msg::kTrafficDataUpdateFailed));
    throw;
  } catch (const HrException& failure) {
    if (failure.Code() == kTrafficSignInRefused) return run.messages.Add(gp::Error(msg::kTrafficSignInRefused));
    if (failure.Code() == kTrafficFileForbidden) return run.messages.Add(gp::Error(msg::kTrafficFileForbidden));
    if (failure.Code() == E_ABORT) throw;
    run.messages.AddError(failure.Code(), failure.GetErrorDescription());
    throw gp::ToolError(gp::Error(msg::kTrafficDataUpdateFailed), failure.Code());
  }
  parameters[kUpdateSucceeded].Set(Variant(true));
}

}  // namespace kovu
