/*
 * Checks that the description of a service's network answers lookups, survives saving and loading,
 * and can be copied. Two helpers serve the tests: one builds a filled description, the other saves
 * it to a stream and loads a second object from the bytes. Tests of a single lookup rule start
 * from an empty description and fill only the JSON that the rule reads. What gets written depends
 * on the document version of the stream, so the writer and the reader must be given the same one.
 */
#include "travexor/gptools/helpers/service_network_description.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/com/calls.h"
#include "platform/com/error.h"
#include "platform/com/utf8.h"
#include "platform/framework/object_stream.h"
#include "platform/framework/persist.h"

namespace kovu {
namespace {

/// A service's network as the portal describes it: two travel modes and no default, one attribute, one source.
Ref<ServiceNetworkDescription> Described() {
  const auto service = Make<ServiceNetworkDescription>();
  service->travel_modes.push_back({.name = L"Walking Time", .impedance_attribute = L"WalkTime"});
  // Both modes name WalkTime because it is the only attribute here. Loading drops a mode whose
  // cost attribute the network lacks, and the counts of two after a round trip would then fail.
  service->travel_modes.push_back({.name = L"Driving Time", .impedance_attribute = L"WalkTime"});
  service->attributes.push_back({.name = L"WalkTime", .units = Units::kMinutes});
  service->sources.push_back({.name = L"Streets"});
  service->portal_url = L"https://portal.example.test/";
  service->travel_mode_texts = {L"{\"name\": \"Walking Time\"}"};
  service->service_limits = Json::Parse(LR"({"maximumStops": 150, "forceHierarchyBeyondDistance": 50.5})");
  service->tool_parameters = Json::Parse(LR"({"Locate_Settings": {"name": "Locate_Settings"}})");
  return service;
}

Ref<ServiceNetworkDescription> RoundTrip(const ServiceNetworkDescription& service, DocumentVersion version) {
  ObjectStream stream(version);
  service.Save(stream);
  // The reader takes the writer's version, which decides what the bytes hold. Load is not guarded
  // here, so a failure leaves the helper as an exception.
  ObjectStream read(stream.Data(), version);
  const auto loaded = Make<ServiceNetworkDescription>();
  loaded->Load(read);
  return loaded;
}

TEST(ServiceNetworkDescription, WithoutADefaultTravelModeTheFirstBecomesAndStaysTheDefault) {
  const Ref<ServiceNetworkDescription> service = Described();
  EXPECT_EQ(service->DefaultTravelModeName(), L"Walking Time");
  // The call above has already settled the default, so the name holds although the list now starts
  // with Driving Time. Without that earlier call, Walking Time could no longer be found.
  service->travel_modes.erase(service->travel_modes.begin());
  EXPECT_EQ(service->DefaultTravelModeName(), L"Walking Time");
  EXPECT_TRUE(Make<ServiceNetworkDescription>()->DefaultTravelModeName().empty());
}

TEST(ServiceNetworkDescription, KeepsAllThatItHoldsAndLeavesTheSourcesOutOfAnOlderDocument) {
  const Ref<ServiceNetworkDescription> service = Described();
  const Ref<ServiceNetworkDescription> current = RoundTrip(*service, kCurrentDocumentVersion);
  EXPECT_TRUE(current->IsService());
  EXPECT_EQ(current->portal_url, service->portal_url);
  EXPECT_EQ(current->travel_modes.size(), 2u);
  EXPECT_EQ(current->travel_mode_texts, service->travel_mode_texts);
  EXPECT_EQ(current->ServiceLimit(L"maximumStops"), 150);
  EXPECT_TRUE(current->HasToolParameter(L"Locate_Settings"));
  EXPECT_TRUE(current->FindSource(L"Streets"));

  const Ref<ServiceNetworkDescription> older = RoundTrip(*service, 300);  // save version 100
  EXPECT_EQ(older->travel_modes.size(), 2u);
  EXPECT_FALSE(older->FindSource(L"Streets"));
}

TEST(ServiceNetworkDescription, FindsATaskParameterWhateverTheCaseOfItsName) {
  // The fleet tasks write their parameters in lower case, the others theirs with capitals.
  const auto service = Make<ServiceNetworkDescription>();
  service->tool_parameters = Json::Parse(
      LR"({"ignore_invalid_order_locations": {"name": "ignore_invalid_order_locations", "defaultValue": false},
           "locate_settings": {"name": "locate_settings"}, "Accumulate_Attributes": {"name": "Accumulate_Attributes"}})");
  for (const wchar_t* name : {L"Ignore_Invalid_Order_Locations", L"Locate_Settings", L"accumulate_attributes"}) {
    EXPECT_TRUE(service->HasToolParameter(name)) << ToUtf8(name);
  }
  // Only case is forgiven. This name lacks the word Order, so it is a different name.
  EXPECT_FALSE(service->HasToolParameter(L"Ignore_Invalid_Locations"));
  const Json* ignore = service->ToolParameter(L"IGNORE_INVALID_ORDER_LOCATIONS");
  ASSERT_TRUE(ignore);
  EXPECT_EQ(ignore->Get<std::wstring>(L"name"), L"ignore_invalid_order_locations");

