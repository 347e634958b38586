/*
 * Stores and restores one compact maneuver, in a binary stream and in XML, and makes its
 * compressed geometry when first asked for. The binary form has a version of its own that decides
 * which fields follow, while the document's version decides how the geometry and the maneuver type
 * are written. Load must read in the order in which Save writes.
 */
#include "travexor/directions/output/objects/compact_street_direction.h"

#include "travexor/directions/output/objects/event_list.h"
#include "travexor/directions/output/objects/stored_names.h"

namespace kovu::DirectionsX {
namespace {

// Versions of the binary record: 0 ends after the maneuver type, 1 adds angles, events and texts,
// and 2 adds the UTC offset.
constexpr int16_t kWithTurnAndTexts = 1;
constexpr int16_t kWithUtcOffset = 2;
constexpr DocumentVersion kFirstDocumentWithZAndM = 4;

}  // namespace

std::wstring_view RZCompactStreetDirection::CompressedAt(DocumentVersion version) const {
  // Compresses once and keeps the text, even in a const call. Document version 3 gets it without Z
  // and M, version 4 in full.
  if (compressed_.empty() && shape_) compressed_ = CompressGeometry(shape_, units_);
  return version < kFirstDocumentWithZAndM ? WithoutZAndM(compressed_) : std::wstring_view(compressed_);
}

HRESULT RZCompactStreetDirection::get_CompressedGeometry(std::wstring* text) {
  return Guard([&] { return Give(text, CompressedAt(kCurrentDocumentVersion)); });
}

HRESULT RZCompactStreetDirection::put_CompressedGeometry(std::wstring_view text) {
  // The shape would no longer match the new text, so it is dropped.
  shape_ = nullptr;
  return Keep(compressed_, text);
}

HRESULT RZCompactStreetDirection::SetGeometry(Geometry* shape, double xy_unit, double z_unit, double m_unit) {
  // An XY unit of 0 becomes 1; the Z and M units are kept as given, zero included.
  units_ = {xy_unit == 0 ? 1 : xy_unit, z_unit, m_unit};
  return Keep(shape_, shape);
}

void RZCompactStreetDirection::Save(ObjectStream& stream) const {
  const int16_t version = stream.WriteVersion(kWithUtcOffset, {1, 1, 1, 1, 1, 2}, {-1, -1, -1, 0, 1, 1, 1, 1, 1, 2});
  // For a document that cannot hold this object, no fields follow.
  if (version == kNotSaved) return;
  stream.Write(length_, time_, text_, CompressedAt(stream.Version()), arrival_,
               ManeuverTypeAt(stream.Version(), type_));
  if (version < kWithTurnAndTexts) return;
  stream.Write(turn_angle_, depart_bearing_, general_bearing_);
  WriteEventList(stream, events_);
  stream.Write(strings_, string_types_);
  if (version >= kWithUtcOffset) SaveUtcOffset(stream);
}

void RZCompactStreetDirection::Load(ObjectStream& stream) {
  const int16_t version = stream.ReadVersion(kWithUtcOffset);
  // The shape itself is not rebuilt, so a newly created direction has just its compressed text
  // after loading.
  stream.Read(length_, time_, text_, compressed_, arrival_, type_);
  if (version < kWithTurnAndTexts) return;
  stream.Read(turn_angle_, depart_bearing_, general_bearing_);
  events_ = ReadEventList(stream);
  LoadArray(stream, strings_);
  LoadArray(stream, string_types_);
  if (version >= kWithUtcOffset) LoadUtcOffset(stream);
}

void RZCompactStreetDirection::Serialize(XMLSerializeData& data) const {
  data.Add(L"Length", length_).Add(L"Time", time_).Add(L"Text", text_);
  data.Add(L"CompressedGeometry", CompressedAt(data.Version())).Add(L"ETA", arrival_);
  SerializeType(data);
  // Older documents end after the type.
  if (data.Version() < kFirstDocumentWithEvents) return;
  SerializeAnglesAndEvents(data);
  SerializeTexts(data);
  SerializeUtcArrival(data);
}

void RZCompactStreetDirection::Deserialize(const XMLSerializeData& data) {
  data.Read(L"Text", text_);
  data.Read(L"CompressedGeometry", compressed_);
  data.Read(L"ETA", arrival_);
  DeserializeManeuver(data);
  DeserializeUtcArrival(data);
}

}  // namespace kovu::DirectionsX
