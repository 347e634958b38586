#pragma once

#include "platform/framework/persisted_array.h"

// Arrays that are objects, for where a list travels in a Variant or is stored as an object of its own. Anywhere else
// a std::vector serves: streams, XML and JSON all take one.
namespace kovu {

extern template class PersistedArray<Object, std::wstring>;
extern template class PersistedArray<Object, int32_t>;
extern template class PersistedArray<Object, double>;
extern template class PersistedArray<Object, Variant>;
extern template class PersistedArray<Object, Ref<IUnknown>>;

class StringArray final : public PersistedArray<Object, std::wstring> {
 public:
  static constexpr ClassInfo kClass{Guid("{A7F92065-36CE-47B6-A463-4763DA947CC2}"), L"StringArray"};
  explicit StringArray(std::vector<std::wstring> items = {});
  ~StringArray() override;
};

class LongArray final : public PersistedArray<Object, int32_t> {
 public:
  static constexpr ClassInfo kClass{Guid("{98BFB808-E91F-11D2-9F81-00C04F8ECE27}"), L"LongArray"};
  explicit LongArray(std::vector<int32_t> items = {});
  ~LongArray() override;
};

class DoubleArray final : public PersistedArray<Object, double> {
 public:
  static constexpr ClassInfo kClass{Guid("{60C06CA7-E09E-11D2-9F7B-00C04F8ECE27}"), L"DoubleArray"};
  explicit DoubleArray(std::vector<double> items = {});
  ~DoubleArray() override;
};

class VariantArray final : public PersistedArray<Object, Variant> {
 public:
  static constexpr ClassInfo kClass{Guid::FromName("VariantArray"), L"VariantArray"};
  explicit VariantArray(std::vector<Variant> items = {});
  ~VariantArray() override;
};

/// Objects of any classes. Its XML type is "ArrayOf" and the element name.
class ObjectArray final : public PersistedArray<Object, Ref<IUnknown>> {
 public:
  static constexpr ClassInfo kClass{Guid("{8F2B6061-AB00-11D2-87F4-0000F8751720}"), L"ObjectArray"};
  explicit ObjectArray(std::wstring_view element_name = L"Object");
  ~ObjectArray() override;

  /// The items that are a T, in order.
  template <class T>
  std::vector<Ref<T>> ElementsWithInterface() const {
    std::vector<Ref<T>> found;
    for (const Ref<IUnknown>& item : Items()) {
      if (Ref<T> element = As<T>(item)) found.push_back(std::move(element));
    }
    return found;
  }

  void Save(ObjectStream& stream) const override;
  void Load(ObjectStream& stream) override;

 private:
  bool LoadsNull() const override { return true; }
};

}  // namespace kovu
