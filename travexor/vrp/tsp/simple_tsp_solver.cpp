/*
 * Finds a tour for one route between its fixed ends. The input is stripped of the end nodes and
 * sorted by centrality; up to 16 nodes are then solved exactly, while larger sets get a
 * constructed tour that iterated three-opt improves with the help of neighbor lists. `prepare`
 * must have succeeded before a larger set is solved, since it creates the construction algorithm.
 * Node count, travel time and elapsed time are kept from the latest solve for the diagnostics.
 */
#include "travexor/vrp/tsp/simple_tsp_solver.h"

#include <algorithm>
#include <cmath>

#include "travexor/base/diagnostics_record.h"
#include "travexor/base/stopwatch.h"
#include "travexor/vrp/tsp/greedy_algo.h"
#include "travexor/vrp/tsp/sequential_insertion_algo.h"

namespace VRP::General {
namespace {

/// Values of `VrpSimpleTSPConstructionAlgo`.
constexpr int32_t kSequentialInsertion = 0;
constexpr int32_t kGreedy = 1;

void add_active_settings(const Engine_settings& settings, kovu::DiagnosticsRecord& record) {
  const auto add_positive = [&](const wchar_t* key, int32_t value) {
    if (value > 0) record.AddInt(key, value);
  };
  if (settings.three_opt_apply_first_improving) record.AddString(L"3OptAlgo::ApplyFirstImproving", L"true");
  if (settings.three_opt_neighbor_list_size < kUnlimited) {
    record.AddInt(L"3OptAlgo::NeighborListSize", settings.three_opt_neighbor_list_size);
  }
  add_positive(L"3OptAlgo::PartialGainFilter", settings.three_opt_partial_gain_filter);
  add_positive(L"3OptAlgo::TabuTenure", settings.three_opt_tabu_tenure);
  if (settings.three_opt_use_dont_look_bits) record.AddString(L"3OptAlgo::UseDontLookBits", L"true");
  add_positive(L"Iterated3Opt::LoopFactor", settings.iterated_three_opt_loop_factor);
  add_positive(L"Iterated3Opt::TabuTenure", settings.iterated_three_opt_tabu_tenure);
  if (settings.iterated_three_opt_temperature_factor > 0) {
    record.AddDouble(L"Iterated3Opt::TemperatureFactor", settings.iterated_three_opt_temperature_factor);
  }
  record.AddDouble(L"Iterated3Opt::Threshold", settings.iterated_three_opt_threshold);
}

}  // namespace

Simple_TSP_solver::Simple_TSP_solver(const Sequencing_context& context)
    : context_(context), neighbors_(context, context.settings->three_opt_neighbor_list_size), improvement_(context) {}

Status Simple_TSP_solver::prepare() {
  switch (context_.settings->simple_tsp_construction_algo) {
    case kSequentialInsertion:
      construction_ = std::make_unique<Simple_TSP::Sequential_insertion_algo>(context_);
      return Status::kOk;
    case kGreedy:
      construction_ = std::make_unique<Simple_TSP::Greedy_algo>(context_);
      return Status::kOk;
    default:
      return Status::kRefused;
  }
}

double Simple_TSP_solver::solve(std::span<const int32_t> locations, Tour& tour, double time_budget) {
  const auto stopwatch = kovu::Stopwatch::Started();
  set_nodes(locations);
  travel_time_ = sequence_nodes(tour, time_budget);
  // An end that was also a location appears twice, so a caller that strips the outer two still
  // finds it: with start 7, `7 4 9` becomes `7 7 4 9`. The travel time is left as it was.
  if (start_in_input_) tour.insert(tour.begin(), context_.start_node());
  if (end_in_input_) tour.push_back(context_.end_node());
  elapsed_seconds_ = stopwatch.Seconds();
  return travel_time_;
}

void Simple_TSP_solver::set_nodes(std::span<const int32_t> locations) {
  struct Scored_node {
    int32_t node;
    double score;  // Travel time to and from everything else.
  };
  const int32_t start = context_.start_node();
  const int32_t end = context_.end_node();
  std::vector<Scored_node> scored;
  start_in_input_ = end_in_input_ = false;
  for (const int32_t node : locations) {
    // Where both ends share a node, this branch takes it, so it is added once, at the front.
    if (node == start) {
      start_in_input_ = true;
    } else if (node == end) {
      end_in_input_ = true;
    } else {
      scored.push_back({node, context_.time(node, end) + context_.time(start, node)});
    }
  }
  for (Scored_node& from : scored) {
    for (Scored_node& to : scored) {
      // Compares nodes rather than entries, so duplicates are skipped too.
      if (from.node == to.node) continue;
      const double time = context_.time(from.node, to.node);
      // One unreachable pair would otherwise make both scores infinite and lose their order.
      if (!std::isfinite(time)) continue;
      from.score += time;
      to.score += time;
    }
  }
  // Nodes near the rest come first, which matters to a construction that inserts in the given
  // order; equal scores keep the input order.
  std::ranges::stable_sort(scored, {}, &Scored_node::score);
  nodes_.clear();
  for (const Scored_node& entry : scored) nodes_.push_back(entry.node);
  node_count_ = static_cast<int32_t>(nodes_.size());
}

// `time_budget` is a travel time to get below, not a limit on running time; the exact method does
// not use it.
double Simple_TSP_solver::sequence_nodes(Tour& tour, double time_budget) {
  if (nodes_.empty()) {
    tour = {context_.start_node(), context_.end_node()};
    return context_.tour_travel_time(tour);
  }
  if (node_count_ <= Simple_TSP::Held_karp::kMostNodes) return exact_.solve_exact(context_, nodes_, tour);

  construction_->construct(nodes_, tour);
  // The lists are built from the tour rather than from `nodes_`, as construction may have left out
  // nodes it could not place.
  neighbors_.build(std::span(tour).subspan(1, tour.size() - 2));
  return improvement_.improve(tour, neighbors_, time_budget);
}

std::wstring Simple_TSP_solver::write_diagnostics(std::wstring_view caller) const {
  kovu::DiagnosticsRecord record;
  record.AddString(L"Component", L"Simple_TSP");
  if (!caller.empty()) record.AddString(L"Caller", caller);
  record.AddInt(L"InputNodeCount", node_count_);
  record.AddDouble(L"ElapsedTimeInSeconds", elapsed_seconds_);
  record.AddDouble(L"TourTravelTime", travel_time_);
  if (construction_) record.AddString(L"ConstructionAlgo", construction_->get_name());
  add_active_settings(*context_.settings, record);
  if (context_.settings->diagnostic_level > 1 && construction_) {
    record.AddLine(construction_->get_diagnostics());
    // After an exact solve these are still the figures of the last improved tour, or zeros if
    // there was none.
    record.AddLine(improvement_.get_diagnostics());
  }
  return record.ToStringWithHeader();
}

}  // namespace VRP::General
