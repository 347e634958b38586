#pragma once

#include <boost/unordered/unordered_flat_map.hpp>
#include <boost/unordered/unordered_flat_set.hpp>

#include <array>
#include <cstdint>
#include <exception>
#include <memory>
#include <span>
#include <utility>
#include <vector>

#include "travexor/routeindex/barrier_view.h"

namespace kovu::RouteIndex {

/// The edges below each edge of one path, by neighbour, each with its place in the edge's raw list; each list is read
/// from the file once, however many pairs of the path it is tried for.
struct LowerEdge {
  /// Left unset, so that a list widened for the edges about to be written is not cleared first.
  LowerEdge() {}
  LowerEdge(uint32_t neighbour, uint32_t at) : neighbour(neighbour), at(at) {}
  uint32_t neighbour;
  uint32_t at;
};
class LowerEdgeLists {
 public:
  struct Range {
    uint32_t begin;
    uint32_t size;
  };
  /// The edges below `edge` that arcs with the direction `bit` reach. Spans of earlier ranges may move.
  Range Of(uint32_t edge, uint32_t bit, const RawAdjacencies& raw);
  std::span<const LowerEdge> Get(Range range) const { return std::span(lowers_).subspan(range.begin, range.size); }
  void Clear();
  size_t size() const { return used_; }

 private:
  boost::unordered_flat_map<uint64_t, Range> ranges_;
  std::vector<LowerEdge> lowers_;  ///< The first used_ hold the lists; the rest is room.
  size_t used_ = 0;
};

/// Unpacks the paths of one search and checks them, keeping what it read of the index for the paths after: the edges
/// that may be the middle of each pair of edges that it tried, with the costs that choosing among them compares, and
/// the steps of the network that it found between two edges. The routes of one solve climb to the same edges near the
/// top of the hierarchy, whose lists of lower edges are the longest, so most of the pairs of a path were tried before.
/// A middle is still chosen for each pair with the costs of the path at hand, so a pair tried before gives the same
/// middle that reading the index again would. Serves one view and one thread.
class PathUnpacker {
 public:
  explicit PathUnpacker(const RouteIndexBarrierView& view);
  ~PathUnpacker();
  PathUnpacker(const PathUnpacker&) = delete;
  PathUnpacker& operator=(const PathUnpacker&) = delete;

  /// As RouteIndexBarrierView::UnpackPath.
  void UnpackPath(uint32_t weight, uint32_t direction, std::vector<PathNode>& path);
  /// As RouteIndexBarrierView::FindShortcutMiddle.
  ShortcutMiddle FindShortcutMiddle(uint32_t first, uint32_t second, uint8_t first_label, uint8_t second_label,
                                    float prefix, float target, uint32_t direction, uint32_t weight);
  /// As RouteIndexBarrierView::CheckUnpackedPath.
  void CheckUnpackedPath(std::span<const uint32_t> edges);

 private:
  /// A middle edge that may join a pair, with what the label of the path through it is chosen from: its own label, the
  /// turn over it, and for a turn both ways the two directions' costs of the last arc of each side. Once a path went
  /// through it, also which pairs it made with each end, as the places in pairs_ where they were found.
  struct Middle {
    uint32_t edge;
    uint8_t label;
    float turn_weight;
    std::pair<float, float> first_pair;
    std::pair<float, float> second_pair;
    std::array<uint32_t, 2> halves{kNone, kNone};
  };
  /// One way through a middle: the costs of an arc onto it and of one from it, and their sum with the middle's cost and
  /// the turn, which is all that a path's costs are compared with. In the order tried: by middle, then by the first
  /// arc's cost, then by the second's.
  struct Candidate {
    float sum;
    float first_cost;
    float second_cost;
    uint32_t middle;  ///< In middles_.
  };
  /// The candidates of the middles of one pair of edges that were read, in edge order, and where reading them goes on
  /// in the two lists of arcs onto the lower edges that the pair shares, when a path needs more. A pair whose next
  /// middle could not be read is never complete.
  struct PairMiddles {
    uint32_t begin = 0;  ///< In candidates_.
    uint32_t count = 0;
    uint32_t first_shared = 0;
    uint32_t second_shared = 0;
    uint32_t next_first = 0;  ///< Where reading goes on, in each list of shared arcs.
    uint32_t next_second = 0;

    bool complete() const { return next_first == first_shared || next_second == second_shared; }
  };
  /// Which lower edges are left out and whether turns both ways count, by the labels of the pair's two nodes.
  enum class Mode : uint8_t { kLeavesOutTwo, kLeavesOutZero, kLeavesOutNone, kBothWays };
  static constexpr uint64_t kNoPair = ~uint64_t{0};

  /// A pair of edges tried, as its key (the two edges and the mode in the top bits) and its middles.
  struct Pair {
    uint64_t key;
    PairMiddles middles;
  };
  /// Where a path's pair of nodes may be found without a look-up: the half of a middle that made the pair before, as
  /// middle << 1 | half, or kNone.
  static constexpr uint32_t kNoHalf = kNone;

