#include "engines/search/sa_search.h"

#include <algorithm>
#include <functional>
#include <future>
#include <memory>
#include <queue>

#include "engines/search/endpoint.h"
#include "engines/search/path_totals.h"
#include "engines/search/search_space.h"
#include "platform/framework/thread_start.h"

namespace kovu::rz {
namespace {

/// Where a facility's search enters an edge, on the edge's digitized scale: the cost is `cost` at `at` and grows by
/// `per_unit` for each unit of fraction travelled, toward `end`.
struct Entry {
  double at;
  double end;
  double cost;
  double per_unit;
  Arc arc;  ///< In the direction of travel.
  uint32_t facility;
  /// The tree of the facility's limit, the label of that tree whose way enters the arc, and where along the arc it
  /// does.
  uint32_t tree;
  Label_index label;
  double start;
  /// Of the facility: no point past it is reached by this entry.
  double limit;
  /// The entry added before it on the same edge.
  uint32_t before = kNoIndex;

  bool covers(double y) const { return at <= end ? (y >= at && y <= end) : (y <= at && y >= end); }
  double cost_at(double y) const { return cost + per_unit * std::abs(y - at); }
};

constexpr double kSameCost = 1e-12;
/// Fractions of an edge closer than this are one place on it.
constexpr double kSamePlace = 1e-12;

/// Who travels onto an arc: a facility, by the way of a label of the tree of its limit, or from its own place on the
/// arc without one.
struct Way {
  uint32_t facility;
  uint32_t tree;
  Label_index label;
  double limit;
};

class Edge_parts {
 public:
  Edge_parts(const Cost_model& model, bool forward)
      : model_(model),
        graph_(model.graph()),
        forward_(forward),
        last_of_edge_(graph_.EdgeCount(), kNoIndex),
        finished_(graph_.EdgeCount(), 0) {}

  /// Travel along `arc` by `way` reaches fraction `fraction` of it at `cost`.
  void add(Arc arc, double fraction, double cost, const Way& way) {
    way_ = way;
    start_ = fraction;
    const uint32_t facility = way.facility;
    // Nothing that enters a finished edge reaches any of it for less.
    if (cost > way.limit || finished_[graph_.EdgeOf(arc)]) return;
    const Barriers& barriers = model_.view().barriers();
    if (!barriers.TouchesArc(arc)) {
      double per_unit = model_.arc(arc, {}, cost).cost;
      // From a facility's place inside the arc, what is left of it is priced from the time the facility sets out:
      // where the traffic changes while the arc is travelled, the whole arc's price tells nothing of its rest.
      const Stretch rest = forward_ ? Stretch{fraction, 1} : Stretch{0, fraction};
      if (model_.is_timed() && per_unit != infinity && rest.to > rest.from && rest.to - rest.from < 1) {
        per_unit = model_.arc(arc, rest, cost).cost / (rest.to - rest.from);
      }
      if (per_unit != infinity) add_piece(arc, fraction, forward_ ? 1 : 0, cost, per_unit, facility);
      return;
    }
    // Barriers cut the arc into stretches whose costs grow evenly, and may close it somewhere.
    const OpenPiece open = barriers.OpenPieceAt(arc, fraction);
    if (open.IsBlocked()) return;
    std::vector<Stretch> stretches = barriers.EvenStretches(arc, model_.impedance_id());
    if (stretches.empty()) stretches.push_back({0, 1});
    if (!forward_) std::ranges::reverse(stretches);
    for (const Stretch& even : stretches) {
      double a = forward_ ? std::max(even.from, fraction) : std::min(even.to, fraction);
      double b = forward_ ? std::min(even.to, open.to) : std::max(even.from, open.from);
      if (forward_ ? a > b : a < b) continue;
      // A stretch that ends where the way enters holds nothing of it: a cost added at that point belongs to the point's
      // own stretch, and counts once.
      if (a == b && even.from != even.to) continue;
      // Priced by its middle half, which holds neither a barrier at its end nor a cost added at its start.
      const double quarter = (b - a) / 4;
      const Stretch priced = a == b     ? Stretch{a, a}
                             : forward_ ? Stretch{a + quarter, b - quarter}
                                        : Stretch{b - quarter, a + quarter};
      const double price = model_.arc(arc, priced, cost).cost;
      if (price == infinity) return;
      const double piece = a == b ? price : 2 * price;
      if (b != a) add_piece(arc, a, b, cost, piece / std::abs(b - a), facility);
      cost += piece;
      if (cost > way.limit || (forward_ ? b >= open.to : b <= open.from)) return;
    }
  }

