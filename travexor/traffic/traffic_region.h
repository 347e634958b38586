#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kovu {

class PropertySet;

/// One feed of a region: its address and the other attributes of its element in the provider description.
struct TrafficFeedEntry {
  std::wstring url;
  std::vector<std::pair<std::wstring, std::wstring>> attributes;  ///< In the order given.

  /// The value of the first attribute of that name, without regard to case.
  std::optional<std::wstring_view> Property(std::wstring_view name) const;
};

/// A region of a provider, as plain values that worker threads read without locks once the update has begun. Tools and
/// scripts hand it in as a `traffic::TrafficRegion` object.
class TrafficRegionEntry {
 public:
  TrafficRegionEntry(std::wstring name, std::wstring time_zone)
      : name_(std::move(name)), time_zone_(std::move(time_zone)) {}

  const std::wstring& name() const { return name_; }
  const std::wstring& time_zone() const { return time_zone_; }
  const std::vector<TrafficFeedEntry>& feeds() const { return feeds_; }

  /// Every value is kept as text; a null set gives the feed no attributes.
  void AddFeed(std::wstring url, const PropertySet* attributes);
  void AddFeed(TrafficFeedEntry feed) { feeds_.push_back(std::move(feed)); }

  /// Nothing when there is no such feed or attribute.
  std::optional<std::wstring_view> FeedUrl(size_t feed) const;
  std::optional<std::wstring_view> FeedProperty(size_t feed, std::wstring_view name) const;

 private:
  std::wstring name_;
  std::wstring time_zone_;
  std::vector<TrafficFeedEntry> feeds_;
};

/// The regions of one update, in the order of the provider description.
using TrafficRegions = std::vector<std::shared_ptr<const TrafficRegionEntry>>;

}  // namespace kovu
