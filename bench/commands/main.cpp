// Whole runs of the travexor program on New York, from the start of the process to its end.

#include <fmt/format.h>

#include "bench/support/new_york.h"
#include "bench/support/report.h"
#include "platform/store/catalog.h"
#include "platform/store/insert_cursor.h"
#include "tests/support/program/program.h"

namespace kovu::bench {
namespace {

using Arguments = std::vector<std::string>;

constexpr double kGigabyte = 1024;

// Each step is a separate run of the program, and later runs find the network and the layers that
// earlier ones left in the project folder. The steps in MeasureAll therefore depend on their
// order: network, layer, locations, solve. Preparations go through Run, and the steps of interest
// through Measure, followed by a row count where a solve should have produced rows.
class Commands {
 public:
  void MeasureAll() {
    // Makes the network that network_ already names; until this has run, that path leads to
    // nothing.
    Run({"CreateNetworkDatasetFromTemplate", NewYorkTemplate(), database_ / "main"});
    Measure("BuildNetwork", {"BuildNetwork", network_}, 300, kGigabyte);

    Measure("making a layer", {"MakeODCostMatrixAnalysisLayer", network_, "layer_name=OD", "line_shape=NO_LINES"}, 10);
    Measure("AddLocations, 1,000 places", {"AddLocations", "OD", "Origins", places_}, 20);
    // The same table as the origins, hence the 1,000 x 1,000 pairs below. Its loading was timed
    // once already, so this run is not.
    Run({"AddLocations", "OD", "Destinations", places_});

    Run({"MakeRouteAnalysisLayer", network_, "layer_name=Two", "generate_directions_on_solve=DIRECTIONS"});
    Run({"AddLocations", "Two", "Stops", FirstPlaces(2)});
    Measure("Solve, a two-stop route with shape and directions", {"Solve", "Two"}, 15);
    ExpectRows("Two/Routes", 1);

    const std::string hundred = FirstPlaces(100);
    Run({"MakeRouteAnalysisLayer", network_, "layer_name=Tour", "sequence=FIND_BEST_ORDER"});
    Run({"AddLocations", "Tour", "Stops", hundred});
    Measure("Solve, 100 stops in best order", {"Solve", "Tour"}, 150);
    ExpectRows("Tour/Routes", 1);

    Measure("Solve, OD 1,000 x 1,000 with its rows stored", {"Solve", "OD"}, 40, kGigabyte);
    ExpectRows("OD/Lines", 1'000'000);

    Run({"MakeClosestFacilityAnalysisLayer", network_, "layer_name=CF", "line_shape=ALONG_NETWORK"});
    Run({"AddLocations", "CF", "Facilities", hundred});
    Run({"AddLocations", "CF", "Incidents", places_});
    Measure("Solve, closest facility, 1,000 x 100 with shapes", {"Solve", "CF"}, 10);
    // One facility is found for each incident, so 1,000 incidents give 1,000 routes; with four to
    // find, below, they give 4,000.
    ExpectRows("CF/Routes", 1000);

    // Few facilities, several for each incident: with a time of day the searches start from the incidents.
    const std::string ten = FirstPlaces(10);
    for (const auto& [name, time] : {std::pair<std::string, std::string>("CF4", ""), {"CF4T", "2026-03-02T08:00:00"}}) {
      Arguments make = {"MakeClosestFacilityAnalysisLayer", network_, "layer_name=" + name,
                        "number_of_facilities_to_find=4"};
      // Left out altogether for the untimed layer, rather than passed as an empty value.
      if (!time.empty()) make.push_back("time_of_day=" + time);
      Run(make);
      Run({"AddLocations", name, "Facilities", ten});
      Run({"AddLocations", name, "Incidents", places_});
      Measure(fmt::format("Solve, closest 4 of 10 facilities for 1,000 incidents{}", time.empty() ? "" : ", timed"),
              {"Solve", name}, time.empty() ? 150 : 200);
      ExpectRows(name + "/Routes", 4000);
    }
  }

 private:
  test::ProgramResult Run(const Arguments& arguments) const {
    test::ProgramResult result = project_.Run(arguments);
    // Stops the whole bench at the first failed command, since the steps after it need what it
    // should have made.
    if (result.status != 0) throw std::runtime_error(arguments.front() + ": " + result.err);
    return result;
  }

  // The peak is that of the program's process, taken from the same run that is timed. Without a
  // limit in megabytes the memory is not reported.
  void Measure(std::string_view what, const Arguments& arguments, double sweeps, double megabytes = 0) const {
    double peak = 0;
    const double seconds = Seconds([&] { peak = Run(arguments).peak_megabytes; });
    ReportSweeps(fmt::format("travexor: {}", what), seconds, sweeps);
    if (megabytes > 0) Report("          its memory", peak, "MB", megabytes);
  }

  // So that a run which does less than it should cannot pass for a quick one.
  void ExpectRows(const std::string& sublayer, std::ptrdiff_t count) const {
    // The export starts with a header line, so 1,001 line ends mean 1,000 rows.
    const std::ptrdiff_t rows = std::ranges::count(Run({"export", sublayer}).out, '\n') - 1;
    if (rows != count) throw std::runtime_error(fmt::format("{} has {} rows instead of {}", sublayer, rows, count));
  }

  std::string FirstPlaces(int count) const {
    const Ref<Table> all = OpenTable(FromUtf8(places_));
    // The path has to be formed before the loop below, which counts the same variable down; later
    // it would name another file.
    const std::string path = project_.path() / fmt::format("first{}.gpkg/Places", count);
    InsertCursor rows(*CreateTable(FromUtf8(path), {.fields = {MakeShapeField(*all->GetGeometryDef())}}));
    for (const Row& place : all->Search()) {
      // Tested before it is lowered: with a count of 2, two places are copied and the third ends
      // the loop. A shorter table is copied whole.
      if (count-- == 0) break;
      rows.buffer().SetShape(place.Shape());
      rows.Insert();
    }
    // The next command opens this table from another process, so the rows must be written before
    // the path is handed out.
    rows.Flush();
    return path;
  }

  const test::ProjectFolder project_;
  // Has to stay above the two paths below, which are built from it.
  const std::filesystem::path database_ = NewYorkCopy("commands");
  const std::string network_ = database_ / "main/Streets_ND";
  const std::string places_ = database_ / "Places";
};

}  // namespace
}  // namespace kovu::bench

int main() { kovu::bench::Commands().MeasureAll(); }
