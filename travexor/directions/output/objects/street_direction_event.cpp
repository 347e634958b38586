/*
 * Stores an event in a stream or in XML: its arrival time, point and texts, then its UTC data,
 * which the stream holds only from version 1 on.
 */
#include "travexor/directions/output/objects/street_direction_event.h"

namespace kovu::DirectionsX {
namespace {

constexpr int16_t kWithUtcOffset = 1;

}  // namespace

HRESULT RZStreetDirectionEvent::get_Point(Ref<Geometry>* point) {
  if (!point) return E_POINTER;
  *point = point_;
  // S_FALSE is a success code, so a caller that tests only for failure must still expect a null
  // point.
  return point_ ? S_OK : S_FALSE;
}

void RZStreetDirectionEvent::Save(ObjectStream& stream) const {
  // In the second list, counting from zero, 0 first stands at place 4 and 1 at place 9, the values
  // of kFirstDocumentWithEvents and kFirstDocumentWithUtcTimes.
  const int16_t version = stream.WriteVersion(kWithUtcOffset, {0, 0, 0, 0, 0, 1}, {-1, -1, -1, -1, 0, 0, 0, 0, 0, 1});
  if (version == kNotSaved) return;
  stream.Write(arrival_, point_, strings_, string_types_);
  if (version >= kWithUtcOffset) SaveUtcOffset(stream);
}

void RZStreetDirectionEvent::Load(ObjectStream& stream) {
  const int16_t version = stream.ReadVersion(kWithUtcOffset);
  if (version < 0) return;
  stream.Read(arrival_, point_);
  LoadArray(stream, strings_);
  LoadArray(stream, string_types_);
  if (version >= kWithUtcOffset) LoadUtcOffset(stream);
}

void RZStreetDirectionEvent::Serialize(XMLSerializeData& data) const {
  data.Add(L"ETA", arrival_).Add(L"Point", point_);
  SerializeTexts(data);
  SerializeUtcArrival(data);
}

void RZStreetDirectionEvent::Deserialize(const XMLSerializeData& data) {
  data.Read(L"ETA", arrival_);
  ReadShape(data, L"Point", point_, GeometryType::kPoint);
  DeserializeTexts(data);
  DeserializeUtcArrival(data);
}

}  // namespace kovu::DirectionsX
