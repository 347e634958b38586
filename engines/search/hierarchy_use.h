#pragma once

#include <memory>
#include <span>
#include <vector>

#include "engines/search/hierarchy_query.h"

namespace kovu::rz {

/// The customized hierarchy that answers searches under a model with these accumulated attributes, or null where it
/// does not serve: for a view without one, for costs that depend on the time that the model holds, and with road
/// closures. A travel mode is customized once for the life of the hierarchy's network object, while it is one of the
/// kMostCustomizedTravelModes used last, and again under the barriers of a view once for the view and all its copies. A
/// cancel while it is customized, or while another search customizes it, throws, and keeps nothing: the next call
/// customizes from the start. Travel modes are customized side by side; only a search that needs the same one waits for
/// it.
std::shared_ptr<const Hierarchy_metric> serving_metric(const Cost_model& model,
                                                       std::span<const int32_t> accumulated_ids, Cancel cancel = {});

/// A travel mode is customized for a run only when a plain search would take at least this many searches over the
/// network; smaller runs take the hierarchy once it has been customized for other reasons.
inline constexpr size_t plain_searches_worth_customizing = 256;

/// Whether the travel mode of the model is customized already.
bool is_customized(const Cost_model& model, std::span<const int32_t> accumulated_ids);

/// The hierarchy's searches of one search object, decided anew for each run.
class Hierarchy_searches {
 public:
  /// The metrics must outlive this object. The cancel is looked at while a metric is customized for it.
  explicit Hierarchy_searches(Metrics& metrics, Cancel cancel = {}) : metrics_(metrics), cancel_(cancel) {}

  /// Null where the hierarchy does not serve, or where it would first have to be customized for fewer than
  /// plain_searches_worth_customizing plain searches. Good until the next call. Counts in the metrics the runs that it
  /// would have answered but for the time of day or road closures.
  Hierarchy_query* serving(const Cost_model& model, std::span<const int32_t> accumulated_ids, size_t plain_searches);
  /// Customizes the travel mode ahead of runs that together stand for this many plain searches, where the hierarchy
  /// serves the model and the count pays for it, so that the runs take it however few searches each stands for.
  /// Whether it is customized; counts nothing in the metrics.
  bool customize(const Cost_model& model, std::span<const int32_t> accumulated_ids, size_t plain_searches);

 private:
  Metrics& metrics_;
  const Cancel cancel_;
  std::shared_ptr<const Hierarchy_metric> metric_;
  std::unique_ptr<Hierarchy_query> query_;
};

}  // namespace kovu::rz
