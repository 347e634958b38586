/*
 * Searches for p facilities of low total cost by restarting a swap search and keeping a pool of
 * good local optima. Solve enumerates when p is 1; otherwise it empties the pool, lets
 * BuildElitePool fill it and allocates the demand points for the cheapest member. An iteration
 * hands one solution and its objective along: StartOf builds it, a SwapLocalSearch improves it, a
 * walk to or from a pool member may replace it, and UpdateElitePool decides whether it is kept.
 * The cost rows are read once, in the constructor, and greedy starts need InitializeStartGains to
 * have run first.
 */
#include "travexor/location_allocation/grasp_search.h"

#include <algorithm>
#include <ctime>

#include "platform/com/error.h"
#include "platform/framework/track_cancel.h"
#include "travexor/base/paged_array.h"

namespace kovu::location_allocation {
namespace {

/// Processor seconds since `start`.
double SecondsSince(std::clock_t start) { return static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC; }

/// Facilities of `of` that are not in `in`, in the order of `of`.
std::vector<int32_t> Missing(std::span<const int32_t> of, std::span<const int32_t> in, int32_t n) {
  // Flags make each membership test constant time, so the work grows with n and the two lists, not
  // with their product. Both lists must hold indices from 0 to n - 1.
  std::vector<uint8_t> present(n);
  for (int32_t facility : in) present[facility] = 1;
  std::vector<int32_t> missing;
  for (int32_t facility : of) {
    if (!present[facility]) missing.push_back(facility);
  }
  return missing;
}

// Iteration 0 is purely greedy. Later ones widen the random choice as the run goes on: the share
// of iterations done, times 0.4, is rounded up to a tenth, so iteration 10 of 32 gives 0.125 and
// thus 0.2. Runs of fewer than 8 iterations use 0.2 after the first.
double GreedyAlpha(int32_t iteration, int32_t iterations) {
  if (iteration == 0) return 0.0;
  if (iterations < 8) return 0.2;
  const double r = static_cast<double>(iteration) / iterations * 0.4;
  return r <= 0.1 ? 0.1 : r <= 0.2 ? 0.2 : r <= 0.3 ? 0.3 : 0.4;
}

}  // namespace

GraspSearch::GraspSearch(const GraspRun& run, std::span<const uint8_t> required, const Model& model,
                         TrackCancel* track_cancel, const GraspSettings& settings)
    : p_(run.p),
      seed_base_(run.seed_base),
      iterations_(run.iterations),
      n_(static_cast<int32_t>(required.size())),
      required_(required.begin(), required.end()),
      reach_(model.reach),
      track_cancel_(track_cancel),
      progressor_(run.progressor),
      settings_(settings) {
  if (p_ < 1 || n_ < 1 || reach_.size() != required.size()) throw HrException(E_INVALIDARG, L"Invalid argument.");
  settings_.elite_pool_size = std::max(settings_.elite_pool_size, 4);
  const int32_t demand_count = model.problem.DemandCount();
  rows_.reserve(demand_count);
  for (int32_t d = 0; d < demand_count; ++d) rows_.emplace_back(model.cost, d);
  required_count_ = static_cast<int32_t>(std::ranges::count_if(required_, [](uint8_t flag) { return flag != 0; }));
}

SearchInput GraspSearch::Input() const { return {n_, required_, rows_, reach_}; }

Allocation GraspSearch::Solve(HeuristicStatistics& statistics, Relinking relinking, double stop_value) {
  const std::clock_t start = std::clock();
  statistics.pool_size = settings_.elite_pool_size;
  if (p_ == 1) return SolveSingleFacility();
  pool_.clear();
  BuildElitePool(statistics, relinking, stop_value);
  // The first iteration puts its solution into the empty pool without any test, so the pool can
  // only be empty here when iterations_ is below 1.
  if (pool_.empty()) throw HrException(E_UNEXPECTED, L"Unexpected error.");
  const auto best = std::ranges::min_element(pool_, {}, &PoolSolution::objective);
  Allocation result{.facilities = best->facilities, .objective = best->objective};
  AllocateDemand(rows_, result.facilities, n_, result.first, result.second);
  statistics.total_time += SecondsSince(start);
  return result;
}

Allocation GraspSearch::SolveSingleFacility() const {
  auto total_cost = [&](int32_t facility) {
    double sum = 0.0;
    for (const DemandCostRow& row : rows_) sum += row.Cost(facility);
    return sum;
  };
  int32_t answer = -1;
  double best = 0.0;
  const auto required = std::ranges::find_if(required_, [](uint8_t flag) { return flag != 0; });
  if (required != required_.end()) {
    answer = static_cast<int32_t>(required - required_.begin());
    best = total_cost(answer);
  } else {
    for (int32_t facility = 0; facility < n_; ++facility) {
      const bool serves_any =
          std::ranges::any_of(rows_, [&](const DemandCostRow& row) { return row.Cost(facility) != row.Default(); });
      // A facility that costs every demand point its default serves none and is passed over. The
      // strict comparison below gives equal sums to the lowest index.
      if (!serves_any) continue;
      const double sum = total_cost(facility);
      if (answer == -1 || sum < best) {
        answer = facility;
        best = sum;
      }
    }
  }
  // Where no facility serves any demand point, as when every one lies exactly at its cutoff and attends nothing, each
  // choice allocates nothing: the first facility is as good as any, as it is for a larger count.
  if (answer == -1 && n_ > 0) {
    answer = 0;
    best = total_cost(answer);
  }
  if (answer == -1) throw HrException(E_UNEXPECTED, L"Unexpected error.");
  // The objective includes the default cost of unserved demand points, although their pair is
  // empty: with costs 3 and 10, where 10 is the second row's default, the objective is 13 and the
  // pairs are the answer at 3 and facility -1 at 0. The second-nearest list stays empty, as there
  // is no other facility.
  Allocation result{.facilities = {answer}, .objective = best};
  for (const DemandCostRow& row : rows_) {
    const double cost = row.Cost(answer);
    result.first.push_back(cost == row.Default() ? NearestPair{-1, 0.0} : NearestPair{answer, cost});
  }
  return result;
}

void GraspSearch::BuildElitePool(HeuristicStatistics& statistics, Relinking relinking, double stop_value) {
  const std::clock_t pool_start = std::clock();
  const int32_t cutoff = settings_.grasp_cutoff.value_or(static_cast<int32_t>(n_ * 0.025));
  // Both bounds must be exceeded. Without a set cutoff, 2,000 facilities give 50, so p = 60 starts
  // at random and p = 40 greedily; 400 facilities give 10, yet p = 15 still starts greedily
  // because it is not above 20.
  const bool random_starts = p_ > cutoff && p_ > 20;
  statistics.greedy_starts = !random_starts;
  if (!random_starts) InitializeStartGains();
  for (int32_t i = 0; i < iterations_; ++i) {
    // Stepping at the top, with one last step after the loop, keeps the count right for iterations
    // that end in a continue.
    if (i > 0 && progressor_) progressor_->Step();
    std::vector<int32_t> solution = StartOf(i, random_starts, statistics);
    std::clock_t start = std::clock();
    SwapLocalSearch search(Input(), track_cancel_, &statistics);
    search.LoadSolution(solution);
    statistics.candidate_initialization_time += SecondsSince(start);
    start = std::clock();
    double objective = search.Improve(solution);
    statistics.optimization_time += SecondsSince(start);

    if (relinking == Relinking::kNone) {
      UpdateElitePool(solution, objective, statistics);
      // The early stop is tested only without relinking; otherwise stop_value has no effect.
      if (stop_value != DBL_MAX && Covers(solution, stop_value)) break;
      continue;
    }
    // With an empty pool there is no guide, and its member index of -1 must not reach pool_ below.
    if (pool_.empty() || p_ <= 4) {
      UpdateElitePool(solution, objective, statistics);
      continue;
    }
    Guide guide = FindGuideSolution(solution, GuideMoves::kListed);
    if (guide.near || guide.duplicate) continue;
    start = std::clock();
    // This reference points into pool_, so it must not be used after UpdateElitePool, which may
    // grow the vector or overwrite the member. The walk starts from the better of the two
    // solutions, and from the member when they tie.
    const PoolSolution& member = pool_[guide.member];
    if (member.objective > objective) {
      RelinkTowardGuide(search, guide, solution, objective);
    } else {
      RelinkFromGuide(member, solution, objective, statistics);
    }
    statistics.relinking_time += SecondsSince(start);
    UpdateElitePool(solution, objective, statistics);
  }
  if (progressor_) progressor_->Step();
  statistics.pool_creation_time += SecondsSince(pool_start);
}

std::vector<int32_t> GraspSearch::StartOf(int32_t i, bool random_starts, HeuristicStatistics& statistics) {
  // Each iteration seeds its own generator, so its start does not depend on how many numbers
  // earlier ones drew. Counting from 1 keeps the seed base from being multiplied by 0; with a base
  // of 100, iteration 2 gets 300. The unsigned product may wrap.
  RandomGenerator generator(static_cast<uint32_t>(i + 1) * seed_base_);
  const std::clock_t start = std::clock();
  std::vector<int32_t> solution = random_starts ? RandomStart(n_, p_, required_, generator)
                                                : GreedyRandomizedStart(generator, GreedyAlpha(i, iterations_));
  statistics.starting_solutions_time += SecondsSince(start);
  return solution;
}

void GraspSearch::RelinkTowardGuide(SwapLocalSearch& search, Guide& guide, std::vector<int32_t>& solution,
                                    double& objective) {
  if (guide.insertion.size() != guide.removal.size()) throw HrException(E_INVALIDARG, L"Invalid argument.");
  const double before = search.CurrentObjective();
  search.ResetSwapCount();
  search.RunSwaps(std::move(guide.insertion), std::move(guide.removal));
  const double after = search.Objective();
  if (after < before) {
    solution = search.OpenList();
    objective = after;
  }
}

void GraspSearch::RelinkFromGuide(const PoolSolution& member, std::vector<int32_t>& solution, double& objective,
                                  HeuristicStatistics& statistics) {
  SwapLocalSearch from_guide(Input(), track_cancel_, &statistics);
  std::vector<int32_t> guide_solution = member.facilities;
  const std::clock_t loading = std::clock();
  double guide_objective = from_guide.LoadSolution(guide_solution);
  statistics.pool_initialization_time += SecondsSince(loading);
  // The walk runs opposite to the guide's own lists: what the current solution has and the member
  // lacks is inserted. Equal list sizes keep the number of facilities unchanged.
  std::vector<int32_t> insertion = Missing(solution, guide_solution, n_);
  std::vector<int32_t> removal = Missing(guide_solution, solution, n_);
  if (insertion.size() != removal.size()) throw HrException(E_INVALIDARG, L"Invalid argument.");
  const double before = from_guide.CurrentObjective();
  from_guide.ResetSwapCount();
  from_guide.RunSwaps(std::move(insertion), std::move(removal));
  const double after = from_guide.Objective();
  if (after < before) {
    guide_solution = from_guide.OpenList();
    guide_objective = after;
  }
  // Without an improvement the member itself replaces the current solution. That is no step back,
  // because the caller comes here only when the member's objective is not higher.
  solution = std::move(guide_solution);
  objective = guide_objective;
}

std::vector<int32_t> RandomStart(int32_t n, int32_t p, std::span<const uint8_t> fixed, RandomGenerator& generator) {
  std::vector<uint8_t> marked(n);
  std::vector<int32_t> solution;
  // Striking out is quicker than picking when more than half stay: for p = 8 of 10, two facilities
  // are drawn away instead of eight chosen. The loop ends only if at most p facilities are fixed,
  // since fixed ones are never struck out. This branch returns ascending order; the other returns
  // the fixed facilities first and then the rest in the order drawn.
  if (p > n / 2) {
    std::ranges::fill(marked, 1);
    int32_t count = n;
    while (count > p) {
      const int32_t k = generator.Integer(0, n - 1);
      if (marked[k] && !fixed[k]) {
        marked[k] = 0;
        --count;
      }
    }
    for (int32_t facility = 0; facility < n; ++facility) {
      if (marked[facility]) solution.push_back(facility);
    }
    return solution;
  }
  for (int32_t facility = 0; facility < n; ++facility) {
    if (fixed[facility]) {
      marked[facility] = 1;
      solution.push_back(facility);
    }
  }
  while (static_cast<int32_t>(solution.size()) < p) {
    const int32_t k = generator.Integer(0, n - 1);
    if (!marked[k]) {
      marked[k] = 1;
      solution.push_back(k);
    }
  }
  return solution;
}

// Prepares the state that greedy starts share: what each demand point costs with only the required
// facilities open, and what opening each facility would save on top of that. A start cost of 10
// and a stored cost of 4 add 6 to that facility's gain; a stored cost of 12 adds nothing.
void GraspSearch::InitializeStartGains() {
  std::vector<int32_t> required;
  for (int32_t facility = 0; facility < n_; ++facility) {
    if (required_[facility]) required.push_back(facility);
  }
  start_costs_.assign(rows_.size(), 0.0);
  for (size_t d = 0; d < rows_.size(); ++d) {
    const DemandCostRow& row = rows_[d];
    double cost = DBL_MAX;
    // The shorter scan is chosen: 20 stored cells against 30 required facilities compares 15 with
    // 30 and reads the cells, while 100 cells against 5 looks up each required facility.
    if (required.empty()) {
      cost = row.Default();
    } else if (static_cast<int32_t>(row.StoredCount() * 0.75) < static_cast<int32_t>(required.size())) {
      for (const SparseRowMatrix::Cell& cell : row.Stored()) {
        if (required_[cell.column]) cost = std::min(cost, cell.value);
      }
    } else {
      for (int32_t facility : required) cost = std::min(cost, row.Cost(facility));
    }
    // DBL_MAX is left over when the cell scan met no required facility, which means that they all
    // cost this row its default.
    start_costs_[d] = cost == DBL_MAX ? row.Default() : cost;
  }
  start_gains_.assign(n_, 0.0);
  for (size_t d = 0; d < rows_.size(); ++d) {
    for (const SparseRowMatrix::Cell& cell : rows_[d].Stored()) {
      start_gains_[cell.column] += std::max(0.0, start_costs_[d] - cell.value);
    }
  }
}

std::vector<int32_t> GraspSearch::GreedyRandomizedStart(RandomGenerator& generator, double alpha) const {
  struct Candidate {
    int32_t facility;
    double gain;
  };
  std::vector<int32_t> solution;
  std::vector<uint8_t> chosen(n_);
  for (int32_t facility = 0; facility < n_; ++facility) {
    if (required_[facility]) {
      solution.push_back(facility);
      chosen[facility] = 1;
    }
  }
  // Working copies, because the start costs and gains must stay unchanged for the next iteration.
  std::vector<double> cost = start_costs_;
  std::vector<double> gain = start_gains_;
  // Its own generator, so that equal gains keep one order from run to run.
  PagedArray<Candidate> candidates;
  std::vector<std::pair<int32_t, double>> changed;
  while (static_cast<int32_t>(solution.size()) < p_) {
    candidates.Clear();
    for (int32_t facility = 0; facility < n_; ++facility) {
      if (!chosen[facility]) candidates.push_back({facility, gain[facility]});
    }
    if (candidates.empty()) break;
    candidates.Sort(0, static_cast<int32_t>(candidates.size()) - 1,
                    [](const Candidate& a, const Candidate& b) { return a.gain > b.gain; });
    // An alpha of 0 takes the largest gain and draws no number. Otherwise the draw is limited to
    // the head of the sorted list: 50 candidates at 0.2 give an index from 0 to 10.
    const int32_t pick = alpha == 0.0 ? 0 : generator.Integer(0, static_cast<int32_t>(candidates.size() * alpha));
    const int32_t opened = candidates[std::min<size_t>(pick, candidates.size() - 1)].facility;
    changed.clear();
    for (int32_t d : reach_[opened].demands) {
      const double c = rows_[d].Cost(opened);
      if (c < cost[d]) {
        // The old cost is kept because the gain update below needs both values.
        changed.emplace_back(d, cost[d]);
        cost[d] = c;
      }
    }
    // Replaces each changed demand point's old saving with its new one, which spares summing the
    // gains afresh. When a cost falls from 10 to 6, a facility that costs 4 drops from a saving of
    // 6 to 2, and one that costs 8 drops from 2 to nothing.
    for (const auto& [d, old_cost] : changed) {
      for (const SparseRowMatrix::Cell& cell : rows_[d].Stored()) {
        if (old_cost - cell.value > 0) gain[cell.column] -= old_cost - cell.value;
        if (cost[d] - cell.value > 0) gain[cell.column] += cost[d] - cell.value;
      }
    }
    solution.push_back(opened);
    chosen[opened] = 1;
  }
  return solution;
}

GraspSearch::Guide GraspSearch::FindGuideSolution(std::span<const int32_t> solution, GuideMoves moves) const {
  Guide guide;
  std::vector<uint8_t> in_member(n_);
  for (size_t k = 0; k < pool_.size(); ++k) {
    const std::vector<int32_t>& member = pool_[k].facilities;
    for (int32_t facility : member) in_member[facility] = 1;
    // For solutions of equal size, this count is the length of both move lists: {1,2,3,4,5}
    // against the member {1,2,6,7,8} gives 3, with 6, 7, 8 to insert and 3, 4, 5 to remove.
    const auto difference =
        static_cast<int32_t>(std::ranges::count_if(solution, [&](int32_t facility) { return !in_member[facility]; }));
    // Clearing only the member's own flags lets one array serve the whole pool.
    for (int32_t facility : member) in_member[facility] = 0;
    if (difference > guide.difference) {
      guide.difference = difference;
      guide.member = static_cast<int32_t>(k);
      if (moves == GuideMoves::kListed) {
        guide.insertion = Missing(member, solution, n_);
        guide.removal = Missing(solution, member, n_);
      }
    }
    if (guide.difference < 4) {
      (difference > 0 ? guide.near : guide.duplicate) = true;
      guide.insertion.clear();
      guide.removal.clear();
      if (difference == 0) return guide;
    }
  }
  return guide;
}

void GraspSearch::UpdateElitePool(std::span<const int32_t> solution, double objective,
                                  HeuristicStatistics& statistics) {
  PoolSolution candidate{objective, {solution.begin(), solution.end()}};
  if (pool_.empty()) {
    pool_.push_back(std::move(candidate));
    return;
  }
  const Guide guide = FindGuideSolution(solution, GuideMoves::kNotListed);
  // This return has to precede the use of guide.member, which is still -1 when the first pool
  // member equals the solution.
  if (guide.duplicate) return;
  if ((guide.difference < 4 || guide.near) && objective >= pool_[guide.member].objective) return;
  if (static_cast<int32_t>(pool_.size()) < settings_.elite_pool_size) {
    pool_.push_back(std::move(candidate));
    return;
  }
  // A member with the lowest objective survives the replacement: the full pool holds at least
  // four, so even if all tie, others remain.
  auto worst = pool_.begin();
  for (auto member = pool_.begin(); member != pool_.end(); ++member) {
    if (member->objective > worst->objective) worst = member;
  }
  *worst = std::move(candidate);
  ++statistics.pool_improvements;
}

bool GraspSearch::Covers(std::span<const int32_t> solution, double stop_value) const {
  std::vector<NearestPair> first;
  std::vector<NearestPair> second;
  AllocateDemand(rows_, solution, n_, first, second);
  for (size_t d = 0; d < rows_.size(); ++d) {
    // With a stop value of 100, a demand point at its row default of 100 passes, while one at its
    // default of 50 counts as unserved.
    if (first[d].cost != stop_value && first[d].cost == rows_[d].Default()) return false;
  }
  return true;
}

}  // namespace kovu::location_allocation
