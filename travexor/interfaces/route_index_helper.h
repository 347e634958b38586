#pragma once

// What an outside caller may learn of a network's route index without solving on it.

#include "platform/com/ref.h"
#include "platform/com/unknown.h"

namespace kovu {

class NetworkDescription;
class StringArray;

struct IRouteIndexHelperImpl : virtual IUnknown {
  static constexpr Iid<IRouteIndexHelperImpl> kIid{"{5199CC16-C474-42F0-9504-6696F2165378}"};

  /// The indexed travel modes that at least one travel mode of the network matches, each once, or null; and whether
  /// the index's travel-mode file could be read. `dataset` is the network dataset or its name, by which its workspace
  /// is found. S_FALSE for a network or a workspace of a kind that has no route index, E_POINTER for a null out and
  /// E_INVALIDARG for a null input; a missing or unreadable index is S_OK with no names.
  virtual HRESULT GetIndexedTravelModeNames(NetworkDescription* network, IUnknown* dataset, Ref<StringArray>* names,
                                            bool* has_index) = 0;
};

}  // namespace kovu
