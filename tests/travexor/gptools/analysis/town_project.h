#pragma once

#include <gmock/gmock.h>

#include "platform/cartography/map.h"
#include "platform/framework/files.h"
#include "platform/store/catalog.h"
#include "tests/support/streets/streets.h"
#include "tests/support/tools/run_tool.h"
#include "travexor/interfaces/solver_kinds.h"
#include "travexor/layer/analysis_map_layer.h"

namespace kovu::test {

/// A project beside a small network, whose streets take a minute each. Every tool runs on the
/// project as it was last saved.
class TownProject : public ::testing::Test {
 protected:
  using Arguments = std::vector<gp::Argument>;

  ToolOutcome Run(std::wstring_view tool, const Arguments& arguments, bool overwrite = false) const {
    gp::Environment environment(folder_.path());
    environment.overwrite_outputs = overwrite;
    return RunTool(tool, arguments, environment);
  }

  /// Adds the network and the name as the tool's family calls them.
  ToolOutcome MakeLayer(std::wstring_view tool, Arguments arguments = {}, std::wstring name = L"L") const {
    const bool takes_mode = tool.ends_with(L"AnalysisLayer");
    arguments.push_back({takes_mode ? L"network_data_source" : L"in_network_dataset", town_->CatalogPath()});
    arguments.push_back({takes_mode ? L"layer_name" : L"out_network_analysis_layer", name});
    return Run(tool, arguments);
  }

  Ref<AnalysisMapLayer> Reopen(std::wstring_view name = L"L") const {
    return As<AnalysisMapLayer>(Make<carto::Map>(folder_.path())->FindLayer(name));
  }

  /// One setting of the solver of a layer, "L" unless named, as it was saved.
  template <class I, class T>
  T Saved(HRESULT (I::*getter)(T*), std::wstring_view layer = L"L") const {
    return Get(Require<I>(Get(Reopen(layer), &IRZContextSource::get_Definition).solver), getter);
  }

  TemporaryFolder folder_;
  const TestNetwork town_ = Streets(R"(
      A---B---C
          |   |
          D---E)")
                                .Build(CreateWorkspace(PathText(folder_.path() / "town.lms")));
};

#define ASSERT_SUCCEEDS(call)                     \
  do {                                            \
    const ::kovu::test::ToolOutcome ran = (call); \
    ASSERT_TRUE(ran.succeeded) << ran.Log();      \
  } while (false)

}  // namespace kovu::test
