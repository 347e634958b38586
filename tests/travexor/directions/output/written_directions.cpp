/*
 * Runs an analysis, has directions made for it, and holds each kind of output so that tests can
 * compare them. The analysis functions switch on what directions are made from before the caller
 * solves anything; the constructor of WrittenDirections then solves and generates. The engine
 * writes through one output object into a workspace, two JSON writers and two containers, and the
 * accessors read from these afterwards. A route number picks the entry of a container, and the
 * helper that walks a route's steps serves both the street and the compact form.
 */
#include "tests/travexor/directions/output/written_directions.h"

#include "platform/com/class_registry.h"
#include "travexor/interfaces/class_ids/directions.h"
#include "travexor/interfaces/class_ids/solvers.h"

namespace kovu::test {
namespace {

// Solver can't be deduced, so callers name the interface that carries the traversal and line
// settings. The directions units are set through a second interface of the same settings object.
template <class Solver>
Analysis WithDirections(NetworkDataset* network, const Guid& solver, SolvePath path) {
  Analysis analysis(network, Create<IRZSolver>(solver), path);
  Check(analysis.settings<Solver>()->put_CreateTraversalResult(true));
  Check(analysis.settings<Solver>()->put_OutputLines(OutputLineType::kTrueShapeWithMeasure));
  Check(analysis.settings<IRZSolverDirectionsDefinition>()->put_DirectionsLengthUnits(Units::kMeters));
  analysis.Accumulate({L"Meters"});
  return analysis;
}

// Direction comes first because callers name it, while Route is deduced from the argument. Each
// step is asked for the newer interface that the tests read, so a step that lacks it doesn't slip
// through as an ordinary one.
template <class Direction, class Route>
std::vector<Ref<Direction>> DirectionsOf(const Ref<Route>& route) {
  std::vector<Ref<Direction>> directions;
  for (int32_t i = 0; i < Get(route, &Route::get_DirectionCount); ++i) {
    directions.push_back(Require<Direction>(Get(route, &Route::get_Direction, i)));
  }
  return directions;
}

}  // namespace

Analysis RouteAnalysis(NetworkDataset* network, SolvePath path) {
  return WithDirections<IRZRouteSolver>(network, CLSID_RZRouteSolver, path);
}

// The travel direction belongs to the closest facility interface alone, so it's set after the
// shared setup and before the caller solves.
Analysis ClosestFacilityAnalysis(NetworkDataset* network, TravelDirection direction, SolvePath path) {
  Analysis analysis = WithDirections<IRZClosestFacilitySolver>(network, CLSID_RZClosestFacilitySolver, path);
  Check(analysis.settings<IRZClosestFacilitySolver>()->put_TravelDirection(direction));
  return analysis;
}

// The workspace has its initializer in the class and is declared before the containers, so it
// exists by the time the body hands it to the engine.
WrittenDirections::WrittenDirections(Analysis& analysis, PropertySet* options, bool report_times)
    : street(Create<IRZStreetDirectionsContainer>(CLSID_RZStreetDirectionsContainer)),
      compact(Create<IRZCompactStreetDirectionsContainer>(CLSID_RZCompactStreetDirectionsContainer)) {
  Check(analysis.Solve());
  const auto engine = Create<IRZDirectionsEngine>(CLSID_RZDirectionsXEngine);
  const auto output = Create<IRZDirectionsOutput>(CLSID_RZDirectionsOutput);
  const auto points = Make<JsonWriter>();
  const auto lines = Make<JsonWriter>();
  Check(engine->CreateDirectionFeatureOutputs(workspace, {}, {}, &analysis.context(), output));
  Check(engine->CreateDirectionsTextOutput(workspace, {}, &analysis.context(), output));
  // The writers live only as long as this constructor; their text is parsed at its end, and the
  // parsed values are what tests see.
  Check(output->putref_DirectionPointsJsonWriter(points));
  Check(output->putref_DirectionLinesJsonWriter(lines));
  Check(output->putref_StreetDirectionsContainer(street));
  Check(output->putref_CompactStreetDirectionsContainer(compact));
  Check(output->putref_RouteDataOptions(options));
  Check(output->put_ReportTimes(report_times));
  const auto messages = Make<Messages>();
  const HRESULT outcome = engine->GenerateContextDirections(nullptr, &analysis.context(), nullptr, output, messages);
  // Messages are added as failures before the result is checked, so a failed run shows its reasons
  // first. A message also fails the test when the run itself succeeds.
  for (const GPMessage& message : messages->All()) ADD_FAILURE() << ToUtf8(message.text);
  Check(outcome);
  points_json = Json::Parse(points->text());
  lines_json = Json::Parse(lines->text());
}

std::vector<Ref<Row>> WrittenDirections::Rows(std::wstring_view table, std::wstring where) const {
  std::vector<Ref<Row>> rows;
  for (Row& row : workspace->OpenTable(table)->Search({.where = std::move(where)})) rows.push_back(&row);
  return rows;
}

std::vector<std::string> WrittenDirections::Column(std::wstring_view table, std::wstring_view field,
                                                   std::wstring where) const {
  std::vector<std::string> column;
  // The field is looked up by name on each row, so the column doesn't depend on the order of
  // fields in the table.
  for (const Row* row : Rows(table, std::move(where))) column.push_back(ToUtf8(row->Text(row->FindField(field))));
  return column;
}

std::vector<Ref<IRZStreetDirection3>> WrittenDirections::Street(int32_t route) const {
  return DirectionsOf<IRZStreetDirection3>(Get(street, &IRZStreetDirectionsContainer::get_RouteDirections, route));
}

std::vector<Ref<IRZCompactStreetDirection2>> WrittenDirections::Compact(int32_t route) const {
  return DirectionsOf<IRZCompactStreetDirection2>(Get(compact, &IRZCompactStreetDirectionsContainer::get_Item, route));
}

Ref<IRZStreetDirection> WrittenDirections::Summary(int32_t route) const {
  return Get(Get(street, &IRZStreetDirectionsContainer::get_RouteDirections, route), &IRZStreetDirections::get_Summary);
}

Ref<IRZCompactStreetDirectionSummary> WrittenDirections::CompactSummary(int32_t route) const {
  return Get(Get(compact, &IRZCompactStreetDirectionsContainer::get_Item, route),
             &IRZCompactStreetDirections::get_Summary);
}

// A string of type 3 that reads "Main St" becomes "3 Main St", so one comparison covers the order,
// the type and the text.
std::vector<std::string> TypedTextsOf(IDirectionTexts* step) {
  std::vector<std::string> texts;
  for (int32_t i = 0; i < Get(step, &IDirectionTexts::get_StringCount); ++i) {
    texts.push_back(ToUtf8(Format(L"{} {}", static_cast<int>(Get(step, &IDirectionTexts::get_StringType, i)),
                                  Get(step, &IDirectionTexts::get_String, i))));
  }
  return texts;
}

}  // namespace kovu::test
