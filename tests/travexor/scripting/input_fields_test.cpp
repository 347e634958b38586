#include <gmock/gmock.h>

#include <limits>
#include <optional>
#include <utility>

#include "platform/com/error.h"
#include "platform/framework/arrays.h"
#include "platform/store/edit_scope.h"
#include "platform/store/memory/in_memory_workspace_base.h"
#include "tests/support/solving/analysis.h"
#include "tests/travexor/scripting/scripting_project.h"
#include "travexor/interfaces/class_ids/solvers.h"
#include "travexor/interfaces/scripting/insert_cursor.h"
#include "travexor/scripting/closest_facility/closest_facility_solver_object.h"
#include "travexor/scripting/last_mile/last_mile_solver_object.h"
#include "travexor/scripting/location_allocation/location_allocation_solver_object.h"
#include "travexor/scripting/od/od_cost_matrix_solver_object.h"
#include "travexor/scripting/route/route_result_object.h"
#include "travexor/scripting/route/route_solver_object.h"
#include "travexor/scripting/service_area/service_area_solver_object.h"
#include "travexor/scripting/vehicle_routing/vehicle_routing_solver_object.h"

namespace kovu::test {
namespace {

using InputFields = ScriptingProject;
using Names = std::vector<std::wstring>;

constexpr int32_t kStops = static_cast<int32_t>(RouteInput::kStops);

Names NamesOf(const std::vector<Field>& fields) {
  Names names;
  for (const Field& field : fields) names.push_back(field.name);
  return names;
}

TEST_F(InputFields, EachClassOffersItsExtraFieldsAndTheBearingsOnlyToScripts) {
  const auto route = Make<GPRZRouteSolver>();
  const auto closest = Make<GPRZClosestFacilitySolver>();
  const auto matrix = Make<GPRZODCostMatrixSolver>();
  const auto area = Make<GPRZServiceAreaSolver>();
  const auto allocation = Make<GPRZLocationAllocationSolver>();
  const auto vrp = Make<GPRZVehicleRoutingProblemSolver>();
  const auto vrp2 = Make<GPRZVehicleRoutingProblemSolver>();
  Check(vrp2->InitializeWithVersion(town_.network(), nullptr, 2));
  const auto last_mile = Make<GPRZLastMileDeliverySolver>();

  const Names bearings = {L"Bearing", L"BearingTol", L"NavLatency"};
  const auto with = [&](Names names, bool bearing_first = false) {
    names.insert(bearing_first ? names.begin() : names.end(), bearings.begin(), bearings.end());
    return names;
  };
  const Names added = {L"AdditionalTime", L"AdditionalDistance", L"AdditionalCost"};
  const Names added_cutoff = {L"AdditionalTime", L"AdditionalDistance", L"AdditionalCost", L"Cutoff"};
  const Names barrier = {L"AdditionalCost", L"Additional_Time", L"Additional_Distance"};
  const Names line_barrier = {L"ScaledCostFactor", L"ScaledTimeFactor", L"ScaledDistanceFactor"};
  const Names orders1 = {L"DeliveryQuantities", L"PickupQuantities",  L"TimeWindowStart1",
                         L"TimeWindowEnd1",     L"MaxViolationTime1", L"SpecialtyNames"};
  const Names depots1 = {L"TimeWindowStart1", L"TimeWindowEnd1"};
  const Names service_area = {L"Breaks", L"AdditionalTime", L"AdditionalDistance", L"AdditionalCost"};
  const Names demand = {L"TimeCutoff", L"DistanceCutoff", L"Bearing", L"BearingTol", L"NavLatency", L"Cutoff"};

  const struct {
    GPRZSolverBase* object;
    const wchar_t* class_name;
    Names for_script;
    Names for_service;
  } cases[] = {
      {route.get(), L"Stops", with(added), added},
      {route.get(), L"Barriers", with(barrier), barrier},
      {route.get(), L"PolylineBarriers", line_barrier, line_barrier},
      {closest.get(), L"incidents", with(added_cutoff), added_cutoff},
      {closest.get(), L"Facilities", with(added_cutoff), added_cutoff},
      {closest.get(), L"Stops", {}, {}},
      {matrix.get(), L"ORIGINS", with({L"Cutoff"}), {L"Cutoff"}},
      {matrix.get(), L"Destinations", bearings, {}},
      {matrix.get(), L"Origin", {}, {}},
      {area.get(), L"FACILITIES", with(service_area), service_area},
      {allocation.get(), L"DemandPoints", demand, {L"Cutoff"}},
      {allocation.get(), L"Facilities", bearings, {}},
      {vrp.get(), L"orders", with(orders1, true), orders1},
      {vrp.get(), L"Depots", with(depots1, true), depots1},
      {vrp.get(), L"Routes", {L"Capacities", L"SpecialtyNames"}, {L"Capacities", L"SpecialtyNames"}},
      {vrp2.get(), L"Orders", bearings, {}},
      {vrp2.get(), L"Depots", bearings, {}},
      {vrp2.get(), L"Routes", {}, {}},
      {last_mile.get(), L"orders", bearings, {}},
      {last_mile.get(), L"Depots", bearings, {}},
      {last_mile.get(), L"Barriers", bearings, {}},
      {last_mile.get(), L"Routes", {}, {}},
  };
  for (const auto& [object, class_name, for_script, for_service] : cases) {
    EXPECT_EQ(NamesOf(object->ExtraFieldsOf(class_name, ExtraFieldsFor::kScript)), for_script) << class_name;
    EXPECT_EQ(NamesOf(object->ExtraFieldsOf(class_name, ExtraFieldsFor::kRoutingService)), for_service) << class_name;
  }

  const std::vector<Field> stops = route->ExtraFieldsOf(L"Stops", ExtraFieldsFor::kScript);
  EXPECT_FALSE(stops[3].default_value.HasValue());
  EXPECT_EQ(stops[4].default_value.ToDouble(), 30.0);
  EXPECT_FALSE(stops[5].default_value.HasValue());
}

// A script's fields are added all together or not at all, so a refused one leaves the class as it was.
TEST_F(InputFields, AScriptAddsFieldsOfItsOwnOnlyWhenEveryOneOfThemIsSound) {
  const auto route = Script<GPRZRouteSolver>();
  const Ref<Table> stops = FindMember<Table>(Get(route->context(), &IRZContext::get_Classes), L"Stops");
  const InputFieldDescription note{.name = L"Note", .type = 4, .length = 20};
  const struct {
    std::vector<InputFieldDescription> fields;
    std::wstring error;
  } refusals[] = {
      {{}, L"You must specify at least one field definition."},
      {{note, {.name = L"Name", .type = 4}}, L"Field with this name already exists: \"Name\""},
      {{note, {.name = L"Picture", .type = 8}}, L"Invalid field type: \"Blob\""},
      {{note, {.name = L"Outline", .type = 7}}, L"Invalid field type: \"7\""},
      {{note, {.name = L"Odd", .type = 42}}, L"Invalid field type: \"42\""},
      {{note, {.name = L"Weight", .type = 3, .default_value = L"heavy"}}, L"Invalid field default: \"heavy\""},
      {{note, {.name = L"2nd", .type = 1}}, L"Invalid field name: \"2nd\""},
      {{note, {.name = L"NOTE", .type = 1}}, L"Invalid field name: \"NOTE\""},
  };
  for (const auto& [fields, error] : refusals) {
    SCOPED_TRACE(ToUtf8(error));
    EXPECT_EQ(route->AddFields(kStops, fields), E_FAIL);
    const std::optional<ErrorInfo> refused = GetErrorInfo();
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->description, error);
    EXPECT_LT(stops->FindField(L"Note"), 0);
  }
  // A default turns into the type of its field; only a text keeps a length, and a Guid takes no default.
  ASSERT_OK(route->AddFields(kStops, {note,
                                      {.name = L"Crates", .type = 0, .length = 20, .default_value = 3.0},
                                      {.name = L"When", .type = 14},
                                      {.name = L"Tag", .type = 10, .default_value = L"not a guid"}}));
  EXPECT_GE(stops->FindField(L"When"), 0);
  const Fields& added = *stops->GetFields();
  const Field& crates = added[stops->FindField(L"Crates")];
  EXPECT_EQ(crates.type, FieldType::kSmallInteger);
  EXPECT_EQ(crates.default_value.Type(), VT_I2);
  EXPECT_EQ(crates.default_value.ToInt32(), 3);
  EXPECT_EQ(crates.length, 0);
  EXPECT_FALSE(added[stops->FindField(L"Tag")].default_value.HasValue());
  EXPECT_EQ(added[stops->FindField(L"Note")].length, 20);
}

// The fields that a script's rows carry beside those of the analysis, the closest facility's "ID" and the fields that
// the script added, go in from a table of the same field names and from an insert cursor that names them.
TEST_F(InputFields, TheFieldsAScriptAddsOrAnAnalysisKeepsForItGoInFromATableAndAnInsertCursor) {
  const Ref<Workspace> memory = CreateMemoryWorkspace(L"Inputs");
  const Ref<Table> calls = memory->CreateTable({L"Calls",
                                                {MakeShapeField({GeometryType::kPoint, town_->GetSpatialReference()}),
                                                 {L"Name", FieldType::kString},
                                                 {L"ID", FieldType::kString},
                                                 {L"Note", FieldType::kString}}});
  calls->Insert({{L"Shape", town_.Point("BC", 0.5, 5)}, {L"Name", L"loaded"}, {L"ID", L"c-1"}, {L"Note", L"first"}});

  const auto closest = Script<GPRZClosestFacilitySolver>();
  constexpr int32_t kIncidents = static_cast<int32_t>(ClosestFacilityInput::kIncidents);
  ASSERT_OK(closest->AddFields(kIncidents, {{.name = L"Note", .type = 4, .length = 20}}));
  ASSERT_OK(closest->Load(kIncidents, calls.get(), nullptr, false, 10));
  Ref<IGPRZSolverInsertCursor> cursor;
  ASSERT_OK(
      closest->InsertCursor(kIncidents, Make<StringArray>(Names{L"SHAPE@XY", L"Name", L"ID", L"Note"}), true, &cursor));
  int32_t id = 0;
  ASSERT_OK(cursor->InsertRow({town_.Point("DE", 0.5, 5), L"inserted", L"c-2", L"second"}, &id));
  ASSERT_OK(cursor->Flush());

  std::vector<std::vector<std::wstring>> rows;
  const Ref<Table> incidents = FindMember<Table>(Get(closest->context(), &IRZContext::get_Classes), L"Incidents");
  const auto text = [](const Variant& value) { return value.HasValue() ? value.ToString() : std::wstring(); };
  for (const Row& row : incidents->Search()) {
    rows.push_back({text(row.Value(L"Name")), text(row.Value(L"ID")), text(row.Value(L"Note"))});
  }
  EXPECT_EQ(rows,
            (std::vector<std::vector<std::wstring>>{{L"loaded", L"c-1", L"first"}, {L"inserted", L"c-2", L"second"}}));
}

// 5 m beside BC, 20 m along it from B, where BE runs south.
TEST_F(InputFields, AStopsBearingFromAScriptChoosesTheStreetThatRunsThatWay) {
  const Ref<Workspace> memory = CreateMemoryWorkspace(L"Inputs");
  const Ref<Table> fixes = memory->CreateTable({L"Fixes",
                                                {MakeShapeField({GeometryType::kPoint, town_->GetSpatialReference()}),
                                                 {L"Name", FieldType::kString},
                                                 {L"Bearing", FieldType::kDouble},
                                                 {L"BearingTol", FieldType::kDouble}}});
  fixes->Insert(
      {{L"Shape", town_.Point("BC", 0.2, 5)}, {L"Name", L"south"}, {L"Bearing", 180.0}, {L"BearingTol", 20.0}});
  fixes->Insert({{L"Shape", town_.Point("BC", 0.2, 5)}, {L"Name", L"any way"}});

  const auto route = Script<GPRZRouteSolver>();
  ASSERT_EQ(route->Load(kStops, fixes.get(), nullptr, false, 10), S_OK);

  const Ref<Table> stops = FindMember<Table>(Get(route->context(), &IRZContext::get_Classes), L"Stops");
  const Ref<Table> streets = town_.workspace()->OpenTable(L"Streets");
  std::vector<std::wstring> chosen;
  std::vector<double> tolerances;
  for (const Row& stop : stops->Search()) {
    chosen.emplace_back(streets->GetRow(stop.Value(L"SourceOID").ToInt64())->Value(L"Name").Text());
    const Variant tolerance = stop.Value(L"BearingTol");
    tolerances.push_back(tolerance.HasValue() ? tolerance.ToDouble() : -1);
  }
  EXPECT_EQ(chosen, (std::vector<std::wstring>{L"BE", L"BC"}));
  // The class keeps what the script gave, for locating again at the solve; a stop that gave no tolerance takes the
  // field's default, with which it was located.
  EXPECT_EQ(tolerances, (std::vector<double>{20, 30}));
}

/// Two stops whose names come from a text field of the given length, in a table in memory.
Ref<Table> NamedStops(const TestNetwork& town, int32_t name_length) {
  const Ref<Table> table = CreateMemoryWorkspace(L"Inputs")->CreateTable(
      {L"Named",
       {MakeShapeField({GeometryType::kPoint, town->GetSpatialReference()}),
        {.name = L"Name", .type = FieldType::kString, .length = name_length}}});
  table->Insert({{L"Shape", town.Point("AB", 0.5, 5)}, {L"Name", L"west"}});
  table->Insert({{L"Shape", town.Point("BC", 0.5, 5)}, {L"Name", L"east"}});
  return table;
}

/// The warnings of the object's next solve.
std::vector<GPMessage> WarningsOfASolve(GPRZSolverBase& object) {
  Ref<IGPRZSolverResult> result;
  Check(object.Solve(&result));
  Ref<Messages> messages;
  Check(Require<GPRZSolverResultBase>(result)->GetMessages(MessageFilter::kWarnings, &messages));
  return messages ? messages->All() : std::vector<GPMessage>();
}

const auto kLongerTexts = testing::Field(&GPMessage::code, 30194);

// What a load warns of goes with the next solve: here a text field of the input meant for longer texts than the
// class's field.
TEST_F(InputFields, ALoadFromLongerTextFieldsWarnsOfThemWithTheNextSolve) {
  const Ref<Table> wide = NamedStops(town_, 100000);
  const Ref<Table> narrow = NamedStops(town_, 20);
  const auto route = Script<GPRZRouteSolver>();

  ASSERT_EQ(route->Load(kStops, wide.get(), nullptr, false, 10), S_OK);
  const std::vector<GPMessage> first = WarningsOfASolve(*route);
  EXPECT_THAT(first, testing::Contains(kLongerTexts).Times(1));
  EXPECT_THAT(first, testing::Contains(testing::Field(&GPMessage::text, testing::HasSubstr(L"[Stops:Name]"))));
  EXPECT_THAT(WarningsOfASolve(*route), testing::Not(testing::Contains(kLongerTexts)));
  ASSERT_EQ(route->Load(kStops, narrow.get(), nullptr, false, 10), S_OK);
  EXPECT_THAT(WarningsOfASolve(*route), testing::Not(testing::Contains(kLongerTexts)));
  // So does a mapping's default that the field cannot hold, as an insert cursor's text that it cannot hold does, where
  // a row takes it: once for the load. Where every row has a name of its own, the default is written nowhere.
  const Ref<Table> gap = NamedStops(town_, 20);
  gap->Insert({{L"Shape", town_.Point("AB", 0.25, 5)}});
  const struct {
    Table* input;
    const wchar_t* mapped;
    int default_length;
    int warnings;
  } defaults[] = {{narrow.get(), L"", 500, 0},
                  {narrow.get(), L"", 100000, 1},
                  {narrow.get(), L"Name", 100000, 0},
                  {gap.get(), L"Name", 100000, 1},
                  {gap.get(), L"Name", 500, 0}};
  for (const auto& [input, mapped, default_length, warnings] : defaults) {
    Ref<IRZClassFieldMap> map;
    ASSERT_OK(route->FieldMappings(kStops, false, input, &map));
    ASSERT_OK(map->put_MappedFieldName(L"Name", mapped));
    ASSERT_OK(map->put_DefaultValue(L"Name", Variant(std::wstring(default_length, L'x'))));
    ASSERT_EQ(route->Load(kStops, input, map.get(), false, 10), S_OK);
    EXPECT_THAT(WarningsOfASolve(*route), testing::Contains(kLongerTexts).Times(warnings))
        << ToUtf8(mapped) << " " << default_length << " " << input->RowCount();
  }
}

// A load's warnings go with the next solve while rows that it wrote are in the analysis. Initialize on the network or
// on another context starts anew, in other classes; on the object's own context the rows stay, and so do their
// warnings, unless the rows have been deleted.
TEST_F(InputFields, TheWarningsOfALoadGoWithTheRowsThatItWrote) {
  enum class Then { kInitializeOnTheNetwork, kInitializeOnAnother, kInitializeOnItsOwn, kDelete, kClear };
  using enum Then;
  const struct {
    std::vector<Then> steps;
    int64_t rows;
    int warnings;
  } cases[] = {
      {{kInitializeOnTheNetwork}, 2, 0},      {{kInitializeOnAnother}, 2, 0},
      {{kInitializeOnItsOwn}, 4, 1},          {{kDelete}, 2, 0},
      {{kDelete, kInitializeOnItsOwn}, 2, 0}, {{kClear}, 2, 0},
  };
  for (const auto& [steps, rows, warnings] : cases) {
    SCOPED_TRACE(testing::PrintToString(steps.size()) + " steps, the last " +
                 testing::PrintToString(static_cast<int>(steps.back())));
    const auto route = Script<GPRZRouteSolver>();
    const auto other = Script<GPRZRouteSolver>();
    ASSERT_EQ(route->Load(kStops, NamedStops(town_, 100000).get(), nullptr, false, 10), S_OK);
    const auto stops = [&] { return FindMember<Table>(Get(route->context(), &IRZContext::get_Classes), L"Stops"); };
    bool append = true;
    for (const Then step : steps) {
      if (step == kDelete) stops()->DeleteAllRows();
      if (step == kClear) append = false;
      const Ref<IUnknown> source = step == kInitializeOnTheNetwork ? Ref<IUnknown>(town_.network())
                                   : step == kInitializeOnAnother  ? Ref<IUnknown>(other->context())
                                   : step == kInitializeOnItsOwn   ? Ref<IUnknown>(route->context())
                                                                   : nullptr;
      if (source) {
        ASSERT_EQ(route->Initialize(source.get(), nullptr, nullptr), S_OK);
      }
    }
    ASSERT_EQ(route->Load(kStops, NamedStops(town_, 20).get(), nullptr, append, 10), S_OK);
    EXPECT_EQ(stops()->RowCount(), rows);
    EXPECT_THAT(WarningsOfASolve(*route), testing::Contains(kLongerTexts).Times(warnings));
  }
}

// Emptied, a class forgets the warnings of the loads into it, whichever way its rows went, also where an undone edit
// took them away, and rows that a script then writes into it itself take none of them, though they take the IDs of the
// loaded rows again.
TEST_F(InputFields, AnEmptiedClassForgetsTheWarningsOfItsLoadsWhateverRowsAScriptWritesIntoIt) {
  enum class Emptied { kAllAtOnce, kOneByOne, kByUndoingTheLoad, kNot };
  using enum Emptied;
  const struct {
    Emptied emptied;
    int warnings;
  } cases[] = {{kAllAtOnce, 0}, {kOneByOne, 0}, {kByUndoingTheLoad, 0}, {kNot, 1}};
  for (const auto& [emptied, warnings] : cases) {
    SCOPED_TRACE(static_cast<int>(emptied));
    const auto route = Script<GPRZRouteSolver>();
    const Ref<Table> stops = FindMember<Table>(Get(route->context(), &IRZContext::get_Classes), L"Stops");
    const auto workspace = Require<InMemoryWorkspaceBase>(stops->GetWorkspace());
    const bool undone = emptied == kByUndoingTheLoad;
    if (undone) workspace->StartEditing(true);
    {
      std::optional<EditScope> operation;
      if (undone) operation.emplace(workspace.get());
      // A load that appends empties the class of nothing itself.
      ASSERT_EQ(route->Load(kStops, NamedStops(town_, 100000).get(), nullptr, undone, 10), S_OK);
      if (operation) operation->Commit();
    }
    std::vector<Ref<Row>> copies;
    for (Row& row : stops->Search()) {
      const Ref<Row> copy = stops->CreateRowBuffer();
      for (int field = 0; field < row.GetFields().Count(); ++field) {
        if (field == row.GetFields().ShapeIndex()) {
          copy->SetShape(row.Shape());
        } else if (field != row.GetFields().IdIndex()) {
          copy->Set(field, row.Value(field));
        }
      }
      copies.push_back(copy);
    }
    const std::vector<int64_t> loaded = stops->SelectIds();
    if (undone) workspace->UndoEditOperation();
    if (emptied == kAllAtOnce) stops->DeleteAllRows();
    for (const int64_t id : loaded) {
      if (emptied == kOneByOne || (emptied == kNot && id == loaded.back())) stops->GetRow(id)->Delete();
    }
    for (const Ref<Row>& copy : copies) stops->Insert(*copy);
    ASSERT_EQ(stops->SelectIds().front(), loaded.front());
    EXPECT_THAT(WarningsOfASolve(*route), testing::Contains(kLongerTexts).Times(warnings));
  }
}

// Each load's warnings go with its own rows, whoever deletes them and whatever rows of other loads stay in the class.
TEST_F(InputFields, EachLoadsWarningsGoWithItsOwnRows) {
  const struct {
    int32_t later_length;
    bool delete_the_first;
    int warnings;
  } cases[] = {{20, true, 0}, {20, false, 1}, {100000, true, 1}, {100000, false, 1}};
  for (const auto& [later_length, delete_the_first, warnings] : cases) {
    SCOPED_TRACE(testing::Message() << later_length
                                    << (delete_the_first ? ", the first deleted" : ", the later deleted"));
    const auto route = Script<GPRZRouteSolver>();
    ASSERT_EQ(route->Load(kStops, NamedStops(town_, 100000).get(), nullptr, false, 10), S_OK);
    const Ref<Table> stops = FindMember<Table>(Get(route->context(), &IRZContext::get_Classes), L"Stops");
    const std::vector<int64_t> first = stops->SelectIds();
    ASSERT_EQ(first.size(), 2);
    ASSERT_EQ(route->Load(kStops, NamedStops(town_, later_length).get(), nullptr, true, 10), S_OK);
    std::vector<int64_t> later = stops->SelectIds();
    std::erase_if(later, [&](int64_t id) { return id <= first.back(); });
    stops->DeleteRows({.ids = delete_the_first ? first : later});
    EXPECT_EQ(stops->RowCount(), 2);
    EXPECT_THAT(WarningsOfASolve(*route), testing::Contains(kLongerTexts).Times(warnings));
  }
}

// A load that fails says so at once; what it would have warned of comes with a later solve only for the rows that it
// wrote before it failed.
TEST_F(InputFields, AFailedLoadWarnsWithTheNextSolveOnlyOfTheRowsItLeft) {
  const auto refused_after = [&](std::vector<std::wstring> curb_approaches) {
    const Ref<Table> table = CreateMemoryWorkspace(L"Inputs")->CreateTable(
        {L"Refused",
         {MakeShapeField({GeometryType::kPoint, town_->GetSpatialReference()}),
          {.name = L"Name", .type = FieldType::kString, .length = 100000},
          {L"CurbApproach", FieldType::kString}}});
    curb_approaches.push_back(L"sideways");
    for (const std::wstring& curb : curb_approaches)
      table->Insert({{L"Shape", town_.Point("AB", 0.5, 5)}, {L"Name", L"west"}, {L"CurbApproach", curb}});
    return table;
  };
  const auto route = Script<GPRZRouteSolver>();
  ASSERT_EQ(route->Load(kStops, NamedStops(town_, 20).get(), nullptr, false, 10), S_OK);
  const auto stops = [&] { return Get(route, &GPRZRouteSolver::get_Count, kStops); };

  EXPECT_TRUE(Failed(route->Load(kStops, refused_after({}).get(), nullptr, true, 10)));
  ASSERT_EQ(stops(), 2);
  EXPECT_THAT(WarningsOfASolve(*route), testing::Not(testing::Contains(kLongerTexts)));

  EXPECT_TRUE(Failed(route->Load(kStops, refused_after({L"0"}).get(), nullptr, true, 10)));
  ASSERT_EQ(stops(), 3);
  EXPECT_THAT(WarningsOfASolve(*route), testing::Contains(kLongerTexts).Times(1));
}

// The rows that a failed load wrote stay as those of a load that succeeds: in the class's units, and known by the IDs
// of their input rows. The load still fails with its own error.
TEST_F(InputFields, TheRowsThatAFailedLoadLeavesAreThoseThatALoadGives) {
  const Ref<Table> input = CreateMemoryWorkspace(L"Inputs")->CreateTable(
      {L"Refused",
       {MakeShapeField({GeometryType::kPoint, town_->GetSpatialReference()}),
        {L"Attr_Minutes", FieldType::kDouble},
        {L"CurbApproach", FieldType::kString}}});
  for (const wchar_t* curb : {L"0", L"0", L"sideways"})
    input->Insert({{L"Shape", town_.Point("AB", 0.5, 5)}, {L"Attr_Minutes", 0.5}, {L"CurbApproach", curb}});
  const auto route = Script<GPRZRouteSolver>(Units::kHours);
  const HRESULT refused = route->Load(kStops, input.get(), nullptr, false, 10);
  EXPECT_TRUE(Failed(refused));
  EXPECT_THAT(ToUtf8(ErrorDescription(refused)), testing::HasSubstr("sideways"));
  const Ref<Table> stops = FindMember<Table>(Get(route->context(), &IRZContext::get_Classes), L"Stops");
  ASSERT_EQ(stops->RowCount(), 2);
  for (const Row& stop : stops->Search()) EXPECT_DOUBLE_EQ(stop.Value(L"Attr_Minutes").ToDouble(), 30);
  const Ref<GPRZRouteSolverResult> result = Solve<GPRZRouteSolverResult>(*route);
  EXPECT_EQ(Column(*result, static_cast<int32_t>(RouteOutput::kStops), L"ORIG_FID"), (Names{L"1", L"2"}));
}

// A column of a CSV file with a fraction in any cell reads as numbers with fractions; a field of whole numbers holds
// them rounded, and the next solve says so.
TEST_F(InputFields, NumbersWithAFractionLoadRoundedIntoAWholeNumberFieldWithAWarning) {
  const Ref<Table> places = CreateMemoryWorkspace(L"Inputs")->CreateTable(
      {L"Places",
       {MakeShapeField({GeometryType::kPoint, town_->GetSpatialReference()}),
        {L"TargetDestinationCount", FieldType::kDouble}}});
  places->Insert({{L"Shape", town_.Point("AB", 0.5, 5)}, {L"TargetDestinationCount", 2.5}});
  places->Insert({{L"Shape", town_.Point("BC", 0.5, 5)}, {L"TargetDestinationCount", 1.0}});
  places->Insert({{L"Shape", town_.Point("CF", 0.5, 5)}, {L"TargetDestinationCount", 1.75}});
  const auto matrix = Script<GPRZODCostMatrixSolver>();
  ASSERT_EQ(matrix->Load(static_cast<int32_t>(ODCostMatrixInput::kOrigins), places.get(), nullptr, false, 10), S_OK);
  ASSERT_EQ(matrix->Load(static_cast<int32_t>(ODCostMatrixInput::kDestinations), places.get(), nullptr, false, 10),
            S_OK);

  const Ref<Table> origins = FindMember<Table>(Get(matrix->context(), &IRZContext::get_Classes), L"Origins");
  std::vector<int64_t> counts;
  for (const Row& origin : origins->Search()) counts.push_back(origin.Value(L"TargetDestinationCount").ToInt64());
  EXPECT_EQ(counts, (std::vector<int64_t>{2, 1, 2}));
  const auto rounded =
      testing::Field(&GPMessage::text, testing::AllOf(testing::HasSubstr(L"TargetDestinationCount"),
                                                      testing::HasSubstr(L"2.5"), testing::HasSubstr(L"rounded")));
  EXPECT_THAT(WarningsOfASolve(*matrix), testing::Contains(rounded).Times(1));
  // Whole numbers load without a word.
  places->DeleteRows({.where = L"TargetDestinationCount <> 1"});
  ASSERT_EQ(matrix->Load(static_cast<int32_t>(ODCostMatrixInput::kOrigins), places.get(), nullptr, false, 10), S_OK);
  EXPECT_THAT(WarningsOfASolve(*matrix), testing::Not(testing::Contains(rounded)));

  // A text is rounded as it reads, with its group separators, and the warning gives the number that was rounded.
  const Ref<Table> texts = CreateMemoryWorkspace(L"Texts")->CreateTable(
      {L"Places",
       {MakeShapeField({GeometryType::kPoint, town_->GetSpatialReference()}),
        {L"TargetDestinationCount", FieldType::kString}}});
  texts->Insert({{L"Shape", town_.Point("AB", 0.5, 5)}, {L"TargetDestinationCount", L" 1,234.5 "}});
  ASSERT_EQ(matrix->Load(static_cast<int32_t>(ODCostMatrixInput::kOrigins), texts.get(), nullptr, false, 10), S_OK);
  EXPECT_EQ(origins->Search()->Next()->Value(L"TargetDestinationCount").ToInt64(), 1234);
  EXPECT_THAT(WarningsOfASolve(*matrix),
              testing::Contains(testing::Field(&GPMessage::text, testing::HasSubstr(L"such as 1234.5;"))).Times(1));
}

// An insert cursor's rows go in through the load, which warns of what it changes as it does for a table's rows; what
// the class cannot hold at all is refused as its row is inserted, and nothing of it is written.
TEST_F(InputFields, AnInsertCursorsRowsAreWarnedOfAndRefusedAsATablesAre) {
  const auto matrix = Script<GPRZODCostMatrixSolver>();
  const auto origins = [&] { return FindMember<Table>(Get(matrix->context(), &IRZContext::get_Classes), L"Origins"); };
  const Fields& fields = *origins()->GetFields();
  const int32_t name_length = fields[fields.Find(L"Name")].length;
  ASSERT_GT(name_length, 0);
  const std::wstring long_name(name_length + 100, L'x');
  Ref<IGPRZSolverInsertCursor> cursor;
  ASSERT_EQ(
      matrix->InsertCursor(static_cast<int32_t>(ODCostMatrixInput::kOrigins),
                           Make<StringArray>(Names{L"SHAPE@XY", L"Name", L"TargetDestinationCount"}), false, &cursor),
      S_OK);
  int32_t id = 0;
  ASSERT_EQ(cursor->InsertRow({town_.Point("AB", 0.5, 5), long_name, 2.5}, &id), S_OK);
  for (const Variant& beyond : {Variant(int64_t{1} << 31), Variant(std::numeric_limits<double>::infinity())}) {
    const std::wstring text = beyond.TryString().value_or(L"?");
    SCOPED_TRACE(ToUtf8(text));
    const HRESULT refused = cursor->InsertRow({town_.Point("BC", 0.5, 5), L"beyond", beyond}, &id);
    EXPECT_EQ(refused, E_FAIL);
    EXPECT_EQ(ErrorDescription(refused), L"Failed to set \"TargetDestinationCount\" field to \"" + text + L"\".");
  }
  ASSERT_EQ(cursor->InsertRow({town_.Point("BC", 0.5, 5), L"short", 1}, &id), S_OK);
  ASSERT_EQ(cursor->Flush(), S_OK);

  std::vector<std::pair<size_t, int64_t>> rows;
  for (const Row& origin : origins()->Search())
    rows.emplace_back(origin.Value(L"Name").Text().size(), origin.Value(L"TargetDestinationCount").ToInt64());
  EXPECT_EQ(rows, (std::vector<std::pair<size_t, int64_t>>{{name_length, 2}, {5, 1}}));
  const auto longer =
      testing::AllOf(kLongerTexts, testing::Field(&GPMessage::text, testing::HasSubstr(L"[Origins:Name]")));
  const auto rounded = testing::Field(&GPMessage::text, testing::HasSubstr(L"such as 2.5;"));
  const std::vector<GPMessage> warnings = WarningsOfASolve(*matrix);
  EXPECT_THAT(warnings, testing::Contains(longer).Times(1));
  EXPECT_THAT(warnings, testing::Contains(rounded).Times(1));

  // Texts that fit and whole numbers go in without a word.
  ASSERT_EQ(
      matrix->InsertCursor(static_cast<int32_t>(ODCostMatrixInput::kOrigins),
                           Make<StringArray>(Names{L"SHAPE@XY", L"Name", L"TargetDestinationCount"}), false, &cursor),
      S_OK);
  ASSERT_EQ(cursor->InsertRow({town_.Point("AB", 0.5, 5), std::wstring(name_length, L'y'), 2}, &id), S_OK);
  cursor = nullptr;
  EXPECT_EQ(origins()->RowCount(), 1);
  EXPECT_THAT(WarningsOfASolve(*matrix),
              testing::AllOf(testing::Not(testing::Contains(kLongerTexts)), testing::Not(testing::Contains(rounded))));
}

// A field that a script adds keeps its name in a shapefile when the analysis's longer names shorten to it:
// "TimeWindowStart" and "TimeWindowEnd" number themselves, and each column holds its own field's values.
TEST_F(InputFields, AShapefileKeepsTheNameOfAnAddedFieldThatALongerNameShortensTo) {
  const auto route = Script<GPRZRouteSolver>();
  ASSERT_OK(route->AddFields(kStops, {{.name = L"TimeWindow", .type = 4, .length = 20}}));
  Ref<IGPRZSolverInsertCursor> cursor;
  ASSERT_OK(route->InsertCursor(kStops, Make<StringArray>(Names{L"SHAPE@XY", L"Name", L"TimeWindow"}), false, &cursor));
  int32_t id = 0;
  ASSERT_OK(cursor->InsertRow({town_.Point("AB", 0.5, 5), L"first", L"mornings"}, &id));
  ASSERT_OK(cursor->InsertRow({town_.Point("EF", 0.5, 5), L"second", L"evenings"}, &id));
  ASSERT_OK(cursor->Flush());
  const Ref<GPRZRouteSolverResult> result = Solve<GPRZRouteSolverResult>(*route);
  ASSERT_TRUE(Get(result, &IGPRZSolverResult::get_SolveSucceeded));

  const std::wstring path = PathText(folder_.path() / "Stops.shp");
  ASSERT_OK(result->Export(static_cast<int32_t>(RouteOutput::kStops), path));
  const Ref<Table> written = OpenTable(path);
  Names names;
  for (const Field& field : *written->GetFields()) {
    if (field.name.starts_with(L"TimeWin")) names.push_back(field.name);
  }
  EXPECT_THAT(names, testing::UnorderedElementsAre(L"TimeWindow", L"TimeWin_1", L"TimeWin_2"));
  std::vector<Names> rows;
  for (const Row& row : written->Search()) rows.push_back({row.Text(written->FindField(L"TimeWindow"))});
  EXPECT_EQ(rows, (std::vector<Names>{{L"mornings"}, {L"evenings"}}));
}

// A script's mappings made from its table map the table's own fields, such as "CustomerName", to themselves; a load
// with them adds those fields to the class, which then keep the rows' values as fields that AddFields adds do. A load
// with the default mappings adds none, nor do mappings that unmap the field, nor mappings made in a context that the
// object is given, whose classes map only their own fields.
TEST_F(InputFields, AScriptsMappingsCarryTheTablesOwnFieldsIntoTheClass) {
  const Ref<Table> calls = CreateMemoryWorkspace(L"Inputs")->CreateTable(
      {L"Calls",
       {MakeShapeField({GeometryType::kPoint, town_->GetSpatialReference()}),
        {L"Name", FieldType::kString},
        {L"CustomerName", FieldType::kString, 40},
        {L"Visits", FieldType::kInteger}}});
  calls->Insert({{L"Shape", town_.Point("BC", 0.5, 5)}, {L"Name", L"c1"}, {L"CustomerName", L"Ann"}, {L"Visits", 3}});
  calls->Insert({{L"Shape", town_.Point("DE", 0.5, 5)}, {L"Name", L"c2"}});
  const auto vrp2 = [&] {
    const auto vrp = Make<GPRZVehicleRoutingProblemSolver>();
    Check(vrp->InitializeWithVersion(town_.network(), nullptr, 2));
    return Ref<GPRZSolverBase>(vrp);
  };
  Analysis analysis(town_.network(), Create<IRZSolver>(CLSID_RZRouteSolver));
  const auto in_context = [&] {
    const auto route = Make<GPRZRouteSolver>();
    Check(route->Initialize(&analysis.context(), nullptr, nullptr));
    return Ref<GPRZSolverBase>(route);
  };
  enum class Mappings { kScripts, kUnmapped, kDefault };
  const struct {
    const char* name;
    std::function<Ref<GPRZSolverBase>()> make;
    int32_t input;
    const wchar_t* class_name;
    Mappings mappings = Mappings::kScripts;
    bool adds = true;
  } cases[] = {
      {"route", [&] { return Ref<GPRZSolverBase>(Script<GPRZRouteSolver>()); }, kStops, L"Stops"},
      {"closest facility", [&] { return Ref<GPRZSolverBase>(Script<GPRZClosestFacilitySolver>()); },
       static_cast<int32_t>(ClosestFacilityInput::kIncidents), L"Incidents"},
      {"OD cost matrix", [&] { return Ref<GPRZSolverBase>(Script<GPRZODCostMatrixSolver>()); },
       static_cast<int32_t>(ODCostMatrixInput::kOrigins), L"Origins"},
      {"service area", [&] { return Ref<GPRZSolverBase>(Script<GPRZServiceAreaSolver>()); },
       static_cast<int32_t>(ServiceAreaInput::kFacilities), L"Facilities"},
      {"location-allocation", [&] { return Ref<GPRZSolverBase>(Script<GPRZLocationAllocationSolver>()); },
       static_cast<int32_t>(LocationAllocationInput::kDemandPoints), L"DemandPoints"},
      {"vehicle routing, schema 1", [&] { return Ref<GPRZSolverBase>(Script<GPRZVehicleRoutingProblemSolver>()); }, 0,
       L"Orders"},
      {"vehicle routing, schema 2", vrp2, 100, L"Orders"},
      {"last mile", [&] { return Ref<GPRZSolverBase>(Script<GPRZLastMileDeliverySolver>()); }, 200, L"Orders"},
      {"unmapped", [&] { return Ref<GPRZSolverBase>(Script<GPRZRouteSolver>()); }, kStops, L"Stops",
       Mappings::kUnmapped, false},
      {"default mappings", [&] { return Ref<GPRZSolverBase>(Script<GPRZRouteSolver>()); }, kStops, L"Stops",
       Mappings::kDefault, false},
      {"in a context", in_context, kStops, L"Stops", Mappings::kScripts, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Ref<GPRZSolverBase> object = c.make();
    Ref<IRZClassFieldMap> map;
    if (c.mappings != Mappings::kDefault) {
      ASSERT_OK(object->FieldMappings(c.input, false, calls, &map));
      if (c.mappings == Mappings::kUnmapped) {
        ASSERT_OK(map->put_MappedFieldName(L"CustomerName", L""));
        ASSERT_OK(map->put_MappedFieldName(L"Visits", L""));
      }
    }
    ASSERT_OK(object->Load(c.input, calls, map, false, 10));
    const Ref<Table> target = FindMember<Table>(Get(object->context(), &IRZContext::get_Classes), c.class_name);
    const Names names = Get(object.get(), &GPRZSolverBase::get_FieldMappingNames, c.input, false)->Items();
    EXPECT_EQ(std::ranges::count(names, L"CustomerName"), c.adds ? 1 : 0);
    if (!c.adds) {
      EXPECT_LT(target->FindField(L"CustomerName"), 0);
      continue;
    }
    const Fields& fields = *target->GetFields();
    ASSERT_GE(target->FindField(L"Visits"), 0);
    EXPECT_EQ(fields[target->FindField(L"CustomerName")].length, 40);
    EXPECT_EQ(fields[target->FindField(L"Visits")].type, FieldType::kInteger);
    std::vector<std::pair<std::wstring, Variant>> rows;
    for (const Row& row : target->Search()) rows.emplace_back(row.Value(L"CustomerName").Text(), row.Value(L"Visits"));
    EXPECT_THAT(rows, testing::UnorderedElementsAre(std::pair(std::wstring(L"Ann"), Variant(3)),
                                                    std::pair(std::wstring(), Variant::Null())));
    // A second load with the same mappings finds the field there, and the default mappings now fill it too.
    ASSERT_OK(object->Load(c.input, calls, map, true, 10));
    ASSERT_OK(object->Load(c.input, calls, nullptr, true, 10));
    int anns = 0;
    for (const Row& row : target->Search()) anns += row.Value(L"CustomerName") == L"Ann" ? 1 : 0;
    EXPECT_EQ(anns, 3);
  }

  // The mappings offer none of the table's fields that the class could not take under its name, and load unchanged. A
  // field that a script could not add, mapped all the same, is refused before the class loses a row.
  const Ref<Table> pictures = CreateMemoryWorkspace(L"Pictures")
                                  ->CreateTable({L"Pictures",
                                                 {MakeShapeField({GeometryType::kPoint, town_->GetSpatialReference()}),
                                                  {L"Name", FieldType::kString},
                                                  {L"Customer Name", FieldType::kString},
                                                  {L"Picture", FieldType::kBlob}}});
  pictures->Insert({{L"Shape", town_.Point("BC", 0.5, 5)}, {L"Name", L"p1"}, {L"Customer Name", L"Ann"}});
  const auto route = Script<GPRZRouteSolver>();
  const Ref<IRZClassFieldMap> map = Get(route.get(), &GPRZRouteSolver::FieldMappings, kStops, false, pictures.get());
  std::wstring mapped;
  EXPECT_EQ(map->get_MappedFieldName(L"Customer Name", &mapped), S_FALSE);
  ASSERT_OK(route->Load(kStops, pictures, map, false, 10));
  ASSERT_OK(map->put_MappedFieldName(L"Picture", L"Picture"));
  EXPECT_EQ(route->Load(kStops, pictures, map, false, 10), E_FAIL);
  const std::optional<ErrorInfo> refused = GetErrorInfo();
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->description, L"Invalid field type: \"Blob\"");
  EXPECT_EQ(Get(route.get(), &GPRZRouteSolver::get_Count, kStops), 1);
}

// A table's "TimeWindowStart" fills the field of that name, whether the load takes the default mappings or the ones
// that a script reads. A schema-1 fleet's orders and depots are given theirs as "TimeWindowStart1", which the table's
// "TimeWindowStart" gives where the table has no such field.
TEST_F(InputFields, ATimeWindowLoadsByItsNameWhereverTheClassHasAFieldOfThatName) {
  const auto calls = [&](bool numbered_too) {
    std::vector<Field> fields = {MakeShapeField({GeometryType::kPoint, town_->GetSpatialReference()}),
                                 {L"Name", FieldType::kString},
                                 {L"TimeWindowStart", FieldType::kDate}};
    if (numbered_too) fields.push_back({L"TimeWindowStart1", FieldType::kDate});
    const Ref<Table> table = CreateMemoryWorkspace(L"Inputs")->CreateTable({L"Calls", fields});
    const Variant shape = town_.Point("BC", 0.5, 5);
    if (numbered_too) {
      table->Insert({{L"Shape", shape},
                     {L"Name", L"c1"},
                     {L"TimeWindowStart", OleDate{45000.5}},
                     {L"TimeWindowStart1", OleDate{45000.25}}});
    } else {
      table->Insert({{L"Shape", shape}, {L"Name", L"c1"}, {L"TimeWindowStart", OleDate{45000.5}}});
    }
    return table;
  };
  const Ref<Table> named = calls(false), numbered = calls(true);
  const auto vrp2 = Make<GPRZVehicleRoutingProblemSolver>();
  Check(vrp2->InitializeWithVersion(town_.network(), nullptr, 2));
  const auto vrp1 = Script<GPRZVehicleRoutingProblemSolver>();
  const struct {
    const char* name;
    Ref<GPRZSolverBase> object;
    int32_t input;
    const wchar_t* class_name;
    const Ref<Table>& table;
    double loaded;
  } cases[] = {
      {"route", Script<GPRZRouteSolver>(), kStops, L"Stops", named, 45000.5},
      {"last mile", Script<GPRZLastMileDeliverySolver>(), 200, L"Orders", named, 45000.5},
      {"vehicle routing, schema 2", vrp2, 100, L"Orders", named, 45000.5},
      {"vehicle routing, schema 1", vrp1, 0, L"Orders", named, 45000.5},
      {"vehicle routing, schema 1, depots", vrp1, 1, L"Depots", named, 45000.5},
      {"vehicle routing, schema 1, numbered too", vrp1, 0, L"Orders", numbered, 45000.25},
  };
  for (const auto& c : cases) {
    for (const bool read_back : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (read_back ? ", mappings read back" : ", default mappings"));
      Ref<IRZClassFieldMap> map;
      if (read_back) {
        ASSERT_OK(c.object->FieldMappings(c.input, false, c.table, &map));
      }
      ASSERT_OK(c.object->Load(c.input, c.table, map, false, 10));
      const Ref<Table> target = FindMember<Table>(Get(c.object->context(), &IRZContext::get_Classes), c.class_name);
      std::vector<Variant> loaded;
      for (const Row& row : target->Search()) loaded.push_back(row.Value(L"TimeWindowStart"));
      ASSERT_EQ(loaded.size(), 1u);
      ASSERT_TRUE(loaded[0].HasValue());
      EXPECT_DOUBLE_EQ(loaded[0].ToDouble(), c.loaded);
    }
  }
}

