#include "platform/framework/json_serialize.h"
#include "platform/framework/object_stream.h"
#include "tests/support/solving/analysis.h"
#include "tests/support/solving/unusual_settings.h"
#include "tests/travexor/server/solved_layers.h"
#include "travexor/interfaces/class_ids/layers.h"
#include "travexor/interfaces/class_ids/solvers.h"
#include "travexor/interfaces/layer.h"
#include "travexor/server/closest_facility_params.h"
#include "travexor/server/od_cost_matrix_params.h"
#include "travexor/server/route_params.h"
#include "travexor/server/service_area_params.h"

namespace kovu::test {
namespace {

struct PublishedKind {
  const char* name;
  Guid solver;
  std::function<Ref<RZServerSolverParams>()> parameters;
};

const PublishedKind kPublishedKinds[] = {
    {"route", CLSID_RZRouteSolver, [] { return Make<RZServerRouteParams>(); }},
    {"closest facility", CLSID_RZClosestFacilitySolver, [] { return Make<RZServerClosestFacilityParams>(); }},
    {"service area", CLSID_RZServiceAreaSolver, [] { return Make<RZServerServiceAreaParams>(); }},
    {"OD cost matrix", CLSID_RZODCostMatrixSolver, [] { return Make<RZServerODCostMatrixParams>(); }},
};

Ref<IRZLayer> LayerOf(Analysis& analysis) {
  const auto layer = Create<IRZLayer>(CLSID_RZLayer);
  Check(layer->putref_Context(&analysis.context()));
  return layer;
}

// What a request leaves to the layer that solves it, or decides itself: the hierarchy's levels (the layer's own
// stay), its reset on binding (only a reset is carried), the directions (a request asks for them), the clock that the
// time follows, and the hierarchy of a service area with detailed polygons (which are drawn without it).
bool DecidedBySolve(std::wstring_view name, std::string_view kind) {
  return name == L"hierarchyMaxValues" || name == L"hierarchyNumTransitions" || name == L"resetHierarchyRangesOnBind" ||
         name == L"directionsEnabled" || name == L"dateTimeSynchronizeUsage" ||
         (name == L"useHierarchy" && kind == "service area");
}

// The parameters that a published layer gives, kept as a client keeps them and sent back, set the solver of the
// layer that solves the request as the published layer's was.
TEST(LayerParameters, CarryEverySettingOfThePublishedLayerBackToItsSolve) {
  const TestNetwork town = Streets(kTwoBlocks).Build();
  for (const PublishedKind& kind : kPublishedKinds) {
    SCOPED_TRACE(kind.name);
    Analysis published(town.network(), Create<IRZSolver>(kind.solver));
    ReadJsonInto(&published.solver(), UnusualSettings(ToJson(&published.solver())));
    const Ref<RZServerSolverParams> parameters = kind.parameters();
    ASSERT_OK(parameters->InitializeFromLayer(LayerOf(published), nullptr, ServerProperties(), false));
    const auto kept = Require<RZServerSolverParams>(LoadObject(SaveObject(parameters.get())));

    Analysis solved(town.network(), Create<IRZSolver>(kind.solver));
    ASSERT_OK(kept->ValidateForSolve(LayerOf(solved), nullptr, ServerProperties(), Make<Messages>(), nullptr));
    const Json want = ToJson(&published.solver());
    const Json got = ToJson(&solved.solver());
    for (const auto& [name, value] : want.members()) {
      if (!DecidedBySolve(name, kind.name)) {
        EXPECT_EQ(got[name].ToString(), value.ToString()) << ToUtf8(name);
      }
    }
  }
}

}  // namespace
}  // namespace kovu::test
