/*
 * Checks that updating a network's index for an edited area leaves the same rows as building it
 * anew. A small town is indexed, one street is bent, one deleted and one added through the source
 * table, and the index is updated for the envelope of those edits. The rows are copied into maps
 * after each stage, and a second index object, opened on the stored grid, does the final rebuild.
 */
#include "travexor/solvers/service_area/network_service_area_index.h"

#include <gtest/gtest.h>

#include "platform/framework/files.h"
#include "platform/store/catalog.h"
#include "platform/store/cursor.h"
#include "tests/support/streets/streets.h"

namespace kovu::sa {
namespace {

// Holds each row to its feature's ID on the way; the map makes comparisons independent of the
// table's order.
std::map<int32_t, IndexRow> BySourceOid(const IndexTable& table) {
  std::map<int32_t, IndexRow> rows;
  for (const auto& [id, row] : table.Rows()) {
    EXPECT_EQ(id, row.source_oid);
    rows.emplace(row.source_oid, row);
  }
  return rows;
}

TEST(NetworkServiceAreaIndex, AfterAnEditAnUpdateGivesTheRowsOfARebuild) {
  const TemporaryFolder folder;  // the grid is kept as a document, which a database keeps
  const test::TestNetwork town = test::Streets(R"(
      A---B---C---D---E
      |   |   |   |   |
      F---G---H---I---J
      |   |   |   |   |
      K---L---M---N---O
      |   |   |   |   |
      P---Q---R---S---T)")
                                     .Build(CreateWorkspace(PathText(folder.path() / "town.gpkg")));
  NetworkServiceAreaIndex index(*town.network());
  EXPECT_FALSE(index.Grids());
  index.Rebuild();
  ASSERT_TRUE(index.Grids());
  const Ref<Table> streets = town->SourceTable(test::TestNetwork::kStreetsSource);
  const auto before = BySourceOid(index.Rows(test::TestNetwork::kStreetsSource));
  ASSERT_EQ(static_cast<int64_t>(before.size()), streets->RowCount());
  EXPECT_EQ(index.TableNames().front(), L"ND_" + std::to_wstring(town->Id()) + L"_Streets_SAI");

  // Bend the street GH a little to the north, delete HM and add a street from G to M.
  const Junction g = town.JunctionOf('G'), h = town.JunctionOf('H'), m = town.JunctionOf('M');
  Envelope edited;
  const Ref<Cursor> rows = streets->Update();
  for (Row& row : *rows) {
    const auto line = row.Shape()->Vertices();
    const Envelope bounds = Envelope::Of(line);
    if (bounds.Contains(Vertex{g.X(), g.Y()}) && bounds.Contains(Vertex{h.X(), h.Y()})) {
      const Vertex middle{(g.X() + h.X()) / 2, (g.Y() + h.Y()) / 2 + 12};
      row.SetShape(MakePolyline({line.front(), middle, line.back()}).get());
      row.Store();
      // The old bounds and the new middle vertex both count: the bend rises 12 m north of the old
      // line, outside its flat bounds.
      edited.Add(bounds);
      edited.Add(middle);
    } else if (bounds.Contains(Vertex{h.X(), h.Y()}) && bounds.Contains(Vertex{m.X(), m.Y()})) {
      edited.Add(bounds);
      row.Delete();
    }
  }
  // Added only after the loop: the box round the diagonal GM also holds H, so the first test above
  // would take it for GH.
  const Ref<Row> added = streets->CreateRow();
  added->SetShape(MakePolyline({{g.X(), g.Y()}, {m.X(), m.Y()}}).get());
  added->Store();
  edited.Add(Envelope{g.X(), m.Y(), m.X(), g.Y()});
  const Envelope extent = town->Extent();
  // With blocks of 100 m the edits span 100 by 112 m, 11,200 of about 120,000 square metres, just
  // under a tenth.
  ASSERT_LT(edited.Width() * edited.Height(), extent.Width() * extent.Height() / 10) << "updates in place";

  index.Update(edited);
  const auto updated = BySourceOid(index.Rows(test::TestNetwork::kStreetsSource));
  // HM goes and GM comes, so the count stays the same.
  EXPECT_EQ(updated.size(), before.size());
  EXPECT_TRUE(updated.contains(static_cast<int32_t>(added->Id())));
  size_t unchanged = 0;
  for (const auto& [oid, row] : before) unchanged += updated.contains(oid) && updated.at(oid) == row;
  EXPECT_EQ(unchanged, before.size() - 2) << "one street bent, one deleted";

  NetworkServiceAreaIndex reopened(*town.network());
  ASSERT_TRUE(reopened.Grids());
  EXPECT_EQ(reopened.Grids()->origin_x, index.Grids()->origin_x) << "the grid is stored";
  reopened.Rebuild();
  EXPECT_EQ(BySourceOid(reopened.Rows(test::TestNetwork::kStreetsSource)), updated);
}

}  // namespace
}  // namespace kovu::sa
