#pragma once

#include <optional>
#include <span>
#include <vector>

#include "engines/search/endpoint.h"
#include "engines/search/hierarchy_metric.h"
#include "engines/search/metrics.h"
#include "engines/search/pair_search.h"
#include "engines/search/traversal_result.h"

namespace kovu::rz {

class Work_team;

/// Point-to-point, one-to-many and many-to-many searches on a customized hierarchy, with the answers of the plain
/// searches. A query serves one thread; keep it for further runs, which reuse its memory.
///
/// Each end climbs the elimination tree: the vertices above a vertex are its ancestors, so a sweep over them in the
/// order of their ranks finds the best way up to each. A path meets at the vertex where the two climbs add up least.
/// Many destinations leave what their climbs found in buckets, which the climbs of the origins meet; or, for few
/// origins, each origin's climb is followed by one sweep down over all the destinations' ancestors.
class Hierarchy_query {
 public:
  /// The metric and the metrics must outlive the query.
  Hierarchy_query(const Hierarchy_metric& metric, Metrics& metrics);
  ~Hierarchy_query();

  /// Like find_leg, at no time: the best path from any of the origins to any of the destinations.
  std::optional<Traversal_result> find_leg(std::span<const Search_location> origins,
                                           std::span<const Search_location> destinations);
  /// Like find_pairs, with the accumulated attributes of the metric. The search side is not asked.
  std::vector<Row_pairs> find_pairs(const Pair_request& request);

  /// Searches to this many places or more, of few origins, share their work among the metric's threads, unless
  /// another search has them; those to fewer take one thread. Which thread does what changes no result.
  void share_from(size_t places) { share_from_ = places; }

 private:
  struct Seed;
  struct Climb;
  struct Found;
  struct Bucket_entry;
  struct Destinations;
  struct Buckets;
  struct Targets;
  struct Kept;
  struct Bucket_build;
  struct Offers;
  /// A run of the targets' ancestors that one thread sweeps, once the part that it comes `after` is swept (kNoIndex for
  /// none): the ancestors of its vertices lie in that part, or in those that it comes after in turn.
  struct Sweep_part {
    uint32_t first;
    uint32_t end;
    uint32_t after;
  };

  void seed_origins(std::span<const Endpoint> origins, std::vector<Seed>& seeds) const;
  void seed_destinations(std::span<const Endpoint> destinations, std::vector<Seed>& seeds) const;
  /// The best ways that need no arc of the hierarchy: along one arc, or from a junction onto a neighbouring arc.
  void find_direct(const Endpoint& origin, const Endpoint& destination, Found& best) const;
  void unpack(uint32_t directed, std::vector<uint32_t>& vertices) const;
  Traversal_result path_of(const Found& best) const;
  /// The best path between the ends, once each has climbed from its seeds: `up_` from the starts, `down_` from the
  /// ends.
  std::optional<Traversal_result> path_between(std::span<const Endpoint> starts, std::span<const Seed> from,
                                               std::span<const Endpoint> ends, std::span<const Seed> to) const;
  /// Gives the row of the origin of the last climb the paths of its pairs, which are its nearest already, while they
  /// fit in `room` elements.
  void add_paths(Row_pairs& row, std::span<const Endpoint> starts, std::span<const Seed> from,
                 const Destinations& placed, size_t& room);
  /// The indexes of the places whose ends are given, in the order of where their climbs start.
  std::vector<uint32_t> in_order_of_climbs(std::span<const std::vector<Endpoint>> ends_of) const;
  void place(std::span<const Search_location> destinations, Destinations& placed) const;
  std::shared_ptr<const Kept> kept_for(std::span<const Search_location> destinations);
  /// The buckets of the destinations, or their ancestors to sweep down over, as the places and the number of origins
  /// call for; made, or kept from an earlier search to the same places.
  const Destinations& placed_for(std::span<const Search_location> destinations, size_t origin_count);
  const Buckets& buckets_for(std::span<const Search_location> destinations);
  /// Climbs from runs of the destinations until none is left, and waits for the others who take part.
  std::shared_ptr<const Buckets> help_build(Bucket_build& build);
  void climb_run(Bucket_build& build, size_t run);
  void put_together(Bucket_build& build);
  /// Seeds the targets' destinations and marks every ancestor of their seeds in `selected`, on the team's threads
  /// when there is one. Answers how many arcs lead up from the marked vertices.
  uint64_t seed_and_mark_ancestors(Targets& targets, std::span<uint64_t> selected);
  /// Walks the climbs of the first few destinations of the seeds. Answers how many arcs lead up from their vertices,
  /// and how many destinations were walked.
  std::pair<double, size_t> sample_climbs(std::span<const Seed> seeds);
  /// The destinations' ancestors, with what one sweep down over them costs against their buckets.
  std::shared_ptr<const Targets> select_targets(std::span<const Search_location> destinations);
  /// The same, with their arcs laid out for sweeps.
  std::shared_ptr<const Targets> lay_out(const Targets& selected);
  /// Splits the targets' ancestors into the chains and subtrees that threads can sweep side by side, each once the
  /// chain above it is done.
  void share_out(Targets& targets);
  /// The best ways from the origin of the last climb up to every ancestor of the targets, in the climb `down_`.
  /// Answers how many vertices it expanded.
  int64_t sweep_down(const Targets& targets);
  /// The best ways from the origin of the last climb up to every place of the targets. Answers how many places it
  /// expanded.
  int64_t sweep(const Targets& targets);

  /// The ends of each origin, by origin.
  std::vector<std::vector<Endpoint>> starts_of_origins(std::span<const Search_location> origins) const;
  /// The origins in the order to search from them.
  std::vector<uint32_t> search_order(std::span<const std::vector<Endpoint>> starts_of, bool reads_paths) const;
  /// Seeds the origin's ends and climbs from them, in `up_`.
  void climb_from_origin(std::span<const Endpoint> starts, std::vector<Seed>& seeds);
  /// Offers the ways from the starts to the destinations near them that need no arc of the hierarchy.
  void offer_direct_ways(std::span<const Endpoint> starts, const Destinations& placed, Offers& offers) const;
  /// Sweeps from the last climb over the targets' ancestors and offers the ways down to each of their seeds.
  void offer_swept_targets(const Targets& targets, Offers& offers);
  /// Offers the ways through each vertex of the last climb to the destinations in its bucket.
  void offer_bucket_entries(const Buckets& buckets, Offers& offers) const;

  const Cost_model& model() const { return metric_.model(); }

  const Hierarchy_metric& metric_;
  const Hierarchy& hierarchy_;
  Metrics& metrics_;
  std::unique_ptr<Climb> up_;
  std::unique_ptr<Climb> down_;
  std::shared_ptr<const Kept> kept_;
  size_t share_from_ = 256;
  /// The metric's team, lent for a search that shares its work; null otherwise.
  Work_team* team_ = nullptr;
  /// By vertex, while targets are laid out.
  std::vector<uint32_t> place_of_;
  /// By vertex, while the climbs of destinations are sampled: the destination that climbed to it, or kNoIndex.
  std::vector<uint32_t> climbed_by_;
  /// By place of the targets, what the last sweep found.
  std::vector<double> sweep_weights_;
  std::vector<double> sweep_costs_;
  std::vector<double> sweep_totals_;
};

}  // namespace kovu::rz
