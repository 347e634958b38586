/*
 * Presents one direction item as an object with properties. Plain fields go through Read and
 * Write, which take a pointer to the member, and names go through the First and All helpers, which
 * convert between records and name objects. The point edits its own copy of the item, and the
 * generator collects that copy after the component has finished.
 */
#pragma once

#include "travexor/directions/output/custom/element_name.h"
#include "travexor/directions/output/custom/lent_route.h"
#include "travexor/interfaces/class_ids/directions.h"

namespace kovu::DirectionsX {

/// One direction item, for a custom directions component to read and write.
class RZDirectionPoint final : public Implements<Unknown, IRZDirectionPoint> {
 public:
  static constexpr ClassInfo kClass{CLSID_RZDirectionPoint, L"RZDirectionPoint", ErrorSource::kNone};

  // For a point that the component creates itself. It has no item, so Read and Write fail with
  // E_UNEXPECTED until one of the two cursor methods has placed it.
  RZDirectionPoint() = default;
  RZDirectionPoint(LentRoute* loan, DirectionItem item) : loan_(loan), item_(std::move(item)) {}

  /// Throws E_UNEXPECTED when it has none, or its route has been taken back.
  DirectionItem& Item();
  // Null for a point that has not been placed. The generator compares it with its own loan before
  // it accepts the point.
  LentRoute* loan() const { return loan_; }

  // The flag states which kind of element the cursor must stand on; a cursor on the other kind
  // gives E_UNEXPECTED.
  HRESULT SetFromJunctionCursor(IUnknown* cursor) override { return SetFromCursor(cursor, false); }
  HRESULT SetFromEdgeCursor(IUnknown* cursor) override { return SetFromCursor(cursor, true); }
  HRESULT put_DisplayText(std::wstring_view text) override { return Write(&DirectionItem::display_text, text); }
  HRESULT get_DisplayText(std::wstring* text) override { return Read(&DirectionItem::display_text, text); }
  HRESULT put_VoiceInstruction(std::wstring_view text) override {
    return Write(&DirectionItem::voice_instruction, text);
  }
  HRESULT get_VoiceInstruction(std::wstring* text) override { return Read(&DirectionItem::voice_instruction, text); }
  HRESULT put_ShortVoiceInstruction(std::wstring_view text) override {
    return Write(&DirectionItem::short_voice_instruction, text);
  }
  HRESULT get_ShortVoiceInstruction(std::wstring* text) override {
    return Read(&DirectionItem::short_voice_instruction, text);
  }
  HRESULT put_DirectionPointType(int32_t type) override;
  HRESULT get_DirectionPointType(int32_t* type) override { return Read(&DirectionItem::point_type, type); }
  // Not a plain Write, since the value must lie on the traveled part of the edge.
  HRESULT put_Position(double position) override;
  HRESULT get_Position(double* position) override { return Read(&DirectionItem::edge_position, position); }
  // Name and AlternateName show just the first entry of a list; the further entries stay in the
  // item but cannot be reached through these properties.
  HRESULT put_Name(IRZElementName* name) override { return PutFirst(&DirectionItem::names, name); }
  HRESULT get_Name(Ref<IRZElementName>* name) override { return GetFirst(&DirectionItem::names, name); }
  HRESULT put_AlternateName(IRZElementName* name) override { return PutFirst(&DirectionItem::alternate_names, name); }
  HRESULT get_AlternateName(Ref<IRZElementName>* name) override {
    return GetFirst(&DirectionItem::alternate_names, name);
  }
  // Replaces the whole list, so an empty array clears it.
  HRESULT put_IntersectingNames(ObjectArray* names) override {
    return PutAll(&DirectionItem::intersecting_names, names);
  }
  HRESULT get_IntersectingNames(Ref<ObjectArray>* names) override {
    return GetAll(&DirectionItem::intersecting_names, names);
  }
  HRESULT put_BranchNames(ObjectArray* names) override { return PutAll(&DirectionItem::branch_names, names); }
  HRESULT get_BranchNames(Ref<ObjectArray>* names) override { return GetAll(&DirectionItem::branch_names, names); }
  HRESULT put_TowardNames(ObjectArray* names) override { return PutAll(&DirectionItem::toward_names, names); }
  HRESULT get_TowardNames(Ref<ObjectArray>* names) override { return GetAll(&DirectionItem::toward_names, names); }
  HRESULT put_ExitName(IRZElementName* name) override;
  HRESULT get_ExitName(Ref<IRZElementName>* name) override;
  // Azimuth, arrival time and item value can be read but have no setter here.
  HRESULT get_Azimuth(double* azimuth) override;
  HRESULT get_ArrivalTime(CivilTime* time, double* utc_offset) override;
  HRESULT get_ItemValue(int32_t* value) override { return Read(&DirectionItem::exit_number, value); }
  HRESULT IsAtJunction() override;

 private:
  using NameList = name_list DirectionItem::*;

  template <class Member, class T>
  HRESULT Read(Member DirectionItem::*member, T* result) {
    // Item() is called inside the lambda, so that its exception is caught by Guard and does not
    // leave a COM method.
    return Guard([&] { return Give(result, Item().*member); });
  }
  template <class Member, class T>
  HRESULT Write(Member DirectionItem::*member, T value) {
    return Guard([&] { Item().*member = value; });
  }

  HRESULT SetFromCursor(IUnknown* cursor, bool on_edge);
  // Throws for a foreign name object or a missing item, so it must be called inside Guard.
  name_record RecordOf(IRZElementName* name);
  HRESULT PutFirst(NameList list, IRZElementName* name);
  HRESULT GetFirst(NameList list, Ref<IRZElementName>* name);
  HRESULT PutAll(NameList list, ObjectArray* names);
  HRESULT GetAll(NameList list, Ref<ObjectArray>* names);

  // Shares ownership of the LentRoute, which keeps the object alive to be asked whether the route
  // is still lent. It does not prolong the loan.
  Ref<LentRoute> loan_;
  // Empty until the constructor or a cursor fills it, always together with loan_.
  std::optional<DirectionItem> item_;
  // Set by put_ExitName, so that an empty name put on purpose can be told from none.
  bool exit_name_set_ = false;
};

}  // namespace kovu::DirectionsX
