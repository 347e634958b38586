#include "travexor/layer/class_kinds.h"

#include "travexor/layer/sublayer_arrays.h"

namespace kovu {
namespace {

using ::testing::ElementsAre;

TEST(ClassKinds, AreFoundByNameWithinTheirSolverKind) {
  const std::tuple<int, const wchar_t*, int> cases[] = {
      {1, L"barriers", 1},   {2, L"Stops", 0},       {3, L"Stop", 0},   {3, L"Routes", 5},  {4, L"Facilities", 6},
      {5, L"Facilities", 9}, {7, L"facilities", 15}, {8, L"Zones", 28}, {9, L"Breaks", 21}, {9, L"Routes", 20}};
  for (const auto& [solver, name, kind] : cases)
    EXPECT_EQ(GetClassKind(SolverKind{solver}, name), ClassKind{kind}) << name;
  EXPECT_EQ(GetClassKindName(ClassKind{29}), L"");
  EXPECT_EQ(GetClassDisplayName(L"PolylineBarriers"), L"Line Barriers");
  EXPECT_EQ(GetClassDisplayName(L"routes"), L"");
}

TEST(SublayerArrays, FollowTheListOfKinds) {
  using enum ClassKind;
  const auto values = UnpackSublayerArray<int>({kStops, kBarriers, kRoutes}, {40, 10, 50});
  EXPECT_THAT(PackSublayerObjects(values, {kRoutes, kOrders, kStops}).value(), ElementsAre(50, 0, 40));
  EXPECT_FALSE(PackSublayerObjects(values, {kRoutes}));
  EXPECT_TRUE(UnpackSublayerArray<int>({kStops}, {1, 2}).empty());
}

}  // namespace
}  // namespace kovu