  /// Finishes the edges that some entry leaves whole at a cost of at most `least`, where no entry to come costs less
  /// than `least`: none of them can reach any point of those edges for less than they are reached now.
  void finish_below(double least) {
    while (!ripening_.empty() && ripening_.top().cost <= least) {
      const EdgeIndex edge = ripening_.top().edge;
      ripening_.pop();
      if (!finished_[edge]) finish(edge);
    }
  }
  /// Finishes every edge reached, those not finished yet in the order first reached.
  void finish_all() {
    for (const EdgeIndex edge : edges_) {
      if (!finished_[edge]) finish(edge);
    }
  }
  /// The edges finished but not yet taken, in the order finished.
  size_t untaken() const { return order_.size() - taken_; }
  std::span<const EdgeIndex> take_finished() {
    const std::span<const EdgeIndex> edges = std::span(order_).subspan(taken_);
    taken_ = order_.size();
    return edges;
  }

  /// The least cost at each point of the edges, cut where the winning entry changes or its limit is reached; with
  /// `totals`, one for each tree, the attributes that it adds up at the ends of each part. Edges are split on up to
  /// `threads` threads, a run of them each, and their parts joined in order.
  std::vector<ServiceAreaEdge> parts(std::span<const EdgeIndex> edges,
                                     std::span<const std::unique_ptr<Path_totals>> totals, int threads) const {
    // Fewer are not worth a thread.
    constexpr size_t kLeastEdgesToAThread = 1'000;
    const size_t runs = std::clamp<size_t>(edges.size() / kLeastEdgesToAThread, 1, static_cast<size_t>(threads));
    const size_t run = (edges.size() + runs - 1) / runs;
    std::vector<Split> splits(runs);
    for (Split& each : splits) each.parts.reserve(2 * edges.size() / runs);
    const auto split_run = [&](size_t k) {
      for (size_t i = k * run; i < std::min(edges.size(), (k + 1) * run); ++i) split(edges[i], splits[k]);
    };
    {
      // Their futures wait for their threads, also when this thread fails; a run whose thread could not start is split
      // here when its turn comes.
      std::vector<std::future<void>> others;
      for (size_t k = 1; k < runs; ++k) others.push_back(StartTask([&split_run, k] { split_run(k); }));
      split_run(0);
      for (std::future<void>& other : others) other.get();
    }
    Split& all = splits.front();
    size_t count = 0;
    for (const Split& each : splits) count += each.parts.size();
    all.parts.reserve(count);
    all.entries.reserve(count);
    for (size_t k = 1; k < runs; ++k) {
      all.parts.insert(all.parts.end(), std::make_move_iterator(splits[k].parts.begin()),
                       std::make_move_iterator(splits[k].parts.end()));
      all.entries.insert(all.entries.end(), splits[k].entries.begin(), splits[k].entries.end());
    }
    if (!totals.empty()) {
      for (size_t i = 0; i < all.parts.size(); ++i) {
        add_totals(all.parts[i], *all.entries[i], *totals[all.entries[i]->tree]);
      }
    }
    return std::move(all.parts);
  }

 private:
  /// From `from` to `to` along the arc, the cost growing by `per_unit` for each unit of fraction.
  void add_piece(Arc arc, double from, double to, double cost, double per_unit, uint32_t facility) {
    const bool against = graph_.IsAgainst(arc);
    const auto on_edge = [&](double fraction) { return against ? 1 - fraction : fraction; };
    const EdgeIndex edge = graph_.EdgeOf(arc);
    uint32_t& last = last_of_edge_[edge];
    if (last == kNoIndex) edges_.push_back(edge);
    entries_.push_back(
        {on_edge(from), on_edge(to), cost, per_unit, arc, facility, way_.tree, way_.label, start_, way_.limit, last});
    const Entry& entry = entries_.back();
    last = static_cast<uint32_t>(entries_.size() - 1);
    const double leaves = entry.cost_at(entry.end);
    if (std::min(entry.at, entry.end) == 0 && std::max(entry.at, entry.end) == 1 && leaves <= entry.limit) {
      ripening_.push({leaves, edge});
    }
  }

  void finish(EdgeIndex edge) {
    finished_[edge] = 1;
    order_.push_back(edge);
  }

