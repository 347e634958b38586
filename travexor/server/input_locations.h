#pragma once

#include <optional>
#include <string>

#include "platform/framework/arrays.h"
#include "platform/framework/persist.h"
#include "platform/framework/xml_serialize.h"
#include "platform/store/query_filter.h"
#include "platform/store/table.h"
#include "travexor/base/unknown.h"
#include "travexor/interfaces/class_ids/server.h"
#include "travexor/interfaces/server_parameters.h"

// The inputs of a request as the server receives them, before it loads them into the layer's classes.

namespace kovu {

struct IRZContext;

/// What the three kinds of input have: the wish that inputs stay off restricted elements.
template <class Own>
class ServerLocationsBase
    : public ZFCloneBase<Unknown, Own, IRZServerLocations, IXMLSerialize, IDocumentVersionSupport, IXMLVersionSupport> {
 public:
  HRESULT get_DoNotLocateOnRestrictedElements(bool* value) override { return Give(value, avoid_restricted_); }
  HRESULT put_DoNotLocateOnRestrictedElements(bool value) override { return Keep(avoid_restricted_, value); }
  bool IsDirty() const override { return true; }

 protected:
  bool avoid_restricted_ = false;
};

/// The rows as a list of property sets.
class RZServerPropertySets final : public ServerLocationsBase<IRZServerPropertySets> {
 public:
  static constexpr ClassInfo kClass{CLSID_RZServerPropertySets, L"RZServerPropertySets", ErrorSource::kNameAndHelp};

  HRESULT get_PropertySets(Ref<ObjectArray>* sets) override { return Give(sets, sets_); }
  HRESULT putref_PropertySets(ObjectArray* sets) override { return Keep(sets_, Ref<ObjectArray>(sets)); }

  void Save(ObjectStream& stream) const override;
  void Load(ObjectStream& stream) override;
  void Serialize(XMLSerializeData& data) const override;
  void Deserialize(const XMLSerializeData& data) override;
  bool IsSupportedAtVersion(DocumentVersion version) const override { return version >= 2; }
  std::wstring MinNamespaceSupported() const override { return std::wstring(c_xml_ns_kovu_92); }

 private:
  Ref<ObjectArray> sets_;
};

/// The rows of a record set.
class RZServerRecordSet final : public ServerLocationsBase<IRZServerRecordSet> {
 public:
  static constexpr ClassInfo kClass{CLSID_RZServerRecordSet, L"RZServerRecordSet", ErrorSource::kNameAndHelp};

  HRESULT get_RecordSet(Ref<Table>* records) override { return Give(records, records_); }
  HRESULT putref_RecordSet(Table* records) override { return Keep(records_, Ref<Table>(records)); }

  void Save(ObjectStream& stream) const override;
  void Load(ObjectStream& stream) override;
  void Serialize(XMLSerializeData& data) const override;
  void Deserialize(const XMLSerializeData& data) override;
  bool IsSupportedAtVersion(DocumentVersion version) const override { return version >= 2; }
  std::wstring MinNamespaceSupported() const override { return std::wstring(c_xml_ns_kovu_92); }

 private:
  Ref<Table> records_;
};

/// The rows of a layer or table of the service's map that a where clause selects.
class RZServerDataLayer final : public ServerLocationsBase<IRZServerDataLayer> {
 public:
  static constexpr ClassInfo kClass{CLSID_RZServerDataLayer, L"RZServerDataLayer", ErrorSource::kNameAndHelp};

  HRESULT get_DataLayerName(std::wstring* name) override { return Give(name, name_); }
  HRESULT put_DataLayerName(std::wstring_view name) override { return Keep(name_, name); }
  HRESULT get_QueryFilter(std::optional<QueryFilter>* filter) override { return Give(filter, filter_); }
  HRESULT put_QueryFilter(const std::optional<QueryFilter>& filter) override { return Keep(filter_, filter); }

  void Save(ObjectStream& stream) const override;
  void Load(ObjectStream& stream) override;
  void Serialize(XMLSerializeData& data) const override;
  void Deserialize(const XMLSerializeData& data) override;
  bool IsSupportedAtVersion(DocumentVersion version) const override { return version >= 4; }
  std::wstring MinNamespaceSupported() const override { return std::wstring(c_xml_ns_kovu_93); }

 private:
  std::wstring name_;
  std::optional<QueryFilter> filter_;
};

/// All rows of the context's analysis class, as the input of a request. Throws kMissingAnalysisClass when the context
/// has no class of that name.
Ref<IRZServerLocations> ReadClassIntoServerLocations(IRZContext& context, std::wstring_view class_name);

/// Tells the host the name of the server object's type and the classes of its two proxies.
class RZServerObjectDescription final : public Implements<Unknown> {
 public:
  static constexpr ClassInfo kClass{CLSID_RZServerObjectDescription, L"RZServerObjectDescription"};

  std::wstring TypeName() const { return L"RZServer"; }
  /// 1 the LAN proxy, 2 the Internet proxy; E_FAIL for another kind.
  HRESULT GetProxyClass(int32_t kind, Guid* class_id) const;
};

}  // namespace kovu
