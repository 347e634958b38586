/*
 * Feeds its candidate list by clustering the definitions behind the order records and turning the
 * clusters back into records.
 */
#include "travexor/vrp/clustering/mst_clustering_candidate_list.h"

#include "travexor/vrp/clustering/mst_clusterer.h"
#include "travexor/vrp/tsp/order_definitions.h"

namespace VRP::General {

Status MST_clustering_candidate_list::build_sequence(std::vector<Order_record*> orders,
                                                     std::vector<Order_record*>& sequence) {
  // Needs at least one route, which construct makes sure of.
  MST_clusterer clusterer(Sequencing_context(folder().routes().front()), folder().no_capacities());
  Cluster_sequence clusters;
  // On failure the caller's sequence stays as it was.
  if (const Status status = clusterer.run(definitions_of(orders), clusters); status != Status::kOk) return status;
  sequence = records_of(folder(), clusters);
  folder().diagnostics().push_back(clusterer.get_diagnostics());
  return Status::kOk;
}

}  // namespace VRP::General
