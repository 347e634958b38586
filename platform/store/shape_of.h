#pragma once

#include <typeinfo>

#include "platform/geometry/geometry.h"

namespace kovu {

/// The shape that a value's object is, or null. Geometry is final, so the object's own type answers at once; a cast
/// would first search its bases, comparing their names across libraries, for each of the many shapes of a load.
inline Ref<Geometry> ShapeOf(IUnknown* object) {
  if (object && typeid(*object) == typeid(Geometry)) return static_cast<Geometry*>(dynamic_cast<void*>(object));
  return As<Geometry>(object);
}

}  // namespace kovu
