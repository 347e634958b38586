/*
 * Declares an agent that knows five fields of a row by name and reads a location from four of them
 * and ranges from the fifth. The name setters all go through PutName, because the cached field
 * indexes depend on the names. Only the names are written by the save methods; the network is
 * supplied by the caller, and the indexes are found again from the rows that come in.
 */
#pragma once

#include <array>

#include "platform/framework/clone.h"
#include "platform/framework/json_serialize.h"
#include "platform/framework/xml_serialize.h"
#include "travexor/interfaces/class_ids/context.h"
#include "travexor/interfaces/locator.h"
#include "travexor/locating/location_row.h"

namespace kovu {

/// Takes the location, or the ranges, that an input row already holds. It never looks at a shape.
class RZLocatorLocationFieldsAgent final
    : public ZFClone<Unknown, IRZLocatorAgent, IRZAgentDefinition, IRZLocatorAgentDefinition,
                     IRZLocatorLocationFieldsAgentDefinition, IXMLSerialize, IDocumentVersionSupport,
                     IJSONObjectSerialize, ISPXPersistStream> {
 public:
  // The name is also the value of "type" in the JSON form, and reading compares against it without
  // regard to case. Renaming it would make JSON that is already stored unreadable.
  static constexpr ClassInfo kClass{CLSID_RZLocatorLocationFieldsAgent, L"RZLocatorLocationFieldsAgent"};

  HRESULT get_AgentName(std::wstring* name) override { return Give(name, L"Location field snap agent"); }
  HRESULT put_SourceIDFieldName(std::wstring_view field) override { return PutName(kSourceID, field); }
  HRESULT get_SourceIDFieldName(std::wstring* field) override { return Give(field, names_[kSourceID]); }
  HRESULT put_OIDFieldName(std::wstring_view field) override { return PutName(kOID, field); }
  HRESULT get_OIDFieldName(std::wstring* field) override { return Give(field, names_[kOID]); }
  HRESULT put_PositionFieldName(std::wstring_view field) override { return PutName(kPosition, field); }
  HRESULT get_PositionFieldName(std::wstring* field) override { return Give(field, names_[kPosition]); }
  HRESULT put_SideFieldName(std::wstring_view field) override { return PutName(kSide, field); }
  HRESULT get_SideFieldName(std::wstring* field) override { return Give(field, names_[kSide]); }
  HRESULT put_LocationRangesFieldName(std::wstring_view field) override { return PutName(kRanges, field); }
  HRESULT get_LocationRangesFieldName(std::wstring* field) override { return Give(field, names_[kRanges]); }

  // Leaves the cached indexes alone, since they depend on the row's fields and not on the network.
  HRESULT putref_NetworkDataset(NetworkDataset* network, Messages*) override;
  HRESULT LocateEx(Geometry*, double, CurbApproach, LocateResult* result) override;
  /// Fails with locating_error::kUnlocated when the row's values are no location.
  HRESULT LocateRowEx(Row* row, double, CurbApproach curb_approach, LocateResult* result) override;
  // Does not touch the output argument, whereas LocateEx empties its result before it returns the
  // same code.
  HRESULT LocateRanges(Geometry*, Ref<IRZLocationRanges>*) override { return S_FALSE; }
  HRESULT LocateRowRanges(Row* row, Ref<IRZLocationRanges>* ranges) override;
  HRESULT QueryLocationPoint(IRZLocation* location, Ref<Geometry>* point) override;
  HRESULT QueryLocationShape(IRZLocation* location, Ref<Geometry>* shape) override;

  void Save(ObjectStream& stream) const override;
  void Load(ObjectStream& stream) override;
  // PutName marks nothing as changed, so the agent reports itself as needing a save every time.
  bool IsDirty() const override { return true; }
  bool IsSupportedAtVersion(DocumentVersion version) const override { return version >= 1; }
  void Serialize(XMLSerializeData& data) const override;
  void Deserialize(const XMLSerializeData& data) override;
  void SerializeJSON(Json& object, const PropertySet* options) const override;
  void DeserializeJSON(const Json& object, const PropertySet* options) override;

 private:
  // The values are places in names_ and in the table of XML and JSON names, so a new one needs a
  // row there at the same place. kNameCount has to stay last, as it sizes the array.
  enum Name : size_t { kSourceID, kOID, kPosition, kSide, kRanges, kNameCount };

  HRESULT PutName(Name name, std::wstring_view field);
  // Clears names, network and cached indexes together.
  void Reset();
  // `name` is a place in names_, not a field index. Throws if the row lacks that field, so the
  // result is never negative.
  int IndexIn(const Row& row, size_t name) const;
  // Not const, because it refreshes the cache. The reference is to a member, and a later call with
  // a row of other fields overwrites what it refers to.
  const LocationFieldIndexes& LocationFieldsOf(const Row& row);

  std::array<std::wstring, kNameCount> names_;
  Ref<NetworkDataset> network_;
  /// The fields for which the indexes hold. They are kept, so that no others can take their address.
  Ref<const Fields> indexed_fields_;
  // Meaningful only while indexed_fields_ is set; the zeros before that are not indexes to read
  // with. The ranges field is not among them.
  LocationFieldIndexes location_fields_{};
};

}  // namespace kovu
