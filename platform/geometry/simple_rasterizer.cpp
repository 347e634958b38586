/*
 * Clips runs of cells to the grid and buffers them until a flush passes them to the callback as
 * one batch.
 */
#include "platform/geometry/simple_rasterizer.h"

#include <algorithm>

namespace kovu {

void Simple_rasterizer::setup(int columns, int rows, Scan_callback* callback) {
  columns_ = columns;
  rows_ = rows;
  callback_ = callback;
  scans_.clear();
}

void Simple_rasterizer::add_scan(int first_column, int last_column, int row) {
  // On 10 columns, a run from -3 to 12 becomes 0 to 9.
  const Scan scan{std::max(first_column, 0), std::min(last_column, columns_ - 1), row};
  if (row >= 0 && row < rows_ && scan.first_column <= scan.last_column) scans_.push_back(scan);
}

void Simple_rasterizer::flush() {
  if (callback_ && !scans_.empty()) callback_->draw_scans(scans_);
  scans_.clear();
}

}  // namespace kovu
