#include "travexor/traffic/fast_traffic/fast_traffic_builder.h"

#include <gmock/gmock.h>

#include <cstring>
#include <map>

#include "examples/town/town.h"
#include "platform/cartography/fast_traffic_store.h"
#include "platform/com/error.h"
#include "platform/framework/files.h"
#include "platform/network/network_dataset.h"
#include "platform/store/catalog.h"
#include "platform/store/feature_dataset.h"
#include "platform/store/table.h"

namespace kovu {
namespace {

using ::testing::ElementsAre;

template <class T>
T ReadAt(const std::string& bytes, size_t at) {
  T value;
  std::memcpy(&value, bytes.data() + at, sizeof(T));
  return value;
}

/// The IDs of a cached query's features, over all its tiles.
std::set<int32_t> CachedIds(const std::filesystem::path& path) {
  const std::string bytes = ReadFile(path);
  EXPECT_EQ(bytes.substr(0, 8), "TXFTQURY");
  const uint32_t tiles = ReadAt<uint32_t>(bytes, 48) * ReadAt<uint32_t>(bytes, 52);
  std::set<int32_t> ids;
  size_t at = 56;
  for (uint32_t tile = 0; tile < tiles; ++tile) {
    const uint32_t count = ReadAt<uint32_t>(bytes, at);
    at += 4;
    for (uint32_t i = 0; i < count; ++i, at += 4) ids.insert(ReadAt<int32_t>(bytes, at));
  }
  EXPECT_EQ(at, bytes.size());
  return ids;
}

/// The town, built, whose highways and major streets carry historical traffic.
class FastTraffic : public testing::Test {
 protected:
  void SetUp() override {
    town::WriteTown(*workspace_);
    network_ =
        CreateNetworkDatasetFromTemplate(*workspace_->OpenFeatureDataset(L"main"), ReadFile(TRAVEXOR_TOWN_TEMPLATE));
    network_->Build();
  }

  /// The hierarchy of every edge of a street that the traffic table lists, by EID.
  std::map<int32_t, int32_t> ListedEdges() const {
    const Ref<Table> streets = workspace_->OpenTable(L"Streets");
    std::map<int32_t, int32_t> edges;
    for (Row& row : workspace_->OpenTable(L"StreetTraffic")->Search()) {
      const int64_t street = row.Int64(row.FindField(L"EdgeFID"));
      const int32_t hierarchy = streets->GetRow(street)->Int(streets->FieldIndex(L"Hierarchy"));
      for (const Edge& edge : network_->EdgesOfFeature(network_->schema().FindSource(L"Streets")->id, street)) {
        edges[static_cast<int32_t>(edge.Id())] = hierarchy;
      }
    }
    return edges;
  }

