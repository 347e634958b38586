/*
 * Wraps a closest facility solver in an analysis for tests, with UseHierarchy off from
 * construction, so a test that wants it must turn it on afterwards.
 */
#pragma once

#include "tests/support/solving/analysis.h"
#include "travexor/solvers/closest_facility/closest_facility_solver.h"

namespace kovu::test {

class FacilityAnalysis : public Analysis {
 public:
  explicit FacilityAnalysis(NetworkDataset* network, SolvePath path = SolvePath::kEngine)
      : Analysis(network, Make<RZClosestFacilitySolver>(), path) {
    Check((*this)->put_UseHierarchy(false));
  }

  /// With its classes kept in a workspace, under table names of their own.
  FacilityAnalysis(NetworkDataset* network, Workspace& workspace)
      : Analysis(network, Make<RZClosestFacilitySolver>(), workspace) {
    Check((*this)->put_UseHierarchy(false));
  }

  // Lets `cf->` reach the solver's settings while `cf.` reaches the analysis.
  RZClosestFacilitySolver* operator->() const { return settings<RZClosestFacilitySolver>(); }

  template <class T = double>
  std::vector<T> OfRoutes(std::wstring_view field) const {
    return Column<T>(L"CFRoutes", field);
  }
};

// One instantiation, in known_costs_test.cpp, runs the tests of both files on each of kBothPaths.
class FacilityOnBothPaths : public testing::TestWithParam<SolvePath> {};

}  // namespace kovu::test
