#pragma once

// An opened service-area index: the grid of the network's data, and the cells of each edge source's features, read
// from its index table or, without one, rasterized from the features' lines.

#include <compare>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engines/polygons/cell_chain_codec.h"
#include "engines/polygons/cell_grid.h"
#include "platform/com/error.h"
#include "platform/framework/track_cancel.h"
#include "platform/network/network_dataset.h"
#include "platform/store/table.h"

namespace kovu::sa {

/// FNV-1a over the four bytes of an object ID, lowest first.
struct ObjectIdHash {
  size_t operator()(int32_t id) const {
    uint32_t hash = 2166136261u;
    for (int shift = 0; shift < 32; shift += 8)
      hash = (hash ^ ((static_cast<uint32_t>(id) >> shift) & 0xffu)) * 16777619u;
    return hash;
  }
};

/// The encoded chains of a source's features, by object ID: their bytes one after another in one buffer, so that
/// reading many rows makes no buffer for each and leaving them frees none. A chain put again takes the place of the
/// one before, whose bytes stay until all are cleared.
class StoredChains {
 public:
  bool contains(int32_t oid) const { return places_.contains(oid); }
  size_t size() const { return places_.size(); }
  /// The chain's bytes, valid until the next chain is put; none where the feature has none.
  std::optional<std::span<const uint8_t>> Find(int32_t oid) const;
  void Put(int32_t oid, std::span<const uint8_t> bytes);
  /// Room for `more` chains beside those held.
  void Reserve(size_t more) { places_.reserve(places_.size() + more); }
  void clear();

 private:
  struct Place {
    size_t first = 0;
    size_t size = 0;
  };
  std::vector<uint8_t> bytes_;
  std::unordered_map<int32_t, Place, ObjectIdHash> places_;
};

/// One edge source of an opened index.
struct IndexedSource {
  int32_t source_id = 0;
  int source_oid_field = -1;   ///< In the index table; -1 when it has none.
  int active_blob_field = -1;  ///< The BLOB field of the selected grid; -1 when none.
  Ref<Table> index_table;      ///< Null where the source has none.
  Ref<Table> feature_class;
  std::vector<std::wstring> blob_names;
  std::vector<int> blob_fields;
  /// One of each per grid, coarse first.
  std::vector<double> meters_sizes;
  std::vector<double> native_sizes;
  /// The fields with which single rows are fetched: the selected grid's BLOB, "OID", "SourceOID" and the shape, which a
  /// chain must keep to. Empty until a grid is selected, and after a reload, when rows are found by area.
  std::wstring row_fetch_fields;
  /// Encoded chains read so far, by the feature's object ID.
  StoredChains cells;
  /// Whether the chains of an area have been loaded, so that a feature missing from `cells` has none.
  bool loaded_by_area = false;

  double SmallestNativeSize() const;
};

/// The part of the grid that a polygon is drawn on. Its cells are numbered (row - min row) x width + column - min
/// column; the inner frame lies 8 cells inside its edge.
struct WorkingGrid {
  uint64_t width = 0;
  uint64_t height = 0;
  uint32_t min_column = 0, min_row = 0, max_column = 0, max_row = 0;
  double origin_x = 0, origin_y = 0;  ///< The lower left corner of its first cell.
  uint64_t cell_count = 0;
  uint32_t inner_min_column = 0, inner_max_column = 0, inner_min_row = 0, inner_max_row = 0;
};

/// The working record of one opened index. Open it, select a grid, then ask for cells.
struct SAIndexRecord {
  /// The indexed area; its lower left corner is the origin of every grid.
  Envelope area;
  double cell_size = 0;         ///< Native size of the selected grid.
  double cell_size_meters = 0;  ///< The same in metres.
  /// The indexed area in cells of the selected grid, some 2^31 of them; 0 until a grid is selected.
  uint32_t area_columns = 0, area_rows = 0;
  WorkingGrid grid;
  /// Metres; negative to read the stored index, positive to rasterize at that size without it.
  double cell_size_override = -1.0;

  Ref<NetworkDataset> network;
  /// The area whose chains are loaded when a row is missing or stale; without one such a feature has no cells.
  std::optional<Envelope> extent_envelope;
  std::vector<IndexedSource> sources;
  std::vector<ChainCell> barrier_cells;
  std::vector<Ref<Geometry>> barrier_polygons;

  bool append_rows = false;     ///< Rows are appended and found by "SourceOID", not written under their feature's ID.
  bool wide_margin = false;     ///< Areas are loaded with a wider margin, as a mobile database's grid needs.
  bool no_row_read = false;     ///< The store cannot read single rows: chains are rasterized.
  bool index_disabled = false;  ///< The index is neither read nor written.
  bool out_of_date = false;     ///< The network has edits that the index may not hold.
  Ref<TrackCancel> cancel;
  /// The fewest rows of a list of features that a thread reads on a connection of its own: fewer would cost more to
  /// start than they save.
  size_t least_rows_per_reader = 2048;

  /// Reused from feature to feature.
  std::vector<ChainCell> chain_buffer;
  std::vector<uint8_t> byte_buffer;

