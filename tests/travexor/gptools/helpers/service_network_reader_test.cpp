/*
 * Checks the way from the answers of a routing service to a network description, and from there
 * into a document and back. MakeServiceInfo joins the JSON answers into one object,
 * CreateServiceNetworkDescription builds the description from it, and a helper saves and reloads
 * that as a stream or as XML. Where requests are tested, a callback plays the server and records
 * the addresses. Settings that the network does not describe are dropped with a message, both on
 * creation and on loading, and one list of expected messages serves both. Attributes and
 * parameters are indexed by position, so the order of entries in the sample answers matters.
 */
#include "travexor/gptools/helpers/service_network_reader.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/com/calls.h"
#include "platform/framework/document_version.h"
#include "platform/framework/object_stream.h"
#include "platform/framework/text.h"
#include "platform/framework/xml_serialize.h"

namespace kovu {
namespace {

/// The answers of a routing utilities service: two travel modes, of which the second is the default, a cost in
/// minutes with a parameter, a restriction whose usage is a keyword, and one edge source.
RoutingUtilitiesAnswers Answers(std::wstring_view usage_value = L"avoid_high") {
  // Each TravelMode is JSON text inside a JSON string, hence the escaped quotes. Broken has an
  // empty one and so gives no mode, yet its Text is kept; Driving has no Text and adds none. The
  // default is given as d2 while the ID is D2, so the two match only when case is ignored.
  const Json travel_modes = Json::Parse(
      LR"({"results": [
      {"value": {"fields": [{"name": "ObjectID"}, {"name": "Name"}, {"name": "TravelModeId"},
                            {"name": "TravelMode"}, {"name": "Text"}],
                 "features": [
          {"attributes": {"ObjectID": 1, "Name": "Walking", "TravelModeId": "W1",
                          "TravelMode": "{\"name\": \"Walking\", \"impedanceAttributeName\": \"Minutes\"}",
                          "Text": "walk"}},
          {"attributes": {"ObjectID": 2, "Name": "Driving", "TravelModeId": "D2",
                          "TravelMode": "{\"name\": \"Driving\", \"impedanceAttributeName\": \"Minutes\"}"}},
          {"attributes": {"ObjectID": 3, "Name": "Broken", "TravelModeId": "B3", "TravelMode": "",
                          "Text": "text only"}}]}},
      {"value": "d2"}]})");
  // Three entries are here to be left out. NoId has no ID. The ID of Wrapped is 4294967298, which
  // is 2^32 + 2 and would become 2, the ID of Streets, if cut to 32 bits. Odd says kovuRZDTDouble
  // where this form says Double. That leaves Minutes as attribute 0 and Toll as attribute 1.
  std::wstring tool_info =
      LR"({"results": [{"value": {
      "serviceLimits": {"maximumStops": 150, "note": "text"},
      "networkDataset": {
        "spatialReference": {"wkid": 4326},
        "networkSources": [
          {"sourceType": "kovuNSTEdgeFeature", "elementType": "kovuNETEdge", "id": 2, "name": "Streets",
           "schema": {"fields": []}},
          {"sourceType": "kovuNSTEdgeFeature", "elementType": "kovuNETEdge", "name": "NoId"},
          {"sourceType": "kovuNSTEdgeFeature", "elementType": "kovuNETEdge", "id": 4294967298, "name": "Wrapped"}],
        "networkAttributes": [
          {"name": "Minutes", "dataType": "Double", "units": "Minutes", "usageType": "Cost",
           "restrictionUsageParameterName": ""},
          {"name": "Toll", "dataType": "Boolean", "units": "Unknown", "usageType": "Restriction",
           "restrictionUsageParameterName": "Restriction Usage"},
          {"name": "Odd", "dataType": "kovuRZDTDouble", "units": "Minutes", "usageType": "Cost",
           "restrictionUsageParameterName": ""}],
        "attributeParameterValues": [
          {"attributeName": "Toll", "parameterName": "Restriction Usage", "parameterType": "Double", "value": "USAGE"},
          {"attributeName": "Toll", "parameterName": "Axles", "parameterType": "Integer", "value": 3}]}}}]})";
  // The search heeds case, so it passes over usageType and Restriction Usage and hits the value in
  // capitals. It has to come before parsing, because it works on the text. An empty argument
  // leaves an empty JSON string as the value.
  tool_info.replace(tool_info.find(L"USAGE"), 5, usage_value);
  return {travel_modes, Json::Parse(tool_info)};
}

