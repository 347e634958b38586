#pragma once

#include <map>
#include <mutex>
#include <vector>

#include "platform/com/ref.h"
#include "travexor/directions/data/result_element.h"

namespace kovu::DirectionsX {

/// The result elements of a direction, in their order. A long route gives a direction of its whole length one for each
/// of its edges and junctions, so the values that the directions add are kept as they are, and an element object is
/// made the first time it is fetched; an object that a caller adds is kept as it is. Callers on several threads may
/// fetch at once; the elements are all added before any is fetched.
class ResultElementList {
 public:
  using Values = RZDirectionsXResultElement::Values;

  HRESULT Add(IUnknown* object);
  void Add(const Values& values) { values_.push_back(values); }
  void Reserve(size_t more) { values_.reserve(values_.size() + more); }

  /// The same object every time for one index, whichever caller fetched it first. E_FAIL for an object that is not an
  /// element.
  HRESULT Fetch(int32_t index, Ref<IRZTraversalResultElement>* element);

  size_t size() const { return values_.size(); }

 private:
  std::vector<Values> values_;
  std::mutex objects_lock_;                  ///< A fetch changes the objects: the first of an index makes one.
  std::map<size_t, Ref<IUnknown>> objects_;  ///< By index; the values there are not read.
};

}  // namespace kovu::DirectionsX
