/*
 * Runs the BuildNetwork tool on a small town of streets and reads back what it leaves of the
 * service-area index: the rows of the streets, the metadata and the warnings. Town sets whether
 * the template asks for an index, and FineChains reads the rows so that two states can be compared
 * byte for byte. Chains are held against those of an earlier build or a rebuild, not against
 * literal bytes. The tests follow the index through its making, an edit of the streets, failed
 * writes, a network without data and damaged metadata.
 */
#include <gmock/gmock.h>

#include "platform/com/class_registry.h"
#include "platform/framework/arrays.h"
#include "platform/framework/files.h"
#include "platform/store/catalog.h"
#include "platform/store/cursor.h"
#include "platform/store/write_faults.h"
#include "tests/support/streets/streets.h"
#include "tests/support/tools/run_tool.h"
#include "travexor/interfaces/class_ids/solvers.h"
#include "travexor/interfaces/service_area_index.h"
#include "travexor/solvers/service_area/service_area_index_store.h"

namespace kovu::test {
namespace {

/// The chains of the index rows of the streets, by "SourceOID".
std::map<int32_t, Bytes> FineChains(const TestNetwork& town) {
  // The table's name comes from the source's name and the network's id. A second row for the same
  // street would replace the first in the map, so its size counts the streets that have a row, not
  // the rows.
  const Ref<Table> table = town.workspace()->OpenTable(sa::BuildSAIndexTableName(L"Streets", town->Id()));
  std::map<int32_t, Bytes> chains;
  const Ref<Cursor> rows = table->Search();
  for (Row& row : *rows) chains[row.Int(table->FieldIndex(L"SourceOID"))] = *row.Value(L"TS2").GetBytes();
  return chains;
}

/// The town of the tests, whose template asks for a service-area index or not.
Streets Town(bool wants_index) {
  // Four streets run across and three up and down, which makes the 7 rows that the tests expect.
  return Streets(R"(
      A---B---C
      |   |   |
      D---E---F)")
      .Adapt([wants_index](NetworkSchema& schema, Workspace&) { schema.service_area_index = wants_index; });
}

ToolOutcome BuildNetwork(const TestNetwork& town, gp::Environment& environment) {
  return RunTool(L"BuildNetwork", {{L"in_network_dataset", town->CatalogPath()}}, environment);
}

TEST(BuildNetwork, MakesTheServiceAreaIndexThatTheTemplateAsksForAndKeepsItUpToDate) {
  const TemporaryFolder folder;
  const TestNetwork town = Town(true).Build(CreateWorkspace(PathText(folder.path() / "town.lms")));
  gp::Environment environment(folder.path());
  ToolOutcome outcome = BuildNetwork(town, environment);
  ASSERT_TRUE(outcome.succeeded) << outcome.Log();
  EXPECT_THAT(outcome.Codes(Severity::kWarning), testing::IsEmpty());
  ASSERT_NE(town->ServiceAreaIndexMetadata(), nullptr);
  const std::map<int32_t, Bytes> before = FineChains(town);
  EXPECT_EQ(before.size(), 7u) << "a row for each street";

  // AB moves north by a few cells.
  const Junction a = town.JunctionOf('A'), b = town.JunctionOf('B');
  const Ref<Table> streets = town->SourceTable(TestNetwork::kStreetsSource);
  int32_t moved = 0;
  const Ref<Cursor> rows = streets->Update();
  for (Row& row : *rows) {
    const Envelope bounds = row.Shape()->Bounds();
    // The street is found by its shape: only the bounds of AB hold both A and B, while those of
    // BC, AD and BE hold just one of them.
    if (!bounds.Contains(Vertex{a.X(), a.Y()}) || !bounds.Contains(Vertex{b.X(), b.Y()})) continue;
    row.SetShape(MakePolyline({{a.X(), a.Y() + 20}, {b.X(), b.Y() + 20}}).get());
    row.Store();
    moved = row.Id32();
  }
  // If no street had matched, the comparison below would hold with nothing changed and would prove
  // nothing.
  ASSERT_NE(moved, 0);
  outcome = BuildNetwork(town, environment);
  ASSERT_TRUE(outcome.succeeded) << outcome.Log();

  const std::map<int32_t, Bytes> built = FineChains(town);
  ASSERT_EQ(built.size(), before.size());
  // This checks both ways: the chain of the moved street must differ, and the other six must keep
  // their bytes. A street whose row is gone makes at() throw.
  for (const auto& [oid, chain] : before) EXPECT_EQ(built.at(oid) != chain, oid == moved) << oid;
  const auto index = Create<IServiceAreaIndex>(CLSID_ServiceAreaIndex);
  bool indexed = false;
  Check(index->OpenIndex(town.network().get(), &indexed));
  ASSERT_TRUE(indexed);
  // The second build started from an index that was already there. Writing all of it again must
  // give the same bytes, or the update has left something stale.
  Check(index->RebuildIndex());
  EXPECT_EQ(FineChains(town), built) << "as a rebuild writes them";
}

TEST(BuildNetwork, BuildsWithoutAServiceAreaIndexThatIsNotAskedForOrCannotBeHeld) {
  const TemporaryFolder folder;
  // There are two ways to end without an index. A template that does not ask for one gives no
  // warning; a workspace in memory, which cannot hold the index asked for, gives 30381, and the
  // build still succeeds.
  const struct {
    bool wants_index;
    Ref<Workspace> workspace;
    std::vector<int32_t> warnings;
  } cases[] = {
      {false, CreateWorkspace(PathText(folder.path() / "town.lms")), {}},
      {true, CreateMemoryWorkspace(), {30381}},
  };
  gp::Environment environment(folder.path());
  for (const auto& [wants_index, workspace, warnings] : cases) {
    const TestNetwork town = Town(wants_index).Build(workspace);
    const ToolOutcome outcome = BuildNetwork(town, environment);
    ASSERT_TRUE(outcome.succeeded) << outcome.Log();
    EXPECT_EQ(outcome.Codes(Severity::kWarning), warnings) << outcome.Log();
    EXPECT_EQ(town->State(), NetworkState::kBuilt);
    EXPECT_EQ(town->ServiceAreaIndexMetadata(), nullptr);
    EXPECT_FALSE(workspace->FindTable(sa::BuildSAIndexTableName(L"Streets", town->Id())));
  }
}

TEST(BuildNetwork, AServiceAreaIndexThatCannotBeWrittenWhollyIsNotMadeAtAll) {
  const TemporaryFolder folder;
  gp::Environment environment(folder.path());
  int64_t writes = 0;
  {
    const TestNetwork counted = Town(true).Build(CreateWorkspace(PathText(folder.path() / "counted.lms")));
    // Counts the writes of one whole build, which sets the length of the loop below. It starts
    // after the town is made, so the writes of the town itself stay out, and it ends with the
    // block, before any faults are set.
    const WriteFaults counting;
    ASSERT_TRUE(BuildNetwork(counted, environment).succeeded);
    writes = counting.Tried();
  }
  const TestNetwork town = Town(true).Build(CreateWorkspace(PathText(folder.path() / "town.lms")));
  const std::wstring table = sa::BuildSAIndexTableName(L"Streets", town->Id());
  // Fails the first write, then the second, and so on to the last, on the same town. Each round
  // must leave neither metadata nor table, so the next one again starts without an index.
  for (int64_t fail_at = 1; fail_at <= writes; ++fail_at) {
    const WriteFaults faults(fail_at);
    EXPECT_FALSE(BuildNetwork(town, environment).succeeded) << fail_at;
    EXPECT_EQ(town->ServiceAreaIndexMetadata(), nullptr) << fail_at;
    EXPECT_FALSE(town.workspace()->FindTable(table)) << fail_at;
  }
  // The last fault ended with its round, so this build goes through. It shows that the failed ones
  // left nothing behind that blocks a later index.
  ASSERT_TRUE(BuildNetwork(town, environment).succeeded);
  EXPECT_EQ(FineChains(town).size(), 7u);
}

// A network without data gets an index over its spatial reference's whole domain, which is far more cells of the fine
// grid wide than 32 bits count. That index opens, and the next build keeps it without a word.
TEST(BuildNetwork, KeepsAServiceAreaIndexMadeWithoutData) {
  const TemporaryFolder folder;
  const TestNetwork town = Town(true).Build(CreateWorkspace(PathText(folder.path() / "town.lms")));
  for (const NetworkSource& source : town->schema().sources) {
    // Other sources are passed over; only those of edge and junction features have their rows
    // deleted.
    if (source.type == NetworkSourceType::kEdgeFeature || source.type == NetworkSourceType::kJunctionFeature) {
      town->SourceTable(source.id)->DeleteAllRows();
    }
  }
  gp::Environment environment(folder.path());
  // The first round makes the index and the second finds it there. 30389 is the code of a build
  // that makes an unreadable index anew, so it must not come up in either.
  for (int build = 0; build < 2; ++build) {
    SCOPED_TRACE(build);
    const ToolOutcome outcome = BuildNetwork(town, environment);
    ASSERT_TRUE(outcome.succeeded) << outcome.Log();
    EXPECT_THAT(outcome.Codes(Severity::kWarning), testing::Not(testing::Contains(30389))) << outcome.Log();
  }
  const Ref<PropertySet> metadata = town->ServiceAreaIndexMetadata();
  ASSERT_NE(metadata, nullptr);
  const double width =
      metadata->GetProperty(L"IndexedAreaXMax").ToDouble() - metadata->GetProperty(L"IndexedAreaXMin").ToDouble();
  // The width over the size of a fine cell is the number of cells across. The limit is 2^32 - 1,
  // the largest unsigned count in 32 bits, and the division is done in doubles, which hold more.
  EXPECT_GT(width / metadata->GetProperty(L"TS2 native").ToDouble(), 4294967295.0);
  const auto index = Create<IServiceAreaIndex>(CLSID_ServiceAreaIndex);
  bool indexed = false;
  // S_OK is asked for by name, because S_FALSE is a success code too and would pass a plain check
  // for failure.
  EXPECT_EQ(index->OpenIndex(town.network().get(), &indexed), S_OK);
  EXPECT_TRUE(indexed);
}

// The index's tables are there but its metadata, which places its grid, is gone, cannot be read, lacks a corner of
// the area, or places the grid where the data has no cells, so that the index cannot be opened: the build says so and
// makes the index anew, rows and all, where the template asks for one and where it was made without.
TEST(BuildNetwork, MakesAnewAServiceAreaIndexWhoseMetadataCannotBeRead) {
  for (const bool wants_index : {true, false}) {
    const TemporaryFolder folder;
    const TestNetwork town = Town(wants_index).Build(CreateWorkspace(PathText(folder.path() / "town.lms")));
    gp::Environment environment(folder.path());
    // Without a request in the template, the test makes the tables and the metadata by hand and
    // stores the metadata with the network. The build that follows must then keep up an index that
    // it would not have made by itself.
    if (!wants_index) {
      const auto index = Create<IServiceAreaIndex>(CLSID_ServiceAreaIndex);
      Ref<StringArray> names;
      Check(index->CreateIndexTables(town.network().get(), &town->schema().sources, &names));
      Ref<PropertySet> metadata;
      Check(index->CreateIndexMetadata(town->Describe().get(), town.workspace().get(), &metadata));
      town->StoreServiceAreaIndexMetadata(*metadata);
    }
    ASSERT_TRUE(BuildNetwork(town, environment).succeeded);
    const std::map<int32_t, Bytes> sound = FineChains(town);
    ASSERT_EQ(sound.size(), 7u);
    Workspace& workspace = *town.workspace();
    const std::wstring document = L"ND_" + std::to_wstring(town->Id()) + L"_SAI";
    // The sound text is taken before anything is changed, since one of the damaged forms is cut
    // from it.
    const std::wstring metadata = workspace.FindDocument(document).value();
    const Ref<PropertySet> east_of_the_data = town->ServiceAreaIndexMetadata();
    // The west edge now lies 1 unit inside the data, so A and D fall outside the indexed area. The
    // same property set loses this corner a few lines on, so the off-grid text has to be read
    // before that.
    east_of_the_data->SetProperty(L"IndexedAreaXMin", town->Extent().xmin + 1);
    town->StoreServiceAreaIndexMetadata(*east_of_the_data);
    const std::wstring off_grid = workspace.FindDocument(document).value();
    east_of_the_data->RemoveProperty(L"IndexedAreaXMin");
    town->StoreServiceAreaIndexMetadata(*east_of_the_data);
    const std::wstring without_corner = workspace.FindDocument(document).value();
    // Four kinds of damage: the text cut to 100 characters, the shifted area, the missing corner,
    // and an empty optional, which stands for deleting the document.
    for (const std::optional<std::wstring>& damaged : {std::optional(metadata.substr(0, 100)), std::optional(off_grid),
                                                       std::optional(without_corner), std::optional<std::wstring>()}) {
      SCOPED_TRACE(testing::Message() << wants_index << " " << (damaged ? ToUtf8(*damaged) : "deleted"));
      if (damaged) {
        workspace.PutDocument(document, *damaged);
      } else {
        workspace.DeleteDocument(document);
      }
      const Ref<Cursor> rows = workspace.OpenTable(sa::BuildSAIndexTableName(L"Streets", town->Id()))->Update();
      for (Row& row : *rows) {
        // Spoils the chain of each street. Without this, a build that renewed only the metadata
        // and kept the old rows would pass the comparison with the sound chains.
        row.Set(L"TS2", Bytes{1, 2, 3});
        row.Store();
      }
      const ToolOutcome outcome = BuildNetwork(town, environment);
      ASSERT_TRUE(outcome.succeeded) << outcome.Log();
      // The list must match whole: the one warning, once, and no other beside it.
      EXPECT_EQ(outcome.Codes(Severity::kWarning), std::vector<int32_t>{30389}) << outcome.Log();
      EXPECT_NE(town->ServiceAreaIndexMetadata(), nullptr);
      // The build has put the index right again, so the next kind of damage starts from a sound
      // one.
      EXPECT_EQ(FineChains(town), sound);
    }
  }
}

}  // namespace
}  // namespace kovu::test
