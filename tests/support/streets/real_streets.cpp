/*
 * Sets up real street networks for tests and reads the costs expected on them. The constructor
 * copies a GeoPackage into a temporary database and builds the network from its template, first
 * marking in a copy of that template the travel modes that are to be indexed. LocatePlaces finds
 * each place's nearest street and the fraction along it. KnownCosts loads a gzipped table once and
 * answers lookups from memory.
 */
#include "tests/support/streets/real_streets.h"

#include <zlib.h>

#include <memory>
#include <stdexcept>

#include "platform/framework/number_text.h"
#include "platform/framework/text.h"
#include "platform/store/catalog.h"
#include "tests/support/basics/test_data.h"

namespace kovu::test {
namespace {

std::filesystem::path DataFile(std::string_view name, std::string_view ending) {
  return TestData() / "streets" / (std::string(name) += ending);
}

}  // namespace

// folder_ is declared before database_ and network_, so its path exists here and it outlives both
// on destruction.
RealStreets::RealStreets(std::string_view name, std::span<const std::string> indexed_modes)
    : database_(folder_.path() / (std::string(name) + ".lms")) {
  std::filesystem::create_directory(database_);
  WriteFile(database_ / "data.gpkg", ReadFile(DataFile(name, ".gpkg")));
  if (indexed_modes.empty()) {
    network_ = CreateNetwork(database_, DataFile(name, ".xml"));
    return;
  }
  std::string text = ReadFile(DataFile(name, ".xml"));
  for (const std::string& mode : indexed_modes) {
    // The closing quote keeps one mode's name from matching the start of a longer one.
    const std::string opening = "<TravelMode name=\"" + mode + "\"";
    const size_t at = text.find(opening);
    if (at == std::string::npos) throw std::invalid_argument("The template has no travel mode " + mode);
    text.insert(at + opening.size(), " routeIndex=\"true\"");
  }
  const std::filesystem::path template_file = folder_.path() / "indexed.xml";
  WriteFile(template_file, text);
  network_ = CreateNetwork(database_, template_file);
}

Ref<NetworkDataset> RealStreets::CreateNetwork(const std::filesystem::path& database,
                                               const std::filesystem::path& template_file) {
  const Ref<FeatureDataset> dataset = OpenWorkspace(PathText(database))->OpenFeatureDataset(L"main");
  const Ref<NetworkDataset> network = CreateNetworkDatasetFromTemplate(*dataset, ReadFile(template_file));
  network->Build();
  return network;
}

std::vector<RealPlace> RealStreets::LocatePlaces(const NetworkDataset& network) {
  const Ref<Table> streets = network.SourceTable(1);
  const double reach = 100 * network.GetSpatialReference()->XYTolerance();
  std::vector<RealPlace> places;
  for (const Row& row : network.GetWorkspace()->OpenTable(L"Places")->Search()) {
    RealPlace place{row.Value(L"Name").ToString(), row.ShapeCopy(), -1, 0};
    CurveHit nearest;
    for (const Row& street : streets->Search({.envelope = Envelope::Around(place.point->Position(), reach)})) {
      const CurveHit hit = NearestPoint(street.Shape()->Curve(), place.point->Position());
      // On equal distances the first street stays. With no street within reach, street_oid remains
      // -1.
      if (hit.distance >= nearest.distance) continue;
      nearest = hit;
      place.street_oid = street.Id();
    }
    place.position = nearest.fraction;
    places.push_back(std::move(place));
  }
  return places;
}

KnownCosts::KnownCosts(std::string_view name) {
  // unique_ptr calls gzclose only for a file that was opened, so the check below can throw without
  // closing a null handle.
  const std::unique_ptr<gzFile_s, int (*)(gzFile)> file(gzopen(DataFile(name, "-costs.csv.gz").c_str(), "rb"), gzclose);
  if (!file) throw std::runtime_error("The known costs cannot be read.");
  for (char line[256]; gzgets(file.get(), line, sizeof line);) {
    // A line whose fourth cell is no number adds nothing, so Between has no cost for it; fewer
    // than four cells make at() throw.
    const std::vector<std::wstring> cells = Split(FromUtf8(line), L',');
    if (const std::optional<double> cost = ParseDouble(Trim(cells.at(3))))
      costs_[{cells[0], cells[1], cells[2]}] = *cost;
  }
}

std::optional<double> KnownCosts::Between(const std::wstring& travel_mode, const std::wstring& origin,
                                          const std::wstring& destination) const {
  const auto found = costs_.find({travel_mode, origin, destination});
  return found == costs_.end() ? std::nullopt : std::optional(found->second);
}

}  // namespace kovu::test
