#include "travexor/traffic/classes.h"

#include "travexor/traffic/openlr/live/live_feed_reader.h"

namespace kovu {

std::vector<ClassEntry> TrafficClasses() { return {Creatable<openlr::LiveFeedReader>()}; }

}  // namespace kovu
