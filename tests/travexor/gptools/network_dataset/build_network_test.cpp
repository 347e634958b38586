#include <gtest/gtest.h>

#include "platform/com/class_registry.h"
#include "platform/framework/arrays.h"
#include "platform/framework/files.h"
#include "platform/store/catalog.h"
#include "platform/store/cursor.h"
#include "tests/support/streets/streets.h"
#include "tests/support/tools/run_tool.h"
#include "travexor/interfaces/class_ids/solvers.h"
#include "travexor/interfaces/service_area_index.h"
#include "travexor/solvers/service_area/service_area_index_store.h"

namespace kovu::test {
namespace {

/// The chains of the index rows of the streets, by "SourceOID".
std::map<int32_t, Bytes> FineChains(const TestNetwork& town) {
  const Ref<Table> table = town.workspace()->OpenTable(sa::BuildSAIndexTableName(L"Streets", town->Id()));
  std::map<int32_t, Bytes> chains;
  const Ref<Cursor> rows = table->Search();
  for (Row& row : *rows) chains[row.Int(table->FieldIndex(L"SourceOID"))] = *row.Value(L"TS2").GetBytes();
  return chains;
}

TEST(BuildNetwork, BringsTheServiceAreaIndexOfTheNetworkUpToDate) {
  const TemporaryFolder folder;
  const TestNetwork town = Streets(R"(
      A---B---C
      |   |   |
      D---E---F)")
                               .Build(CreateWorkspace(PathText(folder.path() / "town.lms")));
  const auto index = Create<IServiceAreaIndex>(CLSID_ServiceAreaIndex);
  Ref<StringArray> names;
  Check(index->CreateIndexTables(town.network().get(), &town->schema().sources, &names));
  Ref<PropertySet> metadata;
  Check(index->CreateIndexMetadata(town->Describe().get(), town.workspace().get(), &metadata));
  sa::StoreSAIndexMetadata(*town.network(), *metadata);
  bool indexed = false;
  Check(index->OpenIndex(town.network().get(), &indexed));
  Check(index->RebuildIndex());
  const std::map<int32_t, Bytes> before = FineChains(town);

  // AB moves north by a few cells.
  const Junction a = town.JunctionOf('A'), b = town.JunctionOf('B');
  const Ref<Table> streets = town->SourceTable(TestNetwork::kStreetsSource);
  int32_t moved = 0;
  const Ref<Cursor> rows = streets->Update();
  for (Row& row : *rows) {
    const Envelope bounds = row.Shape()->Bounds();
    if (!bounds.Contains(Vertex{a.X(), a.Y()}) || !bounds.Contains(Vertex{b.X(), b.Y()})) continue;
    row.SetShape(MakePolyline({{a.X(), a.Y() + 20}, {b.X(), b.Y() + 20}}).get());
    row.Store();
    moved = row.Id32();
  }
  ASSERT_NE(moved, 0);
  gp::Environment environment(folder.path());
  ASSERT_TRUE(RunTool(L"BuildNetwork", {{L"in_network_dataset", town->CatalogPath()}}, environment).succeeded);

  const std::map<int32_t, Bytes> built = FineChains(town);
  ASSERT_EQ(built.size(), before.size());
  for (const auto& [oid, chain] : before) EXPECT_EQ(built.at(oid) != chain, oid == moved) << oid;
  Check(index->RebuildIndex());
  EXPECT_EQ(FineChains(town), built) << "as a rebuild writes them";
}

}  // namespace
}  // namespace kovu::test
