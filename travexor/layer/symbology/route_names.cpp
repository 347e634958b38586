/*
 * Reduces the route names in a table to keys and groups the rows by them. RouteKey and the
 * expressions above it follow the same rule, one when rows are read and the other when features
 * are drawn, so a change to one needs the same change in the other. DetectSymbologyMode also
 * compares the expression text, so renderers with a different text no longer count as coloured by
 * route.
 */
#include "travexor/layer/symbology/route_names.h"

#include <algorithm>

#include "platform/store/table.h"
#include "travexor/layer/messages.h"

namespace kovu {
namespace {

// A name with blanks around it yields a text that itself has blanks around it, which can never
// equal an exact key.
constexpr std::wstring_view kExactName =
    L"var trimmedName = Trim($feature.%1)\n"
    L"if (IsEmpty(trimmedName)){ return '' }\n"
    L"return iif (Count(trimmedName) < Count($feature.%1), ' <> ', $feature.%1);";
constexpr std::wstring_view kNormalizedName =
    L"var normalizedName = Trim(Upper($feature.%1))\n"
    L"if (IsEmpty(normalizedName)){ return '' }\n"
    L"return normalizedName;";

bool HasExactRouteNames(SolverKind solver) { return GetSolverKindTraits(solver).exact_route_names; }

}  // namespace

// The name " Truck 1 " gives "TRUCK 1" when case is ignored, and an empty key when names must be
// exact.
std::wstring RouteKey(SolverKind solver, std::wstring_view name) {
  if (!HasExactRouteNames(solver)) return ToUpper(Trim(name));
  return Trim(name) == name ? std::wstring(name) : std::wstring();
}

carto::ExpressionInfo CreateRouteNameExpression(SolverKind solver, std::wstring_view field) {
  const bool exact = HasExactRouteNames(solver);
  const ResourceString comparison = exact ? Message::CaseSensitiveComparison : Message::CaseInsensitiveComparison;
  return {.name = L"NormalizeNameString",
          .title = Message::RouteNameExpressionTitle(comparison, field),
          .expression = FormatPositionalMessage(exact ? kExactName : kNormalizedName, {field}),
          .return_type = carto::ExpressionReturnType::kText};
}

RouteNameGroups CollectRouteNameGroups(SolverKind solver, Table& table, std::wstring_view field) {
  RouteNameGroups groups;
  const int index = table.FindField(field);
  if (index < 0) return groups;
  // Rows come by ascending ID, so a route's first row is its lowest.
  for (const Row& row : table.Search({.fields = std::wstring(field)})) {
    const std::wstring_view name = row.Value(index).Text();
    const std::wstring key = RouteKey(solver, name);
    if (key.empty()) continue;
    const RouteNameGroup first{.first_spelling = std::wstring(Trim(name)), .lowest_object_id = row.Id()};
    // try_emplace leaves an existing group alone, so the first spelling and lowest ID stay those
    // of its first row, while each further spelling is still added.
    groups.try_emplace(key, first).first->second.spellings.emplace(name);
  }
  return groups;
}

std::vector<std::wstring> OrderRouteKeys(const RouteNameGroups& groups) {
  std::vector<std::wstring> keys;
  for (const auto& [key, group] : groups) keys.push_back(key);
  // The map yields keys in alphabetical order, so they are sorted again by first row: if B first
  // occurs in row 3 and A in row 5, B comes first.
  std::ranges::stable_sort(keys, {}, [&](const std::wstring& key) { return groups.at(key).lowest_object_id; });
  return keys;
}

}  // namespace kovu
