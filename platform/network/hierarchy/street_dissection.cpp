#include "platform/network/hierarchy/street_dissection.h"

#include <metis.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <future>
#include <memory>
#include <system_error>

#include "platform/framework/track_cancel.h"
#include "platform/network/errors.h"
#include "platform/network/hierarchy/metis_lock.h"

namespace kovu {
namespace {

/// Parts with no more states than this are ordered by METIS, which orders small graphs by least degree.
constexpr uint64_t kLeafStates = 32;
/// The share of a part's junctions at either end of a direction that a cut must keep apart.
constexpr uint64_t kEndPercent = 20;
/// Directions of the cuts tried, evenly spread over half a turn: the cosine and sine of each, as written here, so that
/// the order depends on no maths library.
constexpr std::array<std::array<double, 2>, 8> kDirections = {{
    {1, 0},
    {0x1.d906bcf328d46p-1, 0x1.87de2a6aea963p-2},
    {0x1.6a09e667f3bcdp-1, 0x1.6a09e667f3bccp-1},
    {0x1.87de2a6aea964p-2, 0x1.d906bcf328d46p-1},
    {0x1.1a62633145c07p-54, 1},
    {-0x1.87de2a6aea962p-2, 0x1.d906bcf328d46p-1},
    {-0x1.6a09e667f3bccp-1, 0x1.6a09e667f3bcdp-1},
    {-0x1.d906bcf328d46p-1, 0x1.87de2a6aea965p-2},
}};
/// Any fixed seed makes METIS's order the same on every build.
constexpr idx_t kLeafSeed = 7;

enum class Side : uint8_t { kOther, kSource, kSink, kNear };

/// The streets inside a part of the network, each once, between its junctions numbered from 0. Flow arc 2e runs along
/// street e, from its `from` end; 2e + 1 runs back.
struct PartStreets {
  std::vector<EdgeIndex> edge;
  std::vector<uint32_t> capacity;  ///< The states of the street: what cutting it costs.
  std::vector<uint32_t> from;
  std::vector<uint32_t> to;
  std::vector<uint32_t> first;   ///< By junction, into around; one more entry than there are junctions.
  std::vector<uint32_t> around;  ///< The flow arcs that leave each junction.
  uint64_t states = 0;

  uint32_t JunctionCount() const { return static_cast<uint32_t>(first.size() - 1); }
  uint32_t Head(uint32_t flow_arc) const { return (flow_arc & 1) != 0 ? from[flow_arc >> 1] : to[flow_arc >> 1]; }
  std::span<const uint32_t> Around(uint32_t junction) const {
    return std::span(around).subspan(first[junction], first[junction + 1] - first[junction]);
  }
};

/// Pushes flow from the sources to the sinks in phases: each lays levels by breadth from the sources, then pushes
/// along paths of rising levels until none is left.
class LevelledFlow {
 public:
  /// `residual`, by flow arc, holds what more each arc can carry, and is kept up to date.
  LevelledFlow(const PartStreets& streets, const std::vector<Side>& side, std::vector<uint32_t>& residual)
      : streets_(streets),
        side_(side),
        residual_(residual),
        count_(streets.JunctionCount()),
        level_(count_),
        next_arc_(count_) {}

  /// Gives the flow pushed.
  uint64_t Push() {
    uint64_t value = 0;
    while (LayLevels()) {
      for (uint32_t junction = 0; junction < count_; ++junction) next_arc_[junction] = streets_.first[junction];
      for (uint32_t source = 0; source < count_; ++source) {
        if (side_[source] != Side::kSource) continue;
        // Paths along rising levels, each to a sink, until the source has none left.
        while (FindPathToSink(source)) value += PushAlongPath();
      }
    }
    return value;
  }

