#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "travexor/interfaces/scripting/analysis_objects.h"

// The cost-matrix analysis of scripts.

namespace kovu {

struct IGPRZArrowTableResult;
struct IGPRZPathCosts;

enum class ODCostMatrixInput : int32_t {
  kOrigins = 0,
  kDestinations = 1,
  kBarriers = 2,
  kPolylineBarriers = 3,
  kPolygonBarriers = 4,
};
enum class ODCostMatrixOutput : int32_t { kOrigins = 0, kDestinations = 1, kLines = 2 };

struct IGPRZODCostMatrixSolver : virtual IGPRZAnalysisInputs {
  static constexpr Iid<IGPRZODCostMatrixSolver> kIid{"{E6DAA1DB-CDCE-403E-BD11-BECA863746C9}"};

  /// Empty or null for all destinations.
  virtual HRESULT get_DefaultTargetDestinationCount(Variant* count) = 0;
  virtual HRESULT put_DefaultTargetDestinationCount(const Variant& count) = 0;
  /// Empty or null for none; in the script's units of the impedance.
  virtual HRESULT get_DefaultCutoff(Variant* cutoff) = 0;
  virtual HRESULT put_DefaultCutoff(const Variant& cutoff) = 0;
  /// 0 no line shape, 1 straight lines.
  virtual HRESULT get_OutputLines(int32_t* shape) = 0;
  virtual HRESULT put_OutputLines(int32_t shape) = 0;
};

struct IGPRZODCostMatrixSolverResult : virtual IGPRZResultOutputs {
  static constexpr Iid<IGPRZODCostMatrixSolverResult> kIid{"{E3E5DE29-A837-4A28-87ED-9A3DDE68FB42}"};

  /// The time and distance of every reached pair, to be written as Arrow files.
  virtual HRESULT get_PathCosts(Ref<IGPRZPathCosts>* path_costs) = 0;
  /// Writes the lines as an Arrow table at `path`, or in a temporary file that lives as long as the result when
  /// `path` is empty. The fields are those of the lines that hold numbers.
  virtual HRESULT ToArrowTable(int32_t output, const std::vector<std::wstring>& field_names, std::wstring_view path,
                               int64_t max_batch_size, Ref<IGPRZArrowTableResult>* table) = 0;
};

}  // namespace kovu
