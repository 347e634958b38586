// Alderwick is a grid of avenues (columns, from the west) and streets (rows, from the south). A river runs between the
// columns 9 and 10, and a highway between the rows 7 and 8.

#include "examples/town/town.h"

#include <cmath>
#include <map>
#include <numbers>
#include <utility>

#include "examples/town/town_tables.h"

namespace kovu::town {
namespace {

constexpr const wchar_t* kAvenues[] = {L"Ash Avenue",   L"Birch Avenue", L"Cedar Avenue",    L"Dogwood Avenue",
                                       L"Elm Avenue",   L"Fir Avenue",   L"Grand Avenue",    L"Hazel Avenue",
                                       L"Ivy Avenue",   L"Juniper Quay", L"Kingfisher Quay", L"Larch Avenue",
                                       L"Maple Avenue", L"Nutmeg Avenue"};
constexpr const wchar_t* kStreets[] = {L"Ferry Lane",    L"Orchard Street", L"Park Street",   L"Main Street",
                                       L"Market Street", L"Baker Street",   L"School Street", L"Station Road",
                                       L"Mill Road",     L"Hill Street"};
constexpr int kColumns = std::size(kAvenues);
constexpr int kRows = std::size(kStreets);
constexpr double kBlockMeters = 150;

constexpr int kFerryRow = 0;
constexpr int kMainRow = 3;
constexpr int kEastboundRow = 4;
constexpr int kWestboundRow = 5;
constexpr int kSouthOfHighway = 7;
constexpr int kNorthOfHighway = 8;
constexpr int kOverpassColumn = 3;
constexpr int kLowBridgeColumn = 8;
constexpr int kGrandColumn = 6;
constexpr int kWestBank = 9;
// Lanes are rows too: 7.4 and 7.6 lie between the rows 7 and 8, 0.2 of a block or 30 m apart.
constexpr double kEastboundLane = 7.4;
constexpr double kWestboundLane = 7.6;

constexpr int kRoundaboutColumn = 4;
constexpr double kRoundaboutRadius = 0.16;

using Crossing = std::pair<int, int>;

// Coordinates are metres: a column moves 150 m east, a row 150 m north, and fractions fall in
// between. At(1, 2) is 536,150 by 5,220,300.
Vertex At(double column, double row) { return {536'000 + column * kBlockMeters, 5'220'000 + row * kBlockMeters}; }

/// Quarters count from the east, against the clock.
Vertex OnRoundabout(double quarters) {
  const double angle = quarters * std::numbers::pi / 2;
  return At(kRoundaboutColumn + kRoundaboutRadius * std::cos(angle), kMainRow + kRoundaboutRadius * std::sin(angle));
}

/// Where a street that leads from one crossing to the next begins.
Vertex Leaving(Crossing from, Crossing to) {
  // Streets that meet the roundabout stop at its rim, on the side that faces their other end. From
  // (4, 3) to (5, 3) the column grows, so quarter 0 gives column 4.16. The crossings should differ
  // in one coordinate only, as the column is compared first.
  if (from != Crossing(kRoundaboutColumn, kMainRow)) return At(from.first, from.second);
  return OnRoundabout(to.first > from.first ? 0 : to.second > from.second ? 1 : to.first < from.first ? 2 : 3);
}

class Town {
 public:
  explicit Town(Workspace& workspace) : tables_(workspace) {}

  void Write() {
    for (int row = 0; row < kRows; ++row) {
      for (int column = 0; column < kColumns; ++column) {
        if (column + 1 < kColumns) AddStreetBlock(column, row);
        if (row + 1 < kRows) AddAvenueBlock(column, row);
      }
    }
    // The grid comes first, because the carriageways' signposts and the banned turns look up its
    // blocks in blocks_.
    AddRoundabout();
    AddCarriageway(true);
    AddCarriageway(false);
    tables_.AddStreet({L"Park Walk", RoadClass::kWalkway, {At(6, 1), At(6.6, 1.4), At(7, 2)}});
    BanTurn({{6, 3}, {7, 3}, {7, 4}});
    BanTurn({{6, 6}, {6, 7}, {5, 7}});
    BanTurn({{1, 2}, {2, 2}, {2, 3}, {1, 3}});
    AddPlaces();
  }

 private:
  // The key keeps the direction in which the path is drawn, which Between needs to tell along from
  // against. A path set by the caller is overwritten.
  void AddBlock(Crossing from, Crossing to, Street street) {
    street.path = {Leaving(from, to), Leaving(to, from)};
    blocks_[{from, to}] = tables_.AddStreet(street);
  }

  void AddStreetBlock(int column, int row) {
    const Crossing west(column, row), east(column + 1, row);
    const bool has_bridge = row == kMainRow || row == kNorthOfHighway;
    Street street{kStreets[row], row == kMainRow ? RoadClass::kMajor : RoadClass::kLocal};
    // The ferry must be picked before the bridge test, which would drop row 0. Other rows without
    // a bridge get no block over the river, and so no entry in blocks_.
    if (column == kWestBank && row == kFerryRow) return AddBlock(west, east, {L"Alder Ferry", RoadClass::kFerry});
    if (column == kWestBank && !has_bridge) return;
    street.one_way = (row == kEastboundRow || row == kWestboundRow) && column < kWestBank;
    // One-way streets run along their path, so Baker Street is drawn from east to west. Between
    // the columns 3 and 4 its key is ((4, 5), (3, 5)).
    row == kWestboundRow ? AddBlock(east, west, street) : AddBlock(west, east, street);
  }

  void AddAvenueBlock(int column, int row) {
    Street street{kAvenues[column], column == kGrandColumn ? RoadClass::kMajor : RoadClass::kLocal};
    if (row == kSouthOfHighway && column == kLowBridgeColumn) street.max_height = 3.2;
    if (row != kSouthOfHighway || column != kOverpassColumn) return AddBlock({column, row}, {column, row + 1}, street);

    // Here the avenue and the highway are both cut where they cross, and only their elevations keep them apart.
    constexpr double kCuts[] = {kSouthOfHighway, kEastboundLane, kWestboundLane, kNorthOfHighway};
    // Three pieces result, from row 7 to 7.4, to 7.6 and to 8, all at elevation 0, while the
    // highway has elevation 1 where it meets them. None goes into blocks_, so Between cannot find
    // this block.
    for (size_t i = 1; i < std::size(kCuts); ++i) {
      street.path = {At(column, kCuts[i - 1]), At(column, kCuts[i])};
      tables_.AddStreet(street);
    }
  }

  void AddRoundabout() {
    constexpr int kSegments = 6;
    for (int quarter = 0; quarter < 4; ++quarter) {
      // Each arc is a one-way street of seven points, against the clock. Its ends are points that
      // Leaving returns, so arcs and adjoining streets meet.
      Street arc{L"Founders Circle", RoadClass::kRoundabout, {}, true};
      for (int i = 0; i <= kSegments; ++i)
        arc.path.push_back(OnRoundabout(quarter + static_cast<double>(i) / kSegments));
      tables_.AddStreet(arc);
    }
  }

  /// With a ramp at each end of the town, and two at Grand Avenue.
  void AddCarriageway(bool eastbound) {
    constexpr double kRampBlocks = 0.7;
    const double lane = eastbound ? kEastboundLane : kWestboundLane;
    const int row = eastbound ? kSouthOfHighway : kNorthOfHighway;
    const double ahead = eastbound ? kRampBlocks : -kRampBlocks;
    const int first = eastbound ? 0 : kColumns - 1;
    // Westbound mirrors eastbound: first is 13, last is 0 and ahead is -0.7. The highway is thus
    // cut at the columns 0.7, 5.3, 6.7 and 12.3 eastbound, and at the same columns in reverse
    // westbound, which is where the ramps touch it.
    const int last = kColumns - 1 - first;
    const auto ramp = [&](Vertex from, Vertex to) {
      return Passage{tables_.AddStreet({L"", RoadClass::kRamp, {from, to}, true})};
    };

    ramp(At(first, row), At(first + ahead, lane));
    const Passage before_centre = AddHighway(first + ahead, kGrandColumn - ahead, lane);
    AddHighway(kGrandColumn - ahead, kGrandColumn + ahead, lane);
    const Passage before_end = AddHighway(kGrandColumn + ahead, last - ahead, lane);
    const Passage centre_exit = ramp(At(kGrandColumn - ahead, lane), At(kGrandColumn, row));
    const Passage centre_entry = ramp(At(kGrandColumn, row), At(kGrandColumn + ahead, lane));
    const Passage end_exit = ramp(At(last - ahead, lane), At(last, row));

    const wchar_t* side = eastbound ? L"Eastbank" : L"Westfield";
    // The avenue block that leads up to the ramp: from row 6 to 7 eastbound, from row 9 to 8
    // westbound. The latter was drawn northwards, so its passage has along set to false.
    const Passage grand_avenue = Between({kGrandColumn, eastbound ? row - 1 : row + 1}, {kGrandColumn, row});
    tables_.AddSignpost({L"2", kAvenues[kGrandColumn], L"", L"Town Centre"}, {before_centre, centre_exit});
    tables_.AddSignpost({eastbound ? L"3" : L"1", kAvenues[last], L"", side}, {before_end, end_exit});
    tables_.AddSignpost({L"", L"Highway 7", eastbound ? L"East" : L"West", side}, {grand_avenue, centre_entry});
  }

  /// Returns its last piece.
  Passage AddHighway(double from, double to, double lane) {
    Street street{L"Highway 7", RoadClass::kHighway, {At(from, lane), At(to, lane)}, true};
    // True in both directions when the overpass lies between the ends. From 0.7 to 5.3 this gives
    // a piece from 0.7 to 3 that rises to elevation 1, then one from 3 to 5.3 that starts there.
    // The second is returned, since it is the one that reaches the exit ramp of a signpost.
    if ((from < kOverpassColumn) != (to < kOverpassColumn)) {
      Street rising = street;
      rising.path.back() = street.path.front() = At(kOverpassColumn, lane);
      rising.to_elevation = street.from_elevation = 1;
      tables_.AddStreet(rising);
    }
    return {tables_.AddStreet(street)};
  }

  Passage Between(Crossing from, Crossing to) const {
    // A block drawn the other way is passed against its path. If neither key exists, at throws
    // std::out_of_range.
    return blocks_.contains({from, to}) ? Passage{blocks_.at({from, to})} : Passage{blocks_.at({to, from}), false};
  }

  // Passages number one less than crossings. There must be at least one, as TownTables::BanTurn
  // reads the first, and at most three, as its table has fields for no more.
  void BanTurn(const std::vector<Crossing>& way) {
    std::vector<Passage> passages;
    for (size_t i = 1; i < way.size(); ++i) passages.push_back(Between(way[i - 1], way[i]));
    tables_.BanTurn(passages);
  }

  void AddPlaces() {
    tables_.AddLandmark(L"Clock Tower", At(6.08, 2.92));
    tables_.AddLandmark(L"Old Mill", At(8.6, 8.08));
    // Stops lie 0.06 of a block, or 9 m, beside a street rather than on it.
    tables_.AddStop(L"Depot", At(0.4, 6.94));
    tables_.AddStop(L"Hospital", At(12.5, 6.06));
    tables_.AddStop(L"Boat House", At(10.5, 0.06));
    tables_.AddStop(L"Park Gate", At(5.6, 0.94));
    tables_.AddStop(L"Library", At(2.5, 3.06));
    tables_.AddStop(L"Market Hall", At(7.5, 3.94));
    tables_.AddStop(L"School", At(8.06, 6.5));
    tables_.AddStop(L"Sawmill", At(8.06, 8.5));
  }

  TownTables tables_;
  // Holds the grid blocks only, by their ends in drawing order; highway, ramps, arcs and walkway
  // are absent.
  std::map<std::pair<Crossing, Crossing>, int64_t> blocks_;
};

}  // namespace

void WriteTown(Workspace& workspace) {
  // Opened before Town, whose constructor already creates tables. An exception leaves without
  // reaching Commit.
  EditScope edit(&workspace);
  Town(workspace).Write();
  edit.Commit();
}

}  // namespace kovu::town