 private:
  /// Levels by breadth from the sources; whether a sink is reached.
  bool LayLevels() {
    std::ranges::fill(level_, kNoIndex);
    queue_.clear();
    for (uint32_t junction = 0; junction < count_; ++junction) {
      if (side_[junction] == Side::kSource) {
        level_[junction] = 0;
        queue_.push_back(junction);
      }
    }
    bool reached = false;
    for (size_t at = 0; at < queue_.size(); ++at) {
      const uint32_t junction = queue_[at];
      for (const uint32_t flow_arc : streets_.Around(junction)) {
        const uint32_t to = streets_.Head(flow_arc);
        if (residual_[flow_arc] == 0 || level_[to] != kNoIndex) continue;
        level_[to] = level_[junction] + 1;
        if (side_[to] == Side::kSink) {
          reached = true;
        } else {
          queue_.push_back(to);
        }
      }
    }
    return reached;
  }

  /// A path from the source to a sink along rising levels into `path_`; false when the source has none left. A
  /// junction that leads to no sink is left out of the rest of the phase.
  bool FindPathToSink(uint32_t source) {
    path_.clear();
    uint32_t at = source;
    while (side_[at] != Side::kSink) {
      for (; next_arc_[at] < streets_.first[at + 1]; ++next_arc_[at]) {
        const uint32_t flow_arc = streets_.around[next_arc_[at]];
        const uint32_t to = streets_.Head(flow_arc);
        if (residual_[flow_arc] > 0 && level_[to] == level_[at] + 1) break;
      }
      if (next_arc_[at] < streets_.first[at + 1]) {
        path_.push_back(streets_.around[next_arc_[at]]);
        at = streets_.Head(path_.back());
        continue;
      }
      if (path_.empty()) return false;
      level_[at] = kNoIndex;
      at = streets_.Head(path_.back() ^ 1);
      path_.pop_back();
      ++next_arc_[at];
    }
    return true;
  }

  /// Pushes along `path_` what its narrowest arc can carry, and gives that.
  uint32_t PushAlongPath() {
    uint32_t push = UINT32_MAX;
    for (const uint32_t flow_arc : path_) push = std::min(push, residual_[flow_arc]);
    for (const uint32_t flow_arc : path_) {
      residual_[flow_arc] -= push;
      residual_[flow_arc ^ 1] += push;
    }
    return push;
  }

  const PartStreets& streets_;
  const std::vector<Side>& side_;
  std::vector<uint32_t>& residual_;
  uint32_t count_;
  std::vector<uint32_t> level_;
  std::vector<uint32_t> next_arc_;
  std::vector<uint32_t> queue_;
  std::vector<uint32_t> path_;
};

class StreetDissection {
 public:
  StreetDissection(const Graph& graph, const StateSteps& states, const DissectionThreads& threads,
                   TrackCancel* track_cancel)
      : graph_(graph), states_(states), threads_(threads), track_cancel_(track_cancel) {
    first_state_.assign(graph.EdgeCount() + 1, 0);
    for (const Arc arc : states.arc) ++first_state_[graph.EdgeOf(arc) + 1];
    for (EdgeIndex edge = 0; edge < graph.EdgeCount(); ++edge) first_state_[edge + 1] += first_state_[edge];
    edge_states_.resize(states.arc.size());
    std::vector<uint32_t> next(first_state_.begin(), first_state_.end() - 1);
    for (uint32_t state = 0; state < states.arc.size(); ++state) {
      edge_states_[next[graph.EdgeOf(states.arc[state])]++] = state;
    }
    rank_.assign(states.arc.size(), kNoIndex);
  }

  std::vector<uint32_t> Ranks() && {
    Part all{std::vector<JunctionIndex>(graph_.JunctionCount()), 0};
    for (JunctionIndex junction = 0; junction < graph_.JunctionCount(); ++junction) all.junctions[junction] = junction;
    Order(std::move(all));
    ThrowIfCancelled(track_cancel_);
    return std::move(rank_);
  }

 private:
  /// Junctions whose streets among themselves take the ranks from first_rank up.
  struct Part {
    std::vector<JunctionIndex> junctions;
    uint32_t first_rank = 0;
  };
  /// What a thread marks its part's junctions and states with.
  struct Scratch {
    std::vector<uint32_t> owner;
    std::vector<uint32_t> local;
    std::vector<uint32_t> state_local;
    uint32_t serial = 0;
  };

