// Decodes 10,000 OpenLR references of known paths on Liechtenstein onto the network, on one worker and on eight.

#include <deque>
#include <stdexcept>

#include "bench/support/report.h"
#include "tests/travexor/traffic/openlr_liechtenstein.h"
#include "travexor/traffic/openlr/decode/decode_workers.h"

namespace kovu::bench {
namespace {

// Decodes one fixed list of encoded paths twice, changing just the number of workers, so that the
// two times can be compared. Preparing the settings and the network extent is left out of the
// timing. A run that returns fewer results than it got texts ends the program with an exception
// instead of reporting a time.
constexpr int kReferences = 10'000;

double DecodeAll(const openlr::test::OpenLrLiechtenstein& country, const std::deque<std::string>& texts,
                 uint32_t workers) {
  openlr::DecodeSettings settings{.thread_count = workers, .network_path = country.CatalogPath()};
  settings.service_config = openlr::test::OpenLrLiechtenstein::TrafficConfig();
  settings.extent = *openlr::NetworkExtentWgs84(*country.network());
  openlr::DecodeResults results;
  const double seconds = Seconds([&] { results = openlr::RunDecodeWorkers(settings, texts); });
  // Compares counts after the clock has stopped, so the check adds nothing to the figure.
  if (results.decoded.size() != texts.size()) throw std::runtime_error("Some references were not decoded.");
  return seconds;
}

int Run() {
  const openlr::test::OpenLrLiechtenstein country;
  std::deque<std::string> texts;
  // The texts are taken out of the encoded paths once, and both runs read the same deque.
  for (const openlr::test::EncodedPath& path : openlr::test::OpenLrLiechtenstein::EncodedPaths(kReferences, 1)) {
    texts.push_back(path.text);
  }
  ReportSweeps("OpenLR decoding: 10,000 references on Liechtenstein, one worker", DecodeAll(country, texts, 1), 200);
  ReportSweeps("OpenLR decoding: 10,000 references on Liechtenstein, eight workers", DecodeAll(country, texts, 8), 50);
  return 0;
}

}  // namespace
}  // namespace kovu::bench

int main() { return kovu::bench::Run(); }
