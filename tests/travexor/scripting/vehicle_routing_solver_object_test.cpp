#include "travexor/scripting/vehicle_routing/vehicle_routing_solver_object.h"
#include "tests/travexor/scripting/scripting_project.h"
#include "travexor/scripting/vehicle_routing/vehicle_routing_result_object.h"

namespace kovu::test {
namespace {

using Result = GPRZVehicleRoutingProblemSolverResult;
using Texts = std::vector<std::wstring>;

constexpr int32_t kOrders = 100, kDepots = 101, kRoutes = 102;
constexpr int32_t kOrdersOut = 100, kDepotsOut = 101, kDepotVisitsOut = 102, kRoutesOut = 104;

class VehicleRoutingObject : public ScriptingProject {
 protected:
  /// A van that starts and ends at the depot "AB".
  Ref<Table> Vans(std::initializer_list<const wchar_t*> names) const {
    const Ref<Workspace> memory = CreateMemoryWorkspace(L"Vans");
    const Ref<Table> vans = memory->CreateTable({L"Vans",
                                                 {{L"Name", FieldType::kString},
                                                  {L"StartDepotName", FieldType::kString},
                                                  {L"EndDepotName", FieldType::kString}}});
    for (const wchar_t* name : names) {
      vans->Insert({{L"Name", name}, {L"StartDepotName", L"AB"}, {L"EndDepotName", L"AB"}});
    }
    return vans;
  }
  Ref<GPRZVehicleRoutingProblemSolver> Script2(Units time = Units::kMinutes) const {
    const auto object = Make<GPRZVehicleRoutingProblemSolver>();
    Check(object->InitializeWithVersion(town_.network(), nullptr, 2));
    Check(object->put_TimeUnits(time));
    return object;
  }

  std::wstring depot_ = Places(L"Depot", {"AB"});
  std::wstring orders_ = Places(L"Stops", {"BC", "EF", "DE"});
};

TEST_F(VehicleRoutingObject, SolvesSchemaTwoOnTheClassesAndKeepsEarlierResults) {
  const auto object = Script2();
  ASSERT_OK(object->Load(kDepots, OpenTable(depot_), nullptr, false, kNoRowLimit));
  ASSERT_OK(object->Load(kOrders, OpenTable(orders_), nullptr, false, kNoRowLimit));
  ASSERT_OK(object->Load(kRoutes, Vans({L"Van"}), nullptr, false, kNoRowLimit));
  const Ref<Result> result = Solve<Result>(*object);
  ASSERT_TRUE(Get(result, &IGPRZSolverResult::get_SolveSucceeded));

  int32_t count = 0;
  ASSERT_OK(result->get_Count(kOrdersOut, &count));
  EXPECT_EQ(count, 3);
  EXPECT_EQ(Column(*result, kOrdersOut, L"RouteName"), (Texts{L"Van", L"Van", L"Van"}));
  EXPECT_EQ(Column(*result, kDepotVisitsOut, L"VisitType"), (Texts{L"1", L"2"}));
  ASSERT_OK(result->get_Count(kDepotsOut, &count));
  EXPECT_EQ(count, 1);
  const Texts first = Column(*result, kRoutesOut, L"TotalTime");

  // A second van and a second solve leave the first result's routes as they were.
  ASSERT_OK(object->Load(kRoutes, Vans({L"Spare"}), nullptr, true, kNoRowLimit));
  const Ref<Result> second = Solve<Result>(*object);
  ASSERT_TRUE(Get(second, &IGPRZSolverResult::get_SolveSucceeded));
  ASSERT_OK(second->get_Count(kRoutesOut, &count));
  EXPECT_EQ(count, 2);
  ASSERT_OK(result->get_Count(kRoutesOut, &count));
  EXPECT_EQ(count, 1);
  EXPECT_EQ(Column(*result, kRoutesOut, L"TotalTime"), first);
}

TEST_F(VehicleRoutingObject, RefusesTheCodesOfTheOtherSchema) {
  const auto object = Script2();
  int32_t count = 0;
  EXPECT_EQ(object->get_Count(0, &count), E_FAIL);
  EXPECT_EQ(ErrorDescription(E_FAIL), L"Data type is not supported at schema version 2.");
  EXPECT_OK(object->get_Count(kOrders, &count));
  EXPECT_EQ(object->InitializeWithVersion(town_.network(), nullptr, 3), E_FAIL);
  EXPECT_EQ(ErrorDescription(E_FAIL), L"Invalid version number.");
  EXPECT_EQ(object->schema_version(), 2);

  const auto first = Make<GPRZVehicleRoutingProblemSolver>();
  ASSERT_OK(first->Initialize(town_.network(), nullptr, nullptr));
  EXPECT_EQ(first->get_Count(kOrders, &count), E_FAIL);
  EXPECT_OK(first->get_Count(0, &count));
  // Routes are not located.
  EXPECT_EQ(first->SetLocateSettingsOverrides(2, nullptr, true, kNoToleranceSet, Units::kUnknown), E_FAIL);
  EXPECT_EQ(ErrorDescription(E_FAIL), L"Input data type is not locatable.");
}

TEST_F(VehicleRoutingObject, SettingsAfterInitialize) {
  const auto object = Script2();
  bool flag = true;
  ASSERT_OK(object->get_IgnoreInvalidLocations(&flag));
  EXPECT_FALSE(flag);
  ASSERT_OK(object->get_ReturnDirections(&flag));
  EXPECT_FALSE(flag);
  ASSERT_OK(object->get_SpatiallyClusterRoutes(&flag));
  EXPECT_TRUE(flag);
  int32_t code = -1;
  ASSERT_OK(object->get_RouteShapeType(&code));
  EXPECT_EQ(code, 3);
  ASSERT_OK(object->put_RouteShapeType(7));
  ASSERT_OK(object->get_RouteShapeType(&code));
  EXPECT_EQ(code, 3);
  ASSERT_OK(object->get_TimeWindowFactor(&code));
  EXPECT_EQ(code, 1);
  ASSERT_OK(object->put_ExcessTransitFactor(2));
  ASSERT_OK(object->get_ExcessTransitFactor(&code));
  EXPECT_EQ(code, 2);
  EXPECT_EQ(object->put_TimeWindowFactor(3), E_INVALIDARG);
  Variant date;
  EXPECT_EQ(object->get_DefaultDate(&date), S_FALSE);
  // A travel mode by distance cannot schedule vehicles, and the one before stays.
  Ref<TravelMode> before;
  ASSERT_OK(object->get_TravelMode(&before));
  TravelMode by_distance(before->settings());
  by_distance.settings().impedance_attribute = by_distance.settings().distance_attribute;
  if (!by_distance.settings().distance_attribute.empty()) {
    EXPECT_EQ(object->putref_TravelMode(&by_distance), E_FAIL);
    EXPECT_EQ(ErrorDescription(E_FAIL), L"Travel mode does not have a time based impedance attribute.");
  }
}

}  // namespace
}  // namespace kovu::test
