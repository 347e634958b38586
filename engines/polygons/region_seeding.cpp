/*
 * Finds clusters of elements within a break and hands their numbers to a region builder. For each
 * break the elements are filed in a coarse grid, SweepOutside floods that grid from cell 0, and
 * SearchSeed then looks through the raster for what is left. Both mark coarse cells in
 * visited_coarse_, so none is offered twice in a break. The numbers pass to the builder in
 * element_ids_, which the next query overwrites, and the builder reports back through the consumed
 * and preferred sets, which steer the searches that follow.
 */
#include "engines/polygons/region_seeding.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace kovu {
namespace {

// Only reserved at the start; the queues grow beyond it when needed.
constexpr size_t kQueueCapacity = 4096;
constexpr double kElementMargin = 1.5;  // cells round an element's envelope
constexpr int64_t kPagedFrom = int64_t{1} << 26;

void SizeFor(CellSet& set, int64_t cells, int64_t columns) {
  set.SetPaged(cells >= kPagedFrom);
  set.SetColumns(columns);
  set.Reset(cells);
}

/// Raster cells per side of a coarse cell: more on large areas, so that the coarse grid stays small.
double CoarseFactor(const Envelope& envelope, double cell_size) {
  // The count is taken at 20 raster cells a side. An area of 100000 by 100000 raster cells would
  // make 2.5e7 coarse cells, so the factor is 80 and about 1.6e6 remain.
  const double coarse_cells = envelope.Width() * envelope.Height() / ((20 * cell_size) * (20 * cell_size));
  if (coarse_cells > 1e7) return 80;
  if (coarse_cells > 1e6) return 40;
  return 20;
}

}  // namespace

void CellBox::Add(int64_t column, int64_t row) {
  // The first cell must set all four bounds: kNone is larger than a real column or row, so a
  // maximum taken against it would stay at kNone.
  if (IsEmpty()) {
    min_column = max_column = column;
    min_row = max_row = row;
    return;
  }
  min_column = std::min(min_column, column), max_column = std::max(max_column, column);
  min_row = std::min(min_row, row), max_row = std::max(max_row, row);
}

// The entry that an empty queue gives back has a null payload, which is how SearchSeed tells that
// a queue has run dry.
RegionSeeding::RegionSeeding(const CellWindow& window, const Envelope& envelope)
    : window_(window),
      envelope_(envelope),
      general_queue_({std::numeric_limits<double>::max(), nullptr}, kQueueCapacity),
      preferred_queue_({std::numeric_limits<double>::max(), nullptr}, kQueueCapacity) {
  for (CellSet* set : {&search_visited_, &tried_, &preferred_}) SizeFor(*set, window.CellCount(), window.Width());
}

// Steps along rows and columns, without diagonals: at width 10, cells 12 and 35 are 2 rows and 3
// columns apart, so 5.
int64_t RegionSeeding::Distance(int64_t a, int64_t b) const {
  const int64_t w = window_.Width();
  return std::abs(a / w - b / w) + std::abs(a % w - b % w);
}

bool RegionSeeding::HasUnconsumedElement(const std::vector<uint32_t>& numbers) const {
  // Without a consumed set, every number counts as unconsumed.
  return std::any_of(numbers.begin(), numbers.end(), [&](uint32_t n) { return !consumed_ || !consumed_->Contains(n); });
}

RegionSeeding::Outcome RegionSeeding::BuildRegionsForBreak(CellSet& region,
                                                           std::span<const ServiceAreaLineRecord> elements,
                                                           double break_value, bool whole_list,
                                                           CellRegionBuilder& builder) {
  consumed_.reset();
  region_cells_added_ = 0;
  Outcome outcome;
  if (elements.empty()) return outcome;
  int64_t current = 0;
  CellBox box;
  if (whole_list) {
    element_ids_.clear();
    for (size_t i = 0; i < elements.size(); ++i) {
      if (elements[i].to_cost > break_value) continue;
      element_ids_.push_back(static_cast<uint32_t>(i));
      outcome.max_cost = std::max(outcome.max_cost, elements[i].to_cost);
    }
    builder.BuildCellRegion(*this, region, elements, element_ids_, break_value, box, current, outcome.largest_cell);
    // A `current` below 1 is taken as no cell, and the region's first cell is used instead.
    start_cell_ = current >= 1 ? current : region.First();
    return outcome;
  }

  IndexElements(elements, break_value, outcome.max_cost);
  const int64_t coarse_cells = int64_t{coarse_.Columns()} * coarse_.Rows();
  visited_coarse_.SetPaged(coarse_cells - 1 >= kPagedFrom);
  visited_coarse_.Reset(coarse_cells);
  // A set that cannot be had ends the generation with an error rather than with regions that silently miss.
  consumed_ = std::make_unique<CellSet>();
  consumed_->Reset(static_cast<int64_t>(elements.size()));
  region_cells_added_ = 0;

  SweepOutside(region, elements, break_value, builder, outcome.largest_cell);
  // Each search starts where the last one left the region it found, or at the raster's border.
  for (;;) {
    current = start_cell_;
    int64_t pending = 0;
    for (;;) {
      if (SearchSeed(region, current, pending, false)) {
        // The far edge is tried only when there was no pending cell to start from; the restart
        // below tries both edges in turn.
        if (pending != 0 || SearchSeed(region, current, pending, true)) break;
      }
      builder.BuildCellRegion(*this, region, elements, element_ids_, break_value, box, current, outcome.largest_cell);
      // Has to come before the next search, which clears the nodes that this path is read from.
      pending = PendingCell(box);
    }
    current = start_cell_;
    // The loops come to an end because each seed found marks a coarse cell that was unvisited
    // until then, and the grid has a fixed number of them.
    if (SearchSeed(region, current, 0, false) && SearchSeed(region, current, 0, true)) break;
    builder.BuildCellRegion(*this, region, elements, element_ids_, break_value, box, current, outcome.largest_cell);
  }
  coarse_.Clear();
  return outcome;
}

