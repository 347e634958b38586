/*
 * Finds the cheapest way between two places of a StreetMap by a label-setting search that is kept
 * simple and tries every link at each step. A state is the end of a path and not just a node,
 * since turns may span several links. Travel goes along a link and queues its far end, Run takes
 * the lightest state from the queue, and Leave continues from it through the turns. The Pass
 * methods add costs, and an empty Label, which means no passage, goes through them unchanged. A
 * backward search starts at the destination and meets links and turns in reverse.
 */
#include "tests/support/streets/plain_dijkstra.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <numbers>
#include <set>

namespace kovu::test {
namespace {

/// Links by their place in StreetMap::Links(), in the order in which the search meets them.
using Path = std::vector<int>;
using Label = std::optional<MapAnswer>;

class Search {
 public:
  Search(const StreetMap& map, const MapRules& rules) : map_(map), rules_(rules), links_(map.Links()) {
    for (const MapTurn& turn : map.turns) {
      Path path;
      for (const MapLink& link : turn.links)
        path.push_back(static_cast<int>(std::ranges::find(links_, link) - links_.begin()));
      // Holds the links strictly between a turn's first and last, so a turn of two links adds
      // none. PassTurn gives no delay by angle at these.
      inside_turns_.insert(path.begin() + 1, path.end() - 1);
      if (rules.backward) std::ranges::reverse(path);
      turns_[path] = &turn;
      // Stores the proper beginnings: the turn {3, 5, 8} gives {3} and {3, 5}. For a backward
      // search they are taken from the reversed path.
      for (auto end = path.begin() + 1; end != path.end(); ++end) turn_beginnings_.emplace(path.begin(), end);
    }
  }

  // A Search serves one Run, as best_ is not reset. Passing the start node is charged too, so a
  // blocked one gives no answer.
  Label Run(const MapPlace& start, const MapPlace& goal) {
    goal_ = goal;
    const MapAnswer zero{0, 0, 0};
    if (start.node >= 0) Leave(start.node, {}, PassNode(start.node, zero));
    for (int link = 0; link < LinkCount(); ++link) {
      if (Holds(link, start)) Travel({link}, start.position, zero);
    }
    for (std::set<Path> settled; !queue_.empty();) {
      // The lightest entry comes out first, so the first time a path is taken settles it, and
      // later entries for it are dropped. The search goes on until the queue is empty, while best_
      // keeps the lightest offer.
      const auto [path, label] = queue_.extract(queue_.begin()).mapped();
      if (settled.insert(path).second) Leave(FarNode(path.back()), path, label);
    }
    return best_;
  }

 private:
  int LinkCount() const { return static_cast<int>(links_.size()); }
  int NearNode(int link) const { return rules_.backward ? links_[link].nodes.back() : links_[link].nodes.front(); }
  // The two directions of a link lie next to each other in links_, at an even and the following
  // odd place, so ^ 1 gives the opposite one.
  int FarNode(int link) const { return NearNode(link ^ 1); }
  double NearPosition(int link) const { return rules_.backward ? links_[link].to : links_[link].from; }
  bool IsTime() const { return rules_.impedance != MapCost::kMeters; }

  /// A place where two links of a street meet belongs to the first.
  bool Holds(int index, const MapPlace& place) const {
    const MapLink& link = links_[index];
    if (place.node >= 0 || link.street != place.street || !(link.against ? place.against : place.along)) return false;
    const auto [low, high] = std::minmax(link.from, link.to);
    // On a street split at 0.5, the place 0.5 belongs to the link from 0 to 0.5; position 0 has no
    // link before it and is let in by itself.
    return (place.position > low || low == 0) && place.position <= high;
  }

  void Offer(const Label& label) {
    if (label && (!best_ || label->weight < best_->weight)) best_ = label;
  }

  /// Goes along the last link of the path, from a position to the goal if that lies ahead, and to the far node.
  void Travel(const Path& path, double position, const Label& label) {
    const int link = path.back();
    const double far = NearPosition(link ^ 1);
    // A goal behind the start on the same link is not offered here; the search must come round to
    // it.
    if (Holds(link, goal_) && goal_.position >= std::min(position, far) && goal_.position <= std::max(position, far)) {
      Offer(PassStretch(link, position, goal_.position, label));
    }
    if (const Label next = PassNode(FarNode(link), PassStretch(link, position, far, label))) {
      // The queued label already includes the far node, but not the turn that follows, which
      // depends on the next link.
      queue_.emplace(next->weight, std::pair(WorthRemembering(path), *next));
    }
  }

  /// The longest end of the path with which some turn begins, or else its last link.
  Path WorthRemembering(Path path) const {
    while (path.size() > 1 && !turn_beginnings_.contains(path)) path.erase(path.begin());
    // With {3, 5, 8} as the one turn, {1, 3, 5} is cut to {3, 5} and {1, 2} to {2}. Paths that can
    // still complete the same turns thus share a state, which keeps the number of states finite.
    return path;
  }

