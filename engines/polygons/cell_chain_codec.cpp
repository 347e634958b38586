#include "engines/polygons/cell_chain_codec.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace kovu {
namespace {

// Direction codes: 0 no move, then east, north-east and so round anticlockwise to south-east.
constexpr int kColumnStep[9] = {0, 1, 1, 0, -1, -1, -1, 0, 1};
constexpr int kRowStep[9] = {0, 0, 1, 1, 1, 0, -1, -1, -1};

int Sign(int64_t value) { return (value > 0) - (value < 0); }

int DirectionBetween(const ChainCell& a, const ChainCell& b) {
  const int dc = Sign(int64_t{b.first} - a.first), dr = Sign(int64_t{b.second} - a.second);
  for (int d = 0; d < 9; ++d) {
    if (kColumnStep[d] == dc && kRowStep[d] == dr) return d;
  }
  return 0;
}

/// Straight runs: east, north, west and south.
int RunCode(int direction) {
  switch (direction) {
    case 1:
      return 10;
    case 3:
      return 20;
    case 5:
      return 30;
    case 7:
      return 40;
    default:
      return 0;
  }
}

/// A step that would leave the raster's cells, below the first row or column or past the last, is refused.
void Move(int column_step, int row_step, ChainCell& cell) {
  const int64_t column = int64_t{cell.first} + column_step, row = int64_t{cell.second} + row_step;
  if (!std::in_range<uint32_t>(column) || !std::in_range<uint32_t>(row)) {
    throw std::invalid_argument("A cell chain steps off the raster.");
  }
  cell = {static_cast<uint32_t>(column), static_cast<uint32_t>(row)};
}

void MoveByRun(int run, ChainCell& cell) {
  switch (run) {
    case 10:
      Move(1, 0, cell);
      break;
    case 20:
      Move(0, 1, cell);
      break;
    case 30:
      Move(-1, 0, cell);
      break;
    case 40:
      Move(0, -1, cell);
      break;
    default:
      break;
  }
}

/// The most cells that one run's count byte holds.
constexpr size_t kLongestRun = 255;

/// How many cells from `i` on go one straight way, one cell at a time, up to the longest run: a longer straight line
/// is counted again for each run it takes.
size_t RunLength(std::span<const ChainCell> cells, size_t i) {
  if (i + 1 >= cells.size()) return 1;
  const int direction = DirectionBetween(cells[i], cells[i + 1]);
  if (RunCode(direction) == 0) return 1;
  size_t m = 1;
  for (size_t j = i; j + 1 < cells.size() && m < kLongestRun; ++j) {
    const int64_t dc = int64_t{cells[j + 1].first} - cells[j].first;
    const int64_t dr = int64_t{cells[j + 1].second} - cells[j].second;
    if (dc != kColumnStep[direction] || dr != kRowStep[direction]) break;
    ++m;
  }
  return m;
}

}  // namespace

void AppendVarUInt(uint32_t value, std::vector<uint8_t>& bytes) {
  while (value >= 0x80) {
    bytes.push_back(static_cast<uint8_t>(value | 0x80));
    value >>= 7;
  }
  bytes.push_back(static_cast<uint8_t>(value));
}

uint32_t ReadVarUInt(std::span<const uint8_t> bytes, size_t& at) {
  uint64_t value = 0;
  for (int shift = 0; shift < 35; shift += 7) {
    if (at >= bytes.size()) throw std::invalid_argument("A cell chain ends inside its first cell.");
    const uint8_t byte = bytes[at++];
    value |= uint64_t{byte & 0x7fu} << shift;
    if ((byte & 0x80) == 0) {
      if (value > UINT32_MAX) break;
      return static_cast<uint32_t>(value);
    }
  }
  throw std::invalid_argument("A cell chain's first cell is out of range.");
}

std::vector<uint8_t> EncodeCellChain(std::span<const ChainCell> cells) {
  std::vector<uint8_t> bytes;
  if (cells.empty()) return bytes;
  bytes.reserve(8 * cells.size() + 10);
  AppendVarUInt(cells[0].first, bytes);
  AppendVarUInt(cells[0].second, bytes);
  for (size_t i = 1; i < cells.size();) {
    const int d = DirectionBetween(cells[i - 1], cells[i]);
    const size_t m = RunLength(cells, i);
    const int run = RunCode(m > 1 ? DirectionBetween(cells[i], cells[i + 1]) : 0);
    if (m < 2) {
      bytes.push_back(static_cast<uint8_t>(d));
      i += 1;
    } else if (m == 2) {
      bytes.push_back(static_cast<uint8_t>(d + run));
      i += 2;
    } else if (m == 3) {
      bytes.push_back(static_cast<uint8_t>(d + 100 + run));
      i += 3;
    } else {
      const size_t count = std::min(m, kLongestRun);
      bytes.push_back(static_cast<uint8_t>(d + 200 + run));
      bytes.push_back(static_cast<uint8_t>(count));
      i += count;
    }
  }
  return bytes;
}

