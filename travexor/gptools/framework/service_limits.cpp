/*
 * Turns rows of a keyword and a number into ServiceLimits, and builds and checks the table
 * parameter that holds those rows. The table kLimits drives all of this: it supplies the starting
 * rows, the field that a keyword writes to and the least number allowed. Checking is separate from
 * reading, so ReadServiceCapabilities stores a number below the least unchanged, and a caller that
 * needs the ranges kept must run ValidateServiceCapabilities too.
 */
#include "travexor/gptools/framework/service_limits.h"

#include "platform/geoprocessing/list_values.h"
#include "travexor/gptools/framework/messages.h"

namespace kovu {
namespace {

namespace msg = gp::msg;

struct Limit {
  int32_t ServiceLimits::*member;
  // The smallest number that validation accepts. For the hierarchy distance it is 0, so a typed -1
  // is an error there, and "never" is expressed by leaving the cell blank.
  int32_t least;
};

constexpr Keyword<Limit> kLimits[] = {
    {L"MAXIMUM POINT BARRIERS", {&ServiceLimits::point_barriers, 0}},
    {L"MAXIMUM FEATURES INTERSECTING LINE BARRIERS", {&ServiceLimits::line_barrier_features, 0}},
    {L"MAXIMUM FEATURES INTERSECTING POLYGON BARRIERS", {&ServiceLimits::polygon_barrier_features, 0}},
    {L"MAXIMUM ORDERS", {&ServiceLimits::orders, 1}},
    {L"MAXIMUM ROUTES", {&ServiceLimits::routes, 1}},
    {L"FORCE HIERARCHY BEYOND DISTANCE", {&ServiceLimits::force_hierarchy_distance, 0}},
    {L"MAXIMUM ORDERS PER ROUTE", {&ServiceLimits::orders_per_route, 1}},
};

std::optional<Limit> FindLimit(std::wstring_view keyword) {
  // Stored models may have this spelling.
  if (EqualsNoCase(keyword, L"FORCE HIERACRCHY BEYOND DISTANCE")) keyword = L"FORCE HIERARCHY BEYOND DISTANCE";
  return FindKeywordValue(kLimits, keyword);
}

}  // namespace

gp::Parameter MakeServiceCapabilitiesParameter() {
  gp::Parameter parameter{.name = L"service_capabilities",
                          .display_name = Message::ServiceCapabilitiesParameter,
                          .type = gp::ValueTableType(
                              {{Message::ConstraintColumn, gp::StringType()}, {Message::ValueColumn, gp::LongType()}}),
                          .usage = gp::kOptional,
                          .category = Message::ServiceCapabilitiesCategory};
  parameter.Clear();
  for (const auto& limit : kLimits) parameter.Rows().push_back({std::wstring(limit.word), L""});
  return parameter;
}

ServiceLimits ReadServiceCapabilities(const gp::Parameter& parameter, Messages& messages) {
  ServiceLimits limits;
  for (const gp::ValueTable::Row& row : parameter.Rows()) {
    const std::optional<int32_t> number = Variant(row.at(1)).TryInt32();
    // A row without a usable number leaves the default in place. It is passed over before its
    // keyword is looked up, so an unknown keyword with a blank number gives no warning here. When
    // a keyword occurs twice, the later number wins.
    if (!number) continue;
    if (const std::optional<Limit> limit = FindLimit(row[0])) {
      limits.*limit->member = *number;
    } else {
      messages.Add(gp::Warning(msg::kLimitUnknown, row[0]));
    }
  }
  return limits;
}

void ValidateServiceCapabilities(gp::Parameter& parameter) {
  for (const gp::ValueTable::Row& row : parameter.Rows()) {
    const std::optional<int32_t> number = Variant(row.at(1)).TryInt32();
    const std::optional<Limit> limit = FindLimit(row[0]);
    if (!limit) {
      parameter.SetWarning(msg::kLimitUnknown, row[0]);
    } else if (number && *number < limit->least) {
      // A 0 for "MAXIMUM ROUTES" is below 1 and gives kLimitNotPositive; for "MAXIMUM POINT
      // BARRIERS" a 0 passes and -1 gives kLimitNegative.
      return parameter.SetError(limit->least == 0 ? msg::kLimitNegative : msg::kLimitNotPositive, row[0]);
    }
  }
}

}  // namespace kovu
