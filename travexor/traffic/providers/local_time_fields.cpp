/*
 * Resolves the shape field and the three UTC and local time pairs to row positions once, then
 * converts the times of one row after another. `Initialize` must run before `Evaluate` and again
 * when the field list changes, since the stored numbers index straight into the row.
 */
#include "travexor/traffic/providers/local_time_fields.h"

#include <optional>

#include "platform/framework/text.h"

namespace kovu {
namespace {

constexpr std::wstring_view kShape = L"SHAPE";
constexpr std::pair<std::wstring_view, std::wstring_view> kTimePairs[] = {
    {L"Start_UTCTime", L"Start_LocalTime"},
    {L"End_UTCTime", L"End_LocalTime"},
    {L"LastUpdated_UTCTime", L"LastUpdated_LocalTime"},
};

/// The last field of the name, as a later field of one name takes the place of an earlier one.
int FindLast(const std::vector<Field>& fields, std::wstring_view name) {
  int found = -1;
  for (size_t i = 0; i < fields.size(); ++i) {
    if (EqualsNoCase(fields[i].name, name)) found = static_cast<int>(i);
  }
  return found;
}

}  // namespace

void LocalTimeFieldsEvaluator::Initialize(const std::vector<Field>& fields) {
  shape_ = FindLast(fields, kShape);
  pairs_.clear();
  for (const auto& [utc, local] : kTimePairs) pairs_.push_back({FindLast(fields, utc), FindLast(fields, local)});
}

void LocalTimeFieldsEvaluator::Evaluate(std::vector<IncidentValue>& row, std::wstring_view region_time_zone) {
  // A name that was not found is stored as -1. That and a position past the end of a short row
  // both give null, so neither is ever indexed.
  const auto value = [&](int field) -> IncidentValue* {
    return field >= 0 && static_cast<size_t>(field) < row.size() ? &row[static_cast<size_t>(field)] : nullptr;
  };
  const IncidentValue* shape = value(shape_);
  const auto* point = shape ? std::get_if<IncidentPoint>(shape) : nullptr;
  if (point == nullptr) return;

  // The polygon search waits until a pair has both a UTC time and a local field. Its result then
  // serves the later pairs of the same row.
  std::optional<std::wstring> zone;
  if (!region_time_zone.empty()) zone = std::wstring(region_time_zone);
  for (const Pair& pair : pairs_) {
    const IncidentValue* utc = value(pair.utc);
    IncidentValue* local = value(pair.local);
    const auto* utc_time = utc ? std::get_if<OleDate>(utc) : nullptr;
    if (utc_time == nullptr || local == nullptr) continue;
    if (!zone) {
      zone = zones_->FindTimeZoneName(*MakePoint({point->x, point->y}, SpatialReference::Wgs84()));
      if (!zone) return;
    }
    if (const TimeZone* time_zone = zones_->GetTimeZone(*zone)) *local = time_zone->ToLocal(*utc_time);
  }
}

}  // namespace kovu
