// Dissolves Liechtenstein and a quarter of it, and compares the time that each feature takes.

#include <algorithm>

#include "bench/support/report.h"
#include "platform/framework/files.h"
#include "platform/store/catalog.h"
#include "tests/support/basics/test_data.h"
#include "tests/support/streets/real_streets.h"
#include "travexor/netdata/dissolve/dissolve_network.h"

namespace kovu::bench {
namespace {

constexpr int kRuns = 3;

/// A database that holds Liechtenstein's data, of which only the western share of the streets is kept.
Ref<NetworkDataset> Network(const std::filesystem::path& folder, double share) {
  const std::filesystem::path database = folder / "liechtenstein.lms";
  std::filesystem::create_directory(database);
  WriteFile(database / "data.gpkg", ReadFile(test::TestData() / "streets" / "liechtenstein.gpkg"));
  if (share < 1) {
    const Ref<Table> streets = OpenWorkspace(PathText(database))->OpenTable(L"Streets");
    std::vector<std::pair<double, int64_t>> by_x;
    for (Row& row : streets->Search()) by_x.emplace_back(row.Shape()->Bounds().Center().x, row.Id());
    std::ranges::sort(by_x);
    for (size_t i = static_cast<size_t>(share * static_cast<double>(by_x.size())); i < by_x.size(); ++i) {
      streets->GetRow(by_x[i].second)->Delete();
    }
  }
  return test::RealStreets::CreateNetwork(database, test::TestData() / "streets" / "liechtenstein.xml");
}

struct Timing {
  double seconds = 1e300;  ///< The fastest of a few dissolves.
  int64_t features = 0;
  int64_t dissolved = 0;
};

Timing TimeDissolve(NetworkDataset& network) {
  Timing timing;
  for (int run = 0; run < kRuns; ++run) {
    TemporaryFolder folder;
    const Ref<Workspace> output = CreateWorkspace(PathText(folder.path() / "out.lms"));
    DissolveSummary summary;
    timing.seconds = std::min(timing.seconds, Seconds([&] { summary = DissolveNetwork(network, *output); }));
    timing.features = summary.input_edges;
    timing.dissolved = summary.output_edges;
  }
  return timing;
}

int Run() {
  if (test::TestData().empty()) return 0;
  TemporaryFolder whole_folder;
  TemporaryFolder quarter_folder;
  const Ref<NetworkDataset> whole = Network(whole_folder.path(), 1);
  const Ref<NetworkDataset> quarter = Network(quarter_folder.path(), 0.25);
  const Timing all = TimeDissolve(*whole);
  const Timing part = TimeDissolve(*quarter);
  ReportSweeps("dissolve Liechtenstein", all.seconds, 400);
  Report("dissolve: edges of Liechtenstein kept",
         static_cast<double>(all.dissolved) / static_cast<double>(all.features), "share", 1);
  const double per_feature =
      (all.seconds / static_cast<double>(all.features)) / (part.seconds / static_cast<double>(part.features));
  // Linear time takes each feature as long in the whole as in the quarter.
  Report("dissolve: time per feature of Liechtenstein over that of a quarter", per_feature, "times", 1.5);
  return per_feature <= 1.5 ? 0 : 1;
}

}  // namespace
}  // namespace kovu::bench

int main() { return kovu::bench::Run(); }
