/*
 * Runs the vehicle routing tool on small towns in a temporary folder and checks its parameters,
 * messages, output tables and saved route data. Both fixtures keep the inputs in town.lms and the
 * outputs in fleet.lms, and their Solve helpers add a test's own arguments to a fixed set in a new
 * environment. The outputs stay between the runs of one test, so a test can solve, change an
 * input, and compare what a refused, cancelled or failed run left behind. The run succeeding and
 * the solve succeeding are separate: a run may write its outputs and still report solve_succeeded
 * as false.
 */
#include <gmock/gmock.h>

#include <filesystem>
#include <optional>
#include <tuple>

#include "platform/com/ole_date.h"
#include "platform/framework/files.h"
#include "platform/framework/json.h"
#include "platform/geoprocessing/data_values.h"
#include "platform/geoprocessing/factories.h"
#include "platform/geoprocessing/tool_messages.h"
#include "platform/store/catalog.h"
#include "platform/store/workspace.h"
#include "platform/store/write_faults.h"
#include "tests/support/basics/stop_after.h"
#include "tests/support/streets/route_data_check.h"
#include "tests/support/streets/streets.h"
#include "tests/support/tools/run_tool.h"
#include "travexor/base/server_environment.h"
#include "travexor/gptools/analysis/vehicle_routing/vrp_tool_steps.h"
#include "travexor/schema/solver_schema.h"
#include "travexor/solvers/framework/solver.h"

namespace kovu::test {
namespace {

namespace msg = gp::msg;
using Texts = std::vector<std::wstring>;

/// A town whose streets take a minute each, with a depot at A and orders around it, solved by the tool into the
/// town's own database.
class VehicleRoutingTool : public ::testing::Test {
 protected:
  // Four orders of quantities 1 and 2 need 4 and 8 in all, within a single van's capacities of 10
  // and 10. What binds is the order count: a van takes three orders at most, so serving all four
  // takes both vans. Other tests build their expected counts on these numbers.
  void SetUp() override {
    const Ref<Workspace> workspace = town_.workspace();
    // The shape always comes first, so callers list only the attribute fields.
    const auto point_table = [&](std::wstring name, std::vector<Field> fields) {
      fields.insert(fields.begin(), MakeShapeField({GeometryType::kPoint, town_->GetSpatialReference()}));
      return workspace->CreateTable({std::move(name), std::move(fields)});
    };
    point_table(L"Depots", {{L"Name", FieldType::kString}})->Insert({{L"Shape", town_.Point('A')}, {L"Name", L"A"}});
    const Ref<Table> orders = point_table(L"Orders", {{L"Name", FieldType::kString},
                                                      {L"ServiceTime", FieldType::kDouble},
                                                      {L"DeliveryQuantities", FieldType::kString}});
    // A pair of letters names a street, and the order lies on that street instead of at a
    // junction. The insertion order matters: later tests expect the unassigned orders in this
    // sequence.
    for (const char* street : {"BC", "CF", "EF", "DE"}) {
      orders->Insert({{L"Shape", town_.Point(street)}, {L"Name", FromUtf8(street)}, {L"DeliveryQuantities", L"1 2"}});
    }
    routes_ = workspace->CreateTable({L"Routes",
                                      {{L"Name", FieldType::kString},
                                       {L"StartDepotName", FieldType::kString},
                                       {L"EndDepotName", FieldType::kString},
                                       {L"Capacities", FieldType::kString},
                                       {L"MaxOrderCount", FieldType::kInteger}}});
    for (const wchar_t* van : {L"Van1", L"Van2"}) {
      routes_->Insert({{L"Name", van},
                       {L"StartDepotName", L"A"},
                       {L"EndDepotName", L"A"},
                       {L"Capacities", L"10 10"},
                       {L"MaxOrderCount", 3}});
    }
  }

  std::wstring Path(std::wstring_view name) const { return town_.workspace()->Path() + L"/" + std::wstring(name); }
  std::wstring OutputPath(std::wstring_view name) const { return outputs_->Path() + L"/" + std::wstring(name); }

  // Overwriting is on by default, so a test can solve repeatedly into the same outputs. The
  // scratch workspace is the temporary folder, which is where saved route data goes.
  ToolOutcome Solve(std::vector<gp::Argument> more = {}, bool overwrite = true,
                    Ref<TrackCancel> cancel = Make<TrackCancel>()) const {
    std::vector<gp::Argument> arguments{{L"orders", Path(L"Orders")},
                                        {L"depots", Path(L"Depots")},
                                        {L"routes", Path(L"Routes")},
                                        {L"network_dataset", town_->CatalogPath()},
                                        {L"output_workspace_location", outputs_->Path()},
                                        {L"default_date", L"2026-06-01"}};
    for (gp::Argument& argument : more) arguments.push_back(std::move(argument));
    gp::Environment environment(folder_.path());
    environment.overwrite_outputs = overwrite;
    environment.SetSetting(gp::kScratchWorkspaceSetting, PathText(folder_.path()));
    return RunTool(*Require<gp::Tool>(gp::FindTool(L"SolveVehicleRoutingProblem")), arguments, environment, cancel);
  }

  /// One column of an output, by its rows' ObjectIDs.
  Texts Column(std::wstring_view table, std::wstring_view field) const {
    // The table is opened by its path on each call, since a run may have replaced it since the
    // last one.
    const Ref<Table> rows = OpenTable(OutputPath(table));
    const int index = rows->FieldIndex(field);
    Texts column;
    for (Row& row : rows->Search()) column.push_back(row.Text(index));
    return column;
  }

  // The name must be one that the tool declares, as the parameter found is used without a check.
  // It can be read after a failed run too.
  static std::wstring Output(const ToolOutcome& outcome, std::wstring_view name) {
    return outcome.parameters.Find(name)->Text();
  }

