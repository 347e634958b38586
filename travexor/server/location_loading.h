#pragma once

#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

#include "platform/com/ref.h"
#include "travexor/interfaces/server.h"

// How a request's inputs become the rows of the analysis classes of the layer that it solves.

namespace kovu {

class Messages;
class TrackCancel;
struct IRZContext;
struct IRZServerLocations;

/// No limit on the number of inputs.
inline constexpr int32_t kNoLocationLimit = std::numeric_limits<int32_t>::max();

/// What the loads of one request share.
struct LocationLoadRequest {
  Ref<IRZContext> context;
  /// Finds the data layers that inputs may name; may be null.
  Ref<IRZServerHost> host;
  /// May be null.
  Ref<Messages> messages;
  Ref<TrackCancel> cancel;
  /// The service never locates by the inputs' network location fields.
  bool ignore_network_location_fields = false;
  bool preserve_object_id = false;
};

/// Replaces the rows of the class with the inputs, located on the network, and answers their number. Null inputs
/// leave the class as it is. More inputs than `limit` fail, and leave the class empty. With a sort field that the
/// inputs have, they load in its order.
int32_t LoadLocations(const LocationLoadRequest& request, std::wstring_view class_name, IRZServerLocations* locations,
                      int32_t limit = kNoLocationLimit, std::wstring_view sort_field = {});

}  // namespace kovu
