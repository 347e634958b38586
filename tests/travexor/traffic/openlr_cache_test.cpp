#include <gtest/gtest.h>

#include <cstdlib>
#include <deque>
#include <set>
#include <string>
#include <vector>

#include "platform/framework/files.h"
#include "platform/framework/text.h"
#include "platform/framework/track_cancel.h"
#include "platform/store/catalog.h"
#include "platform/store/insert_cursor.h"
#include "platform/store/write_faults.h"
#include "tests/support/streets/streets.h"
#include "travexor/traffic/openlr/cache/diagnostic_output.h"
#include "travexor/traffic/openlr/cache/openlr_cache.h"
#include "travexor/traffic/openlr/config/cancellation.h"
#include "travexor/traffic/openlr/config/openlr_error.h"

namespace kovu::openlr {
namespace {

/// A network in a GeoPackage, and its cache table as the network's build would make it.
class CachedTown {
 public:
  explicit CachedTown(bool with_table = true)
      : network_(kovu::test::Streets("A---B").Build(CreateWorkspace(PathText(folder_.path() / "town.lms")))) {
    if (!with_table) return;
    table_ = network_->GetWorkspace()->CreateTable(
        {.name = OpenLrCacheTableName(network_.network()->Id()),
         .fields = {MakeIdField(), Field{.name = L"OpenLR_Str", .type = FieldType::kString},
                    Field{.name = L"EIDs", .type = FieldType::kBlob}}});
  }

  const NetworkDataset& network() const { return *network_.network(); }
  Table& table() const { return *table_; }

  /// Rows as they are written outside this system: a text and a blob of any bytes.
  void AddRow(const std::wstring& text, Variant blob) const {
    const Ref<Row> row = table_->CreateRowBuffer();
    row->Set(L"OpenLR_Str", text);
    row->Set(L"EIDs", std::move(blob));
    table_->Insert(*row);
  }

