/*
 * Keeps layer definitions in a map by URI and sees to it that a definition being added does not
 * push out another one. Add and Remove walk the tree of member layers and tables, and both use the
 * URI stored in the definition as the key.
 */
#include "platform/cartography/repository.h"

#include "platform/framework/text.h"

namespace kovu::carto {

// For the map "m" and the name "Main Roads" it tries "m/main_roads", then "m/main_roads2",
// "m/main_roads3" and so on.
std::wstring Repository::MakeUri(const LayerDefinition& definition, std::wstring_view map_uri) const {
  const std::wstring stem = Format(L"{}/{}", map_uri, ReplaceAll(ToLower(definition.name), L" ", L"_"));
  std::wstring uri = stem;
  for (int number = 2; definitions_.contains(uri); ++number) uri = stem + std::to_wstring(number);
  return uri;
}

const DefinitionPtr& Repository::Add(const DefinitionPtr& definition, std::wstring_view map_uri) {
  const DefinitionPtr holder = Find(definition->uri);
  // Settled before the members are added, because their new URIs start with this one.
  if (definition->uri.empty() || (holder && holder != definition)) definition->uri = MakeUri(*definition, map_uri);
  for (const auto* members : {&definition->layers, &definition->tables}) {
    for (const DefinitionPtr& member : *members) Add(member, definition->uri);
  }
  return definitions_[definition->uri] = definition;
}

void Repository::Remove(const LayerDefinition& definition) {
  for (const auto* members : {&definition.layers, &definition.tables}) {
    for (const DefinitionPtr& member : *members) Remove(*member);
  }
  const auto found = definitions_.find(definition.uri);
  // Another definition may be registered under the same URI; that one stays.
  if (found != definitions_.end() && found->second.get() == &definition) definitions_.erase(found);
}

DefinitionPtr Repository::Find(std::wstring_view uri) const {
  const auto found = definitions_.find(uri);
  return found == definitions_.end() ? nullptr : found->second;
}

}  // namespace kovu::carto