  /// The first source of the ID, as every read of chains takes it; null when there is none.
  IndexedSource* FindSource(int32_t source_id);
  const IndexedSource* FindSource(int32_t source_id) const;
  CellGrid Grid(double native_size) const { return {area.xmin, area.ymin, native_size}; }
};

/// The refusal of an index whose tables are there but whose metadata is missing, cannot be read, lacks a value or
/// places no grid on which the network's data has cells. No update can mend such an index; it can only be made anew.
/// Its code is E_UNEXPECTED for a value that is missing and E_FAIL otherwise; a failure of the store is not one.
class DamagedIndexError : public HrException {
 public:
  DamagedIndexError(HRESULT code, std::wstring_view network_name);
  DamagedIndexError(const DamagedIndexError& other);
  ~DamagedIndexError() override;
};

/// Reads the index of a network into the record, or, where the network has none or `cell_size_override` is positive,
/// prepares to rasterize its features. Says whether the stored index is read. Throws E_INVALIDARG for an override of
/// 0, E_UNEXPECTED for a network without edge sources or an index without a table, and `DamagedIndexError` for an
/// index whose metadata places no grid.
bool OpenSAIndex(SAIndexRecord& record, NetworkDataset& network, TrackCancel* cancel, double cell_size_override);

struct SAIndexState {
  bool out_of_date = false;  ///< The network has an area that needs building again.
  bool has_metadata = false;
};
SAIndexState GetSAIndexState(const NetworkDataset& network);

/// The edge sources of a network, in source order, with their feature classes and index tables (null where none
/// exists).
struct IndexedSourceTables {
  std::vector<int32_t> source_ids;
  std::vector<Ref<Table>> feature_classes;
  std::vector<Ref<Table>> index_tables;
  size_t IndexTableCount() const;
};
IndexedSourceTables CollectIndexedSources(const NetworkDataset& network);

/// The cell size in metres at which to rasterize for a distance, or -1 to read the index, whose coarse or fine grid
/// suits distances from 5 metres to 40 of its cells.
double ChooseCellSize(double meters, bool coarse);

/// The sizes of the first source's grids; both stay as they are without sources.
void GetGridCellSizes(const SAIndexRecord& record, std::vector<double>& meters, std::vector<double>& native);

/// Makes the grid of that size in metres the one that cells are read on. A size of no grid selects none.
void SelectGrid(SAIndexRecord& record, double meters);

/// Whether cells read into a list join those it holds or take their place.
enum class HeldCells { kReplaced, kKept };

/// The chain of a feature on the selected grid, appended to `cells` or in its place. A row whose chain cannot be read,
/// or leaves the row's envelope, gives none.
void GetFeatureCells(SAIndexRecord& record, int32_t source_id, int32_t oid, std::vector<ChainCell>& cells,
                     HeldCells held);

/// The working-grid cells of the part of a feature between two positions (0 to 1 along it) whose points are given, in
/// the chain's order.
struct EdgePart {
  int32_t source_id = 0;
  int32_t oid = 0;
  double from_position = 0, to_position = 1;
  Vertex from_point, to_point;
};
std::vector<uint64_t> GetPartialEdgeCells(SAIndexRecord& record, const EdgePart& part);

/// Loads the chains of every feature near the envelope, from the index rows where they can be read, else by
/// rasterizing; kReplaced first forgets those read before.
void LoadAreaCells(SAIndexRecord& record, const Envelope& envelope, HeldCells held);

/// Loads the index rows near the envelope beside those held, reading each row's chain once: a row whose feature is held
/// is passed over. Features without a row near it have no chains; none are rasterized.
void LoadAreaRows(SAIndexRecord& record, const Envelope& envelope);

/// A feature of an edge source.
struct SourceFeature {
  int32_t source_id = 0;
  int32_t oid = 0;
  auto operator<=>(const SourceFeature&) const = default;
};

/// Loads the chains of the features beside those held, each from the row of its ID where that row is the feature's,
/// lies near the envelope and holds a chain that fits it, as `LoadAreaRows` would take it. Where a feature has no such
/// row, or rows are appended rather than kept under their features' IDs, the rows near the envelope are loaded as
/// `LoadAreaRows` does. Many rows are read on up to `threads` threads, each but this one on a connection of its own,
/// where the network's workspace is a database that no edit holds.
void LoadFeatureRows(SAIndexRecord& record, std::span<const SourceFeature> features, const Envelope& envelope,
                     size_t threads = 1);

/// A search of a feature class: all rows or those whose shape meets `geometry`, with all fields, the given ones, or
/// else the object ID and the shape.
Ref<Cursor> OpenSourceCursor(Table& feature_class, const Geometry* geometry, bool all_fields,
                             const std::vector<int>& fields = {});

bool IsSAIndexCancelled(const SAIndexRecord& record);
/// Whether cells are better loaded by area than fetched feature by feature.
bool UsesAreaLoading(const SAIndexRecord& record);
std::vector<int32_t> GetSourceIds(const SAIndexRecord& record);
void ClearLoadedCells(SAIndexRecord& record);
/// Whether the network's storage is of the first data file format. Networks here carry no "Datafile Format" property,
/// so this is never so.
bool IsDatafileFormatOne(const SAIndexRecord& record);

}  // namespace kovu::sa
