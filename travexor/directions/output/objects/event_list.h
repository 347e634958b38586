#pragma once

#include "platform/framework/arrays.h"

// The stored forms of a direction's events.
namespace kovu::DirectionsX {

/// A null list is written as an empty one, and an empty one reads as null.
void WriteEventList(ObjectStream& stream, const ObjectArray* events);
Ref<ObjectArray> ReadEventList(ObjectStream& stream);

/// As the member "Events". Without that member, reading leaves the list as it is.
void SerializeEventList(XMLSerializeData& data, const ObjectArray& events);
void DeserializeEventList(const XMLSerializeData& data, Ref<ObjectArray>& events);

}  // namespace kovu::DirectionsX
