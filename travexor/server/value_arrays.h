/*
 * Defines the typed lists that server answers carry, one final class for each array interface. The
 * behaviour comes from the XMLObjectArray base; a class here adds only its class ID and name, and
 * the element name and number that its constructor hands to the base. A new list needs all of
 * these set together.
 */
#pragma once

#include "travexor/base/xml_array.h"
#include "travexor/interfaces/class_ids/server.h"
#include "travexor/interfaces/server_arrays.h"

// The lists of values that the server's answers carry, each of one element interface.
namespace kovu {

class RZStreetDirectionsArray final : public XMLObjectArray<IRZStreetDirectionsArray> {
 public:
  static constexpr ClassInfo kClass{CLSID_RZStreetDirectionsArray, L"RZStreetDirectionsArray"};
  RZStreetDirectionsArray() : XMLObjectArray(L"RZStreetDirections", 2) {}
};

class RZCompactStreetDirectionsArray final : public XMLObjectArray<IRZCompactStreetDirectionsArray> {
 public:
  static constexpr ClassInfo kClass{CLSID_RZCompactStreetDirectionsArray, L"RZCompactStreetDirectionsArray"};
  // The number is not the same for every list: 3 here, 6 for the travel modes and 2 for the
  // others, so it must be checked when a class is copied.
  RZCompactStreetDirectionsArray() : XMLObjectArray(L"RZCompactStreetDirections", 3) {}
};

class RZServerNetworkSourceArray final : public XMLObjectArray<IRZServerNetworkSourceArray> {
 public:
  static constexpr ClassInfo kClass{CLSID_RZServerNetworkSourceArray, L"RZServerNetworkSourceArray"};
  RZServerNetworkSourceArray() : XMLObjectArray(L"RZServerNetworkSource", 2) {}
};

class RZServerNetworkAttributeArray final : public XMLObjectArray<IRZServerNetworkAttributeArray> {
 public:
  static constexpr ClassInfo kClass{CLSID_RZServerNetworkAttributeArray, L"RZServerNetworkAttributeArray"};
  RZServerNetworkAttributeArray() : XMLObjectArray(L"RZServerNetworkAttribute", 2) {}
};

// TravelModesFromJsonArray builds this list, adding the modes in the order of the JSON.
class RZServerTravelModeArray final : public XMLObjectArray<IRZServerTravelModeArray> {
 public:
  static constexpr ClassInfo kClass{CLSID_RZServerTravelModeArray, L"RZServerTravelModeArray"};
  RZServerTravelModeArray() : XMLObjectArray(L"RZServerTravelMode", 6) {}
};

class RZClassCandidateFieldMapArray final : public XMLObjectArray<IRZClassCandidateFieldMapArray> {
 public:
  static constexpr ClassInfo kClass{CLSID_RZClassCandidateFieldMapArray, L"RZClassCandidateFieldMapArray"};
  // As in the other lists, the element name is the class name without "Array".
  RZClassCandidateFieldMapArray() : XMLObjectArray(L"RZClassCandidateFieldMap", 2) {}
};

class RZCandidateFieldMapArray final : public XMLObjectArray<IRZCandidateFieldMapArray> {
 public:
  static constexpr ClassInfo kClass{CLSID_RZCandidateFieldMapArray, L"RZCandidateFieldMapArray"};
  RZCandidateFieldMapArray() : XMLObjectArray(L"RZCandidateFieldMap", 2) {}
};

}  // namespace kovu
