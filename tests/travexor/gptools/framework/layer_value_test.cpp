/*
 * Tests the value that stands for an analysis layer as a tool parameter: its clone, stream, XML
 * and text forms, its locate settings for each class, and the properties it describes to scripts.
 * The fixture takes a value from the route layer and edits that value alone, so a new LayerValue()
 * shows the layer without the edits. Stream and XML forms differ in what they can hold, above all
 * when classes and members do not match in number, and several tests turn on that. The last one
 * goes through seven kinds of solver and the document versions that can hold them.
 */
#include "platform/framework/arrays.h"
#include "platform/framework/object_stream.h"
#include "tests/travexor/gptools/framework/route_layer_fixture.h"
#include "travexor/gptools/framework/search_parameters.h"
#include "travexor/gptools/framework/tool_inputs.h"
#include "travexor/gptools/framework/utilities.h"
#include "travexor/gptools/helpers/service_network_description.h"
#include "travexor/interfaces/class_ids/context.h"

namespace kovu {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;
using Row = std::vector<std::wstring>;

class AnalysisLayerValue : public test::RouteLayerFixture {
 protected:
  AnalysisLayerValue() {
    // A class without shapes, which a route has none of.
    const Ref<Table> table = data_->CreateTable({L"Notes", {MakeIdField(), {L"Text", FieldType::kString}}});
    const auto definition = Create<IRZClassDefinitionEdit>(CLSID_RZClassDefinition);
    // The class is NoteClass and its table is Notes, so a lookup that returned the member's name
    // instead of the class's would show.
    Check(definition->put_Name(L"NoteClass"));
    Check(value_->AddClassDefinition(As<IRZClassDefinition>(definition), table));
    Check(value_->putref_TableViews({gp::DescribeTable(*table, L"Route\\Notes", L"Notes")}));
    // This is the tolerance for the whole layer. A class without one of its own falls back on
    // these 2 miles.
    Check(value_->putref_SearchTolerance({2, Units::kMiles}));
  }

  // Counts the classes that have a locator of their own instead of sharing the layer's.
  size_t Overrides() const { return value_->LayerDefinition().class_locators.size(); }

