#pragma once

#include "travexor/base/messages.h"

// The texts of service-area polygons on a triangulated surface.
namespace kovu::Message {

TRAVEXOR_MESSAGE(8120, BuildingPolygonsFor, L"Building \"%1\" for \"%2\"");
TRAVEXOR_MESSAGE(8463, NoEdgesTraversed, L"No edges were traversed.");

}  // namespace kovu::Message
