#include "engines/vrp/search.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>
#include <new>
#include <optional>
#include <system_error>
#include <thread>

#include "engines/vrp/local_search.h"
#include "engines/vrp/ruin_recreate.h"

namespace VRP::Medium_density {
namespace {

using Clock = std::chrono::steady_clock;

/// How often the calling thread asks whether the user has cancelled.
constexpr auto kPollInterval = std::chrono::milliseconds(4);
constexpr int kAdaptEvery = 100;
constexpr double kWantedFeasibleShare = 0.4;
constexpr double kPenaltyRise = 1.25;
constexpr double kPenaltyFall = 0.85;
constexpr double kRepairFactor = 10;
constexpr int64_t kDefaultWork = 2000000;
constexpr int64_t kLeastPatience = 3000;
/// A plan that serves as many orders as the best so far must cost this share less to count as progress.
constexpr double kLeastGain = 1e-3;
/// Share of the current objective by which a recreated candidate may miss acceptance and still be polished.
constexpr double kPolishMargin = 0.002;
/// A penalty that no saving outweighs.
constexpr double kStrict = 1e30;
/// Penalties start well above what the constraints save, so that the first plans stay near feasibility.
constexpr double kInitialPenaltyFactor = 20;
/// Start and end temperature of the annealing, in units of the mean cost of one leg of the first plan.
constexpr double kStartTemperature = 0.3;
constexpr double kEndTemperature = 0.003;

double mean_leg_cost(const Plan& plan) {
  int legs = 0;
  for (const Route_state& route : plan.routes()) legs += route.size() > 0 ? route.size() + 1 : 0;
  return legs > 0 ? plan.cost() / legs : 1;
}

/// One thread's search: its own random numbers, current plan, best plan and penalties.
class Worker {
 public:
  Worker(const Plan& start, const Search_settings& settings, int index)
      : settings_(settings),
        random_(settings.seed * 7919 + static_cast<uint64_t>(index)),
        current_(start),
        candidate_(start),
        best_(start),
        ruin_(start.instance(), settings.mean_removed, settings.max_string),
        penalties_(start.penalties()) {}

  /// Runs `count` iterations unless `stop` is raised; `progress` tells how far the whole search is, from 0 to 1.
  void run(int64_t count, const std::atomic<bool>& stop, const std::function<double(int64_t)>& progress) {
    const std::function<bool()> halt = [&stop] { return stop.load(std::memory_order_relaxed); };
    if (!polished_) {
      // First a descent that keeps every constraint, from a plan that may still be far from good.
      Plan polished = current_;
      const Penalties normal = polished.penalties();
      polished.set_penalties({kStrict, kStrict, kStrict});
      Local_search(polished, settings_.verify, halt).run(all_clients());
      polished.set_penalties(normal);
      if (polished.feasible() && polished.better_than(current_)) current_ = polished;
      if (current_.feasible() && current_.better_than(best_)) best_ = current_;
      leg_cost_ = mean_leg_cost(current_);
      polished_ = true;
    }
    for (int64_t k = 0; k < count && !halt(); ++k) iterate(progress(done_++), halt);
  }

  const Plan& best() const { return best_; }
  int64_t iterations() const { return done_; }
  const Plan& current() const { return current_; }
  void adopt(const Plan& plan) {
    current_ = plan;
    current_.set_penalties(penalties_);
  }

 private:
  std::vector<int> all_clients() const {
    std::vector<int> clients(current_.instance().client_count());
    for (int c = 0; c < static_cast<int>(clients.size()); ++c) clients[c] = c;
    return clients;
  }

