/*
 * Checks the two agents that carry a context's directions settings: that every context has them,
 * when they count as changed, and how they read and write JSON and XML. A setting starts from a
 * default and keeps it when a stored name is unknown, while a value of the wrong kind makes
 * reading fail.
 */
#include "travexor/directions/output/objects/agents.h"

#include <gmock/gmock.h>

#include "platform/framework/arrays.h"
#include "tests/support/basics/failures.h"
#include "tests/support/directions/described_routes.h"
#include "tests/support/streets/streets.h"
#include "travexor/interfaces/named_set.h"

namespace kovu::DirectionsX {
namespace {

TEST(DirectionsAgents, ComeWithEveryContext) {
  const test::DescribedRoutes routes(test::Streets("A---B---C").Build(), "AB", "BC");
  const Ref<INamedSet> agents = Get(routes.context(), &IRZContext::get_Agents);
  EXPECT_TRUE(
      Is<IRZCompactStreetDirectionsAgent>(Get(agents, &INamedSet::get_ItemByName, L"CompactStreetDirectionsAgent")));
  const auto agent =
      Require<IRZStreetDirectionsAgent>(Get(agents, &INamedSet::get_ItemByName, L"StreetDirectionsAgent"));
  EXPECT_THAT(Get(agent, &IDirectionsAgent::get_StyleNames)->Items(), testing::Contains(L"RZ Campus"));
  EXPECT_FALSE(Get(agent, &IDirectionsAgent::get_Languages)->empty());
  EXPECT_FALSE(Get(agent, &IRZStreetDirectionsAgent::get_Container));
  // The container does not exist until it is reset. The call reports E_UNEXPECTED here, yet the
  // container is there afterwards.
  EXPECT_EQ(agent->ResetContainer(), E_UNEXPECTED);
  EXPECT_TRUE(Get(agent, &IRZStreetDirectionsAgent::get_Container));
}

TEST(DirectionsAgents, AreDirtyOnlyAfterARealChange) {
  const auto agent = Make<RZStreetDirectionsAgent>();
  agent->put_StyleName(L"RZ Campus");
  EXPECT_TRUE(agent->IsDirty());
  // Starts from a clean agent, so that the calls below alone decide the last check.
  agent->ClearDirty();
  // Refused values leave the agent clean. So do accepted ones that change nothing: the style
  // differs only in case, and miles are the default already.
  EXPECT_EQ(agent->put_LengthUnits(Units::kUnknown), MakeHResult(0x80045070));
  EXPECT_EQ(agent->put_StyleName(L""), E_INVALIDARG);
  EXPECT_OK(agent->put_StyleName(L"rz campus"));
  EXPECT_OK(agent->put_LengthUnits(Units::kMiles));
  EXPECT_FALSE(agent->IsDirty());
}

TEST(DirectionsAgents, ReadTheirOwnJsonOnly) {
  const Json json = Json::Parse(
      LR"({"type": "RZCompactStreetDirectionsAgent", "lengthUnits": "kovuRZUFeet",
      "timeAttributeName": "Minutes", "language": "de", "outputType": "kovuDOTStandard", "styleName": "RZ Campus",
      "outputSpatialReference": {"wkid": 4326}})");
  // Compared as text, so the order of the members has to survive as well as their values.
  EXPECT_EQ(ToJson(FromJson<RZCompactStreetDirectionsAgent>(json)).ToString(), json.ToString());
  // The type in the JSON names the other agent, so nothing is read from it and the result equals a
  // new agent.
  EXPECT_EQ(ToJson(FromJson<RZStreetDirectionsAgent>(json)), ToJson(Make<RZStreetDirectionsAgent>()));
}

TEST(DirectionsAgents, KeepASettingWhoseNameIsUnknown) {
  const auto agent =
      FromJson<RZStreetDirectionsAgent>(Json::Parse(LR"({"type": "rzstreetdirectionsagent",
      "lengthUnits": "kovurzufeet", "outputType": "Other", "language": "", "styleName": ""})"));
  EXPECT_EQ(ToJson(agent), Json::Parse(LR"({"type": "RZStreetDirectionsAgent", "lengthUnits": "kovuRZUMiles",
      "timeAttributeName": "", "language": "en", "outputType": "kovuDOTComplete", "styleName": "RZ Desktop",
      "displayTime": true, "autoShowDirections": false})"));
}

TEST(DirectionsAgents, ReportAMemberThatCannotBeRead) {
  // Unlike an unknown name, a text that is no boolean is not passed over, neither in JSON nor in
  // XML.
  const Json json = Json::Parse(LR"({"type": "RZStreetDirectionsAgent", "displayTime": "maybe"})");
  EXPECT_THROW(FromJson<RZStreetDirectionsAgent>(json), HrException);
  const auto xml =
      XmlDocument::Parse(L"<RZStreetDirectionsAgent><DisplayTime>maybe</DisplayTime></RZStreetDirectionsAgent>");
  EXPECT_FAILS(E_INVALIDARG, ObjectFromXml(xml));
}

}  // namespace
}  // namespace kovu::DirectionsX
