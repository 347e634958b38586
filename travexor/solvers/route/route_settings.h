#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "platform/framework/text.h"
#include "travexor/interfaces/enums.h"

namespace kovu {

/// What the route solver has beyond the settings of all solvers.
struct RouteSettings {
  bool find_best_sequence = false;
  bool preserve_first_stop = true;
  bool preserve_last_stop = true;
  bool use_time_windows = false;
  bool create_traversal_result = true;
  bool allows_route_index = true;
  /// Whether a leg costs what it does at the time at which it is driven. An owner whose plan priced its legs without a
  /// time of day turns it off, so that its routes keep the plan's ways and times while their stops keep its clock.
  bool costs_follow_time_of_day = true;
  OutputLineType output_lines = OutputLineType::kTrueShapeWithMeasure;

  bool WritesShapes() const { return output_lines != OutputLineType::kNone; }
  bool WritesTrueShapes() const { return WritesShapes() && output_lines != OutputLineType::kStraight; }
  bool KeepsTraversal() const { return create_traversal_result || WritesShapes(); }
};

/// The routes that a solver's owner has given a start time, and a row in the Routes class, of their own.
struct RouteStartTimes {
  struct Entry {
    std::wstring route;
    double start_time;
    int32_t object_id;
  };

  std::vector<Entry> entries;
  /// Also decides which stops belong to one route.
  bool case_sensitive = false;

  bool IsSameName(std::wstring_view a, std::wstring_view b) const {
    return case_sensitive ? a == b : EqualsNoCase(a, b);
  }
  double StartOf(std::wstring_view route, double fallback) const {
    const Entry* entry = Find(route);
    return entry ? entry->start_time : fallback;
  }
  int32_t ObjectIdOf(std::wstring_view route) const {
    const Entry* entry = Find(route);
    return entry ? entry->object_id : -1;
  }

 private:
  const Entry* Find(std::wstring_view route) const {
    const auto found =
        std::ranges::find_if(entries, [&](const Entry& entry) { return IsSameName(entry.route, route); });
    return found == entries.end() ? nullptr : &*found;
  }
};

}  // namespace kovu
