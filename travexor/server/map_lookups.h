#pragma once

#include <string_view>

#include "platform/com/ref.h"

// The lookups by which requests name the data of the service's map.

namespace kovu {

class Table;

namespace carto {
class Map;
}  // namespace carto

/// The table of a map layer or standalone table that `key` names: a number below the count of the map's layers is the
/// layer at that place; otherwise the first layer with a table, group members included, whose name equals the key
/// without regard to case, and then the first standalone table of that name. Null when there is none.
Ref<Table> FindTableInMap(carto::Map& map, std::wstring_view key);

}  // namespace kovu