// A schema-1 fleet's orders take a table's "TimeWindowStart" through the mappings that a script reads back, and the
// script may give the window another field under the class's name or the numbered one, or none.
TEST_F(InputFields, AScriptGivesASchema1WindowUnderEitherOfItsNames) {
  const Ref<Table> calls = CreateMemoryWorkspace(L"Inputs")->CreateTable(
      {L"Calls",
       {MakeShapeField({GeometryType::kPoint, town_->GetSpatialReference()}),
        {L"Name", FieldType::kString},
        {L"TimeWindowStart", FieldType::kDate},
        {L"Opens", FieldType::kDate}}});
  calls->Insert({{L"Shape", town_.Point("BC", 0.5, 5)},
                 {L"Name", L"c1"},
                 {L"TimeWindowStart", OleDate{45000.5}},
                 {L"Opens", OleDate{45000.75}}});
  const struct {
    const wchar_t* name;  ///< Null for the mappings as they are read back.
    const wchar_t* field;
    std::optional<double> loaded;
  } cases[] = {
      {nullptr, nullptr, 45000.5},
      {L"TimeWindowStart", L"Opens", 45000.75},
      {L"TimeWindowStart1", L"Opens", 45000.75},
      {L"TimeWindowStart", L"", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name ? ToUtf8(c.name) + " " + ToUtf8(c.field) : "as read back");
    const auto vrp1 = Script<GPRZVehicleRoutingProblemSolver>();
    Ref<IRZClassFieldMap> map;
    ASSERT_OK(vrp1->FieldMappings(0, false, calls, &map));
    if (c.name) {
      ASSERT_OK(map->put_MappedFieldName(c.name, c.field));
    }
    ASSERT_OK(vrp1->Load(0, calls, map, false, 10));
    const Ref<Table> orders = FindMember<Table>(Get(vrp1->context(), &IRZContext::get_Classes), L"Orders");
    std::vector<Variant> loaded;
    for (const Row& row : orders->Search()) loaded.push_back(row.Value(L"TimeWindowStart"));
    ASSERT_EQ(loaded.size(), 1u);
    ASSERT_EQ(loaded[0].HasValue(), c.loaded.has_value());
    if (c.loaded) {
      EXPECT_DOUBLE_EQ(loaded[0].ToDouble(), *c.loaded);
    }
  }
}

}  // namespace
}  // namespace kovu::test
