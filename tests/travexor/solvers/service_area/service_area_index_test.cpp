#include "travexor/solvers/service_area/service_area_index.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <stdexcept>
#include <thread>
#include <utility>

#include "platform/framework/arrays.h"
#include "platform/framework/files.h"
#include "platform/store/catalog.h"
#include "platform/store/cursor.h"
#include "platform/store/edit_scope.h"
#include "platform/store/errors.h"
#include "platform/store/geopackage/sql_functions.h"
#include "platform/store/geopackage/sqlite.h"
#include "platform/store/write_faults.h"
#include "tests/travexor/solvers/service_area/service_area_fixtures.h"
#include "travexor/solvers/service_area/service_area_index_grid.h"
#include "travexor/solvers/service_area/service_area_index_store.h"
#include "travexor/solvers/service_area/stored_index_cells.h"

namespace kovu::sa {
namespace {

using test::TestNetwork;

/// The streets drawn in a database of the kind that the file's extension names.
TestNetwork Town(const TemporaryFolder& folder, std::string_view file) {
  return test::GridStreets().Build(CreateWorkspace(PathText(folder.path() / file)));
}

/// Creates the tables and keeps the metadata, as a network's owner does, and opens the index.
Ref<IServiceAreaIndex> MakeIndex(const TestNetwork& town) {
  const Ref<IServiceAreaIndex> index = Make<ServiceAreaIndex>();
  Ref<StringArray> names;
  EXPECT_EQ(index->CreateIndexTables(town.network().get(), &town->schema().sources, &names), S_OK);
  Ref<PropertySet> metadata;
  EXPECT_EQ(index->CreateIndexMetadata(town->Describe().get(), town.workspace().get(), &metadata), S_OK);
  StoreSAIndexMetadata(*town.network(), *metadata);
  bool indexed = false;
  EXPECT_EQ(index->OpenIndex(town.network().get(), &indexed), S_OK);
  EXPECT_TRUE(indexed);
  return index;
}

/// The stored cells of the town's index, once it is rebuilt; none where they cannot be opened.
std::unique_ptr<StoredIndexCells> RebuiltCells(const TestNetwork& town) {
  EXPECT_EQ(MakeIndex(town)->RebuildIndex(), S_OK);
  return StoredIndexCells::Open(*town.network(), nullptr);
}

struct StoredRow {
  int64_t row_id;
  Envelope shape;
  Bytes coarse, fine;
  bool operator==(const StoredRow& other) const {
    return shape == other.shape && coarse == other.coarse && fine == other.fine;
  }
};

/// The rows of the index table of the streets, by "SourceOID"; no feature has two.
std::map<int32_t, StoredRow> IndexRows(const TestNetwork& town) {
  const Ref<Table> table = town.workspace()->OpenTable(BuildSAIndexTableName(L"Streets", town->Id()));
  std::map<int32_t, StoredRow> rows;
  const Ref<Cursor> cursor = table->Search();
  for (Row& row : *cursor) {
    const StoredRow stored{row.Id(), row.Shape()->Bounds(), *row.Value(L"TS1").GetBytes(),
                           *row.Value(L"TS2").GetBytes()};
    EXPECT_TRUE(rows.emplace(row.Int(table->FieldIndex(L"SourceOID")), stored).second) << "twice";
  }
  return rows;
}

bool Spans(const Envelope& bounds, const Junction& a, const Junction& b) {
  return bounds.Contains(Vertex{a.X(), a.Y()}) && bounds.Contains(Vertex{b.X(), b.Y()});
}

/// Bends GH to the north, deletes HM, adds a street from G to M, and moves PQ from the far corner to run beside GH.
/// Returns the edited area, which leaves out where PQ was.
Envelope EditTown(const TestNetwork& town) {
  const Junction g = town.JunctionOf('G'), h = town.JunctionOf('H'), m = town.JunctionOf('M');
  const Junction p = town.JunctionOf('P'), q = town.JunctionOf('Q');
  const Ref<Table> streets = town->SourceTable(TestNetwork::kStreetsSource);
  Envelope edited;
  const Ref<Cursor> rows = streets->Update();
  for (Row& row : *rows) {
    const auto line = row.Shape()->Vertices();
    const Envelope bounds = Envelope::Of(line);
    if (Spans(bounds, g, h)) {
      const Vertex middle{(g.X() + h.X()) / 2, (g.Y() + h.Y()) / 2 + 12};
      row.SetShape(MakePolyline({line.front(), middle, line.back()}).get());
      row.Store();
      edited.Add(bounds);
      edited.Add(middle);
    } else if (Spans(bounds, h, m)) {
      edited.Add(bounds);
      row.Delete();
    } else if (Spans(bounds, p, q)) {
      const Vertex from{g.X() + 3, g.Y() - 9}, to{h.X() - 3, h.Y() - 9};
      row.SetShape(MakePolyline({from, to}).get());
      row.Store();
      edited.Add(from);
      edited.Add(to);
    }
  }
  const Ref<Row> added = streets->CreateRow();
  added->SetShape(MakePolyline({{g.X(), g.Y()}, {m.X(), m.Y()}}).get());
  added->Store();
  edited.Add(Envelope{g.X(), m.Y(), m.X(), g.Y()});
  return edited;
}

Ref<Geometry> AreaOf(const Envelope& envelope) {
  return MakePolygon({{envelope.xmin, envelope.ymin},
                      {envelope.xmin, envelope.ymax},
                      {envelope.xmax, envelope.ymax},
                      {envelope.xmax, envelope.ymin},
                      {envelope.xmin, envelope.ymin}});
}

TEST(ServiceAreaIndex, NamesATableForEachEdgeSource) {
  const auto index = Make<ServiceAreaIndex>();
  const std::vector<NetworkSource> sources{{.id = 1, .name = L"Streets"},
                                           {.id = 2, .name = L"Crossings", .type = NetworkSourceType::kJunctionFeature},
                                           {.id = 3, .name = L"city.owner.Paths"}};
  Ref<StringArray> names;
  ASSERT_EQ(index->GetIndexTableNames(3, &sources, &names), S_OK);
  EXPECT_EQ(names->Items(), (std::vector<std::wstring>{L"ND_3_Streets_SAI", L"city.owner.ND_3_Paths_SAI"}));
  EXPECT_EQ(index->GetIndexTableNames(-12, &sources, &names), S_OK);
  EXPECT_EQ(names->Items().back(), L"city.owner.ND_-12_Paths_SAI");
  const Ref<StringArray> kept = names;
  EXPECT_EQ(index->GetIndexTableNames(3, nullptr, &names), S_OK);
  EXPECT_EQ(names, kept) << "no sources leave the names alone";
  EXPECT_EQ(index->GetIndexTableNames(3, &sources, nullptr), E_POINTER);
}

TEST(ServiceAreaIndex, CreatesTablesOnlyWhereTheyCanBeKept) {
  const TemporaryFolder folder;
  const TestNetwork town = Town(folder, "town.gpkg");
  const auto index = Make<ServiceAreaIndex>();
  Ref<StringArray> names;
  for (int round = 0; round < 2; ++round) {  // the second finds the table there
    ASSERT_EQ(index->CreateIndexTables(town.network().get(), &town->schema().sources, &names), S_OK);
    ASSERT_EQ(names->Items(), (std::vector<std::wstring>{L"ND_" + std::to_wstring(town->Id()) + L"_Streets_SAI"}));
  }
  const Ref<Table> table = town.workspace()->OpenTable(names->Items().front());
  EXPECT_EQ(table->ShapeType(), GeometryType::kPolygon);
  std::vector<std::wstring> fields;
  for (int i = 0; i < table->GetFields()->Count(); ++i) fields.push_back((*table->GetFields())[i].name);
  EXPECT_EQ(fields, (std::vector<std::wstring>{L"OID", L"Shape", L"SourceOID", L"TS1", L"TS2"}));
  EXPECT_EQ(index->CreateIndexTables(nullptr, &town->schema().sources, &names), E_INVALIDARG);

  const TestNetwork in_memory = test::GridStreets().Build();
  ASSERT_EQ(index->CreateIndexTables(in_memory.network().get(), &in_memory->schema().sources, &names), S_OK);
  EXPECT_TRUE(names->Items().empty()) << "memory keeps no metadata";
}

TEST(ServiceAreaIndex, GoesWithItsNetwork) {
  const TemporaryFolder folder;
  const TestNetwork town = Town(folder, "town.gpkg");
  ASSERT_EQ(MakeIndex(town)->RebuildIndex(), S_OK);
  Workspace& workspace = *town.workspace();
  const std::wstring table = BuildSAIndexTableName(L"Streets", town->Id());
  const std::wstring metadata = L"ND_" + std::to_wstring(town->Id()) + L"_SAI";
  ASSERT_TRUE(workspace.Contains(table));
  ASSERT_TRUE(workspace.FindDocument(metadata));
  town->Delete();
  EXPECT_FALSE(workspace.Contains(table));
  EXPECT_FALSE(workspace.FindDocument(metadata));
}

TEST(ServiceAreaIndex, MetadataPlacesTheGridAQuarterOfTheCellRangeFromTheData) {
  const TemporaryFolder folder;
  const TestNetwork town = Town(folder, "town.gpkg");
  const auto index = Make<ServiceAreaIndex>();
  Ref<PropertySet> metadata;
  const Ref<NetworkDescription> description = town->Describe();
  ASSERT_EQ(index->CreateIndexMetadata(description.get(), town.workspace().get(), &metadata), S_OK);
  // In metres, on a projected system.
  EXPECT_EQ(metadata->GetProperty(L"TS1 meters").ToDouble(), 25.0);
  EXPECT_EQ(metadata->GetProperty(L"TS1 native").ToDouble(), 25.0);
  EXPECT_EQ(metadata->GetProperty(L"TS2 meters").ToDouble(), 5.0);
  EXPECT_EQ(metadata->GetProperty(L"TS2 native").ToDouble(), 5.0);
  EXPECT_EQ(metadata->GetProperty(L"BLOBFields").ToString(), L"TS1,TS2");
  const Envelope extent = town->Extent();
  const auto columns = static_cast<uint32_t>(std::floor(extent.Width() / 5));
  const double west_cells = (extent.xmin - metadata->GetProperty(L"IndexedAreaXMin").ToDouble()) / 5;
  EXPECT_NEAR(west_cells, (0xFFFFFFFFu - columns) / 4 - 2, 1e-3);
  EXPECT_NEAR(metadata->GetProperty(L"IndexedAreaXMax").ToDouble() - extent.xmax, west_cells * 5, 1e-3);
  EXPECT_GT(west_cells, 1 << 29);

  // In degrees of the equator on a geographic one, to the bit, as an index written before holds them.
  description->spatial_reference = SpatialReference::Wgs84();
  ASSERT_EQ(index->CreateIndexMetadata(description.get(), town.workspace().get(), &metadata), S_OK);
  EXPECT_EQ(metadata->GetProperty(L"TS1 native").ToDouble(), 25 * 8.98311174991017e-06);
  EXPECT_EQ(metadata->GetProperty(L"TS2 native").ToDouble(), 5 * 8.98311174991017e-06);

  description->spatial_reference = Make<SpatialReference>();
  EXPECT_EQ(index->CreateIndexMetadata(description.get(), town.workspace().get(), &metadata), E_UNEXPECTED)
      << "no unit to give a cell in";
  description->network_type = NetworkType::kShapefile;
  EXPECT_EQ(index->CreateIndexMetadata(description.get(), town.workspace().get(), &metadata), S_FALSE);
  EXPECT_FALSE(metadata);
  EXPECT_EQ(index->CreateIndexMetadata(nullptr, town.workspace().get(), &metadata), E_INVALIDARG);
}

TEST(ServiceAreaIndex, OpensAndTellsAnEditedNetworkOutOfDate) {
  const TemporaryFolder folder;
  const TestNetwork town = Town(folder, "town.gpkg");
  town->Build();
  const auto fresh = Make<ServiceAreaIndex>();
  bool flag = true;
  EXPECT_EQ(fresh->get_IsOutOfDate(&flag), E_UNEXPECTED) << "not opened";
  EXPECT_EQ(fresh->RebuildIndex(), E_UNEXPECTED);
  EXPECT_EQ(fresh->OpenIndex(nullptr, &flag), E_INVALIDARG);
  ASSERT_EQ(fresh->OpenIndex(town.network().get(), &flag), S_OK);
  EXPECT_FALSE(flag) << "no tables yet";

  const Ref<IServiceAreaIndex> index = MakeIndex(town);
  ASSERT_EQ(index->get_AppendsIndexRows(&flag), S_OK);
  EXPECT_TRUE(flag) << "a mobile database takes no explicit row IDs";
  ASSERT_EQ(index->RebuildIndex(), S_OK);
  ASSERT_EQ(index->get_IsOutOfDate(&flag), S_OK);
  EXPECT_FALSE(flag);
  EditTown(town);
  ASSERT_EQ(index->get_IsOutOfDate(&flag), S_OK);
  EXPECT_TRUE(flag);
}

TEST(ServiceAreaIndex, AfterAnEditAnUpdateGivesTheRowsOfARebuild) {
  for (const std::string_view file : {"town.gpkg", "town.lms"}) {
    SCOPED_TRACE(file);
    const TemporaryFolder folder;
    const TestNetwork town = Town(folder, file);
    const Ref<IServiceAreaIndex> index = MakeIndex(town);
    ASSERT_EQ(index->RebuildIndex(), S_OK);
    const auto before = IndexRows(town);
    ASSERT_EQ(static_cast<int64_t>(before.size()), town->SourceTable(TestNetwork::kStreetsSource)->RowCount());

    const Envelope edited = EditTown(town);
    const Envelope extent = town->Extent();
    ASSERT_LT(edited.Width() * edited.Height(), extent.Width() * extent.Height() / 10) << "updates in place";
    ASSERT_EQ(index->UpdateIndex(AreaOf(edited).get()), S_OK);
    const auto updated = IndexRows(town);
    size_t unchanged = 0;
    for (const auto& [oid, row] : before) unchanged += updated.contains(oid) && updated.at(oid) == row;
    EXPECT_EQ(unchanged, before.size() - 3) << "one street bent, one moved, one deleted";

    ASSERT_EQ(index->RebuildIndex(), S_OK);
    const auto rebuilt = IndexRows(town);
    EXPECT_EQ(updated, rebuilt);
    if (file == "town.lms") {
      for (const auto& [oid, row] : rebuilt) EXPECT_EQ(row.row_id, oid) << "rows keep their feature's ID";
    }
    EXPECT_EQ(index->UpdateIndex(nullptr), S_FALSE);
    EXPECT_EQ(index->UpdateIndex(MakePolygon(std::span<const Vertex>{}).get()), S_FALSE);
  }
}

TEST(ServiceAreaIndex, RebuildsAllForAnAreaOfATenthOfTheNetwork) {
  const TemporaryFolder folder;
  const TestNetwork town = Town(folder, "town.lms");
  const Ref<IServiceAreaIndex> index = MakeIndex(town);
  ASSERT_EQ(index->RebuildIndex(), S_OK);
  const Envelope extent = town->Extent();
  // A tenth of the extent in the corner farthest from the edit: an update of that area alone would miss it.
  const double side = std::sqrt(0.1) * extent.Width(), height = std::sqrt(0.1) * extent.Height();
  const Envelope corner{extent.xmax - side, extent.ymin, extent.xmax, extent.ymin + height};
  EditTown(town);
  ASSERT_EQ(index->UpdateIndex(AreaOf(corner).get()), S_OK);
  const auto updated = IndexRows(town);
  ASSERT_EQ(index->RebuildIndex(), S_OK);
  EXPECT_EQ(updated, IndexRows(town));
}

TEST(ServiceAreaIndex, ARebuildThatCannotWriteARowFailsAndLeavesTheIndexAsItWas) {
  const TemporaryFolder folder;
  const TestNetwork town = Town(folder, "town.lms");
  const Ref<IServiceAreaIndex> index = MakeIndex(town);
  int64_t writes = 0;
  {
    const WriteFaults counting;
    ASSERT_EQ(index->RebuildIndex(), S_OK);
    writes = counting.Tried();
  }
  ASSERT_GT(writes, 0);
  const auto complete = IndexRows(town);
  ASSERT_EQ(static_cast<int64_t>(complete.size()), town->SourceTable(TestNetwork::kStreetsSource)->RowCount());
  for (int64_t fail_at = 1; fail_at <= writes; ++fail_at) {
    HRESULT result = S_OK;
    bool failed = false;
    {
      const WriteFaults faults(fail_at);
      result = index->RebuildIndex();
      failed = faults.Failed();
    }
    EXPECT_EQ(Failed(result), failed) << fail_at;
    EXPECT_EQ(IndexRows(town), complete) << fail_at;
  }
}

TEST(ServiceAreaIndex, AnUpdateThatCannotWriteARowFailsAndLeavesTheIndexAsItWas) {
  for (const std::string_view file : {"town.gpkg", "town.lms"}) {
    SCOPED_TRACE(file);
    int64_t writes = 0;
    {
      const TemporaryFolder folder;
      const TestNetwork town = Town(folder, file);
      const Ref<IServiceAreaIndex> index = MakeIndex(town);
      ASSERT_EQ(index->RebuildIndex(), S_OK);
      const Ref<Geometry> area = AreaOf(EditTown(town));
      const WriteFaults counting;
      ASSERT_EQ(index->UpdateIndex(area.get()), S_OK);
      writes = counting.Tried();
    }
    ASSERT_GT(writes, 0);
    for (int64_t fail_at = 1; fail_at <= writes; ++fail_at) {
      SCOPED_TRACE(fail_at);
      const TemporaryFolder folder;
      const TestNetwork town = Town(folder, file);
      const Ref<IServiceAreaIndex> index = MakeIndex(town);
      ASSERT_EQ(index->RebuildIndex(), S_OK);
      const auto before = IndexRows(town);
      const Ref<Geometry> area = AreaOf(EditTown(town));
      HRESULT result = S_OK;
      {
        const WriteFaults faults(fail_at);
        result = index->UpdateIndex(area.get());
        ASSERT_TRUE(faults.Failed());
      }
      EXPECT_TRUE(Failed(result));
      EXPECT_EQ(IndexRows(town), before);
      // The same update then goes through, to the rows that a rebuild gives.
      ASSERT_EQ(index->UpdateIndex(area.get()), S_OK);
      const auto updated = IndexRows(town);
      ASSERT_EQ(index->RebuildIndex(), S_OK);
      EXPECT_EQ(updated, IndexRows(town));
    }
  }
}

TEST(ServiceAreaIndex, DoesNothingOnANetworkThatCannotHoldAnIndex) {
  const TestNetwork town = test::GridStreets().Build();
  const auto index = Make<ServiceAreaIndex>();
  bool indexed = true;
  ASSERT_EQ(index->OpenIndex(town.network().get(), &indexed), S_OK);
  EXPECT_FALSE(indexed);
  EXPECT_EQ(index->RebuildIndex(), S_FALSE);
  EXPECT_EQ(index->UpdateIndex(AreaOf(town->Extent()).get()), S_FALSE);
}

TEST(SAIndexRecord, ReadsTheStoredCellsOfAFeatureAlsoWhereItsRowMoved) {
  const TemporaryFolder folder;
  const TestNetwork town = Town(folder, "town.gpkg");
  // A street that was there once: the next street takes a later ID than the next appended row.
  const Ref<Table> streets = town->SourceTable(TestNetwork::kStreetsSource);
  const Ref<Row> gone = streets->CreateRow();
  gone->SetShape(MakePolyline({{0, 0}, {10, 0}}).get());
  gone->Store();
  gone->Delete();
  const Ref<IServiceAreaIndex> index = MakeIndex(town);
  ASSERT_EQ(index->RebuildIndex(), S_OK);
  // In a mobile database the rows of the update are appended: the row of the added street is not found under its
  // feature's ID, and is read with the rows of the whole extent.
  ASSERT_EQ(index->UpdateIndex(AreaOf(EditTown(town)).get()), S_OK);
  const auto rows = IndexRows(town);
  ASSERT_TRUE(std::any_of(rows.begin(), rows.end(), [](const auto& row) { return row.first != row.second.row_id; }));
  SAIndexRecord record;
  ASSERT_TRUE(OpenSAIndex(record, *town.network(), nullptr, -1.0));
  record.extent_envelope = town->Extent();
  SelectGrid(record, 5.0);
  ASSERT_EQ(record.cell_size, 5.0);
  FitGridToEnvelope(record, town->Extent(), 0);
  const Ref<Cursor> features = town->SourceTable(TestNetwork::kStreetsSource)->Search();
  for (Row& feature : *features) {
    std::vector<ChainCell> cells;
    GetFeatureCells(record, TestNetwork::kStreetsSource, feature.Id32(), cells, HeldCells::kReplaced);
    EXPECT_EQ(cells, RasterizeLine(feature.Shape()->Vertices(), record.Grid(5.0))) << feature.Id();
    const std::vector<uint64_t> whole = GetPartialEdgeCells(
        record,
        {TestNetwork::kStreetsSource, feature.Id32(), 0, 1, feature.Shape()->FromPoint(), feature.Shape()->ToPoint()});
    EXPECT_EQ(whole, CellsToIds(record, cells)) << "from end to end, the whole chain";
  }
  EXPECT_TRUE(UsesAreaLoading(record));
}

/// A stored chain whose bytes after its first cell are noise, as damage within a BLOB leaves them: these hold a code
/// that no encoder writes.
std::vector<uint8_t> WithNoiseAfterItsFirstCell(const std::vector<uint8_t>& bytes) {
  const ChainCell first = DecodeCellChain(bytes).front();
  std::vector<uint8_t> damaged;
  AppendVarUInt(first.first, damaged);
  AppendVarUInt(first.second, damaged);
  std::mt19937 random(7);
  while (damaged.size() < bytes.size()) damaged.push_back(static_cast<uint8_t>(random()));
  EXPECT_THROW(DecodeCellChain(damaged), std::invalid_argument);
  return damaged;
}

// A row whose stored chain was damaged, moved far from the row's street, cut short or made noise, gives no cells:
// fetched by its row or loaded by area, in either store. The other streets keep theirs.
TEST(SAIndexRecord, AStoredChainThatDoesNotFitItsRowGivesNoCells) {
  const struct {
    const char* name;
    std::vector<uint8_t> (*damage)(const std::vector<uint8_t>&);
  } damages[] = {
      {"moved", test::MovedToTheOrigin}, {"cut short", test::CutToItsFirstHalf}, {"noise", WithNoiseAfterItsFirstCell}};
  for (const auto& [name, damage] : damages) {
    for (const std::string_view file : {"town.lms", "town.gpkg"}) {
      SCOPED_TRACE(testing::Message() << name << " in " << file);
      const TemporaryFolder folder;
      const TestNetwork town = Town(folder, file);
      ASSERT_EQ(MakeIndex(town)->RebuildIndex(), S_OK);
      const Ref<Table> table = town.workspace()->OpenTable(BuildSAIndexTableName(L"Streets", town->Id()));
      const Ref<Row> row = table->GetRow(IndexRows(town).begin()->second.row_id);
      const int32_t damaged = row->Int(table->FieldIndex(L"SourceOID"));
      row->Set(L"TS2", Bytes(damage(*row->Value(L"TS2").GetBytes())));
      row->Store();
      SAIndexRecord record;
      ASSERT_TRUE(OpenSAIndex(record, *town.network(), nullptr, -1.0));
      record.extent_envelope = town->Extent();
      SelectGrid(record, 5.0);
      for (const bool by_area : {false, true}) {
        if (by_area) LoadAreaCells(record, town->Extent(), HeldCells::kReplaced);
        const Ref<Cursor> features = town->SourceTable(TestNetwork::kStreetsSource)->Search();
        for (Row& feature : *features) {
          std::vector<ChainCell> cells;
          GetFeatureCells(record, TestNetwork::kStreetsSource, feature.Id32(), cells, HeldCells::kReplaced);
          const std::vector<ChainCell> expected = feature.Id32() == damaged
                                                      ? std::vector<ChainCell>()
                                                      : RasterizeLine(feature.Shape()->Vertices(), record.Grid(5.0));
          EXPECT_EQ(cells, expected) << (by_area ? "by area, " : "by row, ") << feature.Id();
        }
      }
    }
  }
}

// A row whose shape is cut short behind its header's envelope is refused, by area and by the list of features, as a
// whole read of the shape refuses it, though those reads take only the shape's bounds.
TEST(SAIndexRecord, ARowWhoseShapeIsCutShortIsRefusedByTheReadsOfRows) {
  const TemporaryFolder folder;
  const TestNetwork town = Town(folder, "town.gpkg");
  ASSERT_EQ(MakeIndex(town)->RebuildIndex(), S_OK);
  const Ref<Table> table = town.workspace()->OpenTable(BuildSAIndexTableName(L"Streets", town->Id()));
  const int64_t row_id = IndexRows(town).begin()->second.row_id;
  const Ref<Row> row = table->GetRow(row_id);
  const int32_t damaged = row->Int(table->FieldIndex(L"SourceOID"));
  {
    sqlite::Connection db(folder.path() / "town.gpkg", sqlite::Connection::Mode::kOpen);
    geopackage::RegisterSqlFunctions(db);
    const std::string shape = sqlite::QuoteName(table->ShapeFieldName());
    db.Run(fmt::format("UPDATE {} SET {} = substr({}, 1, 49) WHERE {} = ?", sqlite::QuoteName(table->Name()), shape,
                       shape, sqlite::QuoteName(table->IdFieldName())),
           row_id);
  }
  ASSERT_THROW(table->GetRow(row_id), DamagedRowError) << "a whole read";
  for (const bool by_area : {false, true}) {
    SAIndexRecord record;
    ASSERT_TRUE(OpenSAIndex(record, *town.network(), nullptr, -1.0));
    SelectGrid(record, 5.0);
    const SourceFeature feature{TestNetwork::kStreetsSource, damaged};
    EXPECT_THROW(by_area ? LoadAreaCells(record, town->Extent(), HeldCells::kReplaced)
                         : LoadFeatureRows(record, std::span(&feature, 1), town->Extent()),
                 DamagedRowError)
        << by_area;
  }
}

// The rows of many features are read on several threads, each but the calling one on a connection of its own, and
// give the chains that one thread reads, also with more threads than rows. Within an edit, whose changes only its own
// connection sees, they are read on the calling thread; a damaged row that another thread meets fails the read there.
TEST(SAIndexRecord, ReadsTheRowsOfManyFeaturesOnSeveralThreadsAsOnOne) {
  // A mobile database appends its rows, which are read by area instead.
  const TemporaryFolder folder;
  const TestNetwork town = Town(folder, "town.lms");
  ASSERT_EQ(MakeIndex(town)->RebuildIndex(), S_OK);
  std::vector<SourceFeature> features;
  const Ref<Cursor> streets = town->SourceTable(TestNetwork::kStreetsSource)->Search();
  for (Row& street : *streets) features.push_back({TestNetwork::kStreetsSource, street.Id32()});
  ASSERT_GE(features.size(), 8u);
  const auto chains = [&](size_t threads) {
    SAIndexRecord record;
    EXPECT_TRUE(OpenSAIndex(record, *town.network(), nullptr, -1.0));
    record.least_rows_per_reader = 1;
    SelectGrid(record, 5.0);
    LoadFeatureRows(record, features, town->Extent(), threads);
    EXPECT_FALSE(record.sources[0].loaded_by_area) << "each feature from its own row";
    std::map<int32_t, std::vector<uint8_t>> held;
    for (const SourceFeature& feature : features) {
      if (const auto bytes = record.sources[0].cells.Find(feature.oid))
        held[feature.oid].assign(bytes->begin(), bytes->end());
    }
    return held;
  };
  const auto alone = chains(1);
  ASSERT_EQ(alone.size(), features.size());
  EXPECT_EQ(chains(4), alone);
  EXPECT_EQ(chains(features.size() * 2), alone);

  const Ref<Table> table = town.workspace()->OpenTable(BuildSAIndexTableName(L"Streets", town->Id()));
  const auto rows = IndexRows(town);
  {
    EditScope edit(town.workspace().get());
    const Ref<Row> row = table->GetRow(rows.at(features.back().oid).row_id);
    row->Set(L"TS2", Bytes());
    row->Store();
    const auto edited = chains(4);
    ASSERT_TRUE(edited.contains(features.back().oid));
    EXPECT_TRUE(edited.at(features.back().oid).empty()) << "the edit's own row";
  }

  {
    // Another program rebuilds a row of the index while a solve reads it: every run is read as the solve's state.
    const SnapshotScope solve(town.workspace().get());
    const auto before = chains(1);
    std::thread([&] {
      const Ref<Workspace> other = OpenWorkspace(town.workspace()->Path());
      ASSERT_NE(other, town.workspace());
      EditScope rebuild(other.get());
      const Ref<Row> row = other->OpenTable(table->Name())->GetRow(rows.at(features.back().oid).row_id);
      row->Set(L"TS2", Bytes());
      row->Store();
      rebuild.Commit();
    }).join();
    EXPECT_EQ(chains(4), before);
    EXPECT_EQ(chains(features.size() * 2), before);
  }
  ASSERT_TRUE(chains(1).at(features.back().oid).empty()) << "the rebuild was committed";

  {
    sqlite::Connection db(folder.path() / "town.lms" / "data.gpkg", sqlite::Connection::Mode::kOpen);
    geopackage::RegisterSqlFunctions(db);
    const std::string shape = sqlite::QuoteName(table->ShapeFieldName());
    db.Run(fmt::format("UPDATE {} SET {} = substr({}, 1, 49) WHERE {} = ?", sqlite::QuoteName(table->Name()), shape,
                       shape, sqlite::QuoteName(table->IdFieldName())),
           rows.at(features.back().oid).row_id);
  }
  SAIndexRecord record;
  ASSERT_TRUE(OpenSAIndex(record, *town.network(), nullptr, -1.0));
  record.least_rows_per_reader = 1;
  SelectGrid(record, 5.0);
  EXPECT_THROW(LoadFeatureRows(record, features, town->Extent(), 4), DamagedRowError);
}

// Of two sources that share an ID, the first is the one whose chains are read and told loaded.
TEST(SAIndexRecord, FindsTheFirstSourceOfAnId) {
  SAIndexRecord record;
  record.sources.resize(3);
  record.sources[0].source_id = 2, record.sources[1].source_id = 5, record.sources[2].source_id = 5;
  EXPECT_EQ(record.FindSource(5), &record.sources[1]);
  EXPECT_EQ(std::as_const(record).FindSource(5), &record.sources[1]);
  EXPECT_EQ(std::as_const(record).FindSource(2), &record.sources[0]);
  EXPECT_EQ(std::as_const(record).FindSource(7), nullptr);
}

TEST(SAIndexRecord, OpensWithoutTheIndexAtAGivenCellSize) {
  const TemporaryFolder folder;
  const TestNetwork town = Town(folder, "town.gpkg");
  SAIndexRecord record;
  EXPECT_THROW(OpenSAIndex(record, *town.network(), nullptr, 0.0), HrException);
  ASSERT_FALSE(OpenSAIndex(record, *town.network(), nullptr, 2.0));
  ASSERT_EQ(record.sources.size(), 1u);
  EXPECT_EQ(record.sources[0].meters_sizes, std::vector<double>{2.0});
  SAIndexRecord plain;
  ASSERT_FALSE(OpenSAIndex(plain, *town.network(), nullptr, -1.0)) << "no index tables";
  EXPECT_EQ(plain.sources[0].native_sizes, (std::vector<double>{25.0, 5.0}));
}

// Metadata that places no grid on which 32-bit numbers count the data's cells, as only damage can make it, is refused
// as the index's damage: a size that is not a positive number, an area that is not one, or one whose grid does not
// reach the data. An area that reaches farther than 32-bit numbers count, as a domain does, is taken.
TEST(SAIndexRecord, RefusesMetadataThatPlacesNoGrid) {
  const TemporaryFolder folder;
  const TestNetwork town = Town(folder, "town.gpkg");
  ASSERT_EQ(MakeIndex(town)->RebuildIndex(), S_OK);
  const Ref<PropertySet> sound = ReadSAIndexMetadata(*town.network());
  ASSERT_TRUE(sound);
  const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
  const double x_min = sound->GetProperty(L"IndexedAreaXMin").ToDouble();
  const Envelope data = town->Extent();
  struct Case {
    std::wstring key;
    std::optional<Variant> value;  ///< None removes the key.
    bool without_meters = false;   ///< The native size is then the grid's, as no conversion of metres replaces it.
    HRESULT code = E_FAIL;
  };
  const std::vector<Case> cases{
      {L"TS1 meters", nan},
      {L"TS2 meters", 0},
      {L"TS2 meters", -5},
      {L"TS1 meters", inf},
      {L"TS2 meters", 1e-300},
      {L"TS2 native", nan},
      {L"TS2 native", 0, true},
      {L"TS1 native", -25, true},
      {L"TS2 native", inf, true},
      {L"TS2 native", 1e-300, true},
      {L"TS1 native", 1e-3, true},
      {L"IndexedAreaXMin", nan},
      {L"IndexedAreaYMax", inf},
      {L"IndexedAreaXMax", x_min - 1},
      {L"IndexedAreaYMin", -1e300},
      // The data west or south of the area's corner, or beyond 2^32 cells of it.
      {L"IndexedAreaXMin", data.xmin + 1},
      {L"IndexedAreaYMin", data.ymax},
      {L"TS2 native", 1e-6, true},
      // A value that is not a number, or one that is missing.
      {L"TS1 meters", Variant(L"twenty-five")},
      {L"TS2 native", Variant(L"five"), true},
      {L"IndexedAreaYMin", Variant(L"")},
      {L"TS2 native", std::nullopt, false, E_UNEXPECTED},
      {L"IndexedAreaXMax", std::nullopt, false, E_UNEXPECTED},
  };
  for (const Case& damage : cases) {
    SCOPED_TRACE(testing::Message() << ToUtf8(damage.key) << " = "
                                    << (damage.value ? ToUtf8(damage.value->ToString()) : "missing"));
    const auto metadata = Make<PropertySet>();
    for (const auto& [name, value] : *sound) metadata->SetProperty(name, value);
    if (damage.value) {
      metadata->SetProperty(damage.key, *damage.value);
    } else {
      metadata->RemoveProperty(damage.key);
    }
    if (damage.without_meters) {
      metadata->RemoveProperty(damage.key.substr(0, 3) + L" meters");
    }
    StoreSAIndexMetadata(*town.network(), *metadata);
    ASSERT_TRUE(ReadSAIndexMetadata(*town.network())) << "read as metadata";
    SAIndexRecord record;
    try {
      OpenSAIndex(record, *town.network(), nullptr, -1.0);
      ADD_FAILURE() << "opened";
    } catch (const DamagedIndexError& error) {
      EXPECT_EQ(error.Code(), damage.code);
      EXPECT_EQ(error.GetErrorDescription(),
                Format(L"The service-area index of \"{}\" cannot be read: its metadata is missing or damaged.",
                       town->schema().name));
    } catch (const HrException& error) {
      ADD_FAILURE() << "refused otherwise: " << error.what();
    }
    // Through the interface, the refusal names it, so that a build can tell it from a failure of the store.
    bool indexed = true;
    EXPECT_EQ(Make<ServiceAreaIndex>()->OpenIndex(town.network().get(), &indexed), damage.code);
    const std::optional<ErrorInfo> info = GetErrorInfo();
    ASSERT_TRUE(info);
    EXPECT_EQ(info->interface_id, IServiceAreaIndex::kIid);
  }
  // A native size that the metres convert otherwise is taken anew, as are the area's corners with the fine one; an
  // area far wider than the grid counts keeps its corner. Both give the cells of the sound index.
  const auto cells_of_a_street = [&](const PropertySet& metadata) {
    StoreSAIndexMetadata(*town.network(), metadata);
    SAIndexRecord record;
    EXPECT_TRUE(OpenSAIndex(record, *town.network(), nullptr, -1.0));
    EXPECT_EQ(record.sources[0].native_sizes, (std::vector<double>{25.0, 5.0}));
    EXPECT_EQ(record.area.xmin, x_min);
    SelectGrid(record, 5.0);
    EXPECT_GT(record.area_columns, 0u);
    std::vector<ChainCell> cells;
    GetFeatureCells(record, TestNetwork::kStreetsSource, 1, cells, HeldCells::kReplaced);
    return cells;
  };
  const std::vector<ChainCell> sound_cells = cells_of_a_street(*sound);
  ASSERT_FALSE(sound_cells.empty());
  for (const auto& [key, value] : {std::pair{L"TS2 native", -5.0}, std::pair{L"IndexedAreaXMax", 1e300}}) {
    SCOPED_TRACE(testing::Message() << ToUtf8(key) << " = " << value);
    const auto taken = Make<PropertySet>();
    for (const auto& [name, stored] : *sound) taken->SetProperty(name, stored);
    taken->SetProperty(key, value);
    EXPECT_EQ(cells_of_a_street(*taken), sound_cells);
  }
}

TEST(StoredIndexCells, DetailedPolygonsAndThoseTrimmedWithinACoarseCellTakeTheFineGrid) {
  const TemporaryFolder folder;
  const TestNetwork town = Town(folder, "town.gpkg");
  const std::unique_ptr<StoredIndexCells> stored = RebuiltCells(town);
  ASSERT_TRUE(stored);
  ASSERT_EQ(stored->CoarseCellMeters(), 25);
  const struct {
    OutputPolygonType polygons;
    double trim_meters;
    bool fine;
  } cases[] = {{OutputPolygonType::kDetailed, 100, true},    {OutputPolygonType::kDetailed, -1, true},
               {OutputPolygonType::kSimplified, 10, true},   {OutputPolygonType::kSimplified, 25, false},
               {OutputPolygonType::kSimplified, 100, false}, {OutputPolygonType::kSimplified, -1, false}};
  for (const auto& c : cases) {
    SelectIndexCellSize({.output_polygons = c.polygons}, c.trim_meters, *stored);
    EXPECT_DOUBLE_EQ(stored->Grid().cell_size, c.fine ? stored->FineCellSize() : stored->CoarseCellSize())
        << c.trim_meters;
  }
}

// Detailed polygons take the fine grid, on which 25 km is five thousand cells: they keep the index as far as
// simplified ones do.
TEST(StoredIndexCells, DrawTrimsOfUpToAThousandCoarseCellsOnEitherGrid) {
  const TemporaryFolder folder;
  const TestNetwork town = Town(folder, "town.gpkg");
  const std::unique_ptr<StoredIndexCells> stored = RebuiltCells(town);
  ASSERT_TRUE(stored);
  const struct {
    double trim_meters;
    bool drawn;
  } cases[] = {{-1, true},
               {10, true},
               {5001, true},
               {25000, true},
               {25001, false},
               {1e300, false},
               {std::numeric_limits<double>::infinity(), false}};
  for (const auto& c : cases) EXPECT_EQ(IndexDrawsTrim(c.trim_meters, *stored), c.drawn) << c.trim_meters;
}

// Loaded by area, the chains of the streets near it are read and those of the others are not, until an area near them
// or the whole index is loaded; the streets read before keep their chains.
TEST(StoredIndexCells, LoadsTheChainsNearAnAreaBesideThoseLoadedBefore) {
  const TemporaryFolder folder;
  const TestNetwork town = Town(folder, "town.lms");
  const std::unique_ptr<StoredIndexCells> stored = RebuiltCells(town);
  ASSERT_TRUE(stored);
  stored->SelectGrid(false);
  const IndexedEdgeCells::ChainReader read = stored->LoadedReader();
  std::map<int32_t, Envelope> streets;
  std::map<int32_t, std::vector<ChainCell>> chains;
  const Ref<Cursor> features = town->SourceTable(TestNetwork::kStreetsSource)->Search();
  for (Row& feature : *features) {
    streets[feature.Id32()] = feature.Shape()->Bounds();
    chains[feature.Id32()] = RasterizeLine(feature.Shape()->Vertices(), stored->Grid());
  }
  // Round a street, and then round the street farthest from it.
  const double reach = 8 * stored->CoarseCellSize();
  const Envelope first = streets.begin()->second;
  const auto distance = [&](const std::pair<const int32_t, Envelope>& street) {
    return std::hypot(street.second.xmin - first.xmin, street.second.ymin - first.ymin);
  };
  const Envelope corners[] = {first, std::ranges::max_element(streets, {}, distance)->second};
  std::set<int32_t> near;
  for (const Envelope& corner : corners) {
    stored->LoadNear(corner);
    EXPECT_FALSE(stored->AllLoaded());
    for (const auto& [oid, bounds] : streets) {
      if (bounds.Intersects(corner.Expanded(reach))) near.insert(oid);
    }
    size_t loaded = 0;
    for (const auto& [oid, bounds] : streets) {
      const std::vector<ChainCell> chain = read(TestNetwork::kStreetsSource, static_cast<uint32_t>(oid));
      if (near.contains(oid)) {
        EXPECT_EQ(chain, chains[oid]) << oid;
      }
      // Beyond the margin and the fine cell by which a row's shape is grown, none is read.
      if (!bounds.Intersects(corner.Expanded(reach + 2 * stored->FineCellSize())) && !near.contains(oid)) {
        EXPECT_TRUE(chain.empty()) << oid;
      }
      loaded += !chain.empty();
    }
    EXPECT_GT(loaded, 0u);
    EXPECT_LT(loaded, streets.size()) << "a few of the town's streets lie near";
  }
  stored->LoadAll();
  EXPECT_TRUE(stored->AllLoaded());
  for (const auto& [oid, chain] : chains)
    EXPECT_EQ(read(TestNetwork::kStreetsSource, static_cast<uint32_t>(oid)), chain);
}

// Loaded by feature, the chains of the streets asked for are read from the rows of their IDs and those of the others
// are not. Where an asked street has no row of its ID, or the store appends its rows, the chains of the streets near
// them all are read, as by area.
TEST(StoredIndexCells, LoadsTheChainsOfTheStreetsAskedForFromTheirRowsElseNearThem) {
  const struct {
    std::string_view file;
    bool row_deleted;
    bool near_read;
  } cases[] = {{"town.lms", false, false}, {"town.lms", true, true}, {"town.gpkg", false, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.file << (c.row_deleted ? ", a row deleted" : ""));
    const TemporaryFolder folder;
    const TestNetwork town = Town(folder, c.file);
    ASSERT_EQ(MakeIndex(town)->RebuildIndex(), S_OK);
    std::map<int32_t, Envelope> streets;
    const Ref<Cursor> features = town->SourceTable(TestNetwork::kStreetsSource)->Search();
    for (Row& feature : *features) streets[feature.Id32()] = feature.Shape()->Bounds();
    // The first two streets; the row of the second may be deleted.
    const std::vector<SourceFeature> asked = {{TestNetwork::kStreetsSource, streets.begin()->first},
                                              {TestNetwork::kStreetsSource, std::next(streets.begin())->first}};
    Envelope area = streets.begin()->second;
    area.Add(std::next(streets.begin())->second);
    if (c.row_deleted) {
      const Ref<Table> table = town.workspace()->OpenTable(BuildSAIndexTableName(L"Streets", town->Id()));
      table->GetRow(IndexRows(town).at(asked[1].oid).row_id)->Delete();
    }
    const std::unique_ptr<StoredIndexCells> stored = StoredIndexCells::Open(*town.network(), nullptr);
    ASSERT_TRUE(stored);
    stored->SelectGrid(false);
    stored->LoadFeatures(asked, area);
    EXPECT_FALSE(stored->AllLoaded());
    const IndexedEdgeCells::ChainReader read = stored->LoadedReader();
    const double reach = 8 * stored->CoarseCellSize();
    size_t loaded = 0;
    for (const auto& [oid, bounds] : streets) {
      const std::vector<ChainCell> chain = read(TestNetwork::kStreetsSource, static_cast<uint32_t>(oid));
      const bool is_asked = std::ranges::find(asked, oid, &SourceFeature::oid) != asked.end();
      const bool near = c.near_read && bounds.Intersects(area.Expanded(reach));
      if (c.row_deleted && oid == asked[1].oid) {
        EXPECT_TRUE(chain.empty()) << oid;
      } else if (is_asked || near) {
        const Ref<Row> feature = town->SourceTable(TestNetwork::kStreetsSource)->GetRow(oid);
        EXPECT_EQ(chain, RasterizeLine(feature->Shape()->Vertices(), stored->Grid())) << oid;
      } else if (!c.near_read) {
        EXPECT_TRUE(chain.empty()) << oid;
      }
      loaded += !chain.empty();
    }
    EXPECT_GE(loaded, c.row_deleted ? 1u : asked.size());
    // A mobile database's wider margin takes in the whole town.
    if (c.file != "town.gpkg") {
      EXPECT_LT(loaded, streets.size()) << "a few of the town's streets lie near";
    }
  }
}

/// The streets whose both ends lie in the envelope of the junctions named, and that envelope.
std::pair<std::vector<SourceFeature>, Envelope> StreetsWithin(const TestNetwork& town, std::string_view junctions) {
  Envelope area;
  for (const char letter : junctions) {
    const Junction junction = town.JunctionOf(letter);
    area.Add(Vertex{junction.X(), junction.Y()});
  }
  area = area.Expanded(1);
  std::vector<SourceFeature> streets;
  const Ref<Cursor> features = town->SourceTable(TestNetwork::kStreetsSource)->Search();
  for (Row& feature : *features) {
    if (area.Contains(feature.Shape()->FromPoint()) && area.Contains(feature.Shape()->ToPoint())) {
      streets.push_back({TestNetwork::kStreetsSource, feature.Id32()});
    }
  }
  return {streets, area};
}

/// The ID of the street between two junctions.
int32_t StreetBetween(const TestNetwork& town, char from, char to) {
  const Ref<Cursor> features = town->SourceTable(TestNetwork::kStreetsSource)->Search();
  for (Row& feature : *features) {
    if (Spans(feature.Shape()->Bounds(), town.JunctionOf(from), town.JunctionOf(to))) return feature.Id32();
  }
  ADD_FAILURE() << "no street " << from << to;
  return -1;
}

/// The row of the index that holds a street's chain.
Ref<Row> IndexRowOf(const TestNetwork& town, int32_t oid) {
  const Ref<Table> table = town.workspace()->OpenTable(BuildSAIndexTableName(L"Streets", town->Id()));
  return table->GetRow(IndexRows(town).at(oid).row_id);
}

// Fetched by their IDs, the streets asked for get the chains that the rows near them give them, in a sound index and in
// one edited, updated or damaged: a row that is missing, is not its street's, lies away from the area or holds a chain
// that does not fit it is not taken, and the rows near the area are read. Where two rows claim a street, the one kept
// under its ID is taken, as a street's own row is fetched.
TEST(StoredIndexCells, TheStreetsAskedForGetTheChainsThatTheRowsNearThemGive) {
  const auto update = [](const TestNetwork& town, IServiceAreaIndex& index) {
    ASSERT_EQ(index.UpdateIndex(AreaOf(EditTown(town)).get()), S_OK);
  };
  const struct {
    std::string_view name;
    std::string_view file;
    std::string_view junctions;
    void (*change)(const TestNetwork& town, IServiceAreaIndex& index);
    bool claimed = false;  ///< Whether BG is claimed by a second row.
  } cases[] = {
      {"sound", "town.lms", "AG", [](const TestNetwork&, IServiceAreaIndex&) {}},
      {"edited and updated", "town.lms", "GHM", update},
      {"edited and not updated", "town.lms", "GHM",
       [](const TestNetwork& town, IServiceAreaIndex&) { EditTown(town); }},
      {"a row deleted", "town.lms", "AG",
       [](const TestNetwork& town, IServiceAreaIndex&) { IndexRowOf(town, StreetBetween(town, 'A', 'B'))->Delete(); }},
      {"a row holding a far street", "town.lms", "AG",
       [](const TestNetwork& town, IServiceAreaIndex&) {
         const Ref<Row> far = IndexRowOf(town, StreetBetween(town, 'T', 'Y'));
         const Ref<Row> row = IndexRowOf(town, StreetBetween(town, 'A', 'B'));
         row->SetShape(far->Shape().get());
         for (const wchar_t* blob : {L"TS1", L"TS2"}) row->Set(blob, far->Value(blob));
         row->Store();
       }},
      {"a chain damaged", "town.lms", "AG",
       [](const TestNetwork& town, IServiceAreaIndex&) {
         const Ref<Row> row = IndexRowOf(town, StreetBetween(town, 'A', 'B'));
         row->Set(L"TS1", Bytes(test::MovedToTheOrigin(*row->Value(L"TS1").GetBytes())));
         row->Store();
       }},
      // The row of AB, read first by area, claims BG, whose own row is kept under its ID.
      {"a street claimed by another's row", "town.lms", "AG",
       [](const TestNetwork& town, IServiceAreaIndex&) {
         const Ref<Row> row = IndexRowOf(town, StreetBetween(town, 'A', 'B'));
         row->Set(L"SourceOID", StreetBetween(town, 'B', 'G'));
         row->Store();
       },
       true},
      {"edited and updated", "town.gpkg", "GHM", update},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.name << " in " << c.file);
    const TemporaryFolder folder;
    const TestNetwork town = Town(folder, c.file);
    const Ref<IServiceAreaIndex> index = MakeIndex(town);
    ASSERT_EQ(index->RebuildIndex(), S_OK);
    const int32_t claimed = c.claimed ? StreetBetween(town, 'B', 'G') : -1;
    c.change(town, *index);
    const auto [asked, area] = StreetsWithin(town, c.junctions);
    ASSERT_GE(asked.size(), 3u);
    const std::unique_ptr<StoredIndexCells> near = StoredIndexCells::Open(*town.network(), nullptr);
    const std::unique_ptr<StoredIndexCells> by_id = StoredIndexCells::Open(*town.network(), nullptr);
    ASSERT_TRUE(near && by_id);
    near->SelectGrid(false);
    by_id->SelectGrid(false);
    near->LoadNear(area);
    by_id->LoadFeatures(asked, area);
    const IndexedEdgeCells::ChainReader read_near = near->LoadedReader(), read_by_id = by_id->LoadedReader();
    size_t drawn = 0;
    for (const SourceFeature& street : asked) {
      const auto oid = static_cast<uint32_t>(street.oid);
      const std::vector<ChainCell> chain = read_by_id(TestNetwork::kStreetsSource, oid);
      if (street.oid == claimed) {
        const Ref<Row> feature = town->SourceTable(TestNetwork::kStreetsSource)->GetRow(street.oid);
        EXPECT_EQ(chain, RasterizeLine(feature->Shape()->Vertices(), by_id->Grid())) << oid;
      } else {
        EXPECT_EQ(chain, read_near(TestNetwork::kStreetsSource, oid)) << oid;
      }
      drawn += !chain.empty();
    }
    EXPECT_GE(drawn + 2, asked.size()) << "at most a street or two without a chain";
  }
}

TEST(ChooseCellSize, ReadsTheIndexBetweenFiveMetresAndFortyCells) {
  const struct {
    double meters;
    bool coarse;
    double size;
  } cases[] = {{3, false, 0.6}, {1, false, 0.5}, {2000, true, 50}, {2000, false, 50}, {500, true, -1}, {0, true, -1}};
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(ChooseCellSize(c.meters, c.coarse), c.size) << c.meters;
}

TEST(WorkingGrid, NumbersCellsRowByRowInsideItsBorder) {
  // The data's cells lie far from the origin, as an index places them.
  constexpr uint32_t kFar = 1'000'000;
  SAIndexRecord record;
  record.area = {1000 - kFar * 10.0, 2000 - kFar * 10.0, 1e9, 1e9};
  record.cell_size = 10;
  record.sources.push_back({});
  const WorkingGridSize size = FitGridToEnvelope(record, {1100, 2050, 1130, 2070}, 0);
  // Columns 10 to 13 and rows 5 to 7 beyond the data's origin, with 512 cells more on every side.
  EXPECT_EQ(size.width, 3u + 2 * 512);
  EXPECT_EQ(size.cell_count, size.width * (2u + 2 * 512));
  EXPECT_EQ(record.grid.min_column, kFar + 10 - 512);
  EXPECT_DOUBLE_EQ(record.grid.origin_x, 1000 + (10.0 - 512) * 10);
  const std::vector<ChainCell> cells{{kFar + 10, kFar + 5}, {kFar + 11, kFar + 5}, {kFar + 10, kFar + 6}};
  const std::vector<uint64_t> ids = CellsToIds(record, cells);
  EXPECT_EQ(ids[0], 512 * size.width + 512);
  EXPECT_EQ(ids[1], ids[0] + 1);
  EXPECT_EQ(ids[2], ids[0] + size.width);
  EXPECT_EQ(IdsToCells(record, ids), cells);
  const Vertex corner = CellCornerPoint(record, 0, CellCorner::kUpperRight);
  EXPECT_DOUBLE_EQ(corner.x, record.grid.origin_x + 10);
  EXPECT_DOUBLE_EQ(corner.y, record.grid.origin_y + 10);

  ASSERT_TRUE(AddBarrierLine(record, MakePolyline({{1105, 2055}, {1125, 2055}}).get()));
  record.barrier_cells.push_back({record.grid.inner_max_column, kFar + 5});
  EXPECT_EQ(
      GetBarrierCellIds(record),
      CellsToIds(record, std::vector<ChainCell>{{kFar + 10, kFar + 5}, {kFar + 11, kFar + 5}, {kFar + 12, kFar + 5}}))
      << "the inner frame's last column is outside it";
  EXPECT_FALSE(AddBarrierLine(record, MakePolyline({{1105, 2055}}).get()));

  // Cells beyond the 32-bit range have no place on the grid, and there is no grid before one is selected.
  for (const double far : {1e12, 1e300, std::numeric_limits<double>::infinity()}) {
    EXPECT_THROW(FitGridToEnvelope(record, {1100, 2050, far, 2070}, 0), HrException) << far;
  }
  record.cell_size = 0;
  EXPECT_THROW(FitGridToEnvelope(record, {1100, 2050, 1130, 2070}, 0), HrException);
}

}  // namespace
}  // namespace kovu::sa
