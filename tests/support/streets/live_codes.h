#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/network/traffic_table.h"
#include "tests/support/streets/streets.h"

namespace kovu::test {

/// The TMC code that one direction of a street carries in live tables: "AB" along the street AB, "BA" against it.
struct LiveCode {
  std::string_view path;
  std::wstring code;
};

/// Lets the streets take live traffic from the tables in `folder`/v1, through a join table "LiveTMC" that gives
/// each direction in `codes` its code.
Streets& JoinLiveTraffic(Streets& streets, const std::filesystem::path& folder, std::vector<LiveCode> codes);

/// Makes the join table "LiveTMC" that gives a street's direction its TMC code, empty.
Ref<Table> CreateLiveCodeTable(Workspace& workspace);

/// "A---B", whose street AB, 100 m, flows freely in historical traffic and carries the code 105+00001: a live table
/// in `folder`/v1 gives it `kilometers_per_hour` for the 15 minutes from `start`, then has it stand still for 15.
TestNetwork StreetThatStandsStill(const std::filesystem::path& folder, double start, double kilometers_per_hour);

/// Writes a live table in `folder`/v1 of one location's speeds, in 15-minute slices from `start`.
void WriteLiveTable(const std::filesystem::path& folder, double stamp, double start, std::wstring_view tmc,
                    const std::vector<double>& speeds, SpeedUnit unit = SpeedUnit::kKilometersPerHour);

}  // namespace kovu::test