  /// The parts of some edges, with the entry of each, and room to work them out.
  struct Split {
    std::vector<ServiceAreaEdge> parts;
    std::vector<const Entry*> entries;
    std::vector<const Entry*> of_edge;
    std::vector<double> cuts;
  };

  void split(EdgeIndex edge, Split& out) const {
    std::vector<const Entry*>& entries = out.of_edge;
    entries.clear();
    for (uint32_t e = last_of_edge_[edge]; e != kNoIndex; e = entries_[e].before) entries.push_back(&entries_[e]);
    std::ranges::reverse(entries);
    // The pieces of the lower envelope lie between the entries' ends, their limit points and where two of them cross.
    std::vector<double>& cuts = out.cuts;
    cuts.assign({0, 1});
    for (const Entry* e : entries) {
      cuts.push_back(e->at);
      cuts.push_back(e->end);
      if (e->per_unit > 0) cuts.push_back(e->at + (e->end > e->at ? 1 : -1) * (e->limit - e->cost) / e->per_unit);
      for (const Entry* f : entries) {
        // Opposite slopes cross once; equal slopes never.
        const double se = e->end > e->at ? e->per_unit : -e->per_unit;
        const double sf = f->end > f->at ? f->per_unit : -f->per_unit;
        if (se != sf) cuts.push_back((f->cost - f->at * sf - e->cost + e->at * se) / (se - sf));
      }
    }
    std::erase_if(cuts, [](double y) { return !(y >= 0 && y <= 1); });
    std::sort(cuts.begin(), cuts.end());
    // Cuts a hair apart are one, or the piece between them would be a sliver of no length: an entry's place worked
    // out from the other direction, or a crossing next to the end of the edge. The ends of the edge win.
    size_t kept = 0;
    for (const double y : cuts) {
      if (kept > 0 && y - cuts[kept - 1] <= kSamePlace) {
        if (y == 1) cuts[kept - 1] = 1;
        continue;
      }
      cuts[kept++] = y;
    }
    cuts.resize(kept);
    const Entry* last = nullptr;
    for (size_t i = 0; i + 1 < cuts.size(); ++i) {
      const double a = cuts[i], b = cuts[i + 1], middle = (a + b) / 2;
      const Entry* best = nullptr;
      for (const Entry* e : entries) {
        if (!e->covers(middle) || e->cost_at(middle) > e->limit + kSameCost) continue;
        if (!best || e->cost_at(middle) < best->cost_at(middle)) best = e;
      }
      if (!best) {
        last = nullptr;
        continue;
      }
      append(*best, a, b, best == last, out);
      last = best;
    }
  }

  /// The piece between edge fractions a < b, reached by `entry`, as a part in the direction of travel; a piece that
  /// continues the last one lengthens it.
  void append(const Entry& entry, double a, double b, bool continues, Split& out) const {
    const bool against = graph_.IsAgainst(entry.arc);
    const double far = entry.at <= entry.end ? b : a;
    // A cut a hair from where the entry begins is that place: a crossing worked out next to it, or the other
    // direction's figure for a facility's place. The piece starts there at the entry's own cost.
    double near = entry.at <= entry.end ? a : b;
    if (std::abs(near - entry.at) <= kSamePlace) near = entry.at;
    const auto on_arc = [&](double y) { return against ? 1 - y : y; };
    ServiceAreaEdge part{entry.arc,
                         on_arc(near),
                         on_arc(far),
                         ImpedanceUnits{entry.cost_at(near)},
                         ImpedanceUnits{entry.cost_at(far)},
                         entry.facility};
    if (continues && !out.parts.empty()) {
      ServiceAreaEdge& previous = out.parts.back();
      if (previous.to == part.from) {
        previous.to = part.to, previous.to_cost = part.to_cost;
      } else {
        previous.from = part.from, previous.from_cost = part.from_cost;
      }
      return;
    }
    out.parts.push_back(part);
    out.entries.push_back(&entry);
  }

  /// The totals along the way that enters the part's arc, up to each of its ends.
  static void add_totals(ServiceAreaEdge& part, const Entry& entry, Path_totals& totals) {
    std::vector<double> ends;
    for (const double end : {part.from, part.to}) {
      const Stretch stretch = entry.start <= end ? Stretch{entry.start, end} : Stretch{end, entry.start};
      const Arrival arrival{
          .label = entry.label,
          .end = {.location = entry.facility, .junction = kNoIndex, .arc = part.arc, .stretch = stretch}};
      const std::span<const double> values = totals.at(arrival);
      ends.insert(ends.end(), values.begin(), values.end());
    }
    // From and to of each attribute side by side.
    const size_t count = ends.size() / 2;
    part.totals.resize(ends.size());
    for (size_t k = 0; k < count; ++k) {
      part.totals[2 * k] = AttributeUnits{ends[k]};
      part.totals[2 * k + 1] = AttributeUnits{ends[count + k]};
    }
  }

