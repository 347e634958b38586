#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include "platform/store/field.h"
#include "travexor/traffic/providers/incident_file.h"
#include "travexor/traffic/providers/time_zone_index.h"

namespace kovu {

/// Fills the local start, end and last-update times of incident rows from their UTC times, in the zone that the
/// region declares or else in the zone whose polygon holds the incident.
class LocalTimeFieldsEvaluator {
 public:
  explicit LocalTimeFieldsEvaluator(std::unique_ptr<TimeZonePolygonIndex> zones) : zones_(std::move(zones)) {}

  /// Finds the fields by name, without regard to case.
  void Initialize(const std::vector<Field>& fields);
  /// A row without a point is left as it is, as is a local time whose UTC time is missing or whose zone is unknown.
  void Evaluate(std::vector<IncidentValue>& row, std::wstring_view region_time_zone);

 private:
  struct Pair {
    int utc = -1;
    int local = -1;
  };

  std::unique_ptr<TimeZonePolygonIndex> zones_;
  int shape_ = -1;
  std::vector<Pair> pairs_;
};

}  // namespace kovu
