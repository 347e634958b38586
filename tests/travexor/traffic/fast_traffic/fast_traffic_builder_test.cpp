/*
 * Builds a small town in an in-memory workspace, draws its traffic display and checks the result
 * both as rows and as bytes of the cache files. Control runs one way: the town is written, its
 * streets are altered, the network is created from the template and built, and then the display is
 * drawn from it. Expected values come from the street and traffic tables or from network edges,
 * joined to the display lines by EID. Cached live locations go in after the network is built,
 * because their table name and edge keys come from it. Workspaces are created afresh per test, so
 * edits in one do not reach another.
 */
#include "travexor/traffic/fast_traffic/fast_traffic_builder.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <set>
#include <tuple>

#include "examples/town/town.h"
#include "platform/cartography/fast_traffic_store.h"
#include "platform/com/error.h"
#include "platform/framework/files.h"
#include "platform/network/network_dataset.h"
#include "platform/network/openlr_cache.h"
#include "platform/store/catalog.h"
#include "platform/store/edit_scope.h"
#include "platform/store/feature_dataset.h"
#include "platform/store/table.h"

namespace kovu {
namespace {

using ::testing::ElementsAre;

// Copies the bytes out instead of casting the pointer, because fields may sit at unaligned offsets
// such as 21 and 25 in the rows file. The value is taken in the byte order of the machine. The
// caller must keep at + sizeof(T) within the string.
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
  // The header holds the tile grid as two counts, which multiply to the number of tiles: 4 and 3
  // give 12. The tiles follow from byte 56.
  const uint32_t tiles = ReadAt<uint32_t>(bytes, 48) * ReadAt<uint32_t>(bytes, 52);
  // A set, because a feature that lies in several tiles is listed in more than one of them and
  // should count once.
  std::set<int32_t> ids;
  size_t at = 56;
  // A tile is a count followed by that many four-byte IDs, so an empty tile still takes four
  // bytes. Two tiles with counts 2 and 0 end at 56 + 4 + 8 + 4 = 72.
  for (uint32_t tile = 0; tile < tiles; ++tile) {
    const uint32_t count = ReadAt<uint32_t>(bytes, at);
    at += 4;
    for (uint32_t i = 0; i < count; ++i, at += 4) ids.insert(ReadAt<int32_t>(bytes, at));
  }
  // Landing exactly on the end shows that the counts agree with the file's length and that nothing
  // trails the last tile.
  EXPECT_EQ(at, bytes.size());
  return ids;
}

/// The town, built, whose highways and major streets carry historical traffic.
class FastTraffic : public testing::Test {
 protected:
  void SetUp() override {
    // The town's tables must exist before the network is created over their dataset, and the edges
    // that the tests look up come from the build.
    town::WriteTown(*workspace_);
    network_ =
        CreateNetworkDatasetFromTemplate(*workspace_->OpenFeatureDataset(L"main"), ReadFile(TRAVEXOR_TOWN_TEMPLATE));
    network_->Build();
  }

  /// The hierarchy of every edge of a street that the traffic table lists, by EID.
  std::map<int32_t, int32_t> ListedEdges() const {
    // Works out the expected result from the source tables alone, without the display. A street
    // split into several edges gives an entry for each, with the street's hierarchy; a street
    // listed twice writes the same values again.
    const Ref<Table> streets = workspace_->OpenTable(L"Streets");
    std::map<int32_t, int32_t> edges;
    for (Row& row : workspace_->OpenTable(L"StreetTraffic")->Search()) {
      // EdgeFID holds the object ID of a street row, not an edge ID, which is why it serves both
      // to fetch the row and to find its edges.
      const int64_t street = row.Int64(row.FindField(L"EdgeFID"));
      const int32_t hierarchy = streets->GetRow(street)->Int(streets->FieldIndex(L"Hierarchy"));
      for (const Edge& edge : network_->EdgesOfFeature(network_->schema().FindSource(L"Streets")->id, street)) {
        edges[static_cast<int32_t>(edge.Id())] = hierarchy;
      }
    }
    return edges;
  }

