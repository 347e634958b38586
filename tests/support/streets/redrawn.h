#pragma once

#include <numbers>
#include <utility>
#include <vector>

#include "platform/geometry/spatial_reference.h"
#include "platform/store/catalog.h"
#include "platform/store/workspace.h"
#include "tests/support/streets/test_network.h"

namespace kovu::test {

/// `town` drawn in `reference` with A at the origin, each coordinate `per_meter` times the meters of its drawing.
inline TestNetwork Redrawn(const TestNetwork& town, const Ref<SpatialReference>& reference, double per_meter) {
  StreetMap map = town.map();
  const Vertex a = town.Point('A')->Position();
  for (MapNode& node : map.nodes) {
    node.x = (node.x - a.x) * per_meter;
    node.y = (node.y - a.y) * per_meter;
  }
  const Ref<Workspace> workspace = CreateMemoryWorkspace();
  workspace->CreateFeatureDataset(L"main", reference);
  return TestNetwork(std::move(map), workspace);
}

/// A coordinate system to draw a town in, and its units per meter.
struct Drawing {
  const char* name;
  Ref<SpatialReference> reference;
  double per_meter;
};

/// The same town in meters (of `meters`), in US feet and in degrees. On a geographic network the engine's distances
/// are those of a sphere with the equator's radius, so a town drawn at the origin keeps its meters there.
inline std::vector<Drawing> DrawingsInThreeUnits(const Ref<SpatialReference>& meters) {
  const Ref<SpatialReference> feet = SpatialReference::FromCode(2263);
  return {{"meters", meters, 1},
          {"feet", feet, 1 / feet->MetersPerUnit()},
          {"degrees", SpatialReference::Wgs84(), 180 / (std::numbers::pi * 6378137.0)}};
}

}  // namespace kovu::test
