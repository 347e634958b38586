#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

#include "platform/com/variant.h"
#include "platform/framework/units.h"

#include "platform/store/workspace.h"

// The database that route data is written to, and the archive that it is shared in.
namespace kovu {

/// A copy of the template database among the resources, or an empty database where there is no template. Throws tool
/// message 210.
Ref<Workspace> CopyTemplateDatabase(std::wstring_view path);

/// The files in and below a folder, sorted, less the lock and time stamp files of a database.
std::vector<std::filesystem::path> CollectArchiveFiles(const std::filesystem::path& folder);

/// Packs those files, with the folder itself, into a ZIP archive.
void ZipRouteDataFolder(const std::filesystem::path& archive, const std::filesystem::path& folder);

/// Writes route data into a database named for the archive's stem ("trip.zip" gives "trip.lms") and packs it into the
/// archive. The database is built in a fresh private folder, never beside the archive, where a database of that name
/// may be somebody's own; it goes once packed, and also when `write` or the packing throws. The archive takes the place
/// of the one at its path in one step, so that a save that fails leaves that one, or none, as it was.
/// A path that names a folder, or ends in a separator, is refused with E_INVALIDARG before anything is written.
void WriteRouteDataArchive(const std::filesystem::path& archive, const std::function<void(Workspace&)>& write);

// How route data holds the values of an analysis: durations in minutes, lengths in meters, and beside each local
// time its offset from UTC in whole minutes.

/// A value that is not a number counts as 0. Time units other than seconds, hours and days count as minutes.
double TimeAsMinutes(const Variant& value, Units units);
double DistanceAsMeters(const Variant& value, Units units);
/// Local minus UTC, rounded to the nearest minute; 0 unless both are dates.
int32_t UtcOffsetMinutes(const Variant& local, const Variant& utc);

}  // namespace kovu
