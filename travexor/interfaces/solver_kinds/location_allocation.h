/*
 * Declares the contract through which callers read and change the settings of a
 * location-allocation solver; it holds no values itself. Each setting is a get_/put_ pair, where
 * the getter writes through its pointer and the HRESULT tells whether the call worked. The methods
 * are pure virtual, so a concrete solver has to implement all of them.
 */
#pragma once

#include "travexor/interfaces/solver.h"

// The settings of location-allocation solvers.

namespace kovu {

struct IRZLocationAllocationSolver : virtual IUnknown {
  static constexpr Iid<IRZLocationAllocationSolver> kIid{"{51B22EED-7A65-4037-B2B9-8BCFE354E4C5}"};

  virtual HRESULT get_TravelDirection(TravelDirection* direction) = 0;
  virtual HRESULT put_TravelDirection(TravelDirection direction) = 0;
  // IRZSolverOutputLines declares the same getter, so in a class that derives from both interfaces
  // one override serves both.
  virtual HRESULT get_OutputLines(OutputLineType* lines) = 0;
  virtual HRESULT put_OutputLines(OutputLineType lines) = 0;
  virtual HRESULT get_ProblemType(LocationAllocationProblemType* type) = 0;
  virtual HRESULT put_ProblemType(LocationAllocationProblemType type) = 0;
  virtual HRESULT get_NumberFacilitiesToLocate(int32_t* count) = 0;
  virtual HRESULT put_NumberFacilitiesToLocate(int32_t count) = 0;
  virtual HRESULT get_DefaultCutoff(Variant* cutoff) = 0;
  virtual HRESULT put_DefaultCutoff(const Variant& cutoff) = 0;
  virtual HRESULT get_ImpedanceTransformation(ImpedanceTransformation* transformation) = 0;
  virtual HRESULT put_ImpedanceTransformation(ImpedanceTransformation transformation) = 0;
  virtual HRESULT get_TransformationParameter(double* parameter) = 0;
  virtual HRESULT put_TransformationParameter(double parameter) = 0;
  virtual HRESULT get_TargetMarketSharePercentage(double* percentage) = 0;
  virtual HRESULT put_TargetMarketSharePercentage(double percentage) = 0;
  virtual HRESULT get_DefaultCapacity(double* capacity) = 0;
  virtual HRESULT put_DefaultCapacity(double capacity) = 0;
};

}  // namespace kovu