  // The members' order matters: the folder is made before the databases in it, and as members are
  // destroyed in reverse, the databases are released before the folder goes.
  TemporaryFolder folder_;
  // Seven streets of a minute each: AB, BC, AD, BE, CF, DE and EF. Unlike the town of the Solve
  // tests, this one has a second way out of A.
  const TestNetwork town_ = Streets(R"(
      A---B---C
      |   |   |
      D---E---F)")
                                .Build(CreateWorkspace(PathText(folder_.path() / "town.lms")));
  const Ref<Workspace> outputs_ = CreateWorkspace(PathText(folder_.path() / "fleet.lms"));
  Ref<Table> routes_;
};

// Pins the tool's signature without running it. Adding, removing or moving a parameter or a schema
// field shows up here first.
TEST(VehicleRoutingToolParameters, DeclareTheClassesSchemasAndWhatIsRequired) {
  const Ref<gp::Tool> tool = gp::FindTool(L"SolveVehicleRoutingProblem");
  ASSERT_TRUE(tool);
  const gp::Parameters parameters = tool->ParameterInfo();
  ASSERT_EQ(parameters.size(), 51u);
  Texts required, dependent;
  for (const gp::Parameter& parameter : parameters) {
    if (parameter.IsRequired()) required.emplace_back(parameter.name);
    if (!parameter.dependencies.empty()) dependent.emplace_back(parameter.name);
  }
  EXPECT_EQ(required, (Texts{L"orders", L"depots", L"routes", L"time_units", L"distance_units", L"network_dataset",
                             L"output_workspace_location", L"output_unassigned_stops_name", L"output_stops_name",
                             L"output_routes_name", L"output_directions_name"}));
  EXPECT_EQ(dependent, Texts{L"feature_locator_where_clause"});
  // The positions are checked along with the names, so a parameter inserted before either of them
  // is noticed.
  EXPECT_EQ(parameters[40].name, L"solve_succeeded");
  EXPECT_EQ(parameters[50].name, L"out_route_data");
  EXPECT_FALSE(parameters[L"save_output_layer"].enabled);

  // An input parameter carries an empty record set whose table gives the fields. Where there is no
  // such table, the value itself describes them.
  const auto fields_of = [&](std::wstring_view name) {
    Texts names;
    const auto records = As<gp::RecordSetValue>(parameters[name].value);
    const Ref<Fields> fields = records && records->GetTable() ? records->GetTable()->GetFields()
                                                              : As<gp::DataValue>(parameters[name].value)->GetFields();
    for (const Field& field : *fields) names.push_back(field.name);
    return names;
  };
  const Texts orders = fields_of(L"orders");
  // The schema offered for orders leaves out what the solver keeps for itself, such as the status
  // and the network location, and the single forms of fields that appear here as lists or with a
  // number, such as DeliveryQuantities and TimeWindowStart1.
  for (const wchar_t* absent : {L"Status", L"SourceID", L"PosAlong", L"TimeWindowStart", L"DeliveryQuantity_1"}) {
    EXPECT_THAT(orders, testing::Not(testing::Contains(absent)));
  }
  EXPECT_THAT(orders, testing::IsSupersetOf({L"Shape", L"Name", L"DeliveryQuantities", L"TimeWindowStart1"}));
  EXPECT_THAT(fields_of(L"breaks"), testing::Contains(L"TimeWindowStart"));
  EXPECT_EQ(fields_of(L"out_unassigned_stops"),
            (Texts{L"ObjectID", L"Name", L"StopType", L"ViolatedConstraints", L"ViolatedConstraint_1",
                   L"ViolatedConstraint_2", L"ViolatedConstraint_3", L"ViolatedConstraint_4", L"Status"}));
  const Texts stops = fields_of(L"out_stops");
  EXPECT_THAT(stops, testing::Not(testing::Contains(L"Shape")));
  EXPECT_THAT(stops, testing::Not(testing::Contains(L"CumulTravelTime")));
  // The sequence of the leading columns is part of the expectation, not just their presence.
  EXPECT_EQ(Texts(stops.begin(), stops.begin() + 5),
            (Texts{L"ObjectID", L"Name", L"PickupQuantities", L"DeliveryQuantities", L"StopType"}));
  EXPECT_EQ(fields_of(L"out_directions").at(1), L"Shape");
}

// A barrier that its user leaves as it came adds nothing and scales by 1, as the scripting solver object's do.
TEST(VehicleRoutingToolParameters, AnEmptyBarrierAddsNoCostAndScalesByOne) {
  const Ref<gp::Tool> tool = gp::FindTool(L"SolveVehicleRoutingProblem");
  ASSERT_TRUE(tool);
  const gp::Parameters parameters = tool->ParameterInfo();
  // No value in the last member means that the field starts out null, which is not the same as
  // starting at zero: a barrier has a bearing tolerance of 30 but no bearing.
  const struct {
    const wchar_t* parameter;
    const wchar_t* field;
    std::optional<double> initial;
  } cases[] = {
      {L"point_barriers", L"AdditionalCost", 0.0},
      {L"point_barriers", L"Additional_Time", 0.0},
      {L"point_barriers", L"BearingTol", 30.0},
      {L"point_barriers", L"Bearing", std::nullopt},
      {L"line_barriers", L"ScaledCostFactor", 1.0},
      {L"line_barriers", L"ScaledTimeFactor", 1.0},
      {L"polygon_barriers", L"ScaledDistanceFactor", 1.0},
      {L"orders", L"BearingTol", 30.0},
      {L"orders", L"MaxViolationTime1", std::nullopt},
  };
  for (const auto& [parameter, field, initial] : cases) {
    const auto records = As<gp::RecordSetValue>(parameters[parameter].value);
    ASSERT_TRUE(records && records->GetTable()) << parameter;
    const Ref<Fields> fields = records->GetTable()->GetFields();
    const int index = fields->Find(field);
    ASSERT_GE(index, 0) << parameter << " " << field;
    // A null is turned into an empty optional before the comparison, so null and 0.0 cannot be
    // taken for each other.
    const Variant value = (*fields)[index].InitialValue();
    EXPECT_EQ(value.HasValue() ? std::optional(value.ToDouble()) : std::nullopt, initial) << parameter << " " << field;
  }
}

/// Refuses any impedance with a reason of its own. The tool's checks let through only settings that the vehicle
/// routing solver takes, so that only a solver like this one reaches a refusal.
class ImpedanceRefusingSolver final : public RZSolver {
 public:
  // The traits are a static member because the base class receives them before any ordinary member
  // of this class exists.
  ImpedanceRefusingSolver() : RZSolver(kTraits) {}

  // The text given here is the reason that has to come out at the end of the tool's message.
  HRESULT put_ImpedanceAttributeName(std::wstring_view /*name*/) override {
    return Fail(E_INVALIDARG, L"This solver takes no impedance.");
  }

 private:
  static inline const SolverTraits kTraits{.name = L"Impedance refusing solver", .schema = VRPSchema};

