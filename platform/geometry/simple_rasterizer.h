#pragma once

#include <span>
#include <vector>

namespace kovu {

/// Collects horizontal runs of cells on a grid and hands them on in batches.
class Simple_rasterizer {
 public:
  /// The cells of one row from `first_column` to `last_column`, both included.
  struct Scan {
    int first_column = 0;
    int last_column = 0;
    int row = 0;
  };

  class Scan_callback {
   public:
    virtual ~Scan_callback() = default;
    virtual void draw_scans(std::span<const Scan> scans) = 0;
  };

  /// Starts afresh on a grid. The callback must outlive the last `flush`.
  void setup(int columns, int rows, Scan_callback* callback);
  /// What lies off the grid is left out.
  void add_scan(int first_column, int last_column, int row);
  /// Delivers the runs added since the last flush.
  void flush();

 private:
  int columns_ = 0;
  int rows_ = 0;
  Scan_callback* callback_ = nullptr;
  std::vector<Scan> scans_;
};

}  // namespace kovu
