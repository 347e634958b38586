/*
 * Runs one construction from start to end: it picks the candidate list that suits the folder,
 * initializes it, and then selects and inserts orders until none is left, none can be placed or a
 * step fails. Service time may be left out of the costs during the run.
 */
#include "travexor/vrp/construction/construct.h"

#include <algorithm>
#include <memory>

#include "travexor/vrp/clustering/mst_clustering_candidate_list.h"
#include "travexor/vrp/construction/choice_candidate_list.h"
#include "travexor/vrp/tsp/simple_tsp_candidate_list.h"
#include "travexor/vrp/tsp/simple_tsptw_candidate_list.h"

namespace VRP::General {
namespace {

/// While clusters form, an order's own service time says nothing about where it belongs.
class Service_time_excluded {
 public:
  // The destructor clears the flag on every way out of construct. It sets false and does not
  // restore an earlier value.
  explicit Service_time_excluded(Folder& folder) : folder_(folder) {
    folder_.set_exclude_service_time(folder.cluster_mode());
  }
  // A copy would clear the flag when destroyed, while the original was still in use.
  Service_time_excluded(const Service_time_excluded&) = delete;
  ~Service_time_excluded() { folder_.set_exclude_service_time(false); }

 private:
  Folder& folder_;
};

bool routes_share_depots(const Folder& folder) {
  const Route& first = folder.routes().front().definition();
  return std::ranges::all_of(folder.routes(), [&](const Route_record& route) {
    return route.definition().start_depot == first.start_depot && route.definition().end_depot == first.end_depot;
  });
}

std::unique_ptr<Candidate_list> make_candidate_list(Folder& folder) {
  // The tests go from the most special case to the most general, and the first match wins.
  if (!folder.has_fixed_sequence_orders()) {
    if (folder.is_simple_tsp()) return std::make_unique<Simple_TSP_candidate_list>(folder);
    if (folder.is_simple_tsptw()) return std::make_unique<Simple_TSPTW_candidate_list>(folder);
  }
  // Clustering starts from nothing, so it is used only while all routes are empty and no
  // unassigned order is bound to a route.
  if (folder.settings().local_orders && std::ranges::none_of(folder.routes(), &Route_record::has_orders) &&
      !folder.has_route_fixed_unassigned()) {
    return std::make_unique<MST_clustering_candidate_list>(folder);
  }
  // With common depots the cheapest insertion decides; otherwise the regret does, which weighs
  // what an order loses by missing its best route.
  if (routes_share_depots(folder)) {
    return std::make_unique<Choice_candidate_list>(folder, Candidate_kind::kSolomon, folder.cluster_mode());
  }
  return std::make_unique<Choice_candidate_list>(folder, Candidate_kind::kDifferential, /*cluster_mode=*/false);
}

}  // namespace

Status construct(Folder& folder) {
  // The steps below read the first route, so there must be one.
  if (folder.routes().empty()) return Status::kOk;
  // Must precede initialize, which already prices insertions.
  const Service_time_excluded excluded(folder);
  const std::unique_ptr<Candidate_list> list = make_candidate_list(folder);
  Status status = list->initialize();
  while (status == Status::kOk && list->remaining_count() > 0 && list->select_candidate()) {
    status = list->insert_selected();
  }
  // A failure is passed on unchanged; only a normal end is checked for leftover orders bound to a
  // route.
  return status == Status::kOk && folder.has_route_fixed_unassigned() ? Status::kRouteFixedOrderLeft : status;
}

}  // namespace VRP::General