  // The base class demands the remaining overrides. The test applies settings and never solves, so
  // they need no behaviour.
  HRESULT get_ResultKindKeyword(std::wstring*) override { return E_NOTIMPL; }
  HRESULT EstimateOutputCount(IRZContext*, int32_t*) override { return E_NOTIMPL; }
  Settings DocumentSettings() override { return {}; }
  StreamLayout StreamSettings(StreamVersions) override { return {}; }
  void InternalSolve(SolveSession&) override {}
};

TEST_F(VehicleRoutingTool, ASettingThatTheSolverRefusesIsToldOnceWithItsReason) {
  // The only parameter given is the time attribute, whose value becomes the impedance that the
  // solver refuses.
  gp::Parameters parameters{{L"time_attribute", {}, gp::StringType(), gp::kRequired, L"Minutes"}};
  const Ref<Messages> messages = Make<Messages>();
  try {
    ApplyVRPSolverSettings(parameters, *Make<ImpedanceRefusingSolver>(), *town_->Describe(), nullptr, *messages);
    // Reached only if the settings were accepted; without this line the test would not notice a
    // missing exception until the message count.
    ADD_FAILURE() << "the refusal was not thrown";
  } catch (const gp::ToolError& error) {
    EXPECT_EQ(error.Code(), E_INVALIDARG);
    gp::ReportFailure(error, *messages);
  }
  // One message in all shows that the refusal is not told once where it is thrown and again where
  // it is reported.
  const std::vector<GPMessage> told = messages->All();
  ASSERT_EQ(told.size(), 1U);
  EXPECT_EQ(told[0].code, msg::kSolverSettingRefused);
  EXPECT_THAT(told[0].text, testing::EndsWith(L" This solver takes no impedance."));
}

// Hours and feet differ from the network's minutes and meters, so the solve also has to convert
// its units.
TEST_F(VehicleRoutingTool, EveryOrderIsAStopOrUnassignedOnceAndTheStopsCarryTheirQuantities) {
  const ToolOutcome solved = Solve({{L"time_units", L"Hours"}, {L"distance_units", L"Feet"}});
  ASSERT_TRUE(solved.succeeded) << solved.Log();
  EXPECT_EQ(Output(solved, L"solve_succeeded"), L"true");

  Texts names;
  const Texts stop_names = Column(L"Stops", L"Name"), types = Column(L"Stops", L"StopType");
  for (size_t k = 0; k < stop_names.size(); ++k) {
    // Stop type 0 marks an order and 1 a visit to a depot, so the depot visits are left out of the
    // names.
    if (types[k] == L"0") names.push_back(stop_names[k]);
  }
  const Texts unassigned = Column(L"UnassignedStops", L"Name");
  names.insert(names.end(), unassigned.begin(), unassigned.end());
  std::ranges::sort(names);
  // Comparing the whole sorted list catches a lost order as well as one that is both a stop and
  // unassigned, which would appear twice.
  EXPECT_EQ(names, (Texts{L"BC", L"CF", L"DE", L"EF"}));
  // Two depot visits for each van that drives, and the quantities as lists again.
  const Texts counts = Column(L"Routes", L"OrderCount");
  // A van without orders has a count of 0 and does not drive. Each of the others leaves the depot
  // and returns, which gives two visits.
  const auto driving = std::ranges::count_if(counts, [](const std::wstring& count) { return count != L"0"; });
  EXPECT_EQ(std::ranges::count(types, L"1"), 2 * driving);
  const Texts quantities = Column(L"Stops", L"DeliveryQuantities");
  for (size_t k = 0; k < stop_names.size(); ++k) {
    if (types[k] == L"0") {
      EXPECT_EQ(quantities[k], L"1 2");
    }
  }
  // Hours: each street takes a minute.
  double total = 0;
  for (const std::wstring& time : Column(L"Routes", L"TotalTime")) total += std::stod(time);
  EXPECT_GT(total, 0);
  // A tour that starts and ends at A takes whole minutes even though orders lie halfway along
  // streets: to the middle of BC and back is 1.5 + 1.5 = 3. So the hours times 60 must be a whole
  // number, up to rounding.
  EXPECT_NEAR(total * 60, std::round(total * 60), 1e-6);
}

/// Restrictions: a line across the middle of a street and a small square around the middle of another, neither of
/// which any order needs; and a point that adds nothing.
void AddBarriers(const TestNetwork& town) {
  // The tables Lines, Squares and Points go into the input database, where tests pass them as
  // barriers by path. The helper creates them, so a test calls it once.
  const Ref<Workspace> workspace = town.workspace();
  const Ref<SpatialReference> reference = town->GetSpatialReference();
  const Ref<Geometry> middle = town.Point("AD"), other = town.Point("BE");
  const Vertex at = middle->Position(), there = other->Position();
  const Ref<Table> lines = workspace->CreateTable({L"Lines",
                                                   {MakeShapeField({GeometryType::kPolyline, reference}),
                                                    {L"Name", FieldType::kString},
                                                    {L"BarrierType", FieldType::kInteger}}});
  // AD runs up and down in the sketch, so a nearly level line, 60 units wide and centred on the
  // street's middle, crosses it once. That single crossing is what the limit on intersected
  // features counts.
  lines->Insert(
      {{L"Shape", MakePolyline({{at.x - 30, at.y - 1}, {at.x + 30, at.y + 1}}, reference)}, {L"BarrierType", 0}});
  const Ref<Table> squares = workspace->CreateTable(
      {L"Squares", {MakeShapeField({GeometryType::kPolygon, reference}), {L"BarrierType", FieldType::kInteger}}});
  // Half the side of the square: 5 to each way makes it 10 by 10 units, small enough to touch BE
  // alone.
  const double r = 5;
  // The ring names its first corner again at the end, so four corners take five vertices.
  squares->Insert({{L"Shape", MakePolygon(std::vector<Vertex>{{there.x - r, there.y - r},
                                                              {there.x - r, there.y + r},
                                                              {there.x + r, there.y + r},
                                                              {there.x + r, there.y - r},
                                                              {there.x - r, there.y - r}},
                                          reference)},
                   {L"BarrierType", 0}});
  const Ref<Table> points = workspace->CreateTable(
      {L"Points", {MakeShapeField({GeometryType::kPoint, reference}), {L"BarrierType", FieldType::kInteger}}});
  // Nine tenths along DE, away from the order in that street's middle. Type 2 adds a cost, and
  // none is given.
  points->Insert({{L"Shape", town.Point("DE", 0.9)}, {L"BarrierType", 2}});
}

// Checks both sides of each limit, so a comparison that is off by one fails in one direction or
// the other.
TEST_F(VehicleRoutingTool, EachServiceLimitHoldsAtItsValueAndStopsTheRunJustBelow) {
  AddBarriers(town_);
  struct Case {
    const wchar_t* limit;
    int32_t passes;  ///< The smallest value that the problem meets.
    int32_t error;
  };
  // Four orders, two vans of at most three orders each, one barrier of each kind, each crossing one street.
  const Case kCases[] = {
      {L"MAXIMUM ORDERS", 4, msg::kInputNotLoaded},
      {L"MAXIMUM ROUTES", 2, msg::kInputNotLoaded},
      {L"MAXIMUM ORDERS PER ROUTE", 3, msg::kRouteMaxOrderCountTooHigh},
      {L"MAXIMUM POINT BARRIERS", 1, msg::kInputNotLoaded},
      {L"MAXIMUM FEATURES INTERSECTING LINE BARRIERS", 1, msg::kBarrierFeatureLimitExceeded},
      {L"MAXIMUM FEATURES INTERSECTING POLYGON BARRIERS", 1, msg::kBarrierFeatureLimitExceeded},
  };
  for (const Case& test : kCases) {
    SCOPED_TRACE(ToUtf8(test.limit));
    // For the orders the values are 4 and 3: with four orders the first passes and the second
    // stops the run.
    for (const int32_t value : {test.passes, test.passes - 1}) {
      // All three kinds of barrier are passed in every run, so one set of inputs serves all the
      // limits. The limit's name goes in quotes because it contains spaces.
      const ToolOutcome ran = Solve({{L"point_barriers", Path(L"Points")},
                                     {L"line_barriers", Path(L"Lines")},
                                     {L"polygon_barriers", Path(L"Squares")},
                                     {L"service_capabilities", Format(L"'{}' {}", test.limit, value)}});
      if (value == test.passes) {
        EXPECT_TRUE(ran.succeeded) << ran.Log();
        EXPECT_EQ(Output(ran, L"solve_succeeded"), L"true") << ran.Log();
      } else {
        EXPECT_FALSE(ran.succeeded);
        EXPECT_THAT(ran.Codes(), testing::Contains(test.error)) << ran.Log();
      }
    }
  }
}

TEST_F(VehicleRoutingTool, ALineBarrierCannotScaleCostsAndItsRefusalNamesWhatCan) {
  AddBarriers(town_);
  // Changes the type of every barrier in a table in place. The change lasts for the rest of the
  // test, so each later step starts from the types that the step before left.
  const auto barrier_type = [&](std::wstring_view table, int32_t type) {
    for (Row& barrier : OpenTable(Path(table))->Update()) {
      barrier.Set(L"BarrierType", type);
      barrier.Store();
    }
  };
  const auto solve = [&] {
    return Solve({{L"line_barriers", Path(L"Lines")}, {L"polygon_barriers", Path(L"Squares")}});
  };
  barrier_type(L"Lines", 1);
  // Type 1 on a line is caught by the tool's own checks: the run fails, and the message points to
  // the polygon barrier that can do it.
  const ToolOutcome scaling = solve();
  EXPECT_FALSE(scaling.succeeded);
  ASSERT_THAT(scaling.Codes(), testing::Contains(msg::kLineBarrierTypeRestriction)) << scaling.Log();
  EXPECT_THAT(scaling.Log(), testing::HasSubstr("a polygon barrier of BarrierType 1"));
  // An added cost is no way out: lines and polygons take none.
  barrier_type(L"Lines", 2);
  // Type 2 on a line gets past those checks and is refused by the solve, so the run succeeds while
  // solve_succeeded is false.
  const ToolOutcome adding = solve();
  ASSERT_TRUE(adding.succeeded) << adding.Log();
  EXPECT_EQ(Output(adding, L"solve_succeeded"), L"false");
  // The polygon scales.
  barrier_type(L"Lines", 0);
  // The line is a plain restriction again by now, so the outcome depends only on the polygon's new
  // type.
  barrier_type(L"Squares", 1);
  const ToolOutcome polygon = solve();
  ASSERT_TRUE(polygon.succeeded) << polygon.Log();
  EXPECT_EQ(Output(polygon, L"solve_succeeded"), L"true") << polygon.Log();
}

TEST_F(VehicleRoutingTool, AProblemThatCannotBeSolvedStillWritesItsOutputsAndSaysWhy) {
  // The orders lie further from the streets than the search goes, so the input is refused for them.
  const Ref<Table> orders = OpenTable(Path(L"Orders"));
  for (Row& order : orders->Update()) {
    const Ref<Geometry> shape = order.ShapeCopy();
    const Vertex at = shape->Position();
    // Moving the orders by 200 units, with a search of 20 meters below, puts them out of reach of
    // the streets. The shape is a copy, so it has to be set on the row and stored.
    shape->SetPosition({at.x, at.y + 200});
    order.SetShape(shape.get());
    order.Store();
  }
  // Route data is asked for on purpose, to show that the request is dropped after the failed
  // solve.
  const ToolOutcome ran = Solve({{L"save_route_data", L"true"}, {L"maximum_snap_tolerance", L"20 Meters"}});
  ASSERT_TRUE(ran.succeeded) << ran.Log();
  EXPECT_EQ(Output(ran, L"solve_succeeded"), L"false");
  EXPECT_THAT(ran.Codes(Severity::kWarning), testing::Contains(msg::kInvalidInputRows)) << ran.Log();
  EXPECT_TRUE(Column(L"Stops", L"Name").empty());
  // Unsorted on purpose: the rows keep the sequence in which the orders were inserted.
  EXPECT_EQ(Column(L"UnassignedStops", L"Name"), (Texts{L"BC", L"CF", L"EF", L"DE"}));
  EXPECT_EQ(Column(L"UnassignedStops", L"Status"), Texts(4, L"1"));
  EXPECT_EQ(Column(L"UnassignedStops", L"StopType"), Texts(4, L"0"));
  // The routes as they were given, and an empty table of directions.
  EXPECT_EQ(Column(L"Routes", L"Name"), (Texts{L"Van1", L"Van2"}));
  EXPECT_TRUE(Column(L"Directions", L"Text").empty());
  // No route data is saved after a failed solve.
  const std::wstring route_data = Output(ran, L"out_route_data");
  // The parameter still names a path. This is checked first, because an empty path would not exist
  // either, and the next check would then prove nothing.
  ASSERT_FALSE(route_data.empty());
  EXPECT_FALSE(std::filesystem::exists(ToPath(route_data)));
}

// Without orders there is too little to solve: the run goes on, says why the solve failed, and writes its outputs.
TEST_F(VehicleRoutingTool, AProblemWithoutOrdersSaysWhyItIsNotSolved) {
  // Only the rows go; the table and its fields stay, so the input is valid but empty.
  for (Row& order : OpenTable(Path(L"Orders"))->Update()) order.Delete();
  // Directions and route data both build on a solved result, so each is requested by itself to see
  // that the run copes without one.
  for (const wchar_t* output : {L"populate_directions", L"save_route_data"}) {
    SCOPED_TRACE(ToUtf8(output));
    const ToolOutcome ran = Solve({{output, L"true"}});
    ASSERT_TRUE(ran.succeeded) << ran.Log();
    EXPECT_EQ(Output(ran, L"solve_succeeded"), L"false");
    EXPECT_THAT(ran.Log(), testing::HasSubstr("Orders class is empty.")) << ran.Log();
    EXPECT_THAT(ran.Log(), testing::HasSubstr("Insufficient valid input in the RZ classes.")) << ran.Log();
    // The reasons of the solver must reach the log themselves, and not be replaced by a phrase
    // saying that there were none.
    EXPECT_THAT(ran.Log(), testing::Not(testing::HasSubstr("gave no reason")));
    // The outputs are in, the directions empty.
    EXPECT_EQ(Column(L"Routes", L"Name"), (Texts{L"Van1", L"Van2"}));
    EXPECT_TRUE(Column(L"Directions", L"Text").empty());
  }
}

/// Lets the run begin, and stops whatever asks next.
class CancelAfterTheStart final : public TrackCancel {
 public:
  bool Continue() override { return asked_++ == 0; }