TEST(ServiceNetworkReader, TheAnswersOfTheRoutingUtilitiesBecomeTheNetworksDescription) {
  const Json info = MakeServiceInfo(L"https://portal.test/", Answers());
  const Ref<ServiceNetworkDescription> network = CreateServiceNetworkDescription(info);
  EXPECT_TRUE(network->IsService());
  EXPECT_EQ(network->portal_url, L"https://portal.test/");
  ASSERT_EQ(network->travel_modes.size(), 2u);
  EXPECT_EQ(network->default_travel_mode, L"Driving") << "its ID in other letters";
  EXPECT_EQ(network->travel_mode_texts, (std::vector<std::wstring>{L"walk", L"text only"}));

  ASSERT_EQ(network->attributes.size(), 2u) << "a word of the older form is no word of the tool information";
  const NetworkAttribute& toll = network->attributes[1];
  EXPECT_EQ(toll.usage, AttributeUsage::kRestriction);
  ASSERT_EQ(toll.parameters.size(), 2u);
  EXPECT_EQ(toll.parameters[0].name, L"Axles") << "parameters go in the order of their names";
  EXPECT_EQ(toll.parameters[0].default_value.ToInt32(), 3);
  EXPECT_EQ(toll.parameters[1].usage, ParameterUsage::kRestrictionUsage);
  // The keyword avoid_high, given as text for a parameter of type Double, has become the number
  // 5.0.
  EXPECT_EQ(toll.parameters[1].default_value.ToDouble(), 5.0);

  ASSERT_TRUE(network->FindSource(L"Streets"));
  EXPECT_FALSE(network->FindSource(L"NoId")) << "a source without an ID is left out";
  EXPECT_FALSE(network->FindSource(L"Wrapped")) << "an ID too large for a source would wrap into another's";
  EXPECT_TRUE(network->spatial_reference);
  EXPECT_EQ(network->ServiceLimit(L"maximumStops"), 150);
}

TEST(ServiceNetworkReader, AnEmptyUsageIsNoValue) {
  const auto network = CreateServiceNetworkDescription(MakeServiceInfo(L"https://portal.test/", Answers(L"")));
  // Toll is attribute 1, and its parameters are sorted by name, so Axles is 0 and Restriction
  // Usage is 1. The parameter itself stays; it only has no default value.
  const AttributeParameter& usage = network->attributes[1].parameters[1];
  EXPECT_FALSE(usage.default_value.HasValue()) << "an empty text is no value";
}

// A routing service lists its network's system junctions among its sources, as a network dataset does; a layer keeps
// the description in its document, so it must read back.
TEST(ServiceNetworkReader, ADescriptionWithTheNetworksSystemJunctionsReadsBackFromADocument) {
  // The member kept tells whether the junction source can still be found after loading. Loading
  // itself must succeed in both cases.
  struct Case {
    const wchar_t* name;
    bool kept;
  };
  for (const Case test : {Case{L"Routing_ND_Junctions", true}, Case{L"junctions", false}}) {
    RoutingUtilitiesAnswers answers = Answers();
    std::wstring tool_info = answers.tool_info.ToString();
    // Looks for the key first and then for the bracket after it, since the text has other arrays.
    // The new entry goes in front of the existing ones and therefore ends with a comma. Its ID 3
    // does not clash with Streets, which has 2. The doubled braces give single ones, as Format
    // reads a single brace as the start of a field.
    const size_t sources = tool_info.find(L'[', tool_info.find(L"\"networkSources\""));
    tool_info.insert(sources + 1, Format(LR"({{"sourceType": "kovuNSTSystemJunction", "elementType": "kovuNETJunction",
                                           "id": 3, "name": "{}"}},)",
                                         test.name));
    answers.tool_info = Json::Parse(tool_info);
    const auto network = CreateServiceNetworkDescription(MakeServiceInfo(L"https://portal.test/", answers));
    ObjectStream stream(kCurrentDocumentVersion);
    network->Save(stream);
    ObjectStream read(stream.Data(), kCurrentDocumentVersion);
    const auto loaded = Make<ServiceNetworkDescription>();
    ASSERT_EQ(Guard([&] { loaded->Load(read); }), S_OK) << test.name;
    EXPECT_TRUE(loaded->FindSource(L"Streets")) << test.name;
    // A source named junctions is gone after the round trip, while Streets beside it remains: one
    // source that is not kept must not cost the others.
    EXPECT_EQ(loaded->FindSource(test.name) != nullptr, test.kept) << test.name;
  }
}

