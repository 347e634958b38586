#pragma once

// The routes that the rows of a class name. A route is known by its key: for last-mile delivery its exact name, which
// may not have blanks around it, and otherwise its name trimmed and in capitals.

#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/cartography/renderer.h"
#include "travexor/layer/class_kinds.h"

namespace kovu {

struct RouteNameGroup {
  /// As they are stored.
  std::set<std::wstring> spellings;
  /// Of the row with the lowest object ID, trimmed.
  std::wstring first_spelling;
  int64_t lowest_object_id = 0;
};

using RouteNameGroups = std::map<std::wstring, RouteNameGroup>;

/// Empty for a text that names no route.
std::wstring RouteKey(SolverKind solver, std::wstring_view name);
/// What works out the same key when a feature is drawn.
carto::ExpressionInfo CreateRouteNameExpression(SolverKind solver, std::wstring_view field);

/// None when the table has no such field.
RouteNameGroups CollectRouteNameGroups(SolverKind solver, Table& table, std::wstring_view field);
/// The keys in the order in which their routes first appear.
std::vector<std::wstring> OrderRouteKeys(const RouteNameGroups& groups);

}  // namespace kovu
