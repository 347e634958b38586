/*
 * Declares the route solver as a set of properties over two members: the settings and the start
 * times that an owner gives to single routes. Most of the methods only read or write one value,
 * while the solve and the persistence are private overrides that the framework calls. A route
 * solve reads both members through the const accessors, by reference, so it sees the solver's
 * values as they stand. The time of day belongs to the base class, and several methods here are
 * other views of it.
 */
#pragma once

#include "travexor/interfaces/class_ids/solvers.h"
#include "travexor/interfaces/solver_kinds.h"
#include "travexor/solvers/framework/solver_with_directions.h"
#include "travexor/solvers/route/route_settings.h"

namespace kovu {

/// Finds, for each route named in the Stops class, the way through its stops: in their order or in the best one.
class RZRouteSolver final : public Implements<RZSolverWithDirections, IRZRouteSolver, IRZRouteSolverImpl> {
 public:
  static constexpr ClassInfo kClass{CLSID_RZRouteSolver, L"RZRouteSolver"};

  explicit RZRouteSolver(RZSolver* owner = nullptr);

  // Refers to the live settings. RouteJob holds such a reference for the whole solve, so the
  // solver has to outlive the job.
  const RouteSettings& settings() const { return settings_; }
  const RouteStartTimes& start_times() const { return start_times_; }

  /// Keeps the routes' own start times.
  void ResetProperties() override;

  HRESULT get_ResultKindKeyword(std::wstring* keyword) override;
  HRESULT EstimateOutputCount(IRZContext* context, int32_t* count) override;
  HRESULT GetOutputAttributeFieldNames(IRZContext* context, TraversalFields* fields) override;
  /// A route knows no end time.
  HRESULT put_TimeOfDayUsage(TimeOfDayUsage usage) override;
  HRESULT get_DateTimeSynchronizeUsage(DateTimeSynchronizeUsage* usage) override;

  HRESULT get_FindBestSequence(bool* find) override { return Give(find, settings_.find_best_sequence); }
  HRESULT put_FindBestSequence(bool find) override { return Change(settings_.find_best_sequence, find); }
  HRESULT get_PreserveFirstStop(bool* preserve) override { return Give(preserve, settings_.preserve_first_stop); }
  HRESULT put_PreserveFirstStop(bool preserve) override { return Change(settings_.preserve_first_stop, preserve); }
  HRESULT get_PreserveLastStop(bool* preserve) override { return Give(preserve, settings_.preserve_last_stop); }
  HRESULT put_PreserveLastStop(bool preserve) override { return Change(settings_.preserve_last_stop, preserve); }
  HRESULT get_UseTimeWindows(bool* use) override { return Give(use, settings_.use_time_windows); }
  HRESULT put_UseTimeWindows(bool use) override { return Change(settings_.use_time_windows, use); }
  HRESULT get_CreateTraversalResult(bool* create) override { return Give(create, settings_.create_traversal_result); }
  HRESULT put_CreateTraversalResult(bool create) override { return Change(settings_.create_traversal_result, create); }
  // Call it after the context is bound, since binding to a dataset sets the same value anew.
  HRESULT KeepTraversalResult() override { return put_CreateTraversalResult(true); }
  /// Time windows make the times part of the solution.
  HRESULT get_TimesFollowImpedance(bool* follow) override { return get_UseTimeWindows(follow); }
  HRESULT get_OutputLines(OutputLineType* lines) override { return Give(lines, settings_.output_lines); }
  HRESULT put_OutputLines(OutputLineType lines) override { return Change(settings_.output_lines, lines); }
  HRESULT get_UseStartTime(bool* use) override { return Give(use, time_.IsUsed()); }
  // Writes the usage without going through put_TimeOfDayUsage. The end time that is refused there
  // cannot get in this way, as UsageOf yields only the start time or no use. The time itself is
  // kept when its use is turned off.
  HRESULT put_UseStartTime(bool use) override { return Change(time_.usage, UsageOf(use)); }
  // Another name for the base class's time of day, which is also the start of the routes that have
  // no entry of their own.
  HRESULT get_StartTime(double* time) override { return get_TimeOfDay(time); }
  HRESULT put_StartTime(double time) override { return put_TimeOfDay(time); }

  HRESULT ClearRouteStartTimes() override;
  HRESULT AddRouteStartTime(std::wstring_view route, double start_time, int32_t value) override;
  // A route without an entry gets the solver's time of day, so the answer alone does not tell
  // whether the route has a start time of its own.
  HRESULT GetRouteStartTime(std::wstring_view route, double* start_time) override {
    return Give(start_time, start_times_.StartOf(route, time_.time_of_day));
  }
  // Gives -1 for a route that has no entry.
  HRESULT GetRouteValue(std::wstring_view route, int32_t* value) override {
    return Give(value, start_times_.ObjectIdOf(route));
  }
  // Names are compared at each lookup, so this also affects entries added earlier. With entries
  // "North" and "NORTH", both names find the first entry while case is ignored, and each finds its
  // own once case counts.
  HRESULT put_RouteNamesCaseSensitive(bool case_sensitive) override {
    return Keep(start_times_.case_sensitive, case_sensitive);
  }
  HRESULT SetStartTimeParts(int32_t weekday, double date, double fraction) override;
  HRESULT GetStartTimeParts(int32_t* weekday, double* date, double* fraction) override {
    return SplitTimeOfDay(time_.time_of_day, weekday, date, fraction);
  }
  HRESULT RunRouteIndexCheck() override;
  HRESULT put_AllowRouteIndex(bool allow) override { return Keep(settings_.allows_route_index, allow); }
  // When off, RouteJob's CostTime answers none for each leg, while UsesStartTime is not affected.
  HRESULT put_CostsFollowTimeOfDay(bool follow) override { return Keep(settings_.costs_follow_time_of_day, follow); }

 private:
  static TimeOfDayUsage UsageOf(bool use_start_time) {
    return use_start_time ? TimeOfDayUsage::kStartTime : TimeOfDayUsage::kNotUsed;
  }

  // Not const, since a solve may change the setting for the traversal result.
  void InternalSolve(SolveSession& session) override;
  void OnContextBound(IRZContext& context, const NetworkDescription* network) override;
  Settings DocumentSettings() override;
  StreamLayout StreamSettings(StreamVersions versions) override;
  Settings Switches();
  Setting UseStartTimeSetting();

  RouteSettings settings_;
  // Kept apart from the settings, so that a reset can replace those as a whole without losing the
  // entries.
  RouteStartTimes start_times_;
};

}  // namespace kovu
