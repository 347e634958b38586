#pragma once

/// The three sets of recognizers. Each walks the context's route and appends its items, as yet without texts.

#include "travexor/directions/core/recognizers/recognizer.h"

namespace kovu::travexor::directions {

void RecognizeDrivingRoute(recognition_context& context);
void RecognizeMaritimeRoute(recognition_context& context);
void RecognizeWalkingRoute(recognition_context& context);

}  // namespace kovu::travexor::directions
