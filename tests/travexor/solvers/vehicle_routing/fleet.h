#pragma once

// Vehicle routing on drawn streets whose blocks take a minute each.

#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "tests/support/solving/analysis.h"
#include "travexor/solvers/vehicle_routing/errors.h"
#include "travexor/solvers/vehicle_routing/vrp_solver.h"

namespace kovu::test {

/// F and G lie on a street of their own, which nothing else reaches.
inline const TestNetwork& Town() {
  static const TestNetwork town = Streets(R"(
      A---B---C---D---E   F---G)")
                                      .Build();
  return town;
}

/// A depot "Home" at A, orders named by their letters with IDs from 1 in the order of the letters, and vans that
/// start and end at home; in the town above, or in another with the same letters.
class Fleet : public Analysis {
 public:
  explicit Fleet(std::string_view orders) : Fleet(Town(), orders) {}
  Fleet(const TestNetwork& town, std::string_view orders) : Analysis(town.network(), Make<RZVRPSolver>()) {
    UseTravelMode(L"Driving Time");
    settings<RZVRPSolver>()->put_DefaultDate(Date(6, 1, 0));
    AddPlace(L"Depots", town, town.At('A'), {{L"Name", L"Home"}});
    for (const char letter : orders) {
      AddPlace(L"Orders", town, town.At(letter), {{L"Name", std::wstring(1, letter)}, {L"DeliveryQuantity_1", 1.0}});
    }
  }

  int32_t Van(std::wstring_view name, double capacity, Values more = {}) {
    const int32_t id = AddUnlocated(L"Routes", nullptr,
                                    {{L"Name", std::wstring(name)},
                                     {L"StartDepotName", L"Home"},
                                     {L"EndDepotName", L"Home"},
                                     {L"Capacity_1", capacity}});
    Edit(L"Routes", id, more);
    return id;
  }
  /// Solves, and expects the input refused as invalid with exactly one message that holds `text`.
  void ExpectRefused(std::wstring_view text) {
    EXPECT_EQ(Solve(), vrp_error::kInvalidInput);
    EXPECT_EQ(CountMessages(text), 1) << std::wstring(text);
  }
  /// The first violated constraint of each order; -1 for none.
  std::vector<int32_t> Violations() const { return Column<int32_t>(L"Orders", L"ViolatedConstraint_1"); }
};

/// A way to make a fleet's input invalid, and the message that must tell of it.
template <class Kind>
struct Refusal {
  std::string_view name;
  std::function<void(Kind&)> setup;
  std::wstring warning;
};

/// Orders B, C and D and a van "Van" of capacity 10, set up by each refusal in turn: each solve refuses the input and
/// tells why in one message.
template <class Kind>
void ExpectEachRefused(std::span<const Refusal<Kind>> refusals) {
  for (const Refusal<Kind>& refusal : refusals) {
    SCOPED_TRACE(refusal.name);
    Kind fleet("BCD");
    fleet.Van(L"Van", 10);
    refusal.setup(fleet);
    fleet.ExpectRefused(refusal.warning);
  }
}

}  // namespace kovu::test