  // Declared before the network, so that members are destroyed in the reverse order and the
  // network's reference goes first.
  Ref<Workspace> workspace_ = CreateMemoryWorkspace();
  Ref<NetworkDataset> network_;
};

TEST_F(FastTraffic, DrawsEachEdgeOfTheTrafficTablesAtItsLevelAndCachesEveryLevel) {
  EXPECT_EQ(FastTrafficLevelCount(*network_), 3);
  // Drawing in the network's own spatial reference keeps the shapes in street coordinates, so
  // lengths and bounds below can be compared without projecting.
  const Ref<Table> display = BuildFastTrafficData(*network_, {.spatial_reference = network_->GetSpatialReference()});
  ASSERT_TRUE(display);
  EXPECT_EQ(display->AliasName(), network_->schema().name + L"_FastTraffic");

  std::map<int32_t, int32_t> drawn;
  std::set<int32_t> first_level;
  for (Row& line : display->Search()) {
    const int32_t eid = line.Int(line.FindField(L"EID"));
    drawn[eid] = line.Int(line.FindField(L"Hierarchy"));
    // The cache files identify lines by row ID, not by EID, so the row ID is what is kept for the
    // comparison with the primary cache.
    if (drawn[eid] == 1) first_level.insert(line.Id32());
    EXPECT_EQ(line.Int(line.FindField(L"SymbolHierarchy")), drawn[eid]);
    EXPECT_TRUE(line.IsNull(line.FindField(L"ChildHierarchy")));
    EXPECT_EQ(line.Int(line.FindField(L"HasDynamicTraffic")), 0);  // the town's traffic is historical
    const Ref<Geometry> piece = line.Shape();
    const Edge edge = network_->EdgeById(eid);
    const Ref<Geometry> street = network_->SourceTable(edge.SourceId())->GetRow(edge.ObjectId())->ShapeCopy();
    // An edge covers the part of its street between two fractions of the length. From 0.25 to 0.75
    // of a street 200 long, the piece must measure 100. The absolute value allows for positions
    // that descend.
    EXPECT_NEAR(piece->Length(), street->Length() * std::abs(edge.ToPosition() - edge.FromPosition()), 1e-6);
    const Envelope bounds = piece->Bounds();
    EXPECT_DOUBLE_EQ(line.Double(line.FindField(L"MaxEnvelopeDimension")), std::max(bounds.Width(), bounds.Height()));
  }
  // Comparing whole maps catches a missing edge, an extra edge and a wrong hierarchy at once.
  EXPECT_EQ(drawn, ListedEdges());
  // Without a line on the first level, the primary cache check below would compare two empty sets
  // and prove nothing.
  ASSERT_FALSE(first_level.empty());

  // The rows file holds every line; the primary cache those of the first level, the tertiary of the first all.
  const std::string rows = ReadFile(GetTrafficPath(*network_, L"Traffic_Rows_"));
  EXPECT_EQ(rows.substr(0, 8), "TXFTROWS");
  EXPECT_EQ(ReadAt<int32_t>(rows, 12), 3);  // levels
  const std::vector<int64_t> ids = display->SelectIds();
  // The header stores one more than the highest row ID, not the row count: IDs 3, 5 and 9 give 10.
  EXPECT_EQ(ReadAt<uint32_t>(rows, 21), static_cast<uint32_t>(*std::ranges::max_element(ids) + 1));
  EXPECT_EQ(CachedIds(GetTrafficPath(*network_, L"Traffic_Primary_1_")), first_level);
  EXPECT_EQ(CachedIds(GetTrafficPath(*network_, L"Traffic_Tertiary_1_")).size(), ids.size());
  for (int level = 1; level <= 3; ++level) {
    EXPECT_TRUE(std::filesystem::exists(GetTrafficPath(*network_, Format(L"Traffic_Secondary_{}_", level))));
  }

  // A second build uses the class as it is and writes the files again.
  std::filesystem::remove(GetTrafficPath(*network_, L"Traffic_Rows_"));
  const Ref<Table> again = BuildFastTrafficData(*network_, {.spatial_reference = network_->GetSpatialReference()});
  // An equal count shows that the second build did not append its lines to those already in the
  // class.
  EXPECT_EQ(again->RowCount(), display->RowCount());
  EXPECT_TRUE(std::filesystem::exists(GetTrafficPath(*network_, L"Traffic_Rows_")));
}

// Drawn in a geographic system, lines are generalised and offset as far on the ground in grads as in degrees: a grad
// is nine tenths of a degree.
TEST(FastTrafficInDegrees, GeneralisesAndOffsetsAsFarInGradsAsInDegrees) {
  // Degrees come first because that pass records the vertex counts which the grads pass is held
  // to. The last member turns a system's unit into degrees: 10 grads times 0.9 is 9 degrees.
  const struct {
    const char* name;
    Ref<SpatialReference> system;
    double degrees_per_unit;
  } systems[] = {
      {"degrees", SpatialReference::Wgs84(), 1},
      {"grads",
       SpatialReference::FromWkt(
           R"(GEOGCS["WGS 84 in grads",DATUM["WGS_1984",SPHEROID["WGS 84",6378137,298.257223563]],)"
           R"(PRIMEM["Greenwich",0],UNIT["grad",0.0157079632679489]])"),
       0.9},
  };
  std::map<int32_t, size_t> vertices_in_degrees;
  for (const auto& [name, system, degrees_per_unit] : systems) {
    SCOPED_TRACE(name);
    const Ref<Workspace> workspace = CreateMemoryWorkspace();
    town::WriteTown(*workspace);
    // A street with traffic that runs east bends 28.5 m north midway: within 30 m of its chord, beyond 27.
    const Ref<Table> streets = workspace->OpenTable(L"Streets");
    bool bent = false;
    for (Row& listed : workspace->OpenTable(L"StreetTraffic")->Search()) {
      const Ref<Row> street = streets->GetRow(listed.Int64(listed.FindField(L"EdgeFID")));
      const Vertex from = street->Shape()->FromPoint(), to = street->Shape()->ToPoint();
      // Skips streets that rise more than a hundredth of their run, at most 2 m over 200 m, so
      // that a shift north is practically square to the chord.
      if (std::abs(to.y - from.y) > 0.01 * std::abs(to.x - from.x)) continue;
      // The new middle vertex is the midpoint raised by 28.5: a street from (0, 0) to (100, 0)
      // gets (50, 28.5). A 30 m tolerance drops it, but the same number of degrees taken as grads
      // would act as 27 m and keep it, which changes the vertex count.
      street->SetShape(MakePolyline({from, {(from.x + to.x) / 2, (from.y + to.y) / 2 + 28.5}, to}).get());
      street->Store();
      bent = true;
      break;
    }
    // Were no street bent, the vertex counts could agree in both systems whatever the tolerance
    // did.
    ASSERT_TRUE(bent);
    const Ref<NetworkDataset> network =
        CreateNetworkDatasetFromTemplate(*workspace->OpenFeatureDataset(L"main"), ReadFile(TRAVEXOR_TOWN_TEMPLATE));
    network->Build();
    const Ref<Table> display =
        BuildFastTrafficData(*network, {.spatial_reference = system, .generalize_tolerance_meters = 30});
    ASSERT_TRUE(display);
    std::map<int32_t, size_t> vertices;
    // EIDs can serve as keys across the two passes because both build the same town in the same
    // way.
    for (Row& line : display->Search()) vertices[line.Int(line.FindField(L"EID"))] = line.Shape()->Vertices().size();
    ASSERT_FALSE(vertices.empty());
    // The offset is a double at byte 25, straight after the four-byte value at 21, and is in units
    // of the drawing's spatial reference.
    const double offset = ReadAt<double>(ReadFile(GetTrafficPath(*network, L"Traffic_Rows_")), 25);
    if (degrees_per_unit == 1) {
      vertices_in_degrees = vertices;
      EXPECT_EQ(offset, 0.0001796624);  // 20 m
      continue;
    }
    EXPECT_EQ(vertices, vertices_in_degrees);
    // About 0.0001996249 grads times 0.9 gives back the 0.0001796624 degrees of the first pass.
    // The small tolerance absorbs rounding in the conversion.
    EXPECT_NEAR(offset * degrees_per_unit, 0.0001796624, 1e-15);
  }
}

TEST_F(FastTraffic, RefusesWhatItCannotDrawAndGivesNothingWithoutTrafficTables) {
  // Turns a thrown failure into its code and a normal return into S_OK, so that a request wrongly
  // accepted shows up as a mismatch.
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
  // Both refusals must leave the workspace without a display class.
  EXPECT_FALSE(workspace_->FindTable(network_->schema().name + L"_FastTraffic"));

  // The town's network again, without its traffic, in a workspace of its own.
  std::string without_traffic = ReadFile(TRAVEXOR_TOWN_TEMPLATE);
  // Erases from the first marker through the end of the next closing marker: cutting "<a " to "/>"
  // in "x<a b/>y" leaves "xy". The opening marker must be present, since erasing at npos throws.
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
  // With no traffic to draw the result is null, yet the class is still created and stays empty.
  // This differs from a failed build, which leaves no class.
  EXPECT_FALSE(BuildFastTrafficData(*plain, {.spatial_reference = SpatialReference::Wgs84()}));
  const Ref<Table> empty = other->FindTable(plain->schema().name + L"_FastTraffic");
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty->RowCount(), 0);
}

