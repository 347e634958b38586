#include "travexor/netdata/dissolve/dissolve_network.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "platform/com/error.h"
#include "platform/framework/files.h"
#include "platform/framework/text.h"
#include "platform/framework/track_cancel.h"
#include "platform/store/catalog.h"
#include "tests/support/streets/star_search.h"
#include "tests/support/streets/streets.h"

namespace kovu::test {
namespace {

using Place = std::pair<int64_t, int64_t>;

/// The junctions of a network by their place, to the millimetre.
std::map<Place, Junction> JunctionsByPlace(NetworkDataset& network) {
  std::map<Place, Junction> junctions;
  for (ElementId id = 1; id <= network.ElementCount(ElementType::kJunction); ++id) {
    const Junction junction = network.JunctionById(id);
    junctions.emplace(Place{std::llround(junction.X() * 1000), std::llround(junction.Y() * 1000)}, junction);
  }
  return junctions;
}

/// The least costs between every two of the places, in a travel mode.
std::vector<double> CostMatrix(NetworkDataset& network, const std::wstring& mode_name,
                               const std::vector<Place>& places) {
  const TravelModeSettings& mode = *network.schema().FindTravelMode(mode_name);
  network.SetParameterValues(mode.parameter_values);
  const Ref<ForwardStar> star = network.CreateForwardStar();
  star->SetUTurnPolicy(mode.u_turns);
  for (const std::wstring& name : mode.restrictions) star->AddRestriction(network.schema().Attribute(name).id);
  const std::map<Place, Junction> junctions = JunctionsByPlace(network);
  std::vector<StarPlace> goals;
  for (const Place& place : places) goals.push_back({junctions.at(place)});
  std::vector<double> costs;
  for (const StarPlace& origin : goals) {
    const std::vector<double> row =
        SearchOverStar(*star, network.schema().Attribute(mode.impedance_attribute).id, origin, goals);
    costs.insert(costs.end(), row.begin(), row.end());
  }
  return costs;
}

/// A dissolve into a new database, and the places that both networks have.
struct Dissolved {
  TemporaryFolder folder;
  Ref<Workspace> database;
  DissolveSummary summary;
  std::vector<Place> common;
};

std::unique_ptr<Dissolved> Dissolve(NetworkDataset& input) {
  auto result = std::make_unique<Dissolved>();
  result->database = CreateWorkspace(PathText(result->folder.path() / "out.lms"));
  result->summary = DissolveNetwork(input, *result->database);
  result->summary.output->Build();
  EXPECT_EQ(BuildErrors(*result->summary.output), "");
  const std::map<Place, Junction> before = JunctionsByPlace(input);
  for (const auto& [place, junction] : JunctionsByPlace(*result->summary.output)) {
    if (before.contains(place)) result->common.push_back(place);
  }
  return result;
}

void ExpectSameCosts(NetworkDataset& input, const Dissolved& dissolved) {
  for (const TravelModeSettings& mode : input.schema().travel_modes) {
    SCOPED_TRACE(mode.name);
    const std::vector<double> before = CostMatrix(input, mode.name, dissolved.common);
    const std::vector<double> after = CostMatrix(*dissolved.summary.output, mode.name, dissolved.common);
    ASSERT_EQ(before.size(), after.size());
    for (size_t i = 0; i < before.size(); ++i) {
      if (std::isinf(before[i])) {
        EXPECT_TRUE(std::isinf(after[i])) << i;
      } else {
        EXPECT_NEAR(before[i], after[i], 1e-6 * (1 + before[i])) << i;
      }
    }
  }
}

TEST(DissolveNetwork, JoinsAStreetThroughItsSideStreetAndKeepsTheSideStreetConnected) {
  const TestNetwork town = Streets(R"(
      A---B---C---D
              |
              E---F)")
                               .Name("ABCD", L"Main")
                               .Name("CEF", L"Side")
                               .Build();
  const auto dissolved = Dissolve(*town.network());
  EXPECT_EQ(dissolved->summary.input_edges, 5);
  EXPECT_EQ(dissolved->summary.output_edges, 2);
  // A, C, D and F survive; the joined street still meets the side street at C, which splits it in the network.
  EXPECT_EQ(dissolved->common.size(), 4u);
  EXPECT_EQ(dissolved->summary.output->ElementCount(ElementType::kEdge), 3);
  ExpectSameCosts(*town.network(), *dissolved);
}

TEST(DissolveNetwork, KeepsOnewaysTurnsAndDifferentValuesApart) {
  const TestNetwork town = Streets(R"(
      A---B---C---D---E
          |       |
          F---G---H---I)")
                               .Name("ABCDE", L"Main")
                               .Name("FGHI", L"Low")
                               .Name("BF", L"West")
                               .Name("DH", L"East")
                               .OneWay("GHI")
                               .Minutes("DE", 3)
                               .BanTurn("CDH")
                               .Build();
  const auto dissolved = Dissolve(*town.network());
  EXPECT_LT(dissolved->summary.output_edges, dissolved->summary.input_edges);
  ExpectSameCosts(*town.network(), *dissolved);
}

TEST(DissolveNetwork, AFailedDissolveLeavesTheOutputEmpty) {
  const TestNetwork town = Streets(R"(
      A---B---C)")
                               .Name("ABC", L"Main")
                               .Build();
  TemporaryFolder folder;
  const Ref<Workspace> database = CreateWorkspace(PathText(folder.path() / "out.lms"));
  const Ref<TrackCancel> cancel = Make<TrackCancel>();
  cancel->Cancel();
  try {
    DissolveNetwork(*town.network(), *database, cancel);
    ADD_FAILURE() << "not cancelled";
  } catch (const HrException& error) {
    EXPECT_EQ(error.Code(), E_ABORT);
  }
  EXPECT_TRUE(database->Datasets().empty());
  // A second run in the same process works.
  const DissolveSummary summary = DissolveNetwork(*town.network(), *database);
  EXPECT_EQ(summary.output_edges, 1);
  EXPECT_NE(CheckDissolveOutput(*town.network(), *database), L"");
}

}  // namespace
}  // namespace kovu::test
