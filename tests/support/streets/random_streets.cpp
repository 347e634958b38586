/*
 * Draws random street maps and, on a given map, random places, barriers and search rules. All
 * chance comes from the caller's generator, so a seed repeats a case, and adding, dropping or
 * reordering one draw changes whatever is drawn after it. A map grows in a fixed order: streets on
 * a jittered grid first, then the links taken from them, then turns and junction features, which
 * both pick from those links. The functions for places and barriers pick streets by index and
 * junctions by link, so they need a map that has streets.
 */
#include "tests/support/streets/random_streets.h"

#include <algorithm>
#include <set>

namespace kovu::test {
namespace {

constexpr double kBlockMeters = 200;

struct Dice {
  std::mt19937& random;

  double Real(double low, double high) { return std::uniform_real_distribution(low, high)(random); }
  int Below(size_t count) { return std::uniform_int_distribution(0, static_cast<int>(count) - 1)(random); }
  bool Chance(double probability) { return Real(0, 1) < probability; }
  template <typename T>
  T OneOf(const std::vector<T>& items) {
    return items[Below(items.size())];
  }
};

class Generator {
 public:
  Generator(std::mt19937& random, const RandomMapOptions& options) : dice_{random}, options_(options) {}

  StreetMap Run() {
    if (options_.turn_delays)
      map_.turn_delays = {dice_.Real(0, 5), dice_.Real(0, 15), dice_.Real(0, 60), dice_.Real(0, 40)};
    if (options_.traffic) map_.profiles.resize(3);
    for (auto& profile : map_.profiles) std::ranges::generate(profile, [&] { return dice_.Real(0.1, 1.2); });
    AddGrid();
    links_ = map_.Links();
    // One try per grid junction, 30 at the default size. A rejected walk is not replaced, so the
    // map may hold fewer turns.
    for (int i = 0; i < options_.columns * options_.rows; ++i) {
      const int length = dice_.Chance(0.5) ? 2 : 3 + dice_.Below(2);
      TryTurn(std::min(length, options_.most_turn_edges));
    }
    if (options_.junction_features) AddJunctionFeatures();
    return std::move(map_);
  }

 private:
  int AddNode(double column, double row) {
    map_.nodes.push_back({500'000 + (column + dice_.Real(-0.1, 0.1)) * kBlockMeters,
                          5'200'000 + (row + dice_.Real(-0.1, 0.1)) * kBlockMeters});
    return static_cast<int>(map_.nodes.size()) - 1;
  }

  // The grid's own nodes come first and row by row, so that row * columns + column is a node's
  // index; the extra nodes of bends, dead ends and loops follow behind them.
  void AddGrid() {
    const int columns = options_.columns;
    for (int i = 0; i < columns * options_.rows; ++i) AddNode(i % columns, i / columns);
    for (int row = 0; row < options_.rows; ++row) {
      for (int column = 0, busy_until = 0; column < columns; ++column) {
        const int node = row * columns + column;
        // A street over two blocks reserves both: drawn at column 1 it sets busy_until to 3, so
        // columns 1 and 2 get no straight street of one block along the row, and column 3 may
        // again.
        if (column + 2 < columns && column >= busy_until && dice_.Chance(0.2)) {
          AddStreet({node, node + 1, node + 2});
          busy_until = column + 2;
        }
        // Junction 0 gets its street to the next column without a draw, unless the longer one
        // already covers it, so a grid of two or more columns is never without streets.
        if (column + 1 < columns && column >= busy_until && (node == 0 || dice_.Chance(0.85)))
          AddStreet({node, node + 1});
        if (row + 1 < options_.rows && dice_.Chance(0.85)) AddStreet({node, node + columns});
        if (column + 1 < columns && dice_.Chance(0.06)) AddStreet({node, AddNode(column + 0.5, row + 0.3), node + 1});
        if (dice_.Chance(0.08)) AddStreet({node, AddNode(column - 0.3, row + 0.4)});
        if (dice_.Chance(0.04))
          AddStreet({node, AddNode(column - 0.4, row - 0.2), AddNode(column - 0.2, row - 0.5), node});
      }
    }
  }