  /// The current plan stays feasible: a candidate that breaks a relaxed constraint is searched again with penalties
  /// ten times as high, as in hybrid genetic search, and dropped if that does not mend it.
  /// An iteration that `halt` ends early leaves the current and the best plan as they were.
  void iterate(double progress, const std::function<bool()>& halt) {
    candidate_ = current_;
    const double temperature =
        leg_cost_ * kStartTemperature * std::pow(kEndTemperature / kStartTemperature, std::clamp(progress, 0.0, 1.0));
    const double threshold = -temperature * std::log(std::uniform_real_distribution<double>(1e-12, 1)(random_));
    std::vector<int> touched = ruin_.run(candidate_, random_, halt);
    if (halt()) return;
    // Local search is dear; it only polishes candidates that recreation alone brought close to acceptance.
    const double margin = kPolishMargin * std::abs(current_.objective());
    if (candidate_.objective() < current_.objective() + threshold + margin) {
      Local_search(candidate_, settings_.verify, halt).run(touched);
    }
    count_feasibility(candidate_);
    if (!repair(candidate_, touched, halt)) return after_iteration();
    if (halt()) return;

    if (candidate_.better_than(best_)) best_ = candidate_;
    if (candidate_.objective() < current_.objective() + threshold) std::swap(current_, candidate_);
    after_iteration();
  }

  void after_iteration() {
    if (++since_adapt_ == kAdaptEvery) adapt_penalties();
  }

  /// Makes `plan` feasible if a search with higher penalties can; false when it stays infeasible.
  bool repair(Plan& plan, std::vector<int> touched, const std::function<bool()>& halt) const {
    if (plan.feasible()) return true;
    for (const Route_state& route : plan.routes()) {
      if (!route.price.feasible()) touched.insert(touched.end(), route.clients.begin(), route.clients.end());
    }
    const Penalties normal = plan.penalties();
    plan.set_penalties({normal.warp * kRepairFactor, normal.load * kRepairFactor, normal.distance * kRepairFactor});
    Local_search(plan, settings_.verify, halt).run(touched);
    plan.set_penalties(normal);
    return plan.feasible();
  }

  void count_feasibility(const Plan& plan) {
    bool on_time = true;
    bool within_capacity = true;
    bool within_distance = true;
    for (const Route_state& route : plan.routes()) {
      on_time &= route.price.warp <= 0;
      within_capacity &= route.price.overload <= 0;
      within_distance &= route.price.excess_distance <= 0;
    }
    on_time_ += on_time;
    within_capacity_ += within_capacity;
    within_distance_ += within_distance;
  }

  void adapt_penalties() {
    const auto adapt = [](double& penalty, int feasible) {
      const double share = static_cast<double>(feasible) / kAdaptEvery;
      if (share < kWantedFeasibleShare - 0.05) penalty = std::min(penalty * kPenaltyRise, 1e12);
      if (share > kWantedFeasibleShare + 0.05) penalty = std::max(penalty * kPenaltyFall, 1e-9);
    };
    penalties_ = current_.penalties();
    adapt(penalties_.warp, on_time_);
    adapt(penalties_.load, within_capacity_);
    adapt(penalties_.distance, within_distance_);
    current_.set_penalties(penalties_);
    since_adapt_ = on_time_ = within_capacity_ = within_distance_ = 0;
  }

  const Search_settings& settings_;
  Random random_;
  Plan current_;
  Plan candidate_;
  Plan best_;
  Ruin_recreate ruin_;
  Penalties penalties_;
  double leg_cost_ = 1;
  bool polished_ = false;
  int64_t done_ = 0;
  int since_adapt_ = 0;
  int on_time_ = 0;
  int within_capacity_ = 0;
  int within_distance_ = 0;
};

/// Runs every worker for one round on threads of its own, while the calling thread watches the clock and the user.
class Round {
 public:
  Round(std::vector<Worker>& workers, const Environment::Interrupt* interrupt)
      : workers_(workers), interrupt_(interrupt) {}

