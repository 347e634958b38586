/*
 * Runs the steps of a solve on one shared Folder: preprocess empties the routes, construction and
 * improvement work on them, and postprocess resequences and summarizes. Apart from preprocess,
 * each step holds a Stage_scope, which writes permissions into the order and route records and
 * clears them when it ends. Construction and improvement also run inside with_open_routes, which
 * closes the routes again whatever status the work returns.
 */
#include "travexor/vrp/stages/stages.h"

#include <algorithm>

#include "travexor/vrp/construction/construct.h"
#include "travexor/vrp/stages/improve_routes.h"
#include "travexor/vrp/stages/special_algo.h"

namespace VRP::General {
namespace {

enum class Release { kByAssignmentRule, kEverything };

/// Tells the heuristics, for as long as it lives, which orders and routes they may change.
class Stage_scope {
 public:
  explicit Stage_scope(Folder& folder, Release release = Release::kByAssignmentRule) : folder_(folder) {
    for (Order_record& order : folder.orders()) {
      const auto rule = release == Release::kEverything ? Assignment_rule::kFree : order.definition->assignment_rule;
      // The two flags must be read together. An order that keeps only its route may still move
      // within it, while one that also keeps its sequence has resequence_allowed false and
      // route_fixed false as well.
      order.resequence_allowed = rule != Assignment_rule::kPreserveRouteAndSequence;
      order.route_fixed = rule == Assignment_rule::kPreserveRoute;
    }
    for (Route_record& route : folder.routes()) route.in_scope = true;
  }
  // The destructor of a copy would clear the shared flags while the first scope still needed them.
  Stage_scope(const Stage_scope&) = delete;
  ~Stage_scope() {
    for (Order_record& order : folder_.orders()) order.resequence_allowed = order.route_fixed = false;
    for (Route_record& route : folder_.routes()) route.in_scope = false;
  }

  bool is_empty() const {
    return folder_.routes().empty() || std::ranges::none_of(folder_.orders(), &Order_record::resequence_allowed);
  }

 private:
  Folder& folder_;
};

template <typename Work>
Status with_open_routes(Folder& folder, Work work) {
  Status status = folder.open_routes();
  if (status == Status::kOk) status = work(folder);
  // Reached even when open_routes or the work has failed.
  folder.close_routes();
  return status;
}

Status construct_afresh(Folder& folder) {
  for (Order_record& order : folder.orders()) order.violations = 0;
  return construct(folder);
}

Status construct_and_improve(Folder& folder) {
  if (const Status status = construct_afresh(folder); status != Status::kOk) return status;
  // Narrows the improvement to vehicles that construction has used; the caller's Stage_scope
  // resets the flag at its end.
  for (Route_record& route : folder.routes()) route.in_scope = route.has_orders();
  return improve_routes(folder);
}

}  // namespace

Status preprocess(Folder& folder) {
  for (Route_record& route : folder.routes()) {
    if (route.definition().max_order_count < 0) return Status::kInvalidArgument;
    route.clear_route();
    if (route.reset_empty() == Violation::kRejected) return Status::kRefused;
  }
  folder.close_routes();
  return Status::kOk;
}

Status run_construction(Folder& folder) {
  const Stage_scope scope(folder);
  return scope.is_empty() ? Status::kOk : with_open_routes(folder, construct_afresh);
}

Status run_improvement(Folder& folder) {
  const Stage_scope scope(folder);
  return scope.is_empty() ? Status::kOk : with_open_routes(folder, improve_routes);
}

Status postprocess(Folder& folder) {
  // Needed although no heuristic runs here, because may_resequence reads the flags that the scope
  // sets.
  const Stage_scope scope(folder);
  const std::unique_ptr<Sequence::Special_algo> algorithm = Sequence::make_special_algo(folder);
  Status status = Status::kOk;
  for (Route_record& route : folder.routes()) {
    // The first failure ends the resequencing, but the summary below still covers the routes as
    // they stand.
    if (algorithm && status == Status::kOk && route.has_orders()) status = algorithm->resequence(route, /*full=*/true);
  }
  folder.summarize_solution();
  return status;
}

Status solve_sequence(Folder& folder) {
  // Gives this function the same guard that Stage::execute puts around the other steps.
  return catch_out_of_memory([&] {
    const Stage_scope scope(folder, Release::kEverything);
    folder.reset_solution();
    return with_open_routes(folder, construct_and_improve);
  });
}

}  // namespace VRP::General
