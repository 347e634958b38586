#pragma once

/// Landmarks at maneuvers and along the way.

#include "travexor/directions/core/recognizers/recognizer.h"

namespace kovu::travexor::directions {

/// These wait for the stop that ends a leg, and then tell the spatial landmarks of the whole leg.
extern const recognizer street_turn_spatial_landmarks_recognizer;
extern const recognizer street_confirmation_spatial_landmarks_recognizer;
extern const recognizer indoor_turn_spatial_landmarks_recognizer;
extern const recognizer indoor_confirmation_spatial_landmarks_recognizer;

/// Tells the reference landmarks of the edge ahead.
extern const recognizer confirmation_reference_landmark_recognizer;

/// Gives the item the junction's reference landmark, if it has one, and takes that landmark off the junctions that
/// follow, so that it is told once.
bool TakeReferenceLandmark(position at, data_access& data, DirectionItem& item);
/// Tells the junction by its reference landmark, or else by its signpost. Returns whether it had a landmark.
bool FillLandmarkOrSignpost(position at, const recognition_context& context, DirectionItem& item);

}  // namespace kovu::travexor::directions
