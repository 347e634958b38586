#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/framework/gp_messages.h"
#include "platform/framework/json.h"
#include "platform/framework/units.h"
#include "travexor/layer/analysis_map_layer.h"

// How the outputs of a routing service's task go back into the layer's classes: which output fills which class, which
// service field becomes which class field, and which values change units on the way.

namespace kovu {

/// One output of the task copied into one class. The service names costs by unit ("Total_Minutes"), the class by
/// the travel mode's attribute ("Total_DriveTime").
struct ServiceClassCopy {
  std::wstring class_name;
  /// The service field that holds the ObjectID of the layer's input row, whose row is then updated; empty for an
  /// output class, which is emptied and filled anew.
  std::wstring key_field;
  /// Service field to class field, the first entry of a name winning; an empty class field drops the service field.
  std::vector<std::pair<std::wstring, std::wstring>> renames;
  /// Class field to the units of the service's value and those of the class.
  std::map<std::wstring, std::pair<Units, Units>, std::less<>> conversions;
  /// The new ObjectIDs of the routes are kept, for the directions that name them.
  bool keeps_object_ids = false;
  bool reports_to_messages = false;
  /// A failure of this copy ends the whole copy.
  bool checked = true;

  void Rename(std::wstring_view from, std::wstring_view to);
  void Convert(std::wstring_view field, Units from, Units to) {
    conversions.try_emplace(std::wstring(field), from, to);
  }
};

/// The travel mode's attributes and their units, and the accumulated attributes of the request.
struct ServiceResultUnits {
  std::wstring impedance, time, distance;
  Units impedance_units = Units::kUnknown;
  Units time_units = Units::kUnknown;
  Units distance_units = Units::kUnknown;
  /// Present when the task took "Accumulate_Attributes": the names sent, with their units on the network.
  std::optional<std::vector<std::pair<std::wstring, Units>>> accumulated;
};

/// The copies of one kind in the order in which they run, each with the position of its output among the results.
std::vector<std::pair<size_t, ServiceClassCopy>> PlanServiceResultCopies(SolverKind kind,
                                                                         const ServiceResultUnits& units);

/// Copies one output into the layer by its plan.
using ServiceClassCopier = std::function<HRESULT(const Json& output, const ServiceClassCopy& copy)>;

/// S_FALSE for no results; E_UNEXPECTED for a kind that no synchronous task solves; else the first failure of a
/// checked copy, which ends the copy, or S_OK. A service area whose facilities did not come back warns of it.
HRESULT CopyServiceResultsToClasses(const std::vector<Json>& results, SolverKind kind, const ServiceResultUnits& units,
                                    const ServiceClassCopier& copier, Messages& messages);

}  // namespace kovu
