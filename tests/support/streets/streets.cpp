/*
 * Reads a street map from a drawing in characters, lets tests change it through chained calls, and
 * builds a network from it. The constructor collects the nodes and then the strokes between them.
 * Most setters change map_ at once, so they see the streets as they are at the time of the call.
 * What goes through Adapt is kept in changes_ instead and runs in Build, in the order of the
 * calls, on the schema and the tables.
 */
#include "tests/support/streets/streets.h"

#include <algorithm>
#include <cctype>
#include <sstream>
#include <stdexcept>

#include "platform/geometry/geometry.h"
#include "platform/store/row.h"
#include "platform/store/table.h"
#include "platform/store/workspace.h"

namespace kovu::test {
namespace {

constexpr double kColumnMeters = 25;
constexpr double kRowMeters = 50;
constexpr double kMetersPerMinute = 100;
constexpr double kWest = 500'000;
constexpr double kNorth = 5'200'000;

/// A way in which a street is drawn, in reading order.
struct Stroke {
  int rows;
  int columns;
  std::string_view characters;
};

// Only strokes to the right and downwards are listed, so a street is found once, from its left or
// upper node. A "+" belongs to both the horizontal and the vertical stroke, which lets two streets
// cross without a junction.
constexpr Stroke kStrokes[] = {{0, 1, "-<>+"}, {1, 0, "|^v+"}, {1, 1, "\\"}, {1, -1, "/"}};

bool IsNode(char c) { return std::isupper(c) || std::isdigit(c); }

class Drawing {
 public:
  explicit Drawing(std::string_view text) {
    std::istringstream stream{std::string(text)};
    for (std::string line; std::getline(stream, line);) lines_.push_back(line);
  }

  // Outside the drawing there are blanks. A column of -1, which a "/" at the left margin can lead
  // to, becomes a huge size_t and so is blank too.
  char At(size_t row, size_t column) const {
    return row < lines_.size() && column < lines_[row].size() ? lines_[row][column] : ' ';
  }

  void ForEachNode(const std::function<void(int row, int column)>& visit) const {
    for (size_t row = 0; row < lines_.size(); ++row) {
      for (size_t column = 0; column < lines_[row].size(); ++column) {
        if (IsNode(At(row, column))) visit(static_cast<int>(row), static_cast<int>(column));
      }
    }
  }

  /// The characters of the stroke that leaves a node, and the one that ends it.
  std::string Follow(int row, int column, const Stroke& stroke) const {
    // For "A->B" the run from A is "->B". It ends at the latest at the blank outside the drawing,
    // as no stroke contains a blank.
    std::string run;
    do {
      run += At(row += stroke.rows, column += stroke.columns);
    } while (stroke.characters.find(run.back()) != std::string_view::npos);
    return run;
  }

