#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <vector>

#include "platform/framework/files.h"
#include "platform/network/turn_class.h"
#include "platform/store/catalog.h"
#include "platform/store/write_faults.h"
#include "tests/travexor/netdata/turns/turn_fixtures.h"

namespace kovu::test {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

std::wstring FeatureDatasetOf(const TestNetwork& town) {
  const std::wstring path = town->CatalogPath();
  return path.substr(0, path.rfind(L'/'));
}

/// A table "Sample" of lines beside the town's streets, with `fields` after its shape, as a turn class's template.
Ref<Table> MakeTemplate(const TestNetwork& town, std::vector<Field> fields) {
  fields.insert(fields.begin(), MakeShapeField({GeometryType::kPolyline, town->GetSpatialReference()}));
  return town.workspace()->CreateTable({.name = L"Sample", .fields = std::move(fields)});
}

/// Creates the class "MoreTurns" in the town's feature dataset from `sample`, with `more` arguments.
ToolOutcome CreateFromTemplate(const TestNetwork& town, const Table& sample, std::wstring maximum_edges,
                               std::vector<gp::Argument> more = {}) {
  std::vector<gp::Argument> arguments = {{L"out_location", FeatureDatasetOf(town)},
                                         {L"out_feature_class_name", L"MoreTurns"},
                                         {L"maximum_edges", std::move(maximum_edges)},
                                         {L"in_template_feature_class", sample.CatalogPath()}};
  arguments.insert(arguments.end(), more.begin(), more.end());
  gp::Environment environment;
  return RunTool(L"CreateTurnFeatureClass", arguments, environment);
}

TEST(CreateTurnFeatureClass, MakesATurnSourceThatTheNetworkReads) {
  const TestNetwork town = Streets(R"(
      A---B---C
          |
          D)")
                               .Build();
  const Ref<Table> sample = MakeTemplate(town, {{L"Speed limit", FieldType::kDouble},
                                                {L"NODE#", FieldType::kInteger},
                                                {L"Banned", FieldType::kInteger},
                                                {L"Edge2FID", FieldType::kInteger},
                                                {L"Edge4FCID", FieldType::kInteger},
                                                {L"Edge4FID", FieldType::kInteger},
                                                {L"Edge4Pos", FieldType::kDouble}});
  const ToolOutcome created = CreateFromTemplate(town, *sample, L"3", {{L"in_network_dataset", town->CatalogPath()}});
  ASSERT_TRUE(created.succeeded) << created.Log();
  // A template's fields of a fourth edge would make a class of four; those of the first three are the class's own.
  EXPECT_THAT(created.Codes(Severity::kWarning),
              ElementsAre(30084, 30084, 30084, 30084, gp::msg::kTurnSourceNeedsBuild));
  EXPECT_THAT(created.Log(), HasSubstr("Edge4Pos"));
  EXPECT_EQ(created.Text(L"out_turn_features"), FeatureDatasetOf(town) + L"/MoreTurns");

  const Ref<Table> turns = town.workspace()->OpenTable(L"MoreTurns");
  EXPECT_EQ(MaximumTurnEdges(*turns->GetFields()), 3);
  EXPECT_GE(turns->FindField(L"Speed_limit"), 0);
  EXPECT_LT(turns->FindField(L"NODE#"), 0);
  EXPECT_TRUE(turns->GetSpatialReference()->IsProjected());

  const Ref<NetworkDataset> network = OpenNetworkDataset(town->CatalogPath());
  ASSERT_NE(network->schema().FindSource(L"MoreTurns"), nullptr);
  EXPECT_EQ(network->schema().FindSource(L"MoreTurns")->type, NetworkSourceType::kTurnFeature);

  const Ref<Table> streets = town.workspace()->OpenTable(L"Streets");
  const Ref<Row> turn = turns->CreateRowBuffer();
  turn->Set(L"Edge1End", L"Y");
  const auto refer = [&](int n, std::string_view letters) {
    const MapPlace place = town.Midway(letters);
    turn->Set(Format(L"Edge{}FCID", n), streets->ClassId());
    turn->Set(Format(L"Edge{}FID", n), town.map().streets[place.street].oid);
    turn->Set(Format(L"Edge{}Pos", n), place.position);
  };
  refer(1, "AB");
  refer(2, "BD");
  turn->Set(L"Banned", 1);
  turn->SetShape(MakePolyline({{0, 0}, {1, 1}}, town->GetSpatialReference()));
  turns->Insert(*turn);
  network->Build();
  EXPECT_EQ(BuildErrors(*network), "");
  EXPECT_EQ(network->ElementCount(ElementType::kTurn), 1);
}

TEST(CreateTurnFeatureClass, LeavesOutOnlyTheTemplatesFieldsOfTheTurnsEdges) {
  const TestNetwork town = Streets("A---B").Build();
  // Those of the class's own edges, in any case, are its own; those beyond the maximum would make it one of more edges.
  // Names that hold no edge's reference stay, though they start like one.
  const Ref<Table> sample = MakeTemplate(town, {{L"Edge10FID", FieldType::kInteger},
                                                {L"edge2fid", FieldType::kString},
                                                {L"Edge1End", FieldType::kInteger},
                                                {L"Edge13FCID", FieldType::kInteger},
                                                {L"EdgeFID", FieldType::kInteger},
                                                {L"Edge0Pos", FieldType::kDouble},
                                                {L"Edge2Name", FieldType::kString},
                                                {L"Edge02FID", FieldType::kInteger},
                                                {L"Edge12End", FieldType::kString}});
  const ToolOutcome created = CreateFromTemplate(town, *sample, L"12");
  ASSERT_TRUE(created.succeeded) << created.Log();
  EXPECT_THAT(created.Codes(Severity::kWarning), ElementsAre(30084)) << created.Log();
  EXPECT_THAT(created.Log(), HasSubstr("Edge13FCID"));
  const Ref<Table> turns = town.workspace()->OpenTable(L"MoreTurns");
  EXPECT_EQ(MaximumTurnEdges(*turns->GetFields()), 12);
  for (const wchar_t* kept : {L"EdgeFID", L"Edge0Pos", L"Edge2Name", L"Edge02FID", L"Edge12End"}) {
    EXPECT_GE(turns->FindField(kept), 0) << ToUtf8(kept);
  }
  EXPECT_LT(turns->FindField(L"Edge13FCID"), 0);
}

TEST(CreateTurnFeatureClass, ChecksItsValues) {
  const TestNetwork town = Streets("A---B").Build();
  gp::Environment environment;
  const auto codes = [&](std::vector<gp::Argument> arguments) {
    arguments.insert(arguments.begin(), {{L"out_location", FeatureDatasetOf(town)}, {L"out_feature_class_name", L"T"}});
    return RunTool(L"CreateTurnFeatureClass", arguments, environment).Codes();
  };
  for (const auto& [edges, expected] : {std::pair{L"1", 30068}, {L"51", 30068}}) {
    EXPECT_THAT(codes({{L"maximum_edges", edges}}), ElementsAre(expected)) << edges;
  }
  EXPECT_THAT(codes({{L"maximum_edges", L"50"}}), IsEmpty());
  EXPECT_THAT(codes({{L"maximum_edges", L"2"}}), Contains(30072));
  // A turn class names a source of its network, as lists parted by ";" and where clauses hold it. In a database the
  // extension of a shapefile is part of the name.
  for (const wchar_t* name : {L"My Turns", L"Turns;Streets", L"2way", L"Turns-2", L"Order", L"Turns.shp"}) {
    const ToolOutcome refused =
        RunTool(L"CreateTurnFeatureClass",
                {{L"out_location", FeatureDatasetOf(town)}, {L"out_feature_class_name", name}}, environment);
    EXPECT_THAT(refused.Codes(), ElementsAre(30101)) << ToUtf8(name);
    EXPECT_FALSE(town.workspace()->Contains(name)) << ToUtf8(name);
    EXPECT_THAT(refused.Log(), HasSubstr(ToUtf8(name) + ": the name is not valid in its workspace. Start with a letter "
                                                        "and use only letters, digits and underscores, at most 160"));
    // A word of SQL is made of letters alone, so the message says that it is reserved too.
    if (name == std::wstring_view(L"Order")) {
      EXPECT_THAT(refused.Log(), HasSubstr("SQL's words, such as Order,"));
    }
  }

  const Ref<Workspace> elsewhere = CreateMemoryWorkspace();
  const ToolOutcome outside = RunTool(L"CreateTurnFeatureClass",
                                      {{L"out_location", elsewhere->Path()},
                                       {L"out_feature_class_name", L"T"},
                                       {L"in_network_dataset", town->CatalogPath()}},
                                      environment);
  EXPECT_THAT(outside.Codes(), ElementsAre(869));
}

// A class made in the place of another replaces it, or leaves it as it was: a write that fails on the way, as on a
// full disk, loses neither.
TEST(CreateTurnFeatureClass, AWriteThatFailsLeavesTheClassThatItWouldReplace) {
  const TemporaryFolder folder;
  const TestNetwork town = Streets("A---B").Build(CreateWorkspace(PathText(folder.path() / "town.lms")));
  gp::Environment environment;
  environment.overwrite_outputs = true;
  const auto create = [&] {
    return RunTool(L"CreateTurnFeatureClass",
                   {{L"out_location", FeatureDatasetOf(town)}, {L"out_feature_class_name", L"MoreTurns"}}, environment);
  };
  // The earlier class has a field that the new one lacks.
  const auto mark = [&] {
    OpenTable(FeatureDatasetOf(town) + L"/MoreTurns")->AddField({L"Earlier", FieldType::kString});
  };
  const auto state = [&] {
    const Ref<Table> turns = town.workspace()->FindTable(L"MoreTurns");
    return !turns ? "none" : turns->FindField(L"Earlier") >= 0 ? "earlier" : "new";
  };
  ASSERT_TRUE(create().succeeded);
  mark();
  int64_t writes = 0;
  {
    const WriteFaults counting;
    ASSERT_TRUE(create().succeeded);
    writes = counting.Tried();
  }
  ASSERT_EQ(state(), std::string("new"));
  for (int64_t fail_at = 1; fail_at <= writes; ++fail_at) {
    SCOPED_TRACE(fail_at);
    if (state() == std::string("new")) mark();
    ToolOutcome ran;
    {
      const WriteFaults fault(fail_at);
      ran = create();
    }
    ASSERT_EQ(state(), std::string(ran.succeeded ? "new" : "earlier")) << ran.Log();
  }
}

TEST(CreateTurnFeatureClass, MakesAShapefileInAFolder) {
  const TemporaryFolder folder;
  gp::Environment environment;
  // The name may carry the extension of the shapefile, or leave it to the tool.
  for (const wchar_t* name : {L"turns", L"more.shp"}) {
    const ToolOutcome created =
        RunTool(L"CreateTurnFeatureClass",
                {{L"out_location", PathText(folder.path())}, {L"out_feature_class_name", name}, {L"has_z", L"ENABLED"}},
                environment);
    ASSERT_TRUE(created.succeeded) << created.Log();
  }
  for (const char* file : {"turns.shp", "more.shp"}) {
    const Ref<Table> turns = OpenTable(PathText(folder.path() / file));
    EXPECT_EQ(MaximumTurnEdges(*turns->GetFields()), 5) << file;
    EXPECT_TRUE(turns->GetGeometryDef()->has_z) << file;
  }
}

}  // namespace
}  // namespace kovu::test
