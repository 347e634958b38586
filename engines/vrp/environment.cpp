/*
 * Carries the engine's state through its life: initialize() reads the settings, prepare() flattens
 * the problem and notes which vehicles break a rule even when empty, and clear() puts an empty
 * plan on the existing instance. The plan is made on the instance, so prepare() drops the old plan
 * before it replaces the instance under it. Running out of memory is answered as a status rather
 * than thrown.
 */
#include "engines/vrp/environment.h"

#include <algorithm>
#include <cwctype>
#include <exception>
#include <limits>
#include <new>
#include <string>

#include "engines/vrp/schedule.h"

namespace VRP::Medium_density {
namespace {

constexpr int kNeighbourCount = 40;
constexpr int kMostThreads = 64;

/// A penalty so high that, until the search sets its own, a plan that breaks a relaxed constraint (as pre-assigned
/// orders may) costs more than any that breaks none.
constexpr double kConstructionPenalty = 1e9;

std::wstring_view trimmed(std::wstring_view text) {
  while (!text.empty() && std::iswspace(text.front())) text.remove_prefix(1);
  while (!text.empty() && std::iswspace(text.back())) text.remove_suffix(1);
  return text;
}

}  // namespace

// Skips empty items and unknown keys, and lets the last count win: "ThreadCount=4; Other=x;
// ThreadCount=8" gives 8. A blank text gives 1, but an item without an equals sign spoils the
// whole text.
std::optional<int> parse_parallel_setting(std::wstring_view text) {
  int threads = 1;
  while (!trimmed(text).empty()) {
    const size_t end = text.find(L';');
    const std::wstring_view item = trimmed(text.substr(0, end));
    text = end == std::wstring_view::npos ? std::wstring_view{} : text.substr(end + 1);
    if (item.empty()) continue;
    const size_t equals = item.find(L'=');
    if (equals == std::wstring_view::npos) return std::nullopt;
    const std::wstring_view key = trimmed(item.substr(0, equals));
    const std::wstring value(trimmed(item.substr(equals + 1)));
    if (key != L"ThreadCount") continue;
    if (value.empty() || !std::ranges::all_of(value, [](wchar_t c) { return c >= L'0' && c <= L'9'; })) {
      return std::nullopt;
    }
    // With four digits at most, std::stoi cannot overflow. The length counts leading zeros too:
    // "0008" reads as 8 and "00008" is refused.
    if (value.size() > 4) return std::nullopt;
    threads = std::stoi(value);
    if (threads < 1 || threads > kMostThreads) return std::nullopt;
  }
  return threads;
}

Status_report Environment::initialize(Solver_overrides& overrides) {
  try {
    // Collects the values apart and stores them only when all have been read, so that a failure
    // leaves the earlier settings in force.
    Search_settings fresh;
    std::wstring parallel;
    if (overrides.get_string(L"VrpMdParallel", parallel)) {
      const std::optional<int> threads = parse_parallel_setting(parallel);
      if (!threads) {
        return {Status::kInvalidArgument, {L"VrpMdParallel must read ThreadCount=N, with N from 1 to 64."}};
      }
      fresh.threads = *threads;
    }
    int32_t seed = 1;
    overrides.get_int(L"VrpMdSeed", seed, 0, std::numeric_limits<int32_t>::max());
    fresh.seed = static_cast<uint64_t>(seed);
    int32_t iterations = static_cast<int32_t>(fresh.iterations);
    overrides.get_int(L"VrpMdIterations", iterations, 0, std::numeric_limits<int32_t>::max());
    fresh.iterations = iterations;
    overrides.get_double(L"VrpMdTimeLimit", fresh.seconds, 0, 1e7);
#ifdef TRAVEXOR_VRP_VERIFY_MOVES
    fresh.verify = true;
#endif
    overrides.get_bool(L"VrpMdVerifyMoves", fresh.verify);
    settings_ = fresh;
    return {};
  } catch (const std::bad_alloc&) {
    return {Status::kOutOfMemory};
  } catch (const std::exception&) {
    return {Status::kInvalidArgument, {L"A setting of the engine cannot be read."}};
  }
}

Status Environment::prepare() {
  try {
    plan_.reset();
    instance_ = std::make_unique<Instance>(problem_, kNeighbourCount);
    for (int v = 0; v < instance_->vehicle_count(); ++v) {
      // A vehicle can break a limit without any order, as when its end depot cannot be reached in
      // time. price_route() then makes every route of it that has orders infinitely dear.
      const Route_schedule empty = schedule_route(*instance_, v, {});
      instance_->vehicles[v].empty_flags =
          empty.flags & (Violation::kUnreachable | Violation::kMaxTotalTime | Violation::kMaxTotalTravelTime |
                         Violation::kMaxTotalDistance | Violation::kHardTimeWindow);
    }
    return clear();
  } catch (const std::bad_alloc&) {
    return Status::kOutOfMemory;
  }
}

Status Environment::clear() {
  try {
    // prepare() calls back here once the instance exists, so the two calls do not go round in
    // circles.
    if (!instance_) return prepare();
    loaded_flags_.clear();
    plan_.emplace(*instance_, Penalties{kConstructionPenalty, kConstructionPenalty, kConstructionPenalty});
    return Status::kOk;
  } catch (const std::bad_alloc&) {
    return Status::kOutOfMemory;
  }
}

// Flags set by loading win over those of the empty route, even when they are zero. An unknown
// route answers 0.
Violation_flags Environment::route_flags(int32_t route_id) const {
  const auto loaded = loaded_flags_.find(route_id);
  if (loaded != loaded_flags_.end()) return loaded->second;
  if (!instance_) return 0;
  const int v = instance_->vehicle_of(route_id);
  return v < 0 ? 0 : instance_->vehicles[v].empty_flags;
}

}  // namespace VRP::Medium_density
