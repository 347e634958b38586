/*
 * Moves a direction's events between memory and two stored forms: a binary stream and an XML
 * member. Both readers give a list of their own making, and the XML form passes through a typed
 * array of events in each direction.
 */
#include "travexor/directions/output/objects/event_list.h"

#include "travexor/directions/output/objects/arrays.h"

namespace kovu::DirectionsX {
namespace {

using Objects = std::vector<Ref<IUnknown>>;

constexpr std::wstring_view kEventsElement = L"Events";

}  // namespace

void WriteEventList(ObjectStream& stream, const ObjectArray* events) {
  stream.Write(events ? events->Items() : Objects());
}

Ref<ObjectArray> ReadEventList(ObjectStream& stream) {
  const auto events = Make<ObjectArray>();
  stream.Read(events->Edit());
  return events->empty() ? nullptr : events;
}

void SerializeEventList(XMLSerializeData& data, const ObjectArray& events) {
  const auto array = Make<RZStreetDirectionEventArray>();
  // The list holds plain IUnknown references, so each one is asked for its event interface here,
  // and order is kept.
  for (const Ref<IUnknown>& event : events) array->push_back(As<IRZStreetDirectionEvent>(event));
  data.Add(kEventsElement, array);
}

void DeserializeEventList(const XMLSerializeData& data, Ref<ObjectArray>& events) {
  Ref<IUnknown> object;
  if (!data.Read(kEventsElement, object, L"ArrayOfRZStreetDirectionEvent")) return;
  const auto array = As<RZStreetDirectionEventArray>(object);
  if (!array) throw HrException(E_FAIL, L"The element \"Events\" must hold a list of events.");
  // A fresh list replaces the old one, so another holder of the old list sees no change.
  events = Make<ObjectArray>();
  events->Edit().assign(array->begin(), array->end());
}

}  // namespace kovu::DirectionsX