  /// The prefix and the target cost of the pair of the path's last node and the next node ahead.
  std::pair<float, float> PairCosts(const std::vector<PathNode>& path, bool forward, uint32_t weight) const;
  /// Puts a middle found for the pair of the path's last node and the next node ahead between the two, with the cost
  /// of the path up to it.
  void PutMiddleAhead(const ShortcutMiddle& middle, uint32_t found_in, float cost);
  /// Which lower edges a pair of nodes with these labels leaves out, and whether turns both ways count.
  static Mode ModeOf(uint8_t a, uint8_t b);
  /// FindShortcutMiddle, with what is kept for the weight. `pair` is where the pair was found the last time, or kNone;
  /// it becomes where it is found now, and `middle` the middle's place in middles_ where one was found.
  ShortcutMiddle Find(uint32_t first, uint32_t second, uint8_t first_label, uint8_t second_label, float prefix,
                      float target, uint32_t direction, uint32_t weight, uint32_t& pair, uint32_t& middle);
  /// Finds the arcs by which `first` and `second` reach the lower edges they share, as the pair `key` with its mode;
  /// for a pair with no middle read yet, and again for one whose reading goes on.
  PairMiddles SharedArcs(uint32_t first, uint32_t second, uint64_t key);
  /// Merges the two lists of lower edges, of about the same length, into the arcs onto the edges they share.
  void MergeShared(std::span<const LowerEdge> first_lower, std::span<const LowerEdge> second_lower,
                   const std::byte* first_bytes, const std::byte* second_bytes);
  /// The same, where one list is far longer: the shorter leads, and the longer is searched.
  void SearchShared(std::span<const LowerEdge> first_lower, std::span<const LowerEdge> second_lower,
                    const std::byte* first_bytes, const std::byte* second_bytes);
  /// Asks for what reading the next `count` middles of the latest shared arcs reads, from those places in them.
  void AskForMiddles(uint32_t first_at, uint32_t second_at, uint32_t count, uint32_t weight) const;
  /// Reads the pair's middles on from where it stopped, until one more is kept or none is left.
  void ReadMiddle(uint32_t pair_at, uint32_t first, uint32_t second, Mode mode, uint32_t weight);
  /// What reading a pair's middles holds to: the weight, the label of the middles left out, and whether turns both
  /// ways count.
  struct MiddleRules {
    uint32_t weight;
    uint32_t excluded;
    bool two_ways;
  };
  /// Moves the pair's candidates to the end of candidates_, where those read next join them.
  void MoveCandidatesToEnd(PairMiddles& pair);
  /// Reads the pair's next middle and its candidates; whether the middle can join the pair and was kept.
  bool KeepNextMiddle(PairMiddles& pair, uint32_t first, uint32_t second, const MiddleRules& rules);
  /// Puts into `candidates` the costs of the arcs of `shared` from `at` on that reach the middle `read`, cheapest
  /// first, and moves `at` past them; gives, for a turn both ways, the two directions' costs of the last of them.
  std::pair<float, float> CollectCosts(std::span<const uint64_t> shared, uint32_t& at, const Middle& read,
                                       const MiddleRules& rules, std::vector<float>& candidates) const;
  /// The label of the path through a candidate whose costs fit, or -1 where the labels do not allow it.
  int LabelThrough(const Candidate& candidate, uint8_t a, uint8_t b, bool two_ways, uint32_t direction) const;
  /// The view's code of an element for the weight kept, read in place where barriers changed no cost.
  uint32_t CodeOf(uint32_t kind, uint32_t id, uint32_t weight) const;
  /// Whether the index has a step of the network from `from` onto `to`.
  bool StepsOnto(uint32_t from, uint32_t to) const;
  /// Forgets what was kept when the view's weight changes, and when it has grown past its bound.
  void Keep(uint32_t weight);

  const RouteIndexBarrierView& view_;
  const RouteIndexFiles& index_;
  uint32_t weight_ = kNone;
  /// Of weight_, by kind; not valid where barriers changed costs, which the view then looks up.
  std::array<RouteIndexFiles::CodeColumn, kKindCount> codes_{};
  /// What is kept from one path to the next, and the scratch lists of one.
  struct Lists {
    LowerEdgeLists lowers;
    std::vector<Pair> pairs;  ///< In the order first tried.
    /// What reading the next middle of a pair raised, by its place in pairs: it is raised again where no earlier
    /// middle fits.
    boost::unordered_flat_map<uint32_t, std::exception_ptr> unreadable;
    boost::unordered_flat_map<uint64_t, uint32_t> pair_at;  ///< By key, in pairs.
    std::vector<Middle> middles;
    std::vector<Candidate> candidates;
    boost::unordered_flat_set<uint64_t> steps;  ///< From one edge onto another, as from << 32 | to.
    std::vector<PathNode> ahead;
    std::vector<uint32_t> ahead_halves;  ///< For each node ahead, the half that made its pair with the node before.
    /// The arcs of a pair's two edges onto the lower edges they share, as their storage holds them; of the pair
    /// `shared_of`, with its mode in the top bits, or of none.
    std::vector<uint64_t> first_shared;
    std::vector<uint64_t> second_shared;
    uint64_t shared_of = kNoPair;
    std::vector<float> firsts;
    std::vector<float> seconds;
    std::vector<size_t> unknown_steps;
    std::vector<uint8_t> known_steps;

    /// Forgets what was kept; the lists keep their room.
    void Clear();
  };
  std::unique_ptr<Lists> lists_;
  /// The lists of the latest unpacker that this thread ended, for the next to take over: a search for each leg of a
  /// route unpacks a few hundred pairs, and should not grow its lists from nothing each time.
  static std::unique_ptr<Lists>& SpareLists();
};

}  // namespace kovu::RouteIndex
