/*
 * Holds the settings of a snapping agent (a source name, an on/off switch, a where clause and a
 * list of additional fields) next to what it works against: a network, the source bound from it
 * and a navigator. The name and the bound source are separate state, so an agent can carry a name
 * while nothing is bound; get_SourceID then gives -1 and Source() throws. The simple setters only
 * store their value, and the subtype properties are fixed.
 */
#pragma once

#include <optional>

#include "platform/framework/clone.h"
#include "platform/framework/json_serialize.h"
#include "platform/framework/xml_serialize.h"
#include "travexor/base/unknown.h"
#include "travexor/interfaces/class_ids/context.h"
#include "travexor/interfaces/locator.h"
#include "travexor/locating/snap_source.h"

namespace kovu {

/// Snaps inputs to the features of one network source. It never changes the shapes that it is given.
class RZLocatorFeatureAgent final
    : public Implements<Unknown, IRZAgentDefinition, IRZLocatorAgentDefinition, IRZLocatorFeatureAgentDefinition,
                        IRZLocatorAgent, IRZNavigateLocatorAgent, IRZLocatorFeatureAgentDefinitionImpl, IClone,
                        IPersistStream, IXMLSerialize, IDocumentVersionSupport, IJSONObjectSerialize,
                        ISPXPersistStream> {
 public:
  static constexpr ClassInfo kClass{CLSID_RZLocatorFeatureAgent, L"RZLocatorFeatureAgent"};

  // No network is taken here, so a new agent has a source name at most, and source_ is still
  // empty. Without arguments the name is empty and snapping is on.
  explicit RZLocatorFeatureAgent(std::wstring_view source = {}, bool snaps = true) : name_(source), snaps_(snaps) {}

  HRESULT get_AgentName(std::wstring* name) override { return Give(name, L"Feature snap agent"); }
  HRESULT put_Name(std::wstring_view source) override;
  HRESULT get_Name(std::wstring* source) override { return Give(source, name_); }
  // Only the difference between off and not off survives. Whatever other value is put,
  // get_SnapType gives kSnapOn afterwards.
  HRESULT put_SnapType(int32_t snap_type) override { return Keep(snaps_, snap_type != kSnapOff); }
  HRESULT get_SnapType(int32_t* snap_type) override { return Give(snap_type, SnapType()); }
  // The value is dropped. S_FALSE is a success code, so a caller that tests only for failure
  // carries on, and the getter still gives false.
  HRESULT put_UsesSubtype(bool) override { return S_FALSE; }
  HRESULT get_UsesSubtype(bool* uses_subtype) override { return Give(uses_subtype, kUsesSubtype); }
  // Ignored in the same way; the getter goes on giving -1 whatever code was put.
  HRESULT put_SubtypeCode(int32_t) override { return S_FALSE; }
  HRESULT get_SubtypeCode(int32_t* code) override { return Give(code, kSubtypeCode); }
  HRESULT put_WhereClause(std::wstring_view where) override { return Keep(where_, where); }
  HRESULT get_WhereClause(std::wstring* where) override { return Give(where, where_); }

  HRESULT putref_Navigator(IRZNavigator* navigator) override { return Keep(navigator_, navigator); }
  // The -1 for an unbound agent is also the source ID of an unlocated NetworkLocation, so a
  // location made with it fails IsLocated().
  HRESULT get_SourceID(int32_t* source_id) override { return Give(source_id, source_ ? source_->id : -1); }
  HRESULT put_AdditionalFields(std::wstring_view fields) override { return Keep(additional_fields_, fields); }

  HRESULT putref_NetworkDataset(NetworkDataset* network, Messages*) override;
  HRESULT LocateEx(Geometry* point, double tolerance, CurbApproach curb_approach, LocateResult* result) override;
  HRESULT LocateRowEx(Row* row, double tolerance, CurbApproach curb_approach, LocateResult* result) override;
  HRESULT LocateGPSPoint(IRZGPSPoint* fix, IRZNavigator* navigator, double tolerance, CurbApproach curb_approach,
                         LocateResult* result) override;
  HRESULT LocateRanges(Geometry* shape, Ref<IRZLocationRanges>* ranges) override;
  HRESULT LocateRowRanges(Row* row, Ref<IRZLocationRanges>* ranges) override;
  HRESULT QueryLocationPoint(IRZLocation* location, Ref<Geometry>* point) override;
  HRESULT QueryLocationShape(IRZLocation* location, Ref<Geometry>* shape) override;

  /// These take the source's name, the snap type and the where clause, but not the binding.
  Ref<IClone> Clone() const override;
  void Assign(const IClone* source) override;
  bool IsEqual(const IClone* other) const override;

  void Save(ObjectStream& stream) const override;
  void Load(ObjectStream& stream) override;
  // Changes are not tracked, which is why the setters above can store a value without marking
  // anything. A caller that asks before saving is told to save each time.
  bool IsDirty() const override { return true; }
  bool IsSupportedAtVersion(DocumentVersion version) const override { return version >= 1; }
  void Serialize(XMLSerializeData& data) const override;
  void Deserialize(const XMLSerializeData& data) override;
  void SerializeJSON(Json& object, const PropertySet* options) const override;
  void DeserializeJSON(const Json& object, const PropertySet* options) override;

 private:
  // The saved forms have a place for a subtype, which is not used.
  static constexpr bool kUsesSubtype = false;
  static constexpr int32_t kSubtypeCode = -1;

  int32_t SnapType() const { return snaps_ ? kSnapOn : kSnapOff; }
  void Reset();
  bool BindSource();
  /// Throws E_FAIL while none is bound.
  const SnapSource& Source() const;
  QueryFilter CandidateFilter() const;

  std::wstring name_;
  // Kept as a bool, and turned back into one of the two snap type constants by SnapType().
  bool snaps_;
  std::wstring where_;
  std::wstring additional_fields_;
  Ref<NetworkDataset> network_;
  // Empty while no source is bound, so test it before use or go through Source().
  std::optional<SnapSource> source_;
  Ref<IRZNavigator> navigator_;
};

}  // namespace kovu
