#pragma once

#include <cstdint>

#include "platform/com/ref.h"

namespace kovu {

/// What the interfaces of the module's typed arrays have in common. An index out of range gives E_INVALIDARG.
template <class Item>
struct IObjectArray : virtual IUnknown {
  virtual HRESULT get_Count(int32_t* count) = 0;
  virtual HRESULT get_Element(int32_t index, Ref<Item>* element) = 0;
  virtual HRESULT Remove(int32_t index) = 0;
  virtual HRESULT RemoveAll() = 0;
  virtual HRESULT Add(Item* element) = 0;
  /// Before `index`; -1 appends.
  virtual HRESULT Insert(int32_t index, Item* element) = 0;
};

}  // namespace kovu
