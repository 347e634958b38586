/*
 * Declares the arrays for directions, compact directions, events and string types. Each is a thin
 * class over a shared XML array, to which it passes the type name of its elements and the first
 * document version that knows them. The first three hold objects; the last holds plain strings and
 * has its own check on saving.
 */
#pragma once

#include "travexor/base/xml_array.h"
#include "travexor/directions/output/objects/stored_object.h"
#include "travexor/interfaces/class_ids/directions.h"
#include "travexor/interfaces/compact_street_directions.h"
#include "travexor/interfaces/street_directions.h"

// The lists in which directions, events and string types are stored.
namespace kovu::DirectionsX {

// The element name passed to the base is that of the single direction, not of the array.
class RZStreetDirectionArray final : public XMLObjectArray<IRZStreetDirectionArray> {
 public:
  static constexpr ClassInfo kClass{CLSID_RZStreetDirectionArray, L"RZStreetDirectionArray", ErrorSource::kNone};
  RZStreetDirectionArray() : XMLObjectArray(L"RZStreetDirection", kFirstDocumentWithDirections) {}
};

// Its first document version is that of the compact directions, not the one the full directions
// use.
class RZCompactStreetDirectionArray final : public XMLObjectArray<IRZCompactStreetDirectionArray> {
 public:
  static constexpr ClassInfo kClass{CLSID_RZCompactStreetDirectionArray, L"RZCompactStreetDirectionArray",
                                    ErrorSource::kNone};
  RZCompactStreetDirectionArray() : XMLObjectArray(L"RZCompactStreetDirection", kFirstDocumentWithCompactDirections) {}
};

// Events have a first document version of their own, separate from that of the directions.
class RZStreetDirectionEventArray final : public XMLObjectArray<IRZStreetDirectionEventArray> {
 public:
  static constexpr ClassInfo kClass{CLSID_RZStreetDirectionEventArray, L"RZStreetDirectionEventArray",
                                    ErrorSource::kNone};
  RZStreetDirectionEventArray() : XMLObjectArray(L"RZStreetDirectionEvent", kFirstDocumentWithEvents) {}
};

/// The stored names of string types.
class RZDirectionsStringTypeArray final : public XMLArray<IStringArray> {
 public:
  // Its element type in XML is DirectionsStringType, a name that differs from the class name given
  // here.
  static constexpr ClassInfo kClass{CLSID_RZDirectionsStringTypeArray, L"RZDirectionsStringTypeArray",
                                    ErrorSource::kNone};
  RZDirectionsStringTypeArray();

  /// Throws E_INVALIDARG when a name is empty.
  void Save(ObjectStream& stream) const override;
};

}  // namespace kovu::DirectionsX
