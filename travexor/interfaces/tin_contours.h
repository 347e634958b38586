#pragma once

#include "platform/com/ref.h"

namespace kovu {

class Geometry;

/// The contour lines that a surface wrote, with their levels, read back in the order written.
struct ITinInMemoryFeatureClass : virtual IUnknown {
  static constexpr Iid<ITinInMemoryFeatureClass> kIid{"{569AAEA0-6532-49D3-A351-EA530395D88D}"};

  /// S_FALSE, with both left as they were, after the last line.
  virtual HRESULT Next(Ref<Geometry>* line, double* value) = 0;
};

}  // namespace kovu
