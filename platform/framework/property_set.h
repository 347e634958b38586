#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "platform/framework/clone.h"
#include "platform/framework/json_serialize.h"
#include "platform/framework/xml_serialize.h"

namespace kovu {

/// Named values in the order in which they were first set. Names match without regard to case.
class PropertySet final : public ZFClone<Object, IXMLSerialize, IJSONObjectSerialize> {
 public:
  static constexpr ClassInfo kClass{Guid("{588E5A11-D09B-11D1-AA7C-00C04FA33A15}"), L"PropertySet"};

  struct Property {
    std::wstring name;
    Variant value;
  };

  /// A new set: `PropertySet::Of({{L"Cutoff", 5.0}, {L"Name", name}})`.
  PropertySet();
  ~PropertySet() override;

  static Ref<PropertySet> Of(std::initializer_list<Property> properties);

  /// Null when absent.
  const Variant* Find(std::wstring_view name) const;
  bool Has(std::wstring_view name) const { return Find(name) != nullptr; }
  /// Empty when absent.
  Variant GetProperty(std::wstring_view name) const;

  void SetProperty(std::wstring_view name, Variant value);
  /// Says whether it was there.
  bool RemoveProperty(std::wstring_view name);

  size_t size() const { return properties_.size(); }
  bool empty() const { return properties_.empty(); }
  auto begin() const { return properties_.begin(); }
  auto end() const { return properties_.end(); }

  void Save(ObjectStream& stream) const override;
  void Load(ObjectStream& stream) override;
  void Serialize(XMLSerializeData& data) const override;
  void Deserialize(const XMLSerializeData& data) override;
  void SerializeJSON(Json& object, const PropertySet* options) const override;
  void DeserializeJSON(const Json& object, const PropertySet* options) override;

 private:
  size_t IndexOf(std::wstring_view name) const;

  std::vector<Property> properties_;
};

}  // namespace kovu
