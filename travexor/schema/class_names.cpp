/*
 * Translates between class names and their JSON names by scanning one constant table, with the
 * source and target columns chosen by member pointers.
 */
#include "travexor/schema/class_names.h"

#include "platform/framework/text.h"

namespace kovu {
namespace {

using Column = std::wstring_view JsonClassName::*;

std::optional<std::wstring_view> Translate(std::wstring_view name, Column from, Column to) {
  for (const JsonClassName& row : JsonClassNames) {
    // A row with an empty target is passed over, so "DemandPoints" has a JSON name but yields
    // nullopt for camel case. Results view the constant table and stay valid.
    if (EqualsNoCase(row.*from, name) && !(row.*to).empty()) return row.*to;
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::wstring_view> FindClassOfJsonName(std::wstring_view json_name) {
  return Translate(json_name, &JsonClassName::json_name, &JsonClassName::class_name);
}

std::optional<std::wstring_view> FindClassJsonName(std::wstring_view class_name) {
  return Translate(class_name, &JsonClassName::class_name, &JsonClassName::json_name);
}

std::optional<std::wstring_view> FindClassCamelCaseName(std::wstring_view class_name) {
  return Translate(class_name, &JsonClassName::class_name, &JsonClassName::camel_case_name);
}

}  // namespace kovu
