#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/com/ref.h"

namespace kovu {

/// Objects by name, in the order in which they were added. Names match without regard to case.
struct INamedSet : virtual IUnknown {
  static constexpr Iid<INamedSet> kIid{"{6DC54E56-B752-403C-84B6-0EF522DFCF2E}"};

  virtual HRESULT get_Count(int32_t* count) = 0;
  virtual HRESULT get_Name(int32_t index, std::wstring* name) = 0;
  virtual HRESULT get_Item(int32_t index, Ref<IUnknown>* item) = 0;
  /// An unknown name gives null with S_OK.
  virtual HRESULT get_ItemByName(std::wstring_view name, Ref<IUnknown>* item) = 0;
  /// E_INVALIDARG for a null item or a name that is taken.
  virtual HRESULT Add(std::wstring_view name, IUnknown* item) = 0;
  /// S_FALSE when the item is not a member.
  virtual HRESULT Remove(IUnknown* item) = 0;
  virtual HRESULT RemoveAll() = 0;
};

}  // namespace kovu