TEST_F(FastTraffic, ABuildThatFailsLeavesNoDisplayClassBehind) {
  // The field goes after the network is built, so the failure arises while drawing and not while
  // building the network.
  workspace_->OpenTable(L"StreetTraffic")->DeleteField(L"EdgeFID");
  EXPECT_THROW(BuildFastTrafficData(*network_, {.spatial_reference = network_->GetSpatialReference()}), HrException);
  // A later build uses a class that it finds as it is, so one left behind by a failure would be
  // taken for a finished display.
  EXPECT_FALSE(workspace_->FindTable(network_->schema().name + L"_FastTraffic"));
}

TEST_F(FastTraffic, AFolderThatCannotBeMadeIsToldWhy) {
  const std::filesystem::path folder = network_->FastTrafficFolder();
  // The parent is made first, so that the only obstacle is the plain file standing where the
  // folder should go.
  std::filesystem::create_directories(folder.parent_path());
  WriteFile(folder, "a file in the folder's place");
  try {
    CreateTrafficDirectory(*network_);
    // Reached only when nothing was thrown; without it the test would pass silently.
    ADD_FAILURE() << "no error";
  } catch (const HrException& error) {
    EXPECT_THAT(error.GetErrorDescription(), testing::EndsWith(PathText(folder) + L": Not a directory."));
  }
}

