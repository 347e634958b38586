#pragma once

// Runs the fleet checker, a program that shares no code with the product, on a solved vehicle routing or last-mile
// delivery layer of a project.

#include <fmt/format.h>
#include <gmock/gmock.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "platform/framework/text.h"
#include "tests/support/program/program.h"

namespace kovu::test {

/// A shell command in a folder, with its output.
inline std::string Shell(const std::filesystem::path& folder, const std::string& command, int expected_status = 0) {
  const std::string log = (folder / "shell.log").string();
  const int status = std::system(fmt::format("cd '{}' && ({}) >'{}' 2>&1", folder.string(), command, log).c_str());
  const std::string output = ReadFile(log);
  EXPECT_EQ(WEXITSTATUS(status), expected_status) << command << "\n" << output;
  return output;
}

/// The path of a script of the fleet checker's folder.
inline std::string FleetScript(std::string_view name) {
  return fmt::format("{}/tests/support/vrp_checker/{}", TRAVEXOR_SOURCE, name);
}

/// Exports every sublayer of `layer` as GeoJSON into a folder of its own, and returns the folder's name.
inline std::string ExportFleet(const ProjectFolder& project, const std::string& layer, bool last_mile) {
  static constexpr const char* kVehicleRouting[] = {"Orders",
                                                    "Routes",
                                                    "Depots",
                                                    "Depot Visits",
                                                    "Breaks",
                                                    "Route Zones",
                                                    "Order Pairs",
                                                    "Order Specialties",
                                                    "Route Specialties",
                                                    "Route Renewals"};
  static constexpr const char* kLastMile[] = {
      "Orders", "Routes", "Depots", "Depot Visits", "Zones", "Order Specialties", "Route Specialties"};
  const std::string folder = layer + ".checked";
  std::filesystem::remove_all(project.path() / folder);
  std::filesystem::create_directory(project.path() / folder);
  const auto export_all = [&](const auto& sublayers) {
    for (const std::string sublayer : sublayers) {
      std::string file = sublayer;
      std::erase(file, ' ');
      const ProgramResult exported =
          project.Run({"export", fmt::format("{}/{}", layer, sublayer), fmt::format("{}/{}.geojson", folder, file)});
      EXPECT_EQ(exported.status, 0) << exported;
    }
  };
  if (last_mile) {
    export_all(kLastMile);
  } else {
    export_all(kVehicleRouting);
  }
  return folder;
}

/// The checker's verdict on the exported sublayers in `folder`. `options` are the checker's own: units, the U-turn
/// policy and the time zones. It ends with status 0 when it finds nothing wrong, else 1.
inline std::string RunFleetChecker(const ProjectFolder& project, const std::string& streets, const std::string& folder,
                                   const std::string& options, bool last_mile, int expected_status = 0) {
  return Shell(project.path(),
               fmt::format("/usr/bin/python3 '{}' '{}' '{}' --kind {} {}", FleetScript("check_vrp.py"), streets, folder,
                           last_mile ? "last-mile" : "vrp", options),
               expected_status);
}

/// Exports the sublayers of a solved layer and returns the checker's verdict on them.
inline std::string CheckFleet(const ProjectFolder& project, const std::string& layer, const std::string& streets,
                              const std::string& options, bool last_mile = false) {
  return RunFleetChecker(project, streets, ExportFleet(project, layer, last_mile), options, last_mile);
}

/// The cost of all routes of a solved layer, and the number of orders that they serve.
inline std::pair<double, int> CostAndOrders(const ProjectFolder& project, const std::string& layer) {
  const ProgramResult routes = project.Run({"export", layer + "/Routes"});
  EXPECT_EQ(routes.status, 0) << routes;
  const std::vector<std::wstring> lines = Split(Trim(FromUtf8(routes.out)), L'\n');
  const std::vector<std::wstring> header = Split(lines.at(0), L',');
  const auto column = [&](std::wstring_view name) { return std::ranges::find(header, name) - header.begin(); };
  double cost = 0;
  int orders = 0;
  for (size_t k = 1; k < lines.size(); ++k) {
    const std::vector<std::wstring> cells = Split(lines[k], L',');
    if (cells.at(column(L"OrderCount")).empty()) continue;
    cost += std::stod(cells.at(column(L"TotalCost")));
    orders += std::stoi(cells.at(column(L"OrderCount")));
  }
  return {cost, orders};
}

}  // namespace kovu::test
