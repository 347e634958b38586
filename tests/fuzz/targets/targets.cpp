/*
 * Holds the table of fuzz targets, each a name with a function that makes well-formed seed inputs
 * and a function that reads arbitrary bytes as one format. Accepts runs one reader and turns the
 * exceptions by which the engines refuse bad input into false. Other exceptions pass through it,
 * which is how a reader reports a broken promise: it throws std::logic_error when something read
 * and written again comes out changed. Formats with a checksum are sealed again before they are
 * read, so that changed bytes reach the parser behind it. Networks, tables and temporary folders
 * are function-local statics shared by all inputs of a process, so readers empty, overwrite or
 * restore them for each input.
 */
#include "tests/fuzz/targets/targets.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <nlohmann/json.hpp>
#include <optional>
#include <random>
#include <sstream>
#include <stdexcept>

#include "engines/polygons/cell_chain_codec.h"
#include "engines/search/od_search.h"
#include "engines/search/rt_search.h"
#include "hosts/server/server_config.h"
#include "platform/cartography/feature_expression.h"
#include "platform/cartography/layer_package.h"
#include "platform/cartography/map.h"
#include "platform/cartography/table_view.h"
#include "platform/com/calls.h"
#include "platform/com/class_registry.h"
#include "platform/framework/arrow/arrow_file.h"
#include "platform/framework/files.h"
#include "platform/framework/gzip.h"
#include "platform/framework/object_stream.h"
#include "platform/framework/soap_envelope.h"
#include "platform/framework/xml_serialize.h"
#include "platform/framework/zip_archive.h"
#include "platform/geometry/spatial_reference.h"
#include "platform/geoprocessing/data_type.h"
#include "platform/geoprocessing/environment.h"
#include "platform/geoprocessing/gp_server.h"
#include "platform/http/http_client.h"
#include "platform/network/build_record.h"
#include "platform/network/expression/expression.h"
#include "platform/network/graph_format.h"
#include "platform/network/live_feeds.h"
#include "platform/network/network_dataset.h"
#include "platform/network/openlr_cache.h"
#include "platform/network/template/network_template.h"
#include "platform/network/traffic_table.h"
#include "platform/store/catalog.h"
#include "platform/store/geopackage/shape_blob.h"
#include "platform/store/sql_query.h"
#include "tests/fuzz/targets/folder_tables.h"
#include "tests/fuzz/targets/http_answer.h"
#include "tests/fuzz/targets/locations.h"
#include "tests/fuzz/targets/route_index.h"
#include "tests/fuzz/targets/sample_objects.h"
#include "tests/fuzz/targets/server_requests.h"
#include "tests/fuzz/targets/service_area_index.h"
#include "tests/fuzz/targets/traversal.h"
#include "tests/support/basics/test_data.h"
#include "tests/support/basics/zip_by_hand.h"
#include "tests/support/streets/random_streets.h"
#include "tests/support/streets/test_network.h"
#include "travexor/directions/core/model/errors.h"
#include "travexor/directions/core/text/resources.h"
#include "travexor/gptools/framework/layer_value.h"
#include "travexor/gptools/framework/map_layer_value.h"
#include "travexor/gptools/helpers/service_network_description.h"
#include "travexor/gptools/helpers/service_route_data.h"
#include "travexor/gptools/network_dataset/traffic_tool_support.h"
#include "travexor/interfaces/class_ids/solvers.h"
#include "travexor/interfaces/solver.h"
#include "travexor/module/object_map.h"
#include "travexor/routeindex/index_error.h"
#include "travexor/server/rest/locate_inputs.h"
#include "travexor/server/rest/rows_record_set.h"
#include "travexor/server/rest/solve_request.h"
#include "travexor/snap/road_properties.h"
#include "travexor/snap/snap_to_roads_object.h"
#include "travexor/solvers/vehicle_routing/engine_selection.h"
#include "travexor/traffic/openlr/config/openlr_error.h"
#include "travexor/traffic/openlr/config/traffic_config.h"
#include "travexor/traffic/openlr/decode/base64_text.h"
#include "travexor/traffic/openlr/decode/physical_format.h"
#include "travexor/traffic/openlr/feeds/decode_runner.h"
#include "travexor/traffic/openlr/feeds/incidents.h"
#include "travexor/traffic/openlr/feeds/tds_files.h"
#include "travexor/traffic/providers/incident_converters.h"
#include "travexor/traffic/providers/provider_description.h"
#include "travexor/traffic/providers/speed_file.h"
#include "travexor/traffic/providers/tomtom_flow_reader.h"
#include "travexor/traffic/providers/trafficml_flow_converter.h"
#include "travexor/traffic/traffic_flow.pb.h"

