#pragma once

#include "travexor/interfaces/solver.h"

// The settings of cost-matrix solvers.

namespace kovu {

struct IRZODCostMatrixSolver : virtual IUnknown {
  static constexpr Iid<IRZODCostMatrixSolver> kIid{"{652A9B5B-1B75-4501-99FB-BC6452A092F7}"};

  /// Each is null for no limit.
  virtual HRESULT get_DefaultTargetDestinationCount(Variant* count) = 0;
  virtual HRESULT put_DefaultTargetDestinationCount(const Variant& count) = 0;
  virtual HRESULT get_DefaultCutoff(Variant* cutoff) = 0;
  virtual HRESULT put_DefaultCutoff(const Variant& cutoff) = 0;
  virtual HRESULT get_OutputLines(OutputLineType* lines) = 0;
  virtual HRESULT put_OutputLines(OutputLineType lines) = 0;
  virtual HRESULT get_MatrixResultType(ODCostMatrixType* type) = 0;
  virtual HRESULT put_MatrixResultType(ODCostMatrixType type) = 0;
  virtual HRESULT get_PopulateODLines(bool* populate) = 0;
  virtual HRESULT put_PopulateODLines(bool populate) = 0;
};

/// What the solvers that own a cost-matrix solver need of it.
struct IRZODCostMatrixSolverImpl : virtual IUnknown {
  static constexpr Iid<IRZODCostMatrixSolverImpl> kIid{};

  /// Checks and loads the inputs, which the next solve then takes as they are.
  virtual HRESULT PrepareODInputs(IRZContext* context, Messages* messages, TrackCancel* cancel, bool* partial) = 0;
  /// Of a prepared origin, by its object ID.
  virtual HRESULT GetOriginElementType(int32_t origin, ElementType* type) = 0;
  virtual HRESULT GetOriginTimeZone(int32_t origin, int32_t* zone) = 0;
  virtual HRESULT RunRouteIndexCheck() = 0;
  virtual HRESULT put_AllowRouteIndex(bool allow) = 0;
  virtual HRESULT put_SplitCount(int32_t count) = 0;
  virtual HRESULT get_SplitCount(int32_t* count) = 0;
};

}  // namespace kovu