  /// False when the user cancelled or the time ran out. What a worker throws, the round throws once every thread has
  /// ended. A thread that cannot start throws `Thread_not_started`, and one whose state cannot be allocated
  /// std::bad_alloc, once the threads that did start have ended.
  bool run(int64_t count, const std::function<double(int64_t)>& progress, const std::function<bool()>& out_of_time) {
    std::atomic<bool> stop = false;
    int running = 0;
    std::exception_ptr failure;
    std::mutex mutex;
    std::condition_variable finished;
    const auto end_of = [&](std::exception_ptr thrown) {
      std::lock_guard lock(mutex);
      if (thrown && !failure) failure = std::move(thrown);
      if (thrown) stop = true;
      --running;
      finished.notify_one();
    };
    std::vector<std::thread> threads;
    threads.reserve(workers_.size());
    for (Worker& worker : workers_) {
      {
        std::lock_guard lock(mutex);
        ++running;
      }
      try {
        threads.emplace_back([&, worker = &worker] {
          try {
            worker->run(count, stop, progress);
            end_of(nullptr);
          } catch (...) {
            end_of(std::current_exception());
          }
        });
      } catch (const std::system_error&) {
        end_of(std::make_exception_ptr(Thread_not_started()));
        break;
      } catch (const std::bad_alloc&) {
        end_of(std::current_exception());
        break;
      }
    }
    bool go_on = true;
    {
      std::unique_lock lock(mutex);
      while (running > 0) {
        finished.wait_for(lock, kPollInterval);
        if (go_on && ((interrupt_ && interrupt_->is_interrupted()) || out_of_time())) {
          go_on = false;
          stop = true;
        }
      }
    }
    for (std::thread& thread : threads) thread.join();
    if (failure) std::rethrow_exception(failure);
    return go_on;
  }

 private:
  std::vector<Worker>& workers_;
  const Environment::Interrupt* interrupt_;
};

}  // namespace

Penalties initial_penalties(const Instance& instance) {
  double leg_cost = 0;
  double leg_time = 0;
  double demand = 0;
  int legs = 0;
  for (int c = 0; c < instance.client_count(); ++c) {
    if (instance.neighbours[c].empty()) continue;
    const Impedance leg = instance.matrices.front().leg(instance.clients[c].place,
                                                        instance.clients[instance.neighbours[c].front()].place);
    if (leg.time >= kUnreachable) continue;
    const Cost_params& costs = instance.vehicles.front().costs;
    leg_cost += leg.time * costs.cost_per_unit_time + leg.distance * costs.cost_per_unit_distance;
    leg_time += leg.time;
    for (int d = 0; d < instance.dimensions; ++d)
      demand += instance.clients[c].delivery[d] + instance.clients[c].pickup[d];
    ++legs;
  }
  if (legs == 0 || leg_cost <= 0) return {};
  const double per_time = leg_time > 0 ? leg_cost / leg_time : 1;
  const double per_load = demand > 0 ? leg_cost / (demand / legs) : 1;
  const Cost_params& costs = instance.vehicles.front().costs;
  return {kInitialPenaltyFactor * per_time, kInitialPenaltyFactor * per_load,
          kInitialPenaltyFactor * (costs.cost_per_unit_distance + per_time)};
}

int64_t default_iterations(int client_count) {
  // An iteration costs about as much as the plan is long: the budget keeps a large solve within seconds to a minute or
  // so. A small one gets more iterations than it mostly needs; the patience ends it sooner.
  return std::clamp<int64_t>(kDefaultWork / std::max(1, client_count), 1000, 20000);
}

int64_t default_patience(int64_t improved_at) { return std::max(kLeastPatience, improved_at / 2); }

namespace {

/// Whether `plan` is better than `reference` by more than rounding: it serves more orders, or it becomes feasible, or
/// it costs a noticeable share less.
bool makes_progress(const Plan& plan, const Plan& reference) {
  if (!plan.better_than(reference)) return false;
  if (plan.unassigned_kept_route_count() != reference.unassigned_kept_route_count() ||
      CompareWithTolerance(plan.left_out_revenue(), reference.left_out_revenue()) != 0 ||
      plan.unassigned_count() != reference.unassigned_count() || plan.feasible() != reference.feasible()) {
    return true;
  }
  return plan.objective() < reference.objective() - kLeastGain * std::abs(reference.objective());
}

/// The furthest behind takes over the best so far; ties go to the lower index, so that runs repeat. Gives the best.
int share_best(std::vector<Worker>& workers) {
  int best = 0;
  int worst = 0;
  for (int t = 1; t < static_cast<int>(workers.size()); ++t) {
    if (workers[t].best().better_than(workers[best].best())) best = t;
    if (workers[worst].current().better_than(workers[t].current())) worst = t;
  }
  if (worst != best) workers[worst].adopt(workers[best].best());
  return best;
}

/// The best of all threads at the end of the round that last made progress, and after how many iterations a thread;
/// only rounds count, so that the search ends at the same point on every run.
class Patience {
 public:
  /// Whether the search has gone on long enough since it last made progress, now that `best` is the best after
  /// `done` iterations.
  bool runs_out(const Plan& best, int64_t done) {
    if (!best_so_far_ || makes_progress(best, *best_so_far_)) {
      best_so_far_ = best;
      improved_at_ = done;
      return false;
    }
    return done - improved_at_ >= default_patience(improved_at_);
  }

