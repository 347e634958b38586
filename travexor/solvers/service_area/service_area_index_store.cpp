#include "travexor/solvers/service_area/service_area_index_store.h"

#include <stdexcept>

#include "platform/store/cursor.h"
#include "platform/store/insert_cursor.h"

namespace kovu::sa {
namespace {

constexpr std::wstring_view kSourceOidField = L"SourceOID";
constexpr std::wstring_view kCoarseField = L"TS1";
constexpr std::wstring_view kFineField = L"TS2";

Ref<Geometry> RowShape(const Envelope& shape, Ref<SpatialReference> reference) {
  return MakePolygon({{shape.xmin, shape.ymin},
                      {shape.xmin, shape.ymax},
                      {shape.xmax, shape.ymax},
                      {shape.xmax, shape.ymin},
                      {shape.xmin, shape.ymin}},
                     std::move(reference));
}

std::vector<uint8_t> BlobOf(const Row& row, int field) {
  if (field < 0 || row.IsNull(field)) return {};
  const Bytes* bytes = row.Value(field).GetBytes();
  return bytes ? *bytes : std::vector<uint8_t>{};
}

}  // namespace

std::wstring ServiceAreaIndexTableName(std::wstring_view source_name, int32_t network_number) {
  const size_t dot = source_name.rfind(L'.');
  const std::wstring_view qualifier = dot == std::wstring_view::npos ? L"" : source_name.substr(0, dot + 1);
  const std::wstring_view table = dot == std::wstring_view::npos ? source_name : source_name.substr(dot + 1);
  return std::wstring(qualifier) + L"ND_" + std::to_wstring(network_number) + L"_" + std::wstring(table) + L"_SAI";
}

Ref<Table> CreateServiceAreaIndexTable(Workspace& workspace, const std::wstring& name,
                                       Ref<SpatialReference> spatial_reference) {
  if (Ref<Table> existing = workspace.FindTable(name)) return existing;
  return workspace.CreateTable({name,
                                {MakeIdField(L"OID"),
                                 MakeShapeField({GeometryType::kPolygon, std::move(spatial_reference)}),
                                 {std::wstring(kSourceOidField), FieldType::kInteger},
                                 {std::wstring(kCoarseField), FieldType::kBlob},
                                 {std::wstring(kFineField), FieldType::kBlob}}});
}

namespace {

void FillRow(const IndexRow& row, const Ref<SpatialReference>& reference, Row& buffer) {
  buffer.SetShape(RowShape(row.shape, reference).get());
  buffer.Set(kSourceOidField, row.source_oid);
  buffer.Set(kCoarseField, Bytes(row.coarse));
  buffer.Set(kFineField, Bytes(row.fine));
}

void InsertRows(const IndexTable& rows, std::span<const int64_t> ids, Table& table) {
  const Ref<SpatialReference> reference = table.GetSpatialReference();
  InsertCursor cursor(table);
  Row& buffer = cursor.buffer();
  for (const int64_t id : ids) {
    FillRow(rows.Rows().at(id), reference, buffer);
    if (rows.ExplicitRowIds()) {
      buffer.SetId(id);
      cursor.InsertKeepingId(buffer);
    } else {
      cursor.Insert();
    }
  }
  cursor.Flush();
}

}  // namespace

void SaveServiceAreaIndex(const IndexTable& rows, Table& table) {
  table.DeleteAllRows();
  std::vector<int64_t> ids;
  for (const auto& [id, row] : rows.Rows()) ids.push_back(id);
  InsertRows(rows, ids, table);
}

void ApplyServiceAreaIndexChanges(const IndexTable& rows, const IndexChanges& changes, Table& table) {
  const Ref<SpatialReference> reference = table.GetSpatialReference();
  for (const int64_t id : changes.rewritten) {
    const Ref<Row> stored = table.GetRow(id);
    FillRow(rows.Rows().at(id), reference, *stored);
    stored->Store();
  }
  if (!changes.deleted.empty()) table.DeleteRows({.ids = changes.deleted});
  InsertRows(rows, changes.added, table);
}

IndexTable LoadServiceAreaIndex(Table& table, bool explicit_row_ids) {
  IndexTable rows(explicit_row_ids);
  const int source_oid = table.FindField(kSourceOidField);
  const int coarse = table.FindField(kCoarseField), fine = table.FindField(kFineField);
  const Ref<Cursor> cursor = table.Search();
  for (Row& stored : *cursor) {
    IndexRow row;
    row.source_oid = source_oid >= 0 ? stored.Int(source_oid) : stored.Id32();
    if (const Ref<Geometry> shape = stored.Shape()) row.shape = shape->Bounds();
    row.coarse = BlobOf(stored, coarse);
    row.fine = BlobOf(stored, fine);
    rows.Restore(stored.Id(), std::move(row));
  }
  return rows;
}

}  // namespace kovu::sa
