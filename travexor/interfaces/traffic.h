#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/com/ref.h"
#include "platform/com/variant.h"
#include "platform/store/field.h"

// The traffic objects that tools and scripts reach by class ID: the values that configure a traffic update, the
// providers of the vendors, and the updater that runs one update. Lists of objects travel as an ObjectArray.
namespace kovu {

class IncidentFileReader;
class Messages;
class ObjectArray;
class PropertySet;
class SpeedFileSource;
class Table;
class TrackCancel;
template <class Records>
class RegionEnumerator;
/// The files of an update, region by region, as the providers make them.
using RegionSpeedEnumerator = RegionEnumerator<SpeedFileSource>;
using RegionIncidentEnumerator = RegionEnumerator<IncidentFileReader>;

/// One download address of a region, with the other settings that its vendor needs.
struct ITrafficFeed : virtual IUnknown {
  static constexpr Iid<ITrafficFeed> kIid{"{29595A07-B4F4-45A7-A184-C4686EA89B4A}"};

  /// Null in a new feed.
  virtual HRESULT get_URL(BStr* url) = 0;
  /// E_INVALIDARG for null.
  virtual HRESULT put_URL(const BStr& url) = 0;
  /// A copy; an empty set when none was given.
  virtual HRESULT get_Properties(Ref<PropertySet>* properties) = 0;
  /// Keeps a copy. E_INVALIDARG for null.
  virtual HRESULT put_Properties(const PropertySet* properties) = 0;
};

/// One region of a provider: its feeds and the time zone of its local times.
struct ITrafficRegion : virtual IUnknown {
  static constexpr Iid<ITrafficRegion> kIid{"{6FD696C7-61E3-4580-A70D-C834E6D6F90A}"};

  /// Null in a new region.
  virtual HRESULT get_Name(BStr* name) = 0;
  /// E_INVALIDARG for null.
  virtual HRESULT put_Name(const BStr& name) = 0;
  /// A copy of every feed, in order; an empty array when none was given.
  virtual HRESULT get_Feeds(Ref<ObjectArray>* feeds) = 0;
  /// Keeps a copy of every feed. E_INVALIDARG for null, E_NOINTERFACE for an element that is no feed.
  virtual HRESULT put_Feeds(const ObjectArray* feeds) = 0;
  /// Empty in a new region.
  virtual HRESULT get_TimeZone(std::wstring* time_zone) = 0;
  /// E_INVALIDARG for null.
  virtual HRESULT put_TimeZone(const BStr& time_zone) = 0;
};

/// What a user gives to sign on to a vendor. It lives in this object only.
struct ITrafficProviderCredentials : virtual IUnknown {
  static constexpr Iid<ITrafficProviderCredentials> kIid{"{EFB550C2-C1EE-4726-AC0E-AF6FA1F7E642}"};

  /// Each is null until set; setting null clears it.
  virtual HRESULT get_UserName(BStr* user_name) = 0;
  virtual HRESULT put_UserName(const BStr& user_name) = 0;
  virtual HRESULT get_Password(BStr* password) = 0;
  virtual HRESULT put_Password(const BStr& password) = 0;
  /// The path of a client certificate file in PEM.
  virtual HRESULT get_CertificateFile(BStr* path) = 0;
  virtual HRESULT put_CertificateFile(const BStr& path) = 0;
};

/// The interval in which one speed value holds, as OLE dates.
struct ITimeSlice : virtual IUnknown {
  static constexpr Iid<ITimeSlice> kIid{"{D0FA9997-E17F-427B-9D7D-AA31CC87CCC7}"};

  virtual HRESULT get_Start(double* start) = 0;
  virtual HRESULT put_Start(double start) = 0;
  virtual HRESULT get_End(double* end) = 0;
  virtual HRESULT put_End(double end) = 0;
};

/// One provider of the provider description file. Every getter hands out a copy.
struct ITrafficProviderDescription : virtual IUnknown {
  static constexpr Iid<ITrafficProviderDescription> kIid{"{391064B9-7300-415C-AA2A-6E84DA040714}"};

  virtual HRESULT get_Name(std::wstring* name) = 0;
  /// New `ITrafficRegion` objects, in the order of the file.
  virtual HRESULT get_Regions(Ref<ObjectArray>* regions) = 0;
  /// Minutes as an unsigned integer, or empty when the file gives none.
  virtual HRESULT get_UpdateIntervalInMinutes(Variant* minutes) = 0;
  virtual HRESULT get_PredictionCutoffInMinutes(Variant* minutes) = 0;
  virtual HRESULT get_MaxFileAgeInMinutes(Variant* minutes) = 0;
  /// The class of the provider object, to be created by `ITrafficUpdater`.
  virtual HRESULT get_ProviderClassID(Guid* class_id) = 0;
};

/// The providers that the installation's description file offers, read once for the life of the object.
struct ITrafficProvidersInfo : virtual IUnknown {
  static constexpr Iid<ITrafficProvidersInfo> kIid{"{87304630-162C-4B91-9BA8-047A20CF4C42}"};

