#pragma once

#include <functional>
#include <random>
#include <vector>

#include "engines/vrp/plan.h"

namespace VRP::Medium_density {

using Random = std::mt19937_64;

/// Where an order is cheapest to insert.
struct Insertion {
  int route = -1;
  int position = -1;
  double delta = kForbidden;
  bool feasible = false;  ///< The route breaks no relaxed constraint afterwards.
};

/// The cheapest place for `client` in the routes that `routes` lists, or with `only_feasible` the cheapest of those
/// that break no relaxed constraint. With a `random`, each place is skipped with `blink_rate` (Christiaens and Vanden
/// Berghe, 2020).
Insertion best_insertion(const Plan& plan, int client, const std::vector<int>& routes, Random* random,
                         double blink_rate, bool only_feasible = false);

/// The routes worth trying for a client: those of its neighbours and one empty route that may serve it.
void candidate_routes(const Plan& plan, int client, std::vector<int>& routes, std::vector<int>& stamp, int mark);

/// Ruin and recreate by adjacent string removal and greedy insertion with blinks (Christiaens and Vanden Berghe,
/// 2020): strings of neighbouring orders are cut from a few nearby routes and put back one by one where they cost
/// least.
class Ruin_recreate {
 public:
  Ruin_recreate(const Instance& instance, double mean_removed, int max_string);

  /// Answers the orders that were taken out and put back (or left out, when nothing can take them). `stop` is asked
  /// before each order is put back; once it answers true the rest stay out, and the plan is only fit to be dropped.
  std::vector<int> run(Plan& plan, Random& random, const std::function<bool()>& stop = {});

  /// Inserts the orders in the given order where they cost least; answers those it could not place, and those it did
  /// not try because `stop` answered true.
  std::vector<int> recreate(Plan& plan, std::vector<int> clients, Random* random, bool only_feasible,
                            const std::function<bool()>& stop = {});

 private:
  std::vector<int> ruin(Plan& plan, Random& random);
  void sort_for_insertion(const Plan& plan, std::vector<int>& clients, Random& random) const;

  const Instance& instance_;
  double mean_removed_;
  int max_string_;
  std::vector<int> stamp_;
  int mark_ = 0;
  std::vector<int> routes_;
};

}  // namespace VRP::Medium_density
