#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "travexor/traffic/speed_table_editor.h"

namespace kovu {

/// A time slice of a speed file, as OLE dates.
struct SpeedSlice {
  OleDate start;
  OleDate end;
};

/// One converted speed file, read record by record.
class SpeedSource {
 public:
  virtual ~SpeedSource() = default;
  virtual OleDate TimeStamp() = 0;
  virtual std::vector<SpeedSlice> Slices() = 0;
  /// The next record: its location code and a value or none for each slice. False after the last.
  virtual bool Next(std::wstring& location, std::vector<std::optional<float>>& speeds) = 0;
};

/// Gathers the speeds of all regions of one update by location key, and lays them onto one grid of equal slices: the
/// greatest common divisor of all slice lengths, from the earliest start to the latest end. Where slices overlap, the
/// one that starts earlier gives the speed, unless it has none.
class TrafficSpeedCollector {
 public:
  /// Throws what the source or a location code throws; what was read before stays.
  void AddSpeeds(SpeedSource& source);

  /// Writes the table in the order of the keys, each row under its TMC code, converting from the provider's unit, and
  /// then holds no rows or slices. Without any speed it writes nothing. A grid too large for a table, or for this
  /// machine's memory, is refused with E_OUTOFMEMORY before the editor begins.
  void Write(SpeedTableEditor& editor, SpeedUnit source_unit, SpeedUnit target_unit);

  size_t RowCount() const { return rows_.size(); }

 private:
  struct Slice {
    OleDate start;
    OleDate end;
    uint32_t column;  // handed out in the order in which slices are first seen
  };

  uint32_t ColumnOf(const SpeedSlice& slice);
  /// The common grid of equal slices that every slice is laid onto.
  struct Grid {
    int64_t interval = 0;  // minutes
    double start = 0;
    double end = 0;
    double slice_days = 0;
    double slices = 0;  // the count before it is taken as 32 bits
    uint32_t slice_count = 0;
  };
  Grid CommonGrid() const;
  /// Throws E_OUTOFMEMORY, with the grid's span, for a grid of more slices than a table holds, or whose table would
  /// take more than this machine's memory.
  void RefuseGridBeyondMemory(const Grid& grid) const;
  /// For each grid slice, the columns whose slices hold its middle, earliest start first.
  std::vector<std::vector<uint32_t>> ColumnsOfGrid(const Grid& grid) const;
  std::vector<uint32_t> SortedKeys() const;

  std::optional<OleDate> time_stamp_;
  std::vector<Slice> slices_;                              // by start
  std::unordered_map<uint32_t, std::vector<float>> rows_;  // by key: the speed of each column, -1 for none
};

/// Converts between miles and kilometers per hour in single precision; values of 0 or less stay as they are. Throws
/// E_FAIL for another unit.
void ConvertSpeedUnits(SpeedUnit from, SpeedUnit to, std::span<float> speeds);

}  // namespace kovu
