/*
 * Stores and restores the route totals and the envelope, in a binary stream and in XML. The stream
 * depends on a fixed order of fields, while XML finds them by name.
 */
#include "travexor/directions/output/objects/compact_summary.h"

#include "platform/framework/object_stream.h"

namespace kovu::DirectionsX {

void RZCompactStreetDirectionSummary::Save(ObjectStream& stream) const {
  stream.WriteVersion(kVersion);
  stream.Write(length_, time_, drive_time_, envelope_);
}

void RZCompactStreetDirectionSummary::Load(ObjectStream& stream) {
  stream.ReadVersion(kVersion);
  stream.Read(length_, time_, drive_time_, envelope_);
  // The values now equal the stored ones, so the object no longer counts as changed.
  ClearDirty();
}

void RZCompactStreetDirectionSummary::Serialize(XMLSerializeData& data) const {
  data.Add(L"TotalLength", length_).Add(L"TotalTime", time_).Add(L"TotalDriveTime", drive_time_);
  // A missing envelope leaves its element out.
  AddIfSet(data, L"Envelope", envelope_);
}

void RZCompactStreetDirectionSummary::Deserialize(const XMLSerializeData& data) {
  data.Read(L"TotalLength", length_);
  data.Read(L"TotalTime", time_);
  data.Read(L"TotalDriveTime", drive_time_);
  ReadShape(data, L"Envelope", envelope_, GeometryType::kEnvelope);
}

}  // namespace kovu::DirectionsX
