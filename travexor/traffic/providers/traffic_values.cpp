/*
 * Holds the traffic values behind COM-style interfaces and converts them to and from the plain
 * structures. Copying happens at the boundary: a setter copies the caller's feeds or properties
 * before storing them, and a getter copies the stored ones before handing them out. The
 * conversions go through these same setters and getters, so an object must be filled completely
 * before it is passed to its owner; later changes would reach only the caller's original.
 */
#include "travexor/traffic/providers/traffic_values.h"

#include "platform/framework/arrays.h"

namespace kovu::traffic {
namespace {

// Null becomes a new empty set, so a feed whose properties were never put still hands out a usable
// one.
Ref<PropertySet> CopyOf(const PropertySet* properties) {
  return properties ? CloneOf(properties) : Make<PropertySet>();
}

/// A new feed with the same address and a copy of its properties.
Ref<ITrafficFeed> CopyTrafficFeed(ITrafficFeed& feed) {
  const Ref<TrafficFeed> copy = Make<TrafficFeed>();
  // A new feed has a null address and put_URL refuses null, so a feed without an address is copied
  // by leaving the address alone.
  if (const BStr url = Get(feed, &ITrafficFeed::get_URL)) Check(copy->put_URL(url));
  Check(copy->put_Properties(Get(feed, &ITrafficFeed::get_Properties)));
  return copy;
}

/// A new array with a copy of every feed, in order.
Ref<ObjectArray> CopyTrafficFeeds(const ObjectArray& feeds) {
  const Ref<ObjectArray> copy = Make<ObjectArray>();
  for (const Ref<IUnknown>& item : feeds) {
    // One foreign element fails the whole copy, which is dropped unfinished.
    const Ref<ITrafficFeed> feed = As<ITrafficFeed>(item);
    if (!feed) throw HrException(E_NOINTERFACE, L"The feeds of a traffic region must all be traffic feeds.");
    copy->push_back(CopyTrafficFeed(*feed));
  }
  return copy;
}

Ref<ITrafficFeed> FeedObjectOf(const TrafficFeedEntry& entry) {
  const Ref<TrafficFeed> feed = Make<TrafficFeed>();
  Check(feed->put_URL(entry.url));
  // Filled before put_Properties, which stores a copy: a property added to this set afterwards
  // would not reach the feed.
  const Ref<PropertySet> properties = Make<PropertySet>();
  for (const auto& [name, value] : entry.attributes) properties->SetProperty(name, Variant(value));
  Check(feed->put_Properties(properties));
  return feed;
}

}  // namespace

HRESULT TrafficFeed::put_URL(const BStr& url) {
  if (!url) return SetError(E_INVALIDARG, L"A traffic feed needs an address.");
  return Keep(url_, url);
}

HRESULT TrafficFeed::get_Properties(Ref<PropertySet>* properties) {
  return Guard([&] { Out(properties) = CopyOf(properties_); });
}

HRESULT TrafficFeed::put_Properties(const PropertySet* properties) {
  if (!properties) return SetError(E_INVALIDARG, L"A traffic feed needs a property set, if an empty one.");
  return Guard([&] { properties_ = CopyOf(properties); });
}

HRESULT TrafficRegion::put_Name(const BStr& name) {
  if (!name) return SetError(E_INVALIDARG, L"A traffic region needs a name.");
  return Keep(name_, name);
}

// A region whose feeds were never put gives an empty array, not null, so callers can walk the
// result without a test.
HRESULT TrafficRegion::get_Feeds(Ref<ObjectArray>* feeds) {
  return Guard([&] { Out(feeds) = feeds_ ? CopyTrafficFeeds(*feeds_) : Make<ObjectArray>(); });
}

HRESULT TrafficRegion::put_Feeds(const ObjectArray* feeds) {
  if (!feeds) return SetError(E_INVALIDARG, L"A traffic region needs a list of feeds, if an empty one.");
  // The copy is complete before it is assigned. If an element is no feed, the region keeps the
  // list it had.
  return Guard([&] { feeds_ = CopyTrafficFeeds(*feeds); });
}

// Null is refused but the empty text is kept, since get_TimeZone gives a plain string that has no
// null state.
HRESULT TrafficRegion::put_TimeZone(const BStr& time_zone) {
  if (!time_zone) return SetError(E_INVALIDARG, L"A traffic region needs a time zone, if an empty one.");
  return Keep(time_zone_, *time_zone);
}

Ref<ObjectArray> RegionObjectsOf(const TrafficRegions& regions) {
  const Ref<ObjectArray> objects = Make<ObjectArray>();
  for (const std::shared_ptr<const TrafficRegionEntry>& plain : regions) {
    // All feeds are gathered before put_Feeds, because the region copies the array at that moment.
    const Ref<ObjectArray> feeds = Make<ObjectArray>();
    for (const TrafficFeedEntry& entry : plain->feeds()) feeds->push_back(FeedObjectOf(entry));
    const Ref<TrafficRegion> region = Make<TrafficRegion>();
    Check(region->put_Name(plain->name()));
    Check(region->put_TimeZone(plain->time_zone()));
    Check(region->put_Feeds(feeds));
    objects->push_back(region);
  }
  return objects;
}

// The list holds a reference to each element, so it stays valid without the array. Order and
// duplicates are kept.
std::vector<Ref<ITrafficRegion>> RegionsIn(const ObjectArray& regions) {
  std::vector<Ref<ITrafficRegion>> found;
  for (const Ref<IUnknown>& item : regions) {
    Ref<ITrafficRegion> region = As<ITrafficRegion>(item);
    if (!region) throw HrException(E_NOINTERFACE, L"The regions of a traffic update must all be traffic regions.");
    found.push_back(std::move(region));
  }
  return found;
}

// A feed without an address gets the empty one, so the plain values no longer tell a missing
// address from an empty one.
std::shared_ptr<const TrafficRegionEntry> PlainRegionOf(ITrafficRegion& region) {
  auto plain = std::make_shared<TrafficRegionEntry>(Get(region, &ITrafficRegion::get_Name).value_or(L""),
                                                    Get(region, &ITrafficRegion::get_TimeZone));
  const Ref<ObjectArray> feeds = Get(region, &ITrafficRegion::get_Feeds);
  for (const Ref<IUnknown>& item : *feeds) {
    const Ref<ITrafficFeed> feed = Require<ITrafficFeed>(item);
    plain->AddFeed(Get(feed, &ITrafficFeed::get_URL).value_or(L""), Get(feed, &ITrafficFeed::get_Properties));
  }
  return plain;
}

Ref<ITrafficProviderCredentials> CredentialsObjectOf(const TrafficCredentialTexts& credentials) {
  const Ref<TrafficProviderCredentials> object = Make<TrafficProviderCredentials>();
  Check(object->put_UserName(credentials.user_name));
  Check(object->put_Password(credentials.password));
  Check(object->put_CertificateFile(credentials.client_certificate));
  return object;
}

// A text never set and a text set to empty come out alike.
TrafficCredentialTexts PlainCredentialsOf(ITrafficProviderCredentials& credentials) {
  return {Get(credentials, &ITrafficProviderCredentials::get_UserName).value_or(L""),
          Get(credentials, &ITrafficProviderCredentials::get_Password).value_or(L""),
          Get(credentials, &ITrafficProviderCredentials::get_CertificateFile).value_or(L"")};
}

}  // namespace kovu::traffic
