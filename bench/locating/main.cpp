// Loads points into a class of stops on New York, and locates barriers there.

#include <random>

#include "bench/support/new_york.h"
#include "bench/support/report.h"
#include "platform/store/catalog.h"
#include "platform/store/memory/plain_workspace.h"
#include "tests/support/streets/real_streets.h"
#include "travexor/context/classes.h"
#include "travexor/interfaces/class_ids/context.h"
#include "travexor/locating/class_loader.h"
#include "travexor/locating/classes.h"
#include "travexor/locating/locator.h"
#include "travexor/schema/field_names.h"

namespace kovu::bench {
namespace {

// Measures the path from raw points to located stops, and the locating of an area barrier. A
// locator is opened on a freshly built New York network, and a class loader runs the points
// through it into one Stops table in a temporary workspace. Places from the database go in first,
// then scattered points, so the second load meets a table that already has rows. Rows that fail to
// locate are summed over both loads and decide the exit code.
const ClassTable kContextClasses(kProgIdPrefix, ContextClasses());
const ClassTable kLocatingClasses(kProgIdPrefix, LocatingClasses());

constexpr int kPoints = 100'000;
/// About 100 m, in degrees.
constexpr double kScatter = 0.001;

Ref<RZLocator> OpenLocator(const std::wstring& network_path) {
  const auto locator = Make<RZLocator>();
  Check(locator->putref_NetworkDataset(OpenNetworkDataset(network_path), nullptr));
  return locator;
}

Ref<Table> CreateStops(Workspace& workspace, Ref<SpatialReference> reference) {
  std::vector<Field> fields = {
      MakeIdField(), MakeShapeField({GeometryType::kPoint, reference}), {L"Name", FieldType::kString}};
  // No type is given for these four, so they take the default type of Field; the five below are
  // doubles.
  for (const auto name : {kSourceIDField, kSourceOIDField, kSideOfEdgeField, kStatusField})
    fields.push_back({std::wstring(name)});
  for (const auto name : {kPosAlongField, kSnapXField, kSnapYField, kSnapZField, kDistanceToNetworkField})
    fields.push_back({std::wstring(name), FieldType::kDouble});
  const Ref<Table> stops =
      workspace.CreateTable({.name = L"Stops", .fields = fields, .row_class = CLSID_RZLocationFeature});
  // The definition is made from the same field list as the table, so the two agree; a field added
  // to one must reach the other.
  Check(Make<RZClassHelper>()->PutClassDefinition(
      stops, Make<RZClassDefinition>(RZClassDefinition::Header{L"Stops"}, Make<Fields>(fields))));
  return stops;
}

/// Returns the number of rows that were not located.
int LoadStops(Table* stops, IRZLocator* locator, Table* input) {
  const auto loader = Make<RZClassLoader>();
  Check(loader->putref_TargetClass(stops));
  Check(loader->putref_Locator(locator));
  int32_t rows = 0;
  int32_t located = 0;
  Check(loader->Load(input->Search(), nullptr, &rows, &located));
  return rows - located;
}

/// Each near a junction, in no order.
Ref<Table> ScatterPoints(const NetworkDataset& network) {
  const auto points = Make<InMemoryTable>(
      TableDefinition{L"Points", {MakeShapeField({GeometryType::kPoint, network.GetSpatialReference()})}});
  // A fixed seed makes the points repeat from run to run with the same library.
  std::mt19937 random(1);
  std::uniform_int_distribution<ElementId> any_junction(1, network.ElementCount(ElementType::kJunction));
  std::uniform_real_distribution<double> offset(-kScatter, kScatter);
  for (int i = 0; i < kPoints; ++i) {
    const Junction junction = network.JunctionById(any_junction(random));
    // The two offsets are drawn separately, so a point falls in a square 0.002 degrees wide
    // centred on its junction.
    points->Insert({{L"Shape", MakePoint({junction.X() + offset(random), junction.Y() + offset(random)})}});
  }
  return points;
}

int Run() {
  const std::filesystem::path database = NewYorkCopy("locating");
  const std::wstring path = test::RealStreets::CreateNetwork(database, NewYorkTemplate())->CatalogPath();
  const Ref<Table> points = ScatterPoints(*OpenNetworkDataset(path));
  const TemporaryFolder folder;
  const Ref<Table> stops =
      CreateStops(*CreateWorkspace(PathText(folder.path() / "analysis.lms")), points->GetSpatialReference());

  int unlocated = 0;
  // The locator and the input table are opened inside the timed call, so their opening counts
  // here; the next load gets a locator opened beforehand.
  const double places =
      Seconds([&] { unlocated += LoadStops(stops, OpenLocator(path), OpenTable(PathText(database / "Places"))); });
  Report("open New York and load its places", places, "s", 0.3);

  const Ref<RZLocator> locator = OpenLocator(path);
  ReportSweeps("load and locate 100,000 points", Seconds([&] { unlocated += LoadStops(stops, locator, points); }), 500);
  Report("points that were not located", unlocated, "points", 0);

  // With 0.05 degrees as the radius, the circle spans 0.1 degree: about 11 km north to south and
  // 8.4 km east to west at this latitude.
  const Ref<Geometry> district = MakeCircle({-73.98, 40.75}, 0.05);
  Report("locate a barrier 10 km across", Seconds([&] { Get(locator, &IRZLocator::LocateRanges, district); }), "s", 1);
  return unlocated == 0 ? 0 : 1;
}

}  // namespace
}  // namespace kovu::bench

int main() { return kovu::bench::Run(); }