  void AddStreet(std::vector<int> nodes) {
    if (dice_.Chance(0.5)) std::ranges::reverse(nodes);
    MapStreet street{NextOid(map_.streets), nodes, L"Street " + std::to_wstring(map_.streets.size())};
    // A straight block of 200 meters takes 1 to 6 minutes: 200 / 100 is 2, times 0.5 to 3.
    street.minutes.fill(map_.Length(nodes) / 100 * dice_.Real(0.5, 3));
    if (dice_.Chance(0.3)) street.minutes[1] *= dice_.Real(0.5, 2);
    if (dice_.Chance(0.02)) street.minutes[dice_.Below(2)] = -1;
    if (dice_.Chance(0.2)) street.closed[dice_.Below(2)] = true;
    if (dice_.Chance(0.05)) street.max_height = 3;
    street.toll = dice_.Chance(0.15);
    street.hierarchy = 1 + dice_.Below(3);
    // Without profiles this is Below(1) - 1, which is -1; with three it ranges from -1 to 2.
    for (int& profile : street.profile) profile = dice_.Below(map_.profiles.size() + 1) - 1;
    map_.streets.push_back(std::move(street));
  }

  // Grows with each feature: after 7 comes 8, or in three cases of ten something from 8 to 27. The
  // last feature must have the highest ID.
  template <typename Features>
  int64_t NextOid(const Features& features) {
    return (features.empty() ? 0 : features.back().oid) + 1 + (dice_.Chance(0.3) ? dice_.Below(20) : 0);
  }

  /// Links, by index, that follow one another. Loops are left out, since a turn feature cannot tell their direction.
  std::vector<int> Walk(int length) {
    std::vector<int> walk = {dice_.Below(links_.size())};
    while (static_cast<int>(walk.size()) < length) {
      std::vector<int> onward;
      for (size_t i = 0; i < links_.size(); ++i) {
        if (links_[i].nodes.front() == links_[walk.back()].nodes.back()) onward.push_back(static_cast<int>(i));
      }
      walk.push_back(dice_.OneOf(onward));
    }
    const auto is_loop = [&](int link) { return links_[link].nodes.front() == links_[link].nodes.back(); };
    return std::ranges::any_of(walk, is_loop) ? std::vector<int>() : walk;
  }

  /// The interior of a long turn touches that of no other, and no turn begins or ends on it.
  void TryTurn(int length) {
    const std::vector<int> walk = Walk(length);
    // A walk stays in walks_ even if a later check turns it down, so it is not weighed twice.
    if (walk.empty() || !walks_.insert(walk).second || interior_.contains(walk.front()) ||
        interior_.contains(walk.back()))
      return;
    if (length > 2) {
      std::set<int> passed;
      for (int i = 1; i < length; ++i) {
        const int node = links_[walk[i]].nodes.front();
        // For four links these are the three junctions between them; passing one twice, or one
        // inside another long turn, ends the try.
        if (inner_nodes_.contains(node) || !passed.insert(node).second) return;
        if (i + 1 < length && (exterior_.contains(walk[i]) || walk[i] == walk.front() || walk[i] == walk.back()))
          return;
      }
      // Merged once all checks have passed, so a rejected walk reserves no junctions.
      inner_nodes_.merge(passed);
    }
    // With two links this range is empty, as both are ends; the arithmetic needs at least two.
    interior_.insert(walk.begin() + 1, walk.end() - 1);
    exterior_.insert({walk.front(), walk.back()});
    MapTurn turn{NextOid(map_.turns), {}, dice_.Chance(0.6), dice_.Real(0, 4), dice_.Chance(0.15)};
    for (const int link : walk) turn.links.push_back(links_[link]);
    map_.turns.push_back(std::move(turn));
  }

  void AddJunctionFeatures() {
    // Links are drawn, not nodes: a junction where four links begin gets a feature with a chance
    // of 1 - 0.96^4, about 15 percent, and a second hit overwrites the first.
    for (const MapLink& link : links_) {
      if (!dice_.Chance(0.04)) continue;
      MapNode& node = map_.nodes[link.nodes.front()];
      node.has_feature = true;
      node.minutes = dice_.Chance(0.3) ? 0 : dice_.Real(0, 2);
      node.toll = dice_.Chance(0.3);
    }
  }

