#pragma once

// Values by class kind as arrays whose elements follow a list of kinds, and back.

#include <map>
#include <optional>
#include <vector>

#include "travexor/layer/class_kinds.h"

namespace kovu {

/// Empty unless there is one element for each kind. Of a kind that repeats the later element counts.
template <class T>
std::map<ClassKind, T> UnpackSublayerArray(const ClassKindList& kinds, const std::vector<T>& array) {
  std::map<ClassKind, T> values;
  if (array.size() != kinds.size()) return values;
  for (size_t i = 0; i < kinds.size(); ++i) values[kinds[i]] = array[i];
  return values;
}

/// None unless there are kinds, and as many as values. A kind without a value gets a blank one. It serves renderers,
/// renderings and label class entries alike.
template <class T>
std::optional<std::vector<T>> PackSublayerObjects(const std::map<ClassKind, T>& values, const ClassKindList& kinds) {
  if (kinds.empty() || kinds.size() != values.size()) return std::nullopt;
  std::vector<T> array;
  for (const ClassKind kind : kinds) array.push_back(values.contains(kind) ? values.at(kind) : T());
  return array;
}

}  // namespace kovu