// Joins code and text, so that one comparison covers both: code 30113 gives a line that starts
// with "30113: ".
std::vector<std::wstring> TextsOf(const std::vector<GPMessage>& messages) {
  std::vector<std::wstring> texts;
  for (const GPMessage& message : messages) texts.push_back(Format(L"{}: {}", message.code, message.text));
  return texts;
}

/// The two forms in which a document keeps a layer.
enum class DocumentForm { kStream, kXml };
// The round-trip tests run over both forms. Their SCOPED_TRACE prints the number of the form with
// a failure, 0 for the stream and 1 for XML.
constexpr DocumentForm kDocumentForms[] = {DocumentForm::kStream, DocumentForm::kXml};

// Saves the description in the given form and loads it into a new object. Guard turns an exception
// into an HRESULT, so a document that does not open is reported here and the test goes on. The
// result is never null, but after a failure it can be empty or only partly filled, which is why
// callers check sizes with ASSERT before they use an index.
Ref<ServiceNetworkDescription> SavedAndLoaded(const ServiceNetworkDescription& network, DocumentForm form) {
  Ref<ServiceNetworkDescription> loaded;
  const HRESULT opened = Guard([&] {
    if (form == DocumentForm::kXml) {
      // Goes through the XML as text and parses it again, so the escaping of quotes and markup
      // characters is tested along with the fields.
      loaded = As<ServiceNetworkDescription>(ObjectFromXml(XmlDocument::Parse(ObjectToXml(&network).ToString())));
      // Leaves only the lambda; the expectations after it still run.
      return;
    }
    ObjectStream stream(kCurrentDocumentVersion);
    network.Save(stream);
    ObjectStream read(stream.Data(), kCurrentDocumentVersion);
    loaded = Make<ServiceNetworkDescription>();
    loaded->Load(read);
  });
  EXPECT_EQ(opened, S_OK) << "the layer's document opens again";
  EXPECT_TRUE(loaded) << "as the description of a service";
  return loaded ? loaded : Make<ServiceNetworkDescription>();
}

/// Besides those that the service describes, its travel mode sets a parameter that an attribute lacks, one of an
/// attribute that it lacks, a value of the wrong type, and uses two restrictions that it lacks; and a mode minimizes an
/// attribute that it lacks.
constexpr std::wstring_view kUndescribedSettings[] = {
    L"30130: There is no parameter \"Vehicle Height\" on the attribute \"Toll\", so its value is ignored.",
    L"30114: The network has no attribute \"Bridges\", so the value of its parameter \"Axles\" is ignored.",
    L"230040: The parameter \"Axles\" of the attribute \"Toll\" cannot take the value \"many\", so it is ignored.",
    L"30232: The travel mode does not suit the network. The travel mode \"Flying\" uses \"Seconds\", which is no cost "
    L"attribute of the network.",
    L"30113: The network has no such restrictions, so they are ignored: Bridges, Minutes."};

