#include "travexor/module/exports.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include "platform/framework/gp_messages.h"
#include "platform/framework/track_cancel.h"
#include "platform/geoprocessing/data_type.h"
#include "platform/geoprocessing/environment.h"
#include "platform/geoprocessing/parameter.h"

namespace kovu {
namespace {

TEST(BuildOpenLRCacheExports, AHostThatPassesTooFewParametersGetsEUnexpectedAndNoMessage) {
  gp::Parameters parameters({gp::Parameter{.name = L"in_network_dataset", .type = gp::StringType()}});
  gp::Environment environment;
  const Ref<Messages> messages = Make<Messages>();
  const Ref<TrackCancel> cancel = Make<TrackCancel>();
  EXPECT_EQ(BuildOpenLRCache_Execute(&parameters, cancel, &environment, messages), E_UNEXPECTED);
  EXPECT_EQ(BuildOpenLRCache_Validate(&parameters, true, &environment, messages), E_UNEXPECTED);
  EXPECT_EQ(BuildOpenLRCache_Execute(nullptr, cancel, &environment, messages), E_UNEXPECTED);
  EXPECT_TRUE(messages->All().empty());
}

// The host's tool runner finds these by their names in the library.
TEST(ToolExports, AreFoundByNameAndRefuseAHostThatPassesTooFewParameters) {
  for (const char* name :
       {"DeleteNetworkAnalysisLayer_UpdateMessages", "DeleteNetworkAnalysisLayer_Execute", "BuildOpenLRCache_Validate",
        "BuildOpenLRCache_Execute", "DissolveNetwork_Validate", "DissolveNetwork_Execute",
        "MakeLastMileDeliveryAnalysisLayer_Validate", "MakeLastMileDeliveryAnalysisLayer_Execute"}) {
    EXPECT_NE(dlsym(RTLD_DEFAULT, name), nullptr) << name;
  }
  gp::Parameters parameters({gp::Parameter{.name = L"in_network_dataset", .type = gp::StringType()}});
  gp::Environment environment;
  const Ref<Messages> messages = Make<Messages>();
  const Ref<TrackCancel> cancel = Make<TrackCancel>();
  EXPECT_EQ(DissolveNetwork_Validate(&parameters, true, &environment, messages), E_UNEXPECTED);
  EXPECT_EQ(DissolveNetwork_Execute(&parameters, cancel, &environment, messages), E_UNEXPECTED);
  EXPECT_EQ(MakeLastMileDeliveryAnalysisLayer_Validate(&parameters, true, &environment, messages), E_UNEXPECTED);
  EXPECT_EQ(MakeLastMileDeliveryAnalysisLayer_Execute(&parameters, cancel, &environment, messages), E_UNEXPECTED);
  EXPECT_TRUE(messages->All().empty());
}

}  // namespace
}  // namespace kovu
