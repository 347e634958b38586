#include "travexor/directions/core/text/stop_requests.h"
#include "travexor/directions/core/text/text_generator.h"
#include "travexor/directions/core/text/turn_requests.h"

namespace kovu::travexor::directions {

text_pair maritime_text_generator::ItemText(DirectionItem& item) {
  using enum maneuver_code;
  if (!item.position.is_junction()) return {};
  const maneuver_code code = item.point_type;
  if (item.position.junction().flags.has(junction_flag::turn) && IsTurnTextCode(code))
    return Compose(BuildMaritimeTurnRequest(item));
  if (code == straight || IsUTurnCode(code)) return Compose(BuildMaritimeStopDepartRequest(item));
  switch (code) {
    case arrive:
      return Compose(BuildArriveRequest(item, kMaritimeStopTexts, schema()));
    case depart:
      return Compose(BuildDepartRequest(item, kMaritimeStopTexts, schema()));
    case time_zone_change:
      return ComposeTimeChange(item, kMaritimeTimeChangeTexts);
    case restriction_violation:
      return Compose(BuildRestrictionRequest(item, text_type::maritimeEventRestrictionViolation));
    default:
      ThrowDirectionsError(error_code::not_implemented);
  }
}

}  // namespace kovu::travexor::directions
