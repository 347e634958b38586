#pragma once

#include <string_view>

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

 private:
  TrafficUpdateKind kind_;
  Messages messages_;
};

/// Hands what the regions reported on to the tool, each at most a warning: a region's failure does not fail the
/// update. When no region gave anything it throws: the failure that every region shared, such as a refused sign-in
/// (then the regions' errors are not forwarded), or else E_FAIL with `nothing_read`.
void ForwardRegionMessages(const TrafficMessagesHandler& handler, size_t regions_read, Messages* messages,
                           std::wstring_view nothing_read);

}  // namespace kovu
