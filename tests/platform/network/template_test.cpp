/*
 * Reads network templates, which are XML texts, into a NetworkSchema and checks the result field
 * by field, on the way back to text and in the faults reported. Most tests start from kEverything:
 * they read it, send it through writing, cloning, XML or JSON and compare the schemas, or spoil
 * one piece of it and look for the message. Two tests go past the schema, one by asking
 * AttributeValues for a restriction's usage and one by creating a network dataset in a database.
 * No test changes the shared text, so they can run in any order.
 */
#include <gmock/gmock.h>

#include "platform/framework/text.h"
#include "platform/network/attribute_values.h"
#include "platform/network/template/network_template.h"
#include "tests/support/basics/failures.h"
#include "tests/support/streets/streets.h"

namespace kovu::test {
namespace {

using testing::HasSubstr;

constexpr std::string_view kEverything =
    R"(<NetworkDataset name="Città" elevation="fields" generation="3" buildable="false" serviceAreaIndex="true">
  <Property name="Vendor" value="a &amp; b"/>
  <Sources>
    <TurnSource name="Turns"/>
    <EdgeSource name="Roads" connectivity="anyVertex" group="2" fromElevation="F" toElevation="T"><Property name="p"/></EdgeSource>
    <JunctionSource name="Gates" connectivity="override" groups="1 2" elevation="E" locatable="false"/>
  </Sources>
  <Attributes>
    <Cost name="Rush" units="Hours" type="float">
      <Traffic source="Roads" timeNeutral="Minutes"/>
      <TurnDelay default="turn" straightAngle="40"><Delay turn="left" fromLevel="2" toLevel="1" intersection="false" seconds="4.5"/></TurnDelay>
    </Cost>
    <Cost name="Minutes" units="Minutes" useByDefault="true">
      <Field source="Roads" direction="against">!M! if !M! &lt; 9 else -1</Field><Constant default="junction">0.1</Constant>
    </Cost>
    <Cost name="Bus" units="Minutes"><PublicTransit source="Roads"/><Script source="Gates" language="VBScript">x = 1</Script></Cost>
    <Restriction name="Slow" usage="1.7">
      <Parameter name="Limit" type="integer" default="5"/><Parameter name="Note" type="text" default=""/>
      <Parameter name="On" type="boolean" default="true"/><Parameter name="Open" type="double"/>
      <Function source="Roads" attribute="Minutes" operator="&gt;=" parameter="Limit"/>
    </Restriction>
    <Descriptor name="Zone" type="integer"><Constant default="edge">2</Constant></Descriptor>
    <Descriptor name="Level" type="integer">
      <Script source="Roads" direction="along" language="Python">!Kovu_Hier!</Script>
      <Script source="Roads" direction="against" language="Python">x = !Kovu_Hier!</Script>
    </Descriptor>
    <Hierarchy name="Rank" levelMaxima="2 4 5"/>
    <Cost name="Length" units="Kilometers"><Constant default="edge">1</Constant></Cost>
  </Attributes>
  <HistoricalTraffic>
    <Profiles table="P" firstSlice="S0" lastSlice="S9" start="06:30" sliceMinutes="15"/>
    <Join table="J" freeFlowMinutes="M" sunday="A" monday="B" tuesday="B" wednesday="B" thursday="B" friday="C" saturday="A"/>
  </HistoricalTraffic>
  <LiveTraffic table="J" tmcField="Tmc" folder="feeds" length="Length"/>
  <TimeZones attribute="Zone"><Zone id="1" name="Europe/Rome"/><Zone id="2" name="Europe/Vaduz"/></TimeZones>
  <TravelModes default="Walk">
    <TravelMode name="Walk" type="WALK" description="On foot" impedance="Minutes" uTurns="kovuNFSBAtDeadEndsOnly"
                useHierarchy="true" routeIndex="true" simplificationTolerance="2" simplificationUnits="Feet">
      <Use restriction="Slow"/><Set attribute="Slow" parameter="Restriction Usage" value="AVOID_LOW"/>
      <Set attribute="Slow" parameter="Limit" value="7"/>
    </TravelMode>
  </TravelModes>
  <Directions time="Minutes" signposts="Signs" signpostStreets="SignStreets" roadSplits="Splits" nameDetails="Names">
    <AttributeMapping key="DrivingSide" attribute="Zone"/><LandmarkTable name="Sights"/>
    <Source name="Roads" administrativeArea="State">
      <StreetName base="N" suffixType="ST" language="L"/><StreetName fullName="Alt"/><FieldMapping key="Level" from="F" to="T"/>
      <Landmarks table="Shops" label="N" tolerance="25" units="Feet" enabled="false"/>
      <Shields type="K" number="No"><Shield type="1" text="I-"/></Shields>
    </Source>
  </Directions>
</NetworkDataset>)";

// Follows values through the reader where the schema holds something other than the text itself:
// IDs given to sources, names turned into numbers, a clock time turned into minutes and
// expressions taken apart.
TEST(NetworkTemplate, SaysWhatWasWritten) {
  const NetworkSchema schema = ReadNetworkTemplate(kEverything);
  std::wstring sources;
  for (const NetworkSource& source : schema.sources) sources += Format(L"{} {} ", source.id, source.name);
  // IDs do not follow the order of the text. Turns is written first but comes last, after the edge
  // source, the junction source and a system junction source that the template does not mention
  // and that is named after the network.
  EXPECT_EQ(sources, L"1 Roads 2 Gates 3 Città_Junctions 4 Turns ");
  EXPECT_EQ(schema.Attribute(L"slow").FindParameter(kRestrictionUsageParameter)->default_value, Variant(1.7));
  // The mode writes AVOID_LOW, but a usage parameter holds a number, so the name is read as 1.3.
  // The next value, "7", becomes an integer because Limit is declared as one.
  EXPECT_EQ(schema.travel_modes[0].parameter_values[0].value, Variant(1.3));
  EXPECT_EQ(schema.travel_modes[0].parameter_values[1].value, Variant(7));
  EXPECT_THAT(schema.indexed_travel_modes, testing::ElementsAre(L"Walk"));
  EXPECT_TRUE(schema.service_area_index);
  // The profiles start at 06:30, which is 6 * 60 + 30 = 390 minutes after midnight.
  EXPECT_EQ(schema.traffic->first_slice_minute, 390);
  EXPECT_EQ(schema.live_traffic, (LiveTrafficSource{L"J", L"Tmc", L"feeds", L"Length"}));
  // The level maxima are 2, 4 and 5. The value 3 is above the first and not above the second, so
  // it falls in level 2.
  EXPECT_EQ(schema.HierarchyLevelOf(3), 2);
  // Attribute 2 is Minutes, the second one written. Its field covers Roads against the digitized
  // direction only, and its constant is a default for junctions, so nothing evaluates Roads along
  // the direction and the result is null.
  EXPECT_EQ(schema.Attribute(2).EvaluatorFor(schema.Source(1), EdgeDirection::kAlong), nullptr);
  // The expression uses !M! twice, yet the field is listed once.
  EXPECT_THAT(std::get<FieldEvaluator>(*schema.Attribute(2).EvaluatorFor(schema.Source(1), EdgeDirection::kAgainst))
                  .FieldNames(),
              testing::ElementsAre(L"M"));
  // The template writes VBScript, so the language is compared without regard to case.
  EXPECT_TRUE(schema.Attribute(L"Bus").UsesScriptLanguage(L"vbscript"));
  EXPECT_FALSE(schema.Attribute(L"Rush").HasUnsupportedEvaluator());
  // A Python expression over fields is built like <Field>; a script with statements cannot run.
  const NetworkAttribute& level = schema.Attribute(L"Level");
  EXPECT_EQ(std::get<FieldEvaluator>(*level.EvaluatorFor(schema.Source(1), EdgeDirection::kAlong)).expression,
            L"!Kovu_Hier!");
  EXPECT_TRUE(
      std::holds_alternative<UnsupportedEvaluator>(*level.EvaluatorFor(schema.Source(1), EdgeDirection::kAgainst)));
}

// Compares whole schemas after each round trip, so a part of the schema that one of the ways drops
// shows up here as long as kEverything uses it and the comparison covers it.
TEST(NetworkTemplate, SurvivesWritingCloningAndXml) {
  const auto description = Make<NetworkDescription>(ReadNetworkTemplate(kEverything));
  // The hash is set on the description and not in its schema, so the comparisons of schemas say
  // nothing about it. The clone has to be asked for it separately.
  description->build_hash = 77;
  EXPECT_TRUE(ReadNetworkTemplate(WriteNetworkTemplate(*description)) == description->schema());
  EXPECT_TRUE(CloneOf(description)->schema() == description->schema());
  EXPECT_EQ(CloneOf(description)->build_hash, 77u);
  EXPECT_TRUE(Require<NetworkDescription>(ObjectFromXml(ObjectToXml(description)))->schema() == description->schema());
}

/// A restriction's usage is its parameter of that kind, whatever its name; another parameter may take the usual name.
TEST(NetworkTemplate, TheUsageParameterMayHaveANameOfItsOwn) {
  // Two parameters compete for the role here. The usage parameter is called Nutzung, while a plain
  // text parameter carries the usual name, so code that looks up the usage by name would take the
  // wrong one.
  const NetworkSchema schema = ReadNetworkTemplate(R"(<NetworkDataset name="N">
  <Sources><EdgeSource name="Roads"/></Sources>
  <Attributes>
    <Cost name="Minutes" units="Minutes"><Constant default="edge">1</Constant></Cost>
    <Restriction name="Ferry" usage="AVOID_HIGH" usageParameter="Nutzung">
      <Parameter name="Restriction Usage" type="text" default="none"/>
    </Restriction>
  </Attributes>
  <TravelModes>
    <TravelMode name="Car" impedance="Minutes">
      <Use restriction="Ferry"/><Set attribute="Ferry" parameter="Nutzung" value="PREFER_LOW"/>
      <Set attribute="Ferry" parameter="Restriction Usage" value="AVOID_LOW"/>
    </TravelMode>
  </TravelModes>
</NetworkDataset>)");
  const NetworkAttribute& ferry = schema.Attribute(L"Ferry");
  // One parameter is declared and the other comes from the usage attributes of the restriction.
  // The assertion stops the test before the pointers below are followed if either is missing.
  ASSERT_EQ(ferry.parameters.size(), 2u);
  EXPECT_EQ(ferry.RestrictionUsageParameter()->name, L"Nutzung");
  EXPECT_EQ(ferry.FindParameter(kRestrictionUsageParameter)->usage, ParameterUsage::kGeneral);
  // Both values are written as usage names, but only the one for Nutzung is turned into a number:
  // PREFER_LOW becomes 0.8. The text parameter keeps AVOID_LOW as a string, because its kind
  // decides and not its name.
  EXPECT_EQ(schema.travel_modes[0].parameter_values[0].value, Variant(0.8));
  EXPECT_EQ(schema.travel_modes[0].parameter_values[1].value, Variant(L"AVOID_LOW"));

  const auto description = Make<NetworkDescription>(schema);
  const std::string written = WriteNetworkTemplate(*description);
  // The name has to be written out when it differs from the usual one. Without it, reading the
  // text again would not give back Nutzung, and the comparison below would fail.
  EXPECT_THAT(written, HasSubstr("usageParameter=\"Nutzung\""));
  EXPECT_TRUE(ReadNetworkTemplate(written) == schema);
  // A template that keeps the usual name is written as before.
  EXPECT_THAT(WriteNetworkTemplate(*Make<NetworkDescription>(ReadNetworkTemplate(kEverything))),
              testing::Not(HasSubstr("usageParameter")));

  // The graph needs no elements, since only parameter values are asked for. Its counts of
  // attributes and sources are still set to match the schema that it is paired with.
  GraphArrays arrays;
  arrays.attributes.resize(schema.attributes.size());
  arrays.source_count = static_cast<uint32_t>(schema.sources.size());
  AttributeValues values(std::make_shared<const Graph>(arrays), std::make_shared<const NetworkSchema>(schema));
  // Before a mode is applied the default counts, and AVOID_HIGH stands for 5.0. Once the mode's
  // values are set, its PREFER_LOW replaces that with 0.8.
  EXPECT_EQ(values.RestrictionUsage(ferry.id), 5.0);
  values.SetParameterValues(schema.travel_modes[0].parameter_values);
  EXPECT_EQ(values.RestrictionUsage(ferry.id), 0.8);
}

// Each case swaps one piece of the valid template for a faulty one and expects a message that
// names the place. Faults of the XML, of unknown names and of references between attributes all
// have to keep the line they came from. For the last two cases only the reason is compared.
TEST(NetworkTemplate, AFaultIsReportedWithItsLine) {
  const struct {
    const wchar_t* from;
    const wchar_t* to;
    const char* error;
  } cases[] = {
      {L"</Sources>", L"</Source>", "Line 7 "},
      {L"<TurnSource", L"<Turnsource",
       "Line 4 of the network template: The element \"Turnsource\" is unknown in <Sources>; expected one of: "
       "EdgeSource,"},
      {L"group=", L"colour=", "Line 5 of the network template: The attribute \"colour\" is unknown"},
      {L"anyVertex", L"any",
       "Line 5 of the network template: connectivity=\"any\" is unknown; expected one of: endpoints, anyVertex."},
      {L"<TurnSource name=\"Turns\"", L"<SystemJunctionSource name=\"Turns\"",
       "Line 4 of the network template: The system junction source"},
      {L"timeNeutral=\"Minutes\"", L"timeNeutral=\"Rush\"",
       "Line 10 of the network template: The attribute \"Rush\" depends on itself."},
      {L"else -1", L"else", "Line 14 of the network template: Expected a value"},
      {L"default=\"5\"", L"default=\"five\"", "Line 18 of the network template: \"five\" is no value"},
      {L"parameter=\"Limit\"/>", L"parameter=\"Top\"/>",
       "Line 20 of the network template: The attribute \"Slow\" has no parameter"},
      {L"impedance=\"Minutes\"", L"impedance=\"Zone\"", "which is no cost attribute"},
      {L"length=\"Length\"", L"length=\"Minutes\"", "length=\"Minutes\": expected a cost attribute in units of length"},
  };
  for (const auto& each : cases) {
    // The replacement works on wide text, so the template goes from UTF-8 and back. Since the
    // template is valid as it stands, a case whose piece of text is no longer found in it has no
    // fault to report and fails.
    const std::string xml = ToUtf8(ReplaceAll(FromUtf8(kEverything), each.from, each.to));
    EXPECT_THAT(OutcomeOf([&] { ReadNetworkTemplate(xml); }).description, HasSubstr(each.error));
  }
}

TEST(NetworkTemplate, ADeclaredEntityIsRefusedBeforeItExpands) {
  // As stored in a database that someone sends: one long entity, used in an attribute forty thousand times.
  std::string uses;
  for (int i = 0; i < 40'000; ++i) uses += "&e;";
  const std::string xml = "<!DOCTYPE NetworkDataset [<!ENTITY e '" + std::string(40'000, 'x') +
                          "'>]>\n<NetworkDataset name=\"" + uses + "\"/>";
  EXPECT_THAT(OutcomeOf([&] { ReadNetworkTemplate(xml); }).description,
              HasSubstr("Line 1 of the network template: The document declares the entity \"e\""));
}

// These templates are well formed and fail only when compared with the tables of a real workspace,
// here a small network with one street.
TEST(NetworkTemplate, IsCheckedAgainstTheDatabase) {
  const TestNetwork town = Streets("A---B").Build();
  const auto error = [&](const std::string& name, const std::string& body) {
    const std::string xml = "<NetworkDataset name='" + name + "'>\n<Sources>" + body + "</Sources></NetworkDataset>";
    return OutcomeOf([&] { CreateNetworkDatasetFromTemplate(*town.workspace()->OpenFeatureDataset(L"main"), xml); })
        .description;
  };
  EXPECT_THAT(error("N", "<EdgeSource name='Roads'/>"),
              HasSubstr("Line 2 of the network template: The database has no table \"Roads\""));
  EXPECT_THAT(error("N", "<EdgeSource name='Streets' toElevation='T'/>"),
              HasSubstr("has no field \"T\"; expected one of: ObjectID, Name"));
  EXPECT_THAT(error("N", "<JunctionSource name='Streets'/>"), HasSubstr("must be a point feature class"));
  EXPECT_THAT(error("streets_nd", "<EdgeSource name='Streets'/>"), HasSubstr("already exists"));
  // Three of the attempts above would have made a network called N. A refused template must leave
  // nothing of that name behind.
  EXPECT_FALSE(town.workspace()->Contains(L"N"));
}

// A travel mode is stored as JSON as well as in streams, and both ways must give back equal
// settings.
TEST(TravelMode, SurvivesJsonAndStreams) {
  const NetworkSchema schema = ReadNetworkTemplate(kEverything);
  const auto mode = Make<TravelMode>(schema.travel_modes[0]);
  const Json json = Json::Parse(mode->ToJson().ToString());
  EXPECT_EQ(json[L"uturnAtJunctions"].AsString(), L"kovuNFSBAtDeadEndsOnly");
  // The schema holds this usage as the number 1.3, but JSON carries the name. The comparison after
  // it shows that FromJson turns the name back into the number.
  EXPECT_EQ(json[L"attributeParameterValues"][0][L"value"].AsString(), L"AVOID_LOW");
  EXPECT_TRUE(TravelModeSettings::FromJson(json) == mode->settings());
  EXPECT_TRUE(CloneOf(mode)->settings() == mode->settings());
  // A name alone does not make a travel mode: JSON without the other settings is refused rather
  // than filled with defaults.
  EXPECT_FAILS(E_INVALIDARG, TravelModeSettings::FromJson(Json::Parse(L"{\"name\": \"x\"}")));

  // This comes last because it changes the mode that the comparisons above rely on. Minutes exists
  // and is a cost, but its units are of time, so it cannot serve as the distance.
  mode->distance_attribute = L"Minutes";
  EXPECT_EQ(mode->ProblemOn(schema),
            L"The travel mode \"Walk\" uses \"Minutes\", which is no distance attribute of the network.");
}

}  // namespace
}  // namespace kovu::test
