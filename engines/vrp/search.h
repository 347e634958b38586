#pragma once

#include <cstdint>

#include "engines/vrp/plan.h"
#include "travexor/vrp/engine/environment.h"

namespace VRP::Medium_density {

/// How long and how widely the improvement searches.
struct Search_settings {
  int threads = 1;
  uint64_t seed = 1;
  /// Per thread; the search is the same for a seed as long as no time limit ends it. 0 chooses by the problem's size,
  /// and then the search also ends once it has stopped improving (see `default_patience`).
  int64_t iterations = 0;
  double seconds = 0;        ///< A time limit; 0 for none.
  double mean_removed = 10;  ///< Orders taken out per ruin, on average.
  int max_string = 10;
  bool verify = false;  ///< Checks every incremental price against a full evaluation.
};

enum class Search_end { kFinished, kInterrupted };

struct Search_report {
  Search_end end = Search_end::kFinished;
  int64_t iterations = 0;  ///< Of all threads together.
};

/// The iterations that `Search_settings::iterations` = 0 stands for.
int64_t default_iterations(int client_count);

/// Under the default number of iterations and no time limit, a search whose best plan last made progress (served more
/// orders, became feasible or came to cost a tenth of a percent less) after `improved_at` iterations a thread ends
/// after this many more without progress: half as many again, and never fewer than 3,000. A small problem, which the
/// default gives the most iterations, is mostly solved long before they run out.
int64_t default_patience(int64_t improved_at);

/// The penalties a search starts from, scaled to the problem's costs.
Penalties initial_penalties(const Instance& instance);

/// What `improve_plan` throws when one of its threads cannot start, as under a tight memory limit. The threads share
/// one search, and fewer of them would find another plan, so the search does not go on without it.
struct Thread_not_started {};

/// Improves `plan` by ruin and recreate, each result polished by local search and accepted by simulated annealing,
/// with penalties for infeasibility that adapt as it runs. Each thread searches on its own; at fixed numbers of
/// iterations they meet, and the thread furthest behind takes over the best plan so far. `plan` becomes the best
/// feasible plan found, or stays as it was when none beats it. Only the calling thread asks `interrupt`, at least
/// every few milliseconds. Throws `Thread_not_started` once the threads that did start have ended.
Search_report improve_plan(Plan& plan, const Search_settings& settings, const Environment::Interrupt* interrupt);

}  // namespace VRP::Medium_density
