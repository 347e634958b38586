#include "tests/fuzz/targets/service_area_index.h"

#include <array>
#include <optional>
#include <string_view>

#include "platform/framework/files.h"
#include "platform/store/catalog.h"
#include "platform/store/cursor.h"
#include "platform/store/geopackage/sql_functions.h"
#include "platform/store/geopackage/sqlite.h"
#include "tests/fuzz/targets/packed.h"
#include "tests/support/streets/streets.h"
#include "travexor/solvers/service_area/service_area_index.h"
#include "travexor/solvers/service_area/service_area_index_grid.h"
#include "travexor/solvers/service_area/service_area_index_store.h"
#include "travexor/solvers/service_area/stored_index_cells.h"

namespace kovu::fuzz {
namespace {

using namespace sa;
using test::TestNetwork;

/// The columns of a row of the index table, in the order of the input.
constexpr int kBlobColumns = 3;  // the shape, "TS1" and "TS2"

/// The values of the metadata that place the grids, in the order of the input.
const std::array<std::wstring, 8> kGridKeys{L"TS1 meters",
                                            L"TS1 native",
                                            L"TS2 meters",
                                            L"TS2 native",
                                            std::wstring(metadata_key::kAreaXMin),
                                            std::wstring(metadata_key::kAreaYMin),
                                            std::wstring(metadata_key::kAreaXMax),
                                            std::wstring(metadata_key::kAreaYMax)};

/// A town in a GeoPackage with its index built, and a connection of its own to the file, through which the rows are
/// replaced as another program would change them.
class IndexedTown {
 public:
  IndexedTown()
      : town_(test::Streets(R"(
      A---B---C
      |   |   |
      D---E---F
      |   |
      G---H)")
                  .Build(CreateWorkspace(PathText(folder_.path() / "town.gpkg")))) {
    const Ref<IServiceAreaIndex> index = Make<ServiceAreaIndex>();
    Ref<StringArray> names;
    Check(index->CreateIndexTables(town_.network().get(), &town_->schema().sources, &names));
    Check(index->CreateIndexMetadata(town_->Describe().get(), town_.workspace().get(), &metadata_));
    StoreSAIndexMetadata(*town_.network(), *metadata_);
    bool indexed = false;
    Check(index->OpenIndex(town_.network().get(), &indexed));
    Check(index->RebuildIndex());
    table_ = town_.workspace()->OpenTable(BuildSAIndexTableName(L"Streets", town_->Id()));
    db_.emplace(folder_.path() / "town.gpkg", sqlite::Connection::Mode::kOpen);
    geopackage::RegisterSqlFunctions(*db_);
    for (const Row& street : town_->SourceTable(TestNetwork::kStreetsSource)->Search())
      streets_.push_back({TestNetwork::kStreetsSource, street.Id32()});
  }

  const TestNetwork& town() const { return town_; }
  /// The metadata that the index's writer made.
  const PropertySet& metadata() const { return *metadata_; }
  const std::vector<SourceFeature>& streets() const { return streets_; }

  /// The columns of the rows: the ID and "SourceOID", then the shape and the chains.
  std::string Columns() const {
    return sqlite::QuoteName(table_->IdFieldName()) + ", \"SourceOID\", " +
           sqlite::QuoteName(table_->ShapeFieldName()) + ", \"TS1\", \"TS2\"";
  }
  std::string TableName() const { return sqlite::QuoteName(table_->Name()); }
  sqlite::Connection& db() { return *db_; }

