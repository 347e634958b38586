#pragma once

// Fitting the values and the shapes of input rows to the fields of an analysis class.

#include "platform/store/row.h"

namespace kovu {

/// A point shape itself, or the first point of a multipoint as a new shape; null for anything else.
Ref<Geometry> FirstPointOf(Geometry* shape);

/// A copy of the shape if it is of the given type, a multipoint counting as its first point; otherwise null.
Ref<Geometry> CopyOfType(Geometry* shape, GeometryType type);

/// Drops the Z and M that the field lacks. Where only the field has Z, a point gets `missing_z`.
void FitOrdinates(Geometry& shape, const GeometryDef& field, double missing_z);

/// A text cut to the length of a text field; any other value as it is.
Variant CutToLength(Variant value, const Field& field);

/// False, with no change, when the value does not suit the field.
bool TrySet(Row& row, int field, Variant value);

}  // namespace kovu
