/*
 * Keeps the feeds of a traffic region as text and looks them up by position and attribute name.
 * The lookups return views into the stored strings, so a view lasts only while its entry is
 * neither changed nor destroyed.
 */
#include "travexor/traffic/traffic_region.h"

#include <algorithm>

#include "platform/framework/property_set.h"
#include "platform/framework/text.h"

namespace kovu {

std::optional<std::wstring_view> TrafficFeedEntry::Property(std::wstring_view name) const {
  const auto found = std::ranges::find_if(attributes, [&](const auto& each) { return EqualsNoCase(each.first, name); });
  if (found == attributes.end()) return std::nullopt;
  return found->second;
}

void TrafficRegionEntry::AddFeed(std::wstring url, const PropertySet* attributes) {
  TrafficFeedEntry feed{.url = std::move(url)};
  if (attributes) {
    for (const PropertySet::Property& property : *attributes) {
      // An attribute without a value is kept with empty text, so a lookup still tells it apart
      // from an absent one.
      feed.attributes.emplace_back(property.name, property.value.HasValue() ? property.value.ToString() : L"");
    }
  }
  feeds_.push_back(std::move(feed));
}

std::optional<std::wstring_view> TrafficRegionEntry::FeedUrl(size_t feed) const {
  if (feed >= feeds_.size()) return std::nullopt;
  return feeds_[feed].url;
}

std::optional<std::wstring_view> TrafficRegionEntry::FeedProperty(size_t feed, std::wstring_view name) const {
  if (feed >= feeds_.size()) return std::nullopt;
  return feeds_[feed].Property(name);
}

}  // namespace kovu
