/*
 * Turns a network's description and workspace into the names, tables, grid area and row shapes of
 * a stored index, and reads stored rows back into memory. Metre sizes pass through
 * `ConvertMetersToNative`, and the smallest native size then fixes the area in
 * `ComputeIndexedArea`. Table creation and loading meet only through the field names, so both must
 * go on taking them from `BlobFieldName` and `kSourceOidField`. The functions keep no state
 * between calls; what lasts lies in the workspace or with the network.
 */
#include "travexor/solvers/service_area/service_area_index_store.h"

#include <cmath>

#include "platform/com/error.h"
#include "platform/store/cursor.h"
#include "platform/store/row.h"
#include "travexor/base/qualified_names.h"
#include "travexor/solvers/framework/definition/map_units.h"

namespace kovu::sa {
namespace {

constexpr std::wstring_view kBlobFieldPrefix = L"TS";
// The inverse is about 111,319.49 metres to a degree.
constexpr double kDegreesPerMeter = 8.98311174991017e-06;

// An absent field, a null value and a value without bytes all come back as an empty vector, so
// callers cannot tell them apart.
std::vector<uint8_t> BlobOf(const Row& row, int field) {
  if (field < 0 || row.IsNull(field)) return {};
  const Bytes* bytes = row.Value(field).GetBytes();
  return bytes ? *bytes : std::vector<uint8_t>{};
}

/// The description's extent, else the union of its sources' feature classes' extents.
Envelope DataExtent(const NetworkDescription& description, Workspace& workspace) {
  // A source with no table, or whose table is no feature class, adds nothing; if none adds
  // anything, `ComputeIndexedArea` falls back to the spatial reference's domain.
  if (!description.extent.IsEmpty()) return description.extent;
  Envelope extent;
  for (const NetworkSource& source : description.sources) {
    if (const Ref<Table> table = workspace.FindTable(source.name); table && table->IsFeatureClass()) {
      extent.Add(table->Extent());
    }
  }
  return extent;
}

}  // namespace

std::wstring BlobFieldName(int resolution) { return std::wstring(kBlobFieldPrefix) + std::to_wstring(resolution); }

// Source "db.owner.Streets" in network 7 gives "db.owner.ND_7_Streets_SAI".
std::wstring BuildSAIndexTableName(std::wstring_view source_name, int32_t network_number) {
  const std::wstring table = L"ND_" + std::to_wstring(network_number) + L"_" + UnqualifiedName(source_name) + L"_SAI";
  return QualifyName(source_name, table);
}

bool IsSAIndexSupported(const NetworkDataset& network) {
  return network.GetWorkspace()->IsDatabase() && IsSAIndexSupported(network.schema().network_type);
}

bool IsSAIndexSupported(NetworkType kind) { return kind != NetworkType::kShapefile; }

bool AppendsIndexRows(const Workspace& workspace) { return workspace.Kind() == WorkspaceKind::kMobileDatabase; }

// On a projected reference in feet of 0.3048 metres, 25 metres become about 82.02 units. The
// result must be checked before use as a cell size, since -1 marks failure.
double ConvertMetersToNative(const SpatialReference* reference, double meters) {
  if (!reference) return -1.0;
  // Degrees stay as they are to the last bit, so that cell counts do not round the other way.
  if (reference->IsGeographic()) return DegreesToMapUnits(reference, meters * kDegreesPerMeter);
  if (reference->IsProjected() && reference->MetersPerUnit() > 0) return meters / reference->MetersPerUnit();
  return -1.0;
}

Envelope ComputeIndexedArea(const NetworkDescription& description, const NetworkDataset* network, Workspace& workspace,
                            double smallest_native) {
  // Written as a negation so that NaN is refused along with zero and the -1 of
  // `ConvertMetersToNative`.
  if (!(smallest_native > 0)) throw HrException(E_INVALIDARG);
  const Envelope extent = network ? network->Extent() : DataExtent(description, workspace);
  if (extent.IsEmpty()) {
    const SpatialReference* reference =
        network ? network->GetSpatialReference().get() : description.spatial_reference.get();
    return reference ? reference->Domain() : Envelope{};
  }
  // About a quarter of the 32-bit range of empty cells on every side, in unsigned arithmetic as stored grids have it.
  const auto columns = static_cast<uint32_t>(std::floor(extent.Width() / smallest_native));
  const auto rows = static_cast<uint32_t>(std::floor(extent.Height() / smallest_native));
  // An extent 10,000 wide with cells of 5 has 2,000 columns: the complement 4,294,965,295 shifted
  // by 2 is 1,073,741,323, less 2 is 1,073,741,321. Both margins and the data then span
  // 2,147,484,642 columns, about 2^31, and the data starts near column 2^30.
  const uint32_t grow_x = (~columns >> 2) - 2, grow_y = (~rows >> 2) - 2;
  if (grow_x == 0 || grow_y == 0) return extent;
  return extent.Expanded(grow_x * smallest_native, grow_y * smallest_native);
}

std::span<const Vertex> GetLinePoints(const Geometry& shape) { return shape.Vertices(); }

Ref<PropertySet> ReadSAIndexMetadata(const NetworkDataset& network) { return network.ServiceAreaIndexMetadata(); }

void StoreSAIndexMetadata(const NetworkDataset& network, const PropertySet& metadata) {
  network.StoreServiceAreaIndexMetadata(metadata);
}

// `name` is set before the existence check, so the caller has it even when the result is false.
bool CreateSAIndexTable(const NetworkDataset& network, const NetworkSource& source, std::wstring& name) {
  name = BuildSAIndexTableName(source.name, network.Id());
  Workspace& workspace = *network.GetWorkspace();
  if (workspace.Contains(name, DatasetType::kFeatureClass)) return false;
  std::vector<Field> fields{MakeIdField(L"OID"),
                            MakeShapeField({GeometryType::kPolygon, network.GetSpatialReference()}),
                            {std::wstring(kSourceOidField), FieldType::kInteger}};
  // Numbering starts at 1, so field n belongs to `kIndexCellMeters[n - 1]`. Another size there
  // adds a field here, but `LoadServiceAreaIndex` reads only the first two.
  for (int resolution = 1; resolution <= static_cast<int>(kIndexCellMeters.size()); ++resolution) {
    fields.push_back({BlobFieldName(resolution), FieldType::kBlob});
  }
  workspace.CreateTable({.name = name, .fields = std::move(fields)});
  return true;
}

// The ring runs clockwise from the lower left corner and repeats it to close. An envelope from 0
// to 100 with `grow` 10 gives corners at -10 and 110.
Ref<Geometry> MakeIndexShape(const Ref<SpatialReference>& reference, const Envelope& envelope, double grow) {
  const Envelope shape = envelope.Expanded(grow);
  return MakePolygon({{shape.xmin, shape.ymin},
                      {shape.xmin, shape.ymax},
                      {shape.xmax, shape.ymax},
                      {shape.xmax, shape.ymin},
                      {shape.xmin, shape.ymin}},
                     reference);
}

IndexTable LoadServiceAreaIndex(Table& table, bool explicit_row_ids) {
  IndexTable rows(explicit_row_ids);
  const int source_oid = table.FindField(kSourceOidField);
  // Looked up once, before the rows are walked; a negative index makes `BlobOf` return an empty
  // chain for every row.
  const int coarse = table.FindField(BlobFieldName(1)), fine = table.FindField(BlobFieldName(2));
  const Ref<Cursor> cursor = table.Search();
  for (Row& stored : *cursor) {
    IndexRow row;
    row.source_oid = source_oid >= 0 ? stored.Int(source_oid) : stored.Id32();
    // A row without a shape is still loaded, with its envelope left at the default.
    if (const Ref<Geometry> shape = stored.Shape()) row.shape = shape->Bounds();
    row.coarse = BlobOf(stored, coarse);
    row.fine = BlobOf(stored, fine);
    // Restored under the row's own ID, which can differ from `source_oid` where rows were
    // appended.
    rows.Restore(stored.Id(), std::move(row));
  }
  return rows;
}

}  // namespace kovu::sa
