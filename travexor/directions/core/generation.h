#pragma once

/// The entry points of the directions core: each describes one route.
///
/// The data access fills the route, recognizers walk it and make items, and a text generator words them. A sentence
/// that the resources lack is a warning in `messages` and drops its item; every other failure is an exception, as is
/// the stop that `data_access::check_cancel` asks for.

#include "travexor/directions/core/access/data_access.h"
#include "travexor/directions/core/model/errors.h"
#include "travexor/directions/core/model/generation_settings.h"

namespace kovu::travexor::directions {

/// For the styles "RZ Desktop" and "RZ Navigation". A route that starts on a sailing line gets maritime directions.
item_list GenerateDrivingDirections(const generation_environment& environment, const generation_settings& settings,
                                    directions_route& route, directions_messages& messages);

/// For the style "RZ Campus".
item_list GenerateWalkingDirections(const generation_environment& environment, const generation_settings& settings,
                                    directions_route& route, directions_messages& messages);

}  // namespace kovu::travexor::directions