  uint32_t StatesOf(EdgeIndex edge) const { return first_state_[edge + 1] - first_state_[edge]; }
  std::span<const uint32_t> StatesOn(EdgeIndex edge) const {
    return std::span(edge_states_).subspan(first_state_[edge], StatesOf(edge));
  }

  /// Orders the part and everything below it, handing large pieces to threads of their own.
  void Order(Part whole) {
    Scratch scratch{
        std::vector<uint32_t>(graph_.JunctionCount(), 0), std::vector<uint32_t>(graph_.JunctionCount()), {}, 0};
    std::vector<Part> left{std::move(whole)};
    std::vector<std::future<void>> others;
    while (!left.empty() && !IsCancelled(track_cancel_)) {
      const Part part = std::move(left.back());
      left.pop_back();
      for (Part& piece : Split(part, scratch)) {
        if (piece.junctions.size() >= threads_.junctions_of_a_thread && TakeThread()) {
          const auto handed = std::make_shared<Part>(std::move(piece));
          try {
            others.push_back(std::async(std::launch::async, [this, handed] { Order(std::move(*handed)); }));
            continue;
          } catch (const std::system_error&) {
            // No thread can start, as under a tight memory limit: this one orders the piece.
            piece = std::move(*handed);
          }
        }
        left.push_back(std::move(piece));
      }
    }
    for (std::future<void>& other : others) other.get();
  }

  bool TakeThread() {
    for (int running = running_.load(); running < threads_.most;) {
      if (running_.compare_exchange_weak(running, running + 1)) return true;
    }
    return false;
  }

  /// Ranks what can be ranked of the part now, and returns the pieces that are left.
  std::vector<Part> Split(const Part& part, Scratch& scratch) {
    const PartStreets streets = StreetsInside(part, scratch);
    if (streets.states == 0) return {};
    if (streets.states <= kLeafStates) {
      OrderLeaf(streets, part.first_rank, scratch);
      return {};
    }
    std::vector<Part> pieces = Components(part, streets);
    if (!pieces.empty()) return pieces;

    const std::vector<Side> side = LeastCut(part, streets);
    const auto near_count = static_cast<size_t>(std::ranges::count(side, Side::kNear));
    if (near_count == 0 || near_count == side.size()) {
      // Too few junctions to cut: a street that loops back to its junction, or the like.
      OrderLeaf(streets, part.first_rank, scratch);
      return {};
    }
    pieces.resize(2);
    uint64_t states_near = 0;
    uint64_t states_far = 0;
    std::vector<EdgeIndex> cut;
    for (size_t street = 0; street < streets.edge.size(); ++street) {
      const bool near = side[streets.from[street]] == Side::kNear;
      if (near != (side[streets.to[street]] == Side::kNear)) {
        cut.push_back(streets.edge[street]);
      } else {
        (near ? states_near : states_far) += streets.capacity[street];
      }
    }
    for (uint32_t junction = 0; junction < streets.JunctionCount(); ++junction) {
      pieces[side[junction] == Side::kNear ? 0 : 1].junctions.push_back(part.junctions[junction]);
    }
    pieces[0].first_rank = part.first_rank;
    pieces[1].first_rank = part.first_rank + static_cast<uint32_t>(states_near);
    uint32_t rank = pieces[1].first_rank + static_cast<uint32_t>(states_far);
    for (const EdgeIndex edge : cut) {
      for (const uint32_t state : StatesOn(edge)) rank_[state] = rank++;
    }
    return pieces;
  }

