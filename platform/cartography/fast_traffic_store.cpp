/*
 * Writes two kinds of binary file, each starting with an eight-character mark. The rows file is
 * streamed: the constructor opens it and writes the header, each WriteTraffic appends one line,
 * and Finish closes it and reports late failures. A cached query is built wholly in memory, by
 * sorting feature IDs into a grid of tiles, and then written at once. Both pack their values
 * through the same helper, so the order of the calls and the types of the arguments are the file
 * format.
 */
#include "platform/cartography/fast_traffic_store.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/com/error.h"
#include "platform/com/utf8.h"
#include "platform/framework/files.h"
#include "platform/network/network_dataset.h"
#include "platform/store/table.h"
#include "platform/store/workspace.h"

namespace kovu {
namespace {

// Files with more tiles than this are refused: a tile size so small for its extent is a mistake of the caller.
constexpr double kMaximumTiles = 1 << 24;

template <class T>
void Put(std::string& bytes, T value) {
  // The type of the argument decides how many bytes are written, so changing a field's type or
  // dropping a cast at a call changes the format.
  char raw[sizeof(T)];
  std::memcpy(raw, &value, sizeof(T));
  bytes.append(raw, sizeof(T));
}

}  // namespace

std::filesystem::path CreateTrafficDirectory(const NetworkDataset& network) {
  const std::filesystem::path folder = network.FastTrafficFolder();
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (error) {
    throw HrException(E_FAIL, L"Cannot create the fast-traffic folder " + PathText(folder) + L": " +
                                  FromUtf8(error.message()) + L".");
  }
  return folder;
}

std::filesystem::path GetTrafficPath(const NetworkDataset& network, std::wstring_view name) {
  // Asking for a path also creates the folder, so the caller can open the file for writing
  // straight away.
  return CreateTrafficDirectory(network) / ToPath(name);
}

FastTrafficStorage::FastTrafficStorage(const std::filesystem::path& path, const Header& header) : path_(path) {
  file_ = std::fopen(path.c_str(), "wb");
  if (file_ == nullptr) throw HrException(E_FAIL, L"Cannot write the fast-traffic rows " + PathText(path) + L".");
  std::string bytes = "TXFTROWS";
  Put(bytes, header.version);
  Put(bytes, header.level_count);
  Put(bytes, static_cast<uint8_t>(header.known_coordinate_system));
  Put(bytes, header.spatial_reference_code);
  // The count precedes the lines, so the caller must know it before the first one is written.
  Put(bytes, header.row_count);
  Put(bytes, header.offset_distance);
  Write(bytes);
}

FastTrafficStorage::~FastTrafficStorage() {
  if (file_ != nullptr) std::fclose(file_);
}

void FastTrafficStorage::Write(std::string_view bytes) {
  // The stream is buffered, so a full disk may show only when the file is closed; that is why
  // Finish checks fclose.
  if (std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size()) {
    throw HrException(E_FAIL, L"Cannot write the fast-traffic rows " + PathText(path_) + L".");
  }
}

void FastTrafficStorage::WriteTraffic(const Geometry& line, const FastTrafficRow& row) {
  // Tested before anything is written, so a refused line leaves the file as it was.
  if (!line.IsPolyline()) throw HrException(E_INVALIDARG, L"A fast-traffic row needs a polyline.");
  std::string bytes;
  for (const int32_t value : {row.id, row.eid, row.hierarchy, row.symbol_hierarchy, row.child_hierarchy}) {
    Put(bytes, value);
  }
  Put(bytes, row.max_envelope_dimension);
  // A ramp with dynamic traffic and no offset gives 1 + 4 = 5.
  Put(bytes, static_cast<uint8_t>((row.has_dynamic_traffic ? 1 : 0) | (row.geometry_needs_offset ? 2 : 0) |
                                  (row.is_ramp ? 4 : 0)));
  Put(bytes, static_cast<uint32_t>(line.VertexCount()));
  for (const Vertex& vertex : line.Vertices()) {
    Put(bytes, vertex.x);
    Put(bytes, vertex.y);
  }
  Write(bytes);
}

void FastTrafficStorage::Finish() {
  // The member is cleared before closing, so the destructor does not close the file again even if
  // this throws, and a second Finish does nothing.
  std::FILE* file = std::exchange(file_, nullptr);
  if (file != nullptr && std::fclose(file) != 0) {
    throw HrException(E_FAIL, L"Cannot write the fast-traffic rows " + PathText(path_) + L".");
  }
}

void CacheSpatialQuery(const std::filesystem::path& path, double tile_size, const Envelope& extent, Table& table,
                       std::wstring_view where) {
  // Written as a negation so that NaN is refused too.
  if (!(tile_size > 0)) throw HrException(E_INVALIDARG, L"A cached query needs tiles of some size.");
  const auto count = [&](double from, double to) {
    // From 0 to 250 with tiles of 100 makes 3 tiles. An extent without width still gets one
    // column, and an empty extent gets none.
    return extent.IsEmpty() ? 0.0 : std::max(1.0, std::ceil((to - from) / tile_size));
  };
  const double columns = count(extent.xmin, extent.xmax);
  const double rows = count(extent.ymin, extent.ymax);
  // The product is tested as a double, before the casts, so a huge grid cannot overflow size_t.
  if (columns * rows > kMaximumTiles) throw HrException(E_INVALIDARG, L"A cached query would have too many tiles.");
  const auto column_count = static_cast<size_t>(columns);
  const auto row_count = static_cast<size_t>(rows);

  std::vector<std::vector<int32_t>> tiles(column_count * row_count);
  const auto tile_of = [&](double value, double from, size_t last) {
    // With tiles of 100 from 0 to 300, the value 300 gives index 3, which is clamped to the last
    // tile, 2. Values outside the extent go to the nearest edge tile as well.
    const double index = std::floor((value - from) / tile_size);
    return static_cast<size_t>(std::clamp(index, 0.0, static_cast<double>(last)));
  };
  for (Row& feature : table.Search({.where = std::wstring(where)})) {
    const Ref<Geometry> shape = feature.Shape();
    // Without tiles, row_count - 1 below would wrap around, so the test for an empty grid has to
    // come first.
    if (!shape || shape->IsEmpty() || tiles.empty()) continue;
    const Envelope bounds = shape->Bounds();
    for (size_t row = tile_of(bounds.ymin, extent.ymin, row_count - 1);
         row <= tile_of(bounds.ymax, extent.ymin, row_count - 1); ++row) {
      for (size_t column = tile_of(bounds.xmin, extent.xmin, column_count - 1);
           column <= tile_of(bounds.xmax, extent.xmin, column_count - 1); ++column) {
        // A feature is listed in each tile that its envelope covers: one across 2 columns and 3
        // rows appears six times.
        tiles[row * column_count + column].push_back(feature.Id32());
      }
    }
  }

  std::string bytes = "TXFTQURY";
  for (const double value : {tile_size, extent.xmin, extent.ymin, extent.xmax, extent.ymax}) Put(bytes, value);
  Put(bytes, static_cast<uint32_t>(column_count));
  Put(bytes, static_cast<uint32_t>(row_count));
  for (const std::vector<int32_t>& tile : tiles) {
    Put(bytes, static_cast<uint32_t>(tile.size()));
    for (const int32_t id : tile) Put(bytes, id);
  }
  WriteFile(path, bytes);
}

}  // namespace kovu
