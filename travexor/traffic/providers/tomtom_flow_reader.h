#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "travexor/traffic/providers/speed_file.h"

namespace kovu {

/// The records of one TMC location of a TomTom flow file: a location code becomes two or four keys.
std::vector<std::wstring> TomTomRecordKeys(std::string_view tmc);

/// Converts a TomTom flow file (protobuf, uncompressed) into a speed file: one record for each key of each TMC
/// location, one slice of 15 minutes for each prediction time from the file's creation, in miles per hour. Throws
/// E_FAIL for a file that is no flow file or lacks its creation time.
void ConvertTomTomFlowFile(const std::filesystem::path& file, SpeedFileWriter& output);

}  // namespace kovu