  Dice dice_;
  RandomMapOptions options_;
  StreetMap map_;
  std::vector<MapLink> links_;
  std::set<std::vector<int>> walks_;
  std::set<int> interior_;
  std::set<int> exterior_;
  std::set<int> inner_nodes_;
};

/// Mostly from a few values, so that places and barriers coincide now and then.
double RandomPosition(Dice& dice) {
  return dice.Chance(0.5) ? dice.OneOf<double>({0, 0.25, 0.75, 1}) : dice.Real(0, 1);
}

int RandomJunction(Dice& dice, const StreetMap& map) { return dice.OneOf(map.Links()).nodes.front(); }

}  // namespace

StreetMap RandomStreetMap(std::mt19937& random, const RandomMapOptions& options) {
  return Generator(random, options).Run();
}

MapPlace RandomPlace(std::mt19937& random, const StreetMap& map) {
  Dice dice{random};
  if (dice.Chance(0.2)) return {.node = RandomJunction(dice, map)};
  // 0 clears one flag, 1 the other and 2 to 4 neither, so one direction is left in any case.
  const int approach = dice.Below(5);
  return {-1, dice.Below(map.streets.size()), RandomPosition(dice), approach != 0, approach != 1};
}

MapPlace RandomPlaceOnAStreet(std::mt19937& random, const StreetMap& map) {
  MapPlace place = RandomPlace(random, map);
  while (place.street < 0) place = RandomPlace(random, map);
  return place;
}

std::vector<MapPlace> RandomFacilityPlaces(std::mt19937& random, const StreetMap& map, int count) {
  std::vector<MapPlace> places;
  for (int i = 0; i < count; ++i) {
    MapPlace place = RandomPlace(random, map);
    if (place.node < 0) place.along = place.against = true;
    places.push_back(place);
  }
  return places;
}

std::vector<MapBarrier> RandomBarriers(std::mt19937& random, const StreetMap& map, int most) {
  using Kind = MapBarrier::Kind;
  Dice dice{random};
  std::vector<MapBarrier> barriers;
  // `most` limits the draws; the mirrored copies below come on top, so 12 draws can give 24
  // barriers.
  for (int count = dice.Below(most + 1); count > 0; --count) {
    MapBarrier barrier{dice.OneOf<Kind>({Kind::kBlock, Kind::kAdd, Kind::kScale}), dice.Real(0.2, 4)};
    if (dice.Chance(0.2)) {
      barrier.node = RandomJunction(dice, map);
    } else {
      const bool stacked = !barriers.empty() && barriers.back().street >= 0 && dice.Chance(0.3);
      barrier.street = stacked ? barriers.back().street : dice.Below(map.streets.size());
      barrier.against = dice.Chance(0.5);
      barrier.from = RandomPosition(dice);
      barrier.to = dice.Chance(0.4) ? barrier.from : RandomPosition(dice);
      if (barrier.from > barrier.to) std::swap(barrier.from, barrier.to);
    }
    barriers.push_back(barrier);
    // Positions do not depend on the direction, so turning `against` alone mirrors the barrier
    // onto the same stretch the other way.
    barrier.against = !barrier.against;
    if (barrier.street >= 0 && dice.Chance(0.5)) barriers.push_back(barrier);
  }
  return barriers;
}

MapRules RandomRules(std::mt19937& random, const StreetMap& map) {
  constexpr double kSomeMonday = 46'027;
  Dice dice{random};
  MapRules rules;
  rules.impedance = dice.Chance(0.2)       ? MapCost::kMeters
                    : map.profiles.empty() ? MapCost::kMinutes
                                           : MapCost::kTravelTime;
  rules.u_turns = dice.Below(4);
  rules.one_ways = dice.Chance(0.8);
  rules.banned_turns = dice.Chance(0.8);
  // Higher than the 3 that AddStreet gives its low streets, so the limit matters.
  if (dice.Chance(0.3)) rules.vehicle_height = 4;
  if (dice.Chance(0.4)) rules.toll_usage = dice.OneOf<double>({-1, 5, 2, 0.5});
  if (dice.Chance(0.7)) rules.barriers = RandomBarriers(random, map, 12);
  if (rules.impedance == MapCost::kTravelTime && dice.Chance(0.8)) rules.time = kSomeMonday + dice.Real(0, 7);
  return rules;
}

MapRules RandomSteadyRules(std::mt19937& random, const StreetMap& map) {
  // All of RandomRules is drawn before anything is dropped, so what remains equals what the same
  // seed gives there.
  MapRules rules = RandomRules(random, map);
  rules.time.reset();
  rules.toll_usage.reset();
  if (rules.u_turns == 3) rules.u_turns = 0;
  return rules;
}

}  // namespace kovu::test
