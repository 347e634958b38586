#pragma once

#include <functional>
#include <string>
#include <vector>

#include "tests/support/streets/test_network.h"
#include "travexor/directions/output/engine/directions_run.h"

namespace kovu::test {

/// A route analysis with directions switched on, and what the core makes of its routes.
class DescribedRoutes {
 public:
  using Inspect = std::function<void(DirectionsX::directions_route&, const DirectionsX::item_list&)>;

  /// With the network's default travel mode, unless another is named.
  explicit DescribedRoutes(NetworkDataset* network, std::wstring_view travel_mode = {},
                           std::wstring_view name = L"Routes");
  /// Solved, from the middle of one street of a drawing to that of another. The stops are "Start" and "End".
  DescribedRoutes(const TestNetwork& town, std::string_view from, std::string_view to);

  const Ref<IRZSolver>& solver() const { return solver_; }
  const Ref<IRZContext>& context() const { return context_; }
  Ref<IRZSolverDirectionsDefinition> settings() const { return Require<IRZSolverDirectionsDefinition>(solver_); }
  Ref<Table> Class(std::wstring_view name) const;

  /// Puts the next stop of a route on a feature of the first source, and returns its object ID.
  int64_t AddStop(std::wstring_view name, int64_t street_id, double position, std::wstring_view route = L"Route",
                  SideOfEdge side = SideOfEdge::kRight);
  void Solve();

  /// Calls `inspect` for each route. Issues go to `messages`.
  void Describe(const Inspect& inspect);
  /// The display texts of all routes.
  std::vector<std::string> Texts();

  const Ref<Messages> messages = Make<Messages>();

 private:
  Ref<NetworkDataset> network_;
  Ref<IRZSolver> solver_;
  Ref<IRZContext> context_;
};

}  // namespace kovu::test