  void Leave(int node, const Path& path, const Label& label) {
    if (node == goal_.node) Offer(label);
    for (int link = 0; link < LinkCount(); ++link) {
      // Going back along the link just used needs leave from MayTurnAbout. An empty path has just
      // started and has nothing to turn back from.
      if (NearNode(link) != node || (!path.empty() && link == (path.back() ^ 1) && !MayTurnAbout(node))) continue;
      Path longer = path;
      longer.push_back(link);
      Travel(longer, NearPosition(link), path.empty() ? label : PassTurn(longer, label));
    }
  }

  bool MayTurnAbout(int node) const {
    const auto streets = std::ranges::count_if(links_, [&](const MapLink& link) { return link.nodes.front() == node; });
    // By u_turns, 1 allows it everywhere, 2 at dead ends, and 3 also where three or more links
    // begin; any other value below 2 forbids it. Closed directions count as well.
    return rules_.u_turns == 1 || (rules_.u_turns >= 2 && streets == 1) || (rules_.u_turns == 3 && streets >= 3);
  }

  /// A junction or turn without a cost is avoided all the same: it weighs as if it cost 1.
  Label Add(const Label& label, double cost, bool toll, bool is_street) const {
    const double factor = toll ? rules_.toll_usage.value_or(1) : 1;
    if (!label || cost < 0 || factor < 0) return std::nullopt;
    // The weight steers the search and the cost is what the trip takes. With a toll factor of 1.5,
    // a toll street of 10 adds 15 to the weight and 10 to the cost; a free toll junction adds 1.5
    // and 0.
    return MapAnswer{label->weight + (cost == 0 && !is_street && factor > 1 ? factor : factor * cost),
                     label->cost + cost, label->meters};
  }

  Label PassNode(int index, const Label& label) const {
    const MapNode& node = map_.nodes[index];
    double cost = IsTime() ? node.minutes : 0;
    // This is tested before the barriers, as a scale of 0 would make a negative cost pass as zero.
    if (cost < 0) return std::nullopt;
    double added = 0;
    for (const MapBarrier& barrier : rules_.barriers) {
      if (barrier.node != index) continue;
      if (barrier.kind == MapBarrier::Kind::kBlock) return std::nullopt;
      // Additions are gathered apart and are not scaled: 2 minutes, a scale of 3 and an addition
      // of 1 give 7 in whatever order the barriers come.
      barrier.kind == MapBarrier::Kind::kAdd ? added += barrier.value : cost *= barrier.value;
    }
    return Add(label, cost + added, node.toll, false);
  }

  Label PassTurn(const Path& path, const Label& label) const {
    // Longer ends of the path are tried first, so the longest matching turn decides alone, and its
    // minutes replace the delay by angle.
    for (auto first = path.begin(); first + 1 != path.end(); ++first) {
      const auto found = turns_.find(Path(first, path.end()));
      if (found == turns_.end()) continue;
      const MapTurn& turn = *found->second;
      return turn.banned && rules_.banned_turns ? std::nullopt
                                                : Add(label, IsTime() ? turn.minutes : 0, turn.toll, false);
    }
    const int a = path[path.size() - 2];
    const int b = path.back();
    if (!IsTime() || !map_.turn_delays || inside_turns_.contains(a) || inside_turns_.contains(b)) return label;
    // A backward path holds its links in reverse, so b is the one driven first. Delays are in
    // seconds, costs in minutes.
    return Add(label, (rules_.backward ? DelaySeconds(b, a) : DelaySeconds(a, b)) / 60, false, false);
  }

  double DelaySeconds(int from, int to) const {
    // The angle is taken between the last piece of the one link and the first piece of the other,
    // so bends further away do not matter.
    const MapNode& before = map_.nodes[links_[from].nodes.rbegin()[1]];
    const MapNode& at = map_.nodes[links_[to].nodes[0]];
    const MapNode& after = map_.nodes[links_[to].nodes[1]];
    const double cross = (at.x - before.x) * (after.y - at.y) - (at.y - before.y) * (after.x - at.x);
    const double dot = (at.x - before.x) * (after.x - at.x) + (at.y - before.y) * (after.y - at.y);
    // Positive is to the left when y points up: east and then north gives a cross product above 0,
    // a dot product of 0, and so 90 degrees.
    const double leftwards = std::atan2(cross, dot) * 180 / std::numbers::pi;
    const MapTurnDelays& delays = *map_.turn_delays;
    if (std::abs(leftwards) >= 150) return delays.reverse;
    return std::abs(leftwards) <= 30 ? delays.straight : leftwards > 0 ? delays.left : delays.right;
  }