 private:
  int asked_ = 0;
};

// Unlike a problem that cannot be solved, a cancel fails the run itself, and no output is created,
// not even an empty one.
TEST_F(VehicleRoutingTool, ACancelledSolveEndsTheRunWithoutOutputs) {
  const ToolOutcome ran = Solve({}, true, Make<CancelAfterTheStart>());
  EXPECT_FALSE(ran.succeeded);
  EXPECT_THAT(ran.Codes(), testing::Contains(msg::kSolveCancelled)) << ran.Log();
  EXPECT_EQ(Output(ran, L"solve_succeeded"), L"false");
  EXPECT_FALSE(outputs_->Contains(L"UnassignedStops"));
}

// A cancel at each poll of a run in turn, where a run before wrote its outputs: the run fails as cancelled and leaves
// those outputs as they were; the run after the last cancel writes them as the first did.
TEST_F(VehicleRoutingTool, ARunCancelledAtAnyPollLeavesTheOutputsOfTheRunBefore) {
  // Puts the four outputs into one text, so that a single comparison covers every row and value.
  // Geometry and blob fields are left out. A table that is missing adds its name alone, so losing
  // one that had rows changes the text.
  const auto outputs = [&] {
    std::wstring text;
    for (const wchar_t* name : {L"UnassignedStops", L"Stops", L"Routes", L"Directions"}) {
      text += std::wstring(name) + L":";
      if (!outputs_->Contains(name)) continue;
      const Ref<Table> rows = OpenTable(OutputPath(name));
      for (const Row& row : rows->Search()) {
        for (int field = 0; field < row.GetFields().Count(); ++field) {
          const FieldType type = row.GetFields()[field].type;
          if (type != FieldType::kGeometry && type != FieldType::kBlob) text += row.Text(field) + L";";
        }
        text += L"\n";
      }
    }
    return text;
  };
  const ToolOutcome first = Solve();
  ASSERT_TRUE(first.succeeded) << first.Log();
  const std::wstring before = outputs();
  int checks = 0;
  // Each pass allows one more poll than the last, until the run has polls enough to finish. The
  // loop therefore relies on a run that polls a limited number of times.
  for (;; ++checks) {
    SCOPED_TRACE(checks);
    const ToolOutcome ran = Solve({}, true, Make<StopAfter>(checks));
    if (ran.succeeded) break;
    // ElementsAre asks for exactly one abort message, so a cancel that is reported twice fails
    // here.
    ASSERT_THAT(ran.Codes(Severity::kAbort), testing::ElementsAre(E_ABORT)) << ran.Log();
    ASSERT_EQ(outputs(), before) << ran.Log();
  }
  // Guards against a tool that hardly polls, for which the loop would end at once and have checked
  // next to nothing.
  EXPECT_GT(checks, 5);
  // The rerun on unchanged inputs must give the same rows again, so this also shows that the
  // cancelled runs left nothing behind that alters a later one.
  EXPECT_EQ(outputs(), before);
}

TEST_F(VehicleRoutingTool, PointBarriersOffTheNetworkAreLeftOutWithAWarning) {
  AddBarriers(town_);
  // The barrier near DE is within reach, so the run without the far one must not warn. Otherwise
  // the warning below would say nothing about distance.
  const ToolOutcome near = Solve({{L"point_barriers", Path(L"Points")}});
  EXPECT_THAT(near.Codes(Severity::kWarning), testing::Not(testing::Contains(msg::kUnlocatedBarriersDeleted)));
  // A second barrier, further from the streets than the search goes.
  const Vertex far = town_.Point('A')->Position();
  // 50000 units to the side is far beyond the town. The row joins the barrier that is already
  // there, so the table now holds one that can be located and one that cannot.
  OpenTable(Path(L"Points"))
      ->Insert({{L"Shape", MakePoint({far.x + 50000, far.y}, town_->GetSpatialReference())}, {L"BarrierType", 0}});
  const ToolOutcome ran = Solve({{L"point_barriers", Path(L"Points")}});
  ASSERT_TRUE(ran.succeeded) << ran.Log();
  EXPECT_EQ(Output(ran, L"solve_succeeded"), L"true") << ran.Log();
  EXPECT_THAT(ran.Codes(Severity::kWarning), testing::Contains(msg::kUnlocatedBarriersDeleted)) << ran.Log();
  // Only the far barrier is counted, although the table holds two, and the solve goes on with the
  // other.
  EXPECT_THAT(ran.Log(), testing::HasSubstr("1 of the point barriers"));
}

TEST_F(VehicleRoutingTool, TheMaskOfEachUnassignedOrderHoldsTheBitsOfItsCodes) {
  // One van that takes three orders at most leaves one order with a violated order count.
  routes_->DeleteRows({.where = L"Name = 'Van2'"});
  // Four orders and one van with room for three leave a single order over, which is the one row
  // that the checks below expect.
  const ToolOutcome ran = Solve();
  ASSERT_TRUE(ran.succeeded) << ran.Log();
  EXPECT_EQ(Output(ran, L"solve_succeeded"), L"true");
  const Texts masks = Column(L"UnassignedStops", L"ViolatedConstraints");
  ASSERT_EQ(masks.size(), 1u) << ran.Log();
  uint32_t expected = 0;
  for (const wchar_t* field :
       {L"ViolatedConstraint_1", L"ViolatedConstraint_2", L"ViolatedConstraint_3", L"ViolatedConstraint_4"}) {
    const std::wstring code = Column(L"UnassignedStops", field).at(0);
    // Code n stands for bit n: codes 1 and 3 would give 2 + 8 = 10. A column without a code reads
    // as empty text and adds no bit.
    if (!code.empty()) expected |= 1u << std::stoi(code);
  }
  // Without this the next comparison could hold as 0 equals 0, with no code written at all.
  EXPECT_NE(expected, 0u);
  EXPECT_EQ(std::stoul(masks[0]), expected);
  EXPECT_EQ(std::ranges::count(Column(L"Stops", L"StopType"), L"0"), 3);
}

// The values fail at different depths. An unknown mode, attribute or source is found by comparing
// names with the network, while the clause on Streets names a real source and fails over its
// field, and so has another code.
TEST_F(VehicleRoutingTool, RefusesWhatTheNetworkDoesNotHaveBeforeItSolves) {
  const struct {
    const wchar_t* name;
    const wchar_t* value;
    int32_t error;
  } kCases[] = {
      {L"travel_mode", L"Flying", msg::kTravelModeUnknown},
      {L"time_attribute", L"Hours", msg::kNotInDomain},
      {L"distance_attribute", L"Minutes", msg::kNotInDomain},
      {L"feature_locator_where_clause", L"Rivers '1 = 1'", msg::kNotInDomain},
      {L"feature_locator_where_clause", L"Streets 'NoSuchField = 1'", msg::kInputNotLoaded},
  };
  for (const auto& [name, value, error] : kCases) {
    SCOPED_TRACE(ToUtf8(name));
    const ToolOutcome ran = Solve({{name, value}});
    EXPECT_FALSE(ran.succeeded);
    EXPECT_THAT(ran.Codes(), testing::Contains(error)) << ran.Log();
    // No output table is created, which shows that the refusal comes before anything is written.
    EXPECT_FALSE(outputs_->Contains(L"Stops"));
  }
  // The clauses' own fault is told beside them.
  const ToolOutcome twice = Solve({{L"feature_locator_where_clause", L"Streets '1 = 1';Streets '1 = 0'"}});
  EXPECT_THAT(twice.Codes(), testing::Contains(msg::kValueNotInNetwork));
  // Each clause would be accepted by itself; the fault is that two of them name the same source.
  EXPECT_THAT(twice.Log(), testing::HasSubstr("duplicate")) << twice.Log();
}

TEST_F(VehicleRoutingTool, SolvesWithATravelModeByNameWhoseImpedanceIsItsTime) {
  const ToolOutcome custom = Solve();
  ASSERT_TRUE(custom.succeeded) << custom.Log();
  // Read before the next solve, which overwrites the Routes table.
  const Texts times = Column(L"Routes", L"TotalTime");
  const ToolOutcome driving = Solve({{L"travel_mode", L"Driving Time"}});
  ASSERT_TRUE(driving.succeeded) << driving.Log();
  EXPECT_EQ(Column(L"Routes", L"TotalTime"), times);
  // The caller gave no time attribute here; the tool filled it in from the travel mode.
  EXPECT_EQ(driving.parameters.Find(L"time_attribute")->Text(), L"Minutes");

  // This mode exists in the network, unlike an unknown name, but its impedance is a distance. The
  // tool needs a time and refuses it with a code of its own.
  const ToolOutcome distance = Solve({{L"travel_mode", L"Driving Distance"}}, true);
  EXPECT_FALSE(distance.succeeded);
  EXPECT_THAT(distance.Codes(), testing::Contains(msg::kTravelModeNotTimeBased)) << distance.Log();
}

TEST_F(VehicleRoutingTool, AnAttributeParameterValueThatDoesNotConvertIsNamedWhenTheRunStops) {
  const Ref<Table> values = town_.workspace()->CreateTable({L"ParameterValues",
                                                            {{L"AttributeName", FieldType::kString},
                                                             {L"ParameterName", FieldType::kString},
                                                             {L"ParameterValue", FieldType::kString}}});
  // The attribute and the parameter are named rightly and only the value is wrong, as "tall" is no
  // number. So the error has to be about the conversion and not about an unknown name.
  values->Insert({{L"AttributeName", L"Height"}, {L"ParameterName", L"Vehicle Height"}, {L"ParameterValue", L"tall"}});
  const ToolOutcome ran =
      Solve({{L"attribute_parameter_values", Path(L"ParameterValues")}, {L"restrictions", L"Height"}});
  EXPECT_FALSE(ran.succeeded);
  // Two codes are expected: one names the value that does not convert, the other refuses the
  // parameter that supplied the table.
  EXPECT_THAT(ran.Codes(), testing::IsSupersetOf({msg::kAttributeParameterValueInvalid, msg::kValueInvalid}))
      << ran.Log();
  EXPECT_THAT(
      ran.Log(),
      testing::HasSubstr("ParameterValues: the attribute parameter values cannot be applied. See the other messages"))
      << ran.Log();
  EXPECT_FALSE(outputs_->Contains(L"Stops"));
}

TEST_F(VehicleRoutingTool, AWhereClauseNarrowsTheSourcesThatOrdersAreLocatedOn) {
  // A clause that no street meets leaves nothing to locate on. It is a valid clause all the same,
  // so the run succeeds and only the solve fails.
  const ToolOutcome none = Solve({{L"feature_locator_where_clause", L"Streets '1 = 0'"}});
  ASSERT_TRUE(none.succeeded) << none.Log();
  EXPECT_EQ(Output(none, L"solve_succeeded"), L"false");
  // The depot is lost with the orders.
  EXPECT_EQ(Column(L"UnassignedStops", L"Status"), Texts(5, L"1"));
  // Five rows in all: the depot, of type 1, comes first, and the four orders follow.
  EXPECT_EQ(Column(L"UnassignedStops", L"StopType"), (Texts{L"1", L"0", L"0", L"0", L"0"}));
  const ToolOutcome all = Solve({{L"feature_locator_where_clause", L"Streets '1 = 1'"}});
  EXPECT_EQ(Output(all, L"solve_succeeded"), L"true") << all.Log();
}

TEST_F(VehicleRoutingTool, OverridesHoldForTheSolveButNoneMayNameAPath) {
  // The override is well formed and reaches the solver settings, where its name is refused. The
  // run still ends well, with the name in its messages.
  const ToolOutcome path = Solve({{L"overrides", L"{\"VrpLogFolder\": \"/tmp\"}"}});
  ASSERT_TRUE(path.succeeded) << path.Log();
  EXPECT_EQ(Output(path, L"solve_succeeded"), L"false");
  EXPECT_THAT(path.Log(), testing::HasSubstr("VrpLogFolder"));
  // Text that is no JSON and an object without members both leave the solve without overrides, and
  // neither stops it.
  for (const wchar_t* ignored : {L"not json", L"{}"}) {
    const ToolOutcome ran = Solve({{L"overrides", ignored}});
    EXPECT_EQ(Output(ran, L"solve_succeeded"), L"true") << ran.Log();
  }
}

TEST_F(VehicleRoutingTool, AFolderThatHoldsNoDatabaseIsRefusedBeforeTheSolve) {
  // An empty folder named like a database, and a folder of shapefiles, whose fields take no names as long as those of
  // the outputs.
  for (const char* name : {"out.lms", "shapes"}) {
    const std::filesystem::path folder = folder_.path() / name;
    std::filesystem::create_directory(folder);
    gp::Environment environment(folder_.path());
    // Called directly, because the fixture's Solve already fixes the output workspace.
    const ToolOutcome ran = RunTool(*Require<gp::Tool>(gp::FindTool(L"SolveVehicleRoutingProblem")),
                                    {{L"orders", Path(L"Orders")},
                                     {L"depots", Path(L"Depots")},
                                     {L"routes", Path(L"Routes")},
                                     {L"network_dataset", town_->CatalogPath()},
                                     {L"output_workspace_location", PathText(folder)}},
                                    environment, Make<TrackCancel>());
    EXPECT_FALSE(ran.succeeded) << name;
    EXPECT_THAT(ran.Log(), testing::HasSubstr(ToUtf8(Format(L"output_workspace_location: \"{}\" is a folder "
                                                            L"that holds no database.",
                                                            PathText(folder)))))
        << name;
    // The text of a finished solve must be absent from the log, which places the refusal before
    // the solve and not at the writing of the outputs.
    EXPECT_THAT(ran.Log(), testing::Not(testing::HasSubstr("VRP Solved."))) << name;
    // The refused run must not have begun to turn the folder into a database.
    EXPECT_TRUE(std::filesystem::is_empty(folder)) << name;
  }
}

// Works on the parameters alone, as a dialog does while its user fills it in: values change,
// UpdateParameters runs, and the dependent values and states are read back. Nothing is solved.
TEST_F(VehicleRoutingTool, OutputsGoToTheirWorkspaceUnderTheirNamesAndOnlyACustomModeSetsItsParts) {
  const Ref<gp::Tool> tool = gp::FindTool(L"SolveVehicleRoutingProblem");
  gp::Parameters parameters = tool->ParameterInfo();
  gp::Environment environment(folder_.path());
  environment.SetSetting(gp::kScratchWorkspaceSetting, PathText(folder_.path()));
  parameters[L"network_dataset"].Give(town_->CatalogPath(), environment);
  parameters[L"save_route_data"].Set(true);
  tool->UpdateParameters(parameters, environment);
  // No output workspace is given here, so the outputs are named in memory, under the default names
  // of the tables.
  EXPECT_EQ(parameters[L"out_routes"].Text(), L"in_memory/Routes");
  EXPECT_EQ(parameters[L"out_unassigned_stops"].Text(), L"in_memory/UnassignedStops");
  EXPECT_EQ(parameters[L"travel_mode"].Text(), L"CUSTOM");
  EXPECT_EQ(parameters[L"time_attribute"].Text(), L"Minutes");
  const std::wstring route_data = parameters[L"out_route_data"].Text();
  // The scratch workspace is a plain folder, so the route data is placed directly in it.
  EXPECT_EQ(ToPath(route_data).parent_path(), folder_.path());
  // A new path each time it is empty.
  parameters[L"out_route_data"].Clear();
  tool->UpdateParameters(parameters, environment);
  EXPECT_NE(parameters[L"out_route_data"].Text(), route_data);
  parameters[L"save_route_data"].Set(false);
  tool->UpdateParameters(parameters, environment);
  // Once route data is no longer wanted the path is emptied, so an old one cannot linger in a run
  // that writes no file.
  EXPECT_TRUE(parameters[L"out_route_data"].IsEmpty());

  // Directions speak the engine's own language and style until others are chosen; a language that the engine lacks
  // may still be asked for. The where clauses name the sources that orders can be located on.
  EXPECT_FALSE(parameters[L"directions_language"].IsEmpty());
  // The style that is filled in must be one of those on offer, or the tool would refuse its own
  // default.
  EXPECT_THAT(parameters[L"directions_style_name"].domain.keywords,
              testing::Contains(parameters[L"directions_style_name"].Text()));
  parameters[L"directions_language"].Give(L"tlh", environment);
  tool->UpdateParameters(parameters, environment);
  EXPECT_EQ(parameters[L"directions_language"].Text(), L"tlh");
  // The language that was asked for joins the list of choices, so that the check of the value
  // against its list does not refuse it.
  EXPECT_THAT(parameters[L"directions_language"].domain.keywords, testing::Contains(L"tlh"));
  EXPECT_THAT(parameters[L"feature_locator_where_clause"].domain.columns.at(0).keywords, testing::Contains(L"Streets"));
  EXPECT_TRUE(parameters[L"feature_locator_where_clause"].Rows().empty());

  // One choice is a mode of the network and the other is "custom" in small letters, which must
  // count the same as the CUSTOM that the tool fills in. A named mode brings its own policy,
  // attributes and restrictions, so those parameters are switched off.
  const std::wstring mode = town_->schema().travel_modes.at(0).name;
  for (const std::wstring& choice : {mode, std::wstring(L"custom")}) {
    parameters[L"travel_mode"].Give(choice, environment);
    tool->UpdateParameters(parameters, environment);
    const bool custom = choice == L"custom";
    for (const wchar_t* part : {L"uturn_policy", L"time_attribute", L"restrictions", L"use_hierarchy_in_analysis"}) {
      EXPECT_EQ(parameters[part].enabled, custom) << ToUtf8(part) << " " << ToUtf8(choice);
    }
  }
}

TEST_F(VehicleRoutingTool, TheRouteDataGoesBesideADatabaseThatIsTheScratchWorkspaceHoweverItIsNamed) {
  const Ref<gp::Tool> tool = gp::FindTool(L"SolveVehicleRoutingProblem");
  const std::wstring database = PathText(folder_.path() / "town.lms");
  // A folder that is no database keeps the route data itself.
  const std::filesystem::path plain = folder_.path() / "town.lms.old";
  std::filesystem::create_directory(plain);
  // The first four are ways to name one database: bare, with one or two separators at the end, and
  // with a name inside it. In each the route data must land beside the database and not within it.
  // The last only has .lms within its name.
  for (const auto& [scratch, place] : {std::pair(database, folder_.path()),
                                       {database + L"/", folder_.path()},
                                       {database + L"//", folder_.path()},
                                       {database + L"/main", folder_.path()},
                                       {PathText(plain), plain}}) {
    SCOPED_TRACE(scratch);
    gp::Parameters parameters = tool->ParameterInfo();
    gp::Environment environment(folder_.path());
    environment.SetSetting(gp::kScratchWorkspaceSetting, scratch);
    parameters[L"network_dataset"].Give(town_->CatalogPath(), environment);
    parameters[L"save_route_data"].Set(true);
    tool->UpdateParameters(parameters, environment);
    // Only the parent folder is compared, because the name of the file is new each time.
    EXPECT_EQ(ToPath(parameters[L"out_route_data"].Text()).parent_path(), place);
  }
}

TEST_F(VehicleRoutingTool, OutputsThatExistAreReplacedWithAWarningOnlyWhereOverwritingIsAllowed) {
  const std::vector<gp::Argument> units{{L"time_units", L"Minutes"}, {L"distance_units", L"Miles"}};
  ASSERT_TRUE(Solve(units).succeeded);
  // Solves again and returns the texts of the messages about existing outputs. The severity also
  // decides how it solves: asked for warnings it allows overwriting, asked for errors it does not.
  const auto exists = [&](Severity severity) {
    Texts texts;
    for (const GPMessage& message : Solve(units, severity == Severity::kWarning).messages) {
      if (message.code == msg::kOutputExists && message.severity == severity) texts.push_back(message.text);
    }
    return texts;
  };
  // Given --overwrite, the warning does not ask for it.
  const Texts replaced = exists(Severity::kWarning);
  // One message for each of the four outputs: unassigned stops, stops, routes and directions.
  ASSERT_EQ(replaced.size(), 4u);
  EXPECT_EQ(replaced[0], L"output_unassigned_stops_name: The output \"" + OutputPath(L"UnassignedStops") +
                             L"\" exists already. Choose another name unless outputs may be overwritten, as "
                             L"--overwrite allows.");
  // Refused, the run leaves the outputs of the one before: four orders and two visits of each van.
  EXPECT_EQ(exists(Severity::kError).size(), 4u);
  // Four orders, and two vans with a start and an end each, make eight rows. They were written by
  // the last run that was allowed to overwrite.
  EXPECT_EQ(Column(L"Stops", L"Name").size(), 4u + 4u);
}

// The outputs replace those of the run before together: a write that fails on the way, as on a full disk, leaves every
// one of them as it was, and none emptied, and the run says why.
TEST_F(VehicleRoutingTool, AWriteThatFailsLeavesEveryOutputOfTheRunBefore) {
  // Directions are requested so that the fourth output has rows, whose loss would show.
  const std::vector<gp::Argument> described{{L"populate_directions", L"true"}};
  const auto outputs = [&] {
    std::vector<Texts> columns;
    for (const auto& [table, field] : {std::pair{L"UnassignedStops", L"Name"}, std::pair{L"Stops", L"Name"},
                                       std::pair{L"Routes", L"OrderCount"}, std::pair{L"Directions", L"Text"}}) {
      // A missing table gives "(none)", so it cannot be mistaken for one that is there but empty.
      columns.push_back(outputs_->FindTable(table) ? Column(table, field) : Texts{L"(none)"});
    }
    return columns;
  };
  // Changes the input enough to change the answer. With three orders a van all four are served;
  // with one a van only two are, and the other two become unassigned.
  const auto most_orders = [&](int most) {
    for (Row& route : routes_->Update()) {
      route.Set(L"MaxOrderCount", most);
      route.Store();
    }
  };
  ASSERT_TRUE(Solve(described).succeeded);
  const std::vector<Texts> before = outputs();
  most_orders(1);
  int64_t writes = 0;
  {
    // Constructed without a position, it makes no write fail and only counts them, which gives the
    // loop below its upper bound.
    const WriteFaults counting;
    ASSERT_TRUE(Solve(described).succeeded);
    writes = counting.Tried();
  }
  const std::vector<Texts> after = outputs();
  // The two states must differ, or the loop could not tell an untouched output from a replaced
  // one.
  ASSERT_NE(after, before);
  for (int64_t fail_at = 1; fail_at <= writes; ++fail_at) {
    SCOPED_TRACE(fail_at);
    // Each pass first restores the earlier state with a full solve and checks it, so a fault is
    // never tried on what the fault before left behind.
    most_orders(3);
    ASSERT_TRUE(Solve(described).succeeded);
    ASSERT_EQ(outputs(), before);
    most_orders(1);
    ToolOutcome ran;
    {
      // The fault lasts for this block alone, so that reading the outputs afterwards is not
      // disturbed by it.
      const WriteFaults fault(fail_at);
      ran = Solve(described);
    }
    // Some failed writes may not keep the run from succeeding. Then all the outputs must be new,
    // otherwise all must be old. A mixture matches neither.
    ASSERT_EQ(outputs(), ran.succeeded ? after : before) << ran.Log();
    // Its error says why, also where an output of the run before cannot be removed, and does not ask for --overwrite,
    // which was given.
    if (ran.succeeded) continue;
    Texts errors;
    for (const GPMessage& message : ran.messages) {
      if (message.severity == Severity::kError) errors.push_back(message.text);
    }
    EXPECT_THAT(errors, testing::Contains(testing::HasSubstr(L"database or disk is full (injected)")));
    EXPECT_THAT(errors, testing::Each(testing::Not(testing::HasSubstr(L"--overwrite"))));
  }
}

TEST_F(VehicleRoutingTool, AnOutputNamedLikeAFeatureDatasetReplacesNothingEvenWhereOverwritingIsAllowed) {
  // The output database gets a feature dataset with a table in it, under the very name that the
  // output is about to ask for.
  outputs_->CreateFeatureDataset(L"main", town_->GetSpatialReference());
  outputs_->CreateTable({.name = L"Kept", .fields = {{L"Name", FieldType::kString}}, .feature_dataset = L"main"});
  // Told as the parameter's error, not as an output that will be replaced, nor one that --overwrite would replace.
  for (const bool overwrite : {false, true}) {
    const ToolOutcome refused = Solve({{L"output_unassigned_stops_name", L"main"}}, overwrite);
    EXPECT_FALSE(refused.succeeded);
    EXPECT_THAT(refused.Log(), testing::HasSubstr("which is no table"));
    // The code for an existing output would suggest that overwriting could help, so it must be
    // absent at any severity, whether overwriting is on or off.
    EXPECT_THAT(refused.Codes(), testing::Not(testing::Contains(msg::kOutputExists)));
    EXPECT_THAT(refused.Codes(Severity::kWarning), testing::Not(testing::Contains(msg::kOutputExists)));
  }
  EXPECT_TRUE(outputs_->Contains(L"main", DatasetType::kFeatureDataset));
  EXPECT_TRUE(outputs_->FindTable(L"Kept"));

  // Nor does an output written before the one refused: the tool stops before it writes any.
  ASSERT_TRUE(Solve().succeeded);
  // The extra field serves as a mark. Writing the table anew would drop it, so finding it
  // afterwards shows that the unassigned stops were not touched when the name of the stops was
  // refused.
  OpenTable(OutputPath(L"UnassignedStops"))->AddField({L"Earlier", FieldType::kString});
  EXPECT_FALSE(Solve({{L"output_stops_name", L"main"}}).succeeded);
  EXPECT_GE(OpenTable(OutputPath(L"UnassignedStops"))->FieldIndex(L"Earlier"), 0);
}

TEST_F(VehicleRoutingTool, TwoOutputsOfOneNameAreRefusedBeforeTheSolve) {
  // A database tells its tables apart without regard to case, and a separator at the end of a name names the same
  // table, so the stops would replace the unassigned stops.
  struct Case {
    const wchar_t* unassigned;
    const wchar_t* stops;
    int32_t code;
  };
  // The names differ in case, not at all, and in a separator at the end. Each pair is tried with
  // and without overwriting, because permission to replace an output must not let one output of a
  // run replace another.
  for (const Case& names :
       {Case{L"Answer", L"ANSWER", msg::kOutputNameRepeated}, Case{L"Answer", L"Answer", msg::kOutputNameRepeated},
        Case{L"Answer", L"Answer/", msg::kOutputNameRepeated}}) {
    for (const bool overwrite : {true, false}) {
      SCOPED_TRACE(std::wstring(names.stops) + (overwrite ? L" overwrite" : L""));
      const ToolOutcome refused =
          Solve({{L"output_unassigned_stops_name", names.unassigned}, {L"output_stops_name", names.stops}}, overwrite);
      EXPECT_FALSE(refused.succeeded);
      std::vector<int32_t> codes;
      for (const GPMessage& message : refused.messages)
        if (message.severity == Severity::kError) codes.push_back(message.code);
      EXPECT_THAT(codes, testing::Contains(names.code));
      // Not even the first of the two may have been written, as it would be there under the shared
      // name.
      EXPECT_FALSE(outputs_->Contains(L"Answer"));
    }
  }
}

TEST_F(VehicleRoutingTool, AnOutputNameThatIsAPathIsRefusedBeforeTheSolve) {
  // Each would have put its output outside the workspace, over one of the run's own inputs.
  for (const std::wstring& name : {Path(L"Orders"), std::wstring(L"../town.lms/Orders"), std::wstring(L"sub/Stops")}) {
    // The names are an absolute path to the orders, a relative path to the same table, and a path
    // below the workspace.
    SCOPED_TRACE(name);
    const ToolOutcome refused = Solve({{L"output_stops_name", name}});
    EXPECT_FALSE(refused.succeeded);
    EXPECT_THAT(refused.Codes(Severity::kError), testing::Contains(msg::kValueInvalid));
    EXPECT_FALSE(outputs_->Contains(L"UnassignedStops"));
    const Ref<Table> orders = OpenTable(Path(L"Orders"));
    // The orders still have a field of their own and have not gained StopType, a field of the
    // stops output. Together these show that the table was not replaced.
    EXPECT_GE(orders->FindField(L"DeliveryQuantities"), 0);
    EXPECT_LT(orders->FindField(L"StopType"), 0);
  }
}

TEST_F(VehicleRoutingTool, AServerLogsEachStepAndIsProposedNoValues) {
  std::vector<int32_t> codes;
  std::wstring opened;
  // Entries of other methods are passed over. The text of the first entry is kept for the check
  // below, and the codes are gathered in the order in which they arrive.
  const ServerEnvironment server(true, [&](const ServerLogEntry& entry) {
    if (entry.method != L"GPRZVehicleRoutingProblem.Execute") return;
    EXPECT_EQ(entry.level, 5);
    EXPECT_GE(entry.elapsed_seconds, 0.0);
    if (codes.empty()) opened = entry.text;
    codes.push_back(entry.code);
  });
  const ToolOutcome ran = Solve();
  ASSERT_TRUE(ran.succeeded) << ran.Log();
  EXPECT_EQ(Output(ran, L"solve_succeeded"), L"true") << ran.Log();
  // The whole sequence is compared, so a step that is missing, repeated or out of order fails, and
  // the last code is expected twice.
  EXPECT_EQ(codes, (std::vector<int32_t>{13500, 13502, 13503, 13504, 13505, 13506, 13506}));
  EXPECT_EQ(opened, L"Network dataset opened [" + town_->CatalogPath() + L"].");
  // Nothing was proposed for the request: it is solved in a custom mode by the network's own time and distance.
  EXPECT_TRUE(ran.parameters.Find(L"travel_mode")->IsEmpty());
  // Outside a server an empty travel mode is filled in as CUSTOM. Here it stays empty, and yet the
  // time attribute is resolved for the solve.
  EXPECT_EQ(Output(ran, L"time_attribute"), L"Minutes");
  // Four orders, and two vans with two depot visits each: eight stops.
  EXPECT_EQ(Column(L"Stops", L"StopType").size(), 4u + 2u * 2u) << ran.Log();
}

/// Route data and directions of the tool, on a town in hours and feet with a time zone.
class VehicleRoutingToolRouteData : public ::testing::Test {
 protected:
  void SetUp() override {
    const Ref<Workspace> workspace = town_.workspace();
    const Ref<SpatialReference> reference = town_->GetSpatialReference();
    // Copies the shape and the name of each point into a new input table. The name is read by
    // position, as column 1 of the source, so that table must keep its name there.
    const auto copy = [&](std::wstring name, const Table& points) {
      const Ref<Table> table = workspace->CreateTable(
          {std::move(name), {MakeShapeField({GeometryType::kPoint, reference}), {L"Name", FieldType::kString}}});
      for (Row& row : const_cast<Table&>(points).Search())
        table->Insert({{L"Shape", row.Shape()}, {L"Name", row.Text(1)}});
    };
    copy(L"Depots", *Points(town_, "A"));
    copy(L"Orders", *Points(town_, "CF"));
    // The route has just a name and its two depots. Capacities and order limits are left out, so
    // nothing but time and distance shapes the tour.
    workspace
        ->CreateTable({L"Routes",
                       {{L"Name", FieldType::kString},
                        {L"StartDepotName", FieldType::kString},
                        {L"EndDepotName", FieldType::kString}}})
        ->Insert({{L"Name", L"Van"}, {L"StartDepotName", L"A"}, {L"EndDepotName", L"A"}});
  }