/// The town with a traffic index for each direction of its streets, a driving side, and the fields of road data that
/// promote and exclude features.
class FastTrafficOfRoadData : public testing::Test {
 protected:
  // The index value that stands for no traffic in a direction.
  static constexpr int32_t kNone = 0xFFFF;

  void SetUp() override {
    town::WriteTown(*workspace_);
    streets_ = workspace_->OpenTable(L"Streets");
    // The defaults describe a street with traffic both ways, right-hand driving and no promotion,
    // so a test sets only what should differ.
    for (const auto& [name, initial] :
         {std::pair{L"TrafficAlong", 1}, {L"TrafficAgainst", 1}, {L"Func_Class", 1}, {L"LeftHand", 0}}) {
      streets_->AddField({.name = name, .type = FieldType::kInteger, .default_value = Variant(int32_t{initial})});
    }
    streets_->AddField({.name = L"ContrAcc", .type = FieldType::kString});
    streets_->AddField({.name = L"ADMIN0_NAME", .type = FieldType::kString});
    for (Row& row : workspace_->OpenTable(L"StreetTraffic")->Search()) {
      const int64_t street = row.Int64(row.FindField(L"EdgeFID"));
      listed_.push_back(street);
    }
    std::ranges::sort(listed_);
    // Removing duplicates works on neighbours and so needs the sort before it: 7, 3, 7 becomes 3,
    // 7. The order also serves the binary search in Unlisted.
    listed_.erase(std::unique(listed_.begin(), listed_.end()), listed_.end());
    // The tests pick listed streets by position, up to index 5.
    ASSERT_GE(listed_.size(), 6u);
    for (Row& street : streets_->Update()) street.Store();  // the defaults reach the rows that were there
  }

