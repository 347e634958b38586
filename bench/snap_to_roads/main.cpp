// Snaps one long GPS track on Liechtenstein: routes from place to place, a fix every 5 s with 10 m of noise.

#include <cstdio>
#include <random>

#include "bench/support/report.h"
#include "platform/geometry/curve.h"
#include "platform/store/catalog.h"
#include "tests/support/streets/real_streets.h"
#include "travexor/search/multi_astar_search.h"
#include "travexor/snap/snap_to_roads_object.h"

namespace kovu::bench {
namespace {

// RouteLine and Track place fixes by distance alone, so this must stay equal to the speed times
// the 5 s step that the timestamps use.
constexpr double kSpacing = 60;  ///< Meters between fixes: 12 m/s every 5 s.
constexpr double kNoise = 10;

/// The route's line from place to place, in the order of travel, by the least distance that the one-way rules allow.
std::vector<Vertex> RouteLine(NetworkDataset& network, ForwardStar& star, int32_t meters, const test::RealPlace& from,
                              const test::RealPlace& to) {
  // Puts a place on its street's edge as a fraction of that edge, which is how the search takes
  // its ends. Source 1 here is the same source whose table gives the shapes below.
  const auto place = [&](const test::RealPlace& at) {
    const Edge edge = network.EdgeAt(1, at.street_oid, at.position);
    return SearchLocation{.EID = edge.Id(), .PercentAlong = edge.FractionAt(at.position)};
  };
  MultiAStarSearch search(star, {.AttributeIDs = {meters}});
  // Both ends sit in one array because the search is given one-element spans into it, so the array
  // has to outlive the call to Solve.
  const SearchLocation ends[] = {place(from), place(to)};
  search.Solve({.origins = {&ends[0], 1}, .destinations = {&ends[1], 1}, .KeepPairPaths = true});
  std::vector<Vertex> line;
  for (const PathElement& element : search.PairPath(0, 0)) {
    // An element without an edge has no street shape to add.
    if (!element.edge) continue;
    const Ref<Geometry> shape = network.SourceTable(1)->GetRow(element.edge.ObjectId())->ShapeCopy();
    // A route may start or end partway along a street, so only the stretch between the element's
    // two positions is taken from the shape.
    const Ref<Geometry> piece =
        shape->SubCurve(element.edge.PositionAt(element.from), element.edge.PositionAt(element.to));
    // Neighbouring pieces meet at a junction, whose vertex then stands in the line twice. The
    // segment between the two has no length, so distances along the line stay right.
    for (const Vertex& vertex : piece->Vertices()) line.push_back(vertex);
  }
  return line;
}

/// `count` fixes along the tour of the places, again and again, with times and accuracies.
Ref<Table> Track(NetworkDataset& network, const std::vector<test::RealPlace>& places, int count) {
  const Ref<ForwardStar> star = network.CreateForwardStar();
  // The one-way rule is put on the star, and the search in RouteLine obeys it through that star.
  star->AddRestriction(network.schema().FindAttribute(L"Oneway")->id);
  const int32_t meters = network.schema().FindAttribute(L"Meters")->id;
  const Ref<SpatialReference> reference = network.GetSpatialReference();
  const Ref<Table> table = CreateMemoryWorkspace()->CreateTable(
      {.name = L"Track",
       .fields = {MakeShapeField({.type = GeometryType::kPoint, .spatial_reference = reference}),
                  Field{.name = L"location_timestamp", .type = FieldType::kDate},
                  Field{.name = L"horizontal_accuracy", .type = FieldType::kDouble}}});
  std::mt19937 random(5);
  // Each axis gets 10 / √2 ≈ 7.07 m, so that the two together have a root mean square offset of 10
  // m.
  std::normal_distribution<double> offset(0, kNoise / std::sqrt(2.0));
  const double start = OleDate::FromCivil({2026, 5, 4, 8, 0, 0, 0})->days;
  int written = 0;
  // The count of fixes runs on across legs, and the places wrap round: with three places, leg 2
  // goes from the last back to the first.
  for (size_t leg = 0; written < count; ++leg) {
    const std::vector<Vertex> line =
        RouteLine(network, *star, meters, places[leg % places.size()], places[(leg + 1) % places.size()]);
    // Without two vertices there is no length to walk, and the division by the length below needs
    // one.
    if (line.size() < 2) continue;
    const double length = Length(CurveView(line));
    // Each leg starts again at its own beginning. A leg of 150 m gives fixes at 0, 60 and 120 m,
    // and the next fix opens the following leg.
    for (double at = 0; at < length && written < count; at += kSpacing, ++written) {
      const Vertex truth = PointAt(CurveView(line), at / length);
      const Ref<Row> row = table->CreateRowBuffer();
      row->SetShape(MakePoint({truth.x + offset(random), truth.y + offset(random)}, reference));
      // Dates count in days. The last of 10,000 fixes comes 49,995 s after the start, at 21:53:15
      // on the same day.
      row->Set(L"location_timestamp", Variant(OleDate{start + written * 5 / 86400.0}));
      row->Set(L"horizontal_accuracy", Variant(kNoise));
      table->Insert(*row);
    }
  }
  return table;
}

int Run() {
  const test::RealStreets streets("liechtenstein");
  const std::vector<test::RealPlace> places = streets.Places();
  const Ref<Table> track = Track(*streets.network(), places, 10'000);

  // Copies the first fixes into a table of their own and solves them with a new solver, so neither
  // run can draw on the other's state. Only the solve is timed, not the copying or loading.
  const auto snap_first = [&](int count) {
    const Ref<Table> part =
        CreateMemoryWorkspace()->CreateTable({.name = L"Part", .fields = track->GetFields()->List()});
    int copied = 0;
    for (Row& row : track->Search()) {
      if (copied++ == count) break;
      const Ref<Row> copy = part->CreateRowBuffer();
      copy->SetShape(row.Shape().get());
      copy->Set(L"location_timestamp", row.Value(L"location_timestamp"));
      copy->Set(L"horizontal_accuracy", row.Value(L"horizontal_accuracy"));
      part->Insert(*copy);
    }
    const auto snap = Make<GPRZSnapToRoads>();
    snap->Initialize(streets.network(), nullptr);
    snap->LoadPoints(kSnapInputPoints, part.get(), 2147483647);
    Ref<IGPRZSnapToRoadsResult> result;
    const double seconds = Seconds([&] { result = snap->SnapToRoadsSolve(); });
    // A failed solve may end early, and its time would then pass for a good figure.
    if (!result->GetSolveSucceeded()) throw HrException(E_FAIL, L"The track could not be snapped.");
    return seconds;
  };
  const double quarter = snap_first(2'500);
  const double whole = snap_first(10'000);
  ReportSweeps("snap to roads: 10,000 fixes of one track on Liechtenstein", whole, 50);
  // Time that grows linearly gives a ratio near 1. Quadratic growth would make the whole take 16
  // times the quarter and give 4, well over the bound.
  Report("snap to roads: time of 10,000 fixes over four times that of 2,500", whole / (4 * quarter), "times", 1.5);
  return 0;
}

}  // namespace
}  // namespace kovu::bench

int main() { return kovu::bench::Run(); }
