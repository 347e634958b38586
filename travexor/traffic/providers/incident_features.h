#pragma once

#include <memory>
#include <string>

#include "platform/framework/gp_messages.h"
#include "platform/framework/track_cancel.h"
#include "travexor/traffic/providers/local_time_fields.h"
#include "travexor/traffic/providers/traffic_provider.h"

namespace kovu {

class Table;

/// Replaces the features of `incidents` with the incidents of every region, in one edit: when the update fails, the
/// class keeps the features it had. Fields are matched by name without regard to case; a field that only one side
/// has is left out. What the regions report goes to `messages` as warnings and information; when every region failed
/// for one reason, such as a refused sign-in, that reason is thrown, and when no region gave incidents, E_FAIL.
void WriteIncidentFeatures(RegionIncidentEnumerator& regions, LocalTimeFieldsEvaluator* local_times, Table& incidents,
                           Messages* messages, TrackCancel* cancel);

/// The polygons of the time zones and the field that names each, for the local times of the incidents.
struct TimeZoneBoundaries {
  Table* zones = nullptr;
  std::wstring name_field;
};

/// The evaluator of local times in the time zones; none without them. An empty field name is refused with
/// E_INVALIDARG.
std::unique_ptr<LocalTimeFieldsEvaluator> LocalTimesOf(const TimeZoneBoundaries* time_zones);

}  // namespace kovu
