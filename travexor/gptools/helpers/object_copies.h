#pragma once

#include <algorithm>
#include <vector>

#include "platform/framework/clone.h"
#include "platform/store/field.h"

// Copies and comparisons of objects that have IClone, one at a time or in lists.

namespace kovu {

/// Two nulls are equal. An object without IClone differs from everything.
inline bool ObjectsDiffer(const IUnknown* a, const IUnknown* b) {
  if (!a || !b) return a != b;
  const Ref<IClone> first = As<IClone>(a);
  const Ref<IClone> second = As<IClone>(b);
  return !first || !second || !first->IsEqual(second);
}

template <class T>
bool ArraysDiffer(const std::vector<Ref<T>>& a, const std::vector<Ref<T>>& b) {
  return !std::ranges::equal(a, b, [](const T* first, const T* second) { return !ObjectsDiffer(first, second); });
}

/// Leaves out what cannot be cloned.
template <class T>
std::vector<Ref<T>> CloneArray(const std::vector<Ref<T>>& objects) {
  std::vector<Ref<T>> copies;
  for (const Ref<T>& object : objects) {
    if (Is<IClone>(object)) copies.push_back(CloneOf(object));
  }
  return copies;
}

/// A definition is a plain value. The copy shares its spatial reference.
inline GeometryDef CloneGeometryDef(const GeometryDef& definition) { return definition; }

}  // namespace kovu
