/*
 * Checks which sources of a network are left out of service-area polygons, and that an unknown
 * name is refused with an error that quotes it.
 */
#include "travexor/solvers/service_area/polygon_sources.h"

#include <gmock/gmock.h>

#include "platform/com/error.h"

namespace kovu::sa {
namespace {

using testing::ElementsAre;

NetworkSchema ThreeSources() {
  NetworkSchema network;
  network.name = L"Streets_ND";
  network.sources = {
      {.id = 1, .name = L"Streets"}, {.id = 2, .name = L"Ferries", .locatable = false}, {.id = 3, .name = L"Paths"}};
  return network;
}

// Named sources come first, in the order given and matched without regard to case, then those not
// locatable, each once: Ferries, both named and not locatable, gives 2, 1 and not 2, 1, 2.
TEST(SourcesLeftOutOfPolygons, AreTheNamedOnesAndThoseThatCannotBeLocatedOn) {
  const NetworkSchema network = ThreeSources();
  EXPECT_THAT(SourcesLeftOutOfPolygons(network, {}), ElementsAre(2u));
  EXPECT_THAT(SourcesLeftOutOfPolygons(network, {L"paths"}), ElementsAre(3u, 2u));
  EXPECT_THAT(SourcesLeftOutOfPolygons(network, {L"Ferries", L"Streets"}), ElementsAre(2u, 1u));
}

TEST(SourcesLeftOutOfPolygons, RefuseASourceThatTheNetworkDoesNotHave) {
  try {
    SourcesLeftOutOfPolygons(ThreeSources(), {L"Paths", L"Rivers"});
    FAIL() << "an unknown source was taken";
  } catch (const HrException& failure) {
    EXPECT_EQ(failure.Code(), E_INVALIDARG);
    EXPECT_THAT(failure.GetErrorDescription(), testing::HasSubstr(L"\"Rivers\""));
  }
}

}  // namespace
}  // namespace kovu::sa
