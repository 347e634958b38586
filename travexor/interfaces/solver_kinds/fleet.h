/*
 * Declares a separate settings interface for each of the two fleet solvers. Neither derives from
 * the other or from IRZSolver, so a caller queries the solver for the one it needs. Both offer
 * units and output lines, but through their own methods, so code that serves both solvers has to
 * handle each interface by itself.
 */
#pragma once

#include "travexor/interfaces/solver.h"

// The settings of the two fleet solvers: vehicle routing and last-mile delivery.

namespace kovu {

struct IRZVRPSolver : virtual IUnknown {
  static constexpr Iid<IRZVRPSolver> kIid{"{1AE9AA35-D121-4523-AED1-7D25DCABC3FC}"};

  virtual HRESULT get_InternalODCostMatrixType(ODCostMatrixType* type) = 0;
  virtual HRESULT put_InternalODCostMatrixType(ODCostMatrixType type) = 0;
  virtual HRESULT get_GenerateInternalRouteContext(bool* generate) = 0;
  virtual HRESULT put_GenerateInternalRouteContext(bool generate) = 0;
  virtual HRESULT get_TimeFieldUnits(Units* units) = 0;
  // Time and distance settings share the type Units, so the compiler does not catch a distance
  // unit passed here.
  virtual HRESULT put_TimeFieldUnits(Units units) = 0;
  virtual HRESULT get_DistanceFieldUnits(Units* units) = 0;
  virtual HRESULT put_DistanceFieldUnits(Units units) = 0;
  /// A whole date, or a weekday code from 0 to 7.
  virtual HRESULT get_DefaultDate(double* date) = 0;
  // Both forms share one double and only the value tells them apart: 3 is a weekday code, so the
  // numbers 0 to 7 cannot stand for dates.
  virtual HRESULT put_DefaultDate(double date) = 0;
  virtual HRESULT get_TimeWindowViolationPenaltyFactor(double* factor) = 0;
  virtual HRESULT put_TimeWindowViolationPenaltyFactor(double factor) = 0;
  virtual HRESULT get_ExcessTransitTimePenaltyFactor(double* factor) = 0;
  virtual HRESULT put_ExcessTransitTimePenaltyFactor(double factor) = 0;
  virtual HRESULT get_OutputLines(OutputLineType* lines) = 0;
  virtual HRESULT put_OutputLines(OutputLineType lines) = 0;
  virtual HRESULT get_SpatiallyClusterOrders(bool* cluster) = 0;
  virtual HRESULT put_SpatiallyClusterOrders(bool cluster) = 0;
};

struct IRZLastMileDeliverySolver : virtual IUnknown {
  static constexpr Iid<IRZLastMileDeliverySolver> kIid{"{A0E3D13A-339B-463B-AE39-258DA5B64842}"};

  virtual HRESULT get_TimeUnits(Units* units) = 0;
  virtual HRESULT put_TimeUnits(Units units) = 0;
  virtual HRESULT get_DistanceUnits(Units* units) = 0;
  virtual HRESULT put_DistanceUnits(Units units) = 0;
  /// Each of these three is null when it is not set.
  virtual HRESULT get_EarliestRouteStartDate(Variant* date) = 0;
  virtual HRESULT put_EarliestRouteStartDate(const Variant& date) = 0;
  virtual HRESULT get_EarliestRouteStartTime(Variant* time) = 0;
  // Held apart from the date, so either can be null while the other is set, and a reader must
  // check each.
  virtual HRESULT put_EarliestRouteStartTime(const Variant& time) = 0;
  virtual HRESULT get_MaxRouteTotalTime(Variant* time) = 0;
  virtual HRESULT put_MaxRouteTotalTime(const Variant& time) = 0;
  virtual HRESULT get_SequenceGap(int32_t* gap) = 0;
  // A plain integer, so unlike the three settings above it has no null to mark it as not set.
  virtual HRESULT put_SequenceGap(int32_t gap) = 0;
  virtual HRESULT get_OutputLines(OutputLineType* lines) = 0;
  virtual HRESULT put_OutputLines(OutputLineType lines) = 0;
};

}  // namespace kovu
