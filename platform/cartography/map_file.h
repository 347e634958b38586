#pragma once

#include <filesystem>
#include <functional>

#include "platform/framework/json.h"

namespace kovu::carto {

/// The stored definitions of a project's layers, each an object with a "name"; none when there is no map file.
Json::Items ReadMapFile(const std::filesystem::path& project);

/// Reads them, lets `edit` change them and replaces the file, while no other process or thread does the same. Creates
/// the project's folder if need be. Readers need no lock: they see the old file or the new.
void EditMapFile(const std::filesystem::path& project, const std::function<void(Json::Items&)>& edit);

}  // namespace kovu::carto