  PartStreets StreetsInside(const Part& part, Scratch& scratch) const {
    const uint32_t serial = ++scratch.serial;
    const auto count = static_cast<uint32_t>(part.junctions.size());
    for (uint32_t junction = 0; junction < count; ++junction) {
      scratch.owner[part.junctions[junction]] = serial;
      scratch.local[part.junctions[junction]] = junction;
    }
    PartStreets streets;
    for (uint32_t junction = 0; junction < count; ++junction) {
      for (const Arc arc : graph_.ArcsFrom(part.junctions[junction])) {
        const JunctionIndex head = graph_.head[arc];
        if (scratch.owner[head] != serial || arc > graph_.opposite[arc]) continue;
        streets.edge.push_back(graph_.EdgeOf(arc));
        streets.capacity.push_back(StatesOf(streets.edge.back()));
        streets.from.push_back(junction);
        streets.to.push_back(scratch.local[head]);
        streets.states += streets.capacity.back();
      }
    }
    streets.first.assign(count + 1, 0);
    for (size_t street = 0; street < streets.edge.size(); ++street) {
      ++streets.first[streets.from[street] + 1];
      ++streets.first[streets.to[street] + 1];
    }
    for (uint32_t junction = 0; junction < count; ++junction) streets.first[junction + 1] += streets.first[junction];
    streets.around.resize(2 * streets.edge.size());
    std::vector<uint32_t> next(streets.first.begin(), streets.first.end() - 1);
    for (uint32_t street = 0; street < streets.edge.size(); ++street) {
      streets.around[next[streets.from[street]]++] = 2 * street;
      streets.around[next[streets.to[street]]++] = 2 * street + 1;
    }
    return streets;
  }

  /// The connected pieces of the part that have streets, or none when it is connected.
  static std::vector<Part> Components(const Part& part, const PartStreets& streets) {
    const uint32_t count = streets.JunctionCount();
    std::vector<uint32_t> component(count, kNoIndex);
    std::vector<uint64_t> states;
    std::vector<uint32_t> queue;
    for (uint32_t start = 0; start < count; ++start) {
      if (component[start] != kNoIndex) continue;
      const auto id = static_cast<uint32_t>(states.size());
      states.push_back(0);
      component[start] = id;
      queue.assign(1, start);
      for (size_t at = 0; at < queue.size(); ++at) {
        for (const uint32_t flow_arc : streets.Around(queue[at])) {
          const uint32_t to = streets.Head(flow_arc);
          if (component[to] == kNoIndex) {
            component[to] = id;
            queue.push_back(to);
          }
        }
      }
    }
    if (states.size() == 1) return {};
    for (size_t street = 0; street < streets.edge.size(); ++street) {
      states[component[streets.from[street]]] += streets.capacity[street];
    }
    std::vector<Part> pieces(states.size());
    uint32_t rank = part.first_rank;
    for (size_t id = 0; id < states.size(); ++id) {
      pieces[id].first_rank = rank;
      rank += static_cast<uint32_t>(states[id]);
    }
    for (uint32_t junction = 0; junction < count; ++junction) {
      if (states[component[junction]] > 0) pieces[component[junction]].junctions.push_back(part.junctions[junction]);
    }
    std::erase_if(pieces, [](const Part& piece) { return piece.junctions.empty(); });
    return pieces;
  }

