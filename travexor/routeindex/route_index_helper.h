#pragma once

#include "travexor/base/unknown.h"
#include "travexor/interfaces/class_ids/solvers.h"
#include "travexor/interfaces/route_index_helper.h"

namespace kovu {

/// Tells an outside caller whether a network has a route index, and which of its travel modes the index was built for.
/// Each call reads the index's travel-mode file and nothing else, and never opens the indexes that solves keep.
class RouteIndexHelper final : public Implements<Unknown, IRouteIndexHelperImpl> {
 public:
  static constexpr ClassInfo kClass{CLSID_RouteIndexHelper, L"RouteIndexHelper"};

  HRESULT GetIndexedTravelModeNames(NetworkDescription* network, IUnknown* dataset, Ref<StringArray>* names,
                                    bool* has_index) override;
};

}  // namespace kovu
