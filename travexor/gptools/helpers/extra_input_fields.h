#pragma once

#include <string_view>
#include <vector>

#include "platform/store/field.h"

// The fields that a script or a tool's record set may give for an analysis class beyond the class's own: the
// direction of travel at a located point, the fixed names of a barrier's costs, and the text lists that stand for the
// numbered fields of the vehicle routing classes.

namespace kovu {

/// The direction of travel at a location: its bearing, the bearing's tolerance and the navigation latency.
inline constexpr std::wstring_view kBearingField = L"Bearing";
inline constexpr std::wstring_view kBearingToleranceField = L"BearingTol";
inline constexpr std::wstring_view kNavLatencyField = L"NavLatency";
/// Degrees either side of a bearing that a fix without a tolerance of its own allows.
inline constexpr double kDefaultBearingTolerance = 30;

/// Who writes the extra fields into a class: a script, or a request to a routing service, which leaves out what only a
/// script gives, such as the bearings of its points.
enum class ExtraFieldsFor { kScript, kRoutingService };

/// Appends the three bearing fields, doubles; only "BearingTol" has a default.
void AppendBearingFields(std::vector<Field>& fields);

/// The fixed names of a barrier's costs, doubles: the added cost, time and distance of "Barriers" (0 by default),
/// followed by the bearing fields unless for a routing service, and the scale factors of "PolylineBarriers" and
/// "PolygonBarriers" (1 by default). Nothing for another class. Names are compared without regard to case.
std::vector<Field> BarrierExtraFields(std::wstring_view class_name, ExtraFieldsFor made_for);

/// Those of the vehicle routing classes at schema version 1, which the scripting solver object and the tool offer
/// alike: the barrier fields above; for "Orders" and "Depots" the bearing fields unless for a routing service and the
/// first time window; the quantity lists of "Orders", its window's violation time and its specialties; the
/// capacities and specialties of "Routes".
std::vector<Field> GetVRPSchema1ExtraInputFields(std::wstring_view class_name, ExtraFieldsFor made_for);

}  // namespace kovu
