#pragma once

/// The sentences for leaving a stop and for reaching one, in all three sets.

#include "travexor/directions/core/access/schema.h"
#include "travexor/directions/core/text/text_request.h"

namespace kovu::travexor::directions {

/// The text types of one set. Those for an arrival are: plain, early or late, with a side, and with both.
struct stop_text_types {
  text_type header;
  text_type depart;
  text_type footer[4];
  text_type arrive[4];
};

extern const stop_text_types kDrivingStopTexts;
extern const stop_text_types kMaritimeStopTexts;
extern const stop_text_types kWalkingStopTexts;

text_request BuildDepartRequest(const DirectionItem& item, const stop_text_types& types,
                                const DirectionsSchema& schema);
text_request BuildArriveRequest(const DirectionItem& item, const stop_text_types& types,
                                const DirectionsSchema& schema);

/// The first maneuver after a stop.
text_request BuildStopDepartRequest(DirectionItem& item);
text_request BuildMaritimeStopDepartRequest(DirectionItem& item);

}  // namespace kovu::travexor::directions
