#pragma once

#include <string>
#include <vector>

#include "platform/framework/arrays.h"
#include "platform/framework/property_set.h"
#include "travexor/base/unknown.h"
#include "travexor/interfaces/class_ids/traffic.h"
#include "travexor/interfaces/traffic.h"
#include "travexor/traffic/providers/traffic_download.h"
#include "travexor/traffic/traffic_region.h"

// The traffic values that tools and scripts create by class ID. They are plain holders: setters keep a copy and
// getters hand one out, so no two owners share a feed list or a property set. The update itself works on the plain
// values (`TrafficRegionEntry`, `TrafficFeedEntry`), which the conversions below make from them and back.
namespace kovu::traffic {

class TrafficFeed final : public Implements<Unknown, ITrafficFeed> {
 public:
  static constexpr ClassInfo kClass{CLSID_TrafficFeed, L"TrafficFeed"};

  HRESULT get_URL(BStr* url) override { return Give(url, url_); }
  HRESULT put_URL(const BStr& url) override;
  HRESULT get_Properties(Ref<PropertySet>* properties) override;
  HRESULT put_Properties(const PropertySet* properties) override;

 private:
  BStr url_;
  Ref<PropertySet> properties_;
};

class TrafficRegion final : public Implements<Unknown, ITrafficRegion> {
 public:
  static constexpr ClassInfo kClass{CLSID_TrafficRegion, L"TrafficRegion"};

  HRESULT get_Name(BStr* name) override { return Give(name, name_); }
  HRESULT put_Name(const BStr& name) override;
  HRESULT get_Feeds(Ref<ObjectArray>* feeds) override;
  HRESULT put_Feeds(const ObjectArray* feeds) override;
  HRESULT get_TimeZone(std::wstring* time_zone) override { return Give(time_zone, time_zone_); }
  HRESULT put_TimeZone(const BStr& time_zone) override;

 private:
  BStr name_;
  Ref<ObjectArray> feeds_;  ///< Of `ITrafficFeed`; null in a new region.
  std::wstring time_zone_;
};

class TrafficProviderCredentials final : public Implements<Unknown, ITrafficProviderCredentials> {
 public:
  static constexpr ClassInfo kClass{CLSID_TrafficProviderCredentials, L"TrafficProviderCredentials"};

  HRESULT get_UserName(BStr* user_name) override { return Give(user_name, user_name_); }
  HRESULT put_UserName(const BStr& user_name) override { return Keep(user_name_, user_name); }
  HRESULT get_Password(BStr* password) override { return Give(password, password_); }
  HRESULT put_Password(const BStr& password) override { return Keep(password_, password); }
  HRESULT get_CertificateFile(BStr* path) override { return Give(path, certificate_file_); }
  HRESULT put_CertificateFile(const BStr& path) override { return Keep(certificate_file_, path); }

 private:
  BStr user_name_;
  BStr password_;
  BStr certificate_file_;
};

class TimeSlice final : public Implements<Unknown, ITimeSlice> {
 public:
  static constexpr ClassInfo kClass{CLSID_TimeSlice, L"TimeSlice"};

  HRESULT get_Start(double* start) override { return Give(start, start_); }
  HRESULT put_Start(double start) override { return Keep(start_, start); }
  HRESULT get_End(double* end) override { return Give(end, end_); }
  HRESULT put_End(double end) override { return Keep(end_, end); }

 private:
  double start_ = 0;  ///< OLE dates
  double end_ = 0;
};

/// New `TrafficRegion` objects holding the plain regions, with their feeds.
Ref<ObjectArray> RegionObjectsOf(const TrafficRegions& regions);

/// The elements of an array of regions; E_NOINTERFACE for one that is no region.
std::vector<Ref<ITrafficRegion>> RegionsIn(const ObjectArray& regions);
/// The region as plain values, with its feeds in order. A region without a name has the empty name.
std::shared_ptr<const TrafficRegionEntry> PlainRegionOf(ITrafficRegion& region);

/// A new `TrafficProviderCredentials`.
Ref<ITrafficProviderCredentials> CredentialsObjectOf(const TrafficCredentialTexts& credentials);
/// What is not set is empty.
TrafficCredentialTexts PlainCredentialsOf(ITrafficProviderCredentials& credentials);

}  // namespace kovu::traffic
