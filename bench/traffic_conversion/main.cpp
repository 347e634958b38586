// Converts TrafficML flow files of 20,000 and 200,000 locations: the reader streams, so the larger file needs about
// the same memory as the smaller, and its time grows with its size alone.

#include <fmt/format.h>

#include <fstream>

#include "bench/support/report.h"
#include "platform/framework/files.h"
#include "travexor/traffic/providers/trafficml_flow_converter.h"

namespace kovu::bench {
namespace {

const OleDate kReference = *OleDate::FromCivil({2024, 5, 1, 12, 0, 0});

/// A TrafficML 3.2 file of `count` locations in both directions, each with a current speed and four predictions.
std::filesystem::path WriteFlow(const std::filesystem::path& folder, int count) {
  const std::filesystem::path path = folder / fmt::format("flow{}.xml", count);
  std::ofstream xml(path);
  xml << "<TRAFFICML_REALTIME CREATED_TIMESTAMP='2024-05-01T11:58:00Z' UNITS='imperial'>"
         "<RWS TY='TMC' EBU_COUNTRY_CODE='D' TABLE_ID='1'><RW PBT='2024-05-01T12:00:00Z'><FIS>";
  for (int location = 0; location < count; ++location) {
    for (const char direction : {'+', '-'}) {
      xml << "<FI><TMC PC='" << 10000 + location << "' QD='" << direction << "'/><CF JF='2' SP='" << 20 + location % 40
          << "'/><PF>";
      for (int minutes = 15; minutes <= 60; minutes += 15) {
        xml << "<P SP='" << 25 + (location + minutes) % 30 << "' UT='" << minutes << "'/>";
      }
      xml << "</PF></FI>";
    }
  }
  xml << "</FIS></RW></RWS></TRAFFICML_REALTIME>";
  return path;
}

/// Seconds to convert the file; the speed files go into the folder.
double Convert(const std::filesystem::path& file, const std::filesystem::path& folder) {
  Navteq32RealtimePredictiveConverter converter;
  SpeedFileWriter writer(folder);
  return Seconds([&] {
    converter.Convert(writer, 1.0 / 24, kReference, file);
    writer.Close();
  });
}

int Run() {
  const TemporaryFolder folder;
  const std::filesystem::path small = WriteFlow(folder.path(), 20'000);
  const std::filesystem::path large = WriteFlow(folder.path(), 200'000);
  const double large_megabytes = static_cast<double>(std::filesystem::file_size(large)) / (1 << 20);

  const double before = PeakMegabytes();
  const double small_seconds = Convert(small, folder.path());
  const double after_small = PeakMegabytes();
  const double large_seconds = Convert(large, folder.path());
  const double after_large = PeakMegabytes();

  fmt::print("TrafficML flow of 200,000 locations: {:.0f} MB\n", large_megabytes);
  Report("TrafficML flow: peak memory of the small file's conversion", after_small - before, "MB", 16);
  Report("TrafficML flow: peak memory added by a file ten times larger", after_large - after_small, "MB", 8);
  Report("TrafficML flow: time of ten times the locations over ten times that of one",
         large_seconds / (10 * small_seconds), "times", 1.5);
  return 0;
}

}  // namespace
}  // namespace kovu::bench

int main() { return kovu::bench::Run(); }
