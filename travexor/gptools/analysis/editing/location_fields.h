#pragma once

// The fields in which CalculateLocations leaves the network locations of its input features.

#include <array>

#include "platform/geoprocessing/decode.h"
#include "platform/geoprocessing/tool.h"
#include "travexor/interfaces/locator.h"

namespace kovu {

/// What a location field holds, in the order of the tool's parameters.
struct LocationValue {
  enum Index : size_t { kSourceID, kSourceOID, kPosition, kSide, kSnapX, kSnapY, kDistance, kSnapZ, kRanges, kCount };
};

/// The field for each value; one with an empty name is not wanted.
using LocationFields = std::array<Field, LocationValue::kCount>;

/// With their default names and the types that they must have.
LocationFields DefaultLocationFields();

/// The fields of a table, and after them those of `wanted` that it lacks.
std::vector<Field> WithLocationFields(const Fields& fields, const LocationFields& wanted);

/// Adds the missing fields and fills them for the features of the view: all of it or, on a failure or a cancel, none.
void CalculateLocationFields(const gp::TableView& input, std::wstring_view input_name, const LocationFields& fields,
                             IRZLocator& locator, gp::Execution& run);

}  // namespace kovu
