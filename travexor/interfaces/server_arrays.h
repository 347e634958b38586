#pragma once

#include "travexor/interfaces/compact_street_directions.h"
#include "travexor/interfaces/object_array.h"
#include "travexor/interfaces/street_directions.h"

// The lists of values that the server's answers carry.

namespace kovu {

/// The directions of each route of an answer.
struct IRZStreetDirectionsArray : virtual IObjectArray<IRZStreetDirections> {
  static constexpr Iid<IRZStreetDirectionsArray> kIid{"{9E2F3D98-07BC-4C7B-98BD-8382259DF650}"};
};

struct IRZCompactStreetDirectionsArray : virtual IObjectArray<IRZCompactStreetDirections> {
  static constexpr Iid<IRZCompactStreetDirectionsArray> kIid{"{4347B686-43EE-4815-9DA5-B5D82963AF0C}"};
};

}  // namespace kovu