  // Takes a position in listed_, not an object ID; SetStreet is the counterpart for streets that
  // no traffic table lists.
  void Set(size_t listed, std::wstring_view field, Variant value) {
    const Ref<Row> street = streets_->GetRow(listed_[listed]);
    street->Set(field, std::move(value));
    street->Store();
  }

  void MakeNetwork(bool live_feeds = false, bool historical_traffic = true) {
    std::string xml = ReadFile(TRAVEXOR_TOWN_TEMPLATE);
    // The descriptors go in just before the closing tag, beside those of the template. The traffic
    // index reads a different field for each direction, which lets a test close one direction
    // alone.
    xml.insert(xml.find("  </Attributes>"),
               R"(<Descriptor name="TrafficIndex" type="integer">
                    <Field source="Streets" direction="along">!TrafficAlong!</Field>
                    <Field source="Streets" direction="against">!TrafficAgainst!</Field>
                  </Descriptor>
                  <Descriptor name="LeftDrivingSide" type="integer"><Field source="Streets">!LeftHand!</Field></Descriptor>
)");
    if (live_feeds) {
      xml.insert(xml.find("</NetworkDataset>"), R"(<LiveTrafficFeeds>{"feedIds": ["city"]}</LiveTrafficFeeds>)");
    }
    // Removes the element with both its tags. The display then has only the cached locations to
    // draw from.
    if (!historical_traffic) {
      const size_t start = xml.find("<HistoricalTraffic>");
      xml.erase(start, xml.find("</HistoricalTraffic>") + std::string_view("</HistoricalTraffic>").size() - start);
    }
    network_ = CreateNetworkDatasetFromTemplate(*workspace_->OpenFeatureDataset(L"main"), xml);
    network_->Build();
  }

  Ref<Table> Build() {
    MakeNetwork();
    return Draw();
  }

  // Needs the network to be made already, as the table's name derives from its ID. The row is
  // inserted within an edit scope that is then committed.
  void CacheLocation(std::wstring_view text, const std::vector<uint8_t>& lines) {
    EditScope edit(workspace_);
    workspace_->OpenTable(OpenLrCacheTableName(network_->Id()))
        ->Insert({{kOpenLrTextField, std::wstring(text)}, {kOpenLrLinesField, Variant(lines)}});
    edit.Commit();
  }

  Ref<Table> Draw() {
    // Excluded countries are given as one list parted by semicolons, and a name must match in case
    // as well.
    return BuildFastTrafficData(*network_, {.traffic_attribute = L"TrafficIndex",
                                            .spatial_reference = network_->GetSpatialReference(),
                                            .excluded_countries = L"Utopia;Atlantis"});
  }

  /// The lines of a street, by EID.
  std::map<int32_t, Ref<Row>> LinesOf(Table& display, size_t listed) const {
    std::map<int32_t, Ref<Row>> lines;
    const int32_t source = network_->schema().FindSource(L"Streets")->id;
    for (const Edge& edge : network_->EdgesOfFeature(source, listed_[listed])) {
      for (Row& line : display.Search({.where = Format(L"EID = {}", edge.Id())})) lines[edge.Id()] = &line;
    }
    return lines;
  }

  int32_t StreetHierarchy(size_t listed) const {
    return streets_->GetRow(listed_[listed])->Int(streets_->FieldIndex(L"Hierarchy"));
  }