// A layer keeps the description in its document, which can hold only what its attributes describe.
TEST(ServiceNetworkReader, ATravelModeKeepsOnlyTheSettingsThatTheServiceDescribes) {
  RoutingUtilitiesAnswers answers = Answers();
  // Truck mixes settings that the network describes, Toll and its Axles of 4, with others that it
  // does not. Lorry has nothing that can be kept: Bridges is unknown, and "many" is no Integer for
  // Axles. It still remains a mode, only without settings. Flying does not remain, because its
  // cost attribute Seconds is missing and there is nothing it could minimize.
  answers.travel_modes = Json::Parse(
      LR"({"results": [
      {"value": {"fields": [{"name": "ObjectID"}, {"name": "Name"}, {"name": "TravelModeId"}, {"name": "TravelMode"}],
                 "features": [{"attributes": {"ObjectID": 1, "Name": "Truck", "TravelModeId": "T1", "TravelMode":
          "{\"name\": \"Truck\", \"impedanceAttributeName\": \"Minutes\",)"
      LR"(\"restrictionAttributeNames\": [\"Toll\", \"Bridges\", \"Minutes\"], \"attributeParameterValues\": [)"
      LR"({\"attributeName\": \"Toll\", \"parameterName\": \"Axles\", \"value\": 4},)"
      LR"({\"attributeName\": \"Toll\", \"parameterName\": \"Vehicle Height\", \"value\": 3.5},)"
      LR"({\"attributeName\": \"Bridges\", \"parameterName\": \"Axles\", \"value\": 2}]}"}},)"
      LR"({"attributes": {"ObjectID": 2, "Name": "Lorry", "TravelModeId": "L2", "TravelMode":
          "{\"name\": \"Lorry\", \"impedanceAttributeName\": \"Minutes\", \"restrictionAttributeNames\": [\"Bridges\"],)"
      LR"(\"attributeParameterValues\": [{\"attributeName\": \"Toll\", \"parameterName\": \"Axles\", \"value\": \"many\"}]}"}},)"
      LR"({"attributes": {"ObjectID": 3, "Name": "Flying", "TravelModeId": "F3", "TravelMode":
          "{\"name\": \"Flying\", \"impedanceAttributeName\": \"Seconds\"}"}}]}},
      {"value": "T1"}]})");
  const auto network = CreateServiceNetworkDescription(MakeServiceInfo(L"https://portal.test/", answers));
  ASSERT_EQ(network->travel_modes.size(), 2u);
  const TravelModeSettings& truck = network->travel_modes[0];
  EXPECT_EQ(truck.restrictions, std::vector<std::wstring>{L"Toll"});
  ASSERT_EQ(truck.parameter_values.size(), 1u);
  EXPECT_EQ(truck.parameter_values[0].parameter_name, L"Axles");
  EXPECT_TRUE(network->travel_modes[1].restrictions.empty());
  EXPECT_TRUE(network->travel_modes[1].parameter_values.empty());
  // The order counts here. Parameter messages come first, as the values are met, then the mode
  // that is left out, and last one message for the restrictions of all modes. Bridges is used by
  // both Truck and Lorry but listed once. Minutes is listed because it is a cost, not a
  // restriction.
  EXPECT_THAT(TextsOf(network->left_out_settings), testing::ElementsAreArray(kUndescribedSettings));

  for (const DocumentForm form : kDocumentForms) {
    SCOPED_TRACE(static_cast<int>(form));
    const Ref<ServiceNetworkDescription> loaded = SavedAndLoaded(*network, form);
    EXPECT_EQ(loaded->travel_modes, network->travel_modes);
    // Creation has already removed what the network lacks, so loading finds nothing more to drop.
    // The messages from creation do not come back with the document either.
    EXPECT_TRUE(loaded->left_out_settings.empty());
  }
}

