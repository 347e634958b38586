/*
 * Solves a route on a network and hands the directions for it to a callback. The main constructor
 * binds a context to the network and sets up the solver; stops then go in as rows, Solve works on
 * that context, and Describe runs the directions over it with a writer that forwards each route.
 * The constructor that takes a town adds two stops and solves by itself, so Describe or Texts can
 * follow at once.
 */
#include "tests/support/directions/described_routes.h"

#include "travexor/context/named_set.h"
#include "travexor/directions/data/resource_loading.h"
#include "travexor/interfaces/class_ids/solvers.h"
#include "travexor/schema/class_names.h"

namespace kovu::test {
namespace {

using namespace DirectionsX;

class InspectingWriter final : public DirectionsWriter {
 public:
  explicit InspectingWriter(const DescribedRoutes::Inspect& inspect) : inspect_(inspect) {}

  void WriteRoute(directions_route& route, const item_list& items) override { inspect_(route, items); }

 private:
  // Held by reference, so the callable must outlive the writer; Describe ensures this by keeping
  // the writer local to the call.
  const DescribedRoutes::Inspect& inspect_;
};

}  // namespace

DescribedRoutes::DescribedRoutes(NetworkDataset* network, std::wstring_view travel_mode, std::wstring_view name)
    : network_(network), solver_(Create<IRZSolver>(CLSID_RZRouteSolver)) {
  const Ref<NetworkDescription> description = network->Describe();
  context_ = Get(solver_, &IRZSolver::CreateContext, description, name);
  Check(Require<IRZContextEdit>(context_)->Bind(network, nullptr));
  // An empty name selects the description's default mode. The result is dereferenced at once, so a
  // name given here must be one that the description has.
  const auto mode = Make<TravelMode>(
      *description->FindTravelMode(travel_mode.empty() ? description->default_travel_mode : travel_mode));
  Check(Require<IRZSolverTravelModeDefinition>(solver_)->ApplyTravelMode(context_, mode));
  Check(settings()->put_DirectionsEnabled(true));
  Check(Require<IRZRouteSolver>(solver_)->put_CreateTraversalResult(true));
  Check(Require<IRZSolverDefinition>(solver_)->put_IgnoreInvalidLocations(true));
  Check(Require<IRZSolverDefinition>(solver_)->put_NetworkBuildHash(static_cast<int32_t>(network->BuildHash())));
  // Comes last, when the travel mode and the solver's settings are already in place.
  Check(solver_->UpdateContext(context_, description, nullptr));
}

DescribedRoutes::DescribedRoutes(const TestNetwork& town, std::string_view from, std::string_view to)
    : DescribedRoutes(town.network()) {
  // Start goes in before End, each at the middle of its street's edge; PositionAt turns that 0.5
  // into the position that AddStop takes.
  for (const auto& [name, street] : {std::pair(L"Start", from), std::pair(L"End", to)}) {
    const Edge edge = town.EdgeOf(street);
    AddStop(name, edge.ObjectId(), edge.PositionAt(0.5));
  }
  Solve();
}

Ref<Table> DescribedRoutes::Class(std::wstring_view name) const {
  return FindMember<Table>(Get(context_, &IRZContext::get_Classes), name);
}

int64_t DescribedRoutes::AddStop(std::wstring_view name, int64_t street_id, double position, std::wstring_view route,
                                 SideOfEdge side) {
  constexpr int32_t kSource = 1;
  // The stop is stored as already located, with status kOk. Its shape is taken at the same
  // position on the same street row as the location fields, so the two agree.
  return Class(kStopsClass)
      ->Insert({{L"Shape", network_->SourceTable(kSource)->GetRow(street_id)->Shape()->PointAt(position)},
                {L"Name", name},
                {L"RouteName", route},
                {L"SourceID", kSource},
                {L"SourceOID", street_id},
                {L"PosAlong", position},
                {L"SideOfEdge", static_cast<int32_t>(side)},
                {L"Status", static_cast<int32_t>(LocationStatus::kOk)}});
}

void DescribedRoutes::Solve() { Get(solver_, &IRZSolver::Solve, context_, Make<Messages>(), nullptr); }

void DescribedRoutes::Describe(const Inspect& inspect) {
  DirectionsResourceHolder resources;
  InspectingWriter writer(inspect);
  DirectionsRun(resources.LoadDirectionsResources(), *context_, *messages, nullptr).DescribeRoutes(nullptr, writer);
}

std::vector<std::string> DescribedRoutes::Texts() {
  std::vector<std::string> texts;
  // The texts of successive routes run together in one list, in the order in which they are
  // written, with nothing between them.
  Describe([&](directions_route&, const item_list& items) {
    for (const DirectionItem& item : items) texts.push_back(ToUtf8(item.display_text));
  });
  return texts;
}

}  // namespace kovu::test
