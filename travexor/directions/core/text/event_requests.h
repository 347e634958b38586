#pragma once

/// The sentences for what the route passes: boundaries, restrictions, landmarks and changes of the time.

#include "travexor/directions/core/text/text_request.h"

namespace kovu::travexor::directions {

text_request BuildBoundaryCrossingRequest(const DirectionItem& item, LanguageTag language);
/// `type` is the set's violation text. An item without a restriction's name is a road closure.
text_request BuildRestrictionRequest(const DirectionItem& item, text_type type);

/// A sentence that has nothing but a landmark's name in it.
text_request BuildLandmarkGuidanceRequest(const name_record& landmark, text_type type);
text_request BuildLandmarkEventRequest(const DirectionItem& item);
/// Joins a maneuver's sentence and that of its landmark.
text_request BuildManeuverAtLandmarkRequest(text_pair maneuver, text_pair landmark);

/// The text types of one set.
struct time_change_text_types {
  text_type changed;
  text_type hours_and_minutes;
  text_type hours;
  text_type minutes;
};

extern const time_change_text_types kDrivingTimeChangeTexts;
extern const time_change_text_types kMaritimeTimeChangeTexts;

/// The phrase that says by how much the time changes.
text_request BuildTimeZoneChangeRequest(const DirectionItem& item, const time_change_text_types& types);
/// The sentence around that phrase, which may be empty.
text_request BuildTimeChangedRequest(const std::wstring& phrase, const time_change_text_types& types);

}  // namespace kovu::travexor::directions
