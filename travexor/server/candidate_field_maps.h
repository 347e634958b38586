#pragma once

#include <string>

#include "platform/framework/arrays.h"
#include "platform/framework/clone.h"
#include "platform/framework/xml_serialize.h"
#include "travexor/base/unknown.h"
#include "travexor/interfaces/class_ids/server.h"
#include "travexor/interfaces/server_arrays.h"

// Which input fields the classes of a published layer take, for a client that sends their rows.

namespace kovu {

struct IRZContext;

class RZCandidateFieldMap final
    : public ZFCloneBase<Unknown, IRZCandidateFieldMap, IXMLSerialize, IDocumentVersionSupport, IXMLVersionSupport> {
 public:
  static constexpr ClassInfo kClass{CLSID_RZCandidateFieldMap, L"RZCandidateFieldMap", ErrorSource::kNameAndHelp};

  RZCandidateFieldMap() { SetModified(); }

  HRESULT get_FieldName(std::wstring* name) override { return Give(name, field_name_); }
  HRESULT put_FieldName(std::wstring_view name) override { return Keep(field_name_, name); }
  HRESULT get_DefaultValue(Variant* value) override { return Give(value, default_value_); }
  HRESULT put_DefaultValue(const Variant& value) override { return Keep(default_value_, value); }
  HRESULT get_CandidateFieldNames(Ref<StringArray>* names) override { return Give(names, candidate_names_); }
  HRESULT putref_CandidateFieldNames(StringArray* names) override {
    return Keep(candidate_names_, Ref<StringArray>(names));
  }

  void Save(ObjectStream& stream) const override;
  void Load(ObjectStream& stream) override;
  void Serialize(XMLSerializeData& data) const override;
  void Deserialize(const XMLSerializeData& data) override;
  bool IsSupportedAtVersion(DocumentVersion version) const override { return version >= 2; }
  std::wstring MinNamespaceSupported() const override { return std::wstring(c_xml_ns_kovu_92); }

 private:
  std::wstring field_name_;
  Variant default_value_;
  Ref<StringArray> candidate_names_;
};

class RZClassCandidateFieldMap final : public ZFCloneBase<Unknown, IRZClassCandidateFieldMap, IXMLSerialize,
                                                          IDocumentVersionSupport, IXMLVersionSupport> {
 public:
  static constexpr ClassInfo kClass{CLSID_RZClassCandidateFieldMap, L"RZClassCandidateFieldMap",
                                    ErrorSource::kNameAndHelp};

  RZClassCandidateFieldMap() { SetModified(); }

  HRESULT get_RZClassName(std::wstring* name) override { return Give(name, class_name_); }
  HRESULT put_RZClassName(std::wstring_view name) override { return Keep(class_name_, name); }
  HRESULT putref_CandidateFieldMaps(IRZCandidateFieldMapArray* maps) override {
    return Keep(field_maps_, Ref<IRZCandidateFieldMapArray>(maps));
  }
  HRESULT get_CandidateFieldMaps(Ref<IRZCandidateFieldMapArray>* maps) override { return Give(maps, field_maps_); }

  void Save(ObjectStream& stream) const override;
  void Load(ObjectStream& stream) override;
  void Serialize(XMLSerializeData& data) const override;
  void Deserialize(const XMLSerializeData& data) override;
  bool IsSupportedAtVersion(DocumentVersion version) const override { return version >= 2; }
  std::wstring MinNamespaceSupported() const override { return std::wstring(c_xml_ns_kovu_92); }

 private:
  std::wstring class_name_;
  Ref<IRZCandidateFieldMapArray> field_maps_;
};

/// The input fields of each input class of the context, with their defaults and candidate names, as an
/// RZClassCandidateFieldMapArray. A "Sequence" field without a default starts at 1.
Ref<IUnknown> BuildClassCandidateFieldMaps(IRZContext& context);

/// The other way: the defaults and candidate names of the maps become those of the context's classes of the same
/// names. Maps of classes or fields that the context lacks are passed over.
void ApplyClassCandidateFieldMaps(IUnknown* maps, IRZContext& context);

}  // namespace kovu
