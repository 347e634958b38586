#include "travexor/solvers/service_area/tin/tin_polygon_run.h"

#include <gtest/gtest.h>

#include "platform/store/catalog.h"
#include "platform/store/row.h"
#include "platform/store/workspace.h"
#include "tests/travexor/solvers/service_area/tin/grid_search.h"

namespace kovu::sa {
namespace {

Ref<Table> PolygonTable() {
  Field shape{L"Shape", FieldType::kGeometry};
  shape.geometry.type = GeometryType::kPolygon;
  return CreateMemoryWorkspace()->CreateTable({L"SAPolygons",
                                               {{L"FacilityID", FieldType::kInteger},
                                                {L"Name", FieldType::kString},
                                                {L"FromBreak", FieldType::kDouble},
                                                {L"ToBreak", FieldType::kDouble},
                                                shape}});
}

struct RunResult {
  std::vector<std::wstring> warnings;
  std::vector<double> limits;
  TinPolygonReport report;
  Ref<Table> table = PolygonTable();
};

/// Three facilities 20 blocks apart on one grid; the second one's search fails unless `all_succeed`.
RunResult RunOnGrid(TinPolygonRequest request, bool all_succeed) {
  RunResult run;
  request.surface.min_piece_length = 0.002;
  const auto search = [&](std::span<const size_t> facilities, double limit, double) {
    run.limits.push_back(limit);
    std::vector<ServiceAreaLineRecord> records;
    for (size_t index : facilities) {
      if (!all_succeed && index == 1) throw HrException(E_FAIL, L"a search that fails");
      const auto id = static_cast<uint32_t>(request.facilities[index].id);
      const auto grid = GridSearch(id, {20.0 * index, 0}, 9, limit);
      records.insert(records.end(), grid.begin(), grid.end());
    }
    return records;
  };
  run.report = RunTinPolygons(request, search, *run.table,
                              [&](const std::wstring& facility) { run.warnings.push_back(facility); });
  return run;
}

TinPolygonRequest ThreeFacilities(bool overlap, bool merge, std::vector<double> second_breaks = {2, 4}) {
  TinPolygonRequest request;
  request.overlap = overlap;
  request.merge = merge;
  request.default_breaks = {4, 2};
  request.facilities = {{11, L"North", {2, 4}}, {12, L"Middle", second_breaks}, {13, L"South", {2, 4}}};
  return request;
}

TEST(TinPolygonRun, WarnsOfEachFailedFacilityAndWritesTheOthers) {
  TinPolygonRequest request = ThreeFacilities(true, false);
  std::vector<std::wstring> progress;
  request.output_name = L"SAPolygons";
  request.progress = [&](const std::wstring& text) { progress.push_back(text); };
  const RunResult run = RunOnGrid(request, false);
  EXPECT_EQ(progress, (std::vector<std::wstring>{L"Building \"SAPolygons\" for \"North\"",
                                                 L"Building \"SAPolygons\" for \"South\""}));
  EXPECT_EQ(run.warnings, (std::vector<std::wstring>{L"Middle"}));
  EXPECT_TRUE(run.report.partial);
  EXPECT_EQ(run.table->RowCount(), 4);
  // Each facility alone is searched 1.2 times as far as its largest break.
  EXPECT_EQ(run.limits, (std::vector<double>{4 * 1.2, 4 * 1.2, 4 * 1.2}));

  const RunResult whole = RunOnGrid(ThreeFacilities(true, false), true);
  EXPECT_TRUE(whole.warnings.empty());
  EXPECT_FALSE(whole.report.partial);
  EXPECT_EQ(whole.table->RowCount(), 6);
}

TEST(TinPolygonRun, SearchesAllFacilitiesAsFarAsTheLargestBreak) {
  // Split polygons: 1.2 times the largest default break while every facility has the defaults, else exactly the
  // largest break of the defaults or of any facility's own. The defaults are stored out of order.
  RunResult split = RunOnGrid(ThreeFacilities(false, false), true);
  EXPECT_EQ(split.limits, (std::vector<double>{4 * 1.2}));
  EXPECT_EQ(split.report.search_factor, 1.2);
  EXPECT_EQ(split.table->RowCount(), 6);
  RunResult own = RunOnGrid(ThreeFacilities(false, false, {1, 3}), true);
  EXPECT_EQ(own.limits, (std::vector<double>{4}));
  RunResult beyond = RunOnGrid(ThreeFacilities(false, false, {2, 6}), true);
  EXPECT_EQ(beyond.limits, (std::vector<double>{6}));
  // Merged polygons: one row per break, with no facility.
  RunResult merged = RunOnGrid(ThreeFacilities(false, true), true);
  EXPECT_EQ(merged.limits, (std::vector<double>{4 * 1.2}));
  ASSERT_EQ(merged.table->RowCount(), 2);
  EXPECT_TRUE(merged.table->GetRow(1)->IsNull(merged.table->FindField(L"FacilityID")));
}

// Polygons apart step once for each facility whose polygons are drawn: one without breaks is announced, and skipped
// without a step or a warning.
TEST(TinPolygonRun, PolygonsApartStepForEachFacilityDrawn) {
  TinPolygonRequest request = ThreeFacilities(false, false, {});
  std::vector<std::wstring> progress;
  request.output_name = L"SAPolygons";
  request.progress = [&](const std::wstring& text) { progress.push_back(text); };
  request.step = [&](int64_t steps) { progress.push_back(L"step " + std::to_wstring(steps)); };
  const RunResult run = RunOnGrid(request, true);
  EXPECT_EQ(progress, (std::vector<std::wstring>{L"Building \"SAPolygons\" for \"North\"", L"step 1",
                                                 L"Building \"SAPolygons\" for \"Middle\"",
                                                 L"Building \"SAPolygons\" for \"South\"", L"step 1"}));
  EXPECT_TRUE(run.warnings.empty());
  EXPECT_EQ(run.table->RowCount(), 4);
}

// Overlapping polygons: a facility whose pieces all lie on one spot tells, the first time, that no edge was traversed,
// as an error that ends nothing; the facilities after it are still built.
TEST(TinPolygonRun, SaysOnceThatNoEdgesWereTraversedAndBuildsTheOtherFacilities) {
  TinPolygonRequest request = ThreeFacilities(true, false);
  request.surface.min_piece_length = 0.002;
  std::vector<std::wstring> said;
  request.error = [&](HRESULT code, std::wstring_view text) {
    EXPECT_EQ(code, E_FAIL);
    said.push_back(L"error: " + std::wstring(text));
  };
  const auto search = [&](std::span<const size_t> facilities, double limit, double) {
    const size_t index = facilities.front();
    auto records = GridSearch(static_cast<uint32_t>(request.facilities[index].id), {20.0 * index, 0}, 9, limit);
    if (index < 2) {
      for (ServiceAreaLineRecord& record : records) record.to_source_position = record.from_source_position;
    }
    return records;
  };
  const Ref<Table> table = PolygonTable();
  const TinPolygonReport report =
      RunTinPolygons(request, search, *table, [&](const std::wstring& facility) { said.push_back(facility); });
  EXPECT_EQ(said, (std::vector<std::wstring>{L"error: No edges were traversed.", L"North", L"Middle"}));
  EXPECT_TRUE(report.partial);
  ASSERT_EQ(table->RowCount(), 2);
  EXPECT_EQ(table->GetRow(1)->Text(table->FindField(L"Name")), L"South : 0 - 4");
  EXPECT_EQ(table->GetRow(2)->Text(table->FindField(L"Name")), L"South : 0 - 2");
}

TEST(TinPolygonRun, FailsWhenNoEdgesWereTraversed) {
  TinPolygonRequest request = ThreeFacilities(false, false);
  request.surface.excluded_sources = {1};
  EXPECT_THROW(RunOnGrid(request, true), HrException);
}

}  // namespace
}  // namespace kovu::sa
