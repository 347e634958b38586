/*
 * Sets up and runs the download of traffic speeds, which the shared updater carries out. The
 * parameter list comes from a common table and gets its domains and starting values here. When the
 * provider is followed to a new choice, the password and the times that the user has not altered
 * are set anew. Execution resolves the provider and the credentials first, then selects the
 * regions and calls the updater inside RunTrafficUpdate.
 */
#include "travexor/gptools/network_dataset/update_traffic_data.h"

#include "platform/framework/text.h"
#include "platform/geoprocessing/simple_values.h"
#include "platform/network/traffic_table.h"
#include "travexor/gptools/framework/parameter_tables.h"
#include "travexor/gptools/network_dataset/traffic_tool_support.h"
#include "travexor/traffic/providers/traffic_values.h"

namespace kovu {
namespace {

namespace msg = gp::msg;

constexpr int32_t kDefaultUpdateInterval = 15;
constexpr int32_t kDefaultPredictionCutoff = 120;

// The provider's own minutes win over the fallback, and with neither the parameter keeps its
// value. With a fallback of 15, a provider that states 5 gives 5, and one that states nothing
// gives 15.
void SetMinutes(gp::Parameter& parameter, std::optional<uint32_t> minutes, std::optional<int32_t> fallback) {
  if (minutes) return parameter.Set(Variant(static_cast<int32_t>(*minutes)));
  if (fallback) parameter.Set(Variant(*fallback));
}

}  // namespace

gp::Parameters GPRZUpdateTrafficData::ParameterInfo() const {
  gp::Parameters parameters = UpdateTrafficDataParameters();
  OfferTrafficProviders(parameters[kProvider], Providers());
  parameters[kCompress].domain = gp::MakeBooleanDomain(L"COMPRESS", L"NO_COMPRESS");
  parameters[kSpeedUnit].domain = gp::Keywords({L"MPH", L"KPH"});
  parameters[kCertificate].domain.extensions = {L"pem"};
  // The table made the values already, so the defaults are given both ways.
  const auto start_with = [&](std::wstring_view name, std::wstring initial) {
    parameters[name].initial = initial;
    parameters[name].SetText(initial);
  };
  start_with(kCompress, L"NO_COMPRESS");
  start_with(kSpeedUnit, L"MPH");
  return parameters;
}

void GPRZUpdateTrafficData::UpdateParameters(gp::Parameters& parameters, gp::Environment&) {
  const TrafficProviderEntry* provider = FindTrafficProvider(Providers(), parameters[kProvider].Text());
  if (provider == nullptr) return;
  // When this returns false, the password and the times below stay as they are.
  if (!FollowTrafficProvider(*provider, parameters[kProvider], parameters[kUserName], parameters[kRegions])) return;
  if (!parameters[kPassword].altered) parameters[kPassword].Clear();
  const auto set_default = [&](std::wstring_view name, std::optional<uint32_t> minutes,
                               std::optional<int32_t> fallback) {
    gp::Parameter& parameter = parameters[name];
    if (!parameter.altered) SetMinutes(parameter, minutes, fallback);
  };
  set_default(kUpdateInterval, provider->update_interval_minutes, kDefaultUpdateInterval);
  set_default(kPredictionCutoff, provider->prediction_cutoff_minutes, kDefaultPredictionCutoff);
  // There is no fallback for the file age: a provider that states none leaves the parameter
  // untouched.
  set_default(kMaximumFileAge, provider->max_file_age_minutes, std::nullopt);
}

void GPRZUpdateTrafficData::Execute(gp::Parameters& parameters, gp::Execution& run) {
  // Set before anything below can throw, so that a run that ends early still reports false.
  parameters[kUpdateSucceeded].Set(Variant(false));
  const std::wstring provider_name = parameters[kProvider].Text();
  if (provider_name.empty()) throw HrException(E_INVALIDARG, L"No traffic provider was given.");
  const TrafficProviderEntry& description =
      RequireTrafficProvider(Providers(), provider_name, run, msg::kTrafficDataUpdateFailed);
  const TrafficCredentialTexts credentials =
      TrafficCredentialsOf(parameters[kUserName], parameters[kPassword], parameters[kCertificate]);
  const std::optional<int32_t> age = parameters[kMaximumFileAge].Long();
  // Any text but KPH, an empty one included, counts as miles per hour; the case of the letters
  // does not matter.
  const SpeedUnit unit =
      EqualsNoCase(parameters[kSpeedUnit].Text(), L"KPH") ? SpeedUnit::kKilometersPerHour : SpeedUnit::kMilesPerHour;
  RunTrafficUpdate(run, msg::kTrafficDataUpdateFailed, [&] {
    const TrafficRegions regions = SelectTrafficRegions(description, parameters[kRegions].List());
    // An interval or cutoff left empty is passed as 0. The age is passed only from 0 upwards: 30
    // goes as 30, while -1 or no value becomes an empty Variant.
    Check(Updater().UpdateSpeedsWithUnits(
        description.class_id, traffic::CredentialsObjectOf(credentials), traffic::RegionObjectsOf(regions),
        parameters[kOutputFolder].Text(), parameters[kUpdateInterval].Long().value_or(0),
        parameters[kPredictionCutoff].Long().value_or(0), parameters[kCompress].Bool(),
        age && *age >= 0 ? Variant(*age) : Variant(), static_cast<int32_t>(unit), &run.messages, &run.track_cancel));
    parameters[kUpdateSucceeded].Set(Variant(true));
  });
}

}  // namespace kovu
