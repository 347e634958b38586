#pragma once

#include <array>
#include <functional>
#include <string_view>

#include "tests/support/streets/test_network.h"

namespace kovu::test {

/// Builds a real network from a drawing:
///
///     const TestNetwork town = Streets(R"(
///         A---B-->C
///             |   |
///             D---E)").BanTurn("CBD").Name("ABC", L"High Street").Build();
///
/// Capital letters and digits are nodes. `-` and `|` join them, and so do `/` and `\`, which move one column for each
/// row; `>`, `<`, `^` and `v` make the street one-way; at `+` two streets cross without meeting. A column is 25 m and a
/// row 50 m, so each street above is 100 m long, and takes 1 minute. North is up.
///
/// Each line from node to node is one feature, digitized in reading order (rightwards or downwards) and named for its
/// letters. A `path` is a run of letters, such as "ABC".
class Streets {
 public:
  explicit Streets(std::string_view drawing);
  // Out of line, so that the many tests that draw streets do not each compile these.
  Streets(const Streets&);
  Streets(Streets&&) noexcept;
  Streets& operator=(const Streets&);
  Streets& operator=(Streets&&) noexcept;
  ~Streets();

  /// Adds a feature through the nodes of a path, whether or not anything is drawn there; "ABCA" is a loop.
  Streets& Add(std::string_view path);
  /// Replaces the drawn streets of a path with one feature. Call it before anything else that names them.
  Streets& Join(std::string_view path);
  /// Makes the street of `second` a further part of the street of `first`, in the table of streets alone: the map
  /// still has both, so name neither street after this, only their letters.
  Streets& JoinParts(std::string_view first, std::string_view second);

  /// These set each feature on the path, in both directions.
  Streets& Name(std::string_view path, std::wstring_view name);
  Streets& Minutes(std::string_view path, double minutes);
  Streets& Hierarchy(std::string_view path, int level);
  Streets& RoadClass(std::string_view path, int road_class);
  Streets& MaxHeight(std::string_view path, double meters);
  Streets& Toll(std::string_view path);

  /// These depend on the path's direction. The speed factors, by the hour, hold from Monday to Friday.
  Streets& OneWay(std::string_view path);
  Streets& Traffic(std::string_view path, const std::array<double, 24>& speed_factors);
  /// Lets the speed factors hold on Saturday and Sunday too, the days on which most clocks change.
  Streets& TrafficEveryDay();

  Streets& BanTurn(std::string_view path);
  Streets& TurnMinutes(std::string_view path, double minutes);
  Streets& TurnDelays(const MapTurnDelays& seconds);
  /// Puts a junction feature on the node.
  Streets& JunctionMinutes(char letter, double minutes);
  Streets& TimeZone(std::wstring_view name);

  /// Lets every street rise by 1 m for each 10 m to the east: the shapes carry Z values, x / 10, and the network
  /// takes its elevations from them.
  Streets& Rising();

  /// Sets the U-turn policy of all travel modes.
  Streets& UTurns(UTurnPolicy policy);
  Streets& NoUTurns() { return UTurns(UTurnPolicy::kNever); }
  /// Any other change to the schema or the tables, made before the network is created.
  Streets& Adapt(std::function<void(NetworkSchema&, Workspace&)> change);

  const StreetMap& map() const { return map_; }

  /// In `workspace`, or in a new one in memory.
  TestNetwork Build(Ref<Workspace> workspace = nullptr) const;

 private:
  MapStreet& AddStreet(const std::vector<int>& nodes);
  Streets& ForEachStreet(std::string_view path, const std::function<void(MapStreet&, bool against)>& change);
  MapTurn& AddTurn(std::string_view path);

  StreetMap map_;
  std::vector<std::function<void(NetworkSchema&, Workspace&)>> changes_;
};

/// AB and CD are the two parts of one street, which do not touch, with BE, EF and FC below: the end of the first part
/// and the start of the second lie at the same fraction of the street's length.
/// ```
///   A---B   C---D
///       |   |
///       E---F
/// ```
TestNetwork StreetInTwoParts();

}  // namespace kovu::test