  // Initialized before the constructor's body runs, which then adds the notes class to it.
  const Ref<GPRZLayer> value_ = LayerValue();
};

TEST_F(AnalysisLayerValue, SurvivesItsStreamAndXmlForms) {
  // One setting on Stops and one on Barriers, so that the copies have locators for single classes
  // to carry over.
  value_->PutSearchToleranceForClass(L"Stops", {30, Units::kFeet});
  ApplySearchQuery(*value_, L"Barriers", Given(MakeSearchQueryParameter(), L"Streets Name <> 'AB'"));
  const Ref<IUnknown> copies[] = {CloneOf(value_), LoadObject(SaveObject(value_)),
                                  ObjectFromXml(XmlDocument::Parse(ObjectToXml(value_).ToString()))};
  for (const Ref<IUnknown>& object : copies) {
    const Ref<GPRZLayer> copy = Require<GPRZLayer>(object);
    EXPECT_EQ(ObjectToXml(copy).ToString(), ObjectToXml(value_).ToString());
    // The number printed on failure is the copy's place in the array: 0 for the clone, 1 for the
    // stream and 2 for XML.
    EXPECT_TRUE(copy->IsEqual(value_)) << &object - copies;
    EXPECT_EQ(copy->Network()->catalog_path, town_->CatalogPath());
    EXPECT_EQ(copy->GetSearchToleranceForClass(L"stops"), (gp::LinearUnit{30, Units::kFeet}));
    EXPECT_EQ(WhereClauseOf(*copy->GetLocatorAgentsForClass(L"Barriers")[0]), L"Name <> 'AB'");
    EXPECT_EQ(copy->GetClassNameForSublayer(L"Notes"), L"NoteClass");
    // A single foot on one class must be enough to make the values differ, or the equality above
    // would say little.
    copy->PutSearchToleranceForClass(L"Stops", {31, Units::kFeet});
    EXPECT_FALSE(copy->IsEqual(value_));
  }
}

TEST_F(AnalysisLayerValue, OnARoutingServiceOpensAlikeFromItsStreamAndXmlForms) {
  const auto service = Make<ServiceNetworkDescription>();
  service->CopyFromNetworkDataset(*town_->Describe());
  service->portal_url = L"https://portal.test/";
  // Copied before the extra mode is added, so it is the list expected after reading.
  const std::vector<TravelModeSettings> usable = service->travel_modes;
  // As an older document may hold it: a mode that minimizes what the service does not describe.
  TravelModeSettings flying = usable.at(0);
  flying.name = L"Flying";
  // The network does not describe this attribute, so the mode cannot be used and is dropped on
  // reading.
  flying.impedance_attribute = L"Seconds";
  service->travel_modes.push_back(flying);
  Check(value_->putref_NetworkDataset(service));
  for (const Ref<IUnknown>& object :
       {LoadObject(SaveObject(value_)), ObjectFromXml(XmlDocument::Parse(ObjectToXml(value_).ToString()))}) {
    const auto network = As<ServiceNetworkDescription>(Require<GPRZLayer>(object)->Network());
    ASSERT_TRUE(network);
    EXPECT_EQ(network->portal_url, L"https://portal.test/");
    EXPECT_EQ(network->travel_modes, usable);
    EXPECT_EQ(network->catalog_path, town_->CatalogPath());
  }
}

// Each class is saved in the stream form with the fields of its member, so a layer whose classes lack them is refused
// as it is read, and not only when it is saved after the user has changed it.
TEST_F(AnalysisLayerValue, XmlWhoseClassesLackTheFieldsOfTheirMembersDoesNotOpen) {
  // The node refers into the document, so removing its child or setting its attribute changes the
  // XML that is then read.
  const auto first_sublayer = [](const XmlDocument& xml) { return xml.Root().Child(L"Layers").Children().at(0); };
  const struct {
    std::string_view change;
    std::function<void(XmlDocument&)> apply;
    std::string_view error;
  } kCases[] = {
      {"a sublayer without fields", [&](XmlDocument& xml) { first_sublayer(xml).Child(L"Fields").Remove(); },
       R"(The sublayer "Route\Stops" of the layer "Route" does not give the fields of its class "Stops".)"},
      {"an empty sublayer", [&](XmlDocument& xml) { first_sublayer(xml).SetAttribute(L"xsi:nil", L"true"); },
       R"(The layer "Route" has an empty sublayer.)"},
  };
  for (const auto& [change, apply, error] : kCases) {
    // Each case starts from new XML, so that one change does not carry over into the next.
    XmlDocument xml = ObjectToXml(value_);
    apply(xml);
    const test::Outcome outcome = test::OutcomeOf([&] { ObjectFromXml(xml); });
    EXPECT_EQ(outcome.code, E_INVALIDARG) << change;
    EXPECT_EQ(outcome.description, error) << change;
  }

  // Members without classes are no mismatch: the stream form keeps only the classes.
  XmlDocument xml = ObjectToXml(value_);
  xml.Root().Child(L"ClassDefinitions").Remove();
  const Ref<GPRZLayer> unclassed = Require<GPRZLayer>(ObjectFromXml(xml));
  EXPECT_EQ(Require<GPRZLayer>(LoadObject(SaveObject(unclassed)))->Members().size(), value_->Members().size());

  // Classes without members are what an older document holds, so they open, though the stream form cannot keep them.
  xml = ObjectToXml(value_);
  // The layer has five sublayers and one table for its six classes. Without the table, NoteClass
  // has no member, hence 6 against 5 in the message below.
  xml.Root().Child(L"TableViews").Remove();
  const Ref<GPRZLayer> untabled = Require<GPRZLayer>(ObjectFromXml(xml));
  const test::Outcome saved = test::OutcomeOf([&] { SaveObject(untabled); });
  EXPECT_EQ(saved.code, E_UNEXPECTED);
  EXPECT_EQ(saved.description, R"(The layer "Route" has 6 classes but only 5 sublayers and tables to hold them.)");
}

TEST_F(AnalysisLayerValue, ItsTextIsTheNameOfTheLayer) {
  gp::Parameters parameters{Given({L"layer", {}, Make<GPRZLayerType>()}, value_->GetAsText())};
  // The text carries only the name, so what comes back equals a new value of the layer and has
  // none of the fixture's edits.
  EXPECT_TRUE(Require<GPRZLayer>(parameters[0].value)->IsEqual(LayerValue()));
  EXPECT_EQ(RequireAnalysisLayer(*parameters[0].value, environment_), layer_);
  EXPECT_EQ(OpenNetworkDataSourceFromPath(*parameters[0].value, environment_)->CatalogPath(), town_->CatalogPath());
  // An empty message means that the value is accepted.
  EXPECT_EQ(parameters[0].type->ValidateValue(*parameters[0].value, parameters[0], environment_), GPMessage());
  // The path of a sublayer can be given as text, but validation then refuses it as the wrong data
  // type.
  const gp::Parameter sublayer = Given({L"layer", {}, Make<GPRZLayerType>()}, L"Route/Stops");
  EXPECT_EQ(sublayer.type->ValidateValue(*sublayer.value, sublayer, environment_).code, gp::msg::kWrongDataType);
}

TEST_F(AnalysisLayerValue, OlderDocumentsHoldOnlyTheDefaultLocateSettings) {
  constexpr DocumentVersion kOlder = 200;
  value_->PutSearchToleranceForClass(L"Stops", {30, Units::kFeet});
  XmlDocument xml = ObjectToXml(value_, kOlder);
  // Without this element the XML has no locate settings for single classes.
  xml.Root().Child(L"RZLayerDefinition").Remove();
  for (const Ref<IUnknown>& object : {LoadObject(SaveObject(value_, kOlder)), ObjectFromXml(xml)}) {
    const Ref<GPRZLayer> copy = Require<GPRZLayer>(object);
    // The 30 feet set on Stops are lost, and the class falls back on the layer's 2 miles.
    EXPECT_EQ(copy->GetSearchToleranceForClass(L"Stops"), (gp::LinearUnit{2, Units::kMiles}));
    EXPECT_EQ(copy->GetLocatorAgentsForClass(L"Stops").size(), 2);
    EXPECT_EQ(copy->Members().size(), value_->Members().size());
  }
  EXPECT_THAT(ObjectToXml(value_).ToString(), Not(HasSubstr(L"SearchRadius")));
  // Written at this version, the value reads back as null and not as an error.
  EXPECT_EQ(LoadObject(SaveObject(value_, 5)), nullptr);

  // The solver's name decides the oldest version that can hold the value: with this one, version 3
  // can and version 2 cannot.
  Check(value_->put_GenericProperties(PropertySet::Of({{L"SolverName", L"vehicle routing problem solver"}})));
  EXPECT_FALSE(value_->IsSupportedAtVersion(2));
  EXPECT_TRUE(value_->IsSupportedAtVersion(3));
  // Taking the table away leaves NoteClass without a member, which the stream form cannot hold.
  Check(value_->putref_TableViews({}));
  EXPECT_FAILS(E_UNEXPECTED, SaveObject(value_));
}

TEST_F(AnalysisLayerValue, MembersKeepTheirClasses) {
  // Putting the value's own tables back must not part them from their classes. Notes is checked
  // for this further down.
  Check(value_->putref_TableViews(Get(value_, &GPRZLayer::get_TableViews)));
  // The sublayer's name and its class's name differ, so the class cannot simply be read off the
  // path.
  EXPECT_EQ(value_->GetClassNameForSublayer(L"Route\\Point Barriers"), L"Barriers");
  const LayerClass stops = FindClassBySourceName(layer_->FindClassTable(L"Stops")->Name(), *value_);
  EXPECT_TRUE(stops.is_point);
  EXPECT_TRUE(FindClassBySourceName(layer_->FindClassTable(L"Routes")->Name(), *value_).shape_is_output);
  // Removing the first member moves the others up, and each must keep its own class as it does.
  value_->Remove(0);
  EXPECT_EQ(value_->GetClassNameForSublayer(L"Notes"), L"NoteClass");
  // Assigning replaces everything, the added class included, and a sublayer without a class gives
  // an empty name.
  value_->Assign(LayerValue());
  EXPECT_EQ(value_->GetClassNameForSublayer(L"Notes"), L"");
}

TEST_F(AnalysisLayerValue, AClassGetsItsOwnLocatorOnlyWhenASettingDiffers) {
  // These four calls set what the layer already has, so none of them may create a locator for the
  // class.
  value_->PutSearchToleranceForClass(L"Stops", {2, Units::kMiles});
  value_->PutAllowAutoRelocateForClass(L"Stops", true);
  value_->PutLocatorAgentsForClass(L"Stops", value_->GetLocatorAgentsForClass(L"Stops"));
  EXPECT_FALSE(value_->PutLocatorForClass(L"Stops", *CloneOf(value_->LayerDefinition().locator)));
  EXPECT_EQ(Overrides(), 0);
  value_->PutAllowAutoRelocateForClass(L"Stops", false);
  // The source matches in any case and is switched off. The row for Nowhere matches no source and
  // changes nothing.
  ApplySearchCriteria(*value_, L"STOPS", Given(MakeSearchCriteriaParameter(), L"streets none;Nowhere SHAPE"));
  // Two settings of Stops now differ, but they share one locator.
  EXPECT_EQ(Overrides(), 1);
  EXPECT_TRUE(value_->GetAllowAutoRelocateForClass(L"Barriers"));
  gp::Parameter criteria = Given(MakeSearchCriteriaParameter(), L"");
  FillSearchCriteria(*value_, L"Stops", criteria);
  // Streets went from SHAPE to NONE, while the junctions were at NONE from the start.
  EXPECT_EQ(criteria.Text(), L"Streets NONE;Streets_ND_Junctions NONE");
  FillSearchCriteria(*LayerValue(), L"Stops", criteria);
  EXPECT_EQ(criteria.Text(), L"Streets SHAPE;Streets_ND_Junctions NONE") << "The layer itself is as it was.";
}

TEST_F(AnalysisLayerValue, DescribesItselfToScripts) {
  Check(Require<IRZSolverTravelModeDefinition>(solver_)->ApplyTravelMode(&layer_->Context(),
                                                                         town_->Describe()->TravelModeObjects()[0]));
  // Taken after the travel mode is applied. The fixture's value was made before that and would not
  // show it.
  const Ref<GPRZLayer> value = LayerValue();
  const auto member = [&](const wchar_t* set, const wchar_t* name) {
    // Some descriptions are objects with properties of their own, and this reads one property of
    // such a set.
    return Require<PropertySet>(value->Describe(set).GetObject())->GetProperty(name);
  };
  EXPECT_EQ(value->Describe(L"solvername"), L"Route Solver");
  EXPECT_THAT(value->Describe(L"Restrictions").ToString(), HasSubstr(L"Oneway;"));
  EXPECT_THAT(value->Describe(L"TravelMode").ToString(), HasSubstr(L"Driving Time"));
  EXPECT_EQ(value->Describe(L"MaxValueForHierarchy2"), 2);
  // The 2 miles belong to the fixture's value, so this new one gives the layer's own tolerance.
  EXPECT_EQ(value->Describe(L"SearchTolerance"), L"5000 Meters");
  EXPECT_EQ(value->Describe(L"LocatorCount"), 2);
  // The numbers at the ends of these names count from 0, so this is the second of the two
  // locators.
  EXPECT_EQ(member(L"Locators", L"SnapType1"), L"NONE");
  // An unset start time is empty text here, whereas TimeOfDay below is a value that holds nothing
  // at all.
  EXPECT_EQ(member(L"SolverProperties", L"StartTime"), L"");
  EXPECT_TRUE(member(L"SolverProperties", L"TimeOfDay").IsEmpty());
  EXPECT_EQ(member(L"Parameters", L"ParameterName0"), L"Restriction Usage");
  // A value that was never filled describes a property as empty and does not fail.
  EXPECT_TRUE(Make<GPRZLayer>()->Describe(L"FindClosest").IsEmpty());
}

TEST_F(AnalysisLayerValue, SearchRowsAreCheckedAgainstTheSources) {
  const LocatorAgents agents = value_->GetLocatorAgentsForClass(L"Stops");
  // Each text is paired with the message code it must bring, where 0 means that the row is
  // accepted. The snap type may be in any case, as middle shows.
  const std::pair<const wchar_t*, int32_t> criteria_cases[] = {
      {L"streets middle", 0}, {L"Streets SIDEWAYS", 30316}, {L"Rails SHAPE", 30254}, {L"Streets:2 SHAPE", 30315}};
  for (const auto& [text, code] : criteria_cases) {
    gp::Parameter criteria = Given(MakeSearchCriteriaParameter(), text);
    EXPECT_EQ(ValidateSearchCriteria(criteria, agents, BadRows::kReport), code == 0) << text;
    EXPECT_EQ(criteria.message.code, code) << text;
  }
  gp::Parameter criteria = Given(MakeSearchCriteriaParameter(), L"Rails SHAPE;Streets_ND_Junctions END");
  EXPECT_TRUE(ValidateSearchCriteria(criteria, agents, BadRows::kRemove));
  // The row for Rails is removed, the junctions keep their END, and Streets, which had no row, is
  // added at the end with its default SHAPE.
  EXPECT_EQ(criteria.Text(), L"Streets_ND_Junctions END;Streets SHAPE");
  CheckSearchCriteriaSnapTypes(criteria);
  EXPECT_EQ(criteria.message.code, 30325);

  gp::Parameter queries =
      Given(MakeSearchQueryParameter(), L"Streets Speed > 1;Streets Name =;x.lms/main/Streets Name = 'AB'");
  EXPECT_FALSE(ValidateSearchQuery(queries, agents, town_.network(), BadRows::kReport, messages_));
  // The first two rows are at fault, one for its field and one for its unfinished clause. The
  // third gives its source as a path and is accepted.
  EXPECT_THAT(MessageCodes(), ElementsAre(30255, 30255));
  ValidateSearchQuery(queries, agents, town_.network(), BadRows::kRemove);
  // What remains is the third row, with its path cut down to the source's name.
  EXPECT_THAT(queries.Rows(), ElementsAre(Row{L"Streets", L"Name = 'AB'"}));

  const auto apply = [&](const AgentRows& rows) {
    // Each call starts from a new copy of the full list, so rows that drop agents do not affect
    // the next call.
    LocatorAgents applied = agents;
    const int32_t code = ApplyAgentTables(rows, queries.Rows(), applied).code;
    return std::pair(code, applied.size());
  };
  // The qualified name is matched by its last part in any case. The junctions have no row and are
  // dropped, which leaves one agent.
  EXPECT_THAT(apply({{L"db.owner.STREETS", L"SHAPE"}}), ::testing::Pair(0, 1));
  // The list was copied but not the agents in it, so the clause set through the copy shows here.
  EXPECT_EQ(WhereClauseOf(*agents[0]), L"Name = 'AB'");
  EXPECT_THAT(apply({{L"Streets", L"NONE"}}), ::testing::Pair(30053, 1));
  EXPECT_THAT(apply({{L"Streets", L"SIDEWAYS"}}), ::testing::Pair(30044, 0));
}

// Whatever kind of analysis the layer holds, the XML of each document version that can hold it opens again, and so
// does what is written of it at the current version. Documents before version 4 leave the tables out, so a layer with
// tables read from one keeps classes that its stream form cannot hold.
TEST_F(AnalysisLayerValue, EachKindOpensFromTheXmlOfEachVersionThatHoldsIt) {
  constexpr DocumentVersion kVersions[] = {0,   1,   2,   3,   100, 101, 102, 103, 200, 201, 202, 203, 204,
                                           205, 206, 207, 208, 209, 300, 305, 310, 315, 320, 330, 340};
  constexpr DocumentVersion kFirstWithTables = 4;
  const Guid kSolvers[] = {
      CLSID_RZRouteSolver,           CLSID_RZServiceAreaSolver,        CLSID_RZClosestFacilitySolver,
      CLSID_RZODCostMatrixSolver,    CLSID_RZLocationAllocationSolver, CLSID_RZVRPSolver,
      CLSID_RZLastMileDeliverySolver};
  carto::Map& map = environment_.GetMap();
  const auto network = carto::GetDataConnectionFromDataset(*town_.network());
  size_t written = 0;
  for (const Guid& kind : kSolvers) {
    const Ref<IRZSolver> solver = Create<IRZSolver>(kind);
    const std::wstring name = Get(solver, &IRZSolver::get_DisplayName);
    const Ref<IRZContext> pattern = Get(solver, &IRZSolver::CreateContext, town_->Describe(), name);
    // The first context only serves as a pattern. The one made from it below has its classes in
    // the test's workspace.
    const Ref<IRZContext> context = CreateSolverContext(*solver, *data_, *pattern, name);
    const Ref<AnalysisMapLayer> layer =
        CreateAnalysisMapLayer(CreateAnalysisLayerDefinition(*context, name, network, map), *context, map);
    const Ref<GPRZLayer> value = Require<GPRZLayer>(MakeAnalysisLayerValue(*layer));
    // Some kinds have tables beside their sublayers, and only for these does the version decide
    // whether the stream form works.
    const bool has_tables = !Get(value, &GPRZLayer::get_TableViews).empty();
    for (const DocumentVersion version : kVersions) {
      if (!value->IsSupportedAtVersion(version)) continue;
      ++written;
      const std::wstring xml = ObjectToXml(value, version).ToString();
      Ref<GPRZLayer> copy;
      const test::Outcome opened =
          test::OutcomeOf([&] { copy = Require<GPRZLayer>(ObjectFromXml(XmlDocument::Parse(xml))); });
      // An assertion, since the checks below need the copy.
      ASSERT_EQ(opened.code, S_OK) << name << " at version " << version << ": " << opened.description;
      // Writing the copy at the version it was read from must give the same text, so nothing was
      // lost or added in reading.
      EXPECT_EQ(ObjectToXml(copy, version).ToString(), xml) << name << " at version " << version;
      const test::Outcome rewritten = test::OutcomeOf([&] { ObjectFromXml(ObjectToXml(copy)); });
      EXPECT_EQ(rewritten.code, S_OK) << name << " from version " << version << ": " << rewritten.description;
      const test::Outcome saved = test::OutcomeOf([&] { SaveObject(copy); });
      // With tables, version 3 leaves classes without members and the save fails, while version
      // 100 keeps both and it succeeds. Without tables, each version saves.
      EXPECT_EQ(saved.code, has_tables && version < kFirstWithTables ? E_UNEXPECTED : S_OK)
          << name << " at version " << version << ": " << saved.description;
    }
  }
  // Seven kinds at 25 versions make 175 pairs, of which 12 are not supported. The exact number
  // keeps the test from passing because more pairs were skipped.
  EXPECT_EQ(written, 163);
}

}  // namespace
}  // namespace kovu
