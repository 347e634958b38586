#pragma once

#include <cstdint>

#include "platform/com/ref.h"

namespace kovu {

struct IRZContext;
struct IRZResult;

/// What a stop of a fleet's route stands for.
enum class StopRole : int32_t { kOrder = 1, kDepotVisit = 2, kBreak = 3 };

/// The result of a vehicle-routing or last-mile delivery solve.
struct IRZVRPResult : virtual IUnknown {
  static constexpr Iid<IRZVRPResult> kIid{"{CD299D0C-68EC-4C48-92DB-D5653D92654D}"};

  /// E_UNEXPECTED when there is no internal cost-matrix context.
  virtual HRESULT get_InternalODCostMatrixResult(Ref<IRZResult>* result) = 0;
  /// Null when there is none.
  virtual HRESULT get_InternalRouteContext(Ref<IRZContext>* context) = 0;
  /// The row behind a stop of the internal route context; E_INVALIDARG for an unknown stop.
  virtual HRESULT GetStopRole(int32_t stop_id, StopRole* role, int32_t* role_id) = 0;
};

}  // namespace kovu
