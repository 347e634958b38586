#pragma once

#include <memory>
#include <string_view>

#include "travexor/search/engine/search_run.h"

namespace kovu {
class InsertCursor;
}

namespace kovu::astar {

/// The records of one stage as a point shapefile in the log folder, for diagnosis. It replaces an earlier one, and no
/// failure of it reaches the search.
class RecordDump {
 public:
  enum class Stage { kBarriers, kDestinations, kOrigins };

  /// Does nothing without DumpShapefiles.
  RecordDump(const SearchRun& run, Stage stage);
  ~RecordDump();

  bool IsOn() const { return rows_ != nullptr; }
  /// At the record's junction; a record without one is left out.
  void Write(const SearchRecord& record, uint32_t location_id, bool scanned);

 private:
  const SearchRun& run_;
  Stage stage_;
  std::unique_ptr<InsertCursor> rows_;
};

}  // namespace kovu::astar
