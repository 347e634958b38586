#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/com/ref.h"

namespace kovu {

/// The operations of the module's array interfaces. An index out of range gives E_INVALIDARG.
template <class Held, class Passed>
struct IArrayOf : virtual IUnknown {
  using Item = Held;
  using ItemArgument = Passed;

  virtual HRESULT get_Count(int32_t* count) = 0;
  virtual HRESULT get_Element(int32_t index, Item* element) = 0;
  virtual HRESULT Add(ItemArgument element) = 0;
  /// Before `index`; -1 appends.
  virtual HRESULT Insert(int32_t index, ItemArgument element) = 0;
  virtual HRESULT Remove(int32_t index) = 0;
  virtual HRESULT RemoveAll() = 0;
};

/// `struct IRZAgentDefinitionArray : IObjectArray<IRZAgentDefinition> { ...kIid... };`
template <class Element>
using IObjectArray = IArrayOf<Ref<Element>, Element*>;

struct IStringArray : IArrayOf<std::wstring, std::wstring_view> {
  static constexpr Iid<IStringArray> kIid{};
};

/// Any array of objects, for code that does not know its element interface.
struct IXMLObjectArrayImpl : virtual IUnknown {
  static constexpr Iid<IXMLObjectArrayImpl> kIid{"{87EDD101-3431-4518-823D-F62D10CCABF6}"};

  virtual HRESULT get_Count(int32_t* count) = 0;
  virtual HRESULT get_Object(int32_t index, Ref<IUnknown>* object) = 0;
  /// Removes the first element that is this object; S_FALSE when there is none.
  virtual HRESULT RemoveObject(IUnknown* object) = 0;
  /// E_NOINTERFACE for an object without the element interface.
  virtual HRESULT AddObject(IUnknown* object) = 0;
};

}  // namespace kovu
