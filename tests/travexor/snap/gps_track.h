#pragma once

// GPS tracks for the tests: point tables in memory, and the snap-to-roads object run over them.

#include <optional>
#include <vector>

#include "platform/network/network_dataset.h"
#include "platform/store/table.h"
#include "travexor/snap/snap_result_object.h"
#include "travexor/snap/snap_to_roads_object.h"

namespace kovu::test {

struct GpsFix {
  Vertex point;
  std::optional<double> seconds;  ///< From the start of the track.
  std::optional<double> accuracy;
  std::optional<double> course;
};

/// A feature class in memory with "location_timestamp", "horizontal_accuracy" and "course", in `reference`.
Ref<Table> GpsTable(const std::vector<GpsFix>& fixes, const Ref<SpatialReference>& reference);

/// A snap-to-roads object on the network, with the points loaded.
Ref<GPRZSnapToRoads> SnapObject(NetworkDataset& network, const std::vector<GpsFix>& fixes);

/// Solves and gives the result object.
Ref<GPRZSnapToRoadsResult> Solve(GPRZSnapToRoads& snap);

}  // namespace kovu::test
