/*
 * Asks RouteIndexHelper which indexed travel modes a network has and checks the answer, the names
 * and the flag together. Town builds a small network with its index in a temporary folder, Ask
 * passes a description of it and a dataset object to the helper, and Answer holds what came back.
 * Tests change one side at a time: the description, the index file on disk, the kind of database
 * or the arguments. The description and the dataset are separate inputs, so a test may alter the
 * description while the network stays as built.
 */
#include "travexor/routeindex/route_index_helper.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/framework/arrays.h"
#include "platform/framework/files.h"
#include "platform/network/network_description.h"
#include "platform/network/route_index/location.h"
#include "platform/store/catalog.h"
#include "platform/store/names.h"
#include "tests/support/streets/streets.h"

namespace kovu {
namespace {

using ::testing::ElementsAre;

/// The streets of a town in a database of its own, `database` naming its kind, whose build indexes `indexed`. Besides
/// the modes of the test streets, "Driving Time Too" is "Driving Time" under another name.
class Town {
 public:
  explicit Town(std::vector<std::wstring> indexed, const char* database = "city.lms")
      : network_(test::Streets(R"(
            A---B---C
                |
                D)")
                     .Adapt([&](NetworkSchema& schema, Workspace&) {
                       // All settings but the name are copied, so an index of "Driving Time" is
                       // matched by two modes of the network and must still be named once.
                       TravelModeSettings copy = *schema.FindTravelMode(L"Driving Time");
                       copy.name = L"Driving Time Too";
                       schema.travel_modes.push_back(copy);
                       schema.indexed_travel_modes = indexed;
                     })
                     .Build(CreateWorkspace(PathText(folder_.path() / database)))) {}

  const Ref<NetworkDataset>& network() const { return network_.network(); }
  std::filesystem::path TravelModeFile() const { return RouteIndexFile(GetRouteIndexBasePath(*network()), ".tix"); }

 private:
  // Has to stand before network_, whose initializer already builds the database inside this
  // folder; members are initialized in the order of their declaration.
  TemporaryFolder folder_;
  test::TestNetwork network_;
};

// The code and the flag start at values that no test here expects where an index is missing, so a
// helper that returns early without setting its outputs is noticed.
struct Answer {
  HRESULT code = E_FAIL;
  bool has_index = true;
  Ref<StringArray> names;

  std::vector<std::wstring> Names() const { return names ? names->Items() : std::vector<std::wstring>{}; }
};

Answer Ask(NetworkDescription* network, IUnknown* dataset) {
  const Ref<IRouteIndexHelperImpl> helper = Make<RouteIndexHelper>();
  Answer answer;
  answer.names = Make<StringArray>();  // to see it emptied
  answer.code = helper->GetIndexedTravelModeNames(network, dataset, &answer.names, &answer.has_index);
  return answer;
}

Answer Ask(const Town& town) { return Ask(town.network()->Describe(), town.network()); }

// Names must be null, not an empty array: Ask hands over an array that exists, and the helper has
// to drop it even where it succeeds.
void ExpectNoIndex(const Answer& answer, HRESULT code) {
  EXPECT_EQ(answer.code, code);
  EXPECT_FALSE(answer.has_index);
  EXPECT_EQ(answer.names, nullptr);
}

TEST(RouteIndexHelper, NamesEachIndexedModeThatANetworkModeMatchesOnceByTheDatasetOrItsName) {
  const Town town({L"Driving Time", L"Driving Distance"});
  const Ref<NetworkDescription> description = town.network()->Describe();
  // The dataset may be given as the open network or as its name object; both must lead to the same
  // index.
  for (const Ref<IUnknown>& dataset : {Ref<IUnknown>(town.network()), Ref<IUnknown>(town.network()->FullName())}) {
    const Answer answer = Ask(description, dataset);
    EXPECT_EQ(answer.code, S_OK);
    EXPECT_TRUE(answer.has_index);
    EXPECT_THAT(answer.Names(), ElementsAre(L"Driving Time", L"Driving Distance"));
  }
  // Only the modes of the network count: without the two that match it, "Driving Time" is not named.
  std::erase_if(description->travel_modes,
                [](const TravelModeSettings& mode) { return mode.name.starts_with(L"Driving Time"); });
  const Answer fewer = Ask(description, town.network());
  EXPECT_TRUE(fewer.has_index);
  EXPECT_THAT(fewer.Names(), ElementsAre(L"Driving Distance"));
}

TEST(RouteIndexHelper, HasNoIndexToTellOfWhereNoneWasBuiltOrItsFileCannotBeRead) {
  const Town unindexed({});
  const Town indexed({L"Driving Time"});
  // The explicit lengths keep the zero bytes, at which a string made from a literal alone would
  // end. The three contents are 20, 24 and 28 bytes long.
  for (const auto& [name, contents] : std::vector<std::pair<const char*, std::string>>{
           {"a short file", std::string(20, '\0')},
           {"another version", std::string("\0\0\4\0\0\0\0\0", 8) + std::string(16, '\0')},
           {"a record past the end", std::string("\0\0\3\0\0\0\0\0\1\0\0\0\0\0\0\0", 16) + std::string(12, '\0')},
       }) {
    SCOPED_TRACE(name);
    // Each round overwrites the whole file, so one town serves all three cases.
    WriteFile(indexed.TravelModeFile(), contents);
    ExpectNoIndex(Ask(indexed), S_OK);
  }
  ExpectNoIndex(Ask(unindexed), S_OK);
}

TEST(RouteIndexHelper, AnswersSFalseForANetworkOrWorkspaceOfAnotherKind) {
  const Town in_database({L"Driving Time"});
  const Ref<NetworkDescription> shapefile = in_database.network()->Describe();
  // Changes the description alone; the dataset passed with it below still lies in a database of
  // the usual kind. The second town is the reverse, with an unaltered description in another kind
  // of workspace.
  shapefile->network_type = NetworkType::kShapefile;
  const Town in_package({L"Driving Time"}, "city.gpkg");
  ExpectNoIndex(Ask(shapefile, in_database.network()), S_FALSE);
  ExpectNoIndex(Ask(in_package), S_FALSE);
}

TEST(RouteIndexHelper, RefusesMissingArgumentsAndAnObjectWithoutAWorkspace) {
  const Town town({L"Driving Time"});
  const Ref<NetworkDescription> description = town.network()->Describe();
  const Ref<IRouteIndexHelperImpl> helper = Make<RouteIndexHelper>();
  Ref<StringArray> names = Make<StringArray>();
  bool has_index = true;
  // With one output pointer missing, the other output is still cleared: the flag turns false here,
  // and the names turn null in the next call.
  EXPECT_EQ(helper->GetIndexedTravelModeNames(description, town.network(), nullptr, &has_index), E_POINTER);
  EXPECT_FALSE(has_index);
  EXPECT_EQ(helper->GetIndexedTravelModeNames(description, town.network(), &names, nullptr), E_POINTER);
  EXPECT_EQ(names, nullptr);
  EXPECT_EQ(helper->GetIndexedTravelModeNames(nullptr, town.network(), &names, &has_index), E_INVALIDARG);
  EXPECT_EQ(helper->GetIndexedTravelModeNames(description, nullptr, &names, &has_index), E_INVALIDARG);
  // Both objects are valid COM objects, so the refusal differs from that of a null dataset, which
  // is E_INVALIDARG.
  EXPECT_EQ(Ask(description, Make<StringArray>()).code, E_UNEXPECTED);
  EXPECT_EQ(Ask(description, Make<DatasetName>()).code, E_UNEXPECTED);
}

}  // namespace
}  // namespace kovu
