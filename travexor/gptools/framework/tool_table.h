#pragma once

#include <vector>

#include "platform/geoprocessing/factories.h"

namespace kovu {

/// The rows of the tool table whose class can be created, toolset by toolset.
std::vector<gp::GPName> ToolTable();

/// The row with this name, without regard to case. Throws E_FAIL when there is none.
inline gp::GPName FindNameRow(std::span<const gp::GPName> table, std::wstring_view name) {
  const auto row = std::ranges::find_if(table, [&](const gp::GPName& row) { return EqualsNoCase(row.name, name); });
  if (row == table.end()) throw HrException(E_FAIL, Format(L"There is nothing named \"{}\" in the toolbox.", name));
  return *row;
}

}  // namespace kovu