  /// New `ITrafficProviderDescription` objects, in the order of the file.
  virtual HRESULT GetSpeedProviders(Ref<ObjectArray>* providers) = 0;
  virtual HRESULT GetIncidentProviders(Ref<ObjectArray>* providers) = 0;
};

/// A vendor: turns regions and a sign-in into the traffic files of one update. Nothing is downloaded until the caller
/// walks the enumerator; the enumerator keeps what it needs and may outlive the provider.
struct ITrafficProvider : virtual IUnknown {
  static constexpr Iid<ITrafficProvider> kIid{"{858F373B-A522-44C9-A8EE-8265D09E8B59}"};

  /// `regions` holds `ITrafficRegion` objects; those without feeds are left out, and one with feeds but no name is
  /// refused with E_INVALIDARG. `cutoff_minutes` is how far ahead predictions are kept.
  virtual HRESULT GetRegionSpeeds(int32_t cutoff_minutes, const ObjectArray* regions,
                                  ITrafficProviderCredentials* credentials,
                                  std::unique_ptr<RegionSpeedEnumerator>* speeds) = 0;
  virtual HRESULT GetRegionIncidents(const ObjectArray* regions, ITrafficProviderCredentials* credentials,
                                     std::unique_ptr<RegionIncidentEnumerator>* incidents) = 0;
  /// The fields of the incident rows, the same for every vendor.
  virtual HRESULT GetIncidentFields(std::vector<Field>* fields) = 0;
};

struct ITrafficProvider2 : virtual ITrafficProvider {
  static constexpr Iid<ITrafficProvider2> kIid{"{3681205B-FC1C-41C7-BDB0-E68D2EA272C7}"};

  /// The unit of the speeds in the provider's files: 30 for miles per hour, 31 for kilometres per hour.
  virtual HRESULT get_SpeedUnits(int32_t* units) = 0;
};

/// Runs one update of traffic speeds or incidents with one provider, created afresh for each update from its class.
struct ITrafficUpdater : virtual IUnknown {
  static constexpr Iid<ITrafficUpdater> kIid{"{2382A025-4DF2-4054-BBEC-71C345F58BDE}"};

  /// `UpdateSpeedsWithUnits` in miles per hour.
  virtual HRESULT UpdateSpeeds(const Guid& provider_class, ITrafficProviderCredentials* credentials,
                               const ObjectArray* regions, std::wstring_view output_folder,
                               int32_t update_interval_minutes, int32_t prediction_cutoff_minutes, bool compress,
                               const Variant& max_file_age_minutes, Messages* messages, TrackCancel* cancel) = 0;
  /// Replaces the features of `incidents`. The time zones give the incidents local times; their polygons and the
  /// field that names each come together or not at all, and an empty field name is refused.
  virtual HRESULT UpdateIncidents(const Guid& provider_class, ITrafficProviderCredentials* credentials,
                                  const ObjectArray* regions, Table* time_zones,
                                  const std::optional<std::wstring>& time_zone_field, Table* incidents,
                                  Messages* messages, TrackCancel* cancel) = 0;
  /// The fields of the incidents that the provider writes.
  virtual HRESULT GetIncidentFields(const Guid& provider_class, std::vector<Field>* fields) = 0;
};

struct ITrafficUpdater2 : virtual ITrafficUpdater {
  static constexpr Iid<ITrafficUpdater2> kIid{"{1B88A70A-FCB0-46A4-ACFB-877659B4383B}"};

  /// Writes the speeds of the regions into the traffic tables of `output_folder`. The intervals must not be negative;
  /// the maximum file age is empty, null or a 32-bit integer; `speed_units` is 30 (miles per hour) or 31 (kilometres
  /// per hour). What the regions report goes to `messages`.
  virtual HRESULT UpdateSpeedsWithUnits(const Guid& provider_class, ITrafficProviderCredentials* credentials,
                                        const ObjectArray* regions, std::wstring_view output_folder,
                                        int32_t update_interval_minutes, int32_t prediction_cutoff_minutes,
                                        bool compress, const Variant& max_file_age_minutes, int32_t speed_units,
                                        Messages* messages, TrackCancel* cancel) = 0;
};

}  // namespace kovu
