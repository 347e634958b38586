/*
 * Calls BuildFastTrafficLayers on a built town network in a memory workspace, first with one bad
 * argument at a time and then with good ones. The error codes tell a missing output pointer, a
 * missing input and an unusable name apart.
 */
#include <gmock/gmock.h>

#include "examples/town/town.h"
#include "platform/com/class_registry.h"
#include "platform/framework/files.h"
#include "platform/network/network_dataset.h"
#include "platform/store/catalog.h"
#include "platform/store/feature_dataset.h"
#include "platform/store/table.h"
#include "travexor/interfaces/class_ids/gp_helpers.h"
#include "travexor/interfaces/gp_utilities.h"

namespace kovu {
namespace {

TEST(FastTrafficEntry, ChecksItsArgumentsAndHandsOutTheDisplayClass) {
  const Ref<Workspace> workspace = CreateMemoryWorkspace();
  town::WriteTown(*workspace);
  const Ref<NetworkDataset> network =
      CreateNetworkDatasetFromTemplate(*workspace->OpenFeatureDataset(L"main"), ReadFile(TRAVEXOR_TOWN_TEMPLATE));
  network->Build();
  const Ref<SpatialReference> reference = network->GetSpatialReference();
  const Ref<IGPRZUtilitiesImpl> utilities = Create<IGPRZUtilitiesImpl>(CLSID_GPRZUtilities);

  Ref<Table> display;
  EXPECT_EQ(utilities->BuildFastTrafficLayers(network.get(), L"RoadClass", reference.get(), 0, L"", nullptr),
            E_POINTER);
  EXPECT_EQ(utilities->BuildFastTrafficLayers(nullptr, L"RoadClass", reference.get(), 0, L"", &display), E_INVALIDARG);
  EXPECT_EQ(utilities->BuildFastTrafficLayers(network.get(), L"RoadClass", nullptr, 0, L"", &display), E_INVALIDARG);
  EXPECT_EQ(utilities->BuildFastTrafficLayers(network.get(), L"", reference.get(), 0, L"", &display), E_INVALIDARG);
  // An empty name is E_INVALIDARG, but a name that is given and cannot be used is E_UNEXPECTED.
  EXPECT_EQ(utilities->BuildFastTrafficLayers(network.get(), L"Missing", reference.get(), 0, L"", &display),
            E_UNEXPECTED);
  // The four calls above share this pointer, and it must still be empty after their failures.
  EXPECT_FALSE(display);

  // These two are assertions because the row count below dereferences the pointer.
  ASSERT_EQ(utilities->BuildFastTrafficLayers(network.get(), L"RoadClass", reference.get(), 5, L"", &display), S_OK);
  ASSERT_TRUE(display);
  EXPECT_GT(display->RowCount(), 0);
}

}  // namespace
}  // namespace kovu
