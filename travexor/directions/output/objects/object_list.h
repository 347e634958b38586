#pragma once

#include <vector>

#include "platform/com/calls.h"
#include "platform/com/ref.h"

namespace kovu::DirectionsX {

/// Takes objects of any kind, and checks what they are when they are fetched.
class ObjectList {
 public:
  HRESULT Add(IUnknown* object) {
    return object ? Guard([&] { items_.emplace_back(object); }) : E_POINTER;
  }

  /// E_FAIL for an object that is not a T.
  template <class T>
  HRESULT Fetch(int32_t index, Ref<T>* item) const {
    if (!item) return E_POINTER;
    *item = nullptr;
    if (index < 0 || index >= std::ssize(items_)) return E_INVALIDARG;
    *item = As<T>(items_[index]);
    return *item ? S_OK : E_FAIL;
  }

  HRESULT Clear() {
    items_.clear();
    return S_OK;
  }

  size_t size() const { return items_.size(); }

 private:
  std::vector<Ref<IUnknown>> items_;
};

}  // namespace kovu::DirectionsX