  // Route data is always saved, as that is what these tests examine. Directions, the time zone and
  // the output coordinate system vary from test to test.
  ToolOutcome Solve(std::wstring_view coordinate_system = {}, bool directions = true,
                    std::wstring_view time_zone = L"GEO_LOCAL", std::vector<gp::Argument> more = {}) const {
    const std::wstring inputs = town_.workspace()->Path() + L"/";
    gp::Environment environment(folder_.path());
    environment.overwrite_outputs = true;
    environment.SetSetting(gp::kScratchWorkspaceSetting, PathText(folder_.path()));
    // An empty text leaves the setting unset, which is the case in which the outputs keep the
    // network's own system.
    if (!coordinate_system.empty()) environment.SetSetting(gp::kOutputCoordinateSystemSetting, coordinate_system);
    std::vector<gp::Argument> arguments{{L"orders", inputs + L"Orders"},
                                        {L"depots", inputs + L"Depots"},
                                        {L"routes", inputs + L"Routes"},
                                        {L"network_dataset", town_->CatalogPath()},
                                        {L"output_workspace_location", outputs_->Path()},
                                        {L"default_date", L"2026-06-01"},
                                        {L"populate_directions", directions ? L"true" : L"false"},
                                        {L"distance_units", L"Miles"},
                                        {L"save_route_data", L"true"},
                                        {L"time_zone_usage_for_time_fields", std::wstring(time_zone)}};
    arguments.insert(arguments.end(), more.begin(), more.end());
    return RunTool(L"SolveVehicleRoutingProblem", arguments, environment);
  }

