/*
 * Builds a unique value class for one value of a single field, and tells a set renderer from the
 * variant's empty first alternative.
 */
#include "platform/cartography/renderer.h"

#include <utility>

namespace kovu::carto {

UniqueValueClass CreateUniqueValueClass(Symbol symbol, std::wstring label, std::wstring value) {
  return {.label = std::move(label), .symbol = std::move(symbol), .values = {UniqueValue{std::move(value)}}};
}

bool HasRenderer(const Renderer& renderer) { return !std::holds_alternative<std::monostate>(renderer); }

}  // namespace kovu::carto