 private:
  TemporaryFolder folder_;
  kovu::test::TestNetwork network_;
  Ref<Table> table_;
};

ErrorCode LoadError(NetworkCache& cache, const NetworkDataset& network) {
  try {
    cache.Load(network, {});
  } catch (const Exception& error) {
    return error.code();
  }
  return ErrorCode::kInvalidArguments;
}

TEST(OpenLrCache, IsNamedForTheNetworksNumber) {
  const CachedTown town;
  EXPECT_EQ(OpenLrCacheTableName(town.network().Id()), L"N_" + std::to_wstring(town.network().Id()) + L"_OpenLRCache");
  EXPECT_TRUE(HasOpenLrCache(town.network()));
}

TEST(OpenLrCache, StoresTheCoveredLinesOfEachTextAsPackedRecords) {
  const CachedTown town;
  const std::vector<CoveredLine> lines = {{5, 0.25, 1.0, 120}, {8, 0.0, 0.5, 40}};
  NetworkCache cache;
  cache.Load(town.network(), {});
  EXPECT_TRUE(cache.Empty());
  cache.Insert("CwRJOiMlMRu/C/9VAB0bDg==", lines);
  cache.Insert("CwRJOiMlMRu/C/9VAB0bDh==", {});
  cache.Flush();
  town.AddRow(L"", Variant(Bytes(28)));  // rows without a text are passed over

  for (const Row& row : town.table().Search({.where = L"OpenLR_Str = 'CwRJOiMlMRu/C/9VAB0bDg=='"})) {
    ASSERT_TRUE(row.Value(L"EIDs").GetBytes());
    EXPECT_EQ(row.Value(L"EIDs").GetBytes()->size(), 56u);
  }
  EXPECT_TRUE(cache.Empty());  // inserts change the table only
  cache.Reload({});
  EXPECT_EQ(cache.Keys(), (std::set<std::string>{"CwRJOiMlMRu/C/9VAB0bDg==", "CwRJOiMlMRu/C/9VAB0bDh=="}));
  EXPECT_EQ(cache.locations().at("CwRJOiMlMRu/C/9VAB0bDg=="), lines);
  EXPECT_TRUE(cache.locations().at("CwRJOiMlMRu/C/9VAB0bDh==").empty());
}

TEST(OpenLrCache, RefusesTablesItCannotRead) {
  {
    const CachedTown town(false);
    EXPECT_FALSE(HasOpenLrCache(town.network()));
    NetworkCache cache;
    EXPECT_EQ(LoadError(cache, town.network()), ErrorCode::kCacheTableOpenFailed);
  }
  {
    const CachedTown town;
    town.AddRow(L"good", Variant(Bytes(28)));
    town.AddRow(L"cut", Variant(Bytes(30)));
    NetworkCache cache;
    EXPECT_EQ(LoadError(cache, town.network()), ErrorCode::kCacheTableInvalid);
    EXPECT_EQ(cache.table(), nullptr);
  }
  {
    const CachedTown town;
    town.table().DeleteField(L"EIDs");
    NetworkCache cache;
    EXPECT_EQ(LoadError(cache, town.network()), ErrorCode::kUnexpected);
  }
}

std::string TextNumber(int i) { return "T" + std::to_string(100000 + i); }

/// A cache of `count` texts, loaded.
void Fill(const CachedTown& town, NetworkCache& cache, int count) {
  cache.Load(town.network(), {});
  for (int i = 0; i < count; ++i) cache.Insert(TextNumber(i), {{1, 0, 1, 100}});
  cache.Flush();
  cache.Reload({});
}

TEST(OpenLrCache, RemovesTheTextsThatNoFeedCarriesInBatches) {
  const CachedTown town;
  NetworkCache cache;
  Fill(town, cache, 25'010);
  std::set<std::string> current;
  for (int i = 0; i < 10; ++i) current.insert(TextNumber(i * 2500));
  EXPECT_EQ(cache.RemoveStale(current, {}), 25'000u);
  EXPECT_EQ(town.table().RowCount(), 10);
  cache.Reload({});
  EXPECT_EQ(cache.Keys(), current);
  EXPECT_EQ(cache.RemoveStale(current, {}), 0u);
}

TEST(OpenLrCache, ACancelStopsRemovingAfterTheBatchInHand) {
  const CachedTown town;
  NetworkCache cache;
  Fill(town, cache, 25'000);
  const auto track_cancel = Make<TrackCancel>();
  track_cancel->Cancel();
  EXPECT_EQ(cache.RemoveStale({}, MakeCancellationToken(track_cancel.get())), 10'000u);
  EXPECT_EQ(town.table().RowCount(), 15'000);
}

TEST(OpenLrCache, ACancelledReloadSaysSo) {
  const CachedTown town;
  NetworkCache cache;
  Fill(town, cache, 3);
  const auto track_cancel = Make<TrackCancel>();
  track_cancel->Cancel();
  try {
    cache.Reload(MakeCancellationToken(track_cancel.get()));
    ADD_FAILURE() << "the reload went on as if it had read the table";
  } catch (const Exception& error) {
    EXPECT_EQ(error.code(), ErrorCode::kCanceled);
  }
  // A row that cannot be read is not reported by a reload.
  town.AddRow(L"cut", Variant(Bytes(30)));
  EXPECT_NO_THROW(cache.Reload({}));
}

TEST(OpenLrCache, CountsOnlyTheRowsThatADeleteRemoved) {
  const CachedTown town;
  NetworkCache cache;
  Fill(town, cache, 20);
  uint64_t removed = 0;
  {
    const WriteFaults faults(1);
    removed = cache.RemoveStale({}, {});
  }
  EXPECT_EQ(removed, static_cast<uint64_t>(20 - town.table().RowCount()));
  EXPECT_EQ(town.table().RowCount(), 20);
}

TEST(OpenLrDiagnostics, PointsCarryTheirAttributesAndTheirOffsetsInMetres) {
  const Ref<Workspace> workspace = CreateMemoryWorkspace();
  DecodeOutputCacheLogging logging(nullptr);
  logging.CreateFeatureClasses(*workspace, L"Streets_ND");
  const LineLocation location{
      .text = "location",
      .points = {{.index = 2, .frc = 5, .fow = 3, .lon = 9.52, .lat = 47.1, .bearing = 270, .is_last = true},
                 {.index = 1, .frc = 3, .fow = 4, .lon = 9.5, .lat = 47.1, .bearing = 95.625, .dnp = 200, .lfrcnp = 4}},
      .positive_offset_pct = 50,
      .negative_offset_pct = 25,
      .offset_kind = OffsetKind::kPercent};
  ReportFinished(logging, location, false);
  logging.Finish();

  const Ref<Table> points = workspace->OpenTable(L"OpenlrPoints_Streets_ND");
  std::vector<std::wstring> rows;
  for (const Row& row : points->Search()) {
    rows.push_back(
        Format(L"{} {} {} {} {} {} {} {} {}", row.Int(points->FieldIndex(L"SEQ_NUM")), row.Value(L"FRC").ToString(),
               row.Value(L"FOW").ToString(), row.Value(L"LFCNP").ToString(), row.Int(points->FieldIndex(L"DST_TO_NXT")),
               row.Int(points->FieldIndex(L"IS_LAST")), row.Int(points->FieldIndex(L"P_OFFSET_METERS"), -1),
               row.Int(points->FieldIndex(L"N_OFFSET_METERS"), -1), row.Int(points->FieldIndex(L"DECODED"))));
  }
  // In the order of the points; the offsets are taken of the distance from the first point to the next.
  EXPECT_EQ(rows, (std::vector<std::wstring>{L"1 FRC_3 ROUNDABOUT FRC_4 200 0 100 -1 0",
                                             L"2 FRC_5 SINGLE_CARRIAGEWAY FRC_7 0 1 -1 50 0"}));
}

}  // namespace
}  // namespace kovu::openlr
