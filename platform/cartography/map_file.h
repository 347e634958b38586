#pragma once

#include <filesystem>

#include "platform/framework/json.h"
#include "platform/store/workspace.h"

// Where a project keeps its map: as the document "map" of its database, so that the map and the rows of its layers
// commit together. A project from before that keeps it in the file "map.json", which is read until a save moves it.

namespace kovu::carto {

/// The stored definitions of a project's layers, each an object with a "name": from `database`, which may be null,
/// or else from the file; none when there is neither. Throws, naming the place, when they are damaged.
Json::Items ReadStoredMap(const std::filesystem::path& project, Workspace* database);
/// Whether `database` holds the map, so that a map file beside it is out of date.
bool HoldsMap(Workspace& database);

/// Replaces the map in the database, as part of its edit session if there is one.
void WriteStoredMap(Workspace& database, const Json::Items& layers);
/// Removes the file "map.json" of a project whose map has moved into its database.
void RemoveMapFile(const std::filesystem::path& project);

}  // namespace kovu::carto
