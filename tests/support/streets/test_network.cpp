/*
 * Writes a StreetMap as tables into a workspace, creates and builds a network dataset over them,
 * and then finds its junctions, edges and points by letters. The TestNetwork constructor has
 * MapWriter fill the tables, and TemplateOf supplies the XML that the schema is read from, so
 * table and field names must agree between the two. The lookups go from letters through NodeOf and
 * LinkOf to a node index or a link, and from there to network elements by street OID and a
 * fraction along the street. They therefore rely on the rows keeping the OIDs given in the map.
 */
#include "tests/support/streets/test_network.h"

#include <fmt/format.h>

#include <algorithm>
#include <stdexcept>

#include "platform/framework/files.h"
#include "platform/framework/text.h"
#include "platform/network/template/network_template.h"
#include "platform/store/catalog.h"

namespace kovu::test {
namespace {

// The sample turn has this many links, so the Turns table gets the fields Edge1FCID to Edge5Pos. A
// turn with more links would name fields that the table does not have.
constexpr int kMostTurnEdges = 5;

// A format string: each name in braces is filled in by TemplateOf, so a literal brace would have
// to be doubled. Source and field names here must match the tables that MapWriter creates. For
// trucks the parameter of Height is 4, so a street with a MaxHeight of 3.5 is restricted, since
// 3.5 < 4.
constexpr std::string_view kTemplate = R"(<NetworkDataset name="Streets_ND">
  <Sources>
    <EdgeSource name="Streets" connectivity="anyVertex"/>
    {crossings}
    <TurnSource name="Turns"/>
  </Sources>
  <Attributes>
    <Cost name="Minutes" units="Minutes" useByDefault="true">
      <Field source="Streets" direction="along">!FT_Minutes!</Field>
      <Field source="Streets" direction="against">!TF_Minutes!</Field>
      {other_minutes}
    </Cost>
    <Cost name="Meters" units="Meters"><Field source="Streets">!Shape!</Field></Cost>
    <Restriction name="Oneway" useByDefault="true">
      <Field source="Streets" direction="along">!Oneway! in ("TF", "N")</Field>
      <Field source="Streets" direction="against">!Oneway! in ("FT", "N")</Field>
    </Restriction>
    <Restriction name="TurnRestriction" useByDefault="true"><Field source="Turns">!Banned!</Field></Restriction>
    <Restriction name="Height">
      <Parameter name="Vehicle Height" type="double" default="0"/>
      <Function source="Streets" attribute="MaxHeight" operator="&lt;" parameter="Vehicle Height"/>
    </Restriction>
    <Restriction name="Toll" usage="AVOID_HIGH">
      <Field source="Streets">!Toll!</Field><Field source="Turns">!Toll!</Field>{crossing_toll}
    </Restriction>
    <Descriptor name="MaxHeight" units="Meters"><Field source="Streets">!MaxHeight!</Field></Descriptor>
    <Descriptor name="RoadClass" type="integer"><Field source="Streets">!RoadClass!</Field></Descriptor>
    <Descriptor name="TimeZone" type="integer"><Constant default="edge">1</Constant></Descriptor>
    <Hierarchy name="Hierarchy" levelMaxima="1 2 3"><Field source="Streets">!Hierarchy!</Field></Hierarchy>
    {travel_time}
  </Attributes>
  {traffic}
  {zones}
  <TravelModes default="Driving Time">
    <TravelMode name="Driving Time" impedance="Minutes" time="Minutes" distance="Meters">
      <Use restriction="Oneway"/><Use restriction="TurnRestriction"/>
    </TravelMode>
    <TravelMode name="Driving Distance" impedance="Meters" time="Minutes" distance="Meters">
      <Use restriction="Oneway"/><Use restriction="TurnRestriction"/>
    </TravelMode>
    <TravelMode name="Trucking Time" type="TRUCK" impedance="Minutes" time="Minutes" distance="Meters">
      <Use restriction="Oneway"/><Use restriction="TurnRestriction"/><Use restriction="Height"/>
      <Set attribute="Height" parameter="Vehicle Height" value="4"/>
    </TravelMode>
  </TravelModes>
  <Directions length="Meters" time="Minutes" roadClass="RoadClass" defaultUnits="Meters">
    <Source name="Streets"><StreetName base="Name"/></Source>
  </Directions>
</NetworkDataset>)";

// H0 to H23 are the fields that WriteProfiles creates, one for each hour; Weekday and Weekend are
// fields of the table from WriteTraffic.
constexpr std::string_view kTraffic = R"(<HistoricalTraffic>
    <Profiles table="Profiles" firstSlice="H0" lastSlice="H23" sliceMinutes="60"/>
    <Join table="Traffic" freeFlowMinutes="Minutes" sunday="Weekend" monday="Weekday" tuesday="Weekday"
          wednesday="Weekday" thursday="Weekday" friday="Weekday" saturday="Weekend"/>
  </HistoricalTraffic>)";