// Before that, the modes were saved with all that the service gave them, and such a document would not open.
TEST(ServiceNetworkReader, ADocumentWhoseTravelModeHoldsWhatTheServiceDoesNotDescribeOpensWithoutIt) {
  const auto network = CreateServiceNetworkDescription(MakeServiceInfo(L"https://portal.test/", Answers()));
  ASSERT_EQ(network->travel_modes.size(), 2u);
  // Writes straight into the finished description, past the checks made on creation, so that the
  // saved document holds settings that the network lacks. The reference points into the vector, so
  // its last use must come before the push_back below, which may move the elements.
  TravelModeSettings& driving = network->travel_modes[1];
  driving.restrictions = {L"Toll", L"Bridges", L"Minutes"};
  // Toll's Axles appears twice: the 4 fits the Integer parameter and stays, the text does not and
  // is dropped without taking the 4 along. Toll has no Vehicle Height, and the network has no
  // Bridges, so the two values between them go as well.
  driving.parameter_values = {{L"Toll", L"Axles", Variant(int32_t{4})},
                              {L"Toll", L"Vehicle Height", Variant(3.5)},
                              {L"Bridges", L"Axles", Variant(int32_t{2})},
                              {L"Toll", L"Axles", Variant(std::wstring(L"many"))}};
  // A copy of Walking that differs only in name and cost attribute, so the missing Seconds is the
  // one reason to drop it. It also becomes the default, which then names a mode that loading has
  // removed.
  TravelModeSettings flying = network->travel_modes[0];
  flying.name = L"Flying";
  flying.impedance_attribute = L"Seconds";
  network->travel_modes.push_back(flying);
  network->default_travel_mode = L"Flying";
  // These values, and the tool parameters set below, are no part of the travel modes. They are
  // compared after loading to show that dropping settings from a mode loses nothing around it.
  network->service_url = L"https://portal.test/server/GPServer";
  network->other_texts = {L"other"};
  ApplyToolParameters(Json::Parse(LR"({"parameters": [{"name": "Locate_Settings", "dataType": "GPString"}]})"),
                      *network);
  for (const DocumentForm form : kDocumentForms) {
    SCOPED_TRACE(static_cast<int>(form));
    const Ref<ServiceNetworkDescription> loaded = SavedAndLoaded(*network, form);
    ASSERT_EQ(loaded->travel_modes.size(), 2u) << "the mode that cannot be used is left out";
    EXPECT_EQ(loaded->travel_modes[0], network->travel_modes[0]);
    const TravelModeSettings& kept = loaded->travel_modes[1];
    EXPECT_EQ(kept.restrictions, std::vector<std::wstring>{L"Toll"});
    EXPECT_EQ(kept.parameter_values, (std::vector<NetworkParameterValue>{{L"Toll", L"Axles", Variant(int32_t{4})}}));
    EXPECT_EQ(loaded->DefaultTravelModeName(), L"Walking") << "the first, in place of the one left out";
    // Loading reports the same five messages, in the same order, as creation does for the modes of
    // the previous test.
    EXPECT_THAT(TextsOf(loaded->left_out_settings), testing::ElementsAreArray(kUndescribedSettings));
    EXPECT_EQ(loaded->portal_url, L"https://portal.test/");
    EXPECT_EQ(loaded->service_url, network->service_url);
    EXPECT_EQ(loaded->travel_mode_texts, network->travel_mode_texts);
    EXPECT_EQ(loaded->other_texts, network->other_texts);
    EXPECT_EQ(loaded->ServiceLimit(L"maximumStops"), 150);
    EXPECT_TRUE(loaded->FindSource(L"Streets"));
    EXPECT_TRUE(loaded->HasToolParameter(L"Locate_Settings"));
  }
}

TEST(ServiceNetworkReader, ToolInformationWithoutANetworkFails) {
  RoutingUtilitiesAnswers answers = Answers();
  // The tool information is there but has no networkDataset. Service limits alone describe no
  // network, so this fails instead of giving information without attributes.
  answers.tool_info = Json::Parse(LR"({"results": [{"value": {"serviceLimits": {}}}]})");
  EXPECT_EQ(Guard([&] { MakeServiceInfo(L"https://portal.test/", answers); }), E_FAIL);
}

TEST(ServiceNetworkReader, ToolParametersAreKeptByName) {
  const auto network = Make<ServiceNetworkDescription>();
  // The answer lists the parameters in an array; they are stored so that each can be looked up by
  // its name member.
  ApplyToolParameters(Json::Parse(LR"({"parameters": [{"name": "Locate_Settings", "dataType": "GPString"}]})"),
                      *network);
  EXPECT_TRUE(network->HasToolParameter(L"Locate_Settings"));
  // A parameter without a name has no key to be stored under. The call fails as a whole instead of
  // passing over the entry.
  EXPECT_EQ(Guard([&] { ApplyToolParameters(Json::Parse(LR"({"parameters": [{}]})"), *network); }), E_FAIL);
}