  Ref<Workspace> workspace_ = CreateMemoryWorkspace();
  Ref<NetworkDataset> network_;
};

TEST_F(FastTraffic, DrawsEachEdgeOfTheTrafficTablesAtItsLevelAndCachesEveryLevel) {
  EXPECT_EQ(FastTrafficLevelCount(*network_), 3);
  const Ref<Table> display = BuildFastTrafficData(*network_, {.spatial_reference = network_->GetSpatialReference()});
  ASSERT_TRUE(display);
  EXPECT_EQ(display->AliasName(), network_->schema().name + L"_FastTraffic");

  std::map<int32_t, int32_t> drawn;
  std::set<int32_t> first_level;
  for (Row& line : display->Search()) {
    const int32_t eid = line.Int(line.FindField(L"EID"));
    drawn[eid] = line.Int(line.FindField(L"Hierarchy"));
    if (drawn[eid] == 1) first_level.insert(line.Id32());
    EXPECT_EQ(line.Int(line.FindField(L"SymbolHierarchy")), drawn[eid]);
    EXPECT_TRUE(line.IsNull(line.FindField(L"ChildHierarchy")));
    EXPECT_EQ(line.Int(line.FindField(L"HasDynamicTraffic")), 0);  // the town's traffic is historical
    const Ref<Geometry> piece = line.Shape();
    const Edge edge = network_->EdgeById(eid);
    const Ref<Geometry> street = network_->SourceTable(edge.SourceId())->GetRow(edge.ObjectId())->ShapeCopy();
    EXPECT_NEAR(piece->Length(), street->Length() * std::abs(edge.ToPosition() - edge.FromPosition()), 1e-6);
    const Envelope bounds = piece->Bounds();
    EXPECT_DOUBLE_EQ(line.Double(line.FindField(L"MaxEnvelopeDimension")), std::max(bounds.Width(), bounds.Height()));
  }
  EXPECT_EQ(drawn, ListedEdges());
  ASSERT_FALSE(first_level.empty());

  // The rows file holds every line; the primary cache those of the first level, the tertiary of the first all.
  const std::string rows = ReadFile(GetTrafficPath(*network_, L"Traffic_Rows_"));
  EXPECT_EQ(rows.substr(0, 8), "TXFTROWS");
  EXPECT_EQ(ReadAt<int32_t>(rows, 12), 3);  // levels
  const std::vector<int64_t> ids = display->SelectIds();
  EXPECT_EQ(ReadAt<uint32_t>(rows, 21), static_cast<uint32_t>(*std::ranges::max_element(ids) + 1));
  EXPECT_EQ(CachedIds(GetTrafficPath(*network_, L"Traffic_Primary_1_")), first_level);
  EXPECT_EQ(CachedIds(GetTrafficPath(*network_, L"Traffic_Tertiary_1_")).size(), ids.size());
  for (int level = 1; level <= 3; ++level) {
    EXPECT_TRUE(std::filesystem::exists(GetTrafficPath(*network_, Format(L"Traffic_Secondary_{}_", level))));
  }

  // A second build uses the class as it is and writes the files again.
  std::filesystem::remove(GetTrafficPath(*network_, L"Traffic_Rows_"));
  const Ref<Table> again = BuildFastTrafficData(*network_, {.spatial_reference = network_->GetSpatialReference()});
  EXPECT_EQ(again->RowCount(), display->RowCount());
  EXPECT_TRUE(std::filesystem::exists(GetTrafficPath(*network_, L"Traffic_Rows_")));
}

TEST_F(FastTraffic, RefusesWhatItCannotDrawAndGivesNothingWithoutTrafficTables) {
  const auto code_of = [&](const FastTrafficRequest& request) {
    try {
      BuildFastTrafficData(*network_, request);
    } catch (const HrException& failure) {
      return failure.Code();
    }
    return S_OK;
  };
  EXPECT_EQ(code_of({.spatial_reference = SpatialReference::Unknown()}), E_INVALIDARG);
  EXPECT_EQ(code_of({.traffic_attribute = L"NoSuchIndex", .spatial_reference = SpatialReference::Wgs84()}),
            E_UNEXPECTED);
  EXPECT_FALSE(workspace_->FindTable(network_->schema().name + L"_FastTraffic"));

  // The town's network again, without its traffic, in a workspace of its own.
  std::string without_traffic = ReadFile(TRAVEXOR_TOWN_TEMPLATE);
  const auto cut = [&](std::string_view from, std::string_view to) {
    const size_t begin = without_traffic.find(from);
    without_traffic.erase(begin, without_traffic.find(to, begin) + to.size() - begin);
  };
  cut("<Traffic ", "/>");
  cut("<HistoricalTraffic>", "</HistoricalTraffic>");
  const Ref<Workspace> other = CreateMemoryWorkspace();
  town::WriteTown(*other);
  const Ref<NetworkDataset> plain =
      CreateNetworkDatasetFromTemplate(*other->OpenFeatureDataset(L"main"), without_traffic);
  plain->Build();
  EXPECT_FALSE(BuildFastTrafficData(*plain, {.spatial_reference = SpatialReference::Wgs84()}));
  const Ref<Table> empty = other->FindTable(plain->schema().name + L"_FastTraffic");
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty->RowCount(), 0);
}

}  // namespace
}  // namespace kovu