  const Cost_model& model_;
  const Graph& graph_;
  const bool forward_;
  /// Every entry, each linked to the one added before it on the same edge.
  std::vector<Entry> entries_;
  std::vector<uint32_t> last_of_edge_;
  /// The edges reached, in the order first reached.
  std::vector<EdgeIndex> edges_;
  /// The cost at which an entry leaves its edge whole, within the limit, the least first.
  struct Ripening {
    double cost;
    EdgeIndex edge;
    friend bool operator>(const Ripening& a, const Ripening& b) {
      return a.cost != b.cost ? a.cost > b.cost : a.edge > b.edge;
    }
  };
  std::priority_queue<Ripening, std::vector<Ripening>, std::greater<>> ripening_;
  std::vector<uint8_t> finished_;
  /// The edges finished, in that order, and how many of them have been taken.
  std::vector<EdgeIndex> order_;
  size_t taken_ = 0;
  Way way_{};
  double start_ = 0;
};

/// The facilities of one limit, searched in one tree.
struct Limit_group {
  double limit;
  /// The indexes of its facilities among those given, in their order.
  std::vector<uint32_t> members;
  uint32_t number = 0;
  Search_tree* tree = nullptr;
  /// For each label of the tree, the member whose way it is.
  std::vector<uint32_t> member_of;
};

/// The facilities by their limits, the largest first; all in one group where they have none of their own.
std::vector<Limit_group> group_by_limit(size_t count, double limit, std::span<const ImpedanceUnits> limits) {
  std::vector<Limit_group> groups;
  for (uint32_t f = 0; f < count; ++f) {
    const double own = limits.empty() ? limit : std::min(limits[f].value, limit);
    auto group = std::ranges::find(groups, own, &Limit_group::limit);
    if (group == groups.end()) group = groups.insert(groups.end(), Limit_group{.limit = own});
    group->members.push_back(f);
  }
  std::ranges::stable_sort(groups, std::ranges::greater{}, &Limit_group::limit);
  for (size_t k = 0; k < groups.size(); ++k) groups[k].number = static_cast<uint32_t>(k);
  return groups;
}

/// A facility's delay is spent before it sets out.
std::vector<double> delays_of(std::span<const Search_location> facilities) {
  std::vector<double> delays;
  for (const Search_location& facility : facilities) delays.push_back(facility.added_cost.value);
  return delays;
}

/// Where a group's tree was started, and what each of its facilities had spent by then.
struct Group_roots {
  std::vector<Endpoint> endpoints;
  std::vector<double> spent;
};

/// One run over the trees of its limit groups: the tree whose next label weighs least settles it, and the edges that
/// its trees enter go into `parts`.
struct Limit_search {
  const Graph& graph;
  bool forward;
  /// Without avoid or prefer factors a label's weight is its cost, and the search ends at the limit. With them a label
  /// that weighs more may cost less, so the search goes on and the costs alone decide what lies within the limit, and
  /// so which edges are finished.
  bool weight_is_cost;
  std::vector<Limit_group>& groups;
  Edge_parts& parts;

  /// Starts the group's tree at its facilities, each with its delay spent.
  Group_roots start_tree(Limit_group& group, std::span<const Search_location> facilities,
                         const std::vector<double>& delays) const {
    std::vector<Search_location> members;
    std::vector<double> spent;
    for (const uint32_t f : group.members) {
      members.push_back(facilities[f]);
      spent.push_back(delays[f]);
    }
    Group_roots roots{endpoints_of(graph, members, forward ? Role::origin : Role::destination), std::move(spent)};
    group.tree->start(roots.endpoints, roots.spent);
    return roots;
  }

  /// The facilities' own edges, from their places on them.
  void enter_facility_edges(const Limit_group& group, const Group_roots& roots) const {
    for (const Endpoint& root : roots.endpoints) {
      if (root.arc == kNoIndex) continue;
      const double place = forward ? root.stretch.from : root.stretch.to;
      parts.add(root.arc, place, roots.spent[root.location],
                {group.members[root.location], group.number, kNoIndex, group.limit});
    }
  }

