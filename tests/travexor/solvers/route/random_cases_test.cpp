// Routes, matrices, closest facilities and service-area lines of random small networks on both paths, against a
// search of this file's own: stops on both sides and at the very ends of edges, curb approaches, U-turn policies, and
// point, line and polygon barriers of every type.

#include <algorithm>
#include <map>
#include <numeric>
#include <optional>
#include <queue>
#include <random>
#include <set>

#include "platform/com/class_registry.h"
#include "tests/support/solving/solver_rules.h"
#include "tests/travexor/solvers/route/route_analysis.h"
#include "travexor/interfaces/class_ids/context.h"
#include "travexor/interfaces/location.h"
#include "travexor/solvers/closest_facility/closest_facility_solver.h"
#include "travexor/solvers/od_matrix/od_cost_matrix_solver.h"
#include "travexor/solvers/service_area/service_area_solver.h"

namespace kovu::test {
namespace {

// Draws a whole problem from one seed and holds the rows that a solver writes against costs
// computed here by a plain cheapest-first search. RandomGrid makes the map; RandomCase builds the
// network from it, hands the network's edge positions to OwnSearch, then draws the stops and,
// after them, the barriers, which have to keep clear of the stops. Apply and AddPlace put the same
// rules, barriers and places on a solver, and the tests compare. The draws of a case come from its
// one Dice, so a seed repeats a case with the same standard library, and a draw added or moved
// changes those after it.
struct Dice {
  std::mt19937 random;