  Label PassStretch(int index, double a, double b, const Label& label) const {
    const MapLink& link = links_[index];
    const MapStreet& street = map_.streets[link.street];
    const double whole = IsTime() ? street.minutes[link.against] : map_.Length(street.nodes);
    if (!label || whole < 0 || (rules_.one_ways && street.closed[link.against])) return std::nullopt;
    if (street.max_height < rules_.vehicle_height.value_or(0)) return std::nullopt;

    const auto [low, high] = std::minmax(a, b);
    std::vector<MapBarrier> scales;
    double added = 0;
    for (const MapBarrier& barrier : rules_.barriers) {
      if (barrier.street != link.street || barrier.against != link.against || barrier.to < low || barrier.from > high)
        continue;
      if (barrier.kind == MapBarrier::Kind::kBlock) return std::nullopt;
      // A barrier from 0.2 to 0.6 worth 10 overlaps a stretch from 0.5 to 1 by 0.1 and adds 2.5. A
      // barrier at a point adds its whole value, which also avoids dividing by zero.
      const double overlap = std::min(high, barrier.to) - std::max(low, barrier.from);
      if (barrier.kind == MapBarrier::Kind::kScale) {
        scales.push_back(barrier);
      } else {
        added += barrier.value * (barrier.from == barrier.to ? 1 : overlap / (barrier.to - barrier.from));
      }
    }
    // The clock needs the cost so far and not the weight, which tolls distort. What barriers add
    // comes on top and is not slowed by traffic.
    const double cost = InTraffic(street.profile[link.against], whole * ScaledLength(low, high, scales), label->cost);
    Label passed = Add(label, cost + added, street.toll, true);
    if (passed) passed->meters += (high - low) * map_.Length(street.nodes);
    return passed;
  }

  static double ScaledLength(double low, double high, const std::vector<MapBarrier>& scales) {
    // The stretch is cut wherever a scale begins or ends, so that within a piece the factor is
    // constant. From 0 to 1 with a scale of 3 from 0.2 to 0.6, the length is 0.2 + 1.2 + 0.4 =
    // 1.8; scales that overlap multiply.
    std::set<double> cuts = {high};
    for (const MapBarrier& scale : scales) cuts.insert({std::max(low, scale.from), std::min(high, scale.to)});
    double length = 0;
    for (const double cut : cuts) {
      double piece = cut - low;
      for (const MapBarrier& scale : scales) piece *= scale.from <= low && cut <= scale.to ? scale.value : 1;
      length += piece;
      low = cut;
    }
    return length;
  }

  /// Drives from one full minute of the clock to the next.
  double InTraffic(int profile, double minutes, double elapsed) const {
    if (rules_.impedance != MapCost::kTravelTime || !rules_.time || profile < 0) return minutes;
    const double sign = rules_.backward ? -1 : 1;
    // The time is in days, so 1440 turns it into minutes. Searching backward, it is the arrival,
    // and the clock runs down from it.
    const double start = *rules_.time * 1440 + sign * elapsed;
    for (double clock = start;;) {
      // The next full minute lies strictly beyond the clock even when that is a full minute
      // itself, so each round moves on.
      const double next = rules_.backward ? std::ceil(clock) - 1 : std::floor(clock) + 1;
      // The earlier end of the minute names its hour: going back from 09:00, the first minute
      // begins at 08:59 and has the speed of hour 8.
      const auto hour = static_cast<int64_t>(std::min(clock, next) / 60);
      const bool weekend = hour / 24 % 7 <= 1;  // Day 0 was a Saturday.
      const double speed = weekend ? 1 : map_.profiles[profile][hour % 24];
      // Speed is a share of free flow: at 0.25 a full minute of the clock uses up a quarter of a
      // minute of the street, so 10 minutes take 40.
      if (minutes <= std::abs(next - clock) * speed) return std::abs(clock - start) + minutes / speed;
      minutes -= std::abs(next - clock) * speed;
      clock = next;
    }
  }

  // The map and the rules are held by reference, and turns_ points into the map, so both must
  // outlive the search.
  const StreetMap& map_;
  const MapRules& rules_;
  std::vector<MapLink> links_;
  std::map<Path, const MapTurn*> turns_;
  std::set<Path> turn_beginnings_;
  std::set<int> inside_turns_;
  MapPlace goal_;
  // Keyed by weight; a multimap, so that states of equal weight do not displace one another.
  std::multimap<double, std::pair<Path, MapAnswer>> queue_;
  Label best_;
};

}  // namespace

std::optional<MapAnswer> PlainDijkstra(const StreetMap& map, const MapRules& rules, const MapPlace& origin,
                                       const MapPlace& destination) {
  Search search(map, rules);
  // Backward, the ends change places, and the answer still describes the trip from origin to
  // destination. It is empty if no way exists.
  return rules.backward ? search.Run(destination, origin) : search.Run(origin, destination);
}

}  // namespace kovu::test
