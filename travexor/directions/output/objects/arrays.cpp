/*
 * Registers a second type name for the array of string types and refuses to store one that has an
 * empty name.
 */
#include "travexor/directions/output/objects/arrays.h"

#include "platform/framework/type_registry.h"
#include "travexor/interfaces/class_ids/directions.h"

namespace kovu::DirectionsX {
namespace {

// Lets the array be found by this name as well as by its class name.
const TypeAlias kStringTypeArrayAlias(L"ArrayOfDirectionsStringType", CLSID_RZDirectionsStringTypeArray);

}  // namespace

RZDirectionsStringTypeArray::RZDirectionsStringTypeArray()
    : XMLArray(L"DirectionsStringType", kFirstDocumentWithDirections) {}

void RZDirectionsStringTypeArray::Save(ObjectStream& stream) const {
  // Checked before anything is written, so a refused array leaves the stream untouched. An array
  // without elements passes.
  if (std::ranges::any_of(*this, &std::wstring::empty)) {
    throw HrException(E_INVALIDARG, L"A directions string type has no name.");
  }
  XMLArray::Save(stream);
}

}  // namespace kovu::DirectionsX