  double Real(double low, double high) { return std::uniform_real_distribution(low, high)(random); }
  // From 0 to count - 1, so count must be at least 1.
  int Below(int count) { return std::uniform_int_distribution(0, count - 1)(random); }
  bool Chance(double probability) { return Real(0, 1) < probability; }
};

/// A bent grid of 5 to 30 junctions with gaps, streets of two blocks through a junction or past a bend, one-ways, and
/// tolls.
StreetMap RandomGrid(Dice& dice) {
  // Columns run from 2 to 6 and rows from 2 to 5, so the loop draws again only for a grid of 2 by
  // 2.
  int columns = 0;
  int rows = 0;
  do {
    columns = 2 + dice.Below(5);
    rows = 2 + dice.Below(4);
  } while (columns * rows < 5);
  StreetMap map;
  // Takes grid units, 200 apart on the map from a fixed origin, and returns the index of the new
  // node.
  const auto add_node = [&](double x, double y) {
    map.nodes.push_back({500'000 + x * 200, 5'200'000 + y * 200});
    return static_cast<int>(map.nodes.size()) - 1;
  };
  for (int i = 0; i < columns * rows; ++i)
    add_node(i % columns + dice.Real(-0.1, 0.1), i / columns + dice.Real(-0.1, 0.1));
  const auto add_street = [&](std::vector<int> nodes) {
    if (dice.Chance(0.3)) {
      // Both refer into map.nodes, which add_node grows and may reallocate. They are read only
      // while the arguments of that call are worked out, before the node is added, and must not be
      // used after it.
      const MapNode& a = map.nodes[nodes[0]];
      const MapNode& b = map.nodes[nodes[1]];
      const double bend = dice.Real(-0.2, 0.2);
      // Shifts the middle of the first block sideways by up to a fifth of its length. The
      // subtractions turn map coordinates back into grid units, since add_node scales again:
      // between x 500'000 and 500'200 the middle is 500'100 / 200 - 2'500 = 0.5, which add_node
      // makes 500'100.
      const int inner = add_node((a.x + b.x) / 2 / 200 - 2'500 - (b.y - a.y) / 200 * bend,
                                 (a.y + b.y) / 2 / 200 - 26'000 + (b.x - a.x) / 200 * bend);
      nodes.insert(nodes.begin() + 1, inner);
    }
    MapStreet& street = map.streets.emplace_back();
    // The street is already in the list, so the first gets 3 to 5, the second 6 to 8 and so on:
    // unique and rising, but with gaps, so that an index taken for an id does not go unnoticed.
    street.oid = 3 * static_cast<int64_t>(map.streets.size()) + dice.Below(3);
    street.nodes = std::move(nodes);
    const double minutes = dice.Real(0.5, 3);
    // Minutes for the whole street, along it and against it. Half of the streets take the same
    // time both ways.
    street.minutes = {minutes, dice.Chance(0.5) ? minutes : dice.Real(0.5, 3)};
    // At most one direction is closed, so no street is shut altogether by this.
    if (dice.Chance(0.15)) street.closed[dice.Below(2)] = true;
    street.toll = dice.Chance(0.1);
  };
  for (int row = 0; row < rows; ++row) {
    for (int column = 0; column + 1 < columns; ++column) {
      const int node = row * columns + column;
      if (column + 2 < columns && dice.Chance(0.25)) {
        add_street({node, node + 1, node + 2});
        // The street took two blocks, so the column between is skipped. From column 0 it covers 0
        // to 2, and the loop goes on at 2; without the skip the second block could get another
        // street on top.
        ++column;
      } else if (dice.Chance(0.85)) {
        add_street({node, node + 1});
      }
    }
  }
  for (int node = 0; node + columns < columns * rows; ++node) {
    if (dice.Chance(0.8)) add_street({node, node + columns});
  }
  return map;
}

/// Where on a street a stop lies, with the side of the street that it is on and its curb approach.
struct Stop {
  MapPlace place;
  // Side and curb approach count only for a place on a street; a junction is left and reached by
  // all of its links.
  int32_t side = 1;
  int32_t curb = 0;
};

/// A point barrier on a street, or on a junction with `street` -1.
struct PointBarrier {
  // Either the node or the street is set and the other stays -1, which matches no real index.
  int node = -1;
  int street = -1;
  double position = 0;
  int32_t side = 1;
  int32_t curb = 0;
  bool full_edge = false;
  // Type 0 shuts the way; with another type, passing costs `cost` more.
  int32_t type = 0;
  double cost = 0;
};

/// A range of one edge in one direction, or in both, as a line or polygon barrier holds it.
struct RangeBarrier {
  int street = 0;
  // The directions that it holds for: one entry, or false and true for both.
  std::vector<bool> against;
  double from = 0;  ///< Positions on the street; from < to.
  double to = 1;
  int32_t type = 0;  ///< Restriction or scaled cost.
  double factor = 1;
  bool polygon = false;
};

/// The cheapest ways between places, over the states (link, position). A place where two links of a street meet
/// belongs to the first; a stop is left and reached in the directions that its curb approach allows.
class OwnSearch {
 public:
  struct Rules {
    bool meters = false;
    int u_turns = 1;  ///< 0 never, 1 everywhere, 2 at dead ends, 3 at dead ends and intersections.
    bool tolls_prohibited = false;
  };

  // Keeps a reference to the map, which must outlive the search. Links come in pairs, an even one
  // along its street and the next one against it on the same edge, and the code below relies on
  // that.
  OwnSearch(const StreetMap& map, Rules rules) : map_(map), rules_(rules), links_(map.Links()) {
    leaving_.resize(map.nodes.size());
    for (int link = 0; link < std::ssize(links_); ++link) leaving_[links_[link].nodes.front()].push_back(link);
  }

  /// Takes the positions where the edges of a street meet as the network holds them, to the last bit.
  void TakePositionsOf(const TestNetwork& town) {
    // Sorted by position, the edges of a street line up with its even links in the order of the
    // list. For edges 0 to 0.4 and 0.4 to 1 the first link gets 0 and 0.4, and its opposite 0.4
    // and 0. Exact values matter because LinkAt, Stretch and HoldsAStopAt compare positions
    // without a tolerance: a difference in the last bit would move a stop or a barrier to the
    // neighbouring edge.
    for (int street = 0; street < std::ssize(map_.streets); ++street) {
      std::vector<std::pair<double, double>> edges;
      for (const Edge edge : town->EdgesOfFeature(TestNetwork::kStreetsSource, map_.streets[street].oid)) {
        edges.emplace_back(edge.FromPosition(), edge.ToPosition());
      }
      std::ranges::sort(edges);
      size_t next = 0;
      for (size_t link = 0; link < links_.size(); link += 2) {
        if (links_[link].street != street) continue;
        // Throws if the network holds fewer edges for the street than the map has links, so a
        // mismatch does not pass silently.
        std::tie(links_[link].from, links_[link].to) = edges.at(next++);
        std::tie(links_[link + 1].to, links_[link + 1].from) = edges.at(next - 1);
      }
    }
  }

  void Add(const PointBarrier& barrier) { points_.push_back(barrier); }
  void Add(const RangeBarrier& barrier) { ranges_.push_back(barrier); }

  /// The link of the place's edge in a direction.
  int LinkAt(const MapPlace& place, bool against) const {
    for (int link = 0; link < std::ssize(links_); ++link) {
      const MapLink& each = links_[link];
      if (each.street != place.street || each.against != against) continue;
      const auto [low, high] = std::minmax(each.from, each.to);
      // Each edge is open at its low end and closed at its high end, save that position 0 belongs
      // to the first. With edges 0 to 0.4 and 0.4 to 1, position 0.4 gives the first edge in both
      // directions.
      if ((place.position > low || low == 0) && place.position <= high) return link;
    }
    return -1;
  }

  // Whether the direction can be travelled at all under the rules, barriers aside. Negative
  // minutes count as closed, also when the impedance is meters.
  bool Open(int link) const {
    const MapLink& each = links_[link];
    const MapStreet& street = map_.streets[each.street];
    return !street.closed[each.against] && street.minutes[each.against] >= 0 &&
           !(rules_.tolls_prohibited && street.toll);
  }

  /// No U-turn (3) lets a search reach or leave a place either way; a route leaves it the way it came.
  static bool Along(int32_t side, int32_t curb) { return curb == 0 || curb == 3 || (curb == 1) == (side == 1); }
  static bool Against(int32_t side, int32_t curb) { return curb == 0 || curb == 3 || (curb == 1) == (side == 2); }

  /// From one position of a link to another that lies ahead of it, or nothing where the way is shut.
  std::optional<double> Stretch(int link, double from, double to) const {
    // Adds up the plain cost, then the added costs, then the scaled ones. Barriers at either end
    // of the stretch count as well, so a stretch of no length can still be shut or cost something.
    if (!Open(link)) return std::nullopt;
    const MapLink& each = links_[link];
    const MapStreet& street = map_.streets[each.street];
    const auto [low, high] = std::minmax(from, to);
    // The cost of the whole street, as positions run from 0 to 1 over all of it and not over each
    // edge. From 0.25 to 0.75 on a street of 2 minutes costs 1.
    const double rate = rules_.meters ? map_.Length(street.nodes) : street.minutes[each.against];
    double cost = (high - low) * rate;
    const auto [edge_low, edge_high] = std::minmax(each.from, each.to);
    for (const PointBarrier& point : points_) {
      if (point.street != each.street) continue;
      if (!(each.against ? Against(point.side, point.curb) : Along(point.side, point.curb))) continue;
      // Such a barrier shuts its whole edge even where the stretch does not touch it: at 0.3 on
      // the edge 0 to 0.5 it also stops the way from 0.4 to 0.5.
      if (point.type == 0 && point.full_edge && point.position >= edge_low && point.position <= edge_high) {
        return std::nullopt;
      }
      if (point.position < low || point.position > high) continue;
      if (point.type == 0) return std::nullopt;
      cost += point.cost;
    }
    // Scaled costs that overlap multiply.
    std::vector<const RangeBarrier*> scales;
    // The stretch is cut wherever a scaled range begins or ends inside it, so that one factor
    // holds for the whole of each piece.
    std::vector<double> cuts{low, high};
    for (const RangeBarrier& range : ranges_) {
      // A range counts only in the directions that it names.
      if (range.street != each.street || std::ranges::find(range.against, each.against) == range.against.end())
        continue;
      // Each lies on one edge.
      if (range.from < edge_low || range.to > edge_high) continue;
      if (range.type == 0) {
        // Touching at one point is enough to shut the way.
        if (range.from <= high && range.to >= low) return std::nullopt;
        continue;
      }
      scales.push_back(&range);
      for (const double cut : {range.from, range.to}) {
        if (cut > low && cut < high) cuts.push_back(cut);
      }
    }
    std::ranges::sort(cuts);
    for (size_t piece = 1; piece < cuts.size(); ++piece) {
      // The middle of a piece is clearly inside or outside each range, while its ends may lie on a
      // border. At rate 2 from 0 to 1, with factor 3 on 0.2 to 0.6 and factor 2 on 0.4 to 1, the
      // pieces have factors 1, 3, 6 and 2.
      const double middle = (cuts[piece - 1] + cuts[piece]) / 2;
      double factor = 1;
      for (const RangeBarrier* range : scales) {
        if (range->from <= middle && middle <= range->to) factor *= range->factor;
      }
      // Only the part beyond the plain cost, which is counted already. In that example 0.8 + 2 +
      // 0.8 is added to 2, which makes 5.6. A factor below 1 takes cost away.
      cost += (cuts[piece] - cuts[piece - 1]) * rate * (factor - 1);
    }
    return cost;
  }

  /// What passing a junction costs, or nothing where a barrier shuts it.
  std::optional<double> Through(int node) const {
    // Asked only where a way goes on past a junction. A way that begins or ends at the junction
    // does not pay here, nor is it stopped.
    double cost = 0;
    for (const PointBarrier& point : points_) {
      if (point.node != node) continue;
      if (point.type == 0) return std::nullopt;
      cost += point.cost;
    }
    return cost;
  }

  // A cheapest-first search over links rather than junctions, since whether a U-turn is allowed
  // depends on the link by which a junction was reached. It relies on costs that are never
  // negative. Empty where no way leads there.
  std::optional<double> Cost(const Stop& from, const Stop& to) const {
    if (from.place.node >= 0 && from.place.node == to.place.node) return 0;
    std::optional<double> best;
    const auto offer = [&](std::optional<double> cost) {
      if (cost && (!best || *cost < *best)) best = cost;
    };
    using Entry = std::pair<double, int>;
    // Each entry is the cost of having reached the far end of a link, with the cheapest on top.
    std::priority_queue<Entry, std::vector<Entry>, std::greater<>> queue;
    // Along a link from a position: to the goal where it lies ahead, and on to the link's far junction.
    const auto enter = [&](int link, double position, double cost) {
      const MapLink& each = links_[link];
      // The goal is offered on entering its link, not when the link is settled. From 0.6 to 0.3
      // along the same edge, the goal lies behind at first; the way around enters the link again
      // from its start and finds it, though the link's far end was settled long before.
      if (to.place.node < 0 && LinkAt(to.place, each.against) == link &&
          (each.against ? Against(to.side, to.curb) : Along(to.side, to.curb))) {
        const double goal = to.place.position;
        if (each.against ? goal <= position : goal >= position) {
          if (const auto stretch = Stretch(link, position, goal)) offer(cost + *stretch);
        }
      }
      // Goes on even past the goal, as a cheaper way may still lead around, for instance where an
      // added cost lies before the goal.
      if (const auto stretch = Stretch(link, position, each.to)) queue.emplace(cost + *stretch, link);
    };
    // From a junction each link may be taken, with no U-turn policy and no junction cost to mind.
    if (from.place.node >= 0) {
      for (const int link : leaving_[from.place.node]) enter(link, links_[link].from, 0);
    } else {
      for (const bool against : {false, true}) {
        if (!(against ? Against(from.side, from.curb) : Along(from.side, from.curb))) continue;
        if (const int link = LinkAt(from.place, against); link >= 0) enter(link, from.place.position, 0);
      }
    }
    std::vector<bool> settled(links_.size());
    while (!queue.empty()) {
      const auto [cost, link] = queue.top();
      queue.pop();
      // With a way to the goal in hand, entries that cost as much or more cannot improve on it.
      if (settled[link] || (best && cost >= *best)) continue;
      settled[link] = true;
      const int node = links_[link].nodes.back();
      // Offered before the junction's own barriers are looked at. For a goal on a street the node
      // is negative, so this never matches.
      if (node == to.place.node) offer(cost);
      const std::optional<double> through = Through(node);
      if (!through) continue;
      for (const int next : leaving_[node]) {
        // The two directions of an edge differ in the last bit alone, as links 6 and 7 do.
        const bool u_turn = next == (link ^ 1);
        // Counts the edges that meet here, closed directions included. Two edges make neither a
        // dead end nor an intersection, so policies 2 and 3 allow no turn where a street merely
        // goes on.
        const size_t edges = leaving_[node].size();
        const bool may_turn =
            rules_.u_turns == 1 || (rules_.u_turns >= 2 && edges == 1) || (rules_.u_turns == 3 && edges >= 3);
        if (u_turn && !may_turn) continue;
        enter(next, links_[next].from, cost + *through);
      }
    }
    return best;
  }

  const std::vector<MapLink>& links() const { return links_; }

 private:
  const StreetMap& map_;
  Rules rules_;
  std::vector<MapLink> links_;
  // Indexes of the links that start at each node.
  std::vector<std::vector<int>> leaving_;
  std::vector<PointBarrier> points_;
  std::vector<RangeBarrier> ranges_;
};

/// A random network with its rules, barriers and places, on both paths.
class RandomCase {
 public:
  /// The engine knows no U-turns at intersections alone: it allows them everywhere then.
  RandomCase(unsigned seed, SolvePath path)
      : dice_{std::mt19937(seed)},
        map_(RandomGrid(dice_)),
        town_(map_),
        rules_{Rules()},
        search_(map_, {rules_.meters, path == SolvePath::kEngine && rules_.u_turns == 3 ? 1 : rules_.u_turns,
                       rules_.tolls_prohibited}) {
    // The order matters. Stops take their positions from the links, so these must already hold
    // those of the network, and AddBarriers looks at the stops in order to keep clear of them.
    search_.TakePositionsOf(town_);
    for (int i = 0; i < 12; ++i) places_.push_back(RandomStop());
    AddBarriers();
  }

  const StreetMap& map() const { return map_; }
  const TestNetwork& town() const { return town_; }
  const std::vector<Stop>& places() const { return places_; }
  const OwnSearch& search() const { return search_; }
  std::wstring impedance() const { return rules_.meters ? L"Meters" : L"Minutes"; }
  // Draws made by a test go on after those of the constructor, so they belong to the seed as well.
  Dice& dice() { return dice_; }

  /// The rules and barriers on a solver.
  void Apply(Analysis& analysis, const TestNetwork& town) const {
    // The solver gets the U-turn policy as drawn; only the search is given the replacement for the
    // engine.
    MapRules rules{.impedance = rules_.meters ? MapCost::kMeters : MapCost::kMinutes, .u_turns = rules_.u_turns};
    if (rules_.tolls_prohibited) rules.toll_usage = -1;
    ApplyRules(analysis, town, rules);
    // One field serves both kinds: the added cost of a point barrier and the factor of a line or
    // polygon barrier.
    const std::wstring field = L"Attr_" + impedance();
    for (const PointBarrier& point : points_) {
      if (point.node >= 0) {
        analysis.AddPlace(L"Barriers", town, {.node = point.node}, {{L"BarrierType", point.type}, {field, point.cost}});
        continue;
      }
      // The location is written field by field rather than found from the point, so that edge,
      // side and curb approach are the drawn ones even at the very end of an edge.
      const int32_t id =
          analysis.AddUnlocated(L"Barriers", town.PointOf({.street = point.street, .position = point.position}));
      analysis.Edit(L"Barriers", id,
                    {{L"SourceID", TestNetwork::kStreetsSource},
                     {L"SourceOID", map_.streets[point.street].oid},
                     {L"PosAlong", point.position},
                     {L"SideOfEdge", point.side},
                     {L"CurbApproach", point.curb},
                     {L"FullEdge", point.full_edge ? 1 : 0},
                     {L"BarrierType", point.type},
                     {field, point.cost}});
    }
    for (const RangeBarrier& range : ranges_) {
      const auto ranges = Create<IRZLocationRanges>(CLSID_RZLocationRanges);
      Check(ranges->put_Located(true));
      for (const bool against : range.against) {
        // The middle of the range names the edge without doubt, while its ends may lie where two
        // edges meet.
        Edge edge = town.EdgeOf(MapPlace{.street = range.street, .position = (range.from + range.to) / 2});
        if (against) edge = edge.Opposite();
        // Fractions may run down where positions run up, hence the sorting. The braces choose the
        // overload that returns values; with two plain arguments std::minmax returns references,
        // which would not outlive temporaries.
        const auto [low, high] = std::minmax({edge.FractionAt(range.from), edge.FractionAt(range.to)});
        Check(ranges->AddEdgeRange(edge.Id(), edge.Direction(), low, high));
      }
      const std::wstring class_name = range.polygon ? L"PolygonBarriers" : L"PolylineBarriers";
      const int32_t id =
          analysis.AddUnlocated(class_name, nullptr, {{L"BarrierType", range.type}, {field, range.factor}});
      // The row has no shape, so its ranges alone say where the barrier lies. They are set before
      // Store writes the row.
      const Ref<Row> row = analysis.table(class_name)->GetRow(id);
      Check(Require<IRZLocationRangesObject>(row)->put_LocationRanges(ranges));
      row->Store();
    }
  }

  void AddPlace(Analysis& analysis, const TestNetwork& town, std::wstring_view class_name, const Stop& stop,
                Analysis::Values values = {}) const {
    const int32_t id = analysis.AddPlace(class_name, town, stop.place, values);
    if (stop.place.node < 0) analysis.Edit(class_name, id, {{L"SideOfEdge", stop.side}, {L"CurbApproach", stop.curb}});
  }

  std::optional<double> Cost(size_t from, size_t to) const { return search_.Cost(places_[from], places_[to]); }

 private:
  // Runs while the members are being initialised, after dice_ but before search_ and places_, so
  // it may use nothing but the dice.
  OwnSearch::Rules Rules() {
    return {.meters = dice_.Chance(0.3), .u_turns = dice_.Below(4), .tolls_prohibited = dice_.Chance(0.5)};
  }

  // Tests the index first, as LinkAt gives -1 where it finds no link.
  bool Usable(int link) const { return link >= 0 && search_.Open(link); }

  /// Inside a street, at its ends, where two of its edges meet, or on a junction.
  Stop RandomStop() {
    // Draws until a stop fits. One on a junction is taken as it is.
    for (;;) {
      Stop stop;
      if (dice_.Chance(0.15)) {
        // Taken from the end of a link, so a junction that the gaps left without streets is never
        // drawn.
        stop.place.node = search_.links()[dice_.Below(static_cast<int>(search_.links().size()))].nodes.front();
        return stop;
      }
      const MapLink& link = search_.links()[dice_.Below(static_cast<int>(search_.links().size()))];
      stop.place.street = link.street;
      const int at = dice_.Below(4);
      // Half of the stops lie exactly on an end of an edge. The exact value of the link is used,
      // so comparisons with it hold.
      stop.place.position = at == 0   ? link.from
                            : at == 1 ? link.to
                                      : dice_.Real(0.01, 0.99) * (link.to - link.from) + link.from;
      stop.side = 1 + dice_.Below(2);
      stop.curb = dice_.Below(4);
      // Asks for the edge by position instead of using the drawn link: a stop at the start of a
      // street's second edge belongs to the first one.
      const bool along = OwnSearch::Along(stop.side, stop.curb) && Usable(search_.LinkAt(stop.place, false));
      const bool against = OwnSearch::Against(stop.side, stop.curb) && Usable(search_.LinkAt(stop.place, true));
      // A stop that cannot be left or reached as its curb approach asks is left out by the solve, rightly.
      if (along || against) {
        // Curb approaches 0 and 3 ask for both directions, so a stop with one of them is drawn
        // again on a one-way street; 1 and 2 ask for one and fit where that one is open.
        if (OwnSearch::Along(stop.side, stop.curb) && !along) continue;
        if (OwnSearch::Against(stop.side, stop.curb) && !against) continue;
        return stop;
      }
    }
  }

  bool HoldsAStop(int street) const {
    return std::ranges::any_of(places_, [&](const Stop& stop) { return stop.place.street == street; });
  }

  /// Whether a stop lies on the junction, or on a street where it meets the junction.
  bool HoldsAStopAt(int node) const {
    for (const Stop& stop : places_) {
      if (stop.place.node == node) return true;
      for (const MapLink& link : search_.links()) {
        // Exact comparison works because stops at an end copy the position of a link.
        if (link.street == stop.place.street && ((link.nodes.front() == node && link.from == stop.place.position) ||
                                                 (link.nodes.back() == node && link.to == stop.place.position)))
          return true;
      }
    }
    return false;
  }

  // Makes up to 5 attempts, and one that would get in the way of a stop is dropped, not repeated.
  // About a quarter fall on junctions, a quarter on points of streets and half on ranges. Each
  // barrier goes both to the search and to the list that Apply reads, and the two must agree.
  void AddBarriers() {
    const int count = dice_.Below(6);
    const auto& links = search_.links();
    for (int i = 0; i < count; ++i) {
      const int which = dice_.Below(4);
      if (which == 0) {
        const int node = links[dice_.Below(static_cast<int>(links.size()))].nodes.front();
        if (HoldsAStopAt(node)) continue;
        PointBarrier point{.node = node, .type = dice_.Chance(0.5) ? 0 : 2, .cost = dice_.Real(0.5, 3)};
        // Brings the cost to the scale of meters, where a block is about 200 long: 0.5 to 3
        // becomes 50 to 300.
        if (rules_.meters) point.cost *= 100;
        search_.Add(point);
        points_.push_back(point);
        continue;
      }
      const MapLink& link = links[dice_.Below(static_cast<int>(links.size()))];
      const auto [low, high] = std::minmax(link.from, link.to);
      const bool held = HoldsAStop(link.street);
      if (which == 1) {
        PointBarrier point{.street = link.street,
                           .position = low + dice_.Real(0.05, 0.95) * (high - low),
                           .side = 1 + dice_.Below(2),
                           .curb = dice_.Below(3),
                           .type = dice_.Chance(0.5) ? 0 : 2,
                           .cost = dice_.Real(0.5, 3)};
        // At the very end of an edge, where a junction is, or where two of its street's edges meet. There an added
        // cost for either side is paid once by every way through the junction; for one side it is paid on the edge it
        // is located on alone, so there it is taken for either side.
        int meeting = -1;
        if (dice_.Chance(0.3)) {
          point.position = dice_.Chance(0.5) ? low : high;
          // For a link against its street, `from` is the higher position, so the junction is found
          // by comparing and not by low or high.
          const int node = point.position == link.from ? link.nodes.front() : link.nodes.back();
          if (HoldsAStopAt(node)) continue;
          // Positions 0 and 1 are the ends of the street, where only one of its edges lies, so the
          // barrier stays on that edge. Anywhere else two edges share the position.
          if (point.position != 0 && point.position != 1 && point.type != 0) {
            point.curb = 0;
            meeting = node;
          }
        }
        // An added cost on the full edge is refused.
        point.full_edge = point.type == 0 && !held && dice_.Chance(0.4);
        if (rules_.meters) point.cost *= 100;
        // Stretch counts both ends, so an added cost of 2 at 0.4 would be paid as 4 by a way over
        // the edges 0 to 0.4 and 0.4 to 1. As a junction barrier it is paid once, in Through. The
        // solver still gets it as a barrier on the street.
        search_.Add(meeting < 0 ? point : PointBarrier{.node = meeting, .type = point.type, .cost = point.cost});
        points_.push_back(point);
        continue;
      }
      RangeBarrier range{.street = link.street, .type = dice_.Chance(0.5) ? 0 : 1, .polygon = dice_.Chance(0.5)};
      range.against = dice_.Chance(0.5) ? std::vector{false, true} : std::vector{dice_.Chance(0.5)};
      if (dice_.Chance(0.3)) {
        // Exactly the whole edge, from end to end.
        range.from = low;
        range.to = high;
      } else {
        const double a = low + dice_.Real(0.05, 0.95) * (high - low);
        const double b = low + dice_.Real(0.05, 0.95) * (high - low);
        std::tie(range.from, range.to) = std::minmax(a, b);
      }
      // Above 0, so scaled costs stay positive and the cheapest-first search stays valid.
      range.factor = dice_.Real(0.3, 4);
      // A stop on a restricted stretch is left out by the solve, rightly.
      const bool covers_a_stop = std::ranges::any_of(places_, [&](const Stop& stop) {
        return stop.place.street == range.street && stop.place.position >= range.from &&
               stop.place.position <= range.to;
      });
      if (range.type == 0 && covers_a_stop) continue;
      search_.Add(range);
      ranges_.push_back(range);
    }
  }

  // The order of these members is the order in which they are initialised: the map needs the dice,
  // the network needs the map, the rules draw next, and the search needs map and rules and keeps a
  // reference to map_.
  Dice dice_;
  StreetMap map_;
  TestNetwork town_;
  OwnSearch::Rules rules_;
  OwnSearch search_;
  std::vector<Stop> places_;
  // As drawn, for the solver; the search may hold a junction barrier in place of one of these.
  std::vector<PointBarrier> points_;
  std::vector<RangeBarrier> ranges_;
};

/// Of visiting the places in order. A stop that allows no U-turn is left the way it is reached.
std::optional<double> RouteCost(const OwnSearch& search, const std::vector<Stop>& places,
                                const std::vector<size_t>& order) {
  // For the place visited last, the cheapest cost for each way of standing there. Both ways are
  // kept because the dearer one can win later: reached at 5 or at 7, with next legs of 6 and 3,
  // the second way makes 10 and the first 11.
  std::vector<std::pair<Stop, std::optional<double>>> ways;
  for (size_t k = 0; k < order.size(); ++k) {
    const Stop& place = places[order[k]];
    std::vector<Stop> sides{place};
    // Splits the stop in two, one that is reached and left along the street only and one against
    // it only. Curb approach 1 allows along on side 1 and against on side 2, so arriving one way
    // and leaving the other is ruled out.
    if (place.curb == 3 && place.place.node < 0) sides = {{place.place, 1, 1}, {place.place, 2, 1}};
    std::vector<std::pair<Stop, std::optional<double>>> next;
    for (const Stop& side : sides) {
      // The first place costs nothing; a later one has no cost until some way reaches it.
      std::optional<double> best = k == 0 ? std::optional(0.0) : std::nullopt;
      for (const auto& [before, cost] : ways) {
        const std::optional<double> leg = search.Cost(before, side);
        if (cost && leg && (!best || *cost + *leg < *best)) best = *cost + *leg;
      }
      next.emplace_back(side, best);
    }
    ways = std::move(next);
  }
  std::optional<double> total;
  for (const auto& [side, cost] : ways) {
    if (cost && (!total || *cost < *total)) total = cost;
  }
  return total;
}

// The least numbers of comparisons at the end of the tests are fixed and do not follow this value,
// so a much lower one makes them fail.
constexpr unsigned kSeeds = 200;

// Cuts the 12 places into routes of 2 to 4 stops in a row and solves them together, told apart by
// their names.
TEST_P(RouteOnBothPaths, RandomRoutesCostWhatTheirLegsCost) {
  int compared = 0;
  for (unsigned seed = 0; seed < kSeeds; ++seed) {
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    RandomCase problem(seed, GetParam());
    const TestNetwork& town = problem.town();
    RouteAnalysis route(town.network(), GetParam());
    problem.Apply(route, town);
    std::map<std::wstring, std::optional<double>> expected;
    // A single place left at the end makes no route: after 4, 4 and 3 stops the twelfth is not
    // used.
    for (size_t first = 0, name = 0; first + 1 < problem.places().size(); ++name) {
      const size_t count = std::min<size_t>(2 + problem.dice().Below(3), problem.places().size() - first);
      std::vector<size_t> stops(count);
      std::iota(stops.begin(), stops.end(), first);
      for (const size_t stop : stops) {
        problem.AddPlace(route, town, L"Stops", problem.places()[stop], {{L"RouteName", std::to_wstring(name)}});
      }
      const std::optional<double> total = RouteCost(problem.search(), problem.places(), stops);
      expected[std::to_wstring(name)] = total;
      first += count;
    }
    static_cast<void>(route.Solve());
    std::map<std::wstring, double> found;
    // A solve that finds no route at all fails; the routes that it should have found tell of that below.
    for (const Ref<Row>& row : route.Rows(L"Routes")) {
      found[row->Value(L"Name").ToString()] = row->Value(L"Total_" + problem.impedance()).ToDouble();
    }
    for (const auto& [name, total] : expected) {
      SCOPED_TRACE(testing::Message() << "route " << name);
      // Fails for a missing route as well as for one that should not exist. The next line then
      // skips those that have no two costs to compare.
      EXPECT_EQ(found.contains(name), total.has_value());
      if (!total || !found.contains(name)) continue;
      // Relative for large totals and absolute near 0: a total of 9 may differ by 0.0001.
      EXPECT_NEAR(found.at(name), *total, 1e-5 * (1 + *total));
      ++compared;
    }
  }
  // Without this the test would pass even if hardly any route could be compared.
  EXPECT_GT(compared, 60);
}

TEST_P(RouteOnBothPaths, RandomBestOrdersAreTheCheapestOfAllOrders) {
  int compared = 0;
  // Each order is a tour search of its own, so fewer of them.
  for (unsigned seed = 0; seed < kSeeds / 4; ++seed) {
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    RandomCase problem(seed, GetParam());
    const TestNetwork& town = problem.town();
    // Stops that all reach each other, so that every order is whole.
    std::vector<size_t> stops;
    // Sides of stops that allow no U-turn are chosen once the order is found, which can leave stops unreached where
    // another order reaches all; so none here.
    for (size_t place = 0; place < problem.places().size() && stops.size() < 6; ++place) {
      if (problem.places()[place].curb == 3) continue;
      // A place joins only if ways lead to and from each one chosen before; the first is taken
      // without a check, as there is nothing to compare it with.
      if (std::ranges::all_of(stops,
                              [&](size_t other) { return problem.Cost(other, place) && problem.Cost(place, other); }))
        stops.push_back(place);
    }
    if (stops.size() < 3) continue;
    const bool keep_first = problem.dice().Chance(0.5);
    const bool keep_last = problem.dice().Chance(0.5);
    RouteAnalysis route(town.network(), GetParam());
    problem.Apply(route, town);
    route.Reorder(keep_first, keep_last);
    for (const size_t stop : stops) problem.AddPlace(route, town, L"Stops", problem.places()[stop]);
    ASSERT_OK(route.Solve());

    // The order is never resized, so the two iterators stay valid. They leave out the ends that
    // are kept; with three stops and both ends kept, a single order remains.
    std::vector<size_t> order = stops;
    const auto free_begin = order.begin() + (keep_first ? 1 : 0);
    const auto free_end = order.end() - (keep_last ? 1 : 0);
    // next_permutation reaches every order only when it starts from the ascending one.
    std::sort(free_begin, free_end);
    double cheapest = std::numeric_limits<double>::infinity();
    // At most 6 stops, so no more than 720 orders.
    do {
      // No U-turns at some stops can rule out some orders.
      if (const auto cost = RouteCost(problem.search(), problem.places(), order)) cheapest = std::min(cheapest, *cost);
    } while (std::next_permutation(free_begin, free_end));
    if (cheapest == std::numeric_limits<double>::infinity()) continue;
    EXPECT_NEAR(route.Total(problem.impedance()), cheapest, 1e-5 * (1 + cheapest))
        << "first " << keep_first << ", last " << keep_last;
    ++compared;
  }
  EXPECT_GT(compared, 30);
}

class RandomCasesOnBothPaths : public testing::TestWithParam<SolvePath> {};

INSTANTIATE_TEST_SUITE_P(, RandomCasesOnBothPaths, testing::ValuesIn(kBothPaths), testing::PrintToStringParamName());

TEST_P(RandomCasesOnBothPaths, MatricesHoldTheCostsOfTheirPairsWithinTheCutoff) {
  size_t compared = 0;
  for (unsigned seed = 0; seed < kSeeds; ++seed) {
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    RandomCase problem(seed, GetParam());
    const TestNetwork& town = problem.town();
    Analysis matrix(town.network(), Make<RZODCostMatrixSolver>(), GetParam());
    problem.Apply(matrix, town);
    // Cutoffs run from 2 to 8 minutes or from 200 to 800 meters, so that they cut off some pairs
    // and leave others.
    const double scale = problem.impedance() == L"Meters" ? 100 : 1;
    const double cutoff = problem.dice().Chance(0.5) ? kNoCutoff : problem.dice().Real(2, 8) * scale;
    Check(matrix.settings<RZODCostMatrixSolver>()->put_DefaultCutoff(cutoff));
    // The first 6 places are origins and the other 6 destinations, which makes 36 pairs for each
    // seed.
    constexpr size_t kOrigins = 6;
    for (size_t place = 0; place < problem.places().size(); ++place) {
      problem.AddPlace(matrix, town, place < kOrigins ? L"Origins" : L"Destinations", problem.places()[place]);
    }
    static_cast<void>(matrix.Solve());
    std::map<std::pair<int32_t, int32_t>, double> found;
    for (const Ref<Row>& line : matrix.Rows(L"ODLines")) {
      found[{line->Value(L"OriginID").ToInt32(), line->Value(L"DestinationID").ToInt32()}] =
          line->Value(L"Total_" + problem.impedance()).ToDouble();
    }
    for (size_t origin = 0; origin < kOrigins; ++origin) {
      for (size_t destination = kOrigins; destination < problem.places().size(); ++destination) {
        SCOPED_TRACE(testing::Message() << origin << " to " << destination);
        std::optional<double> cost = problem.Cost(origin, destination);
        // An empty cost compares as less than any number, so it stays empty and is not read.
        if (cost > cutoff) cost.reset();
        // Rows of each class count from 1 in the order in which they were added: place 0 is origin
        // 1, and place 6 is destination 6 - 6 + 1 = 1.
        const std::pair ids(static_cast<int32_t>(origin + 1), static_cast<int32_t>(destination - kOrigins + 1));
        EXPECT_EQ(found.contains(ids), cost.has_value());
        if (!cost || !found.contains(ids)) continue;
        EXPECT_NEAR(found.at(ids), *cost, 1e-5 * (1 + *cost));
        ++compared;
      }
    }
  }
  EXPECT_GT(compared, 1000u);
}

TEST_P(RandomCasesOnBothPaths, ClosestFacilitiesAreTheCheapestInBothDirectionsWithinTheCutoff) {
  size_t compared = 0;
  for (unsigned seed = 0; seed < kSeeds; ++seed) {
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    RandomCase problem(seed, GetParam());
    const TestNetwork& town = problem.town();
    const bool to_facility = seed % 2 == 0;
    // Goes through 1, 2 and 3 in steps of two seeds, so each count is tried in both directions:
    // seeds 0 and 1 want one facility, 2 and 3 want two, 4 and 5 three.
    const size_t wanted = 1 + seed / 2 % 3;
    const double scale = problem.impedance() == L"Meters" ? 100 : 1;
    // Two seeds in five have a cutoff. Five shares no factor with the cycle of six seeds above, so
    // every mix of direction, count and cutoff comes up within 30 seeds.
    const double cutoff = seed % 5 < 2 ? problem.dice().Real(2, 8) * scale : kNoCutoff;
    Analysis facilities(town.network(), Make<RZClosestFacilitySolver>(), GetParam());
    problem.Apply(facilities, town);
    const Ref<RZClosestFacilitySolver> settings = facilities.settings<RZClosestFacilitySolver>();
    Check(settings->put_TravelDirection(to_facility ? TravelDirection::kToFacility : TravelDirection::kFromFacility));
    Check(settings->put_DefaultTargetFacilityCount(static_cast<int32_t>(wanted)));
    if (cutoff != kNoCutoff) Check(settings->put_DefaultCutoff(cutoff));
    constexpr size_t kIncidents = 6;
    for (size_t place = 0; place < problem.places().size(); ++place) {
      problem.AddPlace(facilities, town, place < kIncidents ? L"Incidents" : L"Facilities", problem.places()[place]);
    }
    static_cast<void>(facilities.Solve());
    std::map<int32_t, std::vector<double>> found;
    for (const Ref<Row>& route : facilities.Rows(L"CFRoutes")) {
      found[route->Value(L"IncidentID").ToInt32()].push_back(route->Value(L"Total_" + problem.impedance()).ToDouble());
    }
    for (size_t incident = 0; incident < kIncidents; ++incident) {
      SCOPED_TRACE(testing::Message() << "incident " << incident);
      std::vector<double> cheapest;
      for (size_t facility = kIncidents; facility < problem.places().size(); ++facility) {
        // The costs differ by direction because of one-way streets and uneven minutes, so the
        // places are swapped with the travel direction.
        const std::optional<double> cost =
            to_facility ? problem.Cost(incident, facility) : problem.Cost(facility, incident);
        if (cost && *cost <= cutoff) cheapest.push_back(*cost);
      }
      std::ranges::sort(cheapest);
      if (cheapest.size() > wanted) cheapest.resize(wanted);
      // An incident without routes gets an empty list here, which must then match an empty list of
      // expected costs.
      std::vector<double> routes = found[static_cast<int32_t>(incident) + 1];
      // Only the costs are compared, in rising order, so it does not matter which of two equally
      // near facilities was chosen.
      std::ranges::sort(routes);
      EXPECT_THAT(routes, AreNear(cheapest, 1e-5 * (1 + (cheapest.empty() ? 0 : cheapest.back()))));
      compared += cheapest.size();
    }
  }
  EXPECT_GT(compared, 1000u);
}

// Checks both ways around: points on each line cost what the line says, and each sampled place
// within a break is on some line.
TEST_P(RandomCasesOnBothPaths, ServiceAreaLinesHoldTheCostsOfTheirPlacesForEachBreak) {
  constexpr double kTolerance = 1e-6;
  size_t compared = 0;
  size_t covered = 0;
  for (unsigned seed = 0; seed < kSeeds / 2; ++seed) {
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    RandomCase problem(seed, GetParam());
    const TestNetwork& town = problem.town();
    const bool away = seed % 2 == 0;
    const size_t facility_count = 1 + seed % 2;
    // Or each place on the line of the facility that reaches it first.
    const bool overlap = seed % 4 != 3;
    const auto cost_at = [&](size_t facility, const MapPlace& place) {
      // Side 1 with curb approach 0, so the place may be reached or left in either direction.
      const Stop point{.place = place};
      const Stop& from = problem.places()[facility];
      return away ? problem.search().Cost(from, point) : problem.search().Cost(point, from);
    };
    const double scale = problem.impedance() == L"Meters" ? 100 : 1;
    // The second is never below the first, which the use of front and back below relies on.
    const std::vector<double> breaks{problem.dice().Real(1, 3) * scale, problem.dice().Real(3, 6) * scale};

    Analysis area(town.network(), Make<RZServiceAreaSolver>(), GetParam());
    problem.Apply(area, town);
    const Ref<RZServiceAreaSolver> settings = area.settings<RZServiceAreaSolver>();
    Check(settings->put_DefaultBreaks(Make<DoubleArray>(breaks).get()));
    Check(settings->put_OutputPolygons(OutputPolygonType::kNone));
    Check(settings->put_OutputLines(OutputLineType::kTrueShape));
    // Gives the lines the source id and the positions that are read back below.
    Check(settings->put_IncludeSourceInformationOnLines(true));
    Check(settings->put_OverlapLines(overlap));
    Check(settings->put_SplitLinesAtBreaks(true));
    Check(settings->put_TravelDirection(away ? TravelDirection::kFromFacility : TravelDirection::kToFacility));
    for (size_t facility = 0; facility < facility_count; ++facility) {
      problem.AddPlace(area, town, L"Facilities", problem.places()[facility]);
    }
    // Where lines do not overlap and nothing is reached, the classic search says "No edges were traversed.".
    const HRESULT solved = area.Solve();
    ASSERT_TRUE(solved >= 0 || static_cast<uint32_t>(solved) == 0x8004513Au) << std::hex << solved;

    // Neither the positions nor the costs are taken to rise from `from` to `to`, so the checks
    // sort them first.
    struct Line {
      size_t facility;
      int street;
      double from_position, to_position, from_cost, to_cost;
    };
    std::vector<Line> lines;
    for (const Ref<Row>& row : area.Rows(L"SALines")) {
      const int64_t oid = row->Value(L"SourceOID").ToInt32();
      const auto street = std::ranges::find(problem.map().streets, oid, &MapStreet::oid);
      ASSERT_NE(street, problem.map().streets.end());
      lines.push_back({static_cast<size_t>(row->Value(L"FacilityID").ToInt32() - 1),
                       static_cast<int>(street - problem.map().streets.begin()), row->Value(L"FromPosition").ToDouble(),
                       row->Value(L"ToPosition").ToDouble(), row->Value(L"FromCumul_" + problem.impedance()).ToDouble(),
                       row->Value(L"ToCumul_" + problem.impedance()).ToDouble()});
    }
    for (const Line& line : lines) {
      SCOPED_TRACE(testing::Message() << "line of " << line.facility << " on street " << line.street << " from "
                                      << line.from_position << " to " << line.to_position << " costs " << line.from_cost
                                      << " to " << line.to_cost);
      // Comes before the facility is used as an index. An id of 0 would wrap to a huge number and
      // fail here too.
      ASSERT_LT(line.facility, facility_count);
      const auto [low, high] = std::minmax(line.from_cost, line.to_cost);
      EXPECT_LE(high, breaks.back() + kTolerance);
      // Lines are split at breaks, so none may run across the first one: with a break at 2, a line
      // from 1.5 to 2.5 fails, while 1.5 to 2 and 2 to 2.5 pass.
      EXPECT_FALSE(low < breaks.front() - kTolerance && high > breaks.front() + kTolerance);
      // The classic search may cut a sliver where two ways meet at an edge's end.
      if (std::abs(line.from_position - line.to_position) < 1e-9) continue;
      // Costs must change evenly between the ends of a line. On a line from 0.2 to 0.6 that costs
      // 1 to 3, t = 0.3 is position 0.32 and must cost 1.6. The ends themselves are left out,
      // since other ways may meet there.
      for (const double t : {0.02, 0.3, 0.7, 0.98}) {
        const double position = line.from_position + t * (line.to_position - line.from_position);
        const std::optional<double> cost = cost_at(line.facility, {.street = line.street, .position = position});
        ASSERT_TRUE(cost.has_value()) << "at " << position;
        const double found = line.from_cost + t * (line.to_cost - line.from_cost);
        EXPECT_NEAR(found, *cost, kTolerance * (1 + *cost)) << "at " << position;
        // Runs only where lines do not overlap: then no other facility may reach the place more
        // cheaply than the one that holds it.
        for (size_t other = 0; other < facility_count && !overlap; ++other) {
          const std::optional<double> other_cost = cost_at(other, {.street = line.street, .position = position});
          if (other_cost && *other_cost <= breaks.back()) {
            EXPECT_LE(found, *other_cost + kTolerance) << other;
          }
        }
        ++compared;
      }
    }
    // Each place within a break lies on a line of its facility within that break, or of one that reaches it as
    // cheaply where lines do not overlap.
    for (int street = 0; street < std::ssize(problem.map().streets); ++street) {
      for (const double position : {0.02, 0.5, 0.98}) {
        std::vector<std::optional<double>> costs;
        for (size_t facility = 0; facility < facility_count; ++facility) {
          costs.push_back(cost_at(facility, {.street = street, .position = position}));
        }
        for (size_t facility = 0; facility < facility_count; ++facility) {
          const std::optional<double> cost = costs[facility];
          for (const double cutoff : breaks) {
            // A place right at the break may fall on either side by rounding, so it is not asked
            // for.
            if (!cost || *cost > cutoff - kTolerance) continue;
            const auto holds = [&](const Line& line) {
              const auto [a, b] = std::minmax(line.from_position, line.to_position);
              const bool as_cheaply = overlap ? line.facility == facility
                                              : costs[line.facility] && *costs[line.facility] <= *cost + kTolerance;
              // The dearer end must be within the break too. For the first break this asks for a
              // line that stops there, and not for one that runs on into the second.
              return as_cheaply && line.street == street && position >= a - 1e-9 && position <= b + 1e-9 &&
                     std::max(line.from_cost, line.to_cost) <= cutoff + kTolerance;
            };
            EXPECT_TRUE(std::ranges::any_of(lines, holds))
                << "street " << street << " at " << position << " reached by " << facility << " at " << *cost;
            ++covered;
          }
        }
      }
    }
  }
  EXPECT_GT(compared, 2000u);
  // Counts places found on lines, once for each facility and break, so that a run in which little
  // is reached does not pass for a good one.
  EXPECT_GT(covered, 1000u);
}

}  // namespace
}  // namespace kovu::test
