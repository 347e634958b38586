#include "travexor/solvers/service_area/service_area_index_record.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <thread>
#include <utility>

#include "engines/polygons/service_area_index.h"
#include "platform/com/error.h"
#include "platform/framework/delimited_list.h"
#include "platform/framework/text.h"
#include "platform/framework/thread_start.h"
#include "platform/store/catalog.h"
#include "platform/store/edit_scope.h"
#include "platform/store/row.h"
#include "travexor/solvers/service_area/service_area_index_grid.h"
#include "travexor/solvers/service_area/service_area_index_store.h"

namespace kovu::sa {
namespace {

/// Cells within 5 metres to 40 cells of an index grid are read from the index; others are rasterized.
constexpr double kFineMeters = 5.0;
constexpr double kCellsPerDistance = 40.0;
/// Areas are loaded with this many of the coarsest cells around them.
constexpr double kAreaMarginCells = 8.0;
/// A mobile database's areas also take this share of the indexed area's larger side (2^-16).
constexpr double kWideMarginShare = 1.52587890625e-05;

double MetersIn(const NetworkDataset& network, double meters) {
  return ConvertMetersToNative(network.GetSpatialReference().get(), meters);
}

void OpenWithoutIndex(SAIndexRecord& record, const IndexedSourceTables& tables) {
  NetworkDataset& network = *record.network;
  const double override_meters = record.cell_size_override;
  const double grid_meters = override_meters > 0 ? override_meters : kFineMeters;
  // A network without a unit of length has no grid to rasterize on, and its features no cells.
  if (const double native = MetersIn(network, grid_meters); native > 0) {
    record.area = ComputeIndexedArea(*network.Describe(), &network, *network.GetWorkspace(), native);
  }
  for (size_t i = 0; i < tables.source_ids.size(); ++i) {
    if (!tables.feature_classes[i]) throw HrException(E_UNEXPECTED);
    IndexedSource source{.source_id = tables.source_ids[i], .feature_class = tables.feature_classes[i]};
    if (override_meters > 0) {
      source.meters_sizes = {override_meters};
    } else {
      source.meters_sizes.assign(kIndexCellMeters.begin(), kIndexCellMeters.end());
    }
    for (const double meters : source.meters_sizes) source.native_sizes.push_back(MetersIn(network, meters));
    record.sources.push_back(std::move(source));
  }
}

[[noreturn]] void RefuseDamagedMetadata(const NetworkDataset& network, HRESULT code = E_FAIL) {
  throw DamagedIndexError(code, network.schema().name);
}

/// A value of the metadata; none where it is missing. One that is not a number is damage.
std::optional<double> StoredDouble(const NetworkDataset& network, const PropertySet& metadata, std::wstring_view key) {
  const Variant* value = metadata.Find(key);
  if (!value || !value->HasValue()) return std::nullopt;
  const std::optional<double> number = value->TryDouble();
  if (!number) RefuseDamagedMetadata(network);
  return number;
}

/// A value that the metadata must hold.
double RequiredDouble(const NetworkDataset& network, const PropertySet& metadata, std::wstring_view key) {
  const std::optional<double> number = StoredDouble(network, metadata, key);
  if (!number) RefuseDamagedMetadata(network, E_UNEXPECTED);
  return *number;
}

bool IsCellSize(double size) { return std::isfinite(size) && size > 0; }

/// Whether a span is some whole number of cells of that size below 2^32 - 1, so that its count of cells, one more
/// than that, is a 32-bit number.
bool SpansIn32BitCells(double span, double cell_size) {
  return IsCellSize(cell_size) && span >= 0 && span / cell_size < 4294967295.0;
}

bool GridFits(const Envelope& area, double cell_size) {
  return SpansIn32BitCells(area.Width(), cell_size) && SpansIn32BitCells(area.Height(), cell_size);
}

/// The cells of a grid that a span takes, at most the largest 32-bit number; none without a grid.
uint32_t CellCount(double span, double cell_size) {
  if (!IsCellSize(cell_size) || !(span >= 0)) return 0;
  const double cells = std::floor(span / cell_size) + 1;
  return cells < double{UINT32_MAX} ? static_cast<uint32_t>(cells) : UINT32_MAX;
}

/// Whether the data lies within the 32-bit range of cells east and north of the area's corner, where every point of
/// it has a cell of the grid.
bool DataOnGrid(const Envelope& area, const Envelope& data, double cell_size) {
  if (data.IsEmpty()) return true;
  return data.xmin >= area.xmin && data.ymin >= area.ymin &&
         GridFits({area.xmin, area.ymin, data.xmax, data.ymax}, cell_size);
}

/// The grids that the metadata gives for one source's table. A native size that the spatial reference now converts
/// otherwise is taken anew, and for the fine grid the area with it. A size in metres that no cell can have is refused
/// as damage.
void ReadSourceGrids(SAIndexRecord& record, const PropertySet& metadata, IndexedSource& source) {
  NetworkDataset& network = *record.network;
  const Variant* names = metadata.Find(metadata_key::kBlobFields);
  if (!names || !names->HasValue()) return;
  for (const std::wstring& name : DelimitedList(names->ToString(), L",")) {
    const int field = source.index_table->FindField(name);
    if (field < 0) continue;
    source.blob_fields.push_back(field);
    source.blob_names.push_back(name);
    const std::optional<double> meters =
        StoredDouble(network, metadata, name + std::wstring(metadata_key::kMetersSuffix));
    if (meters && !IsCellSize(*meters)) RefuseDamagedMetadata(network);
    if (meters) source.meters_sizes.push_back(*meters);
    const double stored = RequiredDouble(network, metadata, name + std::wstring(metadata_key::kNativeSuffix));
    const double fresh = meters ? MetersIn(network, *meters) : stored;
    const bool changed = std::abs(fresh - stored) >= DBL_EPSILON;
    source.native_sizes.push_back(changed ? fresh : stored);
    if (changed && source.blob_names.size() == 2) {
      // The area is laid out anew around the data, which must then be a 32-bit number of cells of the size.
      if (IsCellSize(fresh) && !GridFits(network.Extent(), fresh)) RefuseDamagedMetadata(network);
      record.area = ComputeIndexedArea(*network.Describe(), &network, *network.GetWorkspace(), fresh);
    }
  }
}

void OpenStoredIndex(SAIndexRecord& record, const IndexedSourceTables& tables) {
  const Ref<PropertySet> metadata = ReadSAIndexMetadata(*record.network);
  if (!metadata) RefuseDamagedMetadata(*record.network);
  for (size_t i = 0; i < tables.source_ids.size(); ++i) {
    IndexedSource source{.source_id = tables.source_ids[i],
                         .index_table = tables.index_tables[i],
                         .feature_class = tables.feature_classes[i]};
    if (!source.index_table) throw HrException(E_UNEXPECTED);
    source.source_oid_field = source.index_table->FindField(kSourceOidField);
    const NetworkDataset& network = *record.network;
    record.area = {RequiredDouble(network, *metadata, metadata_key::kAreaXMin),
                   RequiredDouble(network, *metadata, metadata_key::kAreaYMin),
                   RequiredDouble(network, *metadata, metadata_key::kAreaXMax),
                   RequiredDouble(network, *metadata, metadata_key::kAreaYMax)};
    const Envelope& area = record.area;
    const bool finite =
        std::isfinite(area.xmin) && std::isfinite(area.ymin) && std::isfinite(area.xmax) && std::isfinite(area.ymax);
    if (!finite || area.IsEmpty()) RefuseDamagedMetadata(*record.network);
    ReadSourceGrids(record, *metadata, source);
    // Every grid numbers the cells of the data from the area's lower left corner in 32 bits. The area may reach
    // farther, as a spatial reference's domain does where the index was made without data.
    const Envelope data = record.network->Extent();
    for (const double size : source.native_sizes) {
      if (!IsCellSize(size) || !DataOnGrid(record.area, data, size)) RefuseDamagedMetadata(*record.network);
    }
    record.sources.push_back(std::move(source));
  }
}

void DecodeInto(std::span<const uint8_t> bytes, std::vector<ChainCell>& cells) {
  const std::vector<ChainCell> decoded = DecodeCellChain(bytes);
  cells.insert(cells.end(), decoded.begin(), decoded.end());
}

/// The chain that a row of the index holds on the selected grid, as it is kept; none where the row's BLOB is not
/// there, cannot be read, or leaves the row's envelope, as only damage can make it (`ReadStoredChain`). The bytes are
/// the row's own.
std::optional<std::span<const uint8_t>> StoredChainOf(const SAIndexRecord& record, const IndexedSource& source,
                                                      const Row& row) {
  const Bytes* bytes = row.Value(source.active_blob_field).GetBytes();
  if (!bytes) return std::nullopt;
  const Ref<Geometry> shape = row.Shape();
  if (!bytes->empty() &&
      !StoredChainFits(*bytes, record.Grid(record.cell_size), shape ? shape->Bounds() : Envelope())) {
    return std::nullopt;
  }
  return std::span<const uint8_t>(*bytes);
}

/// The active BLOB of the row of a feature, when the row is there and is that feature's. A BLOB that does not hold the
/// feature's chain gives no cells.
std::optional<std::vector<uint8_t>> FetchStoredChain(const SAIndexRecord& record, const IndexedSource& source,
                                                     int32_t oid) {
  if (!source.index_table) return std::nullopt;
  QueryFilter filter{.fields = source.row_fetch_fields, .ids = std::vector<int64_t>{oid}};
  const Ref<Cursor> rows = source.index_table->Search(filter);
  for (Row& row : *rows) {
    if (source.source_oid_field < 0) return std::nullopt;
    const Variant& key = row.Value(source.source_oid_field);
    if (!key.HasValue() || key.ToInt64() != row.Id()) return std::nullopt;
    if (source.active_blob_field < 0) return std::vector<uint8_t>{};
    const std::optional<std::span<const uint8_t>> bytes = StoredChainOf(record, source, row);
    return bytes ? std::vector<uint8_t>(bytes->begin(), bytes->end()) : std::vector<uint8_t>{};
  }
  return std::nullopt;
}

void FeatureCells(SAIndexRecord& record, int32_t source_id, int32_t oid, std::vector<ChainCell>& cells, bool reloaded) {
  IndexedSource* source = record.FindSource(source_id);
  if (!source) return;
  if (const auto bytes = source->cells.Find(oid)) return DecodeInto(*bytes, cells);
  if (source->loaded_by_area && source->feature_class) return;
  std::optional<std::vector<uint8_t>> bytes;
  try {
    bytes = FetchStoredChain(record, *source, oid);
  } catch (const HrException&) {
    return;  // a failed fetch gives no cells
  }
  if (bytes) {
    source->cells.Put(oid, *bytes);
    DecodeInto(*bytes, cells);
    return;
  }
  // A missing or stale row: the chains of the whole extent are loaded, once.
  if (reloaded || !record.extent_envelope) return;
  LoadAreaCells(record, *record.extent_envelope, HeldCells::kKept);
  for (IndexedSource& each : record.sources) each.row_fetch_fields.clear();
  FeatureCells(record, source_id, oid, cells, true);
}

/// The fields of the rows that an area or a list of features is read from. The shape is read too: a chain is taken
/// only where it keeps to it.
std::wstring ChainRowFields(const IndexedSource& source) {
  std::wstring fields = source.index_table->IdFieldName() + L"," + source.index_table->ShapeFieldName();
  for (const int field : {source.active_blob_field, source.source_oid_field}) {
    if (field > 0) fields += L"," + (*source.index_table->GetFields())[field].name;
  }
  return fields;
}

/// With kKept, a row whose feature is held already is passed over: it was read and checked before.
void ReadIndexRowsForArea(const SAIndexRecord& record, IndexedSource& source, const Envelope& envelope,
                          HeldCells held = HeldCells::kReplaced) {
  const Ref<Cursor> rows = source.index_table->Search({.fields = ChainRowFields(source), .envelope = envelope});
  for (Row& row : *rows) {
    if (source.active_blob_field < 0) continue;
    const int32_t key = source.source_oid_field >= 0 ? row.Int(source.source_oid_field) : row.Id32();
    if (held == HeldCells::kKept && source.cells.contains(key)) continue;
    const std::optional<std::span<const uint8_t>> bytes = StoredChainOf(record, source, row);
    if (!bytes) continue;
    source.cells.Put(key, *bytes);
  }
}

void RasterizeFeaturesForArea(const SAIndexRecord& record, IndexedSource& source, const Envelope& envelope,
                              HeldCells held) {
  if (!(record.cell_size > 0)) return;
  const CellGrid grid = record.Grid(record.cell_size);
  const Ref<Cursor> features = source.feature_class->Search(
      {.fields = source.feature_class->IdFieldName() + L"," + source.feature_class->ShapeFieldName(),
       .envelope = envelope});
  for (Row& feature : *features) {
    if (!std::in_range<int32_t>(feature.Id())) return;  // the source cannot be indexed beyond it
    const auto oid = static_cast<int32_t>(feature.Id());
    if (held == HeldCells::kKept && source.cells.contains(oid)) continue;
    const Ref<Geometry> shape = feature.Shape();
    if (!shape) continue;
    source.cells.Put(oid, EncodeCellChain(RasterizeLine(GetLinePoints(*shape), grid)));
  }
}

/// Puts the chains of the rows of `ids` that the read by area would take as they are: the feature's own row, near the
/// area, with a chain that fits it. Any other leaves its feature to that read. Says how many were put.
template <class Put>
size_t PutFeatureRows(const SAIndexRecord& record, const IndexedSource& source, Table& table,
                      std::span<const int64_t> ids, const Envelope& near, const Put& put) {
  size_t found = 0;
  const Ref<Cursor> rows =
      table.Search({.fields = ChainRowFields(source), .ids = std::vector<int64_t>(ids.begin(), ids.end())});
  for (Row& row : *rows) {
    const Variant& key = row.Value(source.source_oid_field);
    if (!key.HasValue() || key.ToInt64() != row.Id()) continue;
    const Ref<Geometry> shape = row.Shape();
    if (!shape || !shape->Bounds().Intersects(near)) continue;
    const std::optional<std::span<const uint8_t>> bytes = StoredChainOf(record, source, row);
    if (!bytes) continue;
    put(row.Id32(), *bytes);
    ++found;
  }
  return found;
}

/// The index table on a connection of this thread's own, where the network's workspace is a database that no edit
/// holds, whose committed rows are all there are, and the table's fields are those of the source's; else null.
Ref<Table> OwnIndexTable(const SAIndexRecord& record, const IndexedSource& source) {
  const Ref<Workspace> shared = record.network->GetWorkspace();
  if (!shared || !shared->IsDatabase() || shared->IsBeingEdited()) return nullptr;
  // Opened on a thread that does not hold it, the workspace is a new one, with a connection of its own.
  const Ref<Workspace> own = OpenWorkspace(shared->Path());
  if (own == shared) return nullptr;
  const Ref<Table> table = own->FindTable(source.index_table->Name());
  if (!table) return nullptr;
  const Fields& mine = *table->GetFields();
  const Fields& theirs = *source.index_table->GetFields();
  if (mine.Count() != theirs.Count()) return nullptr;
  for (int field = 0; field < mine.Count(); ++field) {
    if (mine[field].name != theirs[field].name || mine[field].type != theirs[field].type) return nullptr;
  }
  return table;
}

/// Reads the rows of the ascending `ids` into the source's chains, in their order: on this thread alone, or, where
/// they are many and the workspace allows, in runs on up to `threads` threads, each on a connection of its own. A
/// thread that cannot open one or read its run, or whose connection sees the index table as other than this thread
/// sees it, as where another program has rebuilt the index since this thread's read began, leaves its run to this
/// thread. Says how many were put.
size_t ReadFeatureRows(const SAIndexRecord& record, IndexedSource& source, std::span<const int64_t> ids,
                       const Envelope& near, size_t threads) {
  const auto put = [&](int32_t oid, std::span<const uint8_t> bytes) { source.cells.Put(oid, bytes); };
  const Ref<Workspace> workspace = record.network->GetWorkspace();
  const size_t runs = std::min(threads, ids.size() / std::max<size_t>(1, record.least_rows_per_reader));
  if (runs < 2 || !workspace || !workspace->IsDatabase() || workspace->IsBeingEdited()) {
    return PutFeatureRows(record, source, *source.index_table, ids, near, put);
  }
  /// A run's chains, one after another, and where each ends.
  struct Run {
    std::span<const int64_t> ids;
    std::vector<uint8_t> bytes;
    std::vector<std::pair<int32_t, size_t>> ends;
    bool read = false;
  };
  std::vector<Run> parts(runs);
  for (size_t k = 0; k < runs; ++k) {
    const size_t first = ids.size() * k / runs, last = ids.size() * (k + 1) / runs;
    parts[k].ids = ids.subspan(first, last - first);
    parts[k].ends.reserve(last - first);
  }
  const auto read = [&](Run& run, Table& table) {
    PutFeatureRows(record, source, table, run.ids, near, [&](int32_t oid, std::span<const uint8_t> bytes) {
      run.bytes.insert(run.bytes.end(), bytes.begin(), bytes.end());
      run.ends.emplace_back(oid, run.bytes.size());
    });
    run.read = true;
  };
  // Every read of this thread, and the stamp that the other connections must see, come from one state of the file.
  const SnapshotScope one_state(workspace.get());
  const uint64_t stamp = source.index_table->ChangeStamp();
  {
    std::vector<std::jthread> readers;
    StartThreads(readers, runs - 1, [&](size_t k) {
      Run& run = parts[k + 1];
      try {
        const Ref<Table> table = OwnIndexTable(record, source);
        if (!table) return;
        // The stamp is taken in the read transaction of the rows, after them.
        const SnapshotScope own_state(table->GetWorkspace().get());
        read(run, *table);
        if (table->ChangeStamp() != stamp) run.read = false;
      } catch (...) {
        run.read = false;  // read again on the calling thread, which meets any fault of the rows itself
      }
    });
    read(parts[0], *source.index_table);
  }
  size_t found = 0;
  for (Run& run : parts) {
    if (!run.read) {
      run.bytes.clear();
      run.ends.clear();
      read(run, *source.index_table);
    }
    size_t first = 0;
    for (const auto& [oid, end] : run.ends) {
      source.cells.Put(oid, std::span<const uint8_t>(run.bytes).subspan(first, end - first));
      first = end;
    }
    found += run.ends.size();
  }
  return found;
}

}  // namespace

DamagedIndexError::DamagedIndexError(HRESULT code, std::wstring_view network_name)
    : HrException(code, Format(L"The service-area index of \"{}\" cannot be read: its metadata is missing or damaged.",
                               network_name)) {}

DamagedIndexError::DamagedIndexError(const DamagedIndexError& other) = default;

DamagedIndexError::~DamagedIndexError() = default;

std::optional<std::span<const uint8_t>> StoredChains::Find(int32_t oid) const {
  const auto it = places_.find(oid);
  if (it == places_.end()) return std::nullopt;
  return std::span<const uint8_t>(bytes_).subspan(it->second.first, it->second.size);
}

void StoredChains::Put(int32_t oid, std::span<const uint8_t> bytes) {
  places_[oid] = {.first = bytes_.size(), .size = bytes.size()};
  bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
}

void StoredChains::clear() {
  bytes_.clear();
  places_.clear();
}

double IndexedSource::SmallestNativeSize() const {
  return native_sizes.empty() ? 0 : *std::min_element(native_sizes.begin(), native_sizes.end());
}

IndexedSource* SAIndexRecord::FindSource(int32_t source_id) {
  return const_cast<IndexedSource*>(std::as_const(*this).FindSource(source_id));
}

const IndexedSource* SAIndexRecord::FindSource(int32_t source_id) const {
  const auto it = std::ranges::find(sources, source_id, &IndexedSource::source_id);
  return it == sources.end() ? nullptr : &*it;
}

size_t IndexedSourceTables::IndexTableCount() const {
  return static_cast<size_t>(std::count_if(index_tables.begin(), index_tables.end(),
                                           [](const Ref<Table>& table) { return table != nullptr; }));
}

bool OpenSAIndex(SAIndexRecord& record, NetworkDataset& network, TrackCancel* cancel, double cell_size_override) {
  if (cell_size_override == 0.0) throw HrException(E_INVALIDARG);
  record.cancel = cancel;
  record.network = &network;
  record.byte_buffer.reserve(32768);
  record.cell_size_override = cell_size_override;
  record.out_of_date = GetSAIndexState(network).out_of_date;
  const Workspace& workspace = *network.GetWorkspace();
  record.append_rows = AppendsIndexRows(workspace);
  record.wide_margin = workspace.Kind() == WorkspaceKind::kMobileDatabase;
  // Every store here reads single rows, and no network description disables its index.
  record.no_row_read = false;
  record.index_disabled = false;

  const IndexedSourceTables tables = CollectIndexedSources(network);
  if (tables.source_ids.empty()) throw HrException(E_UNEXPECTED);
  if (tables.IndexTableCount() < tables.source_ids.size() || cell_size_override > 0) {
    OpenWithoutIndex(record, tables);
    return false;
  }
  OpenStoredIndex(record, tables);
  return true;
}

SAIndexState GetSAIndexState(const NetworkDataset& network) {
  SAIndexState state;
  if (!ReadSAIndexMetadata(network)) return state;
  state.has_metadata = true;
  // A stale network has edits that its build, and so perhaps its index, do not hold.
  state.out_of_date = network.State() == NetworkState::kStale;
  return state;
}

IndexedSourceTables CollectIndexedSources(const NetworkDataset& network) {
  IndexedSourceTables tables;
  Workspace& workspace = *network.GetWorkspace();
  for (const NetworkSource& source : network.schema().sources) {
    if (source.type != NetworkSourceType::kEdgeFeature) continue;
    tables.source_ids.push_back(source.id);
    tables.feature_classes.push_back(network.SourceTable(source.id));
    tables.index_tables.push_back(workspace.FindTable(BuildSAIndexTableName(source.name, network.Id())));
  }
  return tables;
}

double ChooseCellSize(double meters, bool coarse) {
  const double base = coarse ? kIndexCellMeters[0] : kIndexCellMeters[1];
  if (meters <= 0) return -1.0;
  if (meters > base * kCellsPerDistance) return meters / kCellsPerDistance;
  if (meters >= kFineMeters) return -1.0;
  return std::min(1.0, std::max(0.5, meters / kFineMeters));
}

void GetGridCellSizes(const SAIndexRecord& record, std::vector<double>& meters, std::vector<double>& native) {
  if (record.sources.empty()) return;
  meters = record.sources.front().meters_sizes;
  native = record.sources.front().native_sizes;
}

void SelectGrid(SAIndexRecord& record, double meters) {
  for (IndexedSource& source : record.sources) {
    source.active_blob_field = -1;
    const auto match = std::find(source.meters_sizes.begin(), source.meters_sizes.end(), meters);
    if (match == source.meters_sizes.end()) continue;
    const auto k = static_cast<size_t>(match - source.meters_sizes.begin());
    record.cell_size = source.native_sizes.at(k);
    record.cell_size_meters = meters;
    // The area spans about 2^31 cells, which a signed count would not hold; a domain may span more, whose count
    // stops at the largest.
    record.area_rows = CellCount(record.area.Height(), record.cell_size);
    record.area_columns = CellCount(record.area.Width(), record.cell_size);
    if (k < source.blob_fields.size()) {
      source.active_blob_field = source.blob_fields[k];
      if (source.index_table) {
        source.row_fetch_fields = source.blob_names[k] + L"," + source.index_table->IdFieldName() + L"," +
                                  std::wstring(kSourceOidField) + L"," + source.index_table->ShapeFieldName();
      }
    }
  }
}

void GetFeatureCells(SAIndexRecord& record, int32_t source_id, int32_t oid, std::vector<ChainCell>& cells,
                     HeldCells held) {
  if (!record.FindSource(source_id) || record.area_rows == 0 || record.area_columns == 0) return;
  if (held == HeldCells::kReplaced) cells.clear();
  try {
    FeatureCells(record, source_id, oid, cells, false);
  } catch (const std::exception&) {
    // A chain that cannot be read gives no cells.
  }
}

std::vector<uint64_t> GetPartialEdgeCells(SAIndexRecord& record, const EdgePart& part) {
  std::vector<ChainCell> chain;
  GetFeatureCells(record, part.source_id, part.oid, chain, HeldCells::kReplaced);
  if (chain.empty()) return {};
  const CellGrid grid = record.Grid(record.cell_size);
  double from = part.from_position, to = part.to_position;
  ChainCell from_cell{grid.Column(part.from_point.x), grid.Row(part.from_point.y)};
  ChainCell to_cell{grid.Column(part.to_point.x), grid.Row(part.to_point.y)};
  if (from > to) {
    std::swap(from, to);
    std::swap(from_cell, to_cell);
  }
  const size_t last = chain.size() - 1;
  const auto estimate = [&](double position) {
    return static_cast<size_t>(
        std::clamp(std::trunc(static_cast<double>(last) * position), 0.0, static_cast<double>(last)));
  };
  size_t i = estimate(from), j = estimate(to);
  if (i > 0 && chain[i] != from_cell) i = NearestPlaceOnChain(chain, from, from_cell, i);
  if (j < last && chain[j] != to_cell) j = NearestPlaceOnChain(chain, to, to_cell, j);
  const std::vector<ChainCell> part_cells(chain.begin() + static_cast<ptrdiff_t>(std::min(i, j)),
                                          chain.begin() + static_cast<ptrdiff_t>(std::max(i, j)) + 1);
  return CellsToIds(record, part_cells);
}

/// The envelope grown by the margin within which an area's chains are loaded.
Envelope NearArea(const SAIndexRecord& record, const Envelope& envelope) {
  const IndexedSource& first = record.sources.front();
  double margin =
      kAreaMarginCells *
      (first.native_sizes.empty() ? 0 : *std::max_element(first.native_sizes.begin(), first.native_sizes.end()));
  if (record.wide_margin) margin += std::max(record.area.Width(), record.area.Height()) * kWideMarginShare;
  return envelope.Expanded(margin);
}

void LoadAreaCells(SAIndexRecord& record, const Envelope& envelope, HeldCells held) {
  if (envelope.IsEmpty() || record.sources.empty()) return;
  const IndexedSource& first = record.sources.front();
  const Envelope near = NearArea(record, envelope);
  const bool rasterize = !first.index_table || record.no_row_read;
  if (rasterize && !first.feature_class) return;
  for (IndexedSource& source : record.sources) {
    if (held == HeldCells::kReplaced) source.cells.clear();
    source.loaded_by_area = true;
    if (!rasterize && source.index_table) {
      const size_t before = source.cells.size();
      ReadIndexRowsForArea(record, source, near);
      if (source.cells.size() != before) continue;
    }
    if (source.feature_class) RasterizeFeaturesForArea(record, source, near, held);
  }
}

void LoadAreaRows(SAIndexRecord& record, const Envelope& envelope) {
  if (envelope.IsEmpty() || record.sources.empty()) return;
  const Envelope near = NearArea(record, envelope);
  for (IndexedSource& source : record.sources) {
    source.loaded_by_area = true;
    if (source.index_table) ReadIndexRowsForArea(record, source, near, HeldCells::kKept);
  }
}

void LoadFeatureRows(SAIndexRecord& record, std::span<const SourceFeature> features, const Envelope& envelope,
                     size_t threads) {
  if (features.empty() || record.sources.empty()) return;
  // Where rows are appended, a feature's row is not the one of its ID.
  bool unfound = record.append_rows;
  const Envelope near = NearArea(record, envelope);
  for (IndexedSource& source : record.sources) {
    if (unfound) break;
    std::vector<int64_t> ids;
    for (const SourceFeature& feature : features) {
      if (feature.source_id == source.source_id && !source.cells.contains(feature.oid)) ids.push_back(feature.oid);
    }
    if (ids.empty()) continue;
    if (!source.index_table || source.active_blob_field < 0 || source.source_oid_field < 0) {
      unfound = true;
      break;
    }
    std::ranges::sort(ids);
    ids.erase(std::ranges::unique(ids).begin(), ids.end());
    const size_t wanted = ids.size();
    source.cells.Reserve(wanted);
    unfound = ReadFeatureRows(record, source, ids, near, threads) < wanted;
  }
  if (unfound) LoadAreaRows(record, envelope);
}

Ref<Cursor> OpenSourceCursor(Table& feature_class, const Geometry* geometry, bool all_fields,
                             const std::vector<int>& fields) {
  QueryFilter filter;
  if (geometry) {
    filter.shape = geometry->Copy();
    filter.relation = SpatialRelation::kEnvelopeIntersects;
  }
  if (!all_fields) {
    filter.fields = feature_class.IdFieldName();
    if (fields.empty()) {
      filter.fields += L"," + feature_class.ShapeFieldName();
    } else {
      const Fields& all = *feature_class.GetFields();
      for (const int field : fields) {
        if (field < 0 || field >= all.Count()) throw HrException(E_UNEXPECTED);
        filter.fields += L"," + all[field].name;
      }
    }
  }
  return feature_class.Search(filter);
}

bool IsSAIndexCancelled(const SAIndexRecord& record) { return IsCancelled(record.cancel.get()); }

bool UsesAreaLoading(const SAIndexRecord& record) {
  if (record.sources.empty()) return false;
  if (record.out_of_date || record.append_rows || record.index_disabled || record.wide_margin) return true;
  const IndexedSource& first = record.sources.front();
  if (!first.index_table) return first.feature_class != nullptr;
  return first.row_fetch_fields.empty();
}

std::vector<int32_t> GetSourceIds(const SAIndexRecord& record) {
  std::vector<int32_t> ids;
  for (const IndexedSource& source : record.sources) ids.push_back(source.source_id);
  return ids;
}

void ClearLoadedCells(SAIndexRecord& record) {
  for (IndexedSource& source : record.sources) source.cells.clear();
}

bool IsDatafileFormatOne(const SAIndexRecord& /*record*/) { return false; }

}  // namespace kovu::sa
