#pragma once

#include <cstdint>
#include <filesystem>
#include <string_view>

namespace kovu::test {

/// Overwrites the stored shape of a row of a GeoPackage's table with bytes that no reader takes. The spatial index
/// keeps the row where it was, so that a search still finds it.
void DamageStoredShape(const std::filesystem::path& database, std::string_view table, int64_t id);

}  // namespace kovu::test
