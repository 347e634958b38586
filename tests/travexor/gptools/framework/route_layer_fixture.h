/*
 * Sets up a route analysis layer in a map, with its data in a temporary workspace, for tests that
 * need a whole layer and not just a solver. The constructor makes a context from the town's
 * network, turns it into a layer and adds that to the map. Tests then add stops, wrap the layer as
 * a tool value or change its solver through the shared members.
 */
#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/framework/files.h"
#include "platform/geoprocessing/environment.h"
#include "platform/geoprocessing/parameter.h"
#include "tests/support/basics/failures.h"
#include "tests/support/streets/streets.h"
#include "travexor/gptools/framework/layer_value.h"
#include "travexor/gptools/framework/map_layer_value.h"
#include "travexor/interfaces/class_ids/solvers.h"
#include "travexor/interfaces/solver.h"
#include "travexor/layer/layer_factory.h"

namespace kovu::test {

/// A map with the layer "Route", which has no stops yet, on a small town.
class RouteLayerFixture : public ::testing::Test {
 protected:
  RouteLayerFixture() {
    const Ref<IRZContext> pattern = Get(solver_, &IRZSolver::CreateContext, town_->Describe(), L"Route");
    const Ref<IRZContext> context = CreateSolverContext(*solver_, *data_, *pattern, L"Route");
    carto::Map& map = environment_.GetMap();
    const auto network = carto::GetDataConnectionFromDataset(*town_.network());
    layer_ = CreateAnalysisMapLayer(CreateAnalysisLayerDefinition(*context, L"Route", network, map), *context, map);
    map.Add(*layer_);
    // From here on solver_ is the one the layer holds, so what a test sets or reads through it is
    // the layer's own state.
    solver_ = Get(layer_->Context(), &IRZContext::get_Solver);
  }

  /// A stop on each street, in order after those that there are.
  void AddStops(std::initializer_list<const char*> streets) const {
    const Ref<Table> stops = layer_->FindClassTable(L"Stops");
    for (const char* street : streets) {
      // The row count is read before the insert, so the first stop in an empty table gets 1 and a
      // later call carries on from the last.
      stops->Insert({{L"Shape", town_.Point(street)}, {L"Sequence", static_cast<int32_t>(stops->RowCount() + 1)}});
    }
  }

  Ref<GPRZLayer> LayerValue() const { return Require<GPRZLayer>(MakeAnalysisLayerValue(*layer_)); }
  Ref<IRZSolverDefinition> Settings() const { return Require<IRZSolverDefinition>(solver_); }

  /// The parameter as a user has given it.
  gp::Parameter Given(gp::Parameter declared, std::wstring_view text) {
    gp::Parameter parameter = gp::Parameters({std::move(declared)})[0];
    // A mismatch fails the test without stopping it, and the parameter is returned all the same.
    EXPECT_EQ(parameter.Give(text, environment_), GPMessage());
    return parameter;
  }

  std::vector<int32_t> MessageCodes() const {
    std::vector<int32_t> codes;
    for (const GPMessage& message : messages_->All()) codes.push_back(message.code);
    return codes;
  }

  // The gap in the drawing keeps D---E apart from the other streets.
  const TestNetwork town_ = Streets("A---B---C   D---E").Build();
  // Stays above data_: members are built in this order and destroyed in reverse, so the folder
  // exists before the workspace and outlasts it.
  const TemporaryFolder folder_;
  const Ref<Workspace> data_ = CreateWorkspace(PathText(folder_.path() / "layers.lms"));
  const Ref<Messages> messages_ = Make<Messages>();
  gp::Environment environment_;
  Ref<IRZSolver> solver_ = Create<IRZSolver>(CLSID_RZRouteSolver);
  Ref<AnalysisMapLayer> layer_;
};

}  // namespace kovu::test
