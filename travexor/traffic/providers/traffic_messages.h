#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/framework/gp_messages.h"
#include "travexor/traffic/providers/data_enumerator.h"

namespace kovu {

enum class TrafficUpdateKind { kSpeeds, kIncidents };

/// Collects what the regions of an update report, each message rewritten with the region's name and the kind of
/// update, and the known failures of a download said in words.
class TrafficMessagesHandler {
 public:
  explicit TrafficMessagesHandler(TrafficUpdateKind kind) : kind_(kind) {}

  void AddMessage(std::wstring_view region, const GPMessage& message);
  void AddError(std::wstring_view region, const TrafficRegionError& error);

  const Messages& messages() const { return messages_; }
  /// The region of each collected message, in the same order.
  const std::vector<std::wstring>& regions() const { return regions_; }

 private:
  TrafficUpdateKind kind_;
  Messages messages_;
  std::vector<std::wstring> regions_;
};

/// How many regions an update was handed by the provider, those with a feed, and how many files of them gave data.
struct RegionCounts {
  size_t seen = 0;
  size_t read = 0;
};

/// Hands what the regions reported on to the tool, each at most a warning: a region's failure does not fail the
/// update. When no region gave anything it throws: the failure that every region shared, such as a refused sign-in
/// (then the regions' errors are not forwarded), or else E_FAIL with `nothing_read`, or with a text that says so when
/// the provider had no region to download because none of the chosen ones has a feed. Regions that all failed with
/// E_FAIL, which is no shared cause, are each told as an error, in the order of their names: the last one by the throw,
/// so that a tool that adds the thrown text after the others tells them in that order.
void ForwardRegionMessages(const TrafficMessagesHandler& handler, RegionCounts regions, Messages* messages,
                           std::wstring_view nothing_read);

}  // namespace kovu
