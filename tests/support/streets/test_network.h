#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "platform/network/network_dataset.h"
#include "tests/support/streets/street_map.h"

namespace kovu::test {

/// A street map built into a real network, "Streets_ND" in the feature dataset "main".
///
/// Sources: Streets, Crossings (only if a node has a feature), the system junctions and Turns. Costs: Minutes, Meters
/// and, only with traffic, TravelTime. Restrictions: Oneway, TurnRestriction, Height (parameter "Vehicle Height") and
/// Toll (AVOID_HIGH). Descriptors: MaxHeight, RoadClass and TimeZone. Hierarchy has the levels 1 to 3. The travel modes
/// are "Driving Time" (the default), "Driving Distance" and "Trucking Time" (4 m high). Directions use the street's
/// Name.
class TestNetwork {
 public:
  static constexpr int32_t kStreetsSource = 1;

  /// In `workspace`, or in a new one in memory. `adapt` may change the schema before the network is created. The map's
  /// coordinates are taken as those of the workspace's feature dataset "main" where it has one, else as UTM zone 32N.
  explicit TestNetwork(StreetMap map, Ref<Workspace> workspace = nullptr,
                       const std::function<void(NetworkSchema&, Workspace&)>& adapt = {});
  // Out of line, so that the many tests that hold a network do not each compile these.
  TestNetwork(const TestNetwork&);
  TestNetwork(TestNetwork&&) noexcept;
  TestNetwork& operator=(const TestNetwork&);
  TestNetwork& operator=(TestNetwork&&) noexcept;
  ~TestNetwork();

  const StreetMap& map() const { return map_; }
  const Ref<Workspace>& workspace() const { return workspace_; }
  const Ref<NetworkDataset>& network() const { return network_; }
  NetworkDataset* operator->() const { return network_; }
  int32_t AttributeId(std::wstring_view name) const { return network_->schema().Attribute(name).id; }

  Junction JunctionOf(int node) const;
  Edge EdgeOf(const MapLink& link) const;
  /// For a place on a street: its edge, along the digitized direction.
  Edge EdgeOf(const MapPlace& place) const;
  Ref<Geometry> PointOf(const MapPlace& place) const;

  // By the letters of a drawing.

  MapPlace At(char letter) const;
  /// On the street from one letter to the next, such as "AB".
  MapPlace Midway(std::string_view letters, double fraction = 0.5) const;
  Junction JunctionOf(char letter) const { return JunctionOf(At(letter).node); }
  Edge EdgeOf(std::string_view letters) const;
  /// The point of a letter; or that midway between two, `right` meters to the right of the way from the first.
  Ref<Geometry> Point(char letter) const { return PointOf(At(letter)); }
  Ref<Geometry> Point(std::string_view letters, double fraction = 0.5, double right = 0) const;
  /// '?' where there is no letter.
  char LetterAt(double x, double y) const;
  char LetterOf(Junction junction) const { return LetterAt(junction.X(), junction.Y()); }
  /// The letters that a line passes, in order.
  std::string LettersOn(const Geometry& line) const;

 private:
  StreetMap map_;
  Ref<Workspace> workspace_;
  Ref<NetworkDataset> network_;
};

/// The whole of the build's error file; empty when there is none.
std::string BuildErrors(const NetworkDataset& network);

/// The node with a letter, and the link that runs from one letter to another. Both throw when there is none.
int NodeOf(const StreetMap& map, char letter);
MapLink LinkOf(const StreetMap& map, std::string_view letters);

}  // namespace kovu::test
