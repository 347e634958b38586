/*
 * Keeps values and objects in step by index, so that the size of values_ counts both kinds of
 * element.
 */
#include "travexor/directions/output/objects/result_element_list.h"

#include "platform/com/calls.h"
#include "platform/com/object.h"

namespace kovu::DirectionsX {

HRESULT ResultElementList::Add(IUnknown* object) {
  if (!object) return E_POINTER;
  return Guard([&] {
    // Blank values hold the place: with three elements present, the object gets key 3 and the
    // count becomes 4.
    values_.emplace_back();
    try {
      const std::scoped_lock lock(objects_lock_);
      objects_.emplace(values_.size() - 1, object);
    } catch (...) {
      values_.pop_back();
      throw;
    }
  });
}

HRESULT ResultElementList::Fetch(int32_t index, Ref<IRZTraversalResultElement>* element) {
  if (!element) return E_POINTER;
  *element = nullptr;
  if (index < 0 || index >= std::ssize(values_)) return E_INVALIDARG;
  return Guard([&] {
    // Held from look-up to insertion, or two threads could each make an object for one index.
    const std::scoped_lock lock(objects_lock_);
    auto found = objects_.find(static_cast<size_t>(index));
    if (found == objects_.end()) {
      const Ref<IUnknown> made = Make<RZDirectionsXResultElement>(values_[index]);
      found = objects_.emplace(static_cast<size_t>(index), made).first;
    }
    *element = As<IRZTraversalResultElement>(found->second);
    return *element ? S_OK : E_FAIL;
  });
}

}  // namespace kovu::DirectionsX