  /// The tree whose next label weighs least, of those that may still reach something within their limits.
  Limit_group* next_group() const {
    Limit_group* next = nullptr;
    for (Limit_group& group : groups) {
      const Search_tree& tree = *group.tree;
      if (tree.frontier().empty() || (weight_is_cost && tree.next_weight() > group.limit)) continue;
      if (!next || tree.next_weight() < next->tree->next_weight()) next = &group;
    }
    return next;
  }

  /// Settles the group's next label and enters the edges on from its junction, unless it lies beyond the limit.
  void settle_next(Limit_group& group) const {
    Search_tree& tree = *group.tree;
    const Label_index index = tree.settle_next();
    if (index == kNoIndex) return;
    const Label& label = tree[index];
    if (label.price.cost > group.limit) return;  // and so is all that follows it
    const Way way{group.members[note_member(group, index, label)], group.number, index, group.limit};
    for (const Arc leaving : graph.ArcsFrom(label.junction)) {
      const Arc arc = forward ? leaving : graph.opposite[leaving];
      const Price entry = label.price + tree.turn_onto(label, arc);
      if (entry.is_blocked()) continue;
      parts.add(arc, forward ? 0 : 1, entry.cost, way);
    }
  }

  /// Notes and answers whose way a newly settled label is. A label is settled after its parent, so the parent's
  /// facility is known.
  static uint32_t note_member(Limit_group& group, Label_index index, const Label& label) {
    const Search_tree& tree = *group.tree;
    std::vector<uint32_t>& member_of = group.member_of;
    if (member_of.size() < tree.label_count()) member_of.resize(tree.label_count(), 0);
    const uint32_t member = label.parent == kNoIndex ? tree.root(index).location : member_of[label.parent];
    member_of[index] = member;
    return member;
  }
};

}  // namespace

Sa_search::Sa_search(tn::View view, int32_t impedance_id, Cancel cancel, Huge_pages huge_pages)
    : Graph_search(std::move(view), impedance_id, cancel, huge_pages), cancel_(cancel), huge_pages_(huge_pages) {}

Sa_search::~Sa_search() = default;

Search_tree& Sa_search::tree_of_limit(size_t k, bool forward) {
  if (k == 0) return forward ? space().forward : space().backward;
  std::vector<std::unique_ptr<Search_tree>>& more = more_trees_[forward ? 1 : 0];
  while (more.size() < k) {
    more.push_back(std::make_unique<Search_tree>(space().model, forward, cancel_, space().metrics, huge_pages_));
  }
  return *more[k - 1];
}

std::vector<ServiceAreaEdge> Sa_search::run(std::span<const Search_location> facilities, ImpedanceUnits cutoff,
                                            const ServiceAreaSearchSettings& settings) {
  const Search_timer timer(space().metrics);
  space().model.set_time(settings.time);
  const bool forward = settings.from_facility;
  const Cost_model& model = space().model;
  const std::vector<double> delays = delays_of(facilities);
  Edge_parts parts(model, forward);
  std::vector<Limit_group> groups = group_by_limit(facilities.size(), cutoff.value, settings.limits);
  const Limit_search search{model.graph(), forward, !model.scales_costs(), groups, parts};
  std::vector<std::unique_ptr<Path_totals>> totals;
  for (Limit_group& group : groups) {
    group.tree = &tree_of_limit(group.number, forward);
    const Group_roots roots = search.start_tree(group, facilities, delays);
    if (!settings.accumulate.empty()) totals.push_back(std::make_unique<Path_totals>(*group.tree, settings.accumulate));
    search.enter_facility_edges(group, roots);
  }
  // Handed over, a batch at a time, as they are finished.
  const auto hand_over = [&](int threads) {
    if (parts.untaken() == 0) return;
    settings.take(parts.parts(parts.take_finished(), totals, threads));
  };
  while (Limit_group* group = search.next_group()) {
    if (search.weight_is_cost) {
      // What any tree reaches from here on costs at least as much.
      parts.finish_below(group->tree->next_weight());
      if (settings.take && parts.untaken() >= settings.edges_to_a_batch) hand_over(1);
    }
    search.settle_next(*group);
  }
  parts.finish_all();
  if (!settings.take) return parts.parts(parts.take_finished(), totals, settings.threads);
  hand_over(settings.threads);
  return {};
}

}  // namespace kovu::rz