TEST(ServiceNetworkReader, TheServersOwnRoutingUtilitiesGiveTheInformationWithTheTasksDescription) {
  const RoutingUtilitiesAnswers answers = Answers();
  // Collects the addresses in the order of the requests. The list is compared whole, so an extra,
  // missing or reordered request fails the test.
  std::vector<std::wstring> asked;
  const auto send = [&](const std::wstring& url, const std::vector<std::pair<std::string, std::string>>& form) {
    asked.push_back(url);
    if (url.ends_with(L"/GetTravelModes/execute")) return answers.travel_modes;
    EXPECT_EQ(form.back(), (std::pair<std::string, std::string>("includeNetworkSourceInfo", "true")));
    if (url.ends_with(L"/GetToolInfo/execute")) return answers.tool_info;
    return Json::Parse(LR"({"name": "FindRoutes"})");
  };
  const Json info = GetServiceInfoFromServer(L"https://own.test/Utilities/GPServer", L"https://own.test/Route/GPServer",
                                             L"asyncRoute", L"FindRoutes", send);
  // The two utilities are asked at the first address, with the tool's name and execute appended.
  // The description of the task comes last, from the second address with only the task's name
  // appended.
  EXPECT_EQ(asked, (std::vector<std::wstring>{L"https://own.test/Utilities/GPServer/GetTravelModes/execute",
                                              L"https://own.test/Utilities/GPServer/GetToolInfo/execute",
                                              L"https://own.test/Route/GPServer/FindRoutes"}));
  // No portal takes part when the server is asked directly, so the key is absent altogether.
  EXPECT_FALSE(info.Has(L"portalUrl"));
  EXPECT_EQ(info[L"toolMetaData"][L"name"].AsString(), L"FindRoutes");
  // Tells the two vocabularies apart: true goes with words such as Double and Minutes, false with
  // kovuRZDTDouble and kovuRZUMinutes from the closest-facility service.
  EXPECT_TRUE(info[L"networkAttributesAndParameterValues"][L"generatedFromToolInfo"].AsBool());
  EXPECT_TRUE(info.Has(L"serviceLimits") && info.Has(L"networkSources") && info.Has(L"travelModes"));

  // No closest-facility service stands in for tool information that fails, and travel modes are needed.
  const auto failing = [&](std::wstring_view what) {
    // Gives a sender that refuses the addresses containing the given text and answers the others.
    // The inner lambda outlives this call, so it takes its own copy of the parameter, while the
    // answers belong to the test and can be held by reference.
    return [&, what](const std::wstring& url, const auto&) -> Json {
      if (url.find(what) != std::wstring::npos) throw HrException(E_FAIL, L"refused");
      return url.ends_with(L"/GetTravelModes/execute") ? answers.travel_modes : answers.tool_info;
    };
  };
  EXPECT_EQ(Guard([&] { GetServiceInfoFromServer(L"https://own.test/U", L"", L"", L"", failing(L"GetToolInfo")); }),
            E_FAIL);
  // The sender throws E_FAIL in this case too, but a failure to get the travel modes comes out as
  // E_ACCESSDENIED, whereas the one for the tool information above keeps its code.
  EXPECT_EQ(Guard([&] { GetServiceInfoFromServer(L"https://own.test/U", L"", L"", L"", failing(L"GetTravelModes")); }),
            E_ACCESSDENIED);
  // The text Route occurs in the task's address but not in those of the utilities, so both of
  // these answer and only the last request is refused. That costs the task's description, not the
  // whole result.
  const Json without =
      GetServiceInfoFromServer(L"https://own.test/U", L"https://own.test/Route/GPServer", L"", L"", failing(L"Route"));
  EXPECT_FALSE(without.Has(L"toolMetaData")) << "a task that does not describe itself is left out";
}

}  // namespace
}  // namespace kovu

