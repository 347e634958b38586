/*
 * Builds a Liechtenstein network in a temporary folder and supplies the paths it should decode.
 * The constructor adds traffic attributes to the network template, while EncodedPaths runs an
 * external script on the same street data and parses what it prints. StreetOf turns a decoded line
 * back into an object id and direction, the form in which the script names streets, so that both
 * sides can be compared.
 */
#include "tests/travexor/traffic/openlr_liechtenstein.h"

#include <cstdio>
#include <sstream>
#include <stdexcept>

#include "platform/framework/text.h"
#include "tests/support/basics/test_data.h"
#include "tests/support/streets/real_streets.h"
#include "travexor/traffic/openlr/decode/network_line.h"

namespace kovu::openlr::test {
namespace {

// Ends with the closing tag because it replaces that tag in the template. Hierarchy 1 becomes FRC
// 0, and a street with Oneway "FT" is open along its digitized direction but closed against it.
constexpr std::string_view kTrafficAttributes = R"(
    <Descriptor name="FRC" type="integer"><Field source="Streets">!Hierarchy! - 1</Field></Descriptor>
    <Descriptor name="FOW" type="integer">
      <Field source="Streets">4 if !RoadClass! == 5 else (6 if !RoadClass! == 3 else 3)</Field>
    </Descriptor>
    <Descriptor name="TrafficAllowed" type="boolean">
      <Field source="Streets" direction="along">0 if !Oneway! == "TF" else 1</Field>
      <Field source="Streets" direction="against">0 if !Oneway! == "FT" else 1</Field>
    </Descriptor>
  </Attributes>)";

std::string RunEncoder(int count, int seed) {
#if !defined(TRAVEXOR_PYTHON3)
  throw std::runtime_error("no Python 3 to run the reference encoder");
#else
  const std::string command = std::string("\"") + TRAVEXOR_PYTHON3 + "\" \"" + OPENLR_REFERENCE_ENCODER + "\" \"" +
                              (kovu::test::TestData() / "streets" / "liechtenstein.gpkg").string() + "\" " +
                              std::to_string(count) + " " + std::to_string(seed);
  std::string output;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) throw std::runtime_error("cannot run the reference encoder");
  char buffer[4096];
  // Appends by count because the buffer has no terminator. An output of 9000 bytes arrives as
  // 4096, 4096 and 808.
  for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.append(buffer, n);
  // A script that prints some paths and then fails must not pass for a shorter list.
  if (pclose(pipe) != 0) throw std::runtime_error("the reference encoder failed");
  return output;
#endif
}

}  // namespace

// folder_ is declared before database_, so its path is ready here, and network_, declared last, is
// released before the folder.
OpenLrLiechtenstein::OpenLrLiechtenstein() : database_(folder_.path() / "liechtenstein.lms") {
  std::filesystem::create_directory(database_);
  const std::filesystem::path data = kovu::test::TestData() / "streets";
  WriteFile(database_ / "data.gpkg", ReadFile(data / "liechtenstein.gpkg"));
  std::string xml = ReadFile(data / "liechtenstein.xml");
  const size_t end = xml.find("</Attributes>");
  // If the template lacks the tag, end is npos and replace throws, so no network is built without
  // these attributes.
  xml.replace(end, std::string_view("</Attributes>").size(), kTrafficAttributes);
  const std::filesystem::path template_file = folder_.path() / "traffic.xml";
  WriteFile(template_file, xml);
  network_ = kovu::test::RealStreets::CreateNetwork(database_, template_file);
}

std::wstring OpenLrLiechtenstein::CatalogPath() const { return PathText(database_ / "main" / "Streets_ND"); }

NetworkTrafficConfig OpenLrLiechtenstein::TrafficConfig() {
  return {.fow = L"FOW", .frc = L"FRC", .traffic_allowed = L"TrafficAllowed", .distance_cost = L"Meters"};
}

std::vector<EncodedPath> OpenLrLiechtenstein::EncodedPaths(int count, int seed) {
  std::vector<EncodedPath> paths;
  std::istringstream lines(RunEncoder(count, seed));
  for (std::string line; std::getline(lines, line);) {
    std::istringstream fields(line);
    std::string kind;
    fields >> kind;
    if (kind == "location") {
      fields >> paths.emplace_back().text;
    } else if (kind == "line" && !paths.empty()) {
      EncodedPath::Street street;
      int against = 0;
      fields >> street.oid >> against >> street.start_fraction >> street.end_fraction >> street.length_m;
      street.against = against != 0;
      paths.back().streets.push_back(street);
    }
  }
  return paths;
}

EncodedPath::Street OpenLrLiechtenstein::StreetOf(const CoveredLine& line) const {
  const Graph& graph = network_->graph();
  // Edge ids in line keys count from 1 and the graph's arrays from 0, so id 1 reads edge_oid[0].
  const auto edge = static_cast<EdgeIndex>(EdgeOfLineKey(line.line_key) - 1);
  return {.oid = graph.edge_oid[edge],
          .against = IsAgainstLineKey(line.line_key),
          .start_fraction = line.start_fraction,
          .end_fraction = line.end_fraction,
          .length_m = line.length_meters};
}

}  // namespace kovu::openlr::test
