#pragma once

#include "platform/network/network_dataset.h"
#include "travexor/snap/result_builder.h"
#include "travexor/snap/snap_timings.h"

namespace kovu::snap {

/// Reads the road property values of the matched points and line pieces, and the shapes of the features the pieces
/// lie on: each feature once per direction, in one query per source limited to the fields needed.
void ReadRoadPropertyValues(SnapToRoadsResultBuilder& builder, const NetworkDataset& network,
                            SnapToRoadsTimings& timings);

}  // namespace kovu::snap