namespace kovu {
namespace {

TEST(ServiceNetworkReader, WithoutToolInformationTheClosestFacilityServiceDescribesTheNetworkInItsOwnWords) {
  // Neither travel modes nor tool information are filled in, so the network comes from the
  // closest-facility answer alone. Minutes uses the words of that form and is kept. Meters uses
  // those of the tool information and is dropped, the reverse of what happens to Odd in the tool
  // information above.
  RoutingUtilitiesAnswers answers;
  answers.closest_facility = Json::Parse(
      LR"({"networkDataset": {"networkAttributes": [
      {"name": "Minutes", "dataType": "kovuRZDTDouble", "units": "kovuRZUMinutes", "usageType": "kovuRZUTCost",
       "restrictionUsageParameterName": ""},
      {"name": "Meters", "dataType": "Double", "units": "Meters", "usageType": "Cost",
       "restrictionUsageParameterName": ""}]}})");
  const Json info = MakeServiceInfo(L"https://portal.test/", answers);
  EXPECT_FALSE(info[L"networkAttributesAndParameterValues"][L"generatedFromToolInfo"].AsBool());
  const auto network = CreateServiceNetworkDescription(info);
  ASSERT_EQ(network->attributes.size(), 1u);
  EXPECT_EQ(network->attributes[0].units, Units::kMinutes);
}

/// A restriction whose usage parameter the service names in its own words ("Nutzung"), which its travel mode sets by
/// that name to a keyword, as it sets another's to a number as text, among names with quotes, markup characters and
/// letters beyond ASCII, an attribute without parameters and restriction usages of each kind: a keyword in other
/// letters, a number, a number as text.
RoutingUtilitiesAnswers AnswersInOwnWords() {
  // The names stand in JSON text that is itself a JSON string, so a quote in a name takes three
  // backslashes here: the outer parse leaves one, and the inner parse leaves the bare quote. The
  // values set by the mode are a keyword, a number as text and a plain number.
  const Json travel_modes = Json::Parse(
      LR"({"results": [
      {"value": {"fields": [{"name": "ObjectID"}, {"name": "Name"}, {"name": "TravelModeId"}, {"name": "TravelMode"}],
                 "features": [{"attributes": {"ObjectID": 1, "Name": "Lkw \"groß\" <&>", "TravelModeId": "T1",
                               "TravelMode": "{\"name\": \"Lkw \\\"groß\\\" <&>\", )"
      LR"(\"description\": \"Fährt \\\"langsam\\\" & <gut>\", \"impedanceAttributeName\": \"Zeit \\\"min\\\" <&>\", )"
      LR"(\"restrictionAttributeNames\": [\"Fähre\", \"Maut\", \"Tunnel\", \"Brücke \\\"ü\\\"\"], )"
      LR"(\"attributeParameterValues\": [)"
      LR"({\"attributeName\": \"Fähre\", \"parameterName\": \"Nutzung\", \"value\": \"prefer_Low\"}, )"
      LR"({\"attributeName\": \"Maut\", \"parameterName\": \"Restriction Usage\", \"value\": \"1.5\"}, )"
      LR"({\"attributeName\": \"Brücke \\\"ü\\\"\", \"parameterName\": \"Höhe \\\"m\\\"\", \"value\": 3.5}]}"}}]}},
      {"value": "T1"}]})");
  std::wstring restrictions;
  // Only Fähre calls its usage parameter Nutzung. The name with quotes already carries its JSON
  // escapes, because it is pasted into text that is parsed later. A comma goes before each entry
  // but the first, so the list does not end with one.
  for (const auto& [name, usage] :
       {std::pair(L"Fähre", L"Nutzung"), std::pair(L"Maut", L"Restriction Usage"),
        std::pair(L"Tunnel", L"Restriction Usage"), std::pair(L"Brücke \\\"ü\\\"", L"Restriction Usage")}) {
    if (!restrictions.empty()) restrictions += L", ";
    restrictions +=
        std::wstring(LR"({"dataType": "Boolean", "units": "Unknown", "usageType": "Restriction", "name": ")") + name +
        L"\", \"restrictionUsageParameterName\": \"" + usage + L"\"}";
  }
  // Zeit becomes attribute 0, Spuren 1 and Fähre 2, and the test relies on these positions. Spuren
  // has no entry among the parameter values and so stays without parameters. Brücke has two, a
  // usage and a height, which gives the round trip an attribute with more than one parameter to
  // keep.
  std::wstring tool_info =
      LR"({"results": [{"value": {"networkDataset": {
        "networkSources": [{"sourceType": "kovuNSTEdgeFeature", "elementType": "kovuNETEdge", "id": 2,
                            "name": "Straßen_Öst"}],
        "networkAttributes": [
          {"name": "Zeit \"min\" <&>", "dataType": "Double", "units": "Minutes", "usageType": "Cost",
           "restrictionUsageParameterName": ""},
          {"name": "Spuren", "dataType": "Integer", "units": "Unknown", "usageType": "Descriptor",
           "restrictionUsageParameterName": ""},
          RESTRICTIONS],
        "attributeParameterValues": [
          {"attributeName": "Fähre", "parameterName": "Nutzung", "parameterType": "Double", "value": "avoid_Low"},
          {"attributeName": "Maut", "parameterName": "Restriction Usage", "parameterType": "Double", "value": 2.5},
          {"attributeName": "Tunnel", "parameterName": "Restriction Usage", "parameterType": "Double", "value": "0.5"},
          {"attributeName": "Brücke \"ü\"", "parameterName": "Restriction Usage", "parameterType": "Double",
           "value": "Prohibited"},
          {"attributeName": "Brücke \"ü\"", "parameterName": "Höhe \"m\"", "parameterType": "Double",
           "value": 4}]}}}]})";
  // Twelve is the length of the word being replaced. Until the entries take its place the text is
  // not valid JSON, so parsing comes last. The capitals keep the search from stopping at
  // Restriction or Restriction Usage.
  tool_info.replace(tool_info.find(L"RESTRICTIONS"), 12, restrictions);
  return {travel_modes, Json::Parse(tool_info)};
}

