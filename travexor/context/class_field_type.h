#pragma once

#include <string>
#include <vector>

#include "platform/framework/xml_serialize.h"
#include "travexor/base/unknown.h"
#include "travexor/interfaces/analysis_class.h"
#include "travexor/interfaces/class_ids/gp_values.h"

namespace kovu {

/// What a class definition stores about one field.
struct FieldSettings {
  std::wstring name;
  int32_t usage = 0;  ///< FieldUsage bits.
  /// The names of input fields that are loaded into this one when no mapping is given.
  std::vector<std::wstring> candidates;
};

/// The settings of one field as an XML element.
class RZClassFieldType final : public Implements<Unknown, IRZClassFieldType, IXMLSerialize> {
 public:
  static constexpr ClassInfo kClass{CLSID_RZClassFieldType, L"RZClassFieldType", ErrorSource::kNone};

  explicit RZClassFieldType(FieldSettings settings = {}) : settings_(std::move(settings)) {}

  const FieldSettings& Settings() const { return settings_; }

  HRESULT get_FieldName(std::wstring* name) override { return Give(name, settings_.name); }
  HRESULT put_FieldName(std::wstring_view name) override { return Keep(settings_.name, name); }
  HRESULT get_Type(int32_t* usage) override { return Give(usage, settings_.usage); }
  HRESULT put_Type(int32_t usage) override { return Keep(settings_.usage, usage); }
  HRESULT get_StringArray(std::vector<std::wstring>* candidates) override {
    return Give(candidates, settings_.candidates);
  }
  HRESULT putref_StringArray(const std::vector<std::wstring>& candidates) override {
    return Keep(settings_.candidates, candidates);
  }

  void Serialize(XMLSerializeData& data) const override {
    data.Add(L"FieldName", settings_.name).Add(L"Type", settings_.usage).Add(L"StringArray", settings_.candidates);
  }
  void Deserialize(const XMLSerializeData& data) override {
    settings_ = {data.Get<std::wstring>(L"FieldName"), data.Get(L"Type", settings_.usage),
                 data.Get<std::vector<std::wstring>>(L"StringArray")};
  }

 private:
  FieldSettings settings_;
};

}  // namespace kovu
