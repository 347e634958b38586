#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "engines/search/cancel.h"
#include "engines/search/chunked_rows.h"
#include "engines/search/cost_model.h"
#include "platform/network/hierarchy/hierarchy.h"

namespace kovu::rz {

struct Customization_schedule;
class Work_team;

/// The prices of one step between two vertices of a hierarchy, with the accumulated attributes along it.
struct Step_price {
  Price price = blocked;
  /// Where the best way between the two ends goes down to, or kNoIndex for a step of the graph itself.
  uint32_t middle = kNoIndex;
};

/// A hierarchy customized for a cost model without a time: the best price of every arc in both directions, by way of
/// the vertices below it, and what the chosen ways accumulate.
///
/// Arcs in a direction are numbered twice the arc, plus 1 for the way from the higher end down to the lower. Of two
/// ways of equal weight the graph's own step is kept, or else the one through the lower middle, so the result is the
/// same on any number of threads. Immutable once made, and shared by any number of searches. Where no avoid or prefer
/// factor applies, costs are weights and are not kept apart. A copy shares the values of its source, chunk by chunk,
/// until it is customized again: it then copies only the chunks of the arcs that may change.
class Hierarchy_metric {
 public:
  /// The model must not depend on time. Uses up to `threads` threads, any of which may poll the cancel; a cancel
  /// throws, and no metric is made.
  Hierarchy_metric(std::shared_ptr<const Hierarchy> hierarchy, const Cost_model& model,
                   std::span<const int32_t> accumulated_ids, int threads = 1, Cancel cancel = {});
  /// A copy to customize again; it shares nothing that queries made.
  Hierarchy_metric(const Hierarchy_metric& other);
  Hierarchy_metric& operator=(const Hierarchy_metric&) = delete;
  ~Hierarchy_metric();

  const Hierarchy& hierarchy() const { return *hierarchy_; }
  const Cost_model& model() const { return *model_; }
  std::span<const int32_t> accumulated_ids() const { return accumulated_ids_; }
  /// How many threads its work may take.
  int threads() const { return threads_; }
  /// The team of its threads, for one search at a time: its team while the lock is held, or null if another search
  /// has it, or if there is one thread.
  std::pair<Work_team*, std::unique_lock<std::mutex>> lend_team() const;
  /// How its threads share out work on the hierarchy.
  const Customization_schedule& schedule() const { return *schedule_; }

  double weight(uint32_t directed) const { return weights_[directed]; }
  /// Where the weight lies; those of the next arcs follow it up to the end of its chunk.
  const double& weight_of(uint32_t directed) const { return weights_[directed]; }
  /// Whether costs are kept apart from weights, which they may then differ from.
  bool keeps_costs() const { return !costs_.empty(); }
  double cost(uint32_t directed) const { return costs_.empty() ? weights_[directed] : costs_[directed]; }
  uint32_t middle(uint32_t directed) const { return middles_[directed]; }
  std::span<const double> accumulated(uint32_t directed) const {
    if (accumulated_.empty()) return {};
    return {accumulated_.row(directed), accumulated_ids_.size()};
  }

  /// The price of a step of the graph: from a vertex onto an arc that leaves the head of its arc. Includes the turn,
  /// the whole arc and its head junction. `totals`, one for each accumulated attribute, are set likewise.
  Price step(uint32_t vertex, Arc next, std::span<double> totals) const;
  /// The same, with the prices of the arc and of its head known.
  Price step(uint32_t vertex, Arc next, std::span<double> totals, Price onto_arc, Price onto_junction) const;

  /// What one query made for some places, for the other queries of this metric that want the same: the last one
  /// kept if it `fits`, else what `make` makes, which is kept instead. Others who ask meanwhile wait. Any thread may
  /// call it.
  std::shared_ptr<const void> share(const std::function<bool(const void*)>& fits,
                                    const std::function<std::shared_ptr<const void>()>& make) const {
    const std::scoped_lock lock(shared_mutex_);
    if (!shared_ || !fits(shared_.get())) shared_ = make();
    return shared_;
  }

  /// Keeps a result for `share` in place of the last.
  void keep(std::shared_ptr<const void> result) const {
    const std::scoped_lock lock(shared_mutex_);
    shared_ = std::move(result);
  }
  /// What `share` keeps, if it fits; null otherwise.
  std::shared_ptr<const void> find_shared(const std::function<bool(const void*)>& fits) const {
    const std::scoped_lock lock(shared_mutex_);
    return shared_ && fits(shared_.get()) ? shared_ : nullptr;
  }

  /// Takes the model of a solve, which is this metric's own under other barriers, and works out again only the
  /// vertices with steps that the barriers of either touch, and above them those with a lower triangle that changed.
  /// A cancel throws, and leaves the metric half customized: it is then fit only to be destroyed.
  void recustomize(const Cost_model& model, Cancel cancel = {});

 private:
  struct Saved_arcs;
  class Customizer;
  /// The vertices that are marked, or all. A vertex whose arcs come out other than before marks the vertices above
  /// it, whose triangles those arcs are part of.
  void customize(std::span<uint8_t> marked, Cancel cancel);
  /// Takes for its own the chunks of the arcs that customizing again from the marked vertices may change.
  void own_what_may_change(std::span<const uint8_t> marked);

  std::shared_ptr<const Hierarchy> hierarchy_;
  std::optional<Cost_model> model_;
  std::vector<int32_t> accumulated_ids_;
  int threads_;
  /// How the threads share out a customization: made by the first, and the same for the copies.
  std::shared_ptr<const Customization_schedule> schedule_;
  /// By arc in a direction.
  Chunked_rows<double> weights_;
  /// Empty while costs are weights.
  Chunked_rows<double> costs_;
  Chunked_rows<uint32_t> middles_;
  /// A row of the accumulated attributes for each; empty without them.
  Chunked_rows<double> accumulated_;
  mutable std::mutex team_mutex_;
  /// Made when first lent.
  mutable std::unique_ptr<Work_team> team_;
  mutable std::mutex shared_mutex_;
  mutable std::shared_ptr<const void> shared_;
};

}  // namespace kovu::rz
