#pragma once

#include "platform/com/ref.h"

namespace kovu {

struct IRZContext;

/// An analysis as a layer of a map.
struct IRZLayer : virtual IUnknown {
  static constexpr Iid<IRZLayer> kIid{"{667B776B-5905-4450-9C94-18B214ECE8FB}"};

  virtual HRESULT get_Context(Ref<IRZContext>* context) = 0;
};

}  // namespace kovu
