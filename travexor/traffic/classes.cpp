/*
 * Lists the traffic classes that can be created, from the live feed reader to the provider
 * classes, in a new vector at each call; a new creatable class needs its own entry here.
 */
#include "travexor/traffic/classes.h"

#include "travexor/traffic/openlr/live/live_feed_reader.h"
#include "travexor/traffic/providers/provider_objects.h"
#include "travexor/traffic/providers/traffic_updater.h"

namespace kovu {

std::vector<ClassEntry> TrafficClasses() {
  return {Creatable<openlr::LiveFeedReader>(),
          Creatable<traffic::TrafficUpdater>(),
          Creatable<traffic::TrafficProviderCredentials>(),
          Creatable<traffic::TrafficRegion>(),
          Creatable<traffic::TrafficFeed>(),
          Creatable<traffic::TimeSlice>(),
          Creatable<traffic::NavteqTrafficProvider>(),
          Creatable<traffic::TomTomTrafficProvider>()};
}

}  // namespace kovu
