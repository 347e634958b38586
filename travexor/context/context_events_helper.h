#pragma once

#include "travexor/base/connection_helper.h"
#include "travexor/interfaces/class_ids/context.h"
#include "travexor/interfaces/context.h"

namespace kovu {

/// Lets the owner of a context listen to it without the two keeping each other alive.
class RZContextEventsHelper final : public ConnectionHelper<IRZContextEvents> {
 public:
  static constexpr ClassInfo kClass{CLSID_RZContextEventsHelper, L"RZContextEventsHelper", ErrorSource::kNone};

  HRESULT OnContextChanged(IRZContext* context) override {
    return Forward(&IRZContextEvents::OnContextChanged, context);
  }
  HRESULT OnSolveCompleted(IRZContext* context) override {
    return Forward(&IRZContextEvents::OnSolveCompleted, context);
  }
  HRESULT OnNetworkDatasetChanged(IRZContext* context, NetworkDataset* previous) override {
    return Forward(&IRZContextEvents::OnNetworkDatasetChanged, context, previous);
  }
};

}  // namespace kovu
