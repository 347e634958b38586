#pragma once

#include <functional>
#include <map>
#include <string>

#include "platform/store/table.h"
#include "travexor/solvers/service_area/tin/tin_polygon_builder.h"

namespace kovu::sa {

/// Writes polygon entries as rows of "SAPolygons": the facility, the two breaks, and a name of the facility's name,
/// " : " and the range "from - to"; merged polygons have no facility and are named by their range alone. A row that
/// cannot be written fails the whole write.
class TinPolygonWriter {
 public:
  /// `keep_going`, where given, is asked before each write: false fails it with E_ABORT, before any row.
  TinPolygonWriter(Table& polygons, const std::map<int32_t, std::wstring>& facility_names,
                   std::function<bool()> keep_going = {});

  void Write(const PolygonEntries& entries);

 private:
  Table& table_;
  const std::map<int32_t, std::wstring>& names_;
  std::function<bool()> keep_going_;
  int facility_field_;
  int from_field_;
  int to_field_;
  int name_field_;
};

}  // namespace kovu::sa
