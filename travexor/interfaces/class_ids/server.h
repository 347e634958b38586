/*
 * Names the server, its parameter and result objects, and the values and arrays that describe a
 * network by constant class IDs. The constants hold no logic: they identify classes, whereas the
 * kIid members of the interface headers identify interfaces.
 */
#pragma once

#include "platform/com/guid.h"

// The IDs of the server and its values. Stored files rely on them.

namespace kovu {

// An array has a class ID apart from that of its element, and the constant adds "Array" to the
// element's name. The plain candidate map and the class candidate map below are again two classes,
// which makes four IDs in this group.
inline constexpr Guid CLSID_RZCandidateFieldMap{"{CCB3F939-9A7A-4F5F-9589-E560B7EDFE6D}"};
inline constexpr Guid CLSID_RZCandidateFieldMapArray{"{28B1E5D0-C5BE-4316-A90E-73DAD41E1216}"};
inline constexpr Guid CLSID_RZClassCandidateFieldMap{"{50830225-9438-4081-A2EE-218A77C4DF30}"};
inline constexpr Guid CLSID_RZClassCandidateFieldMapArray{"{525B7FD1-CBAF-4511-84E6-BD63199C33C2}"};
inline constexpr Guid CLSID_RZCompactStreetDirectionsArray{"{E7C3518D-7740-4591-8559-CE8F0C2208A4}"};
inline constexpr Guid CLSID_RZServer{"{7B634805-F1EA-4E63-AEF6-646F0B2C73F8}"};
// Four kinds of analysis have such a pair of Params and Results: closest facility, OD cost matrix,
// route and service area. The request and the answer are separate classes, so a new kind of this
// form takes two IDs.
inline constexpr Guid CLSID_RZServerClosestFacilityParams{"{6327F8C9-7A09-4E37-81CE-7238934586D1}"};
inline constexpr Guid CLSID_RZServerClosestFacilityResults{"{0C99EDD5-93F8-4393-8A9D-E99C9589084A}"};
inline constexpr Guid CLSID_RZServerDataLayer{"{8ACB0A90-1B4B-4A43-8CD0-C4A791387436}"};
inline constexpr Guid CLSID_RZServerIP{"{E4D1413B-7C59-4645-99E8-513FD763160F}"};
inline constexpr Guid CLSID_RZServerLP{"{C097D61B-6EB0-4AB0-A1FD-D88CFE8EF1F1}"};
inline constexpr Guid CLSID_RZServerODCostMatrixParams{"{A20D921A-9FDF-4604-90B6-CF264AF9096B}"};
inline constexpr Guid CLSID_RZServerODCostMatrixResults{"{D59045E0-A947-4CF3-AB0E-2AE3690C26CD}"};
// Network attributes, network sources and travel modes follow the same element and array scheme as
// the field maps.
inline constexpr Guid CLSID_RZServerNetworkAttribute{"{1F0512D4-A27C-4B20-A5FB-68BE3BCB8D20}"};
inline constexpr Guid CLSID_RZServerNetworkAttributeArray{"{84BE86A3-D237-4457-9429-2F936D4E48F1}"};
inline constexpr Guid CLSID_RZServerNetworkDescription{"{2E047C31-48C9-4ADC-8091-78D9D5BA29A4}"};
inline constexpr Guid CLSID_RZServerNetworkDirections{"{5FF8B033-C449-4BB5-BE2D-0E630CC9C6DC}"};
inline constexpr Guid CLSID_RZServerNetworkSource{"{CFA913FA-52A2-40F9-AEDA-A5134F28DFA6}"};
inline constexpr Guid CLSID_RZServerNetworkSourceArray{"{CB9A595D-710A-48DE-8950-E8E05FE4C162}"};
inline constexpr Guid CLSID_RZServerProperties{"{E83CEC17-DBCA-4188-BD43-FBD1E1009765}"};
inline constexpr Guid CLSID_RZServerPropertySets{"{142B52CE-C68B-465F-9A70-52C3FDF78B6E}"};
inline constexpr Guid CLSID_RZServerRecordSet{"{285030DA-A09E-4808-B25F-ADBF0F9DBDAD}"};
inline constexpr Guid CLSID_RZServerRouteParams{"{64E3EA1D-EB78-407A-8C9C-93A8BAD3096E}"};
inline constexpr Guid CLSID_RZServerRouteResults{"{FF1029EA-9799-4642-8DE6-B2B5031FF5CB}"};
inline constexpr Guid CLSID_RZServerServiceAreaParams{"{2BE25381-F01A-4A00-88B2-73AEB402427E}"};
inline constexpr Guid CLSID_RZServerServiceAreaResults{"{AC6957F7-A239-4B35-9FBD-ED64A0B274E9}"};
inline constexpr Guid CLSID_RZServerTravelMode{"{CCF127C7-20AB-4981-B1B1-6EA20CB2AE47}"};
inline constexpr Guid CLSID_RZServerTravelModeArray{"{A623E679-0D53-48D8-AE57-E128A52A2061}"};
// Not the same class as CLSID_RZCompactStreetDirectionsArray, although the names differ by one
// word. Mixing them up still compiles, because both are of type Guid.
inline constexpr Guid CLSID_RZStreetDirectionsArray{"{993FA42B-4AAD-4940-9DD9-D6FEA20FD140}"};
inline constexpr Guid CLSID_RZServerObjectDescription{"{497E0110-7BB3-4B99-930A-8F1A4A458D73}"};

}  // namespace kovu