 private:
  TemporaryFolder folder_;
  TestNetwork town_;
  Ref<PropertySet> metadata_;
  Ref<Table> table_;
  std::optional<sqlite::Connection> db_;
  std::vector<SourceFeature> streets_;
};

IndexedTown& Town() {
  static IndexedTown town;
  return town;
}

/// Reads the chains of every street through a record on its grid of that number, by row and then by area, and the
/// parts of each street between its quarters.
void ReadByRecord(const IndexedTown& town, size_t grid) {
  SAIndexRecord record;
  try {
    if (!OpenSAIndex(record, *town.town().network(), nullptr, -1.0)) return;
  } catch (const HrException&) {
    return;  // metadata that places no grid
  }
  const std::vector<double>& sizes = record.sources.front().meters_sizes;
  if (grid >= sizes.size()) return;
  record.extent_envelope = town.town()->Extent();
  SelectGrid(record, sizes[grid]);
  try {
    FitGridToEnvelope(record, town.town()->Extent(), 0);
  } catch (const HrException&) {
    // The town lies beyond the grid's range of cells from the area's corner.
  }
  const Ref<Table> streets = town.town()->SourceTable(TestNetwork::kStreetsSource);
  for (const bool by_area : {false, true}) {
    if (by_area) LoadAreaCells(record, town.town()->Extent(), HeldCells::kReplaced);
    for (const SourceFeature& street : town.streets()) {
      std::vector<ChainCell> cells;
      GetFeatureCells(record, street.source_id, street.oid, cells, HeldCells::kReplaced);
      CellsToIds(record, cells);
      const Ref<Geometry> shape = streets->GetRow(street.oid)->Shape();
      GetPartialEdgeCells(record, {street.source_id, street.oid, 0.25, 0.75, shape->PointAt(0.25)->FromPoint(),
                                   shape->PointAt(0.75)->FromPoint()});
    }
  }
}

/// Reads the chains as polygons are drawn from them: near a corner of the town, for the streets asked for, and all.
void ReadStoredCells(const IndexedTown& town, bool fine) {
  std::unique_ptr<StoredIndexCells> stored;
  try {
    stored = StoredIndexCells::Open(*town.town().network(), nullptr);
  } catch (const HrException&) {
    return;  // metadata that places no grid
  }
  if (!stored) return;
  stored->SelectGrid(fine);
  const Envelope extent = town.town()->Extent();
  const auto read_all = [&](const IndexedEdgeCells::ChainReader& read) {
    for (const SourceFeature& street : town.streets())
      read(static_cast<uint32_t>(street.source_id), static_cast<uint32_t>(street.oid));
  };
  stored->LoadNear({extent.xmin, extent.ymin, extent.xmin + 1, extent.ymin + 1});
  read_all(stored->LoadedReader());
  stored->LoadFeatures(town.streets(), extent, 2);
  read_all(stored->LoadedReader());
  stored->LoadAll();
  read_all(stored->LoadedReader());
  read_all(stored->Reader());
}

}  // namespace

/// The metadata's grid sizes and area as a byte whose bits say which of them are there, lowest first, and then each
/// in eight bytes; then each row as its ID and "SourceOID" in four bytes each, and then its shape, "TS1" and "TS2",
/// each as its length in two bytes and its bytes; a length of 0xffff is null.
std::vector<std::string> ServiceAreaIndexSeeds() {
  IndexedTown& town = Town();
  std::string packed;
  Append(packed, uint8_t{0xff});
  for (const std::wstring& key : kGridKeys) Append(packed, town.metadata().GetProperty(key).ToDouble());
  const size_t metadata_size = packed.size();
  sqlite::Statement rows = town.db().Query("SELECT " + town.Columns() + " FROM " + town.TableName());
  while (rows.Step()) {
    Append(packed, static_cast<int32_t>(rows.Int(0)));
    Append(packed, static_cast<int32_t>(rows.Int(1)));
    for (int column = 2; column < 2 + kBlobColumns; ++column) {
      const std::string_view bytes = rows.IsNull(column) ? std::string_view() : rows.Bytes(column);
      Append(packed, rows.IsNull(column) ? uint16_t{0xffff} : static_cast<uint16_t>(bytes.size()));
      packed += bytes;
    }
  }
  // The first row alone, and no rows at all.
  return {packed, packed.substr(0, metadata_size + (packed.size() - metadata_size) / 4),
          packed.substr(0, metadata_size)};
}

void ReadServiceAreaIndex(const std::string& input) {
  IndexedTown& town = Town();
  std::string_view rest = input;
  uint8_t present = 0;
  if (!Take(rest, present)) return;
  const auto metadata = Make<PropertySet>();
  for (const auto& [name, value] : town.metadata()) metadata->SetProperty(name, value);
  for (size_t k = 0; k < kGridKeys.size(); ++k) {
    double value = 0;
    if (!Take(rest, value)) return;
    if (present & (1u << k)) {
      metadata->SetProperty(kGridKeys[k], value);
    } else {
      metadata->RemoveProperty(kGridKeys[k]);
    }
  }
  StoreSAIndexMetadata(*town.town().network(), *metadata);
  {
    sqlite::Savepoint rows(town.db());
    town.db().Run("DELETE FROM " + town.TableName());
    sqlite::Statement insert = town.db().Query("INSERT OR IGNORE INTO " + town.TableName() + " (" + town.Columns() +
                                               ") VALUES (?, ?, ?, ?, ?)");
    for (;;) {
      int32_t id = 0, source_oid = 0;
      if (!Take(rest, id) || !Take(rest, source_oid)) break;
      insert.Reset();
      insert.Bind(1, int64_t{id});
      insert.Bind(2, int64_t{source_oid});
      bool whole = true;
      for (int column = 0; column < kBlobColumns; ++column) {
        uint16_t size = 0;
        if (!Take(rest, size)) whole = false;
        if (!whole) break;
        if (size == 0xffff) {
          insert.Bind(3 + column, std::nullopt);
          continue;
        }
        const std::string_view bytes = rest.substr(0, size);
        rest.remove_prefix(bytes.size());
        insert.Bind(3 + column, sqlite::Blob{bytes});
      }
      if (!whole) break;
      try {
        insert.Run();
      } catch (const HrException&) {
        // A shape that the table's spatial index cannot take: a file can hold no such row.
      }
    }
    rows.Release();
  }
  for (size_t grid = 0; grid < kIndexCellMeters.size(); ++grid) ReadByRecord(town, grid);
  for (const bool fine : {false, true}) ReadStoredCells(town, fine);
}

}  // namespace kovu::fuzz