  /// The streets that no traffic table lists.
  std::vector<int64_t> Unlisted() const {
    std::vector<int64_t> unlisted;
    for (const int64_t street : streets_->SelectIds()) {
      if (!std::ranges::binary_search(listed_, street)) unlisted.push_back(street);
    }
    return unlisted;
  }

  void SetStreet(int64_t street, std::wstring_view field, Variant value) {
    const Ref<Row> row = streets_->GetRow(street);
    row->Set(field, std::move(value));
    row->Store();
  }

  Ref<Workspace> workspace_ = CreateMemoryWorkspace();
  Ref<Table> streets_;
  std::vector<int64_t> listed_;
  Ref<NetworkDataset> network_;
};

TEST_F(FastTrafficOfRoadData, OffsetsOneWayTrafficPromotesControlledAccessAndLeavesOutExcludedCountries) {
  Set(0, L"TrafficAlong", kNone);  // traffic against the street only
  Set(1, L"TrafficAlong", kNone);  // no traffic either way
  Set(1, L"TrafficAgainst", kNone);
  Set(2, L"ADMIN0_NAME", L"Atlantis");
  Set(3, L"ADMIN0_NAME", L"atlantis");  // not the excluded name
  Set(4, L"Func_Class", int32_t{3});
  Set(4, L"ContrAcc", L"Y");
  Set(5, L"LeftHand", int32_t{1});
  const Ref<Table> display = Build();
  ASSERT_TRUE(display);

  const auto lines = [&](size_t listed) { return LinesOf(*display, listed); };
  ASSERT_FALSE(lines(0).empty());
  // With one direction closed, the line is to be shifted off the street's centre, which the flag
  // marks.
  for (const auto& [eid, line] : lines(0)) {
    EXPECT_EQ(line->Int(line->FindField(L"GeometryNeedsOffset")), 1);
    // Drawn the way the traffic goes.
    const Edge against = network_->EdgeById(eid, EdgeDirection::kAgainst);
    const Ref<Geometry> street = streets_->GetRow(listed_[0])->ShapeCopy();
    const Vertex start = street->PointAt(against.FromPosition())->Position();
    EXPECT_NEAR(Distance(line->Shape()->FromPoint(), start), 0, 1e-6);
  }
  EXPECT_TRUE(lines(1).empty());
  EXPECT_TRUE(lines(2).empty());
  ASSERT_FALSE(lines(3).empty());
  // The differently cased country name leaves street 3 in, and as it has traffic both ways it
  // needs no offset.
  EXPECT_EQ(lines(3).begin()->second->Int(display->FieldIndex(L"GeometryNeedsOffset")), 0);
  ASSERT_FALSE(lines(4).empty());
  // Functional class 3 with controlled access lifts a street by one level, so hierarchy 2 is drawn
  // as 1. Street 3, which has neither value, keeps its own level in the next check.
  EXPECT_EQ(lines(4).begin()->second->Int(display->FieldIndex(L"Hierarchy")), StreetHierarchy(4) - 1);
  EXPECT_EQ(lines(3).begin()->second->Int(display->FieldIndex(L"Hierarchy")), StreetHierarchy(3));
  // Where driving is on the left, a street with traffic both ways is drawn backwards: its line
  // begins at the to position of the along edge, not at the from position.
  for (const auto& [eid, line] : lines(5)) {
    const Edge along = network_->EdgeById(eid);
    const Ref<Geometry> street = streets_->GetRow(listed_[5])->ShapeCopy();
    EXPECT_NEAR(Distance(line->Shape()->FromPoint(), street->PointAt(along.ToPosition())->Position()), 0, 1e-6);
  }
}

