#pragma once

#include <map>
#include <string>
#include <string_view>

#include "platform/cartography/layer_definition.h"

namespace kovu::carto {

/// Layer definitions by URI. It holds the very definitions that it is given, never copies.
class Repository {
 public:
  /// A URI that is not in use, made of the URI of the map (which may be empty) and the definition's name.
  std::wstring MakeUri(const LayerDefinition& definition, std::wstring_view map_uri) const;

  /// Registers a definition and its members. Each keeps its URI unless it has none or another has it.
  const DefinitionPtr& Add(const DefinitionPtr& definition, std::wstring_view map_uri = {});
  /// Removes it and its members.
  void Remove(const LayerDefinition& definition);
  /// Null when there is none.
  DefinitionPtr Find(std::wstring_view uri) const;

 private:
  std::map<std::wstring, DefinitionPtr, std::less<>> definitions_;
};

}  // namespace kovu::carto
