#pragma once

#include <vector>

#include "travexor/directions/output/output_schema.h"
#include "travexor/directions/output/run_outputs.h"

namespace kovu::DirectionsX {

struct IdentityValue {
  const DirectionsOutputField& field;
  int64_t id;
};

/// The fields of a direction point that say which rows a stop stands for. With `numbered_by_stops` a facility or an
/// incident is named in "StopID".
std::vector<IdentityValue> IdentifyStop(const DirectionsRunOutputs& outputs, const DirectionPointsSchema& fields,
                                        const element_base& stop, bool numbered_by_stops);

}  // namespace kovu::DirectionsX
