#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/network/network_schema.h"

namespace kovu::sa {

/// The network sources whose reached edges make no polygon, on every path: those that `named` lists, matched
/// without regard to case, and every source that is not locatable. A name that the network does not know is refused
/// with E_INVALIDARG.
std::vector<uint32_t> SourcesLeftOutOfPolygons(const NetworkSchema& network, const std::vector<std::wstring>& named);

}  // namespace kovu::sa
