/*
 * Answers questions about field names by exact, case-sensitive search in the constant lists of the
 * header.
 */
#include "travexor/schema/field_names.h"

#include <algorithm>
#include <span>

namespace kovu {
namespace {

using Names = std::span<const std::wstring_view>;

bool Holds(Names names, std::wstring_view name) { return std::ranges::find(names, name) != names.end(); }

}  // namespace

int GetVRPArrayFieldIndex(std::wstring_view name) {
  // Spans let lists of nine and of four names share one loop. Loaded and unloaded quantities are
  // not among them, so "LoadedQuantity_1" gives -1.
  static constexpr Names kRuns[] = {kDeliveryQuantityFields, kPickupQuantityFields, kCapacityFields,
                                    kViolatedConstraintFields};
  for (const Names run : kRuns) {
    const auto found = std::ranges::find(run, name);
    // The number comes from the position, not the digits: "Capacity_3" is at offset 2 and gives 3,
    // so the lists must stay in numeric order.
    if (found != run.end()) return static_cast<int>(found - run.begin()) + 1;
  }
  return -1;
}

bool IsVRPQuantityListField(std::wstring_view name) {
  static constexpr std::wstring_view kListFields[] = {L"PickupQuantities", L"DeliveryQuantities", L"Capacities"};
  return Holds(kListFields, name);
}

bool HasSublayerFieldPrefix(std::wstring_view name) {
  // The underscore belongs to the prefix: "Total_Minutes" passes and "TotalTime" doesn't.
  return std::ranges::any_of(SublayerFieldPrefixes, [&](std::wstring_view prefix) { return name.starts_with(prefix); });
}

bool IsLocationIdFieldName(std::wstring_view name) { return Holds(LocationIdFieldNames, name); }

bool IsTimeWindowFieldName(std::wstring_view name) { return Holds(TimeWindowFieldNames, name); }

bool IsShapeFieldToken(std::wstring_view name) { return Holds(ShapeFieldTokens, name); }

}  // namespace kovu
