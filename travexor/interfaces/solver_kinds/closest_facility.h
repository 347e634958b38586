/*
 * Gives access to the settings peculiar to closest-facility solvers, as pairs of a getter and a
 * setter. The interface does not derive from IRZSolver, so code that holds a solver by that type
 * must query for this one.
 */
#pragma once

#include "travexor/interfaces/solver.h"

// The settings of closest-facility solvers.

namespace kovu {

struct IRZClosestFacilitySolver : virtual IUnknown {
  static constexpr Iid<IRZClosestFacilitySolver> kIid{"{FEE6B9ED-1A0D-4D30-868D-B24F6CFC8FEB}"};

  virtual HRESULT get_DefaultTargetFacilityCount(int32_t* count) = 0;
  virtual HRESULT put_DefaultTargetFacilityCount(int32_t count) = 0;
  /// Null for none.
  virtual HRESULT get_DefaultCutoff(Variant* cutoff) = 0;
  // Taken as a Variant rather than a number, so that having no cutoff stays distinct from a cutoff
  // of 0.
  virtual HRESULT put_DefaultCutoff(const Variant& cutoff) = 0;
  virtual HRESULT get_TravelDirection(TravelDirection* direction) = 0;
  virtual HRESULT put_TravelDirection(TravelDirection direction) = 0;
  virtual HRESULT get_CreateTraversalResult(bool* create) = 0;
  virtual HRESULT put_CreateTraversalResult(bool create) = 0;
  virtual HRESULT get_OutputLines(OutputLineType* lines) = 0;
  virtual HRESULT put_OutputLines(OutputLineType lines) = 0;
};

}  // namespace kovu
