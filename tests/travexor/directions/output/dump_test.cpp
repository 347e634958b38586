/*
 * Writes the dump of a solved route into a temporary folder and reads it back, as JSON and as a
 * layer package. Write switches the dump on through a setting, describes the routes with the dump
 * as the output and returns the files it then finds. The tests build on file names that repeat for
 * the same route, stay inside the folder and are not written through links into a database.
 */
#include <gmock/gmock.h>

#include "platform/cartography/composite_layer.h"
#include "platform/cartography/layer_package.h"
#include "platform/cartography/table_view.h"
#include "platform/framework/files.h"
#include "platform/framework/settings.h"
#include "platform/store/catalog.h"
#include "tests/support/directions/described_routes.h"
#include "tests/support/streets/streets.h"
#include "travexor/base/settings_keys.h"
#include "travexor/directions/data/resource_loading.h"
#include "travexor/directions/output/dump/directions_dump.h"
#include "travexor/directions/output/dump/route_digest.h"

namespace kovu::DirectionsX {
namespace {

namespace fs = std::filesystem;

class Dump : public testing::Test {
 protected:
  /// The files that are in the dump folder afterwards, sorted.
  std::vector<fs::path> Write(const fs::path& folder) { return Write(folder, routes_); }
  std::vector<fs::path> Write(const fs::path& folder, const test::DescribedRoutes& routes) {
    // The setting holds only while this object lives, so DirectionsDumpSettings::Read() has to be
    // called in the same scope.
    const ScopedSetting where(kSettingsKey, L"EnableDirectionsXDump", PathText(folder));
    const directions_resources& resources = resources_.LoadDirectionsResources();
    DirectionsRun run(resources, *routes.context(), *routes.messages, nullptr);
    const DirectionsRunOutputs outputs({}, resources, run.context(), run.data(), *routes.messages, nullptr);
    ShapeSource shapes(outputs);
    // What OpenDirectionsDump returns is a temporary of this statement, so it is gone before the
    // folder is listed.
    run.DescribeRoutes(nullptr, *OpenDirectionsDump(outputs, shapes, DirectionsDumpSettings::Read()));
    // Lists the fixture's folder, not the one passed in: a subfolder created by mistake would show
    // up here.
    std::vector<fs::path> files(fs::directory_iterator(folder_.path()), {});
    // Directory order is unspecified. Sorted, the JSON file comes before the layer package, which
    // the tests rely on when they use files[0] and files[1].
    std::ranges::sort(files);
    return files;
  }

  test::TestNetwork town_ = test::Streets(R"(
      A---B---C
          |
          D)")
                                .Name("BD", L"Mill Lane")
                                .TurnMinutes("ABD", 2)
                                .Toll("BD")
                                .Build();
  test::DescribedRoutes routes_{town_, "AB", "BD"};
  DirectionsResourceHolder resources_;
  TemporaryFolder folder_;
};

TEST_F(Dump, HoldsTheRouteAsJsonAndAsLayers) {
  const std::vector<fs::path> files = Write(folder_.path());
  ASSERT_EQ(files.size(), 2u);
  EXPECT_THAT(files[0].filename().string(), testing::MatchesRegex("Routes-[0-9a-f]{32}\\.json"));
  // The same route gives the same names, so a second dump replaces the files instead of adding
  // more.
  EXPECT_EQ(Write(folder_.path()), files);

  const Json elements = Json::ParseUtf8(ReadFile(files[0]))[0][L"elements"];
  // Junctions and edges alternate: the first stop, edge AB, corner B, edge BD, the last stop.
  // Element 2 is thus the corner with side street BC and turn ABD, and element 3 is Mill Lane,
  // heading south at 180 degrees.
  ASSERT_EQ(elements.size(), 5u);
  EXPECT_EQ(elements[0][L"type"].AsString(), L"stop");
  EXPECT_EQ(elements[2][L"adjacencies"].size(), 1u);
  EXPECT_EQ(elements[2][L"turns"].size(), 1u);
  EXPECT_EQ(elements[3][L"names"][0][L"display"].AsString(), L"Mill Lane");
  EXPECT_EQ(elements[3][L"immedaite_azimuth"][L"from"].AsDouble(), 180);
  // The line is a flat list of x and y, so index 3 is the y of its second point, where the stop
  // lies.
  EXPECT_EQ(elements[3][L"line"][3].AsDouble(), town_.Point("BD")->Position().y);
  EXPECT_FALSE(elements[3].Has(L"properties"));

  const TemporaryFolder unpacked;
  const auto root = Require<carto::CompositeLayer>(carto::OpenLayerPackage(files[1], unpacked.path()).at(0));
  EXPECT_EQ(root->Name(), PathText(files[1].filename()));
  std::vector<std::wstring> layers;
  // The layers sit two levels down: the package's root holds a group, and that group holds the
  // tables' layers.
  for (const auto& layer : Require<carto::CompositeLayer>(root->Layers().at(0))->Layers()) {
    Table& table = Require<carto::TableView>(layer)->GetTable();
    layers.push_back(Format(L"{}: {} in {}", layer->Name(), table.RowCount(), table.Name()));
  }
  EXPECT_THAT(layers, testing::ElementsAre(L"Junctions: 3 in Junctions1", L"Edges: 2 in Edges1",
                                           L"Adjacent Edges: 1 in AjdacentEdges1"));
}

TEST_F(Dump, TheAnalysisNameCannotLeaveTheFolder) {
  // Each slash and backslash of the name becomes an underscore, so "../..\x" turns into ".._.._x"
  // and cannot climb out of the folder.
  test::DescribedRoutes routes(town_.network(), {}, L"../..\\x");
  for (const double position : {0.25, 0.75}) routes.AddStop(L"Stop", 1, position);
  routes.Solve();
  EXPECT_THAT(Write(folder_.path(), routes).at(0).filename().string(), testing::StartsWith(".._.._x-"));
}

// Each file would take the place of the one that a link there leads to: a database's is left whole, without the dump.
TEST_F(Dump, ReplacesNoFileOfADatabaseThatItsNamesLinkTo) {
  const std::vector<fs::path> files = Write(folder_.path());
  ASSERT_EQ(files.size(), 2u);
  CreateWorkspace(PathText(folder_.path() / "shops.gpkg"));
  const std::string kept = ReadFile(folder_.path() / "shops.gpkg");
  for (const fs::path& file : files) {
    // A link cannot be created over an existing file. Its relative target is resolved from the
    // link's own folder, so both names lead to shops.gpkg.
    fs::remove(file);
    fs::create_symlink("shops.gpkg", file);
  }
  Write(folder_.path());
  EXPECT_TRUE(ReadFile(folder_.path() / "shops.gpkg") == kept);
}

TEST_F(Dump, AMissingFolderIsNeitherCreatedNorAnError) { EXPECT_TRUE(Write(folder_.path() / "missing").empty()); }

// Nothing is fed to the digest, so this is its text for empty input: 32 lowercase hex digits, the
// form that the dump's file names match.
TEST(RouteDigestText, IsThatOfMd5) { EXPECT_EQ(RouteDigest().Text(), L"d41d8cd98f00b204e9800998ecf8427e"); }

}  // namespace
}  // namespace kovu::DirectionsX
