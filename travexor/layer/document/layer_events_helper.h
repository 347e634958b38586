#pragma once

#include "travexor/base/connection_helper.h"
#include "travexor/interfaces/class_ids/layers.h"
#include "travexor/interfaces/layer.h"

namespace kovu {

/// Lets a client listen to a layer without being kept alive by it.
class RZLayerEventsHelper final : public ConnectionHelper<IRZLayerEvents> {
 public:
  static constexpr ClassInfo kClass{CLSID_RZLayerEventsHelper, L"RZLayerEventsHelper", ErrorSource::kNone};

  HRESULT OnContextReplacing(IRZLayer* layer, IRZContext* previous) override {
    return Forward(&IRZLayerEvents::OnContextReplacing, layer, previous);
  }
  HRESULT OnContextReplaced(IRZLayer* layer) override { return Forward(&IRZLayerEvents::OnContextReplaced, layer); }
  HRESULT OnBackgroundChanged(IRZLayer* layer) override { return Forward(&IRZLayerEvents::OnBackgroundChanged, layer); }
};

}  // namespace kovu
