// Location-allocation solves on drawn streets whose blocks take a minute each.

#include "tests/support/solving/analysis.h"
#include "travexor/solvers/location_allocation/location_allocation_solver.h"

namespace kovu::test {
namespace {

using testing::ElementsAre;

const TestNetwork& Town() {
  static const TestNetwork town = Streets("A---B---C---D---E").Build();
  return town;
}

class LocationAllocation : public Analysis {
 public:
  LocationAllocation(std::string_view facilities, std::string_view demand)
      : Analysis(Town().network(), Make<RZLocationAllocationSolver>()) {
    for (const auto& [name, letters] : {std::pair(L"Facilities", facilities), {L"DemandPoints", demand}}) {
      for (const char letter : letters) AddPlace(name, Town(), Town().At(letter), {{L"Name", std::wstring(1, letter)}});
    }
  }

  RZLocationAllocationSolver* operator->() const { return settings<RZLocationAllocationSolver>(); }
};

TEST(LocationAllocationSolver, ChoosesTheMedianOfAStreet) {
  LocationAllocation la("ACE", "ABCDE");
  ASSERT_OK(la.Solve());
  EXPECT_THAT(la.Column<int32_t>(L"Facilities", L"FacilityType"), ElementsAre(0, 3, 0));
  EXPECT_THAT(la.Column<int32_t>(L"Facilities", L"DemandCount"), ElementsAre(0, 5, 0));
  EXPECT_THAT(la.Column<double>(L"Facilities", L"Total_Minutes"), AreNear({0, 6, 0}));
  EXPECT_THAT(la.Column<int32_t>(L"DemandPoints", L"FacilityID"), ElementsAre(2, 2, 2, 2, 2));
  EXPECT_THAT(la.Column<std::wstring>(L"LALines", L"Name"),
              ElementsAre(L"C - A", L"C - B", L"C - C", L"C - D", L"C - E"));
  EXPECT_THAT(la.Column<double>(L"LALines", L"Total_Minutes"), AreNear({2, 1, 0, 1, 2}));
}

}  // namespace
}  // namespace kovu::test