// Decides both whether the template names the Crossings source and whether its table is written.
// The two must agree, or the template would name a table that does not exist.
bool HasCrossings(const StreetMap& map) { return std::ranges::any_of(map.nodes, &MapNode::has_feature); }

// Parts that the map does not need become empty strings, so the template never refers to tables
// that MapWriter leaves out.
std::string TemplateOf(const StreetMap& map) {
  const auto when = [](bool condition, std::string_view text) { return std::string(condition ? text : ""); };
  // Needs no condition, because WriteTurns creates its table even for a map without turns.
  std::string other_minutes = R"(<Field source="Turns">!Minutes!</Field>)";
  other_minutes += when(HasCrossings(map), R"(<Field source="Crossings">!Minutes!</Field>)");
  if (const auto& delays = map.turn_delays) {
    other_minutes += fmt::format(R"(<TurnDelay default="turn"><Delay turn="straight" seconds="{}"/>
        <Delay turn="right" seconds="{}"/><Delay turn="reverse" seconds="{}"/><Delay turn="left" seconds="{}"/></TurnDelay>)",
                                 delays->straight, delays->right, delays->reverse, delays->left);
  }
  // Repeats the turn and crossing costs of Minutes, so that both costs charge the same for them
  // and differ only on streets.
  const std::string travel_time =
      R"(<Cost name="TravelTime" units="Minutes"><Traffic source="Streets" timeNeutral="Minutes"/>)" + other_minutes +
      "</Cost>";
  const std::string zones =
      R"(<TimeZones attribute="TimeZone"><Zone id="1" name=")" + ToUtf8(map.time_zone) + R"("/></TimeZones>)";
  // The names of the arguments are matched at run time, so a placeholder without an argument
  // throws here. The inserted texts are not scanned for placeholders again, so braces in them
  // would stay as they are.
  return fmt::format(
      fmt::runtime(kTemplate), fmt::arg("crossings", when(HasCrossings(map), R"(<JunctionSource name="Crossings"/>)")),
      fmt::arg("crossing_toll", when(HasCrossings(map), R"(<Field source="Crossings">!Toll!</Field>)")),
      fmt::arg("other_minutes", other_minutes), fmt::arg("travel_time", when(!map.profiles.empty(), travel_time)),
      fmt::arg("traffic", when(!map.profiles.empty(), kTraffic)),
      fmt::arg("zones", when(!map.time_zone.empty(), zones)));
}

// Made on the first call and shared by later ones. Its unit is the metre, as in the drawings.
Ref<SpatialReference> Utm32() {
  static const Ref<SpatialReference> reference = SpatialReference::FromCode(32632);
  return reference;
}

Vertex VertexOf(const MapNode& node) { return {node.x, node.y}; }

// Takes the nodes in the order given and keeps repeated ones, so the nodes of "ABCA" give a closed
// line.
Ref<Geometry> LineOf(const StreetMap& map, const std::vector<int>& nodes, const Ref<SpatialReference>& reference) {
  std::vector<Vertex> vertices;
  for (const int node : nodes) vertices.push_back(VertexOf(map.nodes[node]));
  return MakePolyline(vertices, reference);
}

/// Writes the tables of a map.
class MapWriter {
 public:
  // Keeps references only, so the map and the dataset must outlive the writer.
  MapWriter(const StreetMap& map, const FeatureDataset& dataset) : map_(map), dataset_(dataset) {}

  // Streets come first: the rows for turns and traffic store the class id of the table that
  // WriteStreets puts in streets_. The conditions are those that TemplateOf uses.
  void Write() {
    WriteStreets();
    WriteTurns();
    if (HasCrossings(map_)) WriteCrossings();
    if (!map_.profiles.empty()) WriteProfiles();
    if (!map_.profiles.empty()) WriteTraffic();
  }

 private:
  using Values = std::vector<std::pair<std::wstring, Variant>>;

