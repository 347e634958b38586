/*
 * Turns a set of orders into a visiting sequence by inserting them into an empty route and then
 * improving that route by local search, with one judge and one prepared schedule shared by both
 * steps.
 */
#include "travexor/vrp/tsp/simple_tsptw_candidate_list.h"

#include "travexor/vrp/tsp/order_definitions.h"
#include "travexor/vrp/tsp/tw_insertion_algo.h"
#include "travexor/vrp/tsp/tw_local_search_algo.h"

namespace VRP::General {

Status Simple_TSPTW_candidate_list::build_sequence(std::vector<Order_record*> orders,
                                                   std::vector<Order_record*>& sequence) {
  const Tw_judge judge{Sequencing_context(folder().routes().front())};
  const Tw_visit_set visits(judge.context(), definitions_of(orders));
  Tw_schedule schedule(judge);
  schedule.prepare(visits.order_visits());

  Tw_sequence route = Tw_insertion_algo(judge, schedule).run(visits);
  Tw_local_search_algo(judge, schedule).improve(route);

  // Visits that the insertion left out are missing here too, since the local search only
  // rearranges.
  sequence = records_of(folder(), orders_of(route));
  sequence.push_back(nullptr);
  return Status::kOk;
}

}  // namespace VRP::General
