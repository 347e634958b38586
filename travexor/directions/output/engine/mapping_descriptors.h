#pragma once

#include "platform/framework/arrays.h"
#include "travexor/interfaces/directions_engine.h"

// What a network's designer can tie to directions: the attributes and the source fields.
namespace kovu::DirectionsX {

Ref<ObjectArray> AttributeMappingDescriptors();
Ref<ObjectArray> FieldMappingDescriptors();
Ref<IDirectionsAttributeMappingDescriptor> RoadClassDescriptor();
Ref<IDirectionsFieldMappingDescriptor> AdministrativeAreaDescriptor();

}  // namespace kovu::DirectionsX
