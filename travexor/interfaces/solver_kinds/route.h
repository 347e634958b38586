#pragma once

#include "travexor/interfaces/solver.h"

// The settings of route solvers.

namespace kovu {

struct IRZRouteSolver : virtual IUnknown {
  static constexpr Iid<IRZRouteSolver> kIid{"{584E3DC7-2ABB-4C52-A83F-28F2BE0B8A68}"};

  virtual HRESULT get_FindBestSequence(bool* find) = 0;
  virtual HRESULT put_FindBestSequence(bool find) = 0;
  virtual HRESULT get_PreserveFirstStop(bool* preserve) = 0;
  virtual HRESULT put_PreserveFirstStop(bool preserve) = 0;
  virtual HRESULT get_PreserveLastStop(bool* preserve) = 0;
  virtual HRESULT put_PreserveLastStop(bool preserve) = 0;
  virtual HRESULT get_UseTimeWindows(bool* use) = 0;
  virtual HRESULT put_UseTimeWindows(bool use) = 0;
  virtual HRESULT get_CreateTraversalResult(bool* create) = 0;
  virtual HRESULT put_CreateTraversalResult(bool create) = 0;
  virtual HRESULT get_OutputLines(OutputLineType* lines) = 0;
  virtual HRESULT put_OutputLines(OutputLineType lines) = 0;
  virtual HRESULT get_UseStartTime(bool* use) = 0;
  virtual HRESULT put_UseStartTime(bool use) = 0;
  /// The time of day of IRZTimeAwareSolverSettings.
  virtual HRESULT get_StartTime(double* time) = 0;
  virtual HRESULT put_StartTime(double time) = 0;
};

/// What the solvers that own a route solver need of it.
struct IRZRouteSolverImpl : virtual IUnknown {
  static constexpr Iid<IRZRouteSolverImpl> kIid{};

  /// Routes may have a start time of their own, and a number that means something to the caller. Neither is saved.
  virtual HRESULT ClearRouteStartTimes() = 0;
  virtual HRESULT AddRouteStartTime(std::wstring_view route, double start_time, int32_t value) = 0;
  /// For a route that was not added: the solver's start time, and -1.
  virtual HRESULT GetRouteStartTime(std::wstring_view route, double* start_time) = 0;
  virtual HRESULT GetRouteValue(std::wstring_view route, int32_t* value) = 0;
  virtual HRESULT put_RouteNamesCaseSensitive(bool case_sensitive) = 0;
  /// See IRZSolverDefinitionImpl::ComposeTimeOfDay.
  virtual HRESULT SetStartTimeParts(int32_t weekday, double date, double fraction) = 0;
  virtual HRESULT GetStartTimeParts(int32_t* weekday, double* date, double* fraction) = 0;
  virtual HRESULT RunRouteIndexCheck() = 0;
  virtual HRESULT put_AllowRouteIndex(bool allow) = 0;
  /// Off: the legs are searched and measured without a time of day, as a cost matrix without one prices them, though
  /// the stops are reached at the start times and windows. Not saved.
  virtual HRESULT put_CostsFollowTimeOfDay(bool follow) = 0;
};

}  // namespace kovu
