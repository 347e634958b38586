/*
 * Wraps an analysis around an origin-destination cost matrix solver, so that tests can set it up,
 * solve it and read the costs from either of its outputs. Costs come from the rows of ODLines or
 * from the matrix result, and both readers key them by the object IDs of origin and destination.
 * One comparison can therefore check either output.
 */
#pragma once

#include <map>

#include "tests/support/solving/analysis.h"
#include "travexor/search/od_cost_matrix_result.h"
#include "travexor/solvers/od_matrix/od_cost_matrix_solver.h"

namespace kovu::test {

class MatrixAnalysis : public Analysis {
 public:
  /// By the object IDs of origin and destination.
  using Costs = std::map<std::pair<int32_t, int32_t>, double>;

  explicit MatrixAnalysis(NetworkDataset* network, SolvePath path = SolvePath::kEngine)
      : Analysis(network, Make<RZODCostMatrixSolver>(), path) {
    Check((*this)->put_UseHierarchy(false));
  }

  /// With its classes kept in a workspace, under table names of their own.
  MatrixAnalysis(NetworkDataset* network, Workspace& workspace)
      : Analysis(network, Make<RZODCostMatrixSolver>(), workspace) {
    Check((*this)->put_UseHierarchy(false));
  }

  RZODCostMatrixSolver* operator->() const { return settings<RZODCostMatrixSolver>(); }

  // Sets the two outputs against each other: lines are written only when no matrix is kept. A
  // solve refuses both together and neither, so a test that changes just one setting gets an
  // error.
  void KeepMatrix(ODCostMatrixType type) {
    Check((*this)->put_MatrixResultType(type));
    Check((*this)->put_PopulateODLines(type == ODCostMatrixType::kNone));
  }

  Ref<RZODCostMatrixResult> Matrix() const { return As<RZODCostMatrixResult>(Get(context(), &IRZContext::get_Result)); }

  Costs LineCosts(const std::wstring& attribute = L"Minutes") const {
    Costs costs;
    for (const Ref<Row>& line : Rows(L"ODLines")) {
      costs[{line->Value(L"OriginID").ToInt32(), line->Value(L"DestinationID").ToInt32()}] =
          line->Value(L"Total_" + attribute).ToDouble();
    }
    return costs;
  }

  /// Of the rows that the matrix has.
  Costs MatrixCosts() const {
    Costs costs;
    for (const Ref<Row>& origin : Rows(L"Origins")) {
      for (const Ref<Row>& destination : Rows(L"Destinations")) {
        // The matrix is asked by location, not by object ID, so a row that was deleted and added
        // again at the same place finds its entry. A negative index means that the matrix lacks
        // the location, and the pair is left out.
        const int32_t from = Matrix()->GetOriginIndex(KeyOf(*origin));
        const int32_t to = Matrix()->GetDestinationIndex(KeyOf(*destination));
        const std::optional<double> cost = from < 0 || to < 0 ? std::nullopt : Matrix()->GetCost(from, to, 0);
        if (cost) costs[{origin->Id32(), destination->Id32()}] = *cost;
      }
    }
    return costs;
  }

 private:
  static LocationKey KeyOf(const Row& row) {
    return {row.Value(L"SourceID").ToInt32(), row.Value(L"SourceOID").ToInt32(), row.Value(L"PosAlong").ToDouble(),
            SideOfEdge{row.Value(L"SideOfEdge").ToInt32()}, CurbApproach{row.Value(L"CurbApproach").ToInt32()}};
  }
};

inline void ExpectSameCosts(const MatrixAnalysis::Costs& found, const MatrixAnalysis::Costs& expected) {
  EXPECT_EQ(found.size(), expected.size());
  for (const auto& [pair, cost] : expected) {
    ASSERT_TRUE(found.contains(pair)) << pair.first << " to " << pair.second;
    // The tolerance grows with the cost: 1e-5 at a cost of 0, and 0.00013 at 12.
    EXPECT_NEAR(found.at(pair), cost, 1e-5 * (1 + cost)) << pair.first << " to " << pair.second;
  }
}

class MatrixOnBothPaths : public testing::TestWithParam<SolvePath> {};

}  // namespace kovu::test
