/*
 * Turns each call on the updater into checked inputs, a provider object and a hand-off to the code
 * that writes the results. The speed path packs its arguments into one request and passes it with
 * the provider and regions to UpdateTrafficSpeedData; the incident path asks the provider for an
 * enumerator and passes that to WriteIncidentFeatures. Helpers refuse bad input by throwing inside
 * Guard, whose HRESULT is the outcome of the call. Both provider lists come from one cached
 * reading of the description file, and callers receive objects copied from it.
 */
#include "travexor/traffic/providers/traffic_updater.h"

#include "platform/com/class_registry.h"
#include "platform/framework/arrays.h"
#include "platform/framework/files.h"
#include "travexor/traffic/providers/incident_features.h"
#include "travexor/traffic/providers/speed_update.h"

namespace kovu::traffic {
namespace {

/// Empty when the file gives none.
Variant MinutesValue(std::optional<uint32_t> minutes) {
  // Widened to 64 bits because the count is unsigned: 3000000000 minutes would turn negative in a
  // signed 32-bit value.
  return minutes ? Variant(static_cast<int64_t>(*minutes)) : Variant();
}

// The way back from MinutesValue. A value that gives no whole number, a negative one or one past
// 32 bits counts as not given instead of wrapping: 4294967295 is kept, while a bare cast would
// make 4294967296 a 0.
std::optional<uint32_t> MinutesOf(const Variant& value) {
  const std::optional<int64_t> minutes = value.TryInt64();
  if (!minutes || *minutes < 0 || *minutes > UINT32_MAX) return std::nullopt;
  return static_cast<uint32_t>(*minutes);
}

// Each description object holds its own copy of an entry, so the array stays usable after the
// updater and its cached list are gone.
Ref<ObjectArray> CopyProviderDescriptions(const std::vector<TrafficProviderEntry>& entries) {
  const Ref<ObjectArray> objects = Make<ObjectArray>();
  for (const TrafficProviderEntry& entry : entries) objects->push_back(Make<TrafficProviderDescription>(entry));
  return objects;
}

/// A new provider of the class, for one update.
template <class Provider>
Ref<Provider> CreateTrafficProvider(const Guid& provider_class) {
  // Checked here as well as in RequireUpdateInputs, because GetIncidentFields comes straight here
  // without that check.
  if (provider_class.IsNull()) throw HrException(E_INVALIDARG, L"No traffic provider class was given.");
  return Create<Provider>(provider_class);
}

// Only null is refused. An empty array of regions passes, and so do credentials with none of their
// texts set.
void RequireUpdateInputs(const Guid& provider_class, ITrafficProviderCredentials* credentials,
                         const ObjectArray* regions) {
  if (provider_class.IsNull() || !credentials || !regions) {
    throw HrException(E_INVALIDARG, L"A traffic update needs a provider class, credentials and regions.");
  }
}

// Asked before SpeedRequestOf casts the number, so that a request cannot carry an enumerator other
// than these two.
constexpr bool IsSpeedUnit(int32_t units) {
  return units == static_cast<int32_t>(SpeedUnit::kMilesPerHour) ||
         units == static_cast<int32_t>(SpeedUnit::kKilometersPerHour);
}

/// What the speed update is asked for, refused with E_INVALIDARG where it is out of range.
SpeedUpdateRequest SpeedRequestOf(std::wstring_view output_folder, int32_t update_interval_minutes,
                                  int32_t prediction_cutoff_minutes, bool compress, const Variant& max_file_age_minutes,
                                  int32_t speed_units) {
  if (output_folder.empty()) throw HrException(E_INVALIDARG, L"A speed update needs an output folder.");
  if (update_interval_minutes < 0 || prediction_cutoff_minutes < 0) {
    throw HrException(E_INVALIDARG, L"The update interval and the prediction cutoff cannot be negative.");
  }
  // Only a 32-bit integer variant counts as an age. An empty variant means that no age is given;
  // one holding text or a double is refused rather than converted, even where its value is a whole
  // number. An age of 0 passes.
  const bool age_given = max_file_age_minutes.Type() == VT_I4;
  if (!age_given && max_file_age_minutes.HasValue()) {
    throw HrException(E_INVALIDARG, L"The maximum file age is a whole number of minutes, or nothing.");
  }
  if (age_given && max_file_age_minutes.ToInt32() < 0) {
    throw HrException(E_INVALIDARG, L"The maximum file age cannot be negative.");
  }
  if (!IsSpeedUnit(speed_units)) {
    throw HrException(E_INVALIDARG, L"The speed unit is 30 for miles per hour or 31 for kilometres per hour.");
  }
  // Filled only once every argument has passed. Without an age, age_limit_minutes keeps whatever a
  // new request starts with.
  SpeedUpdateRequest request;
  request.output_folder = ToPath(output_folder);
  request.prediction_cutoff_minutes = prediction_cutoff_minutes;
  request.folder.update_interval_minutes = update_interval_minutes;
  if (age_given) request.folder.age_limit_minutes = max_file_age_minutes.ToInt32();
  request.folder.compression = compress ? TrafficCompression::kGzip : TrafficCompression::kNone;
  request.unit = static_cast<SpeedUnit>(speed_units);
  return request;
}

}  // namespace

// Builds new region objects at each call, so a caller who changes one alters neither the stored
// entry nor what the next caller gets.
HRESULT TrafficProviderDescription::get_Regions(Ref<ObjectArray>* regions) {
  return Guard([&] { Out(regions) = RegionObjectsOf(entry_.regions); });
}

HRESULT TrafficProviderDescription::get_UpdateIntervalInMinutes(Variant* minutes) {
  return Give(minutes, MinutesValue(entry_.update_interval_minutes));
}

HRESULT TrafficProviderDescription::get_PredictionCutoffInMinutes(Variant* minutes) {
  return Give(minutes, MinutesValue(entry_.prediction_cutoff_minutes));
}

HRESULT TrafficProviderDescription::get_MaxFileAgeInMinutes(Variant* minutes) {
  return Give(minutes, MinutesValue(entry_.max_file_age_minutes));
}

// Reads through the interface alone, so it takes any implementation of a description and not just
// the class above. Minutes that MinutesOf cannot represent arrive as not given.
TrafficProviderEntry ProviderEntryOf(ITrafficProviderDescription& description) {
  TrafficProviderEntry plain{
      .name = Get(description, &ITrafficProviderDescription::get_Name),
      .update_interval_minutes = MinutesOf(Get(description, &ITrafficProviderDescription::get_UpdateIntervalInMinutes)),
      .prediction_cutoff_minutes =
          MinutesOf(Get(description, &ITrafficProviderDescription::get_PredictionCutoffInMinutes)),
      .max_file_age_minutes = MinutesOf(Get(description, &ITrafficProviderDescription::get_MaxFileAgeInMinutes)),
      .class_id = Get(description, &ITrafficProviderDescription::get_ProviderClassID),
  };
  // RegionsIn returns a list with its own references, so the loop does not depend on the temporary
  // array that get_Regions handed out.
  for (const Ref<ITrafficRegion>& region : RegionsIn(*Get(description, &ITrafficProviderDescription::get_Regions))) {
    plain.regions.push_back(PlainRegionOf(*region));
  }
  return plain;
}

HRESULT TrafficUpdater::UpdateSpeeds(const Guid& provider_class, ITrafficProviderCredentials* credentials,
                                     const ObjectArray* regions, std::wstring_view output_folder,
                                     int32_t update_interval_minutes, int32_t prediction_cutoff_minutes, bool compress,
                                     const Variant& max_file_age_minutes, Messages* messages, TrackCancel* cancel) {
  const HRESULT result = UpdateSpeedsWithUnits(
      provider_class, credentials, regions, output_folder, update_interval_minutes, prediction_cutoff_minutes, compress,
      max_file_age_minutes, static_cast<int32_t>(SpeedUnit::kMilesPerHour), messages, cancel);
  // Callers of this method see S_OK for any success code; failures pass through unchanged.
  return Failed(result) ? result : S_OK;
}

HRESULT TrafficUpdater::UpdateSpeedsWithUnits(const Guid& provider_class, ITrafficProviderCredentials* credentials,
                                              const ObjectArray* regions, std::wstring_view output_folder,
                                              int32_t update_interval_minutes, int32_t prediction_cutoff_minutes,
                                              bool compress, const Variant& max_file_age_minutes, int32_t speed_units,
                                              Messages* messages, TrackCancel* cancel) {
  return Guard([&] {
    // Both checks come before the provider is created, so a bad argument is refused without
    // loading a vendor's class.
    RequireUpdateInputs(provider_class, credentials, regions);
    const SpeedUpdateRequest request = SpeedRequestOf(output_folder, update_interval_minutes, prediction_cutoff_minutes,
                                                      compress, max_file_age_minutes, speed_units);
    // Speed updates need a class with ITrafficProvider2; incident updates and the field list ask
    // only for ITrafficProvider.
    const Ref<ITrafficProvider2> provider = CreateTrafficProvider<ITrafficProvider2>(provider_class);
    UpdateTrafficSpeedData(*provider, credentials, regions, request, messages, cancel);
  });
}

HRESULT TrafficUpdater::UpdateIncidents(const Guid& provider_class, ITrafficProviderCredentials* credentials,
                                        const ObjectArray* regions, Table* time_zones,
                                        const std::optional<std::wstring>& time_zone_field, Table* incidents,
                                        Messages* messages, TrackCancel* cancel) {
  return Guard([&] {
    RequireUpdateInputs(provider_class, credentials, regions);
    // True when exactly one of the two is given. Neither is fine and leaves the zones empty; a
    // table without a field name, or a name without a table, is refused.
    if ((time_zones != nullptr) != time_zone_field.has_value()) {
      throw HrException(E_INVALIDARG, L"Time zones need both their polygons and the field that names them.");
    }
    if (!incidents) throw HrException(E_INVALIDARG, L"An incident update needs the feature class of the incidents.");
    // Declared before the evaluator that is made from its address, and so destroyed after it.
    std::optional<TimeZoneBoundaries> zones;
    if (time_zones) zones = TimeZoneBoundaries{time_zones, *time_zone_field};
    const std::unique_ptr<LocalTimeFieldsEvaluator> local_times = LocalTimesOf(zones ? &*zones : nullptr);

    // Held in a local for the whole update: the enumerator declared after it goes first, then the
    // provider.
    const Ref<ITrafficProvider> provider = CreateTrafficProvider<ITrafficProvider>(provider_class);
    const std::unique_ptr<RegionIncidentEnumerator> entries =
        Get(provider, &ITrafficProvider::GetRegionIncidents, regions, credentials);
    WriteIncidentFeatures(*entries, local_times.get(), *incidents, messages, cancel);
  });
}

HRESULT TrafficUpdater::GetIncidentFields(const Guid& provider_class, std::vector<Field>* fields) {
  return Guard([&] {
    Out(fields) = Get(CreateTrafficProvider<ITrafficProvider>(provider_class), &ITrafficProvider::GetIncidentFields);
  });
}

HRESULT TrafficUpdater::GetSpeedProviders(Ref<ObjectArray>* providers) {
  return Guard([&] { Out(providers) = CopyProviderDescriptions(LoadProvidersXml().speed_providers); });
}

HRESULT TrafficUpdater::GetIncidentProviders(Ref<ObjectArray>* providers) {
  return Guard([&] { Out(providers) = CopyProviderDescriptions(LoadProvidersXml().incident_providers); });
}

// Reads the file at the first request for either list. If reading throws, providers_ stays empty
// and the next request tries again. Once filled it is not replaced, so the reference stays good as
// long as the updater lives.
const TrafficProviders& TrafficUpdater::LoadProvidersXml() {
  if (!providers_) providers_ = ReadTrafficProviders(TrafficProvidersFile());
  return *providers_;
}

}  // namespace kovu::traffic
