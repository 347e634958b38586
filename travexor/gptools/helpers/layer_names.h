#pragma once

#include "platform/cartography/map.h"
#include "platform/geoprocessing/environment.h"

namespace kovu {

/// The name itself if the map has no such layer or table, else the first free one of "Name 2", "Name 3" and so on.
/// Throws E_INVALIDARG for an empty name.
inline std::wstring MakeUniqueLayerName(std::wstring_view base_name, gp::Environment& environment) {
  if (base_name.empty()) throw HrException(E_INVALIDARG);
  std::wstring name(base_name);
  for (int32_t number = 2; environment.GetMap().Contains(name); ++number) name = Format(L"{} {}", base_name, number);
  return name;
}

}  // namespace kovu
