#pragma once

#include "platform/com/ref.h"

namespace kovu {

/// `Is`, for an interface that is known by its ID alone.
inline bool Answers(IUnknown& object, const Guid& iid) {
  void* part = nullptr;
  if (Failed(object.QueryInterface(iid, &part))) return false;
  // All interfaces of an object share one count, so this gives up the reference that the query took.
  object.Release();
  return true;
}

}  // namespace kovu
