#include <gtest/gtest.h>

#include "platform/framework/files.h"
#include "platform/framework/settings.h"
#include "platform/network/network_dataset.h"
#include "platform/store/catalog.h"
#include "tests/support/streets/streets.h"
#include "tests/travexor/solvers/od_matrix/matrix_analysis.h"

namespace kovu::test {
namespace {

TEST(ClassicMatrix, SaysWhyItSearchesWithoutTheRouteIndexAndStopsWhereOneFits) {
  const TemporaryFolder folder;
  const TestNetwork town =
      Streets(R"(
      A---B---C)")
          .Adapt([](NetworkSchema& schema, Workspace&) { schema.indexed_travel_modes = {L"Driving Time"}; })
          .Build(CreateWorkspace(PathText(folder.path() / "city.lms")));
  const ScopedSetting log(L"Software\\KOVU\\Travexor\\RouteIndex", L"LogIndexUsage", 1);
  MatrixAnalysis analysis(town.network(), SolvePath::kClassic);
  analysis.AddPlace(L"Origins", town, town.At('A'));
  analysis.AddPlace(L"Destinations", town, town.At('C'));

  Check(analysis.settings()->put_ImpedanceAttributeName(L"Meters"));
  ASSERT_EQ(analysis.Solve(), S_OK);
  EXPECT_EQ(analysis.CountMessages(L"There is no indexed travel mode matching the current travel mode, mismatches "
                                   L"include the following: "),
            1);
  EXPECT_EQ(analysis.CountMessages(L"    Your Impedance Attribute is \"Meters\" instead of \"Minutes\"."), 1);
  EXPECT_EQ(analysis.LineCosts(L"Meters").size(), 1U);

  // The index fits, and there is no search over it yet: the solve says so rather than search without it.
  Check(analysis.settings()->put_ImpedanceAttributeName(L"Minutes"));
  EXPECT_EQ(analysis.Solve(), E_NOTIMPL);
  Check(analysis->put_AllowRouteIndex(false));
  EXPECT_EQ(analysis.Solve(), S_OK);
}

}  // namespace
}  // namespace kovu::test
