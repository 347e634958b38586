#pragma once

#include "travexor/base/messages.h"

// The texts of service-area polygons on a triangulated surface.
namespace kovu::Message {

TRAVEXOR_MESSAGE(8120, BuildingPolygonsFor, L"Building \"%1\" for \"%2\"");
TRAVEXOR_MESSAGE(8463, NoEdgesTraversed, L"No edges were traversed.");
TRAVEXOR_MESSAGE(8478, UnableToCreatePolygons, L"Unable to create service area polygon(s) for Location \"%1\".");

}  // namespace kovu::Message