 private:
  std::vector<std::string> lines_;
};

}  // namespace

Streets::Streets(const Streets&) = default;
Streets::Streets(Streets&&) noexcept = default;
Streets& Streets::operator=(const Streets&) = default;
Streets& Streets::operator=(Streets&&) noexcept = default;
Streets::~Streets() = default;

// The nodes need a pass of their own, because a stroke can end at a node that comes later in
// reading order. Rows count downwards, so y falls: row 2, column 4 is 100 m east of kWest and 100
// m south of kNorth.
Streets::Streets(std::string_view text) {
  const Drawing drawing(text);
  drawing.ForEachNode([&](int row, int column) {
    const char letter = drawing.At(row, column);
    if (std::ranges::count(map_.nodes, letter, &MapNode::letter) > 0)
      throw std::invalid_argument("A letter is drawn twice.");
    map_.nodes.push_back({kWest + column * kColumnMeters, kNorth - row * kRowMeters, letter});
  });
  drawing.ForEachNode([&](int row, int column) {
    for (const Stroke& stroke : kStrokes) {
      const std::string run = drawing.Follow(row, column, stroke);
      // Two letters side by side give a run of one character and so no street; neither does a
      // stroke that ends in a blank.
      if (run.size() < 2 || !IsNode(run.back())) continue;
      MapStreet& street = AddStreet({NodeOf(map_, drawing.At(row, column)), NodeOf(map_, run.back())});
      // Streets are drawn to the right or downwards, so "<" and "^" close the direction along, and
      // ">" and "v" the one against.
      street.closed = {run.find_first_of("<^") != run.npos, run.find_first_of(">v") != run.npos};
    }
  });
}

// The returned reference holds only until streets are next added or erased.
MapStreet& Streets::AddStreet(const std::vector<int>& nodes) {
  // Counts on from the last ID and not from the number of streets, which Join reduces: after 1, 2,
  // 3 without 2, the next is 4, whereas the size plus 1 would repeat 3.
  MapStreet street{map_.streets.empty() ? 1 : map_.streets.back().oid + 1, nodes};
  for (const int node : nodes) street.name += static_cast<wchar_t>(map_.nodes[node].letter);
  // "A---B" spans 4 columns, thus 100 m and 1 minute in both directions.
  street.minutes.fill(map_.Length(nodes) / kMetersPerMinute);
  return map_.streets.emplace_back(std::move(street));
}

Streets& Streets::Add(std::string_view path) {
  std::vector<int> nodes;
  for (const char letter : path) nodes.push_back(NodeOf(map_, letter));
  AddStreet(nodes);
  return *this;
}

// Replaces the streets between the letters by a single one through all of them. The new street
// starts with default attributes, so set these afterwards. Add turns afterwards too, since their
// links hold indices into the streets, which erasing shifts.
Streets& Streets::Join(std::string_view path) {
  for (size_t i = 0; i + 1 < path.size(); ++i)
    map_.streets.erase(map_.streets.begin() + LinkOf(map_, path.substr(i, 2)).street);
  return Add(path);
}

// Makes one feature of two streets that need not touch. Only the table changes; map_ keeps both
// streets. The IDs are looked up now and captured by value, because the change runs later, in
// Build.
Streets& Streets::JoinParts(std::string_view first, std::string_view second) {
  const int64_t kept = map_.streets[LinkOf(map_, first).street].oid;
  const int64_t added = map_.streets[LinkOf(map_, second).street].oid;
  return Adapt([kept, added](NetworkSchema&, Workspace& workspace) {
    const Ref<Table> table = workspace.OpenTable(L"Streets");
    const Ref<Row> row = table->GetRow(kept);
    const Ref<Row> part = table->GetRow(added);
    const Ref<Geometry> shape = row->ShapeCopy();
    shape->AddParts(*part->Shape());
    row->SetShape(shape);
    row->Store();
    part->Delete();
  });
}

// Calls `change` for each pair of successive letters, with the first street that has them side by
// side and whether the path runs against it. The change applies to the whole street: on a street
// A-B-C, the path "AB" also affects the part from B to C. With fewer than two letters nothing
// happens.
Streets& Streets::ForEachStreet(std::string_view path, const std::function<void(MapStreet&, bool)>& change) {
  for (size_t i = 0; i + 1 < path.size(); ++i) {
    const std::array along = {NodeOf(map_, path[i]), NodeOf(map_, path[i + 1])};
    const auto has = [](const MapStreet& street, std::array<int, 2> pair) {
      return !std::ranges::search(street.nodes, pair).empty();
    };
    const auto street = std::ranges::find_if(map_.streets, [&](const MapStreet& each) {
      return has(each, along) || has(each, {along[1], along[0]});
    });
    if (street == map_.streets.end())
      throw std::invalid_argument("The drawing has no street " + std::string(path.substr(i, 2)));
    change(*street, !has(*street, along));
  }
  return *this;
}

Streets& Streets::Name(std::string_view path, std::wstring_view name) {
  return ForEachStreet(path, [&](MapStreet& street, bool) { street.name = name; });
}

Streets& Streets::Minutes(std::string_view path, double minutes) {
  return ForEachStreet(path, [&](MapStreet& street, bool) { street.minutes.fill(minutes); });
}

Streets& Streets::Hierarchy(std::string_view path, int level) {
  return ForEachStreet(path, [&](MapStreet& street, bool) { street.hierarchy = level; });
}

Streets& Streets::RoadClass(std::string_view path, int road_class) {
  return ForEachStreet(path, [&](MapStreet& street, bool) { street.road_class = road_class; });
}

Streets& Streets::MaxHeight(std::string_view path, double meters) {
  return ForEachStreet(path, [&](MapStreet& street, bool) { street.max_height = meters; });
}

Streets& Streets::Toll(std::string_view path) {
  return ForEachStreet(path, [](MapStreet& street, bool) { street.toll = true; });
}

Streets& Streets::OneWay(std::string_view path) {
  // Closes the direction opposite to the path: a path along the street gives index 1, which is
  // against.
  return ForEachStreet(path, [](MapStreet& street, bool against) { street.closed[!against] = true; });
}

// Only the direction of the path gets the profile, so traffic both ways takes a second call with
// the letters reversed. All streets of the path share one profile.
Streets& Streets::Traffic(std::string_view path, const std::array<double, 24>& speed_factors) {
  const int profile = static_cast<int>(map_.profiles.size());
  map_.profiles.push_back(speed_factors);
  return ForEachStreet(path, [&](MapStreet& street, bool against) { street.profile[against] = profile; });
}

// Has no effect on a schema without traffic.
Streets& Streets::TrafficEveryDay() {
  return Adapt([](NetworkSchema& schema, Workspace&) {
    if (schema.traffic) std::ranges::fill(schema.traffic->day_profile_fields, L"Weekday");
  });
}

// A path of three letters gives a turn of two links. The turn is banned by default, which is all
// that BanTurn needs; TurnMinutes lifts the ban and sets a cost. The reference holds until the
// next turn is added.
MapTurn& Streets::AddTurn(std::string_view path) {
  MapTurn turn{static_cast<int64_t>(map_.turns.size()) + 1};
  for (size_t i = 0; i + 1 < path.size(); ++i) turn.links.push_back(LinkOf(map_, path.substr(i, 2)));
  return map_.turns.emplace_back(std::move(turn));
}

Streets& Streets::BanTurn(std::string_view path) {
  AddTurn(path);
  return *this;
}

Streets& Streets::TurnMinutes(std::string_view path, double minutes) {
  MapTurn& turn = AddTurn(path);
  turn.banned = false;
  turn.minutes = minutes;
  return *this;
}

Streets& Streets::TurnDelays(const MapTurnDelays& seconds) {
  map_.turn_delays = seconds;
  return *this;
}

Streets& Streets::JunctionMinutes(char letter, double minutes) {
  MapNode& node = map_.nodes[NodeOf(map_, letter)];
  // Makes the node a junction, so Links cuts a street there even if no other street uses it.
  node.has_feature = true;
  node.minutes = minutes;
  return *this;
}

Streets& Streets::TimeZone(std::wstring_view name) {
  map_.time_zone = name;
  return *this;
}

Streets& Streets::UTurns(UTurnPolicy policy) {
  return Adapt([policy](NetworkSchema& schema, Workspace&) {
    for (TravelModeSettings& mode : schema.travel_modes) mode.u_turns = policy;
  });
}

// Gives the streets heights that grow to the east. The table is replaced by one whose shape field
// has z, so the definition and the rows are taken from the old table before it is deleted.
Streets& Streets::Rising() {
  return Adapt([](NetworkSchema& schema, Workspace& workspace) {
    schema.elevation_model = ElevationModel::kZCoordinates;
    const Ref<Table> flat = workspace.OpenTable(L"Streets");
    TableDefinition definition{L"Streets", flat->GetFields()->List(), L"main"};
    definition.fields[flat->GetFields()->ShapeIndex()].geometry.has_z = true;
    std::vector<Ref<Row>> streets;
    for (Row& street : flat->Search()) streets.push_back(&street);
    flat->Delete();
    const Ref<Table> rising = workspace.CreateTable(definition);
    for (const Row* street : streets) {
      const Ref<Geometry> shape = street->ShapeCopy();
      shape->SetHasZ(true);
      // A slope of one in ten: 100 m to the east is 10 m up.
      for (Vertex& vertex : shape->MutableVertices()) vertex.z = vertex.x / 10;
      const Ref<Row> row = rising->CreateRowBuffer();
      row->CopyValuesFrom(*street);
      // Set after the copy, so that no copied value can replace the raised shape.
      row->SetShape(shape);
      rising->Insert(*row);
    }
  });
}

Streets& Streets::Adapt(std::function<void(NetworkSchema&, Workspace&)> change) {
  changes_.push_back(std::move(change));
  return *this;
}

// Leaves map_ and changes_ as they are, so the same Streets can build several networks.
TestNetwork Streets::Build(Ref<Workspace> workspace) const {
  return TestNetwork(map_, std::move(workspace), [&](NetworkSchema& schema, Workspace& tables) {
    for (const auto& change : changes_) change(schema, tables);
  });
}

// AB and CD become one feature with a gap between B and C, while the way round through E and F
// connects its parts. CD's row is deleted, and the feature keeps the ID of AB.
TestNetwork StreetInTwoParts() {
  return Streets(R"(
    A---B   C---D
        |   |
        E---F)")
      .JoinParts("AB", "CD")
      .Build();
}

}  // namespace kovu::test