  // Whatever is neither text nor a double becomes an integer field. That includes null, which is
  // how the Weekend field gets its type from a sample without a value.
  static FieldType TypeOf(const Variant& value) {
    return value.IsText() ? FieldType::kString : value.Type() == VT_R8 ? FieldType::kDouble : FieldType::kInteger;
  }

  /// The sample gives the names and types of the fields.
  Ref<Table> Create(std::wstring name, GeometryType shapes, const Values& sample) const {
    // The sample only shapes the definition and is not inserted. Tables without shapes are created
    // in the workspace itself, those with shapes inside the feature dataset, whose spatial
    // reference they take.
    TableDefinition definition{.name = std::move(name), .fields = {MakeIdField()}};
    for (const auto& [field, value] : sample) definition.fields.push_back({field, TypeOf(value)});
    if (shapes == GeometryType::kNull) return dataset_.GetWorkspace()->CreateTable(definition);
    definition.fields.push_back(MakeShapeField({shapes, dataset_.GetSpatialReference()}));
    return dataset_.CreateTable(definition);
  }

  // Stores the row under the caller's OID instead of a newly assigned one. Turns, traffic rows and
  // EdgeOf refer to streets by the OID in the map, and would miss them if the store numbered the
  // rows itself.
  static void Insert(Table& table, int64_t oid, const Values& values, const Geometry* shape = nullptr) {
    const Ref<Row> row = table.CreateRowBuffer();
    for (const auto& [field, value] : values) row->Set(field, value);
    if (shape) row->SetShape(shape);
    row->SetId(oid);
    table.InsertKeepingId(*row);
  }

  static Values ValuesOf(const MapStreet& street) {
    // Indexed by closed along, then closed against. A street closed only against its digitized
    // direction gives [0][1], "FT", which the Oneway restriction of the template forbids in the
    // against direction; one closed both ways gives "N".
    constexpr const wchar_t* kOneway[2][2] = {{L"", L"FT"}, {L"TF", L"N"}};
    return {{L"Name", street.name},
            {L"FT_Minutes", street.minutes[0]},
            {L"TF_Minutes", street.minutes[1]},
            {L"Oneway", kOneway[street.closed[0]][street.closed[1]]},
            {L"Hierarchy", street.hierarchy},
            {L"RoadClass", street.road_class},
            {L"MaxHeight", street.max_height},
            {L"Toll", int{street.toll}}};
  }

  Values ValuesOf(const MapTurn& turn) const {
    // "Y" when the turn leaves its first street at the digitized end, "N" when it travels against
    // the digitized direction and so leaves at the start.
    Values values{{L"Edge1End", turn.links[0].against ? L"N" : L"Y"},
                  {L"Banned", int{turn.banned}},
                  {L"Minutes", turn.minutes},
                  {L"Toll", int{turn.toll}}};
    for (int n = 0; const MapLink& link : turn.links) {
      // The increment belongs to this line; the two below reuse n, so the first link fills
      // Edge1FCID, Edge1FID and Edge1Pos.
      values.emplace_back(Format(L"Edge{}FCID", ++n), streets_->ClassId());
      values.emplace_back(Format(L"Edge{}FID", n), map_.streets[link.street].oid);
      // The middle of the link lies inside it, whereas an end may be shared with the next link of
      // the same street. A link from 0.5 to 1 gives 0.75, and so does the same link travelled from
      // 1 to 0.5.
      values.emplace_back(Format(L"Edge{}Pos", n), (link.from + link.to) / 2);
    }
    return values;
  }

  void WriteStreets() {
    streets_ = Create(L"Streets", GeometryType::kPolyline, ValuesOf(MapStreet()));
    for (const MapStreet& street : map_.streets)
      Insert(*streets_, street.oid, ValuesOf(street), LineOf(map_, street.nodes, dataset_.GetSpatialReference()));
  }

  void WriteTurns() const {
    const Ref<Table> table =
        Create(L"Turns", GeometryType::kPolyline, ValuesOf(MapTurn{.links = std::vector<MapLink>(kMostTurnEdges)}));
    for (const MapTurn& turn : map_.turns) {
      // Each link starts at the node where the one before it ended, so its first node is skipped.
      // Links A-B and B-C give the line A, B, C, with B once.
      std::vector<int> nodes = {turn.links[0].nodes[0]};
      for (const MapLink& link : turn.links) nodes.insert(nodes.end(), link.nodes.begin() + 1, link.nodes.end());
      Insert(*table, turn.oid, ValuesOf(turn), LineOf(map_, nodes, dataset_.GetSpatialReference()));
    }
  }

