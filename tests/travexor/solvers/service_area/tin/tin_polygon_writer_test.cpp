/*
 * Checks how finished polygons become table rows and how a surface is saved for debugging. The
 * writer tests run against a memory table with the fields FacilityID, Name, FromBreak, ToBreak and
 * Shape, and read the rows back by id. The debug test turns saving on through scoped settings,
 * then looks at the path made from a facility's name and at the table stored under it.
 */
#include "travexor/solvers/service_area/tin/tin_polygon_writer.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>

#include "platform/framework/files.h"
#include "platform/framework/settings.h"
#include "platform/geometry/tin.h"
#include "platform/store/catalog.h"
#include "platform/store/row.h"
#include "platform/store/workspace.h"
#include "travexor/solvers/service_area/tin/debug_tin.h"

namespace kovu::sa {
namespace {

TEST(TinPolygonWriter, WritesOneNamedRowPerPolygon) {
  const Ref<Workspace> workspace = CreateMemoryWorkspace();
  Field shape{L"Shape", FieldType::kGeometry};
  shape.geometry.type = GeometryType::kPolygon;
  const Ref<Table> table = workspace->CreateTable({L"SAPolygons",
                                                   {{L"FacilityID", FieldType::kInteger},
                                                    {L"Name", FieldType::kString},
                                                    {L"FromBreak", FieldType::kDouble},
                                                    {L"ToBreak", FieldType::kDouble},
                                                    shape}});
  const std::map<int32_t, std::wstring> names{{7, L"Depot"}};
  const auto square = MakePolygon({{0, 0}, {0, 1}, {1, 1}, {1, 0}});
  TinPolygonWriter writer(*table, names);
  // A break as the network's costs add up to it, short of 5 in its last bit, is named as 5.
  writer.Write({{7, 5, 10, square}, {8, 0, 4.999999999999999, square}, {-1, 0, 2.5, square}, {7, 0, 1, nullptr}});
  // Four entries give three rows, because the one with a null polygon is skipped.
  ASSERT_EQ(table->RowCount(), 3);
  std::vector<std::wstring> written;
  for (int64_t id = 1; id <= 3; ++id) {
    const Ref<Row> row = table->GetRow(id);
    written.push_back(row->Text(table->FindField(L"Name")));
    // The third row is the entry of facility -1, which belongs to no facility: its FacilityID is
    // null and its name has no prefix. Facility 8 is merely absent from names, so it keeps its id
    // and the separator after an empty name.
    EXPECT_EQ(row->IsNull(table->FindField(L"FacilityID")), id == 3);
  }
  EXPECT_EQ(written, (std::vector<std::wstring>{L"Depot : 5 - 10", L" : 0 - 5", L"0 - 2.5"}));
  // A cancel ends a write before its first row; the rows of an earlier write stay.
  bool cancelled = false;
  // The callback returns true to go on. It captures cancelled by reference, so setting the flag
  // later stops this same writer.
  TinPolygonWriter heeding(*table, names, [&] { return !cancelled; });
  heeding.Write({{7, 10, 15, square}});
  cancelled = true;
  try {
    heeding.Write({{7, 15, 20, square}});
    ADD_FAILURE() << "written though cancelled";
  } catch (const HrException& failure) {
    EXPECT_EQ(failure.Code(), E_ABORT);
  }
  EXPECT_EQ(table->RowCount(), 4);

  const Ref<Table> bare = workspace->CreateTable({L"Bare", {{L"FacilityID", FieldType::kInteger}}});
  // A table without the other fields is refused by the constructor, before any write.
  EXPECT_THROW(TinPolygonWriter(*bare, names), HrException);
}

TEST(DebugTin, SavesTheSurfaceUnderAPlainNameInTheLogFolder) {
  EXPECT_TRUE(DebugTinPath(L"Depot").empty()) << "only when asked for";
  const TemporaryFolder folder;
  const ScopedSetting wanted(L"Software\\KOVU\\Travexor\\ServiceArea", L"OutputDebugTIN", Json(1));
  const ScopedSetting log(L"Software\\KOVU\\Travexor", L"LogFolder", Json(PathText(folder.path())));
  // A facility's name cannot climb out of the folder or name another file.
  for (const std::wstring_view name : {L"../../etc/passwd", L"/tmp/x", L"a\\..\\b", L"Depot 1"}) {
    const std::filesystem::path path = DebugTinPath(name);
    EXPECT_EQ(path.parent_path(), folder.path()) << ToUtf8(std::wstring(name));
  }
  EXPECT_EQ(DebugTinPath(L"Depot 1").filename(), "Depot 1.loomstore");
  // Dots are replaced as well as separators, so a name of two dots becomes two underscores, while
  // the space in Depot 1 stays.
  EXPECT_EQ(DebugTinPath(L"..").filename(), "__.loomstore");
  Tin tin({0, 0, 1, 1});
  tin.AddPoints(std::vector<Vertex>{{0, 0, 1}, {1, 0, 2}, {0, 1, 3}, {1, 1, 4}});
  SaveDebugTin(tin, L"Depot 1");
  // Saving again under the same name replaces the first surface: the four corners of a square make
  // two triangles, and the count below is still 2, not 4.
  SaveDebugTin(tin, L"Depot 1");
  EXPECT_EQ(OpenTable(PathText(DebugTinPath(L"Depot 1")) + L"/Triangles")->RowCount(), 2);
  // A host that reads characters by a UTF-8 locale, as Python does, keeps a letter beyond ASCII.
  const std::string before = std::setlocale(LC_CTYPE, nullptr);
  if (!std::setlocale(LC_CTYPE, "C.UTF-8")) GTEST_SKIP() << "no C.UTF-8 locale";
  const std::filesystem::path zurich = DebugTinPath(L"Zürich");
  // The locale belongs to the whole process, so it is put back before the check.
  std::setlocale(LC_CTYPE, before.c_str());
  EXPECT_EQ(zurich.filename(), "Zürich.loomstore");
}

}  // namespace
}  // namespace kovu::sa
