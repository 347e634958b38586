/*
 * Keeps what callers may set on a service-area solver apart from what the solver reports of its
 * state, as two interfaces with their own identifiers. Polygon and line output have separate
 * switches for overlap and for splitting at breaks, so a change meant for both takes two calls.
 */
#pragma once

#include "travexor/interfaces/solver.h"

// The settings of service-area solvers.

namespace kovu {

class DoubleArray;

struct IRZServiceAreaSolver : virtual IUnknown {
  static constexpr Iid<IRZServiceAreaSolver> kIid{"{D1D76F73-4F59-472B-B72E-A92A90C621EA}"};

  virtual HRESULT get_TravelDirection(TravelDirection* direction) = 0;
  virtual HRESULT put_TravelDirection(TravelDirection direction) = 0;
  // The getter hands out a counted reference, but the setter takes a plain pointer that carries no
  // ownership, so a solver that keeps the array needs its own reference or copy.
  virtual HRESULT get_DefaultBreaks(Ref<DoubleArray>* breaks) = 0;
  virtual HRESULT put_DefaultBreaks(DoubleArray* breaks) = 0;
  virtual HRESULT get_OutputPolygons(OutputPolygonType* polygons) = 0;
  virtual HRESULT put_OutputPolygons(OutputPolygonType polygons) = 0;
  virtual HRESULT get_SplitPolygonsAtBreaks(bool* split) = 0;
  virtual HRESULT put_SplitPolygonsAtBreaks(bool split) = 0;
  virtual HRESULT get_MergeSimilarPolygonRanges(bool* merge) = 0;
  virtual HRESULT put_MergeSimilarPolygonRanges(bool merge) = 0;
  virtual HRESULT get_OverlapPolygons(bool* overlap) = 0;
  virtual HRESULT put_OverlapPolygons(bool overlap) = 0;
  virtual HRESULT get_ExcludeSourcesFromPolygons(Ref<StringArray>* sources) = 0;
  virtual HRESULT put_ExcludeSourcesFromPolygons(StringArray* sources) = 0;
  virtual HRESULT get_TrimOuterPolygon(bool* trim) = 0;
  virtual HRESULT put_TrimOuterPolygon(bool trim) = 0;
  // The number carries no unit: 100 is a length only together with TrimPolygonDistanceUnits, so
  // copy or compare the two as a pair.
  virtual HRESULT get_TrimPolygonDistance(double* distance) = 0;
  virtual HRESULT put_TrimPolygonDistance(double distance) = 0;
  virtual HRESULT get_TrimPolygonDistanceUnits(Units* units) = 0;
  virtual HRESULT put_TrimPolygonDistanceUnits(Units units) = 0;
  virtual HRESULT get_OutputLines(OutputLineType* lines) = 0;
  virtual HRESULT put_OutputLines(OutputLineType lines) = 0;
  virtual HRESULT get_OverlapLines(bool* overlap) = 0;
  virtual HRESULT put_OverlapLines(bool overlap) = 0;
  virtual HRESULT get_SplitLinesAtBreaks(bool* split) = 0;
  virtual HRESULT put_SplitLinesAtBreaks(bool split) = 0;
  virtual HRESULT get_IncludeSourceInformationOnLines(bool* include) = 0;
  virtual HRESULT put_IncludeSourceInformationOnLines(bool include) = 0;
  // This is the request only; whether a solve with the present settings keeps its traversal is
  // told by IRZSolverKind::get_NoTraversalReason, where 0 means it does.
  virtual HRESULT get_CreateTraversalResult(bool* create) = 0;
  virtual HRESULT put_CreateTraversalResult(bool create) = 0;
};

/// What the service-area solver tells of its state.
struct IRZServiceAreaSolverImpl : virtual IUnknown {
  static constexpr Iid<IRZServiceAreaSolverImpl> kIid{"{4F25536A-6F61-4B23-9927-CCC1A09D01D1}"};

  /// Whether the solver's last context was made for a network or bound to one.
  virtual HRESULT get_HasNetwork(bool* has_network) = 0;
};

}  // namespace kovu
