/*
 * Checks where a layer's directions tables go and which network sources can be located on. The
 * workspace path, table names and edit scopes are all derived from the layer's members, so a group
 * layer with one street layer is enough.
 */
#include "travexor/gptools/framework/layer_data.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/cartography/feature_layer.h"
#include "platform/com/calls.h"
#include "tests/support/streets/streets.h"
#include "travexor/gptools/framework/locatable_sources.h"

namespace kovu {
namespace {

using ::testing::ElementsAre;
using ::testing::Pair;

TEST(LayerData, TheDirectionsTablesAreNamedForTheFeatureDataset) {
  const auto town = test::Streets("A---B").Build();
  const auto layer = Make<carto::GroupLayer>(L"Route");
  layer->AddMember(*carto::MakeFeatureLayer(*town.workspace()->OpenTable(L"Streets")));
  EXPECT_EQ(GetLayerDataCatalogPath(*layer), town.workspace()->Path() + L"/main");
  const DirectionsTableNames names = GetDirectionsTableNames(*layer);
  // The prefix is the last part of the catalog path: main gives main_DirectionLines.
  EXPECT_EQ(names.lines, L"main_DirectionLines");

  names.feature_dataset->CreateTable({L"main_DirectionPoints", {MakeShapeField({GeometryType::kPoint})}});
  EditScopes scopes;
  BeginOutputEditScopes(*layer, scopes);
  // The streets and the new points table share a workspace, and one scope covers it.
  EXPECT_EQ(scopes.size(), 1);
  EXPECT_TRUE(town.workspace()->IsBeingEdited());
  EndEditScopes(scopes);
  EXPECT_FALSE(town.workspace()->IsBeingEdited());
}

TEST(LocatableSources, SnapToEdgesOnlyAndLeaveOutTurns) {
  using Agent = IRZLocatorFeatureAgentDefinition;
  std::vector<std::pair<std::wstring, int32_t>> found;
  for (const Ref<Agent>& agent : GetLocatableSources(test::Streets("A---B").Build()->schema())) {
    found.emplace_back(Get(agent, &Agent::get_Name), Get(agent, &Agent::get_SnapType));
  }
  // The order is checked as well: edges come first and snap, then junctions, which do not.
  EXPECT_THAT(found, ElementsAre(Pair(L"Streets", kSnapOn), Pair(L"Streets_ND_Junctions", kSnapOff)));
}

}  // namespace
}  // namespace kovu
