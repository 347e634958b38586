#include <gmock/gmock.h>

#include <thread>

#include "platform/framework/arrays.h"
#include "platform/framework/settings.h"
#include "platform/store/catalog.h"
#include "platform/store/edit_scope.h"
#include "tests/support/basics/failures.h"
#include "tests/support/solving/written_routes.h"
#include "tests/support/streets/streets.h"
#include "travexor/base/settings_keys.h"
#include "travexor/context/context.h"
#include "travexor/schema/notation.h"
#include "travexor/solvers/framework/class_definitions.h"
#include "travexor/solvers/framework/context_upgrade.h"
#include "travexor/solvers/framework/schema_domains.h"
#include "travexor/solvers/framework/solver_configuration.h"

namespace kovu::test {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;

const Field& FieldOf(Table& table, std::wstring_view name) { return (*table.GetFields())[table.FieldIndex(name)]; }

std::vector<std::wstring> Candidates(Table& table, std::wstring_view field) {
  return Get(ClassDefinitionOf(table), &IRZClassDefinition::get_FieldStringArray, field);
}

/// With the classes in memory, and in a database.
class SolverContext : public ::testing::TestWithParam<bool> {
 protected:
  TemporaryFolder folder_;
  Ref<Workspace> workspace_ = GetParam() ? CreateWorkspace(PathText(folder_.path() / "layers.lms")) : nullptr;
  TestNetwork town_ = Streets("A---B").Build();
  Ref<RZSolver> solver_ = MakeIdleSolver();
};

INSTANTIATE_TEST_SUITE_P(Stored, SolverContext, ::testing::Bool());

TEST_P(SolverContext, EverySchemaGivesItsClassesAndFields) {
  // Beside the object ID and the shape. The network has two costs, one of them a time.
  const std::wstring barriers = L" Barriers:11 PolylineBarriers:5 PolygonBarriers:5";
  const std::tuple<const SolverSchema&, std::wstring_view, std::wstring> cases[] = {
      {RouteSchema, L"Route Solver", L"Stops:30 Routes:12" + barriers},
      {ClosestFacilitySchema, L"Closest Facility Solver", L"Facilities:15 Incidents:16 CFRoutes:12" + barriers},
      {ServiceAreaSchema, L"Service Area Solver", L"Facilities:15 SAPolygons:4 SALines:9" + barriers},
      {ODCostMatrixSchema, L"OD Cost Matrix Solver", L"Origins:14 Destinations:11 ODLines:6" + barriers},
      {LocationAllocationSchema, L"Location-Allocation Solver", L"Facilities:20 DemandPoints:19 LALines:8" + barriers},
      {VRPSchema, L"Vehicle Routing Problem Solver",
       L"Orders:62 Depots:16 Routes:50 DepotVisits:35 Breaks:24 RouteZones:2 RouteRenewals:4 OrderSpecialties:2 "
       L"RouteSpecialties:2 OrderPairs:3" +
           barriers},
      {LastMileDeliverySchema, L"Last Mile Delivery Solver",
       L"Orders:51 Depots:11 Routes:47 DepotVisits:27 Zones:1 OrderSpecialties:2 RouteSpecialties:2 Barriers:12 "
       L"PolylineBarriers:6 PolygonBarriers:6"},
  };
  for (const auto& [schema, solver_name, expected] : cases) {
    const Ref<IRZContext> context = BoundContext(*MakeIdleSolver(schema, solver_name), town_.network(), workspace_);
    std::vector<std::wstring> found;
    for (const auto& [name, table] : MembersOf<Table>(Get(context, &IRZContext::get_Classes))) {
      found.push_back(Format(L"{}:{}", name, table->GetFields()->Count() - 1 - table->IsFeatureClass()));
      const Ref<RZClassDefinition> definition = ClassDefinitionOf(*table);
      for (const Field& field : *table->GetFields()) {
        if (!definition->IsInput() || !(definition->UsageOf(field.name) & FieldUsage::kInput)) continue;
        if (field.type == FieldType::kOid || field.type == FieldType::kGeometry) continue;
        EXPECT_THAT(Get(definition, &IRZClassDefinition::get_FieldStringArray, field.name), Contains(field.name));
      }
    }
    EXPECT_EQ(Join(found, L" "), expected);
    EXPECT_EQ(AnalysisClass(*context, L"PolylineBarriers")->AliasName(), L"Line Barriers");
  }
}

TEST_P(SolverContext, AnotherNetworkChangesTheFamiliesAndKeepsTheRows) {
  const Ref<IRZContext> context = BoundContext(*solver_, town_.network(), workspace_);
  const Ref<Table> stops = AnalysisClass(*context, L"Stops");
  stops->Insert({{L"Name", L"Depot"}, {L"Attr_Minutes", 5.0}, {L"Attr_Meters", 7.0}});
  Check(solver_->put_RestrictionAttributeNames(Make<StringArray>(std::vector<std::wstring>{L"Gone", L"oneway"})));
  Check(solver_->put_UseHierarchy(true));

  const Ref<NetworkDescription> other = town_->Describe();
  std::ranges::find(other->attributes, L"Meters", &NetworkAttribute::name)->name = L"Length";
  std::ranges::find(other->attributes, AttributeUsage::kHierarchy, &NetworkAttribute::usage)->name = L"Rank";
  other->hierarchy_level_maxima = {2, 5, 7, 9};
  ASSERT_EQ(solver_->Bind(context, other, nullptr), S_FALSE);

  EXPECT_EQ(stops->FindField(L"Attr_Meters"), -1);
  EXPECT_EQ(stops->FindField(L"Wait_Length"), -1);
  EXPECT_EQ(ClassDefinitionOf(*stops)->UsageOf(L"Attr_Length"), 1);
  EXPECT_EQ(ClassDefinitionOf(*stops)->UsageOf(L"Cumul_Length"), 10);
  EXPECT_EQ(ClassDefinitionOf(*stops)->UsageOf(L"Cumul_Minutes"), 14);
  EXPECT_EQ(stops->GetRow(1)->Value(L"Attr_Minutes"), Variant(5.0));
  EXPECT_THAT(Get(solver_, &IRZSolverDefinition::get_RestrictionAttributeNames)->Items(), ElementsAre(L"Oneway"));
  EXPECT_EQ(Get(solver_, &IRZSolverDefinition::get_HierarchyMaxValue, 3), 7);
}

TEST_P(SolverContext, ANewOneTakesOverWhatWasAddedToItsSource) {
  const Ref<IRZContext> source = BoundContext(*solver_, town_.network());
  Table& given = *AnalysisClass(*source, L"Stops");
  given.AddField({L"Customer", FieldType::kString});
  Field curb = FieldOf(given, L"CurbApproach");
  curb.default_value = 1;
  given.AlterField(curb);
  Check(ClassDefinitionOf(given)->putref_FieldStringArray(L"Customer", {L"Client"}));

  const Ref<IRZContext> context =
      Get(solver_, &IRZSolverImpl::CreateContextInWorkspace, town_->Describe(), L"Copy", workspace_, source);
  Table& stops = *AnalysisClass(*context, L"Stops");
  EXPECT_EQ(FieldOf(stops, L"CurbApproach").default_value, Variant(1));
  EXPECT_THAT(Candidates(stops, L"Customer"), ElementsAre(L"Client"));
}

TEST_P(SolverContext, TheConfigurationSetsDefaultsAndAddsCandidates) {
  const Ref<IRZContext> context = BoundContext(*solver_, town_.network(), workspace_);
  const auto file = folder_.path() / "configuration.xml";
  const auto apply = [&](std::string_view text) {
    WriteFile(file, text);
    RZSolverConfiguration(file).Apply(L"Route Solver", *context);
  };
  apply(R"(<RZConfiguration><RZSolver name="Route Solver"><RZClassDefinition name="Stops">
      <Field name="Name" match_candidates="Name;Title;;Name"/><Field name="Missing" default_value="1"/>
      <Field name="CurbApproach" default_value="2"/><Field name="SideOfEdge" default_value="left"/>
    </RZClassDefinition><RZClassDefinition name="Missing"/></RZSolver></RZConfiguration>)");
  Table& stops = *AnalysisClass(*context, L"Stops");
  EXPECT_THAT(Candidates(stops, L"Name"), ElementsAre(L"Name", L"Title"));
  EXPECT_EQ(FieldOf(stops, L"CurbApproach").default_value, Variant(2));
  EXPECT_EQ(FieldOf(stops, L"SideOfEdge").default_value, Variant(2));
  EXPECT_FAILS(MakeHResult(0x80045024), apply("<Other/>"));
  EXPECT_FAILS(MakeHResult(0x80045025), apply("<RZConfiguration>"));
}

TEST_P(SolverContext, RelationshipsAreReplacedNotAddedAgain) {
  const Ref<IRZContext> context = BoundContext(*MakeIdleSolver(VRPSchema), town_.network(), workspace_);
  const auto helper = Require<RZClassHelper>(Get(Require<IRZContextImpl>(context), &IRZContextImpl::get_ClassHelper));
  ApplyClassRelationships(*context, VRPRelationships);
  ApplyClassRelationships(*context, std::array{RelationshipRecord{L"Routes", L"Name", L"Orders", L"RouteName"}});
  EXPECT_EQ(Get(helper->DefinitionOf(*AnalysisClass(*context, L"Routes")),
                &IRZClassDefinitionImpl::get_PrimaryRelationshipCount, L"Name"),
            1);
}

TEST(StoredSolverContext, IsNotWrittenToWhenItIsOpenedAgain) {
  const TemporaryFolder folder;
  const std::wstring path = PathText(folder.path() / "layers.lms");
  const TestNetwork town = Streets("A---B").Build();
  const Ref<RZSolver> solver = MakeIdleSolver();
  std::vector<std::pair<std::wstring, std::wstring>> tables;
  for (const auto& [name, table] :
       MembersOf<Table>(Get(BoundContext(*solver, town.network(), CreateWorkspace(path)), &IRZContext::get_Classes))) {
    tables.emplace_back(name, table->Name());
  }

  const Ref<Workspace> workspace = OpenWorkspace(path);
  workspace->SetLockTimeout({});
  const auto context = Make<RZContext>();
  Check(context->putref_Workspace(workspace));
  Check(context->Initialize(L"Opened", town->Describe()));
  Check(context->putref_Solver(solver));
  for (const auto& [name, table] : tables) {
    Check(Get(context, &IRZContext::get_Classes)->Add(name, workspace->OpenTable(table)));
  }
  std::optional<SchemaLock> other_writer;
  std::thread([&] { other_writer.emplace(OpenWorkspace(path)); }).join();
  EXPECT_EQ(context->Bind(town.network(), nullptr), S_FALSE);
  EXPECT_EQ(AnalysisClass(*context, L"Routes")->GetSpatialReference()->MDomain().max, 214748.3648);
}

TEST(OlderSolverContext, GainsTheClassesFieldsAndCodesOfToday) {
  const TestNetwork town = Streets("A---B").Build();
  const Ref<RZSolver> solver = MakeIdleSolver();
  const Ref<IRZContext> context =
      Get(solver, &IRZSolverImpl::CreateContextForVersion, town->Describe(), L"Old", 3, false);
  Table& stops = *AnalysisClass(*context, L"Stops");
  const auto curb_codes = [&] { return As<ICodedValueDomain>(FieldOf(stops, L"CurbApproach").domain)->CodeCount(); };
  stops.Insert({{L"Name", L"Depot"}});
  EXPECT_EQ(curb_codes(), 3);
  EXPECT_FALSE(AnalysisClass(*context, L"PolygonBarriers"));

  Check(Require<IRZContextEdit>(context)->Bind(town.network(), nullptr));
  EXPECT_EQ(curb_codes(), 4);
  EXPECT_TRUE(FieldOf(stops, L"LocationType").nullable);
  EXPECT_FALSE(FieldOf(*AnalysisClass(*context, L"Barriers"), L"FullEdge").nullable);
  EXPECT_GE(AnalysisClass(*context, L"PolygonBarriers")->FindField(L"Attr_Minutes"), 0);
  EXPECT_EQ(stops.RowCount(), 1);
  EXPECT_FAILS(E_UNEXPECTED, InitializeDefinition(LastMileDeliverySchema, {.version = 329}));
}

TEST(ClassDefinitions, NameTheirDomainsWholeInAnyLetterCase) {
  const Domains domains = BuildSchemaDomains(RouteSchema, kCurrentSchemaVersion, nullptr);
  const auto field_in = [&](std::wstring_view domain) {
    return schema::Integer(L"Side", FieldUsage::kInput).In(domain);
  };
  EXPECT_EQ(BuildSchemaField(field_in(L"rzsideofedge"), domains).domain->Name(), L"RZSideOfEdge");
  EXPECT_FAILS(E_UNEXPECTED, BuildSchemaField(field_in(L"SideOfEdge"), domains));
  EXPECT_FAILS(E_UNEXPECTED, BuildSchemaField(field_in(L"RZ"), domains));
}

TEST(ClassDefinitions, TakeTheRangeOfMeasuresFromTheSettings) {
  for (const auto& [setting, steps] : {std::pair(L"2500", 2500), {L"-1", 10000}, {L"1e999", 10000}, {L"many", 10000}}) {
    const ScopedSetting precision(kSettingsKey, L"RouteMDomainPrecision", setting);
    const auto routes = FindMember<RZClassDefinition>(InitializeDefinition(RouteSchema), L"Routes");
    EXPECT_EQ(routes->GetFields()->GetGeometryDef()->spatial_reference->MDomain().max, 2147483648.0 / steps);
  }
}

}  // namespace
}  // namespace kovu::test
