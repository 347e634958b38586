#include "engines/polygons/service_area_index.h"

#include <cmath>
#include <cstdlib>
#include <set>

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
  std::vector<Vertex> dense;
  for (size_t i = 0; i + 1 < points.size(); ++i) {
    const Vertex& a = points[i];
    const Vertex& b = points[i + 1];
    const auto k = static_cast<int64_t>(std::floor(std::hypot(b.x - a.x, b.y - a.y) / grid.cell_size));
    dense.push_back(a);
    for (int64_t j = 1; j <= k; ++j) {
      const double t = static_cast<double>(j) / static_cast<double>(k + 1);
      dense.push_back({a.x + t * (b.x - a.x), a.y + t * (b.y - a.y)});
    }
    dense.push_back(b);
  }
  std::vector<ChainCell> cells;
  ChainBuilder chain(cells);
  for (size_t i = 0; i < dense.size(); ++i) {
    const Cell to = CellAt(grid, dense[i].x, dense[i].y);
    if (i > 0) {
      const Cell from = CellAt(grid, dense[i - 1].x, dense[i - 1].y);
      if (std::abs(to.column - from.column) == 1 && std::abs(to.row - from.row) == 1) {
        AppendCrossedCell(grid, dense[i - 1], dense[i], from, to, chain);
      }
    }
    chain.Append(to);
  }
  return cells;
}

int64_t IndexTable::Write(IndexRow row) {
  const int64_t id = explicit_row_ids_ ? row.source_oid : next_id_;
  next_id_ = std::max(next_id_, id + 1);
  rows_[id] = std::move(row);
  return id;
}

std::vector<int64_t> IndexTable::RowsNear(const Envelope& envelope) const {
  std::vector<int64_t> ids;
  for (const auto& [id, row] : rows_) {
    if (row.shape.Intersects(envelope)) ids.push_back(id);
  }
  return ids;
}