namespace kovu::fuzz {
namespace {

namespace directions = travexor::directions;
using Seeds = std::vector<std::string>;

// The size goes along with the pointer, so zero bytes within the data survive. A conversion from
// the pointer alone would end the text at the first of them.
template <class Byte>
std::string ToText(const std::vector<Byte>& bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// The town is built at the first call and kept until the process ends. Its generator starts from a
// fixed seed and must be declared before the town, whose initializer draws from it. Readers use
// this network as a sound reference beside the fuzzed data, so none of them may change it; what
// has to be changed belongs in StoredNetwork.
const test::TestNetwork& SmallNetwork() {
  static std::mt19937 random(1);
  static const test::TestNetwork town(test::RandomStreetMap(random, {3, 3, true, true}));
  return town;
}

/// The town's template, one written from a schema, and the real networks' templates where the build has them.
Seeds TemplateSeeds() {
  Seeds seeds = {ReadFile(TRAVEXOR_TOWN_TEMPLATE), WriteNetworkTemplate(SmallNetwork()->schema())};
  // Without the test data there are two seeds, with it five. The real networks are left out rather
  // than required, so the target also runs in a build that has only the town.
  if (!test::TestData().empty()) {
    for (const char* network : {"liechtenstein", "moscow", "new-york"})
      seeds.push_back(ReadFile(test::TestData() / "streets" / (std::string(network) + ".xml")));
  }
  return seeds;
}
// The written text is dropped. Writing serves to walk the whole schema that was read, so that a
// template which parses must also be one that can be written.
void ReadTemplate(const std::string& input) { WriteNetworkTemplate(ReadNetworkTemplate(input)); }

Seeds GraphSeeds() { return {ToText(EncodeGraph(SmallNetwork()->graph()))}; }
// Sealed anew, or the checksum would stop every change at the door.
void ReadGraph(const std::string& input) {
  // The input is copied because sealing changes the bytes in place, and because the graph is made
  // from a vector of std::byte.
  std::vector<std::byte> bytes(input.size());
  std::ranges::copy(std::as_bytes(std::span(input)), bytes.begin());
  SealGraph(bytes);
  const auto graph = std::make_shared<const Graph>(bytes);
  // Only the graph comes from the input. The schema is a copy of the sound town's, so a fuzzed
  // graph may disagree with it in its counts and numbers, and the view has to cope with that or
  // refuse.
  const rz::tn::View view(AttributeValues(graph, std::make_shared<NetworkSchema>(SmallNetwork()->schema())),
                          rz::tn::Backtrack_policy::never);
  std::vector<rz::Search_location> places;
  for (const test::MapStreet& street : SmallNetwork().map().streets) {
    // The midpoints of the first four streets become the places; later streets pass through the
    // loop without effect. The street ids come from the sound map, so a fuzzed graph can be asked
    // for a street that it no longer holds.
    if (places.size() < 4) places.push_back({view.locate({test::TestNetwork::kStreetsSource, street.oid, 0.5})});
  }
  // The attribute's number is looked up in the sound network, not in the fuzzed one, so the
  // searches always ask for the same attribute.
  const int32_t impedance = SmallNetwork().AttributeId(L"TravelTime");
  // The same places serve as origins and destinations, so with four of them the search covers 16
  // pairs, among them each place to itself.
  rz::Od_search(view, impedance).run(places, places, {{impedance}, rz::Search_time::depart_at(TimeOfDay{46000.3})});
  // Taking the first and the last place needs at least one of them, as first(1) and last(1) of an
  // empty span are undefined. With a single place both spans name the same one, and the search
  // runs from it to itself.
  rz::Rt_search(view, impedance).search(std::span(places).first(1), std::span(places).last(1));
}

/// A built network of its own, whose stored definition and graph file the targets below replace.
const test::TestNetwork& StoredNetwork() {
  // This is a town apart from SmallNetwork, with its own generator, so that a definition or graph
  // file replaced here never reaches the targets that rely on the other.
  static std::mt19937 random(2);
  static const test::TestNetwork town(test::RandomStreetMap(random, {3, 2, true, true}));
  return town;
}

/// Puts the record back as it was, whatever the target has done.
class RestoredRecord {
 public:
  // Copies the record as it stands, so the object must be made before the first change is put. The
  // record has to exist, as the result of FindRecord is dereferenced at once.
  explicit RestoredRecord(Workspace& workspace)
      : workspace_(workspace), record_(*workspace.FindRecord(StoredNetwork()->schema().name)) {}
  // A copy would put the record back a second time at its own end, possibly over a change made in
  // between.
  RestoredRecord(const RestoredRecord&) = delete;
  // Runs also when the target leaves by an exception, which is the usual end of a refused input.
  // Without it the next input would start from the definition or state of the one before.
  ~RestoredRecord() { workspace_.PutRecord(record_); }
  const DatasetRecord& record() const { return record_; }

 private:
  // Held by reference, so the workspace must outlive this object. Here it belongs to the static
  // network.
  Workspace& workspace_;
  // A copy of its own rather than a pointer to the stored record, since the stored one is what
  // gets replaced.
  DatasetRecord record_;
};

/// After the header of magic, version and checksum.
constexpr size_t kBuildHashOffset = 24;

// The path depends on the dataset's id and its build hash, so a record with another hash leads to
// another file. ReadNetworkGraph relies on this to give each input a file of its own.
std::filesystem::path StoredGraphPath() {
  return BuildFiles(*StoredNetwork().workspace(), StoredNetwork()->Id()).GraphPath(StoredNetwork()->BuildHash());
}

// Opens the network by name, so it reads whatever record the caller has put in the workspace just
// before. Opening alone may not touch everything, so the description, the forward star and a few
// edges are asked for as well.
void UseNetwork(Workspace& workspace) {
  const Ref<NetworkDataset> network = OpenNetworkDataset(workspace, StoredNetwork()->schema().name);
  network->Describe();
  network->CreateForwardStar();
  // Edge ids are counted from 1 here. A count of 3 asks for the edges 1 to 3, a count of 1000 only
  // for 1 to 4, and a count of zero or below asks for none, so a huge count in a fuzzed file
  // doesn't make a long loop.
  for (int32_t edge = 1; edge <= std::min<int64_t>(network->ElementCount(ElementType::kEdge), 4); ++edge) {
    network->EdgeById(edge);
  }
}

Seeds DefinitionSeeds() {
  return {ToUtf8(StoredNetwork().workspace()->FindRecord(StoredNetwork()->schema().name)->definition)};
}
// As a database that someone sends has it: the text in the network's record, read when the network opens.
void ReadStoredDefinition(const std::string& input) {
  Workspace& workspace = *StoredNetwork().workspace();
  // Made before the record is changed and destroyed after UseNetwork has returned or thrown, so
  // the changed definition is in place for exactly one input.
  const RestoredRecord restored(workspace);
  // Starts from the stored record, so that every field but the definition stays as the build left
  // it.
  DatasetRecord changed = restored.record();
  changed.definition = FromUtf8(input);
  workspace.PutRecord(changed);
  UseNetwork(workspace);
}

Seeds NetworkGraphSeeds() { return {ReadFile(StoredGraphPath())}; }
// The file that the network opens, sealed anew so that changes get past the checksum. Each input is a build of its
// own, as open graph files are shared by their name; the build hash is written in unless the input is too short.
void ReadNetworkGraph(const std::string& input) {
  // Counts on through the whole process, so no two inputs share a hash and thereby a graph file
  // name.
  static uint32_t builds = 3;
  Workspace& workspace = *StoredNetwork().workspace();
  const RestoredRecord restored(workspace);
  DatasetRecord changed = restored.record();
  BuildRecord build = BuildRecord::FromText(changed.state);
  // The first input gets 4, the next 5, and so on. If the number reached is the hash of the real
  // build, it is stepped over: were that hash 4, the first input would get 5. Otherwise the input
  // would overwrite, and afterwards remove, the file that NetworkGraphSeeds reads.
  build.hash = ++builds == StoredNetwork()->BuildHash() ? ++builds : builds;
  changed.state = build.ToText();
  // The record has to name the new hash before the network is opened, as the hash decides which
  // graph file belongs to it.
  workspace.PutRecord(changed);

  std::vector<std::byte> bytes(input.size());
  std::ranges::copy(std::as_bytes(std::span(input)), bytes.begin());
  // The hash is written only if it fits whole behind the header's first 24 bytes. A shorter input
  // is left as it is, and is sealed and opened all the same, so truncated files are tried too.
  if (bytes.size() >= kBuildHashOffset + sizeof build.hash) {
    std::memcpy(bytes.data() + kBuildHashOffset, &build.hash, sizeof build.hash);
  }
  // Sealing comes after the hash is written, since a change to the bytes afterwards would no
  // longer match the checksum.
  SealGraph(bytes);
  const BuildFiles files(workspace, StoredNetwork()->Id());
  WriteFile(files.GraphPath(build.hash), {reinterpret_cast<const char*>(bytes.data()), bytes.size()});
  // Takes the graph file away however the function ends, so files don't pile up over many inputs.
  // It is declared last and thus destroyed first: the file goes while BuildFiles, which it refers
  // to, still lives, and the record is restored after that.
  struct Removed {
    ~Removed() { files.Remove(hash); }
    const BuildFiles& files;
    uint32_t hash;
  } removed{files, build.hash};
  UseNetwork(workspace);
}

// Each sample shape gives one blob, written with the reference number 4326 and in the multi-part
// form of WKB.
Seeds ShapeSeeds() {
  Seeds seeds;
  for (const Ref<Geometry>& shape : SampleShapes()) {
    Bytes blob;
    geopackage::WriteShapeBlob(*shape, 4326, WkbForm::kMulti, blob);
    seeds.push_back(ToText(blob));
  }
  return seeds;
}
// The bounds are read by a call of their own, ahead of the full decoding, so both ways into a blob
// are tried. A blob refused by the first never reaches the second.
void ReadShape(const std::string& input) {
  geopackage::ShapeBlobBounds(input);
  // The decoded shape is written out as WKB so that its parts and points are used, not just
  // created.
  ToWkb(*geopackage::ReadShapeBlob(input, nullptr));
}

// Together the seeds bring in the three ways of writing a name (bare, in double quotes, in
// brackets), LIKE with an escape, arithmetic, function calls, COALESCE and both date literals, so
// that mutations start near each part of the grammar.
Seeds WhereSeeds() {
  return {"a IN (1, 2.5) AND NOT (\"b\" LIKE 'x\\%_' ESCAPE '\\' OR [c] IS NOT NULL)",
          "-a * 3 % 2 / c BETWEEN ABS(a) AND LENGTH(UPPER(b) || TRIM(SUBSTRING(b, 2, 1)))",
          "COALESCE(a, 1) <> 2 OR b = '' OR c > 1e3 OR d >= TIMESTAMP '2024-05-17 08:30:00' OR d < DATE '2024-05-18'"};
}
void ReadWhere(const std::string& input) {
  // One value of each of four types. The text holds a percent sign, which is also a wildcard of
  // LIKE, and the number 0.0 lets a clause divide by zero.
  const std::pair<FieldType, Variant> samples[] = {{FieldType::kInteger, 7},
                                                   {FieldType::kString, L"x%y"},
                                                   {FieldType::kDouble, 0.0},
                                                   {FieldType::kDate, OleDate{45429}}};
  SqlQuery query(FromUtf8(input));
  std::vector<FieldType> types;
  std::vector<Variant> values;
  // How many columns there are depends on the clause, so types and values are dealt out by
  // position, starting over after the fourth: the first column is the integer 7, the second the
  // text, and the fifth the integer again. Both lists thus always have one entry per column.
  for (size_t i = 0; i < query.QueryExpressionColumns().size(); ++i) {
    types.push_back(samples[i % std::size(samples)].first);
    values.push_back(samples[i % std::size(samples)].second);
  }
  // The columns' types are set before the values are matched, and in the same order as the values.
  query.SetColumnTypes(types);
  query.Matches(values);
}

Seeds ExpressionSeeds() {
  return {"max(abs(-!a!) ** 2, round(!a! / 3, 1)) // 2 % 5 if !b! in ('FT', \"TF\") else min(1e3, 2)",
          "not (0 < !a! <= 9) or !b! + 'x' != 'y' and !c! is not None"};
}
void ReadExpression(const std::string& input) {
  // A number, a text and a default value, the last so that expressions also meet a field that
  // holds neither.
  const expression::Value samples[] = {4.5, L"FT", {}};
  const expression::FieldExpression expression(FromUtf8(input));
  std::vector<expression::Value> values;
  // Evaluate gets one value for each field that the expression names, however many there are. The
  // samples repeat after three, so the fourth field is 4.5 again.
  for (size_t i = 0; i < expression.fields().size(); ++i) values.push_back(samples[i % std::size(samples)]);
  expression.Evaluate(values);
}

Seeds FeatureExpressionSeeds() {
  return {
      "var name = Trim(Upper($feature.Name))\nif (IsEmpty(name)) { return '' }\nreturn IIF(Count(name) < 9, name, '');",
      "if (!($feature.Sequence == 1) && true) return 'x' + -$feature.Sequence / 2; else { \"y\\\"\" }"};
}
void ReadFeatureExpression(const std::string& input) {
  // The table is made once for all inputs. It is only a source of row buffers, and no row is
  // stored in it.
  static const Ref<Table> table =
      CreateMemoryWorkspace()->CreateTable({L"Stops", {{L"Name", FieldType::kString}, {L"Sequence"}}});
  const Ref<Row> row = table->CreateRowBuffer();
  // The leading blank gives Trim in the first seed something to do: the name becomes "VAN 1",
  // whose 5 characters are fewer than 9, so the expression returns it rather than the empty text.
  row->Set(L"Name", L" Van 1");
  // With 3 the second seed takes its first branch, as 3 == 1 is false and its negation holds.
  row->Set(L"Sequence", 3);
  // The expression is read against the row's fields and then evaluated on that same row. The
  // result goes through LabelText as well, so values of every kind have to become text.
  carto::LabelText(carto::FeatureExpression(FromUtf8(input), row->GetFields()).Evaluate(*row));
}

Seeds StreamSeeds() {
  Seeds seeds;
  for (const Ref<IUnknown>& object : SampleObjects()) seeds.push_back(ToText(SaveObject(object)));
  return seeds;
}
// A loaded object is saved again, and the bytes are dropped. An object that loads from a damaged
// stream must still be in a state that it can write.
void ReadStream(const std::string& input) { SaveObject(LoadObject(Bytes(input.begin(), input.end()))); }

Seeds StringsSeeds() { return {ReadFile(ResourceFolder() / "Directions/Strings.bin")}; }
void ReadStrings(const std::string& input) {
  // A new set of resources for every input, so no string of an earlier file can answer for one
  // that this file lacks.
  directions::directions_resources resources;
  resources.ReadDirectionsResourceFile(std::make_unique<std::istringstream>(input));
  constexpr int kTextTypes = 64;
  for (const directions::LanguageTag language : resources.ListDirectionsLanguages()) {
    // Every number from 0 to 63 is asked for in every language that the file lists, whether or not
    // it has a string for it. The lookup goes through the best match for the language, so that
    // choice is tried as well.
    for (int type = 0; type < kTextTypes; ++type) {
      try {
        const auto tokens = resources.LookupDirectionsString(resources.FindBestLanguageMatch(language),
                                                             {.stringId = static_cast<directions::text_type>(type)});
        directions::RenderTemplateTokens(tokens);
        directions::ExpandDirectionsTemplate(tokens, {{directions::placeholder::StreetName, L"Main"}});
      } catch (const directions::code_exception& failure) {
        // A missing string is an expected answer in this sweep, so the loop goes on with the next
        // number. Any other code ends the input and is counted by Accepts as a refusal.
        if (failure.code() != directions::error_code::missing_string) throw;
      }
    }
  }
}

Ref<Workspace> SampleDatabase() { return OpenWorkspace(PathText(SampleProject() / "network_analysis.lms")); }
Seeds MapSeeds() { return {ToUtf8(SampleDatabase()->FindDocument(L"map").value())}; }
void ReadMap(const std::string& input) {
  // The text is stored before the map is made, as the map is opened from the project's folder and
  // not from the text.
  SampleDatabase()->PutDocument(L"map", FromUtf8(input));
  const auto map = Make<carto::Map>(SampleProject());
  // Each layer is fetched by the name that the map itself lists, and its extent is asked for, so
  // that the layer's data source is used and not only its entry in the document.
  for (const std::wstring& name : map->LayerNames()) map->GetLayer(name)->Extent();
}

Seeds ValueSeeds() {
  return {"12",
          "-1,234.5",
          "true",
          "3/14/2026 2:05 PM",
          "500 Meters",
          "a;'b c';\"d;e\"",
          "Streets SHAPE 1.5;'x y' # #",
          "Name Name #;CurbApproach 'Curb Side' 0"};
}
void ReadValue(const std::string& input) {
  gp::Environment environment;
  // Every input is tried as every sample type, since a text gives no sign of the type it is meant
  // for. "12", for example, is offered to the types that want a table name as well as to those
  // that want a number.
  for (const Ref<gp::DataType>& type : SampleValueTypes()) {
    GPMessage problem;
    // No value means that this type does not take the text, and the next type is tried. A value
    // that was made must be able to take its own text back.
    if (const auto value = type->CreateValue(FromUtf8(input), environment, problem))
      value->SetAsText(value->GetAsText());
  }
}

Seeds TextTableSeeds() {
  return {
      "Name,x,y\nVaduz,9.52,47.14\n\"A, \"\"B\"\"\",1e3,-2\r\n,,\n",
      // Codes with leading zeros and a whole number past a double's digits, which stay texts, and a quote within a
      // text, which opens no quoted field.
      "Code,x,y,Note\n007,9.52,47.14,12\" pipe\n01234,1,2, \"a, \"\"b\"\"\"\n123456789012345678,-0,1e3,\n",
      R"({"type":"FeatureCollection","features":[{"type":"Feature","geometry":{"type":"Point","coordinates":[9.5,47.1]},)"
      R"("properties":{"Name":"Vaduz","Rank":1}},{"type":"Feature","geometry":null,"properties":null}]})",
      R"({"type":"FeatureCollection","features":[{"type":"Feature","geometry":{"type":"MultiPolygon",)"
      R"("coordinates":[[[[0,0],[0,1],[1,1],[0,0]]]]},"properties":{"Rank":2.5}}]})"};
}
/// A GeoJSON file if it begins like one, else a CSV file of points.
void ReadTextTable(const std::string& input) {
  static const TemporaryFolder folder;
  // Only the very first character decides, so JSON behind a leading blank is read as CSV, and so
  // is an empty input.
  const bool is_json = input.starts_with('{');
  WriteFile(folder.path() / (is_json ? "t.geojson" : "t.csv"), input);
  // The part behind the question mark is options of the open call and not of the file's name, so
  // the file written above is plain "t.csv". The options name the columns that hold a point's
  // coordinates and the reference they are in.
  const char* name = is_json ? "t.geojson" : "t.csv?X_POSSIBLE_NAMES=x&Y_POSSIBLE_NAMES=y&A_SRS=EPSG:4326";
  const Ref<Table> table = OpenTable(PathText(folder.path() / name));
  for (const Row& row : table->Search()) {
    // A row of a feature table may have no shape, as the second feature of the first GeoJSON seed
    // shows, so the shape is tested before its bounds are asked for.
    if (row.IsFeature() && row.Shape()) row.Shape()->Bounds();
  }
}

// Each seed is a name in its first line and the rows after it. The second has a question mark
// within a folder's name and another before the real options, and the third has one that is part
// of the file's name, so the reader can't simply split at the first or last one.
Seeds CsvOptionSeeds() {
  const std::string rows = "\nName,x,y,lon,lat\nVaduz,9.52,47.14,9.5,47.1\n";
  return {
      "t.csv?X_POSSIBLE_NAMES=lon,x&Y_POSSIBLE_NAMES=lat,y&A_SRS=EPSG:4326" + rows,
      "d.csv?X_POSSIBLE_NAMES=x&Y_POSSIBLE_NAMES=y/t.csv?x_possible_names=x&y_possible_names=y&a_srs=EPSG:4326" + rows,
      "why?.csv" + rows, "why?.csv?X_POSSIBLE_NAMES=lon&Y_POSSIBLE_NAMES=lat&A_SRS=EPSG:32632" + rows};
}
/// A CSV file opened by a name of the user's, its options after it: the first line, a path within the folder, which
/// holds the file by two names and a folder named like a file and its options, with the file in it.
void ReadCsvOptions(const std::string& input) {
  static const TemporaryFolder folder;
  static const std::filesystem::path options_folder = folder.path() / "d.csv?X_POSSIBLE_NAMES=x&Y_POSSIBLE_NAMES=y";
  // A static initializer makes the folder once per process, at the first input and before any file
  // is written into it. The variable has no other use.
  static const bool made = std::filesystem::create_directory(options_folder);
  (void)made;
  // Without a line break find gives npos, and the minimum turns that into the input's size: the
  // whole input is the name and there are no rows. For "t.csv" followed by a break and rows, the
  // line ends at 5 and the rows begin at 6.
  const size_t line_end = std::min(input.find('\n'), input.size());
  const std::string name = input.substr(0, line_end);
  // The start is held to the input's size, as substr throws for a start past the end, which is
  // where line_end + 1 lies when there is no line break.
  const std::string rows = input.substr(std::min(line_end + 1, input.size()));
  // Only a name within the folder.
  if (name.empty() || name.starts_with('/') || name.find("..") != std::string::npos ||
      name.find('\0') != std::string::npos) {
    // Joining a path that starts with a slash would replace the folder altogether, and two dots
    // could lead out of it. The test is coarse, so a harmless "a..b" is passed over too. Returning
    // here counts as accepted, as nothing is thrown.
    return;
  }
  // All three files get the same rows, so whichever of them a name leads to, the content is this
  // input's and not an earlier one's.
  for (const std::filesystem::path& file :
       {folder.path() / "t.csv", folder.path() / "why?.csv", options_folder / "t.csv"})
    WriteFile(file, rows);
  const Ref<Table> table = OpenTable(PathText(folder.path() / name));
  for (const Row& row : table->Search()) {
    if (row.IsFeature() && row.Shape()) row.Shape()->Bounds();
  }
}

Seeds RoadPropertySeeds() {
  return {R"({"Speed":{"Streets":{"fromTo":"FT_Speed","toFrom":"TF_Speed","fieldUnits":"kovuKilometersPerHour",)"
          R"("outputUnits":"kovuMetersPerSecond","note":[1,{"a":null}]}},"Name":{}})",
          R"({"Length":{"main.Streets":{"fromTo":"Meters","toFrom":"Meters","fieldUnits":""}}})"};
}
/// A definition that reads must read the same again once written.
void ReadRoadProperties(const std::string& input) {
  // The input itself isn't compared, as it may order or space its JSON freely. The first writing
  // brings it into the writer's form, and that form must come out of a second reading and writing
  // unchanged.
  const std::vector<snap::RoadPropertyDefinition> definitions = snap::ParseRoadProperties(FromUtf8(input));
  const std::wstring written = snap::WriteRoadProperties(definitions);
  if (snap::WriteRoadProperties(snap::ParseRoadProperties(written)) != written) throw std::logic_error("not stable");
}

Seeds SnapSettingsSeeds() {
  // The first seed is a travel mode of the town, whose schema must have at least one. The second
  // is a settings object with one name in two spellings and values of unfitting types.
  return {ToUtf8(SmallNetwork()->schema().travel_modes.front().ToJson().ToString()),
          R"({"searchToleranceInMeters":"250","SEARCHTOLERANCEINMETERS":-1,"returnPerformanceMetrics":2.5,"x":[{}]})"};
}
/// A text given to a snap-to-roads object as its travel mode and as its settings. A travel mode that it takes must
/// read the same again once written.
void ReadSnapSettings(const std::string& input) {
  const std::wstring text = FromUtf8(input);
  const auto snap = Make<GPRZSnapToRoads>();
  // The object is given its network before the texts, with an empty set of properties.
  snap->Initialize(SmallNetwork().network().get(), Make<PropertySet>().get());
  // The same text is rarely both a travel mode and settings. A refusal in one role is therefore
  // caught here, so that the other role is still tried.
  try {
    snap->SetTravelModeText(text);
  } catch (const SnapToRoadsError&) {
  }
  // After a refused text this is the mode that the object holds in spite of it, so the check below
  // also covers the state that a refusal leaves behind.
  const Ref<TravelMode> mode = snap->GetTravelMode();
  // Compares the settings and not the JSON texts: what counts is that writing and reading lose
  // nothing.
  if (!(TravelModeSettings::FromJson(Json::Parse(mode->ToJson().ToString())) == mode->settings())) {
    throw std::logic_error("not stable");
  }
  try {
    snap->SetSettingsJson(text);
  } catch (const SnapToRoadsError&) {
  }
}

enum class ZipPacking { kStored, kDeflated };

/// An archive of files, each by its name and content, written by hand. Folders, whose names end in a slash, are
/// always stored.
std::string StoredZip(const std::vector<std::pair<std::string, std::string>>& files,
                      ZipPacking packing = ZipPacking::kStored) {
  std::vector<test::ZipEntry> entries;
  for (const auto& [name, content] : files) {
    entries.push_back({name, content, packing == ZipPacking::kDeflated && !name.ends_with('/')});
  }
  return test::ZipByHand(entries);
}
// A stored entry, and a folder with deflated files: one that compresses well and one that is empty.
Seeds ZipSeeds() {
  return {StoredZip({{"data/a.txt", "hello"}}),
          StoredZip({{"data/", ""},
                     {"data/streets.txt", std::string(40, 'x') + "Main Street\nMain Street\n"},
                     {"data/empty", ""}},
                    ZipPacking::kDeflated)};
}
void ReadZip(const std::string& input) {
  static const TemporaryFolder folder;
  // The folder outlives the input, so what the last archive left is removed first. Otherwise an
  // old file could stand where this archive wants to put a folder, and the outcome would depend on
  // the order of inputs.
  for (const auto& entry : std::filesystem::directory_iterator(folder.path())) std::filesystem::remove_all(entry);
  WriteFile(folder.path() / "in.zip", input);
  std::filesystem::create_directory(folder.path() / "out");
  ExtractZip(folder.path() / "in.zip", folder.path() / "out", 1 << 20);
}

Seeds RouteDataSeeds() {
  const TemporaryFolder folder;
  const std::filesystem::path database = folder.path() / "Directions.lms";
  {
    // The inner block ends the use of the workspace before its files are read below, so that no
    // reference of this function holds the database open while it is being packed.
    const Ref<Workspace> workspace = CreateWorkspace(PathText(database));
    workspace->CreateTable({L"RouteInfo", {MakeIdField(), {L"Name", FieldType::kString}, {L"Total"}}})
        ->Insert({{L"Name", L"Route 1"}, {L"Total", 12.5}});
    const Ref<Table> points = workspace->CreateTable(
        {L"DirectionPoints", {MakeIdField(), MakeShapeField({GeometryType::kPoint, SpatialReference::Wgs84()})}});
    points->Insert({{L"Shape", SampleShapes().front()}});
  }
  // The database's own folder is listed by hand, as the recursive iterator gives only what lies
  // below its starting point.
  std::vector<std::pair<std::string, std::string>> files = {{"Directions.lms/", ""}};
  for (const auto& entry : std::filesystem::recursive_directory_iterator(database)) {
    // Names in the archive are relative to the database and use forward slashes on every platform.
    // A folder gets a slash at its end and no content, which is how StoredZip knows it.
    const std::string name = "Directions.lms/" + entry.path().lexically_relative(database).generic_string();
    files.emplace_back(entry.is_directory() ? name + "/" : name, entry.is_directory() ? "" : ReadFile(entry.path()));
  }
  // Packed without compression, because SealStoredEntries can give new checksums only to stored
  // entries.
  return {StoredZip(files)};
}
/// Gives each stored entry that the archive's list names the checksum of its bytes as they stand.
void SealStoredEntries(std::string& zip) {
  // Numbers in a ZIP file have their low byte first. A read past the end gives 0 rather than
  // failing, so the loop below needs no bounds check for each field: a cut-off record simply has
  // no signature and ends it.
  auto u16 = [&](size_t at) -> uint32_t {
    return at + 2 <= zip.size() ? uint8_t(zip[at]) | uint32_t{uint8_t(zip[at + 1])} << 8 : 0;
  };
  auto u32 = [&](size_t at) { return u16(at) | u16(at + 2) << 16; };
  // The fixed sizes of the three ZIP records: the end of the central directory, an entry of that
  // directory and the header before an entry's data. Names, extra fields and comments come on top
  // of these.
  constexpr size_t kEndSize = 22, kCentralSize = 46, kLocalSize = 30;
  // Needed before the subtraction in the next line, which would wrap around for a shorter archive.
  if (zip.size() < kEndSize) return;
  // Searches backwards from the last place where a whole end record fits, so it is found even when
  // an archive comment follows it.
  const size_t end = zip.rfind("PK\5\6", zip.size() - kEndSize);
  if (end == std::string::npos) return;
  // The end record holds the directory's offset at byte 16 and its number of entries at byte 10.
  // Both come from the input, so the loop trusts neither and also stops at the first place without
  // a directory entry's signature.
  size_t at = u32(end + 16);
  for (uint32_t count = u16(end + 10); count > 0 && u32(at) == 0x02014b50; --count) {
    // Byte 42 of a directory entry is the offset of the local header, and byte 20 the size of the
    // data as stored.
    const size_t local = u32(at + 42), size = u32(at + 20);
    // The lengths of name and extra field are taken from the local header, since its extra field
    // can differ from the directory's. For "Directions.lms/", the first entry of the seed at
    // offset 0, the data would begin at 0 + 30 + 15 = 45 with no extra field.
    const size_t data = local + kLocalSize + u16(local + 26) + u16(local + 28);
    // Method 0 means stored. For a compressed entry the checksum is that of the unpacked bytes,
    // which aren't at hand here, so such entries keep theirs. Entry and data must both lie within
    // the archive, or the lines below would read or write past its end.
    if (u16(at + 10) == 0 && at + kCentralSize <= zip.size() && data + size <= zip.size()) {
      const uint32_t crc = crc32(0, reinterpret_cast<const Bytef*>(zip.data() + data), static_cast<uInt>(size));
      // The checksum goes into the directory entry at byte 16, low byte first. The one in the
      // local header stays as it is.
      for (int byte = 0; byte < 4; ++byte) zip[at + 16 + byte] = char(crc >> (8 * byte));
    }
    // The next directory entry follows this one's name, extra field and comment. With a name of 15
    // characters and neither of the others, that is 46 + 15 = 61 bytes on.
    at += kCentralSize + u16(at + 28) + u16(at + 30) + u16(at + 32);
  }
}
/// A routing service's route data as the layer opens it: extracted beside the archive, and every row of every class
/// read. An archive that is refused leaves nothing beside it. Its stored entries are sealed anew, or their checksums
/// would keep every change of the database out.
void ReadRouteData(const std::string& input) {
  static const TemporaryFolder folder;
  for (const auto& entry : std::filesystem::directory_iterator(folder.path())) std::filesystem::remove_all(entry);
  // Sealing changes the bytes, so it works on a copy of the input.
  std::string sealed = input;
  SealStoredEntries(sealed);
  WriteFile(folder.path() / "RouteData.zip", sealed);
  Ref<Workspace> workspace;
  try {
    workspace = OpenRouteDataWorkspace(folder.path() / "RouteData.zip");
  } catch (const HrException&) {
    // The folder was emptied before, so after a refusal only the archive itself may be in it: one
    // entry. A second one would be something that the opening extracted and didn't clear away.
    const auto left = std::distance(std::filesystem::directory_iterator(folder.path()), {});
    if (left != 1) throw std::logic_error("a refused archive leaves what it extracted");
    // Passed on once the folder has been checked, so that Accepts still counts the input as
    // refused.
    throw;
  }
  // Errors from here on are refusals too, but with the extracted database rightly in place, so
  // they lie outside the check above.
  for (const CatalogEntry& entry : workspace->Datasets()) {
    if (!entry.IsTable()) continue;
    for (const Row& row : workspace->OpenTable(entry.name)->Search()) {
      if (row.IsFeature() && row.Shape()) row.Shape()->Bounds();
    }
  }
}

Seeds RecordSetSeeds() {
  return {R"({"geometryType":"Point","spatialReference":{"wkid":4326},"fields":[{"name":"ObjectID","type":"OID"},)"
          R"({"name":"Name","type":"String"},{"name":"When","type":"Date"},{"name":"N","type":"Integer"}],)"
          R"("features":[{"attributes":{"ObjectID":7,"Name":"a","When":0,"N":3},"geometry":{"x":9.5,"y":47.1}},)"
          R"({"attributes":{"ObjectID":17,"Name":null,"N":"4"}}]})",
          R"({"fields":[{"name":"Total","type":"Double"}],"features":[{"attributes":{"Total":1.5}}]})"};
}
Seeds TrafficTableSeeds() {
  const TemporaryFolder folder;
  TrafficTableWriter writer;
  Seeds seeds;
  // One writer makes both tables: Begin starts it anew each time. Each file is read before the
  // next Save, as both are saved to the same folder.
  for (const TrafficCompression compression : {TrafficCompression::kNone, TrafficCompression::kGzip}) {
    // The header announces what follows: two rows of three speeds each, which is what the two
    // AddRow calls give.
    writer.Begin({.time_stamp = {46000.3},
                  .row_count = 2,
                  .slice_count = 3,
                  .first_slice_start = {46000.25},
                  .slice_minutes = 15});
    writer.AddRow(*TrafficKeyOf(L"105+04567"), std::vector<double>{50, -1, 42.5});
    writer.AddRow(*TrafficKeyOf(L"D63N65535"), std::vector<double>{1, 2, 3});
    seeds.push_back(ReadFile(writer.Save(folder.path(), compression)));
  }
  return seeds;
}
// Sealed anew, as the graph file is.
void ReadTrafficTable(const std::string& input) {
  std::string bytes = input;
  // Works on the copy, as the checksum is written into the bytes themselves.
  SealTrafficTable(bytes);
  const TrafficTable table = TrafficTable::FromBytes(bytes, "fuzzed.trf");
  // Every key that the table lists must also lead to its speeds. The time of the first slice is
  // looked up afterwards even if there are no keys.
  for (const uint32_t key : table.keys()) table.Speeds(key);
  table.SliceAt(table.header().first_slice_start);
}

void ReadRecordSet(const std::string& input) {
  std::optional<Json> json = Json::TryParse(FromUtf8(input));
  // A text that isn't JSON ends here without an exception, so Accepts returns true for it although
  // no record set was read.
  if (!json) return;
  const Ref<Table> table = gp::RecordSetFromJson(*json);
  // The result is dropped; writing makes every field and row of the table be read once.
  gp::RecordSetToJson(*table);
}

Seeds CellChainSeeds() {
  // The worked chain, a run longer than a count byte holds, and a jump, each behind a first cell far from the origin.
  const auto bytes = [](std::vector<ChainCell> chain) {
    const std::vector<uint8_t> encoded = EncodeCellChain(chain);
    return std::string(encoded.begin(), encoded.end());
  };
  // The run grows by one column at a time in a single row up to 301 cells, which is 300 equal
  // steps and thus more than the 255 that one byte can count.
  std::vector<ChainCell> long_run{{1u << 30, 1u << 30}};
  while (long_run.size() < 301) long_run.push_back({long_run.back().first + 1, long_run.back().second});
  return {bytes({{10, 10}, {11, 10}, {12, 10}, {13, 10}, {13, 11}}), bytes(long_run),
          bytes({{1u << 30, 5}, {(1u << 30) + 3, 4}, {(1u << 30) + 3, 3}})};
}

// A stored index row's chain: what the decoder gives is single-cell steps, which encode and decode to themselves.
void ReadCellChain(const std::string& input) {
  std::vector<ChainCell> chain;
  // The decoder refuses with std::invalid_argument, which Accepts does not catch, so it is turned
  // into an HrException. Only the first decoding lies in this block: the same exception from the
  // second one below is no refusal of the input but a chain that cannot be stored, and it must get
  // out.
  try {
    chain = DecodeCellChain(std::span(reinterpret_cast<const uint8_t*>(input.data()), input.size()));
  } catch (const std::invalid_argument& refused) {
    throw HrException(E_INVALIDARG, FromUtf8(refused.what()));
  }
  if (DecodeCellChain(EncodeCellChain(chain)) != chain) throw std::logic_error("a decoded chain changes when stored");
}

// The lengths are given because the bytes include zeros, at which a string made from the literal
// alone would end. A changed literal needs its length changed with it.
Seeds OpenLrSeeds() {
  // Line locations of versions 3 and 2: with an intermediate point and both offsets, the shortest form, and one
  // with a positive offset and a byte to spare.
  return {std::string("\x0b\x06\xc5\x56\x21\x85\x41\x1a\x89\x0a\x01\x5e\xff\x88\x23\xb4\x07\xff\x38\x00\xc8\x29\x7f"
                      "\x40\x10",
                      25),
          std::string("\x0b\x06\xc5\x56\x21\x85\x41\x1a\x89\x01\x00\x10\xff\xf0\x1a\x02", 16),
          std::string("\x0a\xff\xff\xff\x00\x00\x00\x00\xe0\xff\x7f\xff\x80\x00\xff\x40\xff\xab", 18)};
}

// The input is the binary form; its Base64 text must give the same bytes back, as the cache relies on.
void ReadOpenLr(const std::string& input) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(input.data());
  // The text is made from the input and not taken from it, so every input is valid Base64 and only
  // the binary form is left to be refused.
  const std::string text = openlr::EncodeBase64(bytes, input.size());
  if (openlr::DecodeBase64(text) != input) throw std::logic_error("Base64 does not give the bytes back");
  openlr::PhysicalFormatScratch scratch;
  const std::optional<openlr::LineLocation> location =
      openlr::DecodeOpenLrBinary(scratch, text, bytes, static_cast<uint32_t>(input.size()));
  // A refused binary comes back as an empty result and not as an exception, so such an input still
  // counts as accepted.
  if (!location) return;
  // What callers may rely on in a decoded location: at least two points, the last one marked as
  // such, and the very text that was passed in, by which the location is known.
  if (location->points.size() < 2 || !location->points.back().is_last || location->text != text) {
    throw std::logic_error("a line location without its two ends");
  }
}

Seeds DatexSeeds() {
  return {R"(<?xml version="1.0"?><d2LogicalModel><situation><situationRecord><validity><validityStatus>active)"
          R"(</validityStatus><validityTimeSpecification><overallStartTime>2026-03-01T08:00:00Z</overallStartTime>)"
          R"(</validityTimeSpecification></validity><networkManagementType>roadClosed</networkManagementType>)"
          R"(<binary>CwbFViGFQRqJAQAQ//AaAg==</binary><roadNumber>L 12</roadNumber><value>works</value>)"
          R"(</situationRecord></situation></d2LogicalModel>)"};
}

void ReadDatex(const std::string& input) {
  openlr::IncidentsTomTom incidents;
  std::istringstream in(input);
  incidents.Read(in);
  incidents.DecodeRoadClosures([](std::string_view openlr, const openlr::RoadClosureAttrs&) {
    if (openlr.empty()) throw std::logic_error("a closure without its reference");
  });
}

// The feeds of the traffic update tools are read from the download's folder, into speed and incident files that
// must read back whole.
const std::filesystem::path& FeedFolder() {
  static const TemporaryFolder folder;
  for (const auto& entry : std::filesystem::directory_iterator(folder.path())) std::filesystem::remove_all(entry);
  return folder.path();
}

// Each speed file reads back whole, and what is read writes the same bytes again: a reader that loses or changes a
// value, or a writer that the reader does not follow, shows.
void ReadBackSpeedFiles(SpeedFileWriter& writer) {
  // The files must be finished before they are read, so the writer is closed here and its callers
  // must not write to it afterwards.
  writer.Close();
  for (const auto& file : writer.files()) {
    SpeedFileReader reader(file);
    // The copy is written into a folder of its own, so it cannot collide with the file that is
    // being read.
    const std::filesystem::path again = file.parent_path() / "again";
    std::filesystem::create_directory(again);
    SpeedFileWriter rewriter(again);
    // Header first, then the slices, then the records: the copy is made in the order of a
    // converter's own writing. Its time and kind come from the header that was read, as otherwise
    // the bytes could not match.
    rewriter.BeginSpeedFile(reader.header().base_time, reader.header().kind);
    for (const SpeedSlice& slice : reader.header().slices) rewriter.AddTimeSlice(slice);
    std::wstring location;
    std::vector<float> speeds;
    while (reader.ReadSpeedRecord(location, speeds)) rewriter.WriteSpeedRecord(location, speeds);
    rewriter.Close();
    // One speed file must give one file again, with the same bytes.
    if (rewriter.files().size() != 1 || ReadFile(rewriter.files().front()) != ReadFile(file))
      throw std::logic_error("a speed file reads back as other speeds");
    // Cleared for the next file of the writer. If the check above throws, the folder stays until
    // FeedFolder empties everything for the next input.
    std::filesystem::remove_all(again);
  }
}

Seeds TrafficMlFlowSeeds() {
  // The later layout with a horizon, and TrafficML 3.2 with a road way's prediction base.
  return {
      "<TRAFFICML_REALTIME CREATED_TIMESTAMP='2024-05-01T11:55:00Z' UNITS='imperial' EBU_COUNTRY_CODE='D' "
      "TABLE_ID='1' PREDICTIVE_HORIZON='30'><RWS TY='TMC'><RW><FIS><FI ID='4523' QD='+'><CF JF='2' SP='30'/>"
      "<PF><P SU='40' PO='10'/><P SU='20' PO='40'/></PF></FI><FI ID='2' QD='N'><CF JF='10' SP='-1' FF='50'/>"
      "</FI></FIS></RW></RWS></TRAFFICML_REALTIME>",
      "<TRAFFICML_REALTIME CREATED_TIMESTAMP='2024-05-01T13:55:00+02:00' UNITS='metric'><RWS TY='TMC' "
      "EBU_COUNTRY_CODE='D' TABLE_ID='1'><RW PBT='2024-05-01T12:00:00Z'><FIS><FI><TMC PC='77' QD='-'/>"
      "<CF JF='3' SP='20'/><PF><P SP='33' UT='5'/><P SP='44' UT='20'/></PF></FI></FIS></RW></RWS>"
      "</TRAFFICML_REALTIME>"};
}

// Both layouts read every input, an hour of slices from a time just after the seeds' files were made.
void ReadTrafficMlFlow(const std::string& input) {
  const std::filesystem::path& folder = FeedFolder();
  WriteFile(folder / "flow.xml", input);
  // The files of both seeds were created at 11:55 UTC, the second one written as 13:55 at two
  // hours ahead, so this is five minutes later.
  const OleDate reference = *OleDate::FromCivil({2024, 5, 1, 12, 0, 0});
  NavteqRealtimePredictiveConverter later;
  Navteq32RealtimePredictiveConverter version_32;
  for (TrafficMlFlowConverter* converter : std::initializer_list<TrafficMlFlowConverter*>{&later, &version_32}) {
    // Each converter gets a folder of its own, so the files of one cannot be taken for those of
    // the other.
    const std::filesystem::path output = folder / (converter == &later ? "later" : "3.2");
    std::filesystem::create_directory(output);
    SpeedFileWriter writer(output);
    // A refusal by one layout must not keep the other from reading the input. What the converter
    // had written up to then is still closed and read back below, so a conversion broken off
    // midway must leave readable files too.
    try {
      converter->Convert(writer, 1.0 / 24, reference, folder / "flow.xml");
    } catch (const HrException&) {
    }
    ReadBackSpeedFiles(writer);
  }
}

Seeds TomTomSpeedSeeds() {
  trafficFlow::TrafficFlowGroup group;
  group.mutable_metainformation()->set_createtimeutcseconds(1714564800);
  for (const char* tmc : {"105p04567", "D01n00012"}) {
    auto* flow = group.add_trafficflowwithpredictionpersection();
    flow->mutable_location()->set_tmc(tmc);
    flow->mutable_location()->set_lengthinmeters(400);
    // Each location gets two speeds, a normal one and a standstill. The first agrees with the
    // length and time given: 400 meters in 18 seconds are 80 km/h.
    for (int kmph : {80, 0}) {
      auto* speed = flow->add_speedvector()->add_sectionspeed()->mutable_speed();
      speed->set_traveltimeseconds(18);
      speed->set_averagespeedkmph(kmph);
    }
  }
  return {group.SerializeAsString()};
}

void ReadTomTomSpeeds(const std::string& input) {
  const std::filesystem::path& folder = FeedFolder();
  WriteFile(folder / "flow.proto", input);
  SpeedFileWriter writer(folder);
  // A refusal here ends the input, and the files begun are then not read back, unlike in
  // ReadTrafficMlFlow.
  ConvertTomTomFlowFile(folder / "flow.proto", writer);
  ReadBackSpeedFiles(writer);
}

Seeds TrafficIncidentSeeds() {
  return {
      "<d2LogicalModel xmlns:xsi='http://www.w3.org/2001/XMLSchema-instance'><payloadPublication>"
      "<publicationTime>2024-03-01T10:05:00Z</publicationTime><situation><headerInformation><urgency>urgent"
      "</urgency></headerInformation><situationRecord xsi:type='Accident'><situationRecordVersionTime>"
      "2024-03-01T10:00:00Z</situationRecordVersionTime><validity><validityTimeSpecification><overallStartTime>"
      "2024-03-01T10:00:00+01:00</overallStartTime><overallEndTime>2024-03-01T12:00:00</overallEndTime>"
      "</validityTimeSpecification></validity><generalPublicComment><comment><value>first</value></comment>"
      "</generalPublicComment><groupOfLocations><locationContainedInGroup><locationExtension><openlr><binary>"
      "CwAAAf///wA=</binary></openlr><roadNumber>A1</roadNumber></locationExtension></locationContainedInGroup>"
      "</groupOfLocations></situationRecord></situation></payloadPublication></d2LogicalModel>",
      "<TRAFFICML_INCIDENTS TIMESTAMP='03/01/2024 10:05:00' TIMESTAMP_GMT_OFFSET='-500'><TRAFFIC_ITEM>"
      "<START_TIME>03/01/2024 10:00:00</START_TIME><END_TIME>03/01/2024 12:30:00</END_TIME>"
      "<TRAFFIC_ITEM_TYPE_DESC>ACCIDENT</TRAFFIC_ITEM_TYPE_DESC><CRITICALITY><DESCRIPTION>major</DESCRIPTION>"
      "</CRITICALITY><TRAFFIC_ITEM_DESCRIPTION TYPE='Short_Desc'>short</TRAFFIC_ITEM_DESCRIPTION><LOCATION>"
      "<GEOLOC><ORIGIN><LONGITUDE>12.5</LONGITUDE><LATITUDE>47.25</LATITUDE></ORIGIN></GEOLOC><DEFINED><ORIGIN>"
      "<ROADWAY><DESCRIPTION TYPE='LOCAL'>Main Street</DESCRIPTION></ROADWAY><DIRECTION><DESCRIPTION "
      "TYPE='LOCAL'>northbound</DESCRIPTION></DIRECTION></ORIGIN></DEFINED><INTERSECTION><ORIGIN><STREET1>"
      "<ADDRESS1>Elm</ADDRESS1></STREET1></ORIGIN></INTERSECTION></LOCATION></TRAFFIC_ITEM>"
      "</TRAFFICML_INCIDENTS>"};
}

// Each vendor's converter reads every input.
void ReadTrafficIncidents(const std::string& input) {
  const std::filesystem::path& folder = FeedFolder();
  WriteFile(folder / "incidents.xml", input);
  // Generic, since the two converters are passed as objects of different types. The return in its
  // handler leaves only this lambda, so the second converter still reads an input that the first
  // refuses.
  const auto read = [&](auto converter) {
    std::filesystem::path file;
    try {
      file = ConvertIncidents(folder,
                              [&](IncidentFileWriter& output) { converter.Convert(output, folder / "incidents.xml"); });
    } catch (const HrException&) {
      return;
    }
    // What is read writes the same file again.
    IncidentFileReader reader(file);
    const std::filesystem::path again = folder / "again";
    std::filesystem::create_directory(again);
    IncidentFileWriter rewriter(again);
    // The same order as for a first writing: the fields, then each row put together value by value
    // and flushed, then the time of the data and the commit. The copy can be compared only after
    // the commit.
    rewriter.BeginIncidentFile(reader.Fields());
    std::vector<IncidentValue> row;
    while (reader.Next(row)) {
      for (size_t field = 0; field < row.size(); ++field) rewriter.Put(field, row[field]);
      rewriter.FlushIncidentRow();
    }
    rewriter.SetDataTime(reader.DataTime());
    rewriter.Commit();
    if (ReadFile(rewriter.path()) != ReadFile(file)) throw std::logic_error("an incident file reads back otherwise");
    // The second converter makes a folder of this name as well and must find it empty.
    std::filesystem::remove_all(again);
  };
  read(TomTomIncidentConverter());
  read(NavteqIncidentConverter());
}

Seeds TdsSeeds() {
  openlr::TdsFileSpeed speeds;
  speeds.extra_slice_count = 1;
  speeds.AddSpeed({.openlr = "CwbFViGFQRqJAQAQ//AaAg==", .speeds = {{0, {{.offset_meters = 0, .speed_kmph = 50}}}}});
  openlr::TdsFileFeedInfo index;
  index.AddFeedEntry({.feed_id = L"A", .slice_count = 2, .file_name_ff = L"a_ff", .file_name_nff = L"a_nff"});
  openlr::TdsFileRoadClosure closures;
  closures.AddRoadClosure("CwbFViGFQRqJAQAQ//AaAg==", {.start_seconds = 5, .description = "works"});
  Seeds seeds;
  // The three files have different types, so the list's type is spelled out: a braced list of
  // unlike pointers has no type of its own that the loop could deduce.
  for (openlr::TdsFile* file : std::initializer_list<openlr::TdsFile*>{&speeds, &index, &closures}) {
    std::ostringstream out;
    file->Write(out, {});
    seeds.push_back(out.str());
  }
  return seeds;
}

/// The bytes read as each kind of TDS file.
void ReadTds(const std::string& input) {
  // Reading uses up the stream, so each kind gets a new one from the same input. A kind whose Read
  // returns false is passed over, and the others are still tried.
  std::istringstream in(input);
  openlr::TdsFileSpeed speeds;
  if (speeds.Read(in)) {
    // Asks for no slices, one and two, as the number wanted comes from the caller and need not
    // match what the file holds.
    for (uint32_t slices = 0; slices < 3; ++slices)
      speeds.DecodeSpeeds({.slice_count = slices}, [](const openlr::OpenLrSpeed&) {});
  }
  in = std::istringstream(input);
  openlr::TdsFileFeedInfo index;
  std::vector<openlr::TdsFeedInfo> entries;
  if (index.Read(in)) index.GetFeedEntries(entries);
  in = std::istringstream(input);
  openlr::TdsFileRoadClosure closures;
  if (closures.Read(in)) closures.DecodeRoadClosures([](std::string_view, const openlr::RoadClosureAttrs&) {});
}

Seeds FlowSeeds() {
  trafficFlow::TrafficFlowGroup group;
  group.mutable_metainformation()->set_createtimeutcseconds(1000);
  auto* flow = group.add_trafficflowwithpredictionpersection();
  flow->mutable_location()->set_openlr(
      std::string("\x0b\x06\xc5\x56\x21\x85\x41\x1a\x89\x01\x00\x10\xff\xf0\x1a\x02", 16));
  // The prediction has two steps, for now and for 15 minutes later, with the same speed in both.
  for (uint32_t minutes : {0u, 15u}) {
    auto* vector = flow->add_speedvector();
    vector->set_minutesinfuture(minutes);
    vector->add_sectionspeed()->mutable_speed()->set_averagespeedkmph(300);
  }
  return {group.SerializeAsString()};
}

void ReadFlow(const std::string& input) {
  openlr::DecodeRunnerTomTom runner;
  std::istringstream in(input);
  // The file is read once, and the header, the speeds and the points are then each drawn from the
  // runner. The callbacks check what every result must have: a reference for speeds, and two ends
  // for a line.
  runner.Read(in);
  runner.GetFeedHeader([](const openlr::FeedHeader&) {});
  runner.DecodeSpeeds([](const openlr::OpenLrSpeed& speed) {
    if (speed.openlr.empty()) throw std::logic_error("speeds without their reference");
  });
  runner.DecodePoints([](const openlr::DecodeRunner::Points& points) {
    if (points.size() < 2) throw std::logic_error("a line location without its two ends");
  });
}

Seeds RestSolveSeeds() {
  return {
      R"({"stops":"1,2;3,4,5","barriers":{"features":[{"attributes":{"Name":"x","W":{"a":1}},"geometry":{"x":1,"y":2}}]},)"
      R"("travelMode":4.5,"restrictUTurns":"kovuNFSBAllowBacktrack","attributeParameterValues":[{"attributeName":"H","parameterName":"P",)"
      R"("value":"Avoid_High"}],"startTime":"now","outputLines":"kovuRZOutputLineStraight","geometryPrecision":2})",
      R"({"facilities":"1,2","defaultBreaks":["5 10"],"timeOfDay":"2026-03-02T09:00:00","outputType":"lines",)"
      R"("defaultCutoff":"none","travelDirection":"kovuRZTravelDirectionToFacility","locateSettings":"None",)"
      R"("travelMode":1e20})",
      R"({"inputLocations":{"features":[{"geometry":{"paths":[[[0,0],[1,1]]]}}]},"polygonBarriers":"1,2,3"})"};
}

/// A request read as each kind of solve reads it, and its inputs made into the record sets that they load as.
void ReadRestSolve(const std::string& input) {
  std::optional<Json> json = Json::TryParse(FromUtf8(input));
  // The readers below expect a JSON object. Anything else ends here without an exception and
  // counts as accepted.
  if (!json || !json->IsObject()) return;
  for (const Guid& solver :
       {CLSID_RZRouteSolver, CLSID_RZServiceAreaSolver, CLSID_RZClosestFacilitySolver, CLSID_RZODCostMatrixSolver}) {
    // A new request with its own solver for each kind, so settings and inputs of one kind cannot
    // pass into the next.
    RestSolveRequest request;
    request.parameters = Create<IRZSolver>(solver);
    // If the common part refuses, the kind's own part is skipped. The inputs that were read before
    // the refusal stay in the request, and they are still made into record sets below.
    try {
      ReadRestCommonParams(*json, request);
      ReadRestKindParams(*json, {}, request);
    } catch (const HrException&) {
    }
    for (const auto& [class_name, locations] : request.inputs) {
      // An input may be present by name without locations, and only the form with rows can become
      // a record set, so both are tested first.
      if (locations && locations->form == RestLocations::Form::kRows) RowsAsRecordSet(locations->rows);
    }
  }
  // Outside the block above, so a refusal of these locations reaches Accepts and makes the whole
  // input a refused one.
  ReadRestLocateRecordSet(*json, L"inputLocations");
}

Seeds ArrowSeeds() {
  const TemporaryFolder folder;
  const std::filesystem::path path = folder.path() / "costs.arrow";
  const ArrowSchema schema{
      {{"From", ArrowType::kUInt32}, {"Step", ArrowType::kInt32}, {"Minutes", ArrowType::kFloat64}},
      {{"units", "minutes"}}};
  ArrowFileWriter writer(path, schema, {{"NetworkBuildTime", "17"}});
  const std::vector<uint32_t> from{1, 2, 3};
  const std::vector<int32_t> steps{-1, 0, 7};
  const std::vector<double> minutes{0.5, 2.25, 1e9};
  // The columns stand in the order of the schema and with its types. They are views only, so the
  // three vectors must live until the batches are written.
  const ArrowColumnView columns[] = {std::span<const uint32_t>(from), std::span<const int32_t>(steps),
                                     std::span<const double>(minutes)};
  writer.WriteBatch(columns);
  // A second batch of a single row, so that the file has batches of different lengths.
  const ArrowColumnView first[] = {std::span(from).first(1), std::span(steps).first(1), std::span(minutes).first(1)};
  writer.WriteBatch(first);
  // The writer is closed before the file is read, so that the seed is a finished file.
  writer.Close();
  return {ReadFile(path)};
}
/// A table as the path-cost tables are read from a folder: every batch, and every column of each.
void ReadArrow(const std::string& input) {
  static const TemporaryFolder folder;
  WriteFile(folder.path() / "t.arrow", input);
  const ArrowFileReader reader(folder.path() / "t.arrow");
  for (size_t i = 0; i < reader.BatchCount(); ++i) {
    const ArrowBatch batch = reader.ReadBatch(i);
    for (const ArrowField& field : reader.schema().fields) {
      // The column's type is known only when the schema is read, but Values needs it at compile
      // time. The empty type_identity argument carries it into the lambda, which returns how many
      // values were read.
      const auto rows = [&]<class T>(std::type_identity<T>) { return batch.Values<T>(field.name).size(); };
      // Three types are told apart, and whatever is neither of the two integer types is read as a
      // double. A new ArrowType needs its own case here.
      const size_t read = field.type == ArrowType::kUInt32  ? rows(std::type_identity<uint32_t>())
                          : field.type == ArrowType::kInt32 ? rows(std::type_identity<int32_t>())
                                                            : rows(std::type_identity<double>());
      if (read != static_cast<size_t>(batch.rows())) throw std::logic_error("a column of another length");
    }
  }
}

Seeds SoapSeeds() {
  const auto envelope = [](std::wstring_view operation, const auto& fill) {
    SoapMessage message{std::wstring(operation)};
    // The parameters write into the message that they come from: they are filled first, and the
    // message is then written as a whole.
    XMLSerializeData parameters = message.Parameters();
    fill(parameters);
    return WriteSoapEnvelope(message);
  };
  Seeds seeds = {
      envelope(L"GetRZLayerNames",
               [](XMLSerializeData& request) { request.Add(L"LayerType", std::wstring(L"kovuRZServerRouteLayer")); }),
      envelope(L"Solve", [](XMLSerializeData& request) {
        request.Add(L"FlowdownMetering", true).Add(L"LocateSettings", std::wstring(L"{\"a\":1}"));
        request.Add(L"Values", std::vector<double>{1.5, -2});
      })};
  // Each class that travels as XML, as the parameter of a request.
  for (const ClassTable::Row& row : kovuObjectMap.Rows()) {
    const Ref<Object> object = row.create();
    // Only classes that can write themselves as XML can be a parameter, so the others on the
    // module's list give no seed. A class newly added to the list gets its seed without a change
    // here.
    if (!Is<IXMLSerialize>(object)) continue;
    Guard([&] {
      seeds.push_back(envelope(L"Solve", [&](XMLSerializeData& request) {
        request.Add(L"SolverParams", static_cast<const IUnknown*>(object.get()));
      }));
    });
  }
  return seeds;
}
/// A request as the service reads it: its envelope, and each parameter as the object or text that it holds, answered
/// by writing them back.
void ReadSoapRequest(const std::string& input) {
  const SoapMessage request = ReadSoapEnvelope(input);
  // The answer keeps the version of the request, so objects are written back in the form in which
  // they came.
  SoapMessage answer(request.Name() + L"Response", request.Parameters().Version());
  XMLSerializeData written = answer.Parameters();
  for (const XMLSerializeData& parameter : request.Parameters().Items()) {
    const std::wstring name = parameter.Element().Name();
    // A parameter that names no type is taken as text. One that does is read as the object of that
    // type, and what it reads is what gets written.
    if (parameter.TypeName().empty()) {
      written.Add(name, parameter.Value<std::wstring>());
    } else {
      written.Add(name, parameter.Value<Ref<IUnknown>>().get());
    }
  }
  WriteSoapEnvelope(answer);
}

Seeds LayerPackageSeeds() {
  const TemporaryFolder folder;
  const auto map = Make<carto::Map>(SampleProject());
  std::vector<Ref<carto::Layer>> layers;
  for (const std::wstring& name : map->LayerNames()) layers.push_back(map->GetLayer(name));
  // The seeds are the unpacked content and ReadLayerPackage packs each input again, so that
  // mutations change the package's files and are not lost in a broken compressed stream. Each call
  // overwrites the same file and reads it back at once.
  const auto content = [&](const std::vector<Ref<carto::Layer>>& packed) {
    const std::filesystem::path file = folder.path() / "p.lpkx";
    carto::WriteLayerPackage(packed, file);
    return Gunzip(ReadFile(file));
  };
  // Each layer of the map alone, and all of them together.
  Seeds seeds;
  for (const Ref<carto::Layer>& layer : layers) Guard([&] { seeds.push_back(content({layer})); });
  seeds.push_back(content(layers));
  return seeds;
}
/// The package's content, as it is once unzipped: zipped again and opened into a folder of its own, and each layer
/// used as a map uses it.
void ReadLayerPackage(const std::string& input) {
  static const TemporaryFolder folder;
  for (const auto& entry : std::filesystem::directory_iterator(folder.path())) std::filesystem::remove_all(entry);
  WriteFile(folder.path() / "in.lpkx", Gzip(input));
  // The package is opened into a folder that was emptied above, so no layer can find the data of
  // an earlier package.
  for (const Ref<carto::Layer>& layer : carto::OpenLayerPackage(folder.path() / "in.lpkx", folder.path() / "data")) {
    // A layer whose data cannot be found is a normal outcome of a changed package, so it is
    // skipped and the rest are still used.
    if (!layer->IsValid()) continue;
    layer->GetSpatialReference();
    layer->Extent();
    if (const auto view = As<carto::TableView>(layer)) {
      for (const Row& row : view->GetTable().Search(view->Filter())) row.Id();
    }
  }
}

Seeds LayerXmlSeeds() {
  const auto map = Make<carto::Map>(SampleProject());
  const Ref<GPRZLayer> value = Require<GPRZLayer>(MakeAnalysisLayerValue(*map->GetLayer(L"Route")));
  // The first seed is written before the network is exchanged below, as both come from the same
  // layer value.
  Seeds seeds = {ToUtf8(ObjectToXml(value.get()).ToString())};
  // The same layer on a routing service, whose description has members of its own.
  const auto service = Make<ServiceNetworkDescription>();
  // The description is filled from the layer's own network while the layer still has it. Only then
  // do the members of a service follow, and the description takes the network's place.
  service->CopyFromNetworkDataset(*value->Network());
  service->portal_url = L"https://portal.test/";
  service->service_url = L"https://portal.test/route";
  service->travel_mode_texts = {L"{\"name\":\"Driving\"}"};
  service->service_limits = Json::Parse(L"{\"maximumStops\":150}");
  service->tool_parameters = Json::Parse(L"{\"Stops\":{\"dataType\":\"GPFeatureRecordSetLayer\"}}");
  Check(value->putref_NetworkDataset(service));
  seeds.push_back(ToUtf8(ObjectToXml(value.get()).ToString()));
  return seeds;
}
/// Whether the layer has classes past its members, as one read from a document before version 4 has where that left
/// its tables out. The stream form cannot hold those.
bool HasClassesWithoutMembers(const IUnknown* object) {
  // An object that is no such layer gives false. A layer with six class definitions and five
  // members gives true.
  const auto layer = As<GPRZLayer>(object);
  return layer && Get(layer, &GPRZLayer::get_ClassDefinitions).size() > layer->Members().size();
}
/// A layer value in its XML form, as a tool's parameter or a document holds it. What it reads it can save as a
/// stream, unless it has classes without members, and what it then writes, in either form, must read again and be
/// written again as it was.
void ReadLayerXml(const std::string& input) {
  // This line alone may refuse the input, so it stands before the try block. From there on the
  // object has been accepted, and an HrException means that something which opened cannot be
  // written or read again, which is reported as an error and not as a refusal.
  const Ref<IUnknown> object = ObjectFromXml(XmlDocument::ParseBytes(input));
  if (!object) return;
  try {
    const std::wstring written = ObjectToXml(object.get()).ToString();
    // Saved before anything is compared, and left empty for objects that have no stream form or
    // cannot be held by it. For those only the XML is checked.
    const std::optional<Bytes> saved = Is<IPersistStream>(object) && !HasClassesWithoutMembers(object)
                                           ? std::optional(SaveObject(object))
                                           : std::nullopt;
    if (ObjectToXml(ObjectFromXml(XmlDocument::Parse(written)).get()).ToString() != written)
      throw std::logic_error("a written layer reads as another");
    // Compares the bytes of two savings, so a member that is lost or changed on loading shows even
    // if the object loads without complaint.
    if (saved && SaveObject(LoadObject(*saved)) != *saved) throw std::logic_error("a saved layer loads as another");
  } catch (const HrException& failure) {
    throw std::logic_error("a layer that opens cannot be written or read again: " +
                           ToUtf8(failure.GetErrorDescription()));
  }
}

// All tokens of the seeds share one word, by which ReadUsers recognizes them in an error message.
// A new seed's tokens need that word as well, or the check doesn't see them.
Seeds UsersSeeds() {
  return {R"({"tok-secret-1": {"user": "ana", "privileges": ["routing", "closestfacility"]},)"
          R"( "tok-secret-2": {"user": "bob"}, "tok-secret-3": {"privileges": []}})",
          R"({})"};
}
/// The server's users file, named by its configuration. The tokens in it are secrets, which a refusal never quotes.
void ReadUsers(const std::string& input) {
  static const TemporaryFolder folder;
  // The configuration is fixed and sound and names the users file beside it, so a refusal can come
  // only from the input.
  WriteFile(folder.path() / "server.json", R"({"services": [{"project": "."}], "users": "users.json"})");
  WriteFile(folder.path() / "users.json", input);
  try {
    for (const auto& [token, user] : server::ReadConfigFile(folder.path() / "server.json").users) {
      if (token.empty()) throw std::logic_error("a user without a token");
    }
  } catch (const HrException& refused) {
    // Only the message is examined, and the refusal is then passed on, so that Accepts counts it
    // as usual.
    if (refused.GetErrorDescription().find(L"secret") != std::wstring::npos)
      throw std::logic_error("a refusal quotes a token");
    throw;
  }
}

Seeds WktSeeds() {
  // One text in the newer form of WKT and one in the older form, with a vertical system joined to
  // a geographic one. The two added below are in the form that this code itself writes.
  Seeds seeds = {
      R"(PROJCRS["WGS 84 / UTM zone 32N",BASEGEOGCRS["WGS 84",DATUM["World Geodetic System 1984",)"
      R"(ELLIPSOID["WGS 84",6378137,298.257223563,LENGTHUNIT["metre",1]]],PRIMEM["Greenwich",0,)"
      R"(ANGLEUNIT["degree",0.0174532925199433]]],CONVERSION["UTM zone 32N",METHOD["Transverse Mercator"],)"
      R"(PARAMETER["Latitude of natural origin",0],PARAMETER["Longitude of natural origin",9],)"
      R"(PARAMETER["Scale factor at natural origin",0.9996],PARAMETER["False easting",500000],)"
      R"(PARAMETER["False northing",0]],CS[Cartesian,2],AXIS["easting",east],AXIS["northing",north],)"
      R"(LENGTHUNIT["metre",1],ID["EPSG",32632]])",
      R"(COMPD_CS["x",GEOGCS["GCS_WGS_1984",DATUM["D_WGS_1984",SPHEROID["WGS_1984",6378137.0,298.257223563]],)"
      R"(PRIMEM["Greenwich",0.0],UNIT["Degree",0.0174532925199433]],VERT_CS["NAVD88",)"
      R"(VERT_DATUM["North American Vertical Datum 1988",2005],UNIT["US survey foot",0.304800609601219]]])"};
  Guard([&] { seeds.push_back(SpatialReference::Wgs84()->Wkt()); });
  Guard([&] { seeds.push_back(SpatialReference::FromCode(3857)->WithVertical(5703)->Wkt()); });
  return seeds;
}
/// Well-known text as a shapefile's ".prj" or a request's spatial reference gives it. What it reads must read again.
void ReadWkt(const std::string& input) {
  const Ref<SpatialReference> reference = SpatialReference::FromWkt(input);
  const std::string written = reference->Wkt();
  // Reading the input may fail, reading what was written from it may not, so only the second
  // reading stands in this block. The texts needn't be equal; it is enough that the written one is
  // understood.
  try {
    SpatialReference::FromWkt(written);
  } catch (const HrException& failure) {
    throw std::logic_error("a written spatial reference cannot be read: " + ToUtf8(failure.GetErrorDescription()));
  }
}

Seeds UrlSeeds() {
  return {"https://Data.Test:8443/arcgis/rest/services/x/FeatureServer/0/query?where=1%3D1&f=json#top",
          "http://[::1]:8080?a=b", "HTTP://127.0.0.1", "https://xn--bcher-kva.a-b.test.:00443?token=s3cr%2Bt"};
}
/// A URL as a request names an input to fetch, or a configuration its portal.
void ReadUrl(const std::string& input) {
  const http::Url url = http::Url::Parse(input);
  // What a parsed URL must have for a request: a host, a port that isn't zero and a target that
  // begins with a slash. The second and third seeds write no path, so the parser has to supply
  // that slash.
  if (url.host.empty() || !url.target.starts_with('/') || url.port == 0)
    throw std::logic_error("a URL without a place");
  // The secret is what follows the last equals sign, so "/?a=b" gives "b". Without such a sign
  // rfind gives npos, and adding 1 wraps it to 0, so the whole target is taken as the secret.
  http::MaskSecrets(input, {url.host, url.target.substr(url.target.rfind('=') + 1)});
}

Seeds TrafficConfigSeeds() {
  return {
      R"({"trafficServices": [{"id": "S", "name": "Service", "url": "https://feeds.test/s"},)"
      R"( {"id": "L", "name": "Local", "path": "."}, {"id": "Q", "name": "q", "lqsPath": "x.lqs"}],)"
      R"( "trafficFeeds": [{"id": "F", "name": "Feed", "type": "TomTom", "ffUrl": "https://f/ff", "nffPath": ".",)"
      R"( "incidentsUrl": "https://f/inc", "tdsPath": "."}, {"id": "H", "name": "h", "type": "HERE"}],)"
      R"( "certPath": "/keys/client.pem", "cacheCleanupScheduleSeconds": 10.9, "tdsCreatingThreadCount": 3,)"
      R"( "tdsCompressionLevel": 6, "tdsAddSyntheticSlices": 2, "trafficHistorySeconds": 60,)"
      R"( "cronScheduleSeconds": null, "trafficCachePath": "/cache", "networkDatasetPaths": ["/a.lms/main/ND"],)"
      R"( "logLevel": "debug", "logPath": "/log", "acceptGZipEncoding": true})",
      R"({"serviceId": "S", "feedIds": ["A", "", "B"], "attributeMapping": {"fow": "FormOfWay", "frc": "RoadClass",)"
      R"( "trafficAllowed": "Open", "distanceCost": "Meters"}})"};
}
/// The traffic manager's configuration file, and a network's own traffic settings, from the same text. The manager's
/// file refuses with a configuration error or the JSON library's type error, the network's settings with its parse or
/// type error, or the range error by which it refuses a number too large for a double.
void ReadTrafficConfig(const std::string& input) {
  static const TemporaryFolder folder;
  WriteFile(folder.path() / "traffic.json", input);
  // Two separate blocks, so that a text refused as the manager's file is still read as a network's
  // settings. The exceptions listed are the only ones allowed: another one leaves the function,
  // and unless it is a type that Accepts knows, it is an error.
  try {
    openlr::ReadTrafficManagerConfig(folder.path() / "traffic.json");
  } catch (const openlr::Exception&) {
  } catch (const nlohmann::json::type_error&) {
  }
  try {
    openlr::ParseNetworkTrafficConfig(input);
  } catch (const nlohmann::json::parse_error&) {
  } catch (const nlohmann::json::type_error&) {
  } catch (const nlohmann::json::out_of_range&) {
  }
}

Seeds TrafficProvidersSeeds() {
  return {ReadFile(ResourceFolder() / "TrafficProviders.xml"),
          R"(<?xml version="1.0" encoding="utf-8"?><TrafficProviders><UpdateTrafficData>)"
          R"(<provider name="Navteq" clsid="kovuTravexor.NavteqTrafficProvider" updateIntervalInMinutes="5")"
          R"( predictionCutoffInMinutes="120" maxFileAgeInMinutes="30"><region name="North" mstimezone="UTC">)"
          R"(<feed url="https://feeds.test/north.xml.gz" format="TrafficML"/><feed url="https://feeds.test/n2"/>)"
          R"(</region><region name="Alps"/></provider></UpdateTrafficData><UpdateTrafficIncidents>)"
          R"(<provider name="TomTom" clsid="{AE41A359-7951-42E8-BA38-0D288A3B8D45}"><region name="East">)"
          R"(<feed url="https://feeds.test/east/" key="&amp;x"/></region></provider></UpdateTrafficIncidents>)"
          R"(</TrafficProviders>)"};
}
/// The installation's description of the traffic providers, as the traffic update tools read it: the names of each
/// provider's regions as they are offered, and each feed's address and attributes.
void ReadTrafficProvidersFile(const std::string& input) {
  static const TemporaryFolder folder;
  WriteFile(folder.path() / "TrafficProviders.xml", input);
  const TrafficProviders providers = ReadTrafficProviders(folder.path() / "TrafficProviders.xml");
  // The lists of speed and incident providers have the same type, so one loop over their addresses
  // applies the same checks to both.
  for (const auto* offered : {&providers.speed_providers, &providers.incident_providers}) {
    for (const TrafficProviderEntry& provider : *offered) {
      if (provider.name.empty()) throw std::logic_error("a provider without a name");
      // Every region must be offered under some name, even one whose own name is missing or the
      // same as another's, or a user could not choose it.
      if (TrafficRegionNames(provider).size() != provider.regions.size()) throw std::logic_error("a region is lost");
      for (const auto& region : provider.regions) {
        for (size_t feed = 0; feed < region->feeds().size(); ++feed) {
          if (!region->FeedUrl(feed)) throw std::logic_error("a feed without its address");
          // The attribute may be absent, as for the second feed of the region "North" in the seed.
          // Asking for it must work all the same, so the result isn't looked at.
          region->FeedProperty(feed, L"format");
        }
      }
    }
  }
}

Seeds VrpEnginesSeeds() {
  return {ReadFile(ResourceFolder() / "VrpEngines.json"),
          R"({"VrpEngines": [{"Name": "MediumDensity"}, {"Name": "", "Note": [1, null]}]})"};
}
/// The installation's list of route engines, which a vehicle routing solve reads to find the engine that its key
/// names.
void ReadVrpEngines(const std::string& input) {
  static const TemporaryFolder folder;
  WriteFile(folder.path() / "VrpEngines.json", input);
  // The engines read are dropped. Reading to the end, or refusing as Accepts expects, is all that
  // is asked of the file.
  vrp::ReadEngineConfiguration(folder.path() / "VrpEngines.json");
}

Seeds CoveredLinesSeeds() {
  // As the cache build writes a location: along one line from a quarter on, and on to half of the next, against
  // its edge's direction.
  const CoveredLine lines[] = {
      {.line_key = LineKeyOf(1, false), .start_fraction = 0.25, .end_fraction = 1, .length_meters = 75},
      {.line_key = LineKeyOf(2, true), .start_fraction = 0, .end_fraction = 0.5, .length_meters = 50}};
  // One seed with both lines and one with only the first, so the shortest blob with content is
  // among them.
  return {ToText(EncodeCoveredLines(lines)), ToText(EncodeCoveredLines(std::span(lines).first(1)))};
}
/// A blob of the network's OpenLR cache, as the live traffic of a solve reads it: decoded, and its lines given the
/// speeds and a closure of the location on the small town's graph. What it decodes must encode as the same bytes.
void ReadCoveredLines(const std::string& input) {
  const std::vector<CoveredLine> lines =
      DecodeCoveredLines({reinterpret_cast<const uint8_t*>(input.data()), input.size()});
  // Compared with the input directly and not with a second writing, so each list of lines has just
  // one encoding. A blob that says the same in other bytes has to be refused by the decoder.
  if (ToText(EncodeCoveredLines(lines)) != input) throw std::logic_error("decoded lines encode as other bytes");
  // One location with a slice of two sections, the second at speed 0, and a closure that begins
  // halfway through the slice, so speeds and closure overlap in time.
  const LiveFeedContent content{
      .speeds = {{.openlr = "L", .slices = {{.begin = 46000, .end = 46001, .sections = {{0, 50}, {100, 0}}}}}},
      .closures = {{.openlr = "L", .begin = 46000.5}}};
  // The lines are filed under "L", the reference that the speeds and the closure above carry, as
  // that is how they are brought together. The line keys come from the input and may name lines
  // that the town's graph doesn't have.
  MapFeedsToArcs(SmallNetwork()->graph(), content, {{"L", lines}});
}

// A target exists only through its row here, which gives its name, seeds and reader in that order.
// The rows hold pointers to the functions, so no network is built and no seed made until a caller
// runs one of them.
constexpr Target kTargets[] = {
    {"template", TemplateSeeds, ReadTemplate},
    {"graph_file", GraphSeeds, ReadGraph},
    {"network_graph_file", NetworkGraphSeeds, ReadNetworkGraph},
    {"stored_definition", DefinitionSeeds, ReadStoredDefinition},
    {"geometry_blob", ShapeSeeds, ReadShape},
    {"where_clause", WhereSeeds, ReadWhere},
    {"field_expression", ExpressionSeeds, ReadExpression},
    {"feature_expression", FeatureExpressionSeeds, ReadFeatureExpression},
    {"object_stream", StreamSeeds, ReadStream},
    {"directions_strings", StringsSeeds, ReadStrings},
    {"map_json", MapSeeds, ReadMap},
    {"value_text", ValueSeeds, ReadValue},
    {"text_table", TextTableSeeds, ReadTextTable},
    {"csv_options", CsvOptionSeeds, ReadCsvOptions},
    {"route_index", RouteIndexSeeds, ReadRouteIndex},
    {"zip_archive", ZipSeeds, ReadZip},
    {"record_set_json", RecordSetSeeds, ReadRecordSet},
    {"road_properties", RoadPropertySeeds, ReadRoadProperties},
    {"snap_settings", SnapSettingsSeeds, ReadSnapSettings},
    {"traffic_table", TrafficTableSeeds, ReadTrafficTable},
    {"openlr_binary", OpenLrSeeds, ReadOpenLr},
    {"cell_chain", CellChainSeeds, ReadCellChain},
    {"rest_solve_request", RestSolveSeeds, ReadRestSolve},
    {"datex_incidents", DatexSeeds, ReadDatex},
    {"tds_files", TdsSeeds, ReadTds},
    {"traffic_flow_file", FlowSeeds, ReadFlow},
    {"trafficml_flow", TrafficMlFlowSeeds, ReadTrafficMlFlow},
    {"tomtom_speeds", TomTomSpeedSeeds, ReadTomTomSpeeds},
    {"traffic_incidents", TrafficIncidentSeeds, ReadTrafficIncidents},
    {"arrow_file", ArrowSeeds, ReadArrow},
    {"soap_request", SoapSeeds, ReadSoapRequest},
    {"shapefile", ShapefileSeeds, ReadShapefile},
    {"dbase_table", DbaseSeeds, ReadDbase},
    {"geopackage_dates", GeoPackageDateSeeds, ReadGeoPackageDates},
    {"layer_package", LayerPackageSeeds, ReadLayerPackage},
    {"users_file", UsersSeeds, ReadUsers},
    {"turn_table", TurnTableSeeds, ReadTurnTable},
    {"layer_xml", LayerXmlSeeds, ReadLayerXml},
    {"route_data_archive", RouteDataSeeds, ReadRouteData},
    {"http_request", HttpRequestSeeds, ReadHttpRequest},
    {"request_parameters", RequestParameterSeeds, ReadRequestParameters},
    {"server_config", ServerConfigSeeds, ReadServerConfig},
    {"wkt", WktSeeds, ReadWkt},
    {"url", UrlSeeds, ReadUrl},
    {"http_answer", HttpAnswerSeeds, ReadHttpAnswer},
    {"traffic_config", TrafficConfigSeeds, ReadTrafficConfig},
    {"traffic_providers", TrafficProvidersSeeds, ReadTrafficProvidersFile},
    {"vrp_engines", VrpEnginesSeeds, ReadVrpEngines},
    {"covered_lines", CoveredLinesSeeds, ReadCoveredLines},
    {"location_ranges", LocationRangesSeeds, ReadLocationRanges},
    {"rest_locate", RestLocateSeeds, ReadRestLocate},
    {"service_area_index", ServiceAreaIndexSeeds, ReadServiceAreaIndex},
    {"traversal", TraversalSeeds, ReadTraversal},
};

}  // namespace

// The span refers to a constant of static lifetime, so callers may keep it.
std::span<const Target> Targets() { return kTargets; }

// True means only that the reader returned, which it also does for inputs that it passes over
// early. False stands for the four kinds of exception by which the engines refuse input. Any other
// exception, such as the std::logic_error of a failed check, goes on to the caller, so a new kind
// of refusal must be added here or be translated in its reader, as ReadCellChain does.
bool Accepts(const Target& target, const std::string& input) {
  try {
    target.read(input);
    return true;
  } catch (const HrException&) {
  } catch (const directions::code_exception&) {
  } catch (const rz::Err&) {
  } catch (const RouteIndex::IndexError&) {
  }
  return false;
}

}  // namespace kovu::fuzz
