/*
 * Supplies the fallback bodies of the data interface and two tests for the ends of a route. The
 * fallbacks share one throwing helper, so the class can be created and overridden in part, and a
 * gap shows only when the operation is called.
 */
#include "travexor/directions/core/access/data_access.h"

#include "travexor/directions/core/model/errors.h"

namespace kovu::travexor::directions {
namespace {

// Being marked as never returning lets the functions below that promise a value end without a
// return statement.
[[noreturn]] void NotOverridden() { ThrowDirectionsError(error_code::not_implemented); }

}  // namespace

void data_access::begin_route(directions_route&) { NotOverridden(); }
void data_access::load_adjacency_names(directions_route&, adjacency&) { NotOverridden(); }
void data_access::compute_adjacency_azimuth(adjacency&) { NotOverridden(); }
void data_access::load_adjacency_azimuth(adjacency&) { NotOverridden(); }
void data_access::load_adjacency_length(adjacency&) { NotOverridden(); }
void data_access::complete_adjacency(adjacency&) { NotOverridden(); }
signpost_record data_access::read_signpost(int64_t) { NotOverridden(); }
void data_access::load_reference_landmark(landmark_item&) { NotOverridden(); }
const AbbreviationMap& data_access::voice_dictionary(const VoiceDictionaryKey&) { NotOverridden(); }
double data_access::utc_offset_minutes(int32_t, double) { NotOverridden(); }
double data_access::local_to_utc(int32_t, double) { NotOverridden(); }
std::optional<edge_extent> data_access::closure_extent(const edge_element&) { NotOverridden(); }

// Compares the class as well as the object id, because an element of another class may carry the
// same number.
bool IsRouteOrigin(position at, const DirectionsSchema& schema) {
  return at.element().soid == at.route().origin_id && at.element().sid == schema.origins.id;
}

// The same double test, against the destination.
bool IsRouteDestination(position at, const DirectionsSchema& schema) {
  return at.element().soid == at.route().destination_id && at.element().sid == schema.destinations.id;
}

}  // namespace kovu::travexor::directions