  /// The sides of the least cut found, the near side kNear: of the directions tried, the one whose cut costs the
  /// least for each junction on its smaller side.
  std::vector<Side> LeastCut(const Part& part, const PartStreets& streets) const {
    const uint32_t count = streets.JunctionCount();
    const auto try_direction = [&](size_t direction) {
      const auto [dx, dy] = kDirections[direction];
      std::vector<std::pair<double, uint32_t>> along(count);
      for (uint32_t junction = 0; junction < count; ++junction) {
        const JunctionPoint& point = graph_.junction_point[part.junctions[junction]];
        // Apart, so that no compiler fuses them into one rounding on some machines and not on others.
        const double x = point.x * dx;
        const double y = point.y * dy;
        along[junction] = {x + y, junction};
      }
      std::ranges::sort(along);
      std::vector<Side> side(count, Side::kOther);
      const auto end = static_cast<uint32_t>(std::max<uint64_t>(1, uint64_t{count} * kEndPercent / 100));
      for (uint32_t i = 0; i < end; ++i) {
        side[along[i].second] = Side::kSource;
        side[along[count - 1 - i].second] = Side::kSink;
      }
      const Flow flow = MaxFlow(streets, side);
      // Of the least cuts, the one nearest the sources and the one nearest the sinks, whichever is the more even.
      std::vector<Side> near_sources = NearSide(streets, flow.residual, side, Side::kSource);
      std::vector<Side> near_sinks = NearSide(streets, flow.residual, side, Side::kSink);
      const auto smaller = [&](const std::vector<Side>& near) {
        const auto count_near = static_cast<uint64_t>(std::ranges::count(near, Side::kNear));
        return std::min(count_near, count - count_near);
      };
      const uint64_t even = std::max(smaller(near_sources), smaller(near_sinks));
      std::vector<Side> best =
          smaller(near_sinks) > smaller(near_sources) ? std::move(near_sinks) : std::move(near_sources);
      return std::pair(static_cast<double>(flow.value) / static_cast<double>(even), std::move(best));
    };
    std::vector<std::pair<double, std::vector<Side>>> tried(kDirections.size());
    if (threads_.most > 1 && count >= threads_.junctions_of_side_by_side_cuts) {
      std::vector<std::future<std::pair<double, std::vector<Side>>>> running;
      // A task whose thread cannot start, as under a tight memory limit, runs on the thread that asks for its result.
      for (size_t direction = 1; direction < tried.size(); ++direction) {
        running.push_back(std::async(std::launch::async | std::launch::deferred, try_direction, direction));
      }
      tried[0] = try_direction(0);
      for (size_t direction = 1; direction < tried.size(); ++direction) tried[direction] = running[direction - 1].get();
    } else {
      for (size_t direction = 0; direction < tried.size(); ++direction) tried[direction] = try_direction(direction);
    }
    // The first of equal costs, so that the order does not depend on which thread finished first.
    return std::move(std::ranges::min_element(tried, {}, [](const auto& each) { return each.first; })->second);
  }

  struct Flow {
    uint64_t value = 0;
    std::vector<uint32_t> residual;  ///< By flow arc: what more it could carry.
  };

  /// Pushes the most flow from the sources to the sinks, a street carrying its capacity either way: the cost of the
  /// least cut between them.
  static Flow MaxFlow(const PartStreets& streets, const std::vector<Side>& side) {
    Flow flow;
    std::vector<uint32_t>& residual = flow.residual;
    residual.resize(2 * streets.edge.size());
    for (size_t street = 0; street < streets.edge.size(); ++street) {
      residual[2 * street] = residual[2 * street + 1] = streets.capacity[street];
    }
    flow.value = LevelledFlow(streets, side, residual).Push();
    return flow;
  }

  /// After the most flow: kNear for the junctions on the sources' side of the cut nearest to `end`'s junctions, which
  /// are those that the sources still reach, or those that cannot reach the sinks.
  static std::vector<Side> NearSide(const PartStreets& streets, const std::vector<uint32_t>& residual,
                                    const std::vector<Side>& ends, Side end) {
    const uint32_t count = streets.JunctionCount();
    const Side found = end == Side::kSource ? Side::kNear : Side::kOther;
    std::vector<Side> side(count, end == Side::kSource ? Side::kOther : Side::kNear);
    std::vector<uint32_t> queue;
    for (uint32_t junction = 0; junction < count; ++junction) {
      if (ends[junction] == end) {
        side[junction] = found;
        queue.push_back(junction);
      }
    }
    // Along the arcs that can carry more from the sources' side, forwards from the sources, backwards from the sinks.
    const uint32_t backwards = end == Side::kSource ? 0 : 1;
    for (size_t at = 0; at < queue.size(); ++at) {
      for (const uint32_t flow_arc : streets.Around(queue[at])) {
        const uint32_t to = streets.Head(flow_arc);
        if (residual[flow_arc ^ backwards] > 0 && side[to] != found) {
          side[to] = found;
          queue.push_back(to);
        }
      }
    }
    return side;
  }

