/*
 * Stores one street direction in a binary stream and in XML, and checks the shapes that are put
 * into it. The stream form depends on order, so Save and Load must list the same members in the
 * same sequence, whereas the XML form goes by name. Both forms leave out the turn, the type and
 * the events for documents that are too old for them.
 */
#include "travexor/directions/output/objects/street_direction.h"

#include "travexor/directions/output/objects/event_list.h"
#include "travexor/directions/output/objects/stored_names.h"
#include "travexor/interfaces/result.h"

namespace kovu::DirectionsX {
namespace {

// The stream version from which the turn angle, the bearings, the type and the events follow the
// older members.
constexpr int16_t kWithTurnAndEvents = 1;

}  // namespace

HRESULT RZStreetDirection::get_ResultElement(int32_t index, Ref<IRZTraversalResultElement>* element) {
  return result_elements_.Fetch(index, element);
}

HRESULT RZStreetDirection::putref_Envelope(Geometry* envelope) {
  // Null fails too, so this setter cannot clear an envelope; a refused call keeps the old one.
  return envelope && envelope->Type() == GeometryType::kEnvelope ? Keep(envelope_, envelope) : E_UNEXPECTED;
}

HRESULT RZStreetDirection::putref_ManeuverPoint(Geometry* point) {
  return point && point->IsPoint() ? Keep(point_, point) : E_UNEXPECTED;
}

void RZStreetDirection::Save(ObjectStream& stream) const {
  const int16_t version = stream.WriteVersion(kWithTurnAndEvents, {-1, -1, 0, 0, 1});
  // Nothing may follow when the object is not saved in this kind of document.
  if (version == kNotSaved) return;
  stream.Write(path_index_, strings_, length_, time_, drive_time_, envelope_, point_, string_types_);
  stream.Write(cumulative_length_, arrival_);
  if (version < kWithTurnAndEvents) return;
  // The type is fitted to the document: kTurnLeftRight in a version 4 stream is stored as
  // kTurnLeft.
  stream.Write(turn_angle_, depart_bearing_, general_bearing_, ManeuverTypeAt(stream.Version(), type_));
  WriteEventList(stream, events_);
}

void RZStreetDirection::Load(ObjectStream& stream) {
  const int16_t version = stream.ReadVersion(kWithTurnAndEvents);
  stream.Read(path_index_);
  LoadArray(stream, strings_);
  stream.Read(length_, time_, drive_time_, envelope_, point_);
  LoadArray(stream, string_types_);
  stream.Read(cumulative_length_, arrival_);
  // Version 0 data ends here, and reading on would consume bytes that belong to whatever comes
  // next in the stream.
  if (version < kWithTurnAndEvents) return;
  stream.Read(turn_angle_, depart_bearing_, general_bearing_, type_);
  events_ = ReadEventList(stream);
}

void RZStreetDirection::Serialize(XMLSerializeData& data) const {
  data.Add(L"DriveTime", drive_time_);
  AddIfSet(data, L"Envelope", envelope_);
  data.Add(L"Length", length_);
  AddIfSet(data, L"ManeuverPoint", point_);
  data.Add(L"Time", time_);
  SerializeTexts(data);
  data.Add(L"CumulativeLength", cumulative_length_).Add(L"EstimatedArrivalTime", arrival_);
  if (data.Version() < kFirstDocumentWithEvents) return;
  SerializeType(data);
  SerializeAnglesAndEvents(data);
}

void RZStreetDirection::Deserialize(const XMLSerializeData& data) {
  data.Read(L"DriveTime", drive_time_);
  ReadShape(data, L"Envelope", envelope_, GeometryType::kEnvelope);
  ReadShape(data, L"ManeuverPoint", point_, GeometryType::kPoint);
  data.Read(L"CumulativeLength", cumulative_length_);
  data.Read(L"EstimatedArrivalTime", arrival_);
  DeserializeManeuver(data);
}

}  // namespace kovu::DirectionsX
