/*
 * Keeps a route's stop names and carries them through two storage forms, a binary stream and XML.
 * In each form the route part that the base class handles comes first and the names come after it.
 * Both readers end in SetStopNames, which replaces the held list and does not add to it.
 */
#include "travexor/directions/output/objects/street_directions.h"

#include "travexor/directions/output/objects/street_direction.h"

namespace kovu::DirectionsX {

HRESULT RZStreetDirections::get_StopName(int32_t index, std::wstring* name) {
  if (!name) return E_POINTER;
  // Indexes start at zero: with three names, 0 to 2 succeed, while -1 and 3 give E_FAIL.
  return index >= 0 && index < std::ssize(stop_names_) ? Give(name, stop_names_[index]) : E_FAIL;
}

HRESULT RZStreetDirections::AddStopName(std::wstring_view name) {
  return Guard([&] { stop_names_.emplace_back(name); });
}

void RZStreetDirections::Save(ObjectStream& stream) const {
  RouteDirections::Save(stream);
  stream.Write(Make<StringArray>(stop_names_));
}

void RZStreetDirections::Load(ObjectStream& stream) {
  // The base part must be read first, because Save wrote it first and the stream is read in the
  // same order.
  RouteDirections::Load(stream);
  SetStopNames(stream.Read<Ref<StringArray>>());
}

void RZStreetDirections::Serialize(XMLSerializeData& data) const {
  SerializeRoute(data, /*with_name=*/true);
  data.Add(L"StopNames", stop_names_);
}

void RZStreetDirections::Deserialize(const XMLSerializeData& data) {
  DeserializeRoute(data, RZStreetDirection::kClass.name);
  // If ReadObject finds no names, the list already held stays as it is.
  if (Ref<StringArray> names; ReadObject(data, L"StopNames", names, StringArray::kClass.name)) SetStopNames(names);
}

}  // namespace kovu::DirectionsX
