#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/store/row_loader.h"
#include "travexor/solvers/od_matrix/matrix_job.h"

namespace kovu::od {

/// Writes a solved matrix as the rows of ODLines: for each origin its destinations from the nearest on, up to its
/// cutoff and its target count. Destinations at one place get a row and a rank each, in the order of their rows.
class RZODCostMatrixOutput {
 public:
  struct Options {
    bool draw_lines = false;
    /// Whether a line has a name even though one of its ends has none.
    bool always_named = false;
    /// Whether a cancel is heeded before the lines of each origin, as where they are written while others are searched.
    bool polls_each_origin = false;
  };

  RZODCostMatrixOutput(MatrixJob& job, Options options);

  /// Writes the lines of the first so many origins, as far as they have not been written yet.
  void WriteRows(size_t origin_count);
  void Finish();

  /// Warns when a line that was to be drawn lacked the point of an end.
  void ReportEmptyShapes() const;

 private:
  struct LineEnd {
    int32_t object_id;
    /// UTF-8, as the lines store it.
    std::string name;
    /// Nothing when it has no shape, or an empty one.
    std::optional<Vertex> point;
  };

  /// The columns of a line's plain values.
  enum Column : size_t { kName, kOrigin, kDestination, kRank, kFirstTotal };

  std::vector<LineEnd> ReadLocationNamesAndPoints(const Side& side) const;
  void WriteLinesFrom(const LocationRecord& origin, const LineEnd& from);
  void WriteODLine(const LineEnd& from, const LineEnd& to, int32_t rank);
  Ref<Geometry> LineBetween(const LineEnd& from, const LineEnd& to);

  MatrixJob& job_;
  Options options_;
  /// The attributes whose totals the lines have, by the column of their values.
  std::vector<size_t> total_attributes_;
  /// Its batch is all that load-only mode would add.
  RowLoader lines_;
  std::vector<LineEnd> origins_;
  size_t origins_written_ = 0;
  /// By matrix index.
  std::vector<std::vector<LineEnd>> destination_groups_;
  bool origin_shape_missing_ = false;
  bool destination_shape_missing_ = false;

  // Reused from row to row.
  std::vector<uint32_t> reached_;
  CostLists costs_;
  std::string name_;
  std::vector<PlainValue> values_;
};

}  // namespace kovu::od
