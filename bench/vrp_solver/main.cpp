// A vehicle routing problem of 200 orders and 10 routes on Liechtenstein, solved as a command, from the start of the
// process to its end.

#include <fmt/format.h>

#include <cstdlib>
#include <stdexcept>

#include "bench/support/report.h"
#include "tests/support/basics/test_data.h"
#include "tests/support/program/program.h"

namespace kovu::bench {
namespace {

namespace fs = std::filesystem;
using Arguments = std::vector<std::string>;

/// At most this many sweeps for the solve, its internal cost matrix and route paths included.
constexpr double kSolveSweeps = 300;

class FleetOnLiechtenstein {
 public:
  void Measure() {
    const fs::path data = test::TestData() / "streets";
    if (data.empty() || !fs::exists(data)) throw std::runtime_error("TRAVEXOR_TEST_DATA is not set");
    fs::create_directory(project_.path() / "li.lms");
    fs::copy_file(data / "liechtenstein.gpkg", project_.path() / "li.lms/data.gpkg");
    fs::copy_file(data / "liechtenstein.xml", project_.path() / "li.xml");
    Run({"CreateNetworkDatasetFromTemplate", "li.xml", "li.lms/main"});
    Run({"BuildNetwork", network_});
    // Orders halfway along 200 streets; two depots; ten vans that can each take a fifth of the orders.
    Shell(
        "ogr2ogr -f GPKG inputs.gpkg li.lms/data.gpkg -dialect sqlite -sql \"select Line_Interpolate_Point(geom, "
        "0.5) as geom, 'O' || fid as Name, 3.0 as ServiceTime, 1.0 as DeliveryQuantity_1 from Streets where fid % 7 "
        "= 0 and Meters > 30 limit 200\" -nln Orders");
    Shell(
        "ogr2ogr -f GPKG -update inputs.gpkg li.lms/data.gpkg -dialect sqlite -sql \"select geom, 'Depot' || fid "
        "as Name from Places where fid in (1, 50)\" -nln Depots");
    Shell(
        "ogr2ogr -f GPKG -update inputs.gpkg li.lms/data.gpkg -dialect sqlite -sql \"select 'Van' || fid as Name, "
        "'Depot' || (case when fid % 2 = 0 then 1 else 50 end) as StartDepotName, 'Depot' || (case when fid % 2 = 0 "
        "then 1 else 50 end) as EndDepotName, 40.0 as Capacity_1, 0.2 as CostPerUnitDistance from Places where fid "
        "<= 10\" -nln Routes -nlt NONE");
    Run({"MakeVehicleRoutingProblemAnalysisLayer", network_, "layer_name=Fleet", "generate_directions_on_solve=false"});
    Run({"AddLocations", "Fleet", "Depots", "inputs.gpkg/Depots"});
    Run({"AddLocations", "Fleet", "Routes", "inputs.gpkg/Routes"});
    Run({"AddLocations", "Fleet", "Orders", "inputs.gpkg/Orders"});
    const double seconds = Seconds([&] { Run({"Solve", "Fleet"}); });
    ReportSweeps("travexor Solve: VRP, 200 orders and 10 routes on Liechtenstein", seconds, kSolveSweeps);
    // A few of the streets lie on parts of the network that no depot reaches.
    ExpectRoutedOrders(195);
  }

 private:
  test::ProgramResult Run(const Arguments& arguments) const {
    test::ProgramResult result = project_.Run(arguments);
    if (result.status != 0) throw std::runtime_error(arguments.front() + ": " + result.err);
    return result;
  }

  void Shell(const std::string& command) const {
    const std::string line = fmt::format("cd '{}' && {} >/dev/null", project_.path().string(), command);
    if (std::system(line.c_str()) != 0) throw std::runtime_error(command);
  }

  // So that a solve which does less than it should cannot pass for a quick one: every order names its van.
  void ExpectRoutedOrders(std::ptrdiff_t at_least) const {
    const std::string orders = Run({"export", "Fleet/Orders"}).out;
    std::ptrdiff_t routed = 0;
    for (size_t at = orders.find(",Van"); at != std::string::npos; at = orders.find(",Van", at + 1)) ++routed;
    if (routed < at_least) throw std::runtime_error(fmt::format("only {} orders are routed", routed));
  }

  const test::ProjectFolder project_;
  const std::string network_ = "li.lms/main/Streets_ND";
};

}  // namespace
}  // namespace kovu::bench

int main() { kovu::bench::FleetOnLiechtenstein().Measure(); }
