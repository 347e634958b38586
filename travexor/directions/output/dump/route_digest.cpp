#include "travexor/directions/output/dump/route_digest.h"

#include "platform/framework/text.h"

namespace kovu::DirectionsX {

void RouteDigest::Add(directions_route& route) {
  const auto feed = [&](auto... values) { (md5_.process_bytes(&values, sizeof values), ...); };
  for (position at = route.first_element(); at; at = at.next()) {
    const element_base& element = at.element();
    feed(element.eid, element.sid, static_cast<int32_t>(element.soid), element.accumulated_length,
         element.accumulated_time);
    for (const uint8_t usage : element.restrictions) feed(usage);
    if (at.is_edge()) feed(at.edge().from_position, at.edge().to_position);
  }
}

std::wstring RouteDigest::Text() const {
  boost::uuids::detail::md5::digest_type words;
  auto finished = md5_;
  finished.get_digest(words);
  std::wstring text;
  for (const auto word : words) text += Format(L"{:0{}x}", word, 2 * sizeof word);
  return text;
}

}  // namespace kovu::DirectionsX
