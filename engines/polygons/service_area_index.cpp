#include "engines/polygons/service_area_index.h"

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <exception>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "platform/framework/thread_start.h"

namespace kovu {
namespace {

struct Cell {
  int64_t column, row;
  bool operator==(const Cell&) const = default;
};

Cell CellAt(const CellGrid& grid, double x, double y) {
  return {static_cast<int64_t>(std::floor((x - grid.origin_x) / grid.cell_size)),
          static_cast<int64_t>(std::floor((y - grid.origin_y) / grid.cell_size))};
}

class ChainBuilder {
 public:
  explicit ChainBuilder(std::vector<ChainCell>& chain) : chain_(chain) {}
  void Append(Cell cell) {
    const ChainCell c{static_cast<uint32_t>(cell.column), static_cast<uint32_t>(cell.row)};
    if (chain_.empty() || chain_.back() != c) chain_.push_back(c);
  }

 private:
  std::vector<ChainCell>& chain_;
};

// Between two points in diagonal cells: the cell that the segment crosses on its way. A segment through the exact
// corner crosses none; the cell beside the first then keeps the chain 4-connected.
void AppendCrossedCell(const CellGrid& grid, const Vertex& q, const Vertex& next, Cell from, Cell to,
                       ChainBuilder& chain) {
  const double length = std::hypot(next.x - q.x, next.y - q.y);
  double lo = 0, hi = 1;
  while ((hi - lo) * length > grid.cell_size / 1000) {
    const double mid = (lo + hi) / 2;
    const Cell at = CellAt(grid, q.x + mid * (next.x - q.x), q.y + mid * (next.y - q.y));
    if (at == from) {
      lo = mid;
    } else if (at == to) {
      hi = mid;
    } else {
      chain.Append(at);
      return;
    }
  }
  chain.Append({to.column, from.row});
}

}  // namespace

std::vector<ChainCell> RasterizeLine(std::span<const Vertex> points, const CellGrid& grid) {
  std::vector<ChainCell> cells;
  ChainBuilder chain(cells);
  // The line's points, densified, one after another: each with the cell of the point before it.
  Vertex previous;
  Cell previous_cell{0, 0};
  bool first = true;
  const auto pass = [&](const Vertex& point) {
    const Cell to = CellAt(grid, point.x, point.y);
    if (!first && std::abs(to.column - previous_cell.column) == 1 && std::abs(to.row - previous_cell.row) == 1) {
      AppendCrossedCell(grid, previous, point, previous_cell, to, chain);
    }
    chain.Append(to);
    previous = point;
    previous_cell = to;
    first = false;
  };
  for (size_t i = 0; i + 1 < points.size(); ++i) {
    const Vertex& a = points[i];
    const Vertex& b = points[i + 1];
    const auto k = static_cast<int64_t>(std::floor(std::hypot(b.x - a.x, b.y - a.y) / grid.cell_size));
    pass(a);
    for (int64_t j = 1; j <= k; ++j) {
      const double t = static_cast<double>(j) / static_cast<double>(k + 1);
      pass({a.x + t * (b.x - a.x), a.y + t * (b.y - a.y)});
    }
    pass(b);
  }
  return cells;
}

std::vector<ChainCell> ChainInFrame(std::span<const ChainCell> chain, const CellGrid& grid, const GroundFrame& frame,
                                    const CellGrid& frame_grid) {
  std::vector<Vertex> middles;
  middles.reserve(chain.size());
  for (const ChainCell& cell : chain) {
    middles.push_back(frame.In(Vertex{grid.origin_x + (cell.first + 0.5) * grid.cell_size,
                                      grid.origin_y + (cell.second + 0.5) * grid.cell_size}));
  }
  if (middles.size() == 1) middles.push_back(middles.front());
  return RasterizeLine(middles, frame_grid);
}

void IndexTable::Restore(int64_t row_id, IndexRow row) {
  by_source_oid_.try_emplace(row.source_oid, row_id);
  rows_[row_id] = std::move(row);
}

const IndexRow* IndexTable::Find(int32_t source_oid) const {
  if (explicit_row_ids_) {
    const auto it = rows_.find(source_oid);
    if (it != rows_.end() && it->second.source_oid == source_oid) return &it->second;
  }
  const auto it = by_source_oid_.find(source_oid);
  return it == by_source_oid_.end() ? nullptr : &rows_.at(it->second);
}

std::optional<IndexRow> MakeIndexRow(const IndexedFeature& feature, const IndexGrids& grids) {
  if (feature.line.size() < 2) return std::nullopt;
  IndexRow row;
  row.source_oid = feature.oid;
  row.shape = Envelope::Of(feature.line).Expanded(grids.Smallest());
  row.coarse = EncodeCellChain(RasterizeLine(feature.line, grids.Coarse()));
  row.fine = EncodeCellChain(RasterizeLine(feature.line, grids.Fine()));
  return row;
}

namespace {

bool FitsShape(const ChainBounds& bounds, const CellGrid& grid, const Envelope& shape) {
  if (shape.IsEmpty() || !(grid.cell_size > 0)) return false;
  const auto column = [&](double x) { return std::floor((x - grid.origin_x) / grid.cell_size); };
  const auto row = [&](double y) { return std::floor((y - grid.origin_y) / grid.cell_size); };
  const auto first_column = static_cast<double>(bounds.min_column),
             last_column = static_cast<double>(bounds.max_column);
  const auto first_row = static_cast<double>(bounds.min_row), last_row = static_cast<double>(bounds.max_row);
  const Envelope reach = shape.Expanded(std::max(shape.Width(), shape.Height()) + grid.cell_size);
  const bool within = column(reach.xmin) <= first_column && last_column <= column(reach.xmax) &&
                      row(reach.ymin) <= first_row && last_row <= row(reach.ymax);
  // The line's outermost vertices lie within a cell of the shape's sides, which are grown by the smallest cell of the
  // index: the chain holds their cells, within one cell more for the rounding of the stored shape.
  constexpr double kSpanSlack = 2;
  const bool spans = first_column <= column(shape.xmin) + kSpanSlack &&
                     last_column >= column(shape.xmax) - kSpanSlack && first_row <= row(shape.ymin) + kSpanSlack &&
                     last_row >= row(shape.ymax) - kSpanSlack;
  return within && spans;
}

}  // namespace

std::vector<ChainCell> ReadStoredChain(std::span<const uint8_t> bytes, const CellGrid& grid, const Envelope& shape) {
  std::vector<ChainCell> chain;
  try {
    chain = DecodeCellChain(bytes);
  } catch (const std::invalid_argument&) {
    return {};
  }
  if (chain.empty()) return chain;
  ChainBounds bounds{.min_column = UINT32_MAX, .max_column = 0, .min_row = UINT32_MAX, .max_row = 0};
  for (const ChainCell& cell : chain) {
    bounds.min_column = std::min(bounds.min_column, cell.first);
    bounds.max_column = std::max(bounds.max_column, cell.first);
    bounds.min_row = std::min(bounds.min_row, cell.second);
    bounds.max_row = std::max(bounds.max_row, cell.second);
  }
  return FitsShape(bounds, grid, shape) ? chain : std::vector<ChainCell>();
}

bool StoredChainFits(std::span<const uint8_t> bytes, const CellGrid& grid, const Envelope& shape) {
  std::optional<ChainBounds> bounds;
  try {
    bounds = DecodeCellChainBounds(bytes);
  } catch (const std::invalid_argument&) {
    return false;
  }
  return bounds && FitsShape(*bounds, grid, shape);
}

size_t NearestPlaceOnChain(std::span<const ChainCell> chain, double position, ChainCell cell, size_t otherwise) {
  size_t best = otherwise;
  double nearest = 1.0;
  for (size_t k = 0; k < chain.size(); ++k) {
    const double distance = std::abs(position - static_cast<double>(k) / static_cast<double>(chain.size()));
    if (chain[k] == cell && distance < nearest) {
      nearest = distance;
      best = k;
    }
  }
  return best;
}

IndexedEdgeCells::IndexedEdgeCells(std::unordered_map<uint32_t, const IndexTable*> tables, const IndexGrids& grids,
                                   Resolution resolution)
    : IndexedEdgeCells(
          [tables = std::move(tables), grids, resolution](uint32_t source_id, uint32_t oid) {
            const auto table = tables.find(source_id);
            if (table == tables.end()) return std::vector<ChainCell>();
            const IndexRow* row = table->second->Find(static_cast<int32_t>(oid));
            if (!row) return std::vector<ChainCell>();
            const bool coarse = resolution == Resolution::kCoarse;
            return ReadStoredChain(coarse ? row->coarse : row->fine, coarse ? grids.Coarse() : grids.Fine(),
                                   row->shape);
          },
          resolution == Resolution::kCoarse ? grids.Coarse() : grids.Fine()) {}

IndexedEdgeCells::IndexedEdgeCells(ChainReader read, const CellGrid& grid, Ends ends)
    : read_(std::move(read)), grid_(grid), ends_(ends) {}

const std::vector<ChainCell>& IndexedEdgeCells::FeatureCells(uint32_t source_id, uint32_t oid) const {
  return Kept(source_id, oid).cells;
}

const IndexedEdgeCells::KeptChain& IndexedEdgeCells::Kept(uint32_t source_id, uint32_t oid) const {
  const uint64_t key = ChainKey(source_id, oid);
  if (const auto it = chains_.find(key); it != chains_.end()) return it->second;
  return chains_[key] = KeptChain{.cells = read_(source_id, oid)};
}

namespace {

/// Fewer chains than this are read on one thread, as the passes would.
constexpr size_t kLeastReadAhead = 512;
/// The chains that a thread reading ahead takes at a time.
constexpr size_t kReadAheadBlock = 256;

std::vector<double> LengthsAlong(const std::vector<ChainCell>& chain);

}  // namespace

void IndexedEdgeCells::ReadAhead(std::span<const FeatureKey> features, size_t helpers, const ChainReader& read,
                                 const std::function<void()>& check) const {
  std::vector<FeatureKey> unread;
  for (const FeatureKey& feature : features) {
    if (!chains_.contains(ChainKey(feature.first, feature.second))) unread.push_back(feature);
  }
  std::ranges::sort(unread);
  unread.erase(std::ranges::unique(unread).begin(), unread.end());
  if (unread.size() < kLeastReadAhead || helpers == 0) return;
  std::vector<KeptChain> chains(unread.size());
  std::atomic<size_t> next = 0;
  std::mutex failing;
  std::exception_ptr failure;
  const auto work = [&] {
    try {
      for (size_t first = next.fetch_add(kReadAheadBlock); first < unread.size();
           first = next.fetch_add(kReadAheadBlock)) {
        if (check) check();
        for (size_t i = first; i < std::min(unread.size(), first + kReadAheadBlock); ++i) {
          chains[i].cells = read(unread[i].first, unread[i].second);
          if (ends_ == Ends::kByPosition) chains[i].along = LengthsAlong(chains[i].cells);
        }
      }
    } catch (...) {
      const std::lock_guard lock(failing);
      if (!failure) failure = std::current_exception();
      next = unread.size();
    }
  };
  {
    std::vector<std::jthread> threads;
    StartThreads(threads, std::min(helpers, unread.size() / kReadAheadBlock), [&](size_t) { work(); });
    work();
  }
  if (failure) std::rethrow_exception(failure);
  for (size_t i = 0; i < unread.size(); ++i) {
    chains_.try_emplace(ChainKey(unread[i].first, unread[i].second), std::move(chains[i]));
  }
}

namespace {

// Where along the chain a point at `position` (0 to 1 along the feature) lies: the estimate, unless the chain holds
// the point's cell elsewhere, nearer the position.
size_t PlaceOnChain(const std::vector<ChainCell>& chain, double position, ChainCell cell) {
  const size_t last = chain.size() - 1;
  const size_t estimate = std::min(last, static_cast<size_t>(std::clamp(position, 0.0, 1.0) * last));
  return chain[estimate] == cell ? estimate : NearestPlaceOnChain(chain, position, cell, estimate);
}

double CellDistance(ChainCell a, ChainCell b) {
  return std::hypot(static_cast<double>(a.first) - static_cast<double>(b.first),
                    static_cast<double>(a.second) - static_cast<double>(b.second));
}

// The length along the chain to each of its cells. A chain steps one side of a cell at a time, so a diagonal takes more
// steps a metre than a straight run: the length is measured between every few cells instead, which follows the line
// within a cell. Where the chain turns back within those few cells, the length keeps what it had reached, so that it
// never falls along the chain and a search by it holds.
std::vector<double> LengthsAlong(const std::vector<ChainCell>& chain) {
  constexpr size_t kStride = 4;
  std::vector<double> along(chain.size(), 0.0);
  for (size_t k = 1; k < chain.size(); ++k) {
    const size_t anchor = (k - 1) / kStride * kStride;
    along[k] = std::max(along[k - 1], along[anchor] + CellDistance(chain[anchor], chain[k]));
  }
  return along;
}

// The places on the chain nearest each of the positions (0 to 1 along the feature), by length along the chain, whose
// `LengthsAlong` is `along`.
std::pair<size_t, size_t> PlacesByLength(const std::vector<ChainCell>& chain, const std::vector<double>& along,
                                         double from, double to) {
  const size_t last = chain.size() - 1;
  const double length = along[last];
  const auto place = [&](double position) {
    if (length <= 0) return std::min(last, static_cast<size_t>(std::clamp(position, 0.0, 1.0) * last));
    const double wanted = std::clamp(position, 0.0, 1.0) * length;
    const auto above = std::lower_bound(along.begin(), along.end(), wanted);
    if (above == along.end()) return last;
    const auto k = static_cast<size_t>(above - along.begin());
    return k > 0 && wanted - along[k - 1] < *above - wanted ? k - 1 : k;
  };
  return {place(from), place(to)};
}

// The place of the point's cell where the chain holds it within a couple of places of `estimate`, the nearest; else
// the estimate. The length along the chain runs between the middles of its cells, which is not quite the line's, so
// that on a straight street the estimate falls up to two places from the cell that the point lies in.
size_t AtPointNear(const std::vector<ChainCell>& chain, size_t estimate, ChainCell cell) {
  constexpr size_t kSlack = 2;
  for (size_t step = 0; step <= kSlack; ++step) {
    if (estimate >= step && chain[estimate - step] == cell) return estimate - step;
    if (estimate + step < chain.size() && chain[estimate + step] == cell) return estimate + step;
  }
  return estimate;
}

}  // namespace

/// The places on the chain of the record's from and to ends.
std::pair<size_t, size_t> IndexedEdgeCells::PartPlaces(const KeptChain& kept,
                                                       const ServiceAreaLineRecord& record) const {
  const std::vector<ChainCell>& chain = kept.cells;
  const ChainCell from_cell{grid_.Column(record.from_x), grid_.Row(record.from_y)};
  const ChainCell to_cell{grid_.Column(record.to_x), grid_.Row(record.to_y)};
  if (ends_ == Ends::kByPosition) {
    // Measured once for each chain, as every part of its feature is found on it by length.
    if (kept.along.size() != chain.size()) kept.along = LengthsAlong(chain);
    const auto [from, to] = PlacesByLength(chain, kept.along, record.from_source_position, record.to_source_position);
    return {AtPointNear(chain, from, from_cell), AtPointNear(chain, to, to_cell)};
  }
  return {PlaceOnChain(chain, record.from_source_position, from_cell),
          PlaceOnChain(chain, record.to_source_position, to_cell)};
}

/// The record's ends and the cells of its part of the chain.
Envelope IndexedEdgeCells::ChainPartExtent(const KeptChain& kept, const ServiceAreaLineRecord& record) const {
  const std::vector<ChainCell>& chain = kept.cells;
  Envelope extent;
  extent.Add(Vertex{record.from_x, record.from_y});
  extent.Add(Vertex{record.to_x, record.to_y});
  if (chain.empty()) return extent;
  const auto [from, to] = PartPlaces(kept, record);
  for (size_t k = std::min(from, to); k <= std::max(from, to); ++k) {
    // The middle of the cell, which a window round the envelope then holds whatever the rounding.
    extent.Add(Vertex{grid_.origin_x + (chain[k].first + 0.5) * grid_.cell_size,
                      grid_.origin_y + (chain[k].second + 0.5) * grid_.cell_size});
  }
  return extent;
}

void IndexedEdgeCells::KeepPart(const ServiceAreaLineRecord& record) const {
  const KeptChain& kept = Kept(record.source_id, record.source_oid);
  if (ends_ == Ends::kByPosition && kept.along.size() != kept.cells.size()) kept.along = LengthsAlong(kept.cells);
}

Envelope IndexedEdgeCells::PartExtent(const ServiceAreaLineRecord& record) const {
  return ChainPartExtent(Kept(record.source_id, record.source_oid), record);
}

Envelope IndexedEdgeCells::PartExtentOnce(const ServiceAreaLineRecord& record) const {
  const auto kept = chains_.find(ChainKey(record.source_id, record.source_oid));
  if (kept != chains_.end()) return ChainPartExtent(kept->second, record);
  return ChainPartExtent(KeptChain{.cells = read_(record.source_id, record.source_oid)}, record);
}

void IndexedEdgeCells::PartCells(const ServiceAreaLineRecord& record, const CellWindow& window,
                                 std::vector<int64_t>& cells) const {
  cells.clear();
  const KeptChain& kept = Kept(record.source_id, record.source_oid);
  const std::vector<ChainCell>& chain = kept.cells;
  if (chain.empty()) return EdgeCells::PartCells(record, window, cells);
  const auto [from, to] = PartPlaces(kept, record);
  // In order from the record's from end.
  const int step = from <= to ? 1 : -1;
  for (size_t k = from;; k += step) {
    const int64_t local = window.Local(chain[k].first, chain[k].second);
    if (local >= 0 && (cells.empty() || cells.back() != local)) cells.push_back(local);
    if (k == to) break;
  }
}

}  // namespace kovu
