#pragma once

// A small road network as plain data: what a test means, before any product code has seen it.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kovu::test {

/// A vertex of one or more streets. It becomes a junction if a street ends there, if streets share it, or if it has a
/// junction feature.
struct MapNode {
  double x = 0;  ///< Meters in UTM zone 32 N.
  double y = 0;
  char letter = 0;  ///< In a drawing.
  bool has_feature = false;
  double minutes = 0;  ///< Of the junction feature, whose object ID is the node's index plus 1.
  bool toll = false;
};

struct MapStreet {
  int64_t oid = 0;
  std::vector<int> nodes;
  std::wstring name;
  std::array<double, 2> minutes{};     ///< Along and against; negative for not traversable.
  std::array<bool, 2> closed{};        ///< By the restriction "Oneway".
  std::array<int, 2> profile{-1, -1};  ///< Into StreetMap::profiles, for Monday to Friday; -1 for no traffic data.
  int hierarchy = 3;
  int road_class = 1;
  double max_height = 99;
  bool toll = false;
};

/// A street between two successive junctions, in one direction.
struct MapLink {
  int street = 0;  ///< Into StreetMap::streets.
  bool against = false;
  std::vector<int> nodes;  ///< In the order of travel.
  double from = 0;         ///< Positions on the street; against it, `from` is the greater.
  double to = 1;

  bool operator==(const MapLink&) const = default;
};

struct MapTurn {
  int64_t oid = 0;
  std::vector<MapLink> links;
  bool banned = true;
  double minutes = 0;
  bool toll = false;
};

/// Seconds for implicit turns, with sectors of 60 degrees for straight on and for back.
struct MapTurnDelays {
  double straight = 0;
  double right = 0;
  double reverse = 0;
  double left = 0;
};

struct StreetMap {
  // Out of line, so that the many tests that hold a map do not each compile these.
  StreetMap();
  StreetMap(const StreetMap&);
  StreetMap(StreetMap&&) noexcept;
  StreetMap& operator=(const StreetMap&);
  StreetMap& operator=(StreetMap&&) noexcept;
  ~StreetMap();

  std::vector<MapNode> nodes;
  std::vector<MapStreet> streets;
  std::vector<MapTurn> turns;
  std::optional<MapTurnDelays> turn_delays;
  std::vector<std::array<double, 24>> profiles;  ///< Speed factors by the hour.
  std::wstring time_zone;                        ///< Empty for none.

  double Length(const std::vector<int>& path) const;

  /// Every link, each followed by its opposite.
  std::vector<MapLink> Links() const;
};

/// A junction, or a position on a street with the directions in which it may be left or reached.
struct MapPlace {
  int node = -1;
  int street = -1;
  double position = 0;
  bool along = true;
  bool against = true;
};

}  // namespace kovu::test