  /// The first vertex of the first route's line.
  Vertex FirstVertex() const {
    const Ref<Table> routes = OpenTable(outputs_->Path() + L"/Routes");
    // Returns from within the loop at the first row. A table without routes gives a default
    // vertex.
    for (Row& route : routes->Search()) return route.Shape()->Vertices().front();
    return {};
  }

  // Declared in this order for the same reason as in the other fixture: the databases need the
  // folder, and are released before it.
  TemporaryFolder folder_;
  const TestNetwork town_ = HoursAndFeet(CreateWorkspace(PathText(folder_.path() / "town.lms")));
  const Ref<Workspace> outputs_ = CreateWorkspace(PathText(folder_.path() / "fleet.lms"));
};

TEST_F(VehicleRoutingToolRouteData, OpensElsewhereWithItsDirectionsAndRecomputes) {
  const ToolOutcome solved = Solve();
  ASSERT_TRUE(solved.succeeded) << solved.Log();
  // The tool chose the path itself, so it is read from the output parameter.
  const std::filesystem::path archive = ToPath(solved.parameters.Find(L"out_route_data")->Text());
  EXPECT_EQ(archive.parent_path(), folder_.path());
  EXPECT_THAT(archive.filename().string(), testing::StartsWith("_lqs_rd"));
  CheckArchive(archive, "fleet", folder_.path());
  // The count is above zero only with directions; the test without them expects 0 from the same
  // call.
  EXPECT_GT(ReadBackAsServiceRouteData(archive, "fleet"), 0);
  // The directions of the van, one text a row: depart at the depot, arrive there again.
  const Ref<Table> directions = OpenTable(outputs_->Path() + L"/Directions");
  Texts texts;
  for (Row& row : directions->Search()) texts.push_back(row.Text(directions->FieldIndex(L"Text")));
  ASSERT_FALSE(texts.empty());
  EXPECT_THAT(ToUtf8(texts.front()), testing::HasSubstr("Start at A"));
}

TEST_F(VehicleRoutingToolRouteData, TellsTheAttributesThatTheSolveAccumulated) {
  // The tool accumulates the distance, which gives the routes their lengths.
  const ToolOutcome solved = Solve({}, false);
  ASSERT_TRUE(solved.succeeded) << solved.Log();
  const Ref<Workspace> saved = OpenRouteDataWorkspace(ToPath(solved.parameters.Find(L"out_route_data")->Text()));
  for (Row& route : saved->OpenTable(L"RouteInfo")->Search()) {
    const Json settings = Json::Parse(route.Value(L"AnalysisSettings").ToString());
    // The attribute is named as the network has it, Meters, although the solve reports its
    // distances in miles.
    EXPECT_EQ(settings[L"accumulateAttributeNames"].ToString(), L"[\"Meters\"]");
  }
}

TEST_F(VehicleRoutingToolRouteData, KeepsTheBarriersOfTheSolve) {
  // A barrier at E that only adds a cost, and so leaves the van's way open.
  const Ref<Table> toll =
      town_.workspace()->CreateTable({L"Toll",
                                      {MakeShapeField({GeometryType::kPoint, town_->GetSpatialReference()}),
                                       {L"Name", FieldType::kString},
                                       {L"BarrierType", FieldType::kInteger}}});
  // Type 2 adds a cost and closes nothing. A restriction at E could force a detour and so change
  // more than the barriers.
  toll->Insert({{L"Shape", town_.Point('E')}, {L"Name", L"Toll"}, {L"BarrierType", 2}});
  const ToolOutcome solved =
      Solve({}, false, L"GEO_LOCAL", {{L"point_barriers", town_.workspace()->Path() + L"/Toll"}});
  ASSERT_TRUE(solved.succeeded) << solved.Log();
  const Ref<Workspace> saved = OpenRouteDataWorkspace(ToPath(solved.parameters.Find(L"out_route_data")->Text()));
  std::vector<std::wstring> barriers;
  for (Row& row : saved->OpenTable(L"Barriers")->Search()) {
    // The point must come back at the very place where it was given, with its name and type
    // intact.
    EXPECT_TRUE(row.Shape() && row.Shape()->Equals(*town_.Point('E')));
    barriers.push_back(row.Value(L"Name").ToString() + L" " + row.Value(L"BarrierType").ToString());
  }
  EXPECT_THAT(barriers, testing::ElementsAre(L"Toll 2"));
}

TEST_F(VehicleRoutingToolRouteData, TheWindowOfAStopWhereTheVanWaitsIsInUtcAsItsTimesAre) {
  // The van leaves A at 08:00 in New York, and C opens at 13:00, long after the van could be there: given in local
  // times, or in UTC four hours later.
  const auto add = [&](std::wstring_view table, std::wstring field) {
    // The date fields are added here because the fixture's tables have only what its other tests
    // need.
    town_.workspace()->OpenTable(table)->AddField({std::move(field), FieldType::kDate});
  };
  add(L"Routes", L"EarliestStartTime");
  add(L"Routes", L"LatestStartTime");
  add(L"Orders", L"TimeWindowStart1");
  const auto set = [&](std::wstring_view table, std::wstring_view field, std::wstring_view name,
                       std::wstring_view time) {
    for (Row& row : town_.workspace()->OpenTable(table)->Update()) {
      // Only the row with the given name gets the time, so the other order keeps an open window.
      // The OLE date carries no zone; the tool's argument decides how the time is read.
      if (row.Value(L"Name").ToString() == name) row.Set(field, *OleDate::Parse(time));
      row.Store();
    }
  };
  // In June New York is four hours behind UTC, so 08:00 local is 12:00 UTC and 13:00 is 17:00.
  // Earliest and latest start are the same, which pins the departure and makes the van wait.
  for (const auto& [zone, start, opens] : {std::tuple{L"GEO_LOCAL", L"2026-06-01T08:00:00", L"2026-06-01T13:00:00"},
                                           std::tuple{L"UTC", L"2026-06-01T12:00:00", L"2026-06-01T17:00:00"}}) {
    SCOPED_TRACE(ToUtf8(zone));
    set(L"Routes", L"EarliestStartTime", L"Van", start);
    set(L"Routes", L"LatestStartTime", L"Van", start);
    set(L"Orders", L"TimeWindowStart1", L"C", opens);
    const ToolOutcome solved = Solve({}, true, zone);
    ASSERT_TRUE(solved.succeeded) << solved.Log();
    const std::filesystem::path archive = ToPath(solved.parameters.Find(L"out_route_data")->Text());
    CheckArchive(archive, "fleet", folder_.path());
    // Both passes must give one in the afternoon, local time. A window saved in the wrong zone
    // would be four hours off in one of them.
    EXPECT_EQ(LocalWindowStarts(archive), Texts{L"C 6/1/2026 1:00:00 PM"});
  }
}

TEST_F(VehicleRoutingToolRouteData, WithoutDirectionsHasTheirClassesEmptyWithTheirFields) {
  const ToolOutcome described = Solve();
  ASSERT_TRUE(described.succeeded) << described.Log();
  // The two runs save to different files, so the first archive is still there to be compared with
  // the second.
  const std::filesystem::path with = ToPath(described.parameters.Find(L"out_route_data")->Text());
  const ToolOutcome bare = Solve({}, false);
  ASSERT_TRUE(bare.succeeded) << bare.Log();
  const std::filesystem::path without = ToPath(bare.parameters.Find(L"out_route_data")->Text());
  EXPECT_EQ(ReadBackAsServiceRouteData(without, "fleet"), 0);
  for (const wchar_t* name : {L"DirectionPoints", L"DirectionLines"}) {
    // Names and types of the fields must match those of an archive that has directions, so a
    // reader finds the same layout in either case.
    EXPECT_EQ(FieldsWithTypes(*OpenRouteDataWorkspace(without)->OpenTable(name)),
              FieldsWithTypes(*OpenRouteDataWorkspace(with)->OpenTable(name)))
        << ToUtf8(name);
  }
  // The empty classes are in the output's coordinate system, as the routes are.
  const ToolOutcome geographic = Solve(L"EPSG:4326", false);
  ASSERT_TRUE(geographic.succeeded) << geographic.Log();
  const Ref<Workspace> shared = OpenRouteDataWorkspace(ToPath(geographic.parameters.Find(L"out_route_data")->Text()));
  const Ref<SpatialReference> expected = SpatialReference::FromCode(4326);
  for (const wchar_t* name : {L"RouteInfo", L"DirectionPoints", L"DirectionLines"}) {
    const Ref<SpatialReference> written = shared->OpenTable(name)->GetSpatialReference();
    ASSERT_TRUE(written) << ToUtf8(name);
    EXPECT_TRUE(written->IsEqual(expected.get())) << ToUtf8(name) << " is in " << ToUtf8(written->Name());
  }
}

TEST_F(VehicleRoutingToolRouteData, TheLinesOfRoutesAndDirectionsKeepTheNetworksCoordinateSystemUnlessAnotherIsSet) {
  const Ref<SpatialReference> geographic = SpatialReference::FromCode(4326);
  // True means that an output system is set. Despite the flag's name, the one set is EPSG:4326,
  // which is in degrees.
  for (const bool projected : {false, true}) {
    SCOPED_TRACE(projected);
    const ToolOutcome solved = Solve(projected ? L"EPSG:4326" : L"");
    ASSERT_TRUE(solved.succeeded) << solved.Log();
    const SpatialReference& expected = projected ? *geographic : *town_->GetSpatialReference();
    for (const wchar_t* output : {L"/Routes", L"/Directions"}) {
      const Ref<SpatialReference> written = OpenTable(outputs_->Path() + output)->GetSpatialReference();
      ASSERT_TRUE(written) << ToUtf8(output);
      EXPECT_TRUE(written->IsEqual(&expected)) << ToUtf8(output) << " is in " << ToUtf8(written->Name());
    }
  }
}

TEST_F(VehicleRoutingToolRouteData, RoutesInAnotherCoordinateSystemAgreeWithProj) {
  ASSERT_TRUE(Solve().succeeded);
  // Taken before the next solve, which replaces the routes with the same ones in the other system.
  const Vertex native = FirstVertex();
  const ToolOutcome solved = Solve(L"EPSG:4326");
  ASSERT_TRUE(solved.succeeded) << solved.Log();
  const Vertex geographic = FirstVertex();
  // PROJ's own answer for the same point, longitude first.
  const std::string answer = test::Run(ToUtf8(
      Format(L"echo {:.6f} {:.6f} | cs2cs -f %.9f EPSG:32632 +to +proj=longlat +datum=WGS84", native.x, native.y)));
  double longitude = 0, latitude = 0;
  // Exactly two numbers must be read. If cs2cs is missing or fails, this stops the test and shows
  // what came back. The height that follows them in the output is ignored.
  ASSERT_EQ(std::sscanf(answer.c_str(), "%lf %lf", &longitude, &latitude), 2) << answer;
  // A ten-millionth of a degree is about a centimetre on the ground. The coordinates are passed to
  // cs2cs with six decimals of a metre, so their rounding is far below that.
  EXPECT_NEAR(geographic.x, longitude, 1e-7);
  EXPECT_NEAR(geographic.y, latitude, 1e-7);
}

}  // namespace
}  // namespace kovu::test