TEST_F(FastTrafficOfRoadData, DrawsTheEdgesThatTheLiveFeedsCoverWhereTheyHaveATrafficIndex) {
  const std::vector<int64_t> unlisted = Unlisted();
  ASSERT_GE(unlisted.size(), 2u);
  SetStreet(unlisted[1], L"TrafficAlong", kNone);  // traffic against the street only, but the feeds cover it along
  MakeNetwork(true);
  const int32_t source = network_->schema().FindSource(L"Streets")->id;
  const int64_t covered = network_->EdgesOfFeature(source, unlisted[0]).front().Id();
  const int64_t without_index = network_->EdgesOfFeature(source, unlisted[1]).front().Id();
  // The flag in the key tells the direction covered: false is along the street, true against it.
  // The second street has no index along, so its coverage must yield no line.
  const std::vector<CoveredLine> lines = {{LineKeyOf(covered, false), 0, 1, 100},
                                          {LineKeyOf(without_index, false), 0, 1, 100}};
  CacheLocation(L"location", EncodeCoveredLines(lines));

  const Ref<Table> display = Draw();
  ASSERT_TRUE(display);
  std::map<int32_t, int32_t> dynamic;  // by EID
  for (Row& line : display->Search()) {
    dynamic[line.Int(line.FindField(L"EID"))] = line.Int(line.FindField(L"HasDynamicTraffic"));
  }
  // Checked before the subscript below, which would insert a zero for a missing key and hide the
  // real cause.
  ASSERT_TRUE(dynamic.contains(static_cast<int32_t>(covered)));
  EXPECT_EQ(dynamic[static_cast<int32_t>(covered)], 1);
  EXPECT_FALSE(dynamic.contains(static_cast<int32_t>(without_index)));
  // The edges of the traffic tables are drawn as before; the town's traffic is historical.
  const auto listed = LinesOf(*display, 0);
  ASSERT_FALSE(listed.empty());
  for (const auto& [eid, line] : listed) EXPECT_EQ(dynamic.at(eid), 0);
}

// Without a traffic table the display holds the edges of the cached locations alone. A row whose lines are no whole
// records is damaged; it is passed over, and the rest are drawn.
TEST_F(FastTrafficOfRoadData, DrawsTheLiveFeedsAloneInTheDirectionTheyCoverAndPassesOverADamagedRow) {
  const std::vector<int64_t> unlisted = Unlisted();
  ASSERT_GE(unlisted.size(), 2u);
  SetStreet(unlisted[0], L"TrafficAlong", kNone);  // traffic against the street only, where the feeds cover it
  MakeNetwork(true, false);
  const int32_t source = network_->schema().FindSource(L"Streets")->id;
  const int64_t against = network_->EdgesOfFeature(source, unlisted[0]).front().Id();
  const int64_t damaged = network_->EdgesOfFeature(source, unlisted[1]).front().Id();
  CacheLocation(L"against", EncodeCoveredLines(std::vector<CoveredLine>{{LineKeyOf(against, true), 0, 1, 100}}));
  std::vector<uint8_t> cut = EncodeCoveredLines(std::vector<CoveredLine>{{LineKeyOf(damaged, false), 0, 1, 100}});
  // One extra byte means the length is no longer a whole number of records. The street itself has
  // its default index along, so only the damage can keep it out.
  cut.push_back(0);
  CacheLocation(L"damaged", cut);

  const Ref<Table> display = Draw();
  ASSERT_TRUE(display);
  // A list rather than a map, so that an edge drawn twice would show as two entries.
  std::vector<std::tuple<int32_t, int32_t, int32_t>> drawn;  // EID, HasDynamicTraffic, GeometryNeedsOffset
  for (Row& line : display->Search()) {
    drawn.emplace_back(line.Int(line.FindField(L"EID")), line.Int(line.FindField(L"HasDynamicTraffic")),
                       line.Int(line.FindField(L"GeometryNeedsOffset")));
  }
  // Exactly one line may remain, which also shows that the streets of the traffic table are left
  // out. It is dynamic because a feed covers it, and offset because its traffic runs one way.
  EXPECT_THAT(drawn, testing::ElementsAre(std::tuple(static_cast<int32_t>(against), 1, 1)));
}

}  // namespace
}  // namespace kovu
