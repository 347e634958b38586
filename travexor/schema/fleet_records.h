/*
 * Supplies compile-time building blocks for fleet schemas: domain names, single fields and grouped
 * field lists, each marked as input, output or both. Fields refer to their domains by name, so a
 * schema that takes such a field must also carry the domain.
 */
#pragma once

#include "travexor/schema/shared_records.h"
#include "travexor/schema/violated_constraints.h"

// The fields that the vehicle-routing and last-mile delivery schemas have in common.

namespace kovu::schema {

inline constexpr std::wstring_view kViolatedConstraintDomainName = L"ViolatedConstraintDomain";
inline constexpr std::wstring_view kVisitTypeDomainName = L"DepotVisitTypeDomain";

/// The values of the violated-constraint domain that have these codes.
template <int32_t... Codes>
constexpr auto ViolationCodes(int32_t since = 0) {
  // Expands to one record per code, all with the same since value; ViolationCodes<0, 2>(8) gives
  // two records. The code doubles as the index into the text table, so a code past its end fails
  // to compile in a constant expression.
  return std::array{CodedValueRecord{Codes, kViolatedConstraintTexts[Codes], since}...};
}

// Adds the domain that kAssignedSequence below refers to.
inline constexpr List kFleetRangeDomains{kCommonRangeDomains, kPositiveDomain};

inline constexpr FieldDefinition kServiceTime = Double(L"ServiceTime", kInput);
inline constexpr FieldDefinition kMaxViolationTime = Double(L"MaxViolationTime", kInput);
// Both input and output, as a sequence can be given beforehand and is also written by the solve.
inline constexpr FieldDefinition kAssignedSequence = Integer(kSequenceField, kInput | kOutput).In(kPositiveDomain);

inline constexpr std::array kDepotDeadlineFields{Date(L"InboundArriveTime", kInput),
                                                 Date(L"OutboundDepartTime", kInput)};
// Two runs of nine names, 18 fields in all, with the deliveries first.
inline constexpr List kOrderQuantityFields{Doubles(kDeliveryQuantityFields, kInput),
                                           Doubles(kPickupQuantityFields, kInput)};
inline constexpr List kVisitQuantityFields{Doubles(kLoadedQuantityFields, kOutput),
                                           Doubles(kUnloadedQuantityFields, kOutput)};
// The pattern field has an empty name because Each takes the names from the list; type, usage and
// domain are the same for all four.
inline constexpr auto kViolationCodeFields =
    Each(kViolatedConstraintFields, Integer({}, kOutput).In(kViolatedConstraintDomainName));

inline constexpr std::array kFromPreviousFields{
    Double(L"FromPrevTravelTime", kOutput),
    Double(L"FromPrevDistance", kOutput),
};
inline constexpr std::array kLatenessFields{Double(L"WaitTime", kOutput), Double(L"ViolationTime", kOutput)};

inline constexpr std::array kDepotServiceFields{
    Double(L"StartDepotServiceTime", kInput),
    Double(L"EndDepotServiceTime", kInput),
};
// Only the cost per unit of time sets a default here, 1.
inline constexpr std::array kRouteRateFields{
    Double(L"FixedCost", kInput),           Double(L"CostPerUnitTime", kInput).Default(1),
    Double(L"CostPerUnitDistance", kInput), Double(L"OvertimeStartTime", kInput),
    Double(L"CostPerUnitOvertime", kInput),
};
inline constexpr std::array kRouteLimitFields{
    Double(L"MaxTotalTime", kInput),
    Double(L"MaxTotalTravelTime", kInput),
    Double(L"MaxTotalDistance", kInput),
};
inline constexpr std::array kRouteCostFields{
    Integer(L"OrderCount", kOutput),           Double(L"TotalCost", kOutput),    Double(L"RegularTimeCost", kOutput),
    Double(L"OvertimeCost", kOutput),          Double(L"DistanceCost", kOutput), Double(L"TotalTime", kOutput),
    Double(L"TotalOrderServiceTime", kOutput),
};
inline constexpr std::array kRouteTravelFields{Double(L"TotalTravelTime", kOutput), Double(L"TotalDistance", kOutput)};
// The route totals of the two fields in kLatenessFields.
inline constexpr std::array kRouteLatenessFields{
    Double(L"TotalWaitTime", kOutput),
    Double(L"TotalViolationTime", kOutput),
};

}  // namespace kovu::schema
