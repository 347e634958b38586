/*
 * Holds the items of an array class and converts them to and from stream, XML and JSON. Each
 * reader empties the array first and then appends, so one that throws leaves the items read up to
 * that point. The forms treat a missing object differently: the stream refuses it unless LoadsNull
 * allows it, XML skips it, and JSON refuses it unless the options say to ignore it. Changes from
 * outside go through Edit, which marks the array as modified.
 */
#pragma once

#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/framework/clone.h"
#include "platform/framework/json_serialize.h"
#include "platform/framework/object_stream.h"
#include "platform/framework/xml_serialize.h"

namespace kovu {

/// Whether the options hold "IgnoreMissingArrayElements" as true.
bool IgnoresMissingArrayElements(const PropertySet* options);

/// The base of array classes: a std::vector of numbers, texts, Variants or Refs that clones itself and has a stream, an
/// XML and a JSON form.
template <class Base, class Item, Interface... Interfaces>
class PersistedArray : public ZFClone<Base, IXMLSerialize, IJSONArraySerialize, Interfaces...> {
 public:
  using value_type = Item;

  const std::vector<Item>& Items() const { return items_; }
  /// The items, for any change.
  std::vector<Item>& Edit() {
    // Marked when the reference is handed out, not when it is used. A caller that keeps the
    // reference past a ClearDirty changes the items unnoticed.
    this->SetModified();
    return items_;
  }

  size_t size() const { return items_.size(); }
  bool empty() const { return items_.empty(); }
  // The index is not checked and must be below size().
  const Item& operator[](size_t index) const { return items_[index]; }
  auto begin() const { return items_.begin(); }
  auto end() const { return items_.end(); }
  void push_back(Item item) { Edit().push_back(std::move(item)); }

  void Save(ObjectStream& stream) const override {
    stream.WriteVersion(kVersion);
    stream.Write(items_);
  }

  void Load(ObjectStream& stream) override {
    stream.ReadVersion(kVersion);
    items_.clear();
    // Reads the form that Write gives a vector, a count and then the items, but one by one so that
    // each can be tested for null.
    for (size_t count = stream.ReadCount(); count > 0; --count) {
      Item item = stream.Read<Item>();
      if (IsNull(item) && !LoadsNull()) throw HrException(E_UNEXPECTED, L"A stored array lacks one of its objects.");
      items_.push_back(std::move(item));
    }
    this->ClearDirty();
  }

  void Serialize(XMLSerializeData& data) const override {
    data.SetType(ArrayTypeName(element_name_));
    for (const Item& item : items_) data.Add(element_name_, item);
  }

  void Deserialize(const XMLSerializeData& data) override {
    // Unlike Load, this leaves the array marked as modified.
    Edit().clear();
    for (const XMLSerializeData& element : data.Items()) {
      if (Item item = element.Value<Item>(element_name_); !IsNull(item)) items_.push_back(std::move(item));
    }
  }

  /// Objects without a JSON form are left out.
  void SerializeJSONArray(Json& array, const PropertySet* options) const override {
    for (const Item& item : items_) {
      if constexpr (kHoldsObjects) {
        if (!HasJsonForm(item)) continue;
      }
      array.Add(ToJson(item, options));
    }
  }

  void DeserializeJSONArray(const Json& array, const PropertySet* options) override {
    Edit().clear();
    for (const Json& item : array.items()) {
      try {
        items_.push_back(ItemFromJson(item, options));
      } catch (const HrException&) {
        // A skipped item leaves no gap: if the second of three fails, the third becomes the second
        // and the size is 2. Errors other than HrException pass through whatever the options say.
        if (!IgnoresMissingArrayElements(options)) throw;
      }
    }
  }

 protected:
  /// The element name is the XML name of each item, and the type of an object that names none.
  explicit PersistedArray(std::wstring_view element_name, std::vector<Item> items = {})
      : element_name_(element_name), items_(std::move(items)) {}

  // Overridden by classes in which a null item has a meaning. Only Load asks it.
  virtual bool LoadsNull() const { return false; }

  std::wstring element_name_;

 private:
  static constexpr int16_t kVersion = 1;
  static constexpr bool kHoldsObjects = std::is_convertible_v<Item, const IUnknown*>;

  static bool IsNull([[maybe_unused]] const Item& item) {
    if constexpr (kHoldsObjects) return item == nullptr;
    return false;
  }

  Item ItemFromJson(const Json& json, [[maybe_unused]] const PropertySet* options) const {
    if constexpr (kHoldsObjects) {
      // The `*Item()` stands inside decltype and is not evaluated, so no null is dereferenced. It
      // yields the T of a Ref<T>.
      Item item = As<std::remove_reference_t<decltype(*Item())>>(ObjectFromJson(json, element_name_, options));
      if (!item) throw HrException(E_FAIL, L"An item of the JSON array is not an object of the array's type.");
      return item;
    } else if constexpr (std::is_same_v<Item, Variant>) {
      return VariantFromJson(json);
    } else {
      return json.As<Item>();
    }
  }

  std::vector<Item> items_;
};

}  // namespace kovu
