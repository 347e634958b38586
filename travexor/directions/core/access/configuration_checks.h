#pragma once

/// The checks that the engine runs once for a request, before its first route. They log; they do not throw.

#include "travexor/directions/core/access/data_access.h"
#include "travexor/directions/core/model/errors.h"
#include "travexor/directions/core/model/generation_settings.h"

namespace kovu::travexor::directions {

/// Checks the network's attributes, sources and directions tables.
void ValidateDirectionsConfiguration(data_access& data, directions_messages& log);
/// Checks the six classes of the solve result.
void ValidateSolveResultFields(data_access& data, directions_messages& log);

/// Whether the network has all that it takes to spell out abbreviated names.
bool CheckVoiceNameSupport(const DirectionsSchema& schema);
/// Switches the voice texts off where it has not.
void ApplyVoiceNameSupport(const data_access& data, generation_settings& settings);

}  // namespace kovu::travexor::directions
