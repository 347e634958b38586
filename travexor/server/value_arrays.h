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
  RZCompactStreetDirectionsArray() : XMLObjectArray(L"RZCompactStreetDirections", 3) {}
};

}  // namespace kovu
