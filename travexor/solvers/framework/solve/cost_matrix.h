#pragma once

#include <span>
#include <vector>

#include "travexor/search/location_record.h"
#include "travexor/search/od_cost_matrix_result.h"
#include "travexor/search/search_request.h"

// Entering the locations and costs of a solve into a cost matrix.

namespace kovu {

class SolveSession;
class Table;

/// Sets the matrix up for the context, with the impedance first among its attributes. Without a name it takes the
/// context's.
void InitializeCostMatrix(SolveSession& session, RZODCostMatrixResult& matrix, std::wstring_view name = {});

enum class MatrixSide { kOrigins, kDestinations };

/// Enters the locations under the curb approaches that their rows hold, and answers each row's index in the matrix.
RowIndex AddLocationsToCostMatrix(HybridRows& matrix, MatrixSide side, Table& table,
                                  std::span<const LocationRecord> records);

/// One side of a dense array of costs.
struct MatrixLocations {
  std::span<const LocationRecord> records;
  const RowIndex& index;
};

inline constexpr double kNotReached = std::numeric_limits<float>::max();

/// Stores the pairs that were reached. `costs` has one array for each attribute, origin by origin.
void StoreMatrixRowCosts(HybridRows& matrix, const MatrixLocations& origins, const MatrixLocations& destinations,
                         const CostLists& costs);

}  // namespace kovu