TEST(ServiceNetworkReader, ADescriptionInTheServicesOwnWordsReadsBackAsItWasWritten) {
  const auto network = CreateServiceNetworkDescription(MakeServiceInfo(L"https://portal.test/", AnswersInOwnWords()));
  // No message means that no setting was dropped, although Fähre has no parameter called
  // Restriction Usage and the mode sets its usage by the name Nutzung.
  EXPECT_THAT(TextsOf(network->left_out_settings), testing::IsEmpty());
  ASSERT_EQ(network->travel_modes.size(), 1u);
  ASSERT_EQ(network->travel_modes[0].parameter_values.size(), 3u);
  EXPECT_EQ(network->attributes[2].parameters[0].name, L"Nutzung");
  // The keyword prefer_Low has become 0.8 despite its capital letter, and the text "1.5" below has
  // become a number. Left as text, neither value would equal a Variant that holds a double.
  EXPECT_EQ(network->travel_modes[0].parameter_values[0].value, Variant(0.8));
  EXPECT_EQ(network->travel_modes[0].parameter_values[1].value, Variant(1.5));
  for (const DocumentForm form : kDocumentForms) {
    SCOPED_TRACE(static_cast<int>(form));
    const Ref<ServiceNetworkDescription> loaded = SavedAndLoaded(*network, form);
    ASSERT_EQ(loaded->attributes.size(), network->attributes.size());
    for (size_t i = 0; i < network->attributes.size(); ++i) {
      const NetworkAttribute& kept = loaded->attributes[i];
      const NetworkAttribute& given = network->attributes[i];
      EXPECT_EQ(std::tie(kept.name, kept.usage, kept.data_type, kept.units),
                std::tie(given.name, given.usage, given.data_type, given.units));
      // Parameters may come back in another order, so only their contents are compared. The index
      // tells which attribute failed.
      EXPECT_THAT(kept.parameters, testing::UnorderedElementsAreArray(given.parameters)) << i;
    }
    // Compares the modes whole, so the description with its quotes, ampersand and angle brackets
    // has to survive both forms as well.
    EXPECT_EQ(loaded->travel_modes, network->travel_modes);
    EXPECT_EQ(loaded->DefaultTravelModeName(), network->DefaultTravelModeName());
    EXPECT_EQ(loaded->sources, network->sources);
  }
}

}  // namespace
}  // namespace kovu
