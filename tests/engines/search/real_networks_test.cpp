/*
 * Checks travel costs between named places on real streets against a table of known costs. For
 * each of three travel modes, one matrix search over all the places gives the reference costs.
 * Eight threads then share the same view, each with search objects of its own, and repeat the
 * matrix row by row and leg by leg. Rows must equal the reference exactly, while legs and matrix
 * values need only lie within the tolerance of the known cost.
 */
#include <thread>

#include "engines/search/od_search.h"
#include "engines/search/rt_search.h"
#include "tests/engines/search/travel_mode_view.h"
#include "tests/support/basics/test_data.h"

namespace kovu::rz {
namespace {

using namespace test;

class RealNetworks : public testing::TestWithParam<const char*> {};

TEST_P(RealNetworks, GiveTheKnownCostsOnEightThreadsAsOnOne) {
  SKIP_WITHOUT_TEST_DATA();
  const RealStreets streets(GetParam());
  const KnownCosts known(GetParam());
  const std::vector<RealPlace> places = streets.Places();
  for (const std::wstring name : {L"Driving Time", L"Driving Distance", L"Trucking Time"}) {
    const TravelModeSettings& mode = *streets->schema().FindTravelMode(name);
    const tn::View view = ViewOf(*streets.network(), mode);
    const int32_t impedance = streets->schema().Attribute(mode.impedance_attribute).id;
    const std::vector<Search_location> locations = LocationsOf(view, places);
    const Matrix<ImpedanceUnits> costs = Od_search(view, impedance).run(locations, locations).impedance;

    constexpr size_t kThreads = 8;
    // Declared after the view, locations and costs that the threads read, so the joins at the end
    // of each mode come before those are destroyed.
    std::vector<std::jthread> threads;
    for (size_t first = 0; first < kThreads; ++first) {
      threads.emplace_back([&, first] {
        Od_search rows(view, impedance);
        Rt_search legs(view, impedance);
        // Origins are dealt out in strides: thread 2 takes 2, 10, 18 and so on, so no row is done
        // twice.
        for (size_t origin = first; origin < places.size(); origin += kThreads) {
          EXPECT_EQ(rows.run({&locations[origin], 1}, locations).impedance.get_row(0).values,
                    costs.get_row(origin).values);
          for (size_t destination = 0; destination < places.size(); ++destination) {
            // No known cost, no leg and no matrix value each become -1, so that absence is
            // compared with absence.
            const double expected = known.Between(name, places[origin].name, places[destination].name).value_or(-1);
            const auto leg = legs.search({&locations[origin], 1}, {&locations[destination], 1});
            ASSERT_NEAR(leg ? leg->cost.value : -1, expected, KnownCosts::Tolerance(expected));
            ASSERT_NEAR(costs.get_value(origin, destination).value_or(ImpedanceUnits{-1}).value, expected,
                        KnownCosts::Tolerance(expected));
          }
        }
      });
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Streets, RealNetworks, testing::Values("liechtenstein", "moscow"));

}  // namespace
}  // namespace kovu::rz
