/*
 * Checks how solved directions become REST JSON, from the compressed geometry text up to whole
 * routes. One test solves a small street network and follows the result through the solver's
 * output and the compact directions array to the JSON that a client reads. Another builds the
 * compact directions by hand, so that it can choose each arrival time and UTC offset to a fraction
 * of a millisecond. The geometry test works on text alone and needs no solver.
 */
#include "travexor/interfaces/class_ids/solvers.h"
#include "travexor/server/rest/directions_json.h"

#include <gtest/gtest.h>

#include <cmath>

#include "tests/support/basics/failures.h"
#include "tests/support/solving/analysis.h"
#include "tests/travexor/server/solved_layers.h"
#include "travexor/interfaces/class_ids/directions.h"
#include "travexor/interfaces/compact_street_directions.h"
#include "travexor/interfaces/server_arrays.h"
#include "travexor/server/route_results.h"

namespace kovu::test {
namespace {

TEST(CompressedGeometry, ReadsItsFlagsAndLosesItsZPart) {
  struct Case {
    std::wstring_view text;
    bool has_z;
    bool has_m;
    std::wstring_view without_z;
  };
  // The header "+0+1+n" carries the flags in its third number: 1 for z, 2 for m, 3 for both. The
  // parts after each "|" follow in the order z, then m. Taking z out of "+0+1+3...|+5+6|+7+8"
  // therefore turns 3 into 2 and drops "|+5+6", while a text with z alone loses its header as well
  // and becomes the plain form.
  const Case cases[] = {
      {L"+1m+2a+3", false, false, L"+1m+2a+3"},
      {L"+0+1+1+1m+2a+3|+5+6", true, false, L"+1m+2a+3"},
      {L"+0+1+1+1m+2a+3", true, false, L"+1m+2a+3"},
      {L"+0+1+3+1m+2a+3|+5+6|+7+8", true, true, L"+0+1+2+1m+2a+3|+7+8"},
      {L"+0+1+2+1m+2a+3|+7+8", false, true, L"+0+1+2+1m+2a+3|+7+8"},
      {L"", false, false, L""},
  };
  for (const Case& c : cases) {
    const CompressedGeometryFlags flags = ReadCompressedGeometryFlags(c.text);
    EXPECT_EQ(flags.has_z, c.has_z) << ToUtf8(c.text);
    EXPECT_EQ(flags.has_m, c.has_m) << ToUtf8(c.text);
    EXPECT_EQ(CompressedGeometryWithoutZ(c.text), c.without_z);
  }
  EXPECT_FAILS(E_INVALIDARG, ReadCompressedGeometryFlags(L"+0+1"));
  EXPECT_FAILS(E_INVALIDARG, ReadCompressedGeometryFlags(L"+0+x+1"));
  // The text whose flags cannot be read above is handed back unchanged here instead of failing.
  EXPECT_EQ(CompressedGeometryWithoutZ(L"+0+1"), L"+0+1");
}

TEST(RestDirections, WriteEachRouteWithItsSummaryAndManeuvers) {
  const TestNetwork town = Streets(kTwoBlocks).Build();
  Analysis route(town.network(), Create<IRZSolver>(CLSID_RZRouteSolver));
  route.AddPlace(L"Stops", town, town.At('A'), {{L"Name", std::wstring(L"A")}});
  route.AddPlace(L"Stops", town, town.At('F'), {{L"Name", std::wstring(L"F")}});
  ASSERT_OK(route.Solve());
  const Ref<IRZDirectionsOutput> output = WriteDirections(route.context());
  const Ref<IRZCompactStreetDirectionsArray> compact =
      CopyCompactStreetDirections(Get(output, &IRZDirectionsOutput::get_CompactStreetDirectionsContainer));
  ASSERT_TRUE(compact);
  const Json routes = RestDirections(*compact, 0, false);
  ASSERT_EQ(routes.size(), 1u);
  const Json& first = routes[0];
  EXPECT_EQ(first[L"routeName"].AsString(), L"A - F");
  EXPECT_DOUBLE_EQ(first[L"summary"][L"totalTime"].AsDouble(), 3.0);
  const Json& features = first[L"features"];
  // A departure, a stop and at least one maneuver between them.
  ASSERT_GE(features.size(), 3u);
  EXPECT_EQ(features[0][L"attributes"][L"maneuverType"].AsString(), L"kovuDMTDepart");
  EXPECT_EQ(features[features.size() - 1][L"attributes"][L"maneuverType"].AsString(), L"kovuDMTStop");
  double minutes = 0;
  // The times of the single maneuvers must add up to the route's total of 3 minutes, and the
  // departure and the stop need a geometry too.
  for (const Json& feature : features.items()) {
    minutes += feature[L"attributes"][L"time"].AsDouble();
    EXPECT_FALSE(feature[L"compressedGeometry"].AsString().empty());
  }
  EXPECT_NEAR(minutes, 3.0, 1e-9);
}

// Each date is rounded to the millisecond on its own, so the two of one step must still be the offset apart exactly,
// also for ETAs half a millisecond past a whole one, which round either way.
TEST(RestDirections, TellEachArrivalInUtcByItsOffsetToTheMillisecond) {
  constexpr double kMillisecondsPerDay = 86'400'000;
  const OleDate start = OleDate::FromUnixMilliseconds(1'780'468'330'000);
  for (const double offset_hours : {2.0, -5.75, 0.0}) {
    // A UTC offset is stored as a fraction of a day, so 2 hours become 0.0833..., which a double
    // cannot hold exactly.
    const double offset = offset_hours / 24;
    const auto container = Create<IRZCompactStreetDirectionsContainer>(CLSID_RZCompactStreetDirectionsContainer);
    const auto route = Create<IRZCompactStreetDirectionsImpl>(CLSID_RZCompactStreetDirections);
    std::vector<OleDate> etas;
    for (int step = 0; step < 400; ++step) {
      // A double of this size steps by less than a thousandth of a millisecond, so the added half
      // lands slightly above or below the true half from step to step.
      const OleDate eta{start.days + (step + 0.5) / kMillisecondsPerDay};
      const auto event = Create<IRZStreetDirectionEventImpl>(CLSID_RZStreetDirectionEvent);
      ASSERT_OK(event->put_ETA(eta));
      ASSERT_OK(event->put_UTCOffset(offset));
      const auto events = Make<ObjectArray>();
      events->push_back(event);
      const auto direction = Create<IRZCompactStreetDirectionImpl3>(CLSID_RZCompactStreetDirection);
      ASSERT_OK(direction->put_ETA(eta));
      ASSERT_OK(direction->put_UTCOffset(offset));
      ASSERT_OK(direction->putref_Events(events));
      ASSERT_OK(route->AddDirection(direction));
      etas.push_back(eta);
    }
    ASSERT_OK(Require<IRZCompactStreetDirectionsContainerImpl>(container)->Add(route));
    const Json routes = RestDirections(*CopyCompactStreetDirections(container), 1, false);
    const Json& features = routes[0][L"features"];
    ASSERT_EQ(features.size(), etas.size());
    // Local time less UTC: 2 hours give 7,200,000 ms and -5.75 hours give -20,700,000 ms.
    const int64_t apart = std::llround(offset_hours * 3'600'000);
    for (size_t i = 0; i < etas.size(); ++i) {
      const Json& attributes = features[i][L"attributes"];
      const Json& event = features[i][L"events"][0];
      // The local ETA keeps its own rounding, so any adjustment that keeps the distance exact has
      // to be made in arriveTimeUTC.
      EXPECT_EQ(attributes[L"ETA"].AsInt64(), etas[i].ToUnixMilliseconds());
      EXPECT_EQ(attributes[L"ETA"].AsInt64() - attributes[L"arriveTimeUTC"].AsInt64(), apart)
          << "offset " << offset_hours << " h, ETA " << attributes[L"ETA"].AsInt64();
      EXPECT_EQ(event[L"ETA"].AsInt64() - event[L"arriveTimeUTC"].AsInt64(), apart)
          << "offset " << offset_hours << " h, ETA " << event[L"ETA"].AsInt64();
    }
  }
}

}  // namespace
}  // namespace kovu::test
