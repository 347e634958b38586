#include "travexor/traffic/openlr/decode/route_search.h"

#include <algorithm>
#include <map>
#include <unordered_set>

#include "travexor/traffic/openlr/decode/data_access.h"

namespace kovu::openlr {
namespace {

/// One step of the search: the line reached, the step it was reached from, and its cost with and without the estimate.
struct Step {
  Line line;
  std::shared_ptr<const Step> parent;
  int32_t priority = 0;
  int32_t cost = 0;  ///< Summed lengths from the start line up to and including this line.
};

// The heap keeps its top last under this order, so the least priority comes out first, and of equal priorities the
// least cost.
bool ComesLater(const Step& a, const Step& b) {
  return a.priority != b.priority ? a.priority > b.priority : a.cost > b.cost;
}

bool LeadsOnto(const Line& arrival, const Line& target, DataAccess& access) {
  for (const Line& line : access.LinesAtNode(arrival.end_node)) {
    if (line.start_node == arrival.end_node && !OnSameEdge(line.key, arrival.key) && line.key == target.key)
      return true;
  }
  return false;
}

}  // namespace

RouteSearch::Status RouteSearch::Run(const Line& start, const Line& target, int32_t max_distance_m,
                                     int32_t max_road_class, RouteGoal goal) {
  path_.clear();
  path_cost_ = -1;
  DataAccess& access = *access_;
  const int64_t goal_node = goal == RouteGoal::kThroughTarget ? target.end_node : target.start_node;
  const LonLat goal_point = access.NodePoint(goal_node);

  std::vector<Step> queue;
  std::map<int64_t, int32_t> best_costs;
  const int32_t start_cost = access.LineLength(start.key);
  queue.push_back({.line = start, .priority = 0, .cost = start_cost});
  best_costs[start.key] = start_cost;

  std::shared_ptr<const Step> reached;
  while (!queue.empty() && !reached) {
    std::pop_heap(queue.begin(), queue.end(), ComesLater);
    auto step = std::make_shared<const Step>(std::move(queue.back()));
    queue.pop_back();
    if (goal == RouteGoal::kThroughTarget ? step->line.key == target.key : step->line.end_node == goal_node) {
      if (goal == RouteGoal::kThroughTarget || LeadsOnto(step->line, target, access)) reached = step;
      continue;  // a line into the goal junction that does not lead onto the target goes no further
    }
    for (const Line& next : access.LinesAtNode(step->line.end_node)) {
      if (OnSameEdge(next.key, step->line.key)) continue;
      if (next.start_node != step->line.end_node) continue;
      if (access.LineFrc(next.key) > max_road_class) continue;
      const int32_t cost = step->cost + access.LineLength(next.key);
      if (cost > max_distance_m) continue;
      const int32_t priority = cost + GeodesicDistance(goal_point, access.NodePoint(next.end_node));
      const auto [known, is_new] = best_costs.try_emplace(next.key, cost);
      if (!is_new) {
        if (cost >= known->second) continue;
        known->second = cost;
        const auto queued =
            std::find_if(queue.begin(), queue.end(), [&](const Step& s) { return s.line.key == next.key; });
        if (queued != queue.end()) {
          queue.erase(queued);
          std::make_heap(queue.begin(), queue.end(), ComesLater);
        }
      }
      queue.push_back({.line = next, .parent = step, .priority = priority, .cost = cost});
      std::push_heap(queue.begin(), queue.end(), ComesLater);
    }
  }
  if (!reached) return Status::kNotFound;

  std::unordered_set<int64_t> seen;
  for (const Step* s = reached.get(); s; s = s->parent.get()) {
    if (!seen.insert(s->line.key).second) {
      path_.clear();
      return Status::kRepeatsLine;
    }
    path_.push_back(s->line);
  }
  std::reverse(path_.begin(), path_.end());
  path_cost_ = reached->cost;
  return Status::kFound;
}

}  // namespace kovu::openlr
