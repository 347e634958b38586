/*
 * Makes a shared definition in which all but the class, name and data keep their default values.
 */
#include "platform/cartography/layer_definition.h"

#include <utility>

namespace kovu::carto {

DefinitionPtr MakeDefinition(const Guid& layer_class, std::wstring name, DataConnection data) {
  return std::make_shared<LayerDefinition>(
      LayerDefinition{.layer_class = layer_class, .name = std::move(name), .data = std::move(data)});
}

}  // namespace kovu::carto