 private:
  std::optional<Plan> best_so_far_;
  int64_t improved_at_ = 0;
};

/// The best plan of all workers, the first of equals.
const Plan& best_of(const std::vector<Worker>& workers) {
  const Plan* found = &workers.front().best();
  for (const Worker& worker : workers) {
    if (worker.best().better_than(*found)) found = &worker.best();
  }
  return *found;
}

}  // namespace

Search_report improve_plan(Plan& plan, const Search_settings& given, const Environment::Interrupt* interrupt) {
  const int n = plan.instance().client_count();
  Search_settings settings = given;
  const bool patient = settings.iterations <= 0 && settings.seconds <= 0;
  if (settings.iterations <= 0) settings.iterations = default_iterations(n);
  if (n == 0 || plan.instance().vehicle_count() == 0) return {};
  const Clock::time_point begin = Clock::now();
  const auto elapsed = [begin] { return std::chrono::duration<double>(Clock::now() - begin).count(); };
  const bool timed = settings.seconds > 0;

  plan.set_penalties(initial_penalties(plan.instance()));
  std::vector<Worker> workers;
  workers.reserve(std::max(1, settings.threads));
  for (int t = 0; t < std::max(1, settings.threads); ++t) workers.emplace_back(plan, settings, t);

  // A round lasts a fixed number of iterations, so that the threads meet at the same points on every run.
  const int64_t round_length = std::clamp<int64_t>(100000 / n, 20, 1000);
  const auto progress = [&](int64_t done) {
    const double by_count = timed ? 0 : static_cast<double>(done) / settings.iterations;
    return timed ? elapsed() / settings.seconds : by_count;
  };
  const auto out_of_time = [&] { return timed && elapsed() >= settings.seconds; };

  Round round(workers, interrupt);
  bool cancelled = false;
  Patience patience;
  for (int64_t done = 0; timed || done < settings.iterations;) {
    const int64_t count = timed ? round_length : std::min(round_length, settings.iterations - done);
    if (!round.run(count, progress, out_of_time)) {
      cancelled = !out_of_time();
      break;
    }
    done += count;
    const int best = share_best(workers);
    if (patient && patience.runs_out(workers[best].best(), done)) break;
  }

  const Plan& found = best_of(workers);
  if (found.feasible() && found.better_than(plan)) {
    plan = found;
  }
  plan.set_penalties(initial_penalties(plan.instance()));
  Search_report report{.end = cancelled ? Search_end::kInterrupted : Search_end::kFinished};
  for (const Worker& worker : workers) report.iterations += worker.iterations();
  return report;
}

}  // namespace VRP::Medium_density
