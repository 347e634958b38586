// The directions of two-stop routes across New York, from opening the texts to the last item: on the streets alone,
// and with a signpost on every street, whose rows directions look up for each route.

#include "bench/support/new_york.h"
#include "bench/support/report.h"
#include "platform/framework/files.h"
#include "platform/store/catalog.h"
#include "platform/store/insert_cursor.h"
#include "tests/support/directions/described_routes.h"
#include "tests/support/streets/real_streets.h"

namespace kovu::bench {
namespace {

// Measures how long it takes to describe long routes across New York, once on the plain streets
// and once with a signpost on each of them. For both networks the bench solves 20 two-stop routes
// and times the writing of their directions alone, keeping the slowest. The signposts are added to
// a second copy of the database, and the network template is changed to name their tables, before
// the second network is created. The difference between the two reports is thus the price of
// looking up signposts.
constexpr size_t kRoutes = 20;

/// The slowest of kRoutes routes, each from a place to the place farthest from it.
double SlowestDirections(const Ref<NetworkDataset>& network) {
  const std::vector<test::RealPlace> places = test::RealStreets::LocatePlaces(*network);
  double slowest = 0;
  for (size_t i = 0; i < kRoutes; ++i) {
    test::DescribedRoutes routes(network);
    const auto distance = [&](const test::RealPlace& to) {
      return Distance(places[i].point->Position(), to.point->Position());
    };
    // The second stop is the place whose straight-line distance from the first is largest, not the
    // one with the longest drive.
    for (const test::RealPlace& place : {places[i], std::ranges::max(places, {}, distance)}) {
      routes.AddStop(place.name, place.street_oid, place.position);
    }
    routes.Solve();
    // Solving stays outside the timed part. The maximum is kept instead of a mean, so one slow
    // route cannot hide among quick ones.
    slowest = std::max(slowest, Seconds([&] { routes.Texts(); }));
  }
  return slowest;
}

/// Signposts that name the street that they stand on.
void AddSignposts(const std::filesystem::path& database) {
  const Ref<Workspace> workspace = OpenWorkspace(PathText(database));
  const Ref<Table> streets = workspace->OpenTable(L"Streets");
  const auto text = [](std::wstring name) { return Field{std::move(name), FieldType::kString, 100}; };
  // The signposts take the spatial reference of the streets, as their shapes are copied from there
  // unchanged.
  const Ref<Table> signposts = workspace->OpenFeatureDataset(L"main")->CreateTable(
      {L"Signposts",
       {MakeIdField(), MakeShapeField({GeometryType::kPolyline, streets->GetSpatialReference()}), text(L"ExitName"),
        text(L"Branch0"), text(L"Branch0Dir"), text(L"Branch0Lng"), text(L"Toward0"), text(L"Toward0Lng")}});
  // Ties each signpost to the street it applies to: the feature by class and row ID, and the
  // stretch by its two positions along it.
  const Ref<Table> signpost_streets = workspace->CreateTable({L"SignpostStreets",
                                                              {MakeIdField(),
                                                               {L"SignpostID"},
                                                               {L"Sequence"},
                                                               {L"EdgeFCID"},
                                                               {L"EdgeFID"},
                                                               {L"EdgeFrmPos", FieldType::kDouble},
                                                               {L"EdgeToPos", FieldType::kDouble}}});
  InsertCursor signs(*signposts);
  InsertCursor passages(*signpost_streets);
  for (const Row& street : streets->Search({.fields = streets->ShapeFieldName()})) {
    signs.buffer().SetShape(street.ShapeCopy());
    signs.buffer().Set(L"ExitName", Format(L"{}", street.Id()));
    signs.buffer().Set(L"Toward0", L"Downtown");
    // Insert returns the ID of the new signpost, which the passage refers to, so the signpost has
    // to go in first.
    passages.buffer().Set(L"SignpostID", signs.Insert());
    passages.buffer().Set(L"Sequence", 1);
    passages.buffer().Set(L"EdgeFCID", streets->ClassId());
    passages.buffer().Set(L"EdgeFID", street.Id());
    // Positions 0 to 1 cover the whole street, so a route along any part of it meets the signpost.
    passages.buffer().Set(L"EdgeFrmPos", 0.0);
    passages.buffer().Set(L"EdgeToPos", 1.0);
    passages.Insert();
  }
  // Both cursors are emptied before the function returns, because the network is then created from
  // these tables.
  signs.Flush();
  passages.Flush();
}

std::filesystem::path TemplateWithSignposts(const std::filesystem::path& folder) {
  std::string text = ReadFile(NewYorkTemplate());
  const std::string directions = "<Directions ";
  // Puts the two attributes right behind the tag name, before those already there. It relies on
  // the template having this tag with a blank after its name.
  text.insert(text.find(directions) + directions.size(),
              "signposts=\"Signposts\" signpostStreets=\"SignpostStreets\" ");
  const std::filesystem::path file = folder / "new-york-signposts.xml";
  WriteFile(file, text);
  return file;
}

void Run() {
  const std::filesystem::path plain = NewYorkCopy("directions");
  Report("directions: the slowest of 20 routes in New York",
         SlowestDirections(test::RealStreets::CreateNetwork(plain, NewYorkTemplate())), "s", 0.1);

  const std::filesystem::path signed_streets = NewYorkCopy("directions-signposts");
  // Must come before the network is created, since the changed template names the two tables.
  AddSignposts(signed_streets);
  const Ref<NetworkDataset> network =
      test::RealStreets::CreateNetwork(signed_streets, TemplateWithSignposts(signed_streets.parent_path()));
  Report("directions: the slowest of 20 routes in New York, a signpost on every street", SlowestDirections(network),
         "s", 0.1);
}

}  // namespace
}  // namespace kovu::bench

int main() { kovu::bench::Run(); }