  void WriteCrossings() const {
    const auto values = [](const MapNode& node) {
      return Values{{L"Minutes", node.minutes}, {L"Toll", int{node.toll}}};
    };
    const Ref<Table> table = Create(L"Crossings", GeometryType::kPoint, values({}));
    for (int64_t oid = 0; const MapNode& node : map_.nodes) {
      // Counts the nodes without a feature too, so the OID is the index of the node plus 1: if
      // only nodes 0 and 2 have features, their OIDs are 1 and 3.
      ++oid;
      if (node.has_feature)
        Insert(*table, oid, values(node), MakePoint(VertexOf(node), dataset_.GetSpatialReference()));
    }
  }

  void WriteProfiles() const {
    const auto values = [](const std::array<double, 24>& profile) {
      Values hours;
      // The size is read before the new element is added, so the names run from H0 to H23.
      for (const double factor : profile) hours.emplace_back(Format(L"H{}", hours.size()), factor);
      return hours;
    };
    const Ref<Table> table = Create(L"Profiles", GeometryType::kNull, values({}));
    // The profile at index i gets the OID i + 1, which is the number that WriteTraffic stores in
    // Weekday.
    for (int64_t oid = 0; const auto& profile : map_.profiles) Insert(*table, ++oid, values(profile));
  }

  // Writes one row for each direction that has traffic. Against the digitized direction the
  // positions run from 1 to 0, and the free-flow minutes and the profile are those of that
  // direction. Weekend is null in every row, so the table names no profile for Saturday and
  // Sunday.
  void WriteTraffic() const {
    const auto values = [&](const MapStreet& street, bool against) {
      return Values{{L"EdgeFCID", streets_->ClassId()},    {L"EdgeFID", street.oid},
                    {L"EdgeFrmPos", against ? 1.0 : 0.0},  {L"EdgeToPos", against ? 0.0 : 1.0},
                    {L"Minutes", street.minutes[against]}, {L"Weekday", street.profile[against] + 1},
                    {L"Weekend", Variant::Null()}};
    };
    const Ref<Table> table = Create(L"Traffic", GeometryType::kNull, values({}, false));
    for (int64_t oid = 0; const MapStreet& street : map_.streets) {
      for (const bool against : {false, true}) {
        // A negative profile index means that the direction has no traffic; a direction with
        // negative minutes gets no row either.
        if (street.profile[against] >= 0 && street.minutes[against] >= 0)
          Insert(*table, ++oid, values(street, against));
      }
    }
  }

  const StreetMap& map_;
  const FeatureDataset& dataset_;
  Ref<Table> streets_;
};

}  // namespace

TestNetwork::TestNetwork(const TestNetwork&) = default;
TestNetwork::TestNetwork(TestNetwork&&) noexcept = default;
TestNetwork& TestNetwork::operator=(const TestNetwork&) = default;
TestNetwork& TestNetwork::operator=(TestNetwork&&) noexcept = default;
TestNetwork::~TestNetwork() = default;

TestNetwork::TestNetwork(StreetMap map, Ref<Workspace> workspace,
                         const std::function<void(NetworkSchema&, Workspace&)>& adapt)
    : map_(std::move(map)), workspace_(workspace ? workspace : CreateMemoryWorkspace()) {
  // Covers the tables, the changes made by adapt and the creation of the network. An exception in
  // any of these leaves the constructor before Commit.
  EditScope edit(workspace_);
  // An existing dataset keeps its spatial reference, and the map's coordinates are written
  // unchanged, not projected into it.
  const Ref<FeatureDataset> dataset = workspace_->Contains(L"main", DatasetType::kFeatureDataset)
                                          ? workspace_->OpenFeatureDataset(L"main")
                                          : workspace_->CreateFeatureDataset(L"main", Utm32());
  MapWriter(map_, *dataset).Write();
  NetworkSchema schema = ReadNetworkTemplate(TemplateOf(map_));
  // Runs when the tables are filled but the network does not exist yet, so it can change both the
  // schema and the rows that the build will read.
  if (adapt) adapt(schema, *workspace_);
  network_ = CreateNetworkDataset(*dataset, std::move(schema));
  edit.Commit();
  // Follows the commit, and must come before any lookup of junctions or edges.
  network_->Build();
}

