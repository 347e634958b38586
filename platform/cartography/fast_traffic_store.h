#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/geometry/geometry.h"

// The files that a fast-traffic renderer reads instead of querying a network: the display lines in rows of their own,
// and cached queries, each the lines that a where clause selects listed tile by tile. Little-endian throughout.
namespace kovu {

class NetworkDataset;
class Table;

/// The folder of a network's fast-traffic files, beside its database, which it creates when it is not there.
std::filesystem::path CreateTrafficDirectory(const NetworkDataset& network);
/// A named file in that folder.
std::filesystem::path GetTrafficPath(const NetworkDataset& network, std::wstring_view name);

/// One display line of the rows file.
struct FastTrafficRow {
  int32_t id = 0;
  int32_t eid = 0;
  int32_t hierarchy = 0;
  int32_t symbol_hierarchy = 0;
  int32_t child_hierarchy = -1;  ///< -1 for none.
  double max_envelope_dimension = 0;
  bool has_dynamic_traffic = false;
  bool geometry_needs_offset = false;
  bool is_ramp = false;
};

/// Writes the rows file: "TXFTROWS", u32 version, i32 level count, u8 known coordinate system, i32 spatial reference
/// code, u32 row count (the largest ID plus 1), f64 offset distance; then, line by line, i32 ID, i32 EID, i32
/// hierarchy, symbol hierarchy and child hierarchy, f64 largest envelope dimension, u8 flags (1 dynamic traffic, 2
/// needs offset, 4 ramp), u32 number of vertices and their f64 x, y. Finish, or the destructor, closes it; only
/// Finish reports a failure.
class FastTrafficStorage {
 public:
  struct Header {
    int32_t level_count = 0;
    bool known_coordinate_system = false;
    int32_t spatial_reference_code = 0;
    uint32_t row_count = 0;
    double offset_distance = 0;
    uint32_t version = 12;
  };

  FastTrafficStorage(const std::filesystem::path& path, const Header& header);
  FastTrafficStorage(const FastTrafficStorage&) = delete;
  FastTrafficStorage& operator=(const FastTrafficStorage&) = delete;
  ~FastTrafficStorage();

  /// Throws for a line that is not a polyline and for a failed write.
  void WriteTraffic(const Geometry& line, const FastTrafficRow& row);
  void Finish();

 private:
  void Write(std::string_view bytes);

  std::filesystem::path path_;
  std::FILE* file_ = nullptr;
};

/// Writes a cached query of the features of `table` that `where` selects: "TXFTQURY", f64 tile size, f64 xmin, ymin,
/// xmax, ymax of the extent, u32 columns, u32 rows; then for each tile, row by row from the south-west, u32 count and
/// the i32 IDs of the features whose envelope meets it.
void CacheSpatialQuery(const std::filesystem::path& path, double tile_size, const Envelope& extent, Table& table,
                       std::wstring_view where);

}  // namespace kovu