  // Where two names differ only in case, the one asked for is found, wherever it stands.
  service->tool_parameters = Json::Parse(
      LR"({"output_type": {"choiceList": ["a"]}, "Output_Type": {"choiceList": ["a", "b"]}, "OUTPUT_TYPE": {}})");
  ASSERT_TRUE(service->ToolParameter(L"Output_Type"));
  EXPECT_EQ(service->ToolParameter(L"Output_Type")->Find(L"choiceList")->size(), 2u);
  EXPECT_EQ(service->ToolParameter(L"OUTPUT_TYPE")->size(), 0u);
  EXPECT_EQ(service->ToolParameter(L"output_type")->Find(L"choiceList")->size(), 1u);
  // No entry is spelled this way, so the match ignores case and gives output_type, whose list has
  // one choice. Output_Type would give two, and OUTPUT_TYPE has no list at all.
  EXPECT_EQ(service->ToolParameter(L"Output_type")->Find(L"choiceList")->size(), 1u);
}

TEST(ServiceNetworkDescription, WritesNothingForAReleaseThatKeptServicesElsewhere) {
  for (const DocumentVersion version : {50, 100, 102, 205}) {
    ObjectStream stream(version);
    Described()->Save(stream);
    // Two bytes leave room for a single int16_t, but not for a name or an address.
    EXPECT_LE(stream.Data().size(), sizeof(int16_t)) << version;
  }
}

TEST(ServiceNetworkDescription, AStreamOfAnotherKindIsLeftWhereItWas) {
  ObjectStream stream;
  // Load must read something to see that this is no description. It then fails and goes back to
  // position 0, so a caller can still read the 7 and the 42.
  stream.Write(int16_t{7}, int32_t{42});
  ObjectStream read(stream.Data());
  EXPECT_EQ(Guard([&] { Make<ServiceNetworkDescription>()->Load(read); }), E_FAIL);
  EXPECT_EQ(read.Position(), 0u);
}

TEST(ServiceNetworkDescription, OnlyWholePositiveLimitsCount) {
  const auto service = Make<ServiceNetworkDescription>();
  service->service_limits = Json::Parse(LR"({"a": 0, "b": -3, "c": "12", "d": 2.5, "e": 9})");
  // Zero, a negative number, a number as text, a fraction and an absent key all give the same
  // empty result, so a caller needs one check for a missing limit.
  for (const wchar_t* key : {L"a", L"b", L"c", L"d", L"missing"}) EXPECT_FALSE(service->ServiceLimit(key)) << key;
  EXPECT_EQ(service->ServiceLimit(L"e"), 9);
  EXPECT_TRUE(service->HasServiceLimits());
  // The object has entries, but none is a usable limit, so it counts as having no limits.
  service->service_limits = Json::Parse(LR"({"a": "12", "b": null})");
  EXPECT_FALSE(service->HasServiceLimits());
}

TEST(ServiceNetworkDescription, CopiesAServiceWhole) {
  const auto copy = Make<ServiceNetworkDescription>();
  // The source is a temporary that ends with this statement, so the copy must hold what it needs
  // by itself.
  copy->CopyFromNetworkDataset(*Described());
  EXPECT_EQ(copy->portal_url, L"https://portal.example.test/");
  EXPECT_EQ(copy->ServiceLimit(L"maximumStops"), 150);
  EXPECT_EQ(copy->attributes.size(), 1u);
}

}  // namespace
}  // namespace kovu