const IndexRow* IndexTable::Find(int32_t source_oid) const {
  if (explicit_row_ids_) {
    const auto it = rows_.find(source_oid);
    if (it != rows_.end() && it->second.source_oid == source_oid) return &it->second;
  }
  for (const auto& [id, row] : rows_) {
    if (row.source_oid == source_oid) return &row;
  }
  return nullptr;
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

void RebuildIndexTable(std::span<const IndexedFeature> features, const IndexGrids& grids, IndexTable& table) {
  table.Clear();
  for (const IndexedFeature& feature : features) {
    if (auto row = MakeIndexRow(feature, grids)) table.Write(std::move(*row));
  }
}

namespace {

bool ShapesDiffer(const Envelope& a, const Envelope& b, double tolerance) {
  return std::abs(a.xmin - b.xmin) > tolerance || std::abs(a.ymin - b.ymin) > tolerance ||
         std::abs(a.xmax - b.xmax) > tolerance || std::abs(a.ymax - b.ymax) > tolerance;
}

}  // namespace

IndexChanges UpdateIndexTableArea(std::span<const IndexedFeature> features, const Envelope& area,
                                  const IndexGrids& grids, double tolerance, IndexTable& table) {
  // The features near the area, as they are now, and the rows near it, as they were.
  const Envelope near = area.Expanded(grids.Smallest());
  std::map<int32_t, IndexRow> fresh;
  for (const IndexedFeature& feature : features) {
    if (feature.line.size() < 2 || !Envelope::Of(feature.line).Intersects(near)) continue;
    fresh.emplace(feature.oid, *MakeIndexRow(feature, grids));
  }
  std::map<int32_t, int64_t> stored;  // source OID -> row ID
  for (const int64_t id : table.RowsNear(area)) stored.emplace(table.Rows().at(id).source_oid, id);

  std::vector<int64_t> deleted;
  std::vector<std::pair<int64_t, int32_t>> updated;  // row ID, source OID
  for (const auto& [oid, id] : stored) {
    const auto it = fresh.find(oid);
    if (it == fresh.end()) {
      deleted.push_back(id);
      continue;
    }
    const IndexRow& old = table.Rows().at(id);
    if (old.coarse != it->second.coarse || old.fine != it->second.fine ||
        ShapesDiffer(old.shape, it->second.shape, tolerance)) {
      updated.emplace_back(id, oid);
    }
  }
  std::set<int32_t> inserted;
  for (const auto& [oid, row] : fresh) {
    if (!stored.contains(oid)) inserted.insert(oid);
  }
  // A feature that moved here from outside the area still has its row elsewhere: it is rewritten, not added twice.
  for (auto it = inserted.begin(); it != inserted.end();) {
    const IndexRow* elsewhere = table.Find(*it);
    if (elsewhere == nullptr) {
      ++it;
      continue;
    }
    for (const auto& [id, row] : table.Rows()) {
      if (&row == elsewhere) updated.emplace_back(id, *it);
    }
    it = inserted.erase(it);
  }
  IndexChanges changes{.deleted = deleted};
  for (const auto& [id, oid] : updated) {
    table.Replace(id, fresh.at(oid));
    changes.rewritten.push_back(id);
  }
  for (const int64_t id : deleted) table.Delete(id);
  for (const int32_t oid : inserted) changes.added.push_back(table.Write(fresh.at(oid)));
  return changes;
}

IndexedEdgeCells::IndexedEdgeCells(std::unordered_map<uint32_t, const IndexTable*> tables, const IndexGrids& grids,
                                   Resolution resolution)
    : tables_(std::move(tables)),
      grid_(resolution == Resolution::kCoarse ? grids.Coarse() : grids.Fine()),
      resolution_(resolution) {}

const std::vector<ChainCell>& IndexedEdgeCells::FeatureCells(uint32_t source_id, uint32_t oid) const {
  const auto key = std::pair{source_id, oid};
  if (const auto it = chains_.find(key); it != chains_.end()) return it->second;
  std::vector<ChainCell>& chain = chains_[key];
  const auto table = tables_.find(source_id);
  if (table == tables_.end()) return chain;
  if (const IndexRow* row = table->second->Find(static_cast<int32_t>(oid))) {
    chain = DecodeCellChain(resolution_ == Resolution::kCoarse ? row->coarse : row->fine);
  }
  return chain;
}

namespace {

// Where along the chain a point at `position` (0 to 1 along the feature) lies: the estimate, unless the chain holds
// the point's cell elsewhere, nearer the position.
size_t PlaceOnChain(const std::vector<ChainCell>& chain, double position, ChainCell cell) {
  const size_t last = chain.size() - 1;
  const size_t estimate = std::min(last, static_cast<size_t>(std::clamp(position, 0.0, 1.0) * last));
  if (chain[estimate] == cell) return estimate;
  size_t best = estimate;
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

}  // namespace

void IndexedEdgeCells::PartCells(const ServiceAreaLineRecord& record, const CellWindow& window,
                                 std::vector<int64_t>& cells) const {
  cells.clear();
  const std::vector<ChainCell>& chain = FeatureCells(record.source_id, record.source_oid);
  if (chain.empty()) return EdgeCells::PartCells(record, window, cells);
  const ChainCell from_cell{window.Grid().Column(record.from_x), window.Grid().Row(record.from_y)};
  const ChainCell to_cell{window.Grid().Column(record.to_x), window.Grid().Row(record.to_y)};
  const size_t from = PlaceOnChain(chain, record.from_source_position, from_cell);
  const size_t to = PlaceOnChain(chain, record.to_source_position, to_cell);
  // In order from the record's from end.
  const int step = from <= to ? 1 : -1;
  for (size_t k = from;; k += step) {
    const int64_t local = window.Local(chain[k].first, chain[k].second);
    if (local >= 0 && (cells.empty() || cells.back() != local)) cells.push_back(local);
    if (k == to) break;
  }
}

}  // namespace kovu
