/*
 * Binds an Analysis to a new route solver and gives the tests short ways to add stops, set the
 * solver's options and read its results. Stops and settings go in first, then the inherited Solve
 * runs, and the column readers return what the Stops and Routes tables hold by then. The street
 * maps are text drawings whose letters name the junctions.
 */
#pragma once

#include "tests/support/solving/analysis.h"
#include "travexor/solvers/route/route_solver.h"

namespace kovu::test {

/// Each street takes a minute.
inline constexpr std::string_view kTwoBlocks = R"(
    A---B---C
    |   |   |
    D---E---F)";

inline constexpr std::string_view kHighStreet = "A---B---C---D---E";

class RouteAnalysis : public Analysis {
 public:
  explicit RouteAnalysis(NetworkDataset* network, SolvePath path = SolvePath::kEngine)
      : Analysis(network, Make<RZRouteSolver>(), path) {}

  RZRouteSolver* operator->() const { return settings<RZRouteSolver>(); }

  int32_t AddStop(const Geometry* point, Values values = {}) { return Add(L"Stops", point, values); }
  /// On junctions, each named for its letter.
  void AddStops(const TestNetwork& town, std::string_view letters, std::wstring route = {}) {
    // Stops keep the order of the text: "AC" adds A and then C, both with the same route name.
    for (const char letter : letters) {
      AddPlace(L"Stops", town, town.At(letter), {{L"Name", std::wstring(1, letter)}, {L"RouteName", route}});
    }
  }
  int32_t AddStopOffTheMap(Values values = {}) {
    return AddUnlocated(L"Stops", MakePoint({400'000, 4'000'000}), values);
  }
  void StartAt(double time) {
    Check((*this)->put_UseStartTime(true));
    Check((*this)->put_StartTime(time));
  }
  // Writes both flags each time, so an earlier call leaves nothing behind.
  void Reorder(bool preserve_first, bool preserve_last) {
    Check((*this)->put_FindBestSequence(true));
    Check((*this)->put_PreserveFirstStop(preserve_first));
    Check((*this)->put_PreserveLastStop(preserve_last));
  }

  std::vector<double> OfStops(std::wstring_view field) const { return Column<double>(L"Stops", field); }
  std::vector<double> OfRoutes(std::wstring_view field) const { return Column<double>(L"Routes", field); }
  /// Of the first route.
  double Total(const std::wstring& attribute = L"Minutes") const { return OfRoutes(L"Total_" + attribute).at(0); }
  // The index counts rows of Routes from 0.
  Ref<Geometry> Line(size_t route = 0) const { return Rows(L"Routes").at(route)->Shape(); }
};

class RouteOnBothPaths : public testing::TestWithParam<SolvePath> {};

}  // namespace kovu::test