// Compares coordinates exactly, unlike LetterAt, so it finds a junction only where the network
// holds the very values of the map. Ids run from 1 up to and including the count. Without a match
// the result is a default Junction, not an exception.
Junction TestNetwork::JunctionOf(int node) const {
  for (ElementId id = 1; id <= network_->ElementCount(ElementType::kJunction); ++id) {
    const Junction junction = network_->JunctionById(id);
    if (junction.X() == map_.nodes[node].x && junction.Y() == map_.nodes[node].y) return junction;
  }
  return {};
}

Edge TestNetwork::EdgeOf(const MapLink& link) const {
  // EdgeAt gives the edge in the digitized direction, so a link against it needs the opposite
  // edge. The middle of the link avoids its ends, where two edges of a street may meet.
  const Edge edge = EdgeOf(MapPlace{.street = link.street, .position = (link.from + link.to) / 2});
  return link.against ? edge.Opposite() : edge;
}

Edge TestNetwork::EdgeOf(const MapPlace& place) const {
  return network_->EdgeAt(kStreetsSource, map_.streets[place.street].oid, place.position);
}

Ref<Geometry> TestNetwork::PointOf(const MapPlace& place) const {
  const Ref<SpatialReference> reference = network_->GetSpatialReference();
  // A node takes precedence; the street and the position count only when node is negative.
  if (place.node >= 0) return MakePoint(VertexOf(map_.nodes[place.node]), reference);
  return LineOf(map_, map_.streets[place.street].nodes, reference)->PointAt(place.position);
}

MapPlace TestNetwork::At(char letter) const { return {.node = NodeOf(map_, letter)}; }

MapPlace TestNetwork::Midway(std::string_view letters, double fraction) const {
  const MapLink link = LinkOf(map_, letters);
  // The fraction is measured in the direction of travel, the position in the digitized one. For a
  // link from 1 to 0, a fraction of 0.25 gives 1 + 0.25 * (0 - 1) = 0.75.
  return {.street = link.street, .position = link.from + fraction * (link.to - link.from)};
}

Edge TestNetwork::EdgeOf(std::string_view letters) const { return EdgeOf(LinkOf(map_, letters)); }

// Uses the nodes of the link in travel order, so "BA" measures the fraction from B and has its
// right side where "AB" has its left.
Ref<Geometry> TestNetwork::Point(std::string_view letters, double fraction, double right) const {
  const Ref<SpatialReference> reference = network_->GetSpatialReference();
  return MakePoint(OffsetPointAt(LineOf(map_, LinkOf(map_, letters).nodes, reference)->Curve(), fraction, right),
                   reference);
}

char TestNetwork::LetterAt(double x, double y) const {
  const auto node = std::ranges::find_if(map_.nodes, [&](const MapNode& each) {
    // Allows for coordinates that differ slightly, such as those of a computed line. A node
    // without a letter also gives '?'.
    return Distance(VertexOf(each), {x, y}) < 0.01;
  });
  return node == map_.nodes.end() || node->letter == 0 ? '?' : node->letter;
}

std::string TestNetwork::LettersOn(const Geometry& line) const {
  std::string letters;
  char last = '?';
  for (const Vertex& vertex : line.Vertices()) {
    // Vertices without a letter also update `last`. Vertices at A, A, B give "AB", but A, an
    // unlettered vertex and A again give "AA", because the line left A and came back.
    const char letter = LetterAt(vertex.x, vertex.y);
    if (std::exchange(last, letter) != letter && letter != '?') letters += letter;
  }
  return letters;
}

std::string BuildErrors(const NetworkDataset& network) {
  return std::filesystem::exists(network.BuildErrorFile()) ? ReadFile(network.BuildErrorFile()) : "";
}

int NodeOf(const StreetMap& map, char letter) {
  const auto node = std::ranges::find(map.nodes, letter, &MapNode::letter);
  if (node == map.nodes.end()) throw std::invalid_argument(fmt::format("The drawing has no {}.", letter));
  return static_cast<int>(node - map.nodes.begin());
}

// Only the first and the last letter count, so "ABC" looks for a single link from A to C. The
// letters must not be empty. "AB" and "BA" are different links; if several links join the same two
// nodes, the first in the order of Links() is returned.
MapLink LinkOf(const StreetMap& map, std::string_view letters) {
  for (const MapLink& link : map.Links()) {
    if (link.nodes.front() == NodeOf(map, letters.front()) && link.nodes.back() == NodeOf(map, letters.back()))
      return link;
  }
  throw std::invalid_argument(fmt::format("The drawing has no street {}.", letters));
}

}  // namespace kovu::test