  /// The steps between the states of a leaf, either way, in METIS's form: by state, where its neighbours start in
  /// `adjacent`, and one more entry for the end.
  struct LeafGraph {
    std::vector<idx_t> first{0};
    std::vector<idx_t> adjacent;
  };

  /// Of the `leaf_states`, whose places among them `scratch.state_local` holds.
  LeafGraph LeafGraphOf(std::span<const uint32_t> leaf_states, const Scratch& scratch) const {
    const auto count = static_cast<uint32_t>(leaf_states.size());
    std::vector<std::vector<idx_t>> neighbours(count);
    for (uint32_t local = 0; local < count; ++local) {
      const uint32_t state = leaf_states[local];
      for (uint32_t step = states_.first_step[state]; step < states_.first_step[state + 1]; ++step) {
        const uint32_t to = scratch.state_local[states_.step_to[step]];
        if (to == kNoIndex || to == local) continue;
        neighbours[local].push_back(static_cast<idx_t>(to));
        neighbours[to].push_back(static_cast<idx_t>(local));
      }
    }
    LeafGraph graph;
    for (std::vector<idx_t>& list : neighbours) {
      std::ranges::sort(list);
      const auto [end, last] = std::ranges::unique(list);
      graph.adjacent.insert(graph.adjacent.end(), list.begin(), end);
      graph.first.push_back(static_cast<idx_t>(graph.adjacent.size()));
    }
    return graph;
  }

  /// Ranks the states of a few streets in METIS's order of the steps between them.
  void OrderLeaf(const PartStreets& streets, uint32_t first_rank, Scratch& scratch) {
    if (scratch.state_local.empty()) scratch.state_local.assign(states_.arc.size(), kNoIndex);
    std::vector<uint32_t> leaf_states;
    for (const EdgeIndex edge : streets.edge) {
      for (const uint32_t state : StatesOn(edge)) {
        scratch.state_local[state] = static_cast<uint32_t>(leaf_states.size());
        leaf_states.push_back(state);
      }
    }
    const auto count = static_cast<uint32_t>(leaf_states.size());
    LeafGraph graph = LeafGraphOf(leaf_states, scratch);
    std::vector<idx_t>& first = graph.first;
    std::vector<idx_t>& adjacent = graph.adjacent;
    std::vector<idx_t> order(count);
    std::vector<idx_t> position(count);
    for (uint32_t local = 0; local < count; ++local) position[local] = static_cast<idx_t>(local);
    if (!adjacent.empty()) {
      std::array<idx_t, METIS_NOPTIONS> options{};
      METIS_SetDefaultOptions(options.data());
      options[METIS_OPTION_SEED] = kLeafSeed;
      options[METIS_OPTION_NUMBERING] = 0;
      idx_t vertex_count = static_cast<idx_t>(count);
      const MetisCall metis_call;
      if (METIS_NodeND(&vertex_count, first.data(), adjacent.data(), nullptr, options.data(), order.data(),
                       position.data()) != METIS_OK) {
        throw HrException(E_OUTOFMEMORY, L"The network's hierarchy could not be ordered.");
      }
    }
    for (uint32_t local = 0; local < count; ++local) {
      rank_[leaf_states[local]] = first_rank + static_cast<uint32_t>(position[local]);
      scratch.state_local[leaf_states[local]] = kNoIndex;
    }
  }

  const Graph& graph_;
  const StateSteps& states_;
  /// By street, into edge_states_: the states that lie on it.
  std::vector<uint32_t> first_state_;
  std::vector<uint32_t> edge_states_;
  /// By state. Each part writes only its own states, so threads share it.
  std::vector<uint32_t> rank_;
  const DissectionThreads threads_;
  /// Asked between parts, on every thread.
  TrackCancel* track_cancel_;
  /// The threads started, this one included.
  std::atomic<int> running_{1};
};

}  // namespace

std::vector<uint32_t> StreetDissectionRanks(const Graph& graph, const StateSteps& states,
                                            const DissectionThreads& threads, TrackCancel* track_cancel) {
  return StreetDissection(graph, states, threads, track_cancel).Ranks();
}

}  // namespace kovu
