/*
 * Drives a neighbourhood from one solution to the next: ask for the best move, commit it, compare
 * the folder's objective with the earlier one, repeat. The descent stops at the first move that
 * brings no gain. The tabu walk may pass through worse solutions, so it keeps copies of the routes
 * at the best one and puts them back at the end. Stops that it moved are barred for some
 * iterations, and the neighbourhood is told when a bar ends.
 */
#include "travexor/vrp/search/search_heuristic.h"

#include <algorithm>
#include <utility>

#include "travexor/vrp/search/greedy_nbr_hood.h"

namespace VRP::General {
namespace {

/// The routes of a neighbourhood as they were when last saved. Only routes that changed are copied.
class Snapshots {
 public:
  explicit Snapshots(const Neighborhood& neighborhood) : neighborhood_(neighborhood) {
    for (Route_record* route : neighborhood.routes()) {
      saved_.push_back({route, route->sequence(), neighborhood.version(*route)});
    }
  }

  void save() {
    for (Snapshot& snapshot : saved_) {
      if (is_current(snapshot)) continue;
      snapshot.sequence = snapshot.route->sequence();
      snapshot.version = neighborhood_.version(*snapshot.route);
    }
  }

  void restore() && {
    for (Snapshot& snapshot : saved_) {
      if (!is_current(snapshot)) snapshot.route->commit(std::move(snapshot.sequence));
    }
    // The commits replace single routes, so the solution's summary is brought up to date once,
    // after the last of them.
    neighborhood_.folder().summarize_solution();
  }

 private:
  struct Snapshot {
    Route_record* route;
    Route_sequence sequence;
    int version;
  };

  bool is_current(const Snapshot& snapshot) const { return snapshot.version == neighborhood_.version(*snapshot.route); }

  const Neighborhood& neighborhood_;
  std::vector<Snapshot> saved_;
};

}  // namespace

void Local_search::run_heuristic(Greedy_nbr_hood& neighborhood) {
  const Folder& folder = neighborhood.folder();
  while (std::optional<Move> move = neighborhood.find_best_move(/*improving_only=*/true)) {
    const Solution_objective before = folder.solution_objective();
    // A gain that was only rounding would be found again for ever.
    if (!neighborhood.commit_move(*move) || !folder.comparator().better(folder.solution_objective(), before)) break;
  }
}

bool Tabu_search::is_admissible(const Change_record& changes, const Solution_objective& objective) const {
  const auto is_tabu = [this](int label) { return label < std::ssize(free_from_) && free_from_[label] > iteration_; };
  // A barred stop may still move if the result beats the best solution of this run. Labels past
  // the end of the table have not been moved yet and count as free.
  return std::ranges::none_of(changes, is_tabu) || folder_.comparator().better(objective, best_);
}

void Tabu_search::run_heuristic(Greedy_nbr_hood& neighborhood) {
  // Iterations count from 0 again, so entries of an earlier run would bar stops for no reason.
  free_from_.clear();
  best_ = folder_.solution_objective();
  Snapshots best_routes(neighborhood);
  int non_improving = 0;
  for (iteration_ = 0; iteration_ < kMaxIterations && non_improving < max_non_improving_; ++iteration_) {
    if (iteration_ > 0) announce_expired(neighborhood);
    std::optional<Move> move = neighborhood.find_best_move(/*improving_only=*/false);
    if (!move) break;
    neighborhood.commit_move(*move);
    make_tabu(move->changes);
    ++non_improving;
    if (folder_.comparator().better(folder_.solution_objective(), best_)) {
      best_ = folder_.solution_objective();
      non_improving = 0;
      best_routes.save();
    }
  }
  std::move(best_routes).restore();
}

void Tabu_search::make_tabu(const Change_record& changes) {
  for (const int label : changes) {
    if (label >= std::ssize(free_from_)) free_from_.resize(label + 1);
    // A stop moved in iteration 5 gets 13: it is barred in 6 to 12 and free again in 13.
    free_from_[label] = iteration_ + kTenure;
  }
}

void Tabu_search::announce_expired(Greedy_nbr_hood& neighborhood) const {
  for (int label = 0; label < std::ssize(free_from_); ++label) {
    // Gaps filled by the resize hold 0, which never matches here because the first call comes in
    // iteration 1.
    if (free_from_[label] == iteration_) neighborhood.on_tabu_expired(label);
  }
}

}  // namespace VRP::General