void RegionSeeding::IndexElements(std::span<const ServiceAreaLineRecord> elements, double break_value,
                                  double& max_cost) {
  const double s = window_.Grid().cell_size;
  const double coarse = CoarseFactor(envelope_, s) * s;
  // The widening leaves surroundings round the envelope for SweepOutside to start in. It is kept,
  // so each further break widens the envelope again.
  envelope_ = envelope_.Expanded(coarse);
  coarse_.Init(envelope_, coarse, elements.size());
  size_t start = 0;
  double least = std::numeric_limits<double>::infinity();
  for (size_t i = 0; i < elements.size(); ++i) {
    const ServiceAreaLineRecord& element = elements[i];
    if (element.to_cost > break_value) continue;
    max_cost = std::max(max_cost, element.to_cost);
    Envelope around;
    around.Add(Vertex{element.from_x, element.from_y});
    around.Add(Vertex{element.to_x, element.to_y});
    coarse_.Insert(static_cast<uint32_t>(i), around.Expanded(kElementMargin * s));
    if (element.from_cost <= least) least = element.from_cost, start = i;  // the later of equals
  }
  // With no element within the break, `start` is still 0 and the first element gives the place. A
  // negative local cell becomes cell 0.
  start_cell_ = std::max<int64_t>(window_.LocalAt(elements[start].from_x, elements[start].from_y), 0);
}

void RegionSeeding::SweepOutside(CellSet& region, std::span<const ServiceAreaLineRecord> elements, double break_value,
                                 CellRegionBuilder& builder, int64_t& largest) {
  const int64_t columns = coarse_.Columns(), cells = columns * coarse_.Rows();
  std::deque<int64_t> queue{0};
  CellBox box;
  int64_t current = 0;
  while (!queue.empty()) {
    const int64_t k = queue.front();
    queue.pop_front();
    // Cells are marked when taken from the queue, not when put in, so one cell can wait there
    // several times.
    if (visited_coarse_.Contains(k)) continue;
    visited_coarse_.Add(k);
    coarse_.QueryCell(k % columns, k / columns, element_ids_);
    if (!element_ids_.empty()) {
      // A cluster that touches the outside; the sweep does not go through it.
      builder.BuildCellRegion(*this, region, elements, element_ids_, break_value, box, current, largest);
      continue;
    }
    const int64_t column = k % columns;
    // The column tests keep a step from wrapping into another row: with 6 columns, cell 6 starts
    // row 1, and cell 5 is the far end of row 0.
    if (column > 0 && !visited_coarse_.Contains(k - 1)) queue.push_back(k - 1);
    if (column + 1 < columns && !visited_coarse_.Contains(k + 1)) queue.push_back(k + 1);
    if (k + columns < cells - 1 && !visited_coarse_.Contains(k + columns)) queue.push_back(k + columns);
    if (k - columns > 0 && !visited_coarse_.Contains(k - columns)) queue.push_back(k - columns);
  }
}

int64_t RegionSeeding::SearchStart(const CellSet& region, int64_t current, bool farthest) const {
  // The grid's edge in line with the current cell that lies nearest (or farthest): below, above, west or east.
  const int64_t n = region.Size(), w = region.Columns();
  // With 100 cells at width 10, cell 34 is in row 3, column 4. The edges are 3, 7, 4 and 6 away,
  // at cells 4, 94, 31 and 39, so the nearest start is 4 and the farthest 94. On a tie the earlier
  // entry wins.
  const int64_t row = current / w, column = current % w;
  const int64_t to_top = (n + w - 1) / w - row, to_east = w - column;
  const std::pair<int64_t, int64_t> edges[] = {
      {row, column}, {to_top, n - to_east}, {column, current - column + 1}, {to_east, current - 1 + to_east}};
  auto chosen = edges[0];
  for (const auto& edge : edges) {
    if (farthest ? edge.first > chosen.first : edge.first < chosen.first) chosen = edge;
  }
  return chosen.second;
}

