/*
 * Computes the index's metadata and writes its rows, one table for each indexed source. A rebuild
 * empties the tables and writes a row for the source's features from their line points. An update
 * gathers two sets of entries around the edited area, fresh ones computed from the features and
 * stored ones read from the table, and changes just the rows where they disagree. Both work inside
 * an edit scope that is committed at the end, and both place their grids at the corner of the
 * record's area, so that chains made at different times can be compared.
 */
#include "travexor/solvers/service_area/service_area_index_build.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <utility>

#include "platform/com/error.h"
#include "platform/store/edit_scope.h"
#include "platform/store/row.h"
#include "travexor/solvers/service_area/service_area_index_store.h"

namespace kovu::sa {
namespace {

/// The grids on which a source's chains are written: the coarse first, then the fine.
IndexGrids GridsOf(const SAIndexRecord& record, const IndexedSource& source) {
  // The first and last sizes are taken below, so an empty list has to be refused here.
  if (source.native_sizes.empty()) throw HrException(E_UNEXPECTED);
  return {record.area.xmin, record.area.ymin, source.native_sizes.front(), source.native_sizes.back()};
}

/// A row's BLOB field on the n-th grid, from 0.
int BlobField(const IndexedSource& source, size_t resolution) {
  // Throwing keeps a source with too few BLOB fields from having its chains written to a wrong
  // field.
  if (resolution >= source.blob_fields.size()) throw HrException(E_UNEXPECTED);
  return source.blob_fields[resolution];
}

/// Fills a row with an entry: its shape, its feature and its chains.
void FillRow(const IndexedSource& source, const IndexRow& entry, Row& row) {
  // The entry's envelope has been grown by a cell already.
  row.SetShape(MakeIndexShape(source.index_table->GetSpatialReference(), entry.shape, 0).get());
  // A negative index means that the table has no such field; the row's own ID then has to identify
  // the feature.
  if (source.source_oid_field >= 0) row.Set(source.source_oid_field, entry.source_oid);
  row.Set(BlobField(source, 0), Bytes(entry.coarse));
  row.Set(BlobField(source, 1), Bytes(entry.fine));
}

// Compares side by side, and a difference equal to the tolerance still counts as the same. With a
// tolerance of 0.002, a side moved by 0.003 makes the envelopes differ.
bool EnvelopesDiffer(const Envelope& a, const Envelope& b, double tolerance) {
  return std::abs(a.xmin - b.xmin) > tolerance || std::abs(a.ymin - b.ymin) > tolerance ||
         std::abs(a.xmax - b.xmax) > tolerance || std::abs(a.ymax - b.ymax) > tolerance;
}

/// Envelopes that differ by no more than two storage units are the same envelope.
double EnvelopeTolerance(const NetworkDataset& network) { return 2 * network.GetSpatialReference()->XYResolution(); }

/// The envelopes of the area's parts that are not empty.
std::vector<Envelope> PartEnvelopes(const Geometry& area) {
  std::vector<Envelope> envelopes;
  for (size_t part = 0; part < area.PartCount(); ++part) {
    const Envelope envelope = Envelope::Of(area.Part(part));
    if (!envelope.IsEmpty()) envelopes.push_back(envelope);
  }
  // When no part gives a usable envelope though the area is not empty, its overall bounds stand
  // in, so that the update still has somewhere to look.
  if (envelopes.empty() && !area.IsEmpty()) envelopes.push_back(area.Bounds());
  return envelopes;
}

}  // namespace

// Gives null for a network type without index support. The cell sizes are converted to the
// network's units first, because the indexed area is computed from the smallest of them.
Ref<PropertySet> BuildSAIndexMetadata(const NetworkDescription& description, Workspace& workspace) {
  if (!IsSAIndexSupported(description.network_type)) return nullptr;
  std::vector<double> native;
  for (const double meters : kIndexCellMeters) {
    native.push_back(ConvertMetersToNative(description.spatial_reference.get(), meters));
  }
  const double smallest = *std::min_element(native.begin(), native.end());
  // Written as a negation so that a NaN from the conversion is refused along with zero and
  // negative sizes.
  if (!(smallest > 0)) throw HrException(E_UNEXPECTED);
  const Envelope area = ComputeIndexedArea(description, nullptr, workspace, smallest);

  const auto metadata = Make<PropertySet>();
  std::wstring names;
  for (size_t k = 0; k < kIndexCellMeters.size(); ++k) {
    // Field numbers start at 1 while k starts at 0, as in the lookup of the stored chains.
    const std::wstring name = BlobFieldName(static_cast<int>(k) + 1);
    metadata->SetProperty(name + std::wstring(metadata_key::kMetersSuffix), kIndexCellMeters[k]);
    metadata->SetProperty(name + std::wstring(metadata_key::kNativeSuffix), native[k]);
    // The comma goes before a name unless it is the first, so the list has none at its end.
    names += (names.empty() ? L"" : L",") + name;
  }
  metadata->SetProperty(metadata_key::kAreaXMin, area.xmin);
  metadata->SetProperty(metadata_key::kAreaYMin, area.ymin);
  metadata->SetProperty(metadata_key::kAreaXMax, area.xmax);
  metadata->SetProperty(metadata_key::kAreaYMax, area.ymax);
  metadata->SetProperty(metadata_key::kBlobFields, names);
  return metadata;
}

void WriteIndexRow(SAIndexRecord& record, int32_t source_id, int32_t oid, std::span<const Vertex> line,
                   InsertCursor& cursor) {
  // A line needs two vertices to have any length to index; shorter ones get no row.
  if (line.size() < 2) return;
  const IndexedSource* source = record.FindSource(source_id);
  if (!source) return;
  const std::optional<IndexRow> entry = MakeIndexRow({oid, {line.begin(), line.end()}}, GridsOf(record, *source));
  Row& buffer = cursor.buffer();
  FillRow(*source, *entry, buffer);
  // Appended rows take the ID that the table gives them. Otherwise the row must carry its
  // feature's ID, since later updates find it by that ID.
  if (record.append_rows) {
    cursor.Insert();
  } else {
    buffer.SetId(oid);
    cursor.InsertKeepingId(buffer);
  }
}

bool RebuildSAIndex(SAIndexRecord& record) {
  if (record.index_disabled) return false;
  // All or nothing: a rebuild that fails leaves the index as it was, not without the rows it had yet to write.
  EditScope rebuild(record.network->GetWorkspace().get());
  for (const IndexedSource& source : record.sources) {
    if (!source.index_table || !source.feature_class) throw HrException(E_UNEXPECTED);
    source.index_table->DeleteAllRows();
    // Declared before the cursor, so it ends after the cursor is gone.
    const LoadOnlyScope load_only(*source.index_table);
    InsertCursor rows(*source.index_table);
    const Ref<Cursor> features = OpenSourceCursor(*source.feature_class, nullptr, false);
    for (Row& feature : *features) {
      const int32_t oid = feature.Id32();
      if (const Ref<Geometry> shape = feature.Shape()) {
        WriteIndexRow(record, source.source_id, oid, GetLinePoints(*shape), rows);
      }
    }
    // Rows still held by the cursor must reach the table before the next source is begun and
    // before the commit.
    rows.Flush();
  }
  rebuild.Commit();
  // Cleared after the commit, so a rebuild that throws leaves the flag as it was.
  record.out_of_date = false;
  return true;
}

bool UpdateSAIndexArea(SAIndexRecord& record, const Geometry& area) {
  if (record.index_disabled) return false;
  const IndexedSourceTables tables = CollectIndexedSources(*record.network);
  // The network's indexed sources are collected anew; if their number no longer matches the opened
  // record, nothing is written and the caller gets false.
  if (tables.source_ids.size() != record.sources.size()) return false;
  const std::vector<Envelope> parts = PartEnvelopes(area);
  EditScope update(record.network->GetWorkspace().get());
  for (const int32_t source_id : tables.source_ids) {
    const IndexedSource* source = record.FindSource(source_id);
    if (!source || !source->index_table || !source->feature_class) throw HrException(E_UNEXPECTED);
    // Both maps are keyed by feature, so one that touches several parts of the area is still
    // compared once.
    IndexEntries fresh, stored;
    for (const Envelope& envelope : parts) {
      CollectSourceCells(record, *source, envelope, fresh);
      CollectIndexRows(*source, envelope, stored);
    }
    ApplyIndexUpdate(record, *source, fresh, stored);
  }
  // Reached after all sources are done, so that the edits to their tables are committed together.
  update.Commit();
  return true;
}

void CollectSourceCells(const SAIndexRecord& record, const IndexedSource& source, const Envelope& envelope,
                        IndexEntries& entries) {
  const IndexGrids grids = GridsOf(record, source);
  Table& features = *source.feature_class;
  // Stored envelopes are grown by a cell, so a row may touch the area while its feature lies just
  // outside. Widening the search finds such features too; otherwise their rows would have no fresh
  // entry and be deleted.
  const Ref<Cursor> rows = features.Search({.fields = features.IdFieldName() + L"," + features.ShapeFieldName(),
                                            .envelope = envelope.Expanded(source.SmallestNativeSize())});
  for (Row& feature : *rows) {
    if (!std::in_range<int32_t>(feature.Id())) continue;  // such a feature has no row
    const Ref<Geometry> shape = feature.Shape();
    if (!shape) continue;
    const auto oid = static_cast<int32_t>(feature.Id());
    const std::span<const Vertex> line = GetLinePoints(*shape);
    if (std::optional<IndexRow> row = MakeIndexRow({oid, {line.begin(), line.end()}}, grids)) {
      entries.insert_or_assign(oid, IndexEntry{std::move(*row)});
    }
  }
}

// The envelope is not widened here, because the stored shapes are already grown.
void CollectIndexRows(const IndexedSource& source, const Envelope& envelope, IndexEntries& entries) {
  Table& table = *source.index_table;
  const int coarse = table.FindField(BlobFieldName(1)), fine = table.FindField(BlobFieldName(2));
  const auto blob = [](const Row& row, int field) {
    // A missing field or null value reads as empty bytes, which differ from any chain that is not
    // empty and so lead to the row being rewritten.
    const Bytes* bytes = field < 0 ? nullptr : row.Value(field).GetBytes();
    return bytes ? *bytes : Bytes();
  };
  const Ref<Cursor> rows = table.Search({.envelope = envelope});
  for (Row& row : *rows) {
    IndexEntry entry{.row_id = row.Id()};
    // The key is the feature's ID, taken from the row's own ID where the table has no field for
    // it.
    entry.row.source_oid = source.source_oid_field >= 0 ? row.Int(source.source_oid_field) : row.Id32();
    if (const Ref<Geometry> shape = row.Shape()) entry.row.shape = shape->Bounds();
    entry.row.coarse = blob(row, coarse);
    entry.row.fine = blob(row, fine);
    entries.insert_or_assign(entry.row.source_oid, std::move(entry));
  }
}

namespace {

/// The rows of the features among `keys` that lie outside the compared area, walked in the order of their feature's
/// ID: where rows keep their feature's ID that is the row ID, otherwise their "SourceOID". Found keys leave `keys`.
std::map<int64_t, int32_t> FindRowsElsewhere(const IndexedSource& source, bool append_rows, std::set<int32_t>& keys) {
  std::map<int64_t, int32_t> found;  // row ID -> feature
  Table& table = *source.index_table;
  const bool by_source_oid = append_rows && source.source_oid_field >= 0;
  const std::wstring key_field =
      by_source_oid ? (*table.GetFields())[source.source_oid_field].name : table.IdFieldName();
  // Sorting by the key field lets the loop below match rows and keys in a single pass, as the set
  // is sorted too.
  const Ref<Cursor> rows = table.Search({.fields = key_field, .order_by = key_field});
  auto key = keys.begin();
  for (Row& row : *rows) {
    // A null feature ID reads as -1, which sorts below valid object IDs and does not advance the
    // keys past them.
    const int64_t value = by_source_oid ? row.Int64(source.source_oid_field, -1) : row.Id();
    while (key != keys.end() && *key < value) ++key;
    // No keys are left to find, so the remaining rows need not be read. With keys 4 and 9 and rows
    // 2, 4, 7, 9, 12, the walk stops at 12.
    if (key == keys.end()) break;
    if (*key == value) {
      found.emplace(row.Id(), *key);
      // Erasing returns the next key, so the walk goes on with a valid iterator, and what stays in
      // the set is what needs a new row.
      key = keys.erase(key);
    }
  }
  return found;
}

}  // namespace

// Turns the two sets into the fewest row changes. If features 1, 2 and 3 are stored and 2, 3 and 4
// are fresh, with 3 altered, then the row of 1 is deleted, 2 is left alone, 3 is rewritten and 4
// is inserted unless a row of it exists elsewhere.
void ApplyIndexUpdate(const SAIndexRecord& record, const IndexedSource& source, const IndexEntries& fresh,
                      const IndexEntries& stored) {
  if (record.index_disabled) return;
  const double tolerance = EnvelopeTolerance(*record.network);
  std::vector<int64_t> deleted;
  std::map<int64_t, int32_t> rewritten;  // row ID -> feature
  for (const auto& [key, old] : stored) {
    const auto it = fresh.find(key);
    if (it == fresh.end()) {
      deleted.push_back(old.row_id);
    } else if (old.row.coarse != it->second.row.coarse || old.row.fine != it->second.row.fine ||
               EnvelopesDiffer(old.row.shape, it->second.row.shape, tolerance)) {
      rewritten.emplace(old.row_id, key);
    }
  }
  std::set<int32_t> inserted;
  for (const auto& [key, entry] : fresh) {
    if (!stored.contains(key)) inserted.insert(key);
  }
  // A feature moved into the area may still have its row at the old place, where the search by
  // envelope did not see it. Such a row is rewritten, since inserting another would give the
  // feature two.
  if (!inserted.empty()) rewritten.merge(FindRowsElsewhere(source, record.append_rows, inserted));

  Table& table = *source.index_table;
  if (!rewritten.empty()) {
    std::vector<int64_t> ids;
    for (const auto& [id, key] : rewritten) ids.push_back(id);
    const Ref<Cursor> rows = table.Update({.ids = std::move(ids)});
    for (Row& row : *rows) {
      // The cursor gives rows by their row ID, which differs from the feature's ID where rows are
      // appended; the map leads back to the feature.
      const auto it = fresh.find(rewritten.at(row.Id()));
      if (it == fresh.end()) continue;
      FillRow(source, it->second.row, row);
      row.Store();
    }
  }
  if (!deleted.empty()) table.DeleteRows({.ids = std::move(deleted)});
  // Returns before an insert cursor is opened when there is nothing to insert.
  if (inserted.empty()) return;
  InsertCursor rows(table);
  for (const int32_t key : inserted) {
    FillRow(source, fresh.at(key).row, rows.buffer());
    // The same choice of row ID as in a rebuild, so that both leave rows that can be found in the
    // same way.
    if (record.append_rows) {
      rows.Insert();
    } else {
      rows.buffer().SetId(key);
      rows.InsertKeepingId(rows.buffer());
    }
  }
  rows.Flush();
}

}  // namespace kovu::sa
