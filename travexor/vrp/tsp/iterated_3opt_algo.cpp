/*
 * Improves a tour by local search, then repeatedly cuts it in four places, reorders the pieces and
 * searches again. The working tour lives in the base class and may get worse for a while, whereas
 * the champion is copied to the caller's tour whenever a better one appears. A result that is no
 * champion is kept or undone by the annealing test. The search summary starts afresh with each
 * `improve`, while the outcome counts and unique tours carry on.
 */
#include "travexor/vrp/tsp/iterated_3opt_algo.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "travexor/base/diagnostics_record.h"
#include "travexor/base/stopwatch.h"

namespace VRP::General::Simple_TSP {
namespace {

constexpr int kFewestNodesForKicks = 8;
constexpr int kCutsPerKick = 4;

}  // namespace

double Iterated_3opt_algo::improve(Tour& tour, const Tsp_neighbor_lists& neighbors, double reference) {
  const auto stopwatch = kovu::Stopwatch::Started();
  load_tour(tour, neighbors);
  // The generator, the tabu list and the permutation all start afresh, since leftovers from an
  // earlier call would change the kicks drawn.
  random_ = {};
  kick_tabu_.clear();
  kick_positions_.resize(last_position() + 1);
  std::iota(kick_positions_.begin(), kick_positions_.end(), 0);

  summary_ = {};
  summary_.initial_travel_time = travel_time();
  // The product is formed in 64 bits, and the cap of `INT32_MAX - 1` lets the loop counter in
  // `iterate` step past the last iteration without overflowing. With 21 positions and a factor of
  // 5, 105 kicks are planned.
  summary_.planned_iterations = static_cast<int32_t>(std::min<int64_t>(
      std::ssize(kick_positions_) * context_.settings->iterated_three_opt_loop_factor, INT32_MAX - 1));

  run(0);
  record_unique_tour(0);
  record_iteration(0, true, 0, summary_.initial_travel_time);
  crown(tour, 0);
  if (worth_kicking(reference)) iterate(tour, reference);

  summary_.elapsed_seconds = stopwatch.Seconds();
  return summary_.champion_travel_time;
}

bool Iterated_3opt_algo::worth_kicking(double reference) const {
  if (last_position() < kFewestNodesForKicks || std::isinf(reference)) return false;
  // With a reference of 100 and a threshold of 1.2, kicks are made from 100 up to just under 120;
  // below 100 the goal is already met.
  return reference <= 0 ||
         (travel_time() >= reference && travel_time() < reference * context_.settings->iterated_three_opt_threshold);
}

void Iterated_3opt_algo::iterate(Tour& champion, double reference) {
  const double temperature = context_.settings->iterated_three_opt_temperature_factor * travel_time();
  Timed_tour backup;
  for (int32_t iteration = 1; iteration <= summary_.planned_iterations; ++iteration) {
    const std::optional<Kick> kick = choose_kick();
    if (!kick) return;
    // Saved before the kick, as both the kick and the search that follows change `current_` in
    // place.
    backup = current_;
    apply_kick(*kick);
    const double kicked = travel_time();
    run(reference);
    record_unique_tour(iteration);

    const bool is_champion = summary_.champion_travel_time - tour_tolerance() > travel_time();
    if (is_champion || iteration % (last_position() + 1) == 0) {
      record_iteration(iteration, is_champion, kick->longest_added_edge, kicked);
    }
    if (is_champion) {
      crown(champion, iteration);
      kick_tabu_.clear();
      ++outcomes_.true_downhill;
      if (reference > travel_time()) return;
    } else if (!accept(backup.travel_time, temperature)) {
      restore(backup);
    }
  }
}

void Iterated_3opt_algo::crown(Tour& champion, int32_t iteration) {
  champion = tour();
  summary_.champion_travel_time = travel_time();
  summary_.iterations_between_champions = iteration - summary_.last_champion_iteration;
  summary_.last_champion_iteration = iteration;
  ++summary_.champion_count;
}

bool Iterated_3opt_algo::accept(double previous, double temperature) {
  if (previous - tour_tolerance() > travel_time()) {
    kick_tabu_.clear();
    ++outcomes_.true_downhill;
    return true;
  }
  if (previous >= travel_time()) {
    ++outcomes_.pseudo_downhill;
    return true;
  }
  const bool negligible = previous + tour_tolerance() >= travel_time();
  ++(negligible ? outcomes_.pseudo_uphill : outcomes_.true_uphill);
  const bool accepted =
      negligible || (temperature > 0 && std::exp((previous - travel_time()) / temperature) > random_.real());
  outcomes_.accepted_uphill += accepted;
  return accepted;
}

std::optional<Iterated_3opt_algo::Kick> Iterated_3opt_algo::choose_kick() {
  const int last_allowed = set_tabu_positions_aside();
  if (last_allowed + 1 < kCutsPerKick) return std::nullopt;
  for (int attempt = 0; attempt < last_position(); ++attempt) {
    const Kick kick = draw_kick(last_allowed);
    if (std::isinf(kick.longest_added_edge)) continue;
    remember_kick(kick);
    return kick;
  }
  return std::nullopt;
}

// Partitions the permutation so that the allowed positions come first, and returns the index of
// the last of them, or -1 if there is none. It is redone for each kick because the list holds
// nodes, whose positions move as the tour changes.
int Iterated_3opt_algo::set_tabu_positions_aside() {
  int last = last_position();
  for (int i = 0; i <= last;) {
    if (std::ranges::find(kick_tabu_, tour()[kick_positions_[i]]) != kick_tabu_.end()) {
      std::swap(kick_positions_[i], kick_positions_[last--]);
    } else {
      ++i;
    }
  }
  return last;
}

Iterated_3opt_algo::Kick Iterated_3opt_algo::draw_kick(int last_allowed) {
  std::array<int, kCutsPerKick> cuts;
  for (int& cut : cuts) {
    // Each drawn position moves behind the shrinking range, so the four cuts differ. The swaps
    // stay within the allowed part, so another attempt can start from the same `last_allowed`.
    std::swap(kick_positions_[random_.integer(last_allowed)], kick_positions_[last_allowed]);
    cut = kick_positions_[last_allowed--];
  }
  std::ranges::sort(cuts);
  const auto [a, b, c, d] = cuts;
  // A cut after position p separates p from p + 1. Once the second and fourth pieces have changed
  // places, the joins are a to c + 1, d to b + 1, c to a + 1 and b to d + 1.
  const auto bridge = [&](int from, int to) { return context_.time(tour()[from], tour()[to + 1]); };
  return {cuts, std::max({bridge(a, c), bridge(c, a), bridge(b, d), bridge(d, b)})};
}

void Iterated_3opt_algo::remember_kick(const Kick& kick) {
  const int64_t tenure = context_.settings->iterated_three_opt_tabu_tenure;
  if (tenure < 1) return;
  const int64_t size = std::ssize(kick_tabu_);
  // The oldest kick is dropped when `tenure` kicks are held, or when the list exceeds a quarter of
  // `last_position()`, which keeps positions free to draw from.
  if (size == kCutsPerKick * tenure || kCutsPerKick * size > last_position()) {
    kick_tabu_.erase(kick_tabu_.begin(), kick_tabu_.begin() + kCutsPerKick);
  }
  for (const int position : kick.positions) kick_tabu_.push_back(tour()[position]);
}

void Iterated_3opt_algo::apply_kick(const Kick& kick) {
  const auto [a, b, c, d] = kick.positions;
  if (context_.settings->three_opt_tabu_tenure > 0) tabu_ = {tour()[a], tour()[c]};
  for (const int position : kick.positions) {
    if (!is_tabu(tour()[position])) enqueue(tour()[position]);
    if (position < last_position()) enqueue(tour()[position + 1]);
  }
  // A B C D E becomes A C D B E, and then A D C B E.
  exchange_segments(a, b, d);
  // With cuts 2, 5, 9 and 12, C now fills positions 3 to 6 and D 7 to 9, so the second exchange is
  // (2, 6, 9).
  exchange_segments(a, a + c - b, a + d - b);
  requeue(a);
}

void Iterated_3opt_algo::record_iteration(int32_t iteration, bool champion, double longest_added_edge, double before) {
  if (context_.settings->diagnostic_level <= 1) return;
  summary_.records.push_back({iteration, champion, longest_added_edge, before, travel_time(), statistics_, totals_});
}

void Iterated_3opt_algo::record_unique_tour(int32_t iteration) {
  if (context_.settings->diagnostic_level <= 2) return;
  const auto known = std::ranges::find(unique_tours_, tour(), &Unique_tour::tour);
  if (known != unique_tours_.end()) {
    known->iterations.push_back(iteration);
  } else {
    unique_tours_.push_back({tour(), travel_time(), {iteration}});
  }
}

std::wstring Iterated_3opt_algo::get_diagnostics() const {
  kovu::DiagnosticsRecord record;
  record.AddString(L"Component", L"Iterated_3opt_algo");
  record.AddString(L"Caller", L"Simple_TSP");
  record.AddDouble(L"ElapsedTimeInSeconds", summary_.elapsed_seconds);
  record.AddDouble(L"InitialTourTravelTime", summary_.initial_travel_time);
  record.AddDouble(L"FinalTourTravelTime", summary_.champion_travel_time);
  // False until `improve` has run, as it crowns the first tour at iteration 0.
  if (summary_.champion_count > 0) {
    record.AddInt(L"ChampionTourCount", summary_.champion_count);
    record.AddInt(L"LastChampionTourIteration", summary_.last_champion_iteration);
    record.AddInt(L"MaxIterationsBetweenChampionTours", summary_.iterations_between_champions);
    record.AddInt(L"Iterated3OptCount", summary_.planned_iterations);
    record.AddInt(L"TrueDownhillIterationCount", outcomes_.true_downhill);
    record.AddInt(L"PseudoDownhillIterationCount", outcomes_.pseudo_downhill);
    record.AddInt(L"TrueUphillIterationCount", outcomes_.true_uphill);
    record.AddInt(L"PseudoUphillIterationCount", outcomes_.pseudo_uphill);
    record.AddInt(L"AcceptedUphillIterationCount", outcomes_.accepted_uphill);
    record.AddIntList(L"FrequenciesForShort3OptSearches", short_searches_);
    if (!unique_tours_.empty()) record.AddInt(L"UniqueTourCount", static_cast<int32_t>(unique_tours_.size()));
  }
  for (const Iteration_record& iteration : summary_.records) record.AddLine(describe(iteration));
  return record.ToStringWithHeader();
}

std::wstring Iterated_3opt_algo::describe(const Iteration_record& iteration) {
  kovu::DiagnosticsRecord record;
  record.AddString(L"Component", L"Three_opt_algo");
  record.AddString(L"Caller", L"Iterated_3opt iteration " + std::to_wstring(iteration.iteration) +
                                  (iteration.champion ? L" (champion)" : L""));
  record.AddDouble(L"LongestAdded4OptEdgeTravelTime", iteration.longest_added_edge);
  record.AddDouble(L"BeforeTourTravelTime", iteration.before);
  record.AddDouble(L"AfterTourTravelTime", iteration.after);
  const auto add_statistics = [&](const std::wstring& prefix, const Statistics& statistics) {
    record.AddDouble(prefix + kSecondsKey, statistics.seconds);
    for (const Counter& counter : kCounters)
      record.AddInt(prefix + std::wstring(counter.word), statistics.*counter.value);
  };
  add_statistics(L"", iteration.statistics);
  add_statistics(L"Total", iteration.totals);
  return record.ToStringWithHeader();
}

}  // namespace VRP::General::Simple_TSP
