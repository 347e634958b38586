#include "travexor/traffic/openlr/decode/route_search.h"

#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <unordered_set>
#include <vector>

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

/// The A* search of one run: the lines waiting to be taken, least priority first, and the least cost known of each
/// line reached.
class LineSearch {
 public:
  LineSearch(DataAccess& access, const Line& target, RouteGoal goal, int32_t max_distance_m, int32_t max_road_class)
      : access_(access),
        target_(target),
        goal_(goal),
        max_distance_m_(max_distance_m),
        max_road_class_(max_road_class),
        goal_node_(goal == RouteGoal::kThroughTarget ? target.end_node : target.start_node),
        goal_point_(access.NodePoint(goal_node_)) {}

  /// The step that reaches the goal from the start line; none where the limits keep the search from it.
  std::shared_ptr<const Step> Reach(const Line& start) {
    const int32_t start_cost = access_.LineLength(start.key);
    queue_.push_back({.line = start, .priority = 0, .cost = start_cost});
    best_costs_[start.key] = start_cost;
    while (!queue_.empty()) {
      std::pop_heap(queue_.begin(), queue_.end(), ComesLater);
      auto step = std::make_shared<const Step>(std::move(queue_.back()));
      queue_.pop_back();
      if (IsAtGoal(*step)) {
        if (goal_ == RouteGoal::kThroughTarget || LeadsOnto(step->line, target_, access_)) return step;
        continue;  // a line into the goal junction that does not lead onto the target goes no further
      }
      Expand(step);
    }
    return nullptr;
  }

 private:
  bool IsAtGoal(const Step& step) const {
    return goal_ == RouteGoal::kThroughTarget ? step.line.key == target_.key : step.line.end_node == goal_node_;
  }

  /// Queues the lines that go on from the step's line within the limits, without a U-turn onto its edge.
  void Expand(const std::shared_ptr<const Step>& step) {
    for (const Line& next : access_.LinesAtNode(step->line.end_node)) {
      if (OnSameEdge(next.key, step->line.key)) continue;
      if (next.start_node != step->line.end_node) continue;
      if (access_.LineFrc(next.key) > max_road_class_) continue;
      const int32_t cost = step->cost + access_.LineLength(next.key);
      if (cost > max_distance_m_) continue;
      const int32_t priority = cost + GeodesicDistance(goal_point_, access_.NodePoint(next.end_node));
      if (!Improves(next.key, cost)) continue;
      queue_.push_back({.line = next, .parent = step, .priority = priority, .cost = cost});
      std::push_heap(queue_.begin(), queue_.end(), ComesLater);
    }
  }

  /// Keeps the cost of reaching a line; false where the line was reached as cheaply before. A line still waiting at a
  /// higher cost leaves the queue.
  bool Improves(int64_t key, int32_t cost) {
    const auto [known, is_new] = best_costs_.try_emplace(key, cost);
    if (is_new) return true;
    if (cost >= known->second) return false;
    known->second = cost;
    const auto queued = std::find_if(queue_.begin(), queue_.end(), [&](const Step& s) { return s.line.key == key; });
    if (queued != queue_.end()) {
      queue_.erase(queued);
      std::make_heap(queue_.begin(), queue_.end(), ComesLater);
    }
    return true;
  }

  DataAccess& access_;
  const Line& target_;
  const RouteGoal goal_;
  const int32_t max_distance_m_;
  const int32_t max_road_class_;
  const int64_t goal_node_;
  const LonLat goal_point_;
  std::vector<Step> queue_;
  std::map<int64_t, int32_t> best_costs_;
};

/// The lines from the start up to the step's line, in travel order; none where a line comes twice.
std::optional<std::vector<Line>> LinesUpTo(const Step& reached) {
  std::vector<Line> path;
  std::unordered_set<int64_t> seen;
  for (const Step* s = &reached; s; s = s->parent.get()) {
    if (!seen.insert(s->line.key).second) return std::nullopt;
    path.push_back(s->line);
  }
  std::reverse(path.begin(), path.end());
  return path;
}

}  // namespace

RouteSearch::Status RouteSearch::Run(const Line& start, const Line& target, int32_t max_distance_m,
                                     int32_t max_road_class, RouteGoal goal) {
  path_.clear();
  path_cost_ = -1;
  LineSearch search(*access_, target, goal, max_distance_m, max_road_class);
  const std::shared_ptr<const Step> reached = search.Reach(start);
  if (!reached) return Status::kNotFound;
  std::optional<std::vector<Line>> path = LinesUpTo(*reached);
  if (!path) return Status::kRepeatsLine;
  path_ = std::move(*path);
  path_cost_ = reached->cost;
  return Status::kFound;
}

}  // namespace kovu::openlr
