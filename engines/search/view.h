#pragma once

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "engines/search/search_location.h"
#include "platform/network/attribute_values.h"
#include "platform/network/barriers.h"
#include "platform/network/hierarchy/hierarchy.h"

namespace kovu::rz::tn {

enum class Backtrack_policy : int32_t { never = 0, at_dead_ends = 2, everywhere = 3 };

/// A network under a U-turn policy, restrictions, parameter values, barriers and cost adjustments.
///
/// Making or copying one costs no pass over the network. It keeps the build of the network that it was made on, and
/// any number of threads may search it at once.
class View {
 public:
  /// A restriction with the value of its usage parameter: not positive prohibits, below 1 prefers, above 1 avoids.
  struct Restriction {
    int32_t attribute_id;
    double usage;
  };

  /// `values` carries the parameter values. `barriers` holds the cost adjustments too, and may be null. Throws Err for
  /// an ID that is not that of a restriction attribute.
  explicit View(const AttributeValues& values, Backtrack_policy backtrack = Backtrack_policy::everywhere,
                std::span<const int32_t> restriction_ids = {}, std::shared_ptr<const Barriers> barriers = nullptr);

  const Graph& graph() const { return values_->graph(); }
  const AttributeValues& values() const { return *values_; }
  const Barriers& barriers() const { return *barriers_; }
  const std::vector<Restriction>& restrictions() const { return restrictions_; }
  UTurnPolicy u_turn_policy() const { return u_turn_policy_; }

  /// Closed roads can still be travelled, but a search takes them for `penalty_factor` times as long as they are.
  void set_road_closures(std::vector<Arc> closed_arcs, double penalty_factor);
  bool has_road_closures() const { return !closed_arcs_.empty(); }
  bool is_closed_road(Arc arc) const;
  double road_closure_penalty_factor() const { return closure_penalty_; }

  /// The network's contraction hierarchy, which searches use where it serves; null for none. The source is asked
  /// when a search first wants it, once for this view and its copies.
  void set_hierarchy(std::shared_ptr<const Hierarchy> hierarchy);
  /// `opened` answers it only if it is open already, and null otherwise.
  void set_hierarchy(std::function<std::shared_ptr<const Hierarchy>()> source,
                     std::function<std::shared_ptr<const Hierarchy>()> opened);
  std::shared_ptr<const Hierarchy> hierarchy() const;
  /// Without asking the source: null until it has been asked.
  std::shared_ptr<const Hierarchy> opened_hierarchy() const;
  /// A copy that shares no results with this view and knows no hierarchy, for what the hierarchy itself keeps.
  View on_its_own() const;
  /// The same, and with no barriers nor cost adjustments.
  View without_barriers() const;
  /// What the searches of this view and its copies work out once, such as the hierarchy under its barriers.
  SharedResults& shared_results() const { return *shared_results_; }

  /// How many threads the work done once for this view and its copies may take, such as customizing the hierarchy;
  /// without a count, as many as the machine has, up to eight.
  void set_threads(int threads) { threads_ = std::max(1, threads); }
  std::optional<int> threads() const { return threads_; }

  /// Where two edges of a feature meet, the position lies on the first of them.
  Network_position locate(const Source_object_position& place) const;
  /// The place on every edge of the feature that it touches, in both directions.
  std::vector<Edge_position> get_edges_for_source_object(const Source_object_position& place) const;

 private:
  std::shared_ptr<const AttributeValues> values_;
  std::shared_ptr<const Barriers> barriers_;
  std::vector<Restriction> restrictions_;
  UTurnPolicy u_turn_policy_;
  std::vector<Arc> closed_arcs_;  // sorted
  double closure_penalty_ = 1;
  std::optional<int> threads_;
  struct Hierarchy_source {
    std::function<std::shared_ptr<const Hierarchy>()> open;
    std::function<std::shared_ptr<const Hierarchy>()> opened;
    std::once_flag once;
    std::atomic<bool> is_open = false;
    std::shared_ptr<const Hierarchy> hierarchy;
  };
  std::shared_ptr<Hierarchy_source> hierarchy_;
  std::shared_ptr<SharedResults> shared_results_ = std::make_shared<SharedResults>();
};

}  // namespace kovu::rz::tn
