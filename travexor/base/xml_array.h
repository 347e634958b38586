#pragma once

#include <algorithm>

#include "platform/framework/persisted_array.h"
#include "travexor/base/unknown.h"
#include "travexor/interfaces/class_ids/context.h"
#include "travexor/interfaces/object_array.h"

namespace kovu {

/// The base of the module's array classes: the array interface `IArray` on a PersistedArray. The XML type is "ArrayOf"
/// and the element name; a class that is not named for its element followed by "Array" needs a TypeAlias.
template <class IArray, Interface... More>
class XMLArray : public PersistedArray<Unknown, typename IArray::Item, IArray, IDocumentVersionSupport,
                                       IXMLVersionSupport, More...> {
 public:
  using Item = typename IArray::Item;
  using ItemArgument = typename IArray::ItemArgument;

  HRESULT get_Count(int32_t* count) override { return Give(count, this->size()); }

  HRESULT get_Element(int32_t index, Item* element) override {
    if (!element) return E_POINTER;
    return Holds(index) ? Give(element, (*this)[index]) : E_INVALIDARG;
  }

  HRESULT Add(ItemArgument element) override { return Insert(kAtEnd, element); }

  HRESULT Insert(int32_t index, ItemArgument element) override {
    if (index < kAtEnd || index > std::ssize(*this)) return E_INVALIDARG;
    return this->Guard([&] { this->Edit().emplace(index == kAtEnd ? this->end() : this->begin() + index, element); });
  }

  HRESULT Remove(int32_t index) override {
    if (!Holds(index)) return E_INVALIDARG;
    this->Edit().erase(this->begin() + index);
    return S_OK;
  }

  HRESULT RemoveAll() override {
    ReleaseElements();
    return S_OK;
  }
  void ReleaseElements() { this->Edit() = std::vector<Item>(); }

  bool IsSupportedAtVersion(DocumentVersion version) const override { return version >= minimum_version_; }
  std::wstring MinNamespaceSupported() const override {
    return XmlNamespaceUtil::MapVersionToNamespace(minimum_version_);
  }

 protected:
  /// Documents older than `minimum_version` cannot hold the array.
  XMLArray(std::wstring_view element_name, DocumentVersion minimum_version)
      : XMLArray::PersistedArray(element_name), minimum_version_(minimum_version) {}

  bool Holds(int32_t index) const { return index >= 0 && index < std::ssize(*this); }

 private:
  static constexpr int32_t kAtEnd = -1;

  DocumentVersion minimum_version_;
};

/// An XMLArray of objects.
///
///     class RZAgentArray final : public XMLObjectArray<IRZAgentDefinitionArray> {
///      public:
///       static constexpr ClassInfo kClass{CLSID_RZAgentArray, L"RZAgentArray", ErrorSource::kNone};
///       RZAgentArray() : XMLObjectArray(L"RZAgent", 5) {}
///     };
template <class IArray, Interface... More>
class XMLObjectArray : public XMLArray<IArray, IXMLObjectArrayImpl, More...> {
 public:
  using Element = std::remove_pointer_t<typename IArray::ItemArgument>;

  HRESULT get_Object(int32_t index, Ref<IUnknown>* object) override {
    if (!object) return E_POINTER;
    return this->Holds(index) ? Give(object, As<IUnknown>((*this)[index])) : E_INVALIDARG;
  }

  HRESULT RemoveObject(IUnknown* object) override {
    if (!object) return E_POINTER;
    const auto found = std::ranges::find_if(*this, [&](const Element* item) { return SameObject(item, object); });
    return found == this->end() ? S_FALSE : this->Remove(static_cast<int32_t>(found - this->begin()));
  }

  HRESULT AddObject(IUnknown* object) override {
    return this->Guard([&] { return this->Add(Require<Element>(object)); });
  }

 protected:
  using XMLArray<IArray, IXMLObjectArrayImpl, More...>::XMLArray;
};

}  // namespace kovu
