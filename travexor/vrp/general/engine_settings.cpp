/*
 * Turns named overrides into the engine's settings. Values are read into a fresh object that
 * starts from the defaults, first those for local orders if that mode is on, then the search and
 * diagnostic ones. The caller's settings are replaced only after the whole set has passed
 * validation, so a failed read leaves them untouched.
 */
#include "travexor/vrp/general/engine_settings.h"

#include <utility>

#include "travexor/vrp/general/local_orders_check.h"

namespace VRP::General {
namespace {

using Overrides = Environment::Solver_overrides;

/// The value of `OptimizeForLocalOrders` that limits the neighbour lists but leaves the local-orders mode off.
constexpr int32_t kLimitedListsOnly = 104;
constexpr double kLocalRadiusInMeters = 16.09344;

// The readers ignore the returned flag, because the value passed in is the default and simply
// stays when there is no override.
void read(Overrides& overrides, std::wstring_view name, bool& value) { overrides.get_bool(name, value); }

void read(Overrides& overrides, std::wstring_view name, int32_t& value,
          int32_t min = std::numeric_limits<int32_t>::min()) {
  overrides.get_int(name, value, min, kUnlimited);
}

void read(Overrides& overrides, std::wstring_view name, double& value) {
  overrides.get_double(name, value, std::numeric_limits<double>::lowest(), std::numeric_limits<double>::max());
}

template <typename Number>
void read_positive(Overrides& overrides, std::wstring_view name, Number fallback, Number& setting) {
  // The override lands in the local copy. Zero or less is ignored, and the setting then keeps the
  // value it already had, not the fallback: an override of 0 for a fallback of 30 does not store
  // 30.
  read(overrides, name, fallback);
  if (fallback > 0) setting = fallback;
}

void read_local_orders(Overrides& overrides, int32_t mode, const Problem& problem, Engine_settings& settings) {
  read_positive(overrides, L"VrpNListMinCount", mode == kLimitedListsOnly ? 60 : 30, settings.nlist_min_count);
  read_positive(overrides, L"VrpNListIntraTravTimeFactor", 2.5, settings.nlist_intra_trav_time_factor);
  // Only this mode reads the three overrides below; in the other one those settings keep their
  // defaults.
  if (mode == kLimitedListsOnly) {
    read_positive(overrides, L"VrpNListTravTimeFactor", 2.0, settings.nlist_trav_time_factor);
    read_positive(overrides, L"VrpInsertionResequenceFreq", 5, settings.insertion_resequence_freq);
    read_positive(overrides, L"VrpInsertionCandidateCount", 40, settings.insertion_candidate_count);
  } else {
    settings.local_orders = true;
    // Converted to the distance unit of the problem's impedances.
    settings.local_radius = kLocalRadiusInMeters * problem.impedance_config().distance_units_per_meter;
  }
}

void read_simple_tsp(Overrides& overrides, Engine_settings& settings) {
  read(overrides, L"VrpUseSimpleTSPInInsertion", settings.use_simple_tsp_in_insertion);
  read(overrides, L"VrpSimpleTSPConstructionAlgo", settings.simple_tsp_construction_algo);
  read(overrides, L"VrpSimpleTSP3OptApplyFirstImproving", settings.three_opt_apply_first_improving);
  // The only value here with a lower bound. The others pass through as given, so a negative tenure
  // is not corrected but fails validation later.
  read(overrides, L"VrpSimpleTSP3OptNeighborListSize", settings.three_opt_neighbor_list_size, 1);
  read(overrides, L"VrpSimpleTSP3OptPartialGainFilter", settings.three_opt_partial_gain_filter);
  read(overrides, L"VrpSimpleTSP3OptTabuTenure", settings.three_opt_tabu_tenure);
  read(overrides, L"VrpSimpleTSP3OptUseDontLookBits", settings.three_opt_use_dont_look_bits);
  read(overrides, L"VrpSimpleTSP3OptUseMaxTime", settings.three_opt_use_max_time);
  read(overrides, L"VrpSimpleTSPIterated3OptLoopFactor", settings.iterated_three_opt_loop_factor);
  read(overrides, L"VrpSimpleTSPIterated3OptTabuTenure", settings.iterated_three_opt_tabu_tenure);
  read(overrides, L"VrpSimpleTSPIterated3OptTemperatureFactor", settings.iterated_three_opt_temperature_factor);
  read(overrides, L"VrpSimpleTSPIterated3OptThreshold", settings.iterated_three_opt_threshold);
}

}  // namespace

bool Engine_settings::is_valid() const {
  // A NaN fails too, since every comparison with it is false. Zero is allowed for tenures and most
  // factors, but the threshold must lie above 1.
  return nlist_min_count > 0 && nlist_trav_time_factor > 0 && nlist_intra_trav_time_factor > 0 &&
         insertion_resequence_freq > 0 && insertion_candidate_count > 0 && local_radius >= 0 &&
         three_opt_neighbor_list_size > 0 && three_opt_partial_gain_filter >= 0 && three_opt_tabu_tenure >= 0 &&
         iterated_three_opt_loop_factor >= 0 && iterated_three_opt_tabu_tenure >= 0 &&
         iterated_three_opt_temperature_factor >= 0 && iterated_three_opt_threshold > 1 && diagnostic_level >= 0;
}

Status_report read_settings(const Problem& problem, Overrides& overrides, Engine_settings& settings) {
  Engine_settings fresh;
  int32_t mode = 0;
  // The minimum of 0 turns a negative override into 0, which leaves the mode off.
  read(overrides, L"OptimizeForLocalOrders", mode, 0);
  if (mode != 0) {
    // Checked before any local-order setting is read, so the user gets the reasons instead of a
    // partly configured engine.
    std::vector<std::wstring> reasons = local_orders_incompatibilities(problem);
    if (!reasons.empty()) return {Status::kUnsupportedProblem, std::move(reasons)};
    read_local_orders(overrides, mode, problem, fresh);
  }
  read_simple_tsp(overrides, fresh);
  read(overrides, L"VrpDiagnosticLevel", fresh.diagnostic_level);
  // The log folder is asked for only from level 3 upwards.
  if (fresh.diagnostic_level > 2) overrides.get_string(L"VrpLogFolder", fresh.log_folder);
  if (!fresh.is_valid()) return {Status::kInvalidArgument};
  settings = std::move(fresh);
  return {};
}

}  // namespace VRP::General