namespace {

/// How many cells the bytes hold, were they a chain: a byte for the first cell's integers and each step, and a run's
/// cells beside it. Bytes that are no chain give a count that does no harm.
size_t CountCells(std::span<const uint8_t> bytes) {
  size_t at = 0;
  while (at < bytes.size() && (bytes[at] & 0x80) != 0) ++at;
  ++at;
  while (at < bytes.size() && (bytes[at] & 0x80) != 0) ++at;
  ++at;
  size_t count = 1;
  while (at < bytes.size()) {
    const uint8_t b = bytes[at++];
    if (b >= 201) {
      count += at < bytes.size() ? bytes[at++] : 1;
    } else if (b >= 101) {
      count += 3;
    } else {
      count += b >= 10 ? 2 : 1;
    }
  }
  return count;
}

/// A step as its lead byte and count give it: the direction of its first cell, the run code of the cells after it
/// (0 for none), and how many cells it takes.
struct ChainStep {
  int direction;
  int run;
  size_t cells;
};

/// Reads the step at `at` and moves past it; throws for a byte that no chain holds, and for a long run cut short.
inline ChainStep ReadStep(std::span<const uint8_t> bytes, size_t& at) {
  const int b = bytes[at++];
  const int d = b % 10, t = b - d, r = t % 100;
  const bool known_run = r == 10 || r == 20 || r == 30 || r == 40;
  if (d > 8 || b > 248 || (b >= 10 && !known_run)) throw std::invalid_argument("A cell chain holds an unknown step.");
  size_t k = 1;
  if (b >= 201) {
    // The count byte must be there: a chain that ends on a long run's lead byte is cut short.
    if (at >= bytes.size()) throw std::invalid_argument("A cell chain ends before the length of its last run.");
    k = bytes[at++];
  } else if (b >= 101) {
    k = 3;
  } else if (r != 0) {
    k = 2;
  }
  return {d, r, k};
}

/// Hands each cell of the chain to `take`, in order; throws as `DecodeCellChain` does.
template <class Take>
void WalkCellChain(std::span<const uint8_t> bytes, Take take) {
  if (bytes.empty()) return;
  size_t at = 0;
  ChainCell cell;
  cell.first = ReadVarUInt(bytes, at);
  cell.second = ReadVarUInt(bytes, at);
  take(cell);
  while (at < bytes.size()) {
    const ChainStep step = ReadStep(bytes, at);
    Move(kColumnStep[step.direction], kRowStep[step.direction], cell);
    take(cell);
    for (size_t i = 1; i < step.cells; ++i) {
      MoveByRun(step.run, cell);
      take(cell);
    }
  }
}

}  // namespace

std::vector<ChainCell> DecodeCellChain(std::span<const uint8_t> bytes) {
  std::vector<ChainCell> cells;
  if (bytes.empty()) return cells;
  cells.reserve(CountCells(bytes));
  WalkCellChain(bytes, [&](const ChainCell& cell) { cells.push_back(cell); });
  return cells;
}

std::optional<ChainBounds> DecodeCellChainBounds(std::span<const uint8_t> bytes) {
  if (bytes.empty()) return std::nullopt;
  size_t at = 0;
  ChainCell cell;
  cell.first = ReadVarUInt(bytes, at);
  cell.second = ReadVarUInt(bytes, at);
  ChainBounds bounds{
      .min_column = cell.first, .max_column = cell.first, .min_row = cell.second, .max_row = cell.second};
  const auto take = [&] {
    bounds.min_column = std::min(bounds.min_column, cell.first);
    bounds.max_column = std::max(bounds.max_column, cell.first);
    bounds.min_row = std::min(bounds.min_row, cell.second);
    bounds.max_row = std::max(bounds.max_row, cell.second);
  };
  // As the decoder reads them, but a straight run in one move: it goes one way, so its last cell is the one that
  // reaches furthest, and the one that would step off the raster if any did.
  while (at < bytes.size()) {
    const ChainStep step = ReadStep(bytes, at);
    Move(kColumnStep[step.direction], kRowStep[step.direction], cell);
    take();
    if (step.cells > 1) {
      const int run = step.run / 10;  // 1 east, 2 north, 3 west, 4 south
      const auto cells = static_cast<int>(step.cells - 1);
      Move(run == 1 ? cells : run == 3 ? -cells : 0, run == 2 ? cells : run == 4 ? -cells : 0, cell);
      take();
    }
  }
  return bounds;
}

}  // namespace kovu
