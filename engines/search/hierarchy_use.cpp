/*
 * Decides whether a search can be answered by the view's hierarchy, and supplies the metric
 * customized for its costs. Hierarchy_searches first asks whether customizing pays, then whether
 * time or closures rule it out, and then takes the metric from serving_metric. That function looks
 * up the same text key in up to two caches: one on the hierarchy, for the travel mode without
 * barriers, and one in the view's shared results, for a copy with the barriers applied. The query
 * is rebuilt only when the metric changes.
 */
#include "engines/search/hierarchy_use.h"

#include "platform/framework/text.h"
#include "platform/framework/usable_cpus.h"

namespace kovu::rz {
namespace {

/// What a customization depends on besides the barriers.
std::wstring travel_mode_key(const Cost_model& model, std::span<const int32_t> accumulated_ids) {
  // Models with equal keys share one metric, so whatever changes its costs, other than barriers,
  // has to be in here. Impedance 3, policy 1, restriction 5 with usage 2 and accumulated attribute
  // 7 give "3 1 r5=2 a7", followed by the parameters. The order of the accumulated ids counts: 7,
  // 8 and 8, 7 are different keys.
  const tn::View& view = model.view();
  std::wstring key = Format(L"{} {}", model.impedance_id(), static_cast<int>(view.u_turn_policy()));
  for (const auto& [id, usage] : view.restrictions()) key += Format(L" r{}={}", id, usage);
  for (const int32_t id : accumulated_ids) key += Format(L" a{}", id);
  for (const NetworkAttribute& attribute : view.values().schema().attributes) {
    for (const AttributeParameter& parameter : attribute.parameters) {
      key += Format(L" p{}:{}={}", attribute.id, parameter.name,
                    view.values().ParameterValue(attribute.id, parameter.name).ToString());
    }
  }
  return key;
}

enum class Refusal { none, time_of_day, road_closures };

/// Why the hierarchy cannot answer for the model, whatever the hierarchy.
Refusal refusal(const Cost_model& model, std::span<const int32_t> accumulated_ids) {
  // The time of day is tested first, so it is the reason given when roads are closed as well.
  const tn::View& view = model.view();
  if (model.is_timed()) return Refusal::time_of_day;
  if (model.time().is_given()) {
    for (const int32_t id : accumulated_ids) {
      if (view.values().DependsOnTime(id, ElementType::kEdge)) return Refusal::time_of_day;
    }
  }
  return view.has_road_closures() ? Refusal::road_closures : Refusal::none;
}

// A thread count set on the view is capped by the usable CPUs; without one the cap is 8. With 16
// CPUs, a setting of 32 gives 16 and no setting gives 8.
int customizing_threads(const tn::View& view) {
  const int hardware = static_cast<int>(UsableCpuCount());
  return view.threads() ? std::min(*view.threads(), hardware) : std::min(hardware, 8);
}

}  // namespace

std::shared_ptr<const Hierarchy_metric> serving_metric(const Cost_model& model,
                                                       std::span<const int32_t> accumulated_ids, Cancel cancel) {
  const tn::View& view = model.view();
  const std::shared_ptr<const Hierarchy> hierarchy = view.hierarchy();
  if (!hierarchy || refusal(model, accumulated_ids) != Refusal::none) return nullptr;
  const std::wstring key = travel_mode_key(model, accumulated_ids);
  // The hierarchy keeps what it does not own, or it would never be freed.
  auto travel_mode = std::static_pointer_cast<const Hierarchy_metric>(hierarchy->customized().Find(
      key,
      [&] {
        // An alias of an empty shared_ptr points at the hierarchy without counting as an owner, so
        // something else must hold the hierarchy for as long as the metric uses it.
        const std::shared_ptr<const Hierarchy> unowned(std::shared_ptr<void>(), hierarchy.get());
        return std::make_shared<const Hierarchy_metric>(unowned,
                                                        Cost_model(view.without_barriers(), model.impedance_id()),
                                                        accumulated_ids, customizing_threads(view), cancel);
      },
      [&] { cancel.throw_if_cancelled(); }));
  if (view.barriers().empty()) return travel_mode;
  return std::static_pointer_cast<const Hierarchy_metric>(view.shared_results().Find(
      key,
      [&] {
        // The travel mode's metric is shared with searches that have other barriers or none, so
        // the barriers go into a copy.
        auto barred = std::make_shared<Hierarchy_metric>(*travel_mode);
        barred->recustomize(Cost_model(view.on_its_own(), model.impedance_id()), cancel);
        return barred;
      },
      [&] { cancel.throw_if_cancelled(); }));
}

bool is_customized(const Cost_model& model, std::span<const int32_t> accumulated_ids) {
  // Finding by key alone customizes nothing. The answer concerns the metric without barriers;
  // those of the view may still have to be applied.
  const std::shared_ptr<const Hierarchy> hierarchy = model.view().opened_hierarchy();
  return hierarchy && hierarchy->customized().Find(travel_mode_key(model, accumulated_ids)) != nullptr;
}

Hierarchy_query* Hierarchy_searches::serving(const Cost_model& model, std::span<const int32_t> accumulated_ids,
                                             size_t plain_searches) {
  // Comes before the counting, so a small run under a travel mode not yet customized leaves the
  // metrics untouched.
  if (plain_searches < plain_searches_worth_customizing && !is_customized(model, accumulated_ids)) return nullptr;
  const Refusal refused = refusal(model, accumulated_ids);
  if (refused != Refusal::none && model.view().hierarchy()) {
    ++(refused == Refusal::time_of_day ? metrics_.plain_for_time_of_day : metrics_.plain_for_road_closures);
  }
  std::shared_ptr<const Hierarchy_metric> metric = serving_metric(model, accumulated_ids, cancel_);
  if (!metric) return nullptr;
  if (metric != metric_) {
    // The query was built on *metric_, and the assignment below may free that metric, so the query
    // goes first.
    query_.reset();
    metric_ = std::move(metric);
    query_ = std::make_unique<Hierarchy_query>(*metric_, metrics_);
  }
  return query_.get();
}

bool Hierarchy_searches::customize(const Cost_model& model, std::span<const int32_t> accumulated_ids,
                                   size_t plain_searches) {
  // The count is tested first, so a small one answers false without any lookup.
  return plain_searches >= plain_searches_worth_customizing && serving_metric(model, accumulated_ids, cancel_);
}

}  // namespace kovu::rz
