#pragma once

// The JSON form of layer definitions. A member that has its default value is left out. Reading throws E_INVALIDARG
// for a value of the wrong kind and passes over members that it does not know.

#include <filesystem>

#include "platform/cartography/layer_definition.h"

namespace kovu::carto {

/// `base` is the absolute folder to which data paths are relative: that of the file which holds the JSON. Data outside
/// `home`, which is `base` unless given, is also kept by its full path; see DataConnectionToJson.
Json DefinitionToJson(const LayerDefinition& definition, const std::filesystem::path& base,
                      const std::filesystem::path& home = {});
DefinitionPtr DefinitionFromJson(const Json& json, const std::filesystem::path& base);

Json SymbolToJson(const Symbol& symbol);
Symbol SymbolFromJson(const Json& json);

Json TextSymbolToJson(const TextSymbol& symbol);
TextSymbol TextSymbolFromJson(const Json& json);

Json RendererToJson(const Renderer& renderer);
Renderer RendererFromJson(const Json& json);

}  // namespace kovu::carto