void RegionSeeding::ForgetSearch() {
  // Takes out just the cells of this search, which costs less than resetting a set as large as the
  // window. It needs nodes_ still filled.
  for (const SearchNode& node : nodes_) search_visited_.Remove(node.cell);
}

bool RegionSeeding::SearchSeed(const CellSet& region, int64_t& current, int64_t pending, bool farthest) {
  nodes_.clear();
  general_queue_.Clear();
  preferred_queue_.Clear();
  element_ids_.clear();
  found_ = nullptr;
  const int64_t n = region.Size(), w = region.Columns();
  const int64_t start = pending != 0 ? pending : SearchStart(region, current, farthest);
  // Queue entries and parents point into nodes_. A deque keeps its elements in place as it grows
  // at the end; a vector could move them and leave those pointers dangling.
  nodes_.push_back({start, 0, nullptr});
  search_visited_.Add(start);
  general_queue_.Push({static_cast<double>(Distance(start, current)), &nodes_.back()});
  bool met_preferred = false;
  for (;;) {
    const SearchNode* node = preferred_queue_.Pop().payload;
    if (!node) node = general_queue_.Pop().payload;
    if (!node) {
      ForgetSearch();
      return true;
    }
    const int64_t c = node->cell;
    // A cell tried by an earlier search is not tried again, but the search still passes through it
    // to its neighbours.
    if (!tried_.Contains(c)) {
      tried_.Add(c);
      if (TrySeedCell(c, *node, current)) return false;
    }
    // Distances are measured from the start cell once the search has passed the current one.
    if (c == current) current = start_cell_;
    const std::pair<bool, int64_t> neighbours[] = {
        {c + w + 1 < n, c + w}, {c > w, c - w}, {c > 2, c - 1}, {c < n - 2, c + 1}};
    for (const auto& [inside, x] : neighbours) {
      if (!inside || search_visited_.Contains(x) || region.Contains(x)) continue;
      const bool in_preferred = preferred_.Contains(x);
      // Once the search meets the regions built so far, it follows only their surroundings.
      if (!in_preferred && met_preferred) continue;
      nodes_.push_back({x, node->steps + 1, node});
      search_visited_.Add(x);
      if (in_preferred) {
        met_preferred = true;
        // Steps count here as well as distance, so 4 steps with 3 to go weigh 7; the general queue
        // weighs distance alone and heads straight for the current cell. Entries already queued
        // keep their priority when `current` changes.
        preferred_queue_.Push({static_cast<double>(node->steps + 1 + Distance(x, current)), &nodes_.back()});
      } else {
        general_queue_.Push({static_cast<double>(Distance(x, current)), &nodes_.back()});
      }
    }
  }
}

bool RegionSeeding::TrySeedCell(int64_t cell, const SearchNode& node, int64_t& current) {
  // The coarse cell of the raster cell's north-east corner.
  const Vertex corner = window_.Corner(cell, 1, 1);
  const Envelope& extent = coarse_.Extent();
  auto coarse = [&](double offset, uint32_t count) {
    return static_cast<int64_t>(std::clamp(std::floor(offset / coarse_.CellSize()), 0.0, count - 1.0));
  };
  const int64_t column = coarse(corner.x - extent.xmin, coarse_.Columns());
  const int64_t row = coarse(corner.y - extent.ymin, coarse_.Rows());
  const int64_t key = row * coarse_.Columns() + column;
  if (visited_coarse_.Contains(key)) return false;
  // Marked even when it yields no seed: elements are not released within a break, so a second look
  // would find nothing new.
  visited_coarse_.Add(key);
  coarse_.QueryCell(column, row, element_ids_);
  if (element_ids_.empty() || !HasUnconsumedElement(element_ids_)) return false;
  // Clears the visited marks but leaves the nodes, since found_ and its chain of parents are read
  // afterwards by PendingCell.
  ForgetSearch();
  found_ = &node;
  current = cell;
  return true;
}

int64_t RegionSeeding::PendingCell(const CellBox& box) {
  if (!found_ || !found_->parent) return 0;
  path_cells_.clear();
  for (const SearchNode* node = found_; node; node = node->parent) path_cells_.push_back(node->cell);
  const int64_t w = window_.Width();
  int64_t pending = 0;
  // Parents lead from the seed back to the start, so the path is read in reverse. At width 10,
  // with path 4, 14, 24, 34 and a box from row 2 and column 3 on, 24 is the first cell inside and
  // 14 is returned. The next search then starts right beside the new region.
  for (auto cell = path_cells_.rbegin(); cell != path_cells_.rend(); ++cell) {
    if (box.Holds(*cell % w, *cell / w)) break;
    pending = *cell;
  }
  return pending;
}

}  // namespace kovu
