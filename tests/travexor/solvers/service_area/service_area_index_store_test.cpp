/*
 * Checks how the rows of a service-area index are named, written to a table and read back. Rows
 * are built in memory from three fixed lines, saved over whatever the table holds, and loaded
 * again to be compared with the lines themselves. The last test makes one write after another
 * fail, to see that a save either completes or throws.
 */
#include "travexor/solvers/service_area/service_area_index_store.h"

#include <gtest/gtest.h>

#include "platform/framework/files.h"
#include "platform/store/catalog.h"
#include "platform/store/write_faults.h"

namespace kovu::sa {
namespace {

TEST(ServiceAreaIndexTableName, EmbedsTheNumberAndTheTablePartOnly) {
  EXPECT_EQ(ServiceAreaIndexTableName(L"Streets", 3), L"ND_3_Streets_SAI");
  EXPECT_EQ(ServiceAreaIndexTableName(L"city.owner.Streets", -12), L"city.owner.ND_-12_Streets_SAI");
}

// The origin lies far southwest of the lines, so that their negative coordinates still get
// positive cell numbers: x = -400 falls in fine column (1,000,000 - 400) / 5 = 199,920.
const IndexGrids kGrids{-1e6, -1e6, 25, 5};

// The IDs have gaps, so that rows merely numbered in turn cannot pass for rows kept under their
// feature's ID.
std::vector<IndexedFeature> Streets() {
  return {{4, {{0, 0}, {300, 40}, {320, 400}}}, {9, {{-50, 10}, {-400, -380}}}, {12, {{5, 5}, {6, 900}}}};
}

TEST(SaveServiceAreaIndex, KeepsEveryRowInAGeoPackage) {
  const TemporaryFolder folder;
  const Ref<Workspace> workspace = CreateWorkspace(PathText(folder.path() / "network.gpkg"));
  for (const bool explicit_ids : {true, false}) {
    IndexTable rows(explicit_ids);
    RebuildIndexTable(Streets(), kGrids, rows);
    const std::wstring name = ServiceAreaIndexTableName(explicit_ids ? L"Streets" : L"Paths", 1);
    const Ref<Table> table = CreateServiceAreaIndexTable(*workspace, name, SpatialReference::FromCode(32632));
    EXPECT_EQ(CreateServiceAreaIndexTable(*workspace, name, nullptr), table) << "made once";
    SaveServiceAreaIndex(rows, *table);
    SaveServiceAreaIndex(rows, *table);  // a rebuild replaces the rows
    ASSERT_EQ(table->RowCount(), 3);

    const Ref<Table> reopened = OpenWorkspace(PathText(folder.path() / "network.gpkg"))->OpenTable(name);
    const IndexTable loaded = LoadServiceAreaIndex(*reopened, explicit_ids);
    for (const IndexedFeature& street : Streets()) {
      const IndexRow* row = loaded.Find(street.oid);
      ASSERT_TRUE(row) << street.oid;
      const IndexRow* written = rows.Find(street.oid);
      EXPECT_EQ(row->coarse, written->coarse);
      EXPECT_EQ(row->fine, written->fine);
      EXPECT_NEAR(row->shape.xmin, written->shape.xmin, 1e-6);
      EXPECT_NEAR(row->shape.ymax, written->shape.ymax, 1e-6);
      // Compared with the line drawn afresh, not only with the row written, so that an error made
      // while building the rows shows too.
      EXPECT_EQ(DecodeCellChain(row->fine), RasterizeLine(street.line, kGrids.Fine()));
    }
    if (explicit_ids) {
      for (const auto& [id, row] : loaded.Rows()) EXPECT_EQ(id, row.source_oid);
    }
  }
}

TEST(SaveServiceAreaIndex, NeverLosesARowWithoutSayingSo) {
  const TemporaryFolder folder;
  const Ref<Workspace> workspace = CreateWorkspace(PathText(folder.path() / "network.gpkg"));
  IndexTable rows;
  RebuildIndexTable(Streets(), kGrids, rows);
  const Ref<Table> table = CreateServiceAreaIndexTable(*workspace, L"ND_1_Streets_SAI", nullptr);
  int64_t writes = 0;
  {
    // Without a number no write is made to fail; this pass only counts them, to bound the loop
    // below.
    const WriteFaults counting;
    SaveServiceAreaIndex(rows, *table);
    writes = counting.Tried();
  }
  ASSERT_GT(writes, 0);
  for (int64_t fail_at = 1; fail_at <= writes; ++fail_at) {
    bool failed = false;
    {
      const WriteFaults faults(fail_at);
      try {
        SaveServiceAreaIndex(rows, *table);
      } catch (const std::exception&) {
        failed = true;
      }
      // A fault that the save swallowed would leave failed false while the fault had struck.
      EXPECT_EQ(failed, faults.Failed()) << fail_at;
    }
    // The row count is checked only where the save reported success.
    if (!failed) {
      EXPECT_EQ(table->RowCount(), 3) << fail_at;
    }
  }
}

}  // namespace
}  // namespace kovu::sa
