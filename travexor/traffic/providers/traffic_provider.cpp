/*
 * Builds the enumerators through which an update reads a provider's speeds and incidents, and
 * finds providers by their class. The base class holds the common path: it drops regions without
 * feeds, then has the enumerator's callback ask the concrete provider for a loader factory. The
 * concrete providers supply the factories, and for speeds may also wrap the source. A single table
 * ties each class ID and program ID to its provider, and both lookups at the end read it.
 */
#include "travexor/traffic/providers/traffic_provider.h"

#include "platform/framework/text.h"
#include "travexor/interfaces/class_ids/traffic.h"
#include "travexor/traffic/providers/navteq_loader.h"
#include "travexor/traffic/providers/tomtom_loader.h"

namespace kovu {
namespace {

TrafficRegions RegionsWithFeeds(const TrafficRegions& regions) {
  TrafficRegions loaded;
  for (const std::shared_ptr<const TrafficRegionEntry>& region : regions) {
    // Copies the pointer, not the entry, and keeps the order. If no region is left, the enumerator
    // gets an empty list, which is no error here.
    if (!region->feeds().empty()) loaded.push_back(region);
  }
  return loaded;
}

struct ProviderClass {
  Guid class_id;
  std::wstring_view prog_id;
  // A plain function pointer, to which a lambda without captures converts; this is what lets the
  // table be constexpr.
  std::unique_ptr<TrafficDataProvider> (*create)();
};

// A new provider needs a row here to be found by either of its IDs.
constexpr ProviderClass kProviderClasses[] = {
    {CLSID_TomTomTrafficProvider, L"kovuTravexor.TomTomTrafficProvider",
     []() -> std::unique_ptr<TrafficDataProvider> { return std::make_unique<TomTomDataProvider>(); }},
    {CLSID_NavteqTrafficProvider, L"kovuTravexor.NavteqTrafficProvider",
     []() -> std::unique_ptr<TrafficDataProvider> { return std::make_unique<NavteqDataProvider>(); }},
};

}  // namespace

std::unique_ptr<RegionSpeedEnumerator> TrafficDataProvider::GetRegionSpeeds(int32_t cutoff_minutes,
                                                                            const TrafficRegions& regions,
                                                                            const TrafficCredentialTexts& credentials) {
  const TrafficRegions loaded = RegionsWithFeeds(regions);
  // The callback captures locals and parameters by reference, so it may run only while this method
  // does, not be stored for later.
  return std::make_unique<RegionSpeedEnumerator>([&](TemporaryFolderProvider& folders) {
    // The factory is gone when the callback returns: the enumerator can use it only while it is
    // being constructed.
    const std::unique_ptr<ProviderLoaderFactory> factory =
        CreateSpeedLoaderFactory(credentials, folders, cutoff_minutes);
    // The provider's chance to put its own source around the plain one; incidents have no such
    // step.
    return WrapSpeedEnumerator(std::make_unique<TrafficDataEnumerator>(*factory, loaded));
  });
}

std::unique_ptr<RegionIncidentEnumerator> TrafficDataProvider::GetRegionIncidents(
    const TrafficRegions& regions, const TrafficCredentialTexts& credentials) {
  const TrafficRegions loaded = RegionsWithFeeds(regions);
  return std::make_unique<RegionIncidentEnumerator>([&](TemporaryFolderProvider& folders) {
    const std::unique_ptr<ProviderLoaderFactory> factory = CreateIncidentLoaderFactory(credentials, folders);
    return std::make_unique<TrafficDataEnumerator>(*factory, loaded);
  });
}

std::unique_ptr<ProviderLoaderFactory> TomTomDataProvider::CreateIncidentLoaderFactory(
    const TrafficCredentialTexts& credentials, TemporaryFolderProvider& folders) {
  // The factory takes its own copy of the credentials but only a reference to the folder provider,
  // which must outlive it.
  return std::make_unique<TomTomIncidentLoaderFactory>(credentials, folders);
}

std::unique_ptr<ProviderLoaderFactory> NavteqDataProvider::CreateIncidentLoaderFactory(
    const TrafficCredentialTexts& credentials, TemporaryFolderProvider& folders) {
  return std::make_unique<NavteqIncidentLoaderFactory>(credentials, folders);
}

// The cutoff is left unnamed because the TomTom loader has no use for it.
std::unique_ptr<ProviderLoaderFactory> TomTomDataProvider::CreateSpeedLoaderFactory(
    const TrafficCredentialTexts& credentials, TemporaryFolderProvider& folders, double) {
  return std::make_unique<TomTomSpeedLoaderFactory>(credentials, folders);
}

std::unique_ptr<ProviderLoaderFactory> NavteqDataProvider::CreateSpeedLoaderFactory(
    const TrafficCredentialTexts& credentials, TemporaryFolderProvider& folders, double cutoff_minutes) {
  return std::make_unique<NavteqSpeedLoaderFactory>(credentials, folders, cutoff_minutes);
}

// The wrapper takes over the source, and the caller keeps only the wrapper.
std::unique_ptr<TrafficDataSource> NavteqDataProvider::WrapSpeedEnumerator(std::unique_ptr<TrafficDataSource> source) {
  return std::make_unique<NavteqSpeedsAlignment>(std::move(source));
}

// Makes a new provider on each call; null for a class that the table does not hold.
std::unique_ptr<TrafficDataProvider> DataProviderOf(const Guid& class_id) {
  for (const ProviderClass& provider : kProviderClasses) {
    if (provider.class_id == class_id) return provider.create();
  }
  return nullptr;
}

std::optional<Guid> TrafficProviderClassOf(std::wstring_view text) {
  // An opening brace settles that the text is a class ID: if it does not parse or is unknown, the
  // program IDs are not tried.
  if (text.starts_with(L'{')) {
    const std::optional<Guid> class_id = Guid::Parse(text);
    // The provider made here only shows that the class is known, and is dropped at once.
    if (class_id && DataProviderOf(*class_id)) return class_id;
    return std::nullopt;
  }
  for (const ProviderClass& provider : kProviderClasses) {
    // Case does not matter: "KOVUTRAVEXOR.TOMTOMTRAFFICPROVIDER" gives the TomTom class ID too.
    if (EqualsNoCase(provider.prog_id, text)) return provider.class_id;
  }
  return std::nullopt;
}

}  // namespace kovu
