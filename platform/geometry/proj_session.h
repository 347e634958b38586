#pragma once

// This folder's only door to PROJ's database and transformations. Every thread has a context of its own, made when it
// first needs one.

#include <cstdint>
#include <span>
#include <string>

#include "platform/geometry/coordinate_system.h"
#include "platform/geometry/vertex.h"

namespace kovu::proj {

/// The well-known text of a well-known ID; empty when there is no such system.
std::string LookUpWkt(int32_t code);

/// Whether two different records describe the same system.
bool AreEquivalent(const CoordinateSystem& a, const CoordinateSystem& b);

/// Transforms x and y in place; a vertex that has no place in the target gets infinite ones. Throws when there is no
/// way from one system to the other.
void Transform(std::span<Vertex> vertices, const CoordinateSystem& from, const CoordinateSystem& to);

/// The geographic system on which a projected one rests.
const CoordinateSystem& GeographicBase(const CoordinateSystem& projected);

}  // namespace kovu::proj
