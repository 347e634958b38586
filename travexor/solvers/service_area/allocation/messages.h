/*
 * Lists the generator's user-facing texts, giving a number, a name and an English wording for each
 * through TRAVEXOR_MESSAGE.
 */
#pragma once

#include "travexor/base/resource_string.h"

// The texts of the allocation polygon generator.
namespace kovu::Message {

// The only text here with placeholders: its user has to supply two values, %1 before %2.
TRAVEXOR_MESSAGE(8040, AllEdgesExcluded,
                 L"All network edges were excluded from line/polygon generation for \"%1\" in \"%2\".");
TRAVEXOR_MESSAGE(8048, AllFacilities, L"all facilities");
TRAVEXOR_MESSAGE(8818, NoAccumulationRanges, L"No accumulation ranges were provided.");
TRAVEXOR_MESSAGE(8819, PartitionFieldNotInteger, L"The network partition attribute must be of type integer.");
TRAVEXOR_MESSAGE(8820, AllocationPolygonsOutOfMemory,
                 L"There is insufficient available memory to make allocation polygons.");
TRAVEXOR_MESSAGE(8821, CannotCreateTin, L"Unable to create TIN.");

}  // namespace kovu::Message
